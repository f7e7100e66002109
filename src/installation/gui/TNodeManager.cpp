#include "installation/gui/TNodeManager.h"

#include <QDialog>
#include <QHeaderView>
#include <QMenu>
#include <QSettings>
#include <QSplitter>
#include <QTextBrowser>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <string>

#include "installation/entity/TSaveRoad.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetworkQaldoAgent.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/entity/TZarnUnitQaldoAgent.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "installation/entity/ZarnReadBack.h"
#include "installation/gui/CurrentApplicationManager.h"
#include "installation/gui/Kel_TImageFactory.h"
#include "installation/gui/TBrowserContext.h"
#include "installation/gui/TGatewayWatch.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_ScopeEnd.h"
#include "kel_common/Kel_Strings.h"
#include "keshgui/QtMessagePump.h"
#include "keshgui/ReportingApplication.h"
#include "keshxml/Kel_TKeshElementStateSubscriber.h"
#include "keshxml/Kel_TKeshObject.h"
#include "keshxml/Kel_TKeshObjectCollection.h"
#include "keshxml/Kel_TPersistableObject.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/TQaldoCommand.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/TQaldoObject.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "qaldo/commands/QaldoReplyRules.h"
#include "qaldo/commands/TqdcGet.h"
#include "qaldo/commands/TqdcProject.h"
#include "shell/Kel_DialogMessages.h"
#include "shell/Kel_TApplicationManager.h"
#include "shell/Kel_TDialogDirector.h"
#include "vantex/Kel_TGuiController.h"
#include "vantex/Kel_TObjectStateMessage.h"

namespace {
TRendererFactory* Renderers = nullptr;
int RendererStarts = 0;
int RunningHandlers = 0;

std::vector<TOwned<TObject>>& Graveyard() {
  static std::vector<TOwned<TObject>> graveyard;
  return graveyard;
}

// The height the list's grandparent offers the list and the second panel together.
int AvailableHeight(TBrowserContext* browser) {
  QWidget* list = browser->ListView;
  QWidget* grandparent =
      list && list->parentWidget() ? list->parentWidget()->parentWidget() : nullptr;
  return grandparent ? grandparent->height() - 70 : 0;
}
}  // namespace

TNodeManager::TNodeManager() : ControlElement(New<TControlElement>()) {
  // A node's answer to a change of its object reports its own failure (a refresh that meets
  // a lost gateway) and never passes it into the change of the model that told of it: an
  // object being freed would stay half freed.
  ControlElement->OnRefresh = [this](TControlElement*) {
    RunReporting([this] { OnElementRefresh(); });
  };
}

TNodeManager::~TNodeManager() = default;

void TNodeManager::BeforeDestruction() {
  Life.reset();
  FreeAndNil(ControlElement);
  if (Subscriber) {
    Subscriber->Deactivate();
    if (Browser)
      Browser->RetireSubscriber(Subscriber);
    else
      FreeObject(Subscriber);
    Subscriber = nullptr;
  }
  FreeAndNil(IconRecord);
  if (PhysicalUnitsDisplay) FreeAndNil(PhysicalUnitsDisplay);
  TBASEObject::BeforeDestruction();
}

void FreeNodeManager(TNodeManager* manager) {
  if (!manager) return;
  if (manager->HandlerDepth > 0) {
    // Its own handler is running: it goes when the handler ends, and hears nothing more.
    manager->PendingFree = true;
    manager->TreeNode = nullptr;
    manager->ListItem = nullptr;
    if (manager->Subscriber) manager->Subscriber->Deactivate();
    return;
  }
  FreeObject(manager);
}

void BurySubscriber(TOwned<TObject> subscriber) {
  if (RunningHandlers == 0) return;  // freed here and now
  Graveyard().push_back(std::move(subscriber));
}

void TNodeManager::RunHandler(const std::function<void()>& handler) {
  ++HandlerDepth;
  ++RunningHandlers;
  struct TEnd {
    TNodeManager* Self;
    ~TEnd() {
      if (--Self->HandlerDepth == 0 && Self->PendingFree) FreeObject(Self);
      if (--RunningHandlers == 0) Graveyard().clear();
    }
  } end{this};
  handler();
}

std::function<void()> TNodeManager::Bind(std::function<void()> action) {
  return [life = std::weak_ptr<TNodeManager*>(Life), action = std::move(action)] {
    const std::shared_ptr<TNodeManager*> alive = life.lock();
    if (!alive || (*alive)->PendingFree) return;
    (*alive)->RunHandler(action);
  };
}

void TNodeManager::AddColumn(const std::string& caption, int32_t width) {
  Columns.push_back({caption, width});
}

void TNodeManager::AssignObject(TKeshElement* object) {
  Object = object;
  if (!Subscriber && object) {
    Subscriber = New<TKeshElementStateSubscriber>(
        object,
        [this](TSubscriber*, TObject*, TMessageResult*, TClass messageClass) {
          RunReporting([&] { RunHandler([&] { ObjectStateChanged(messageClass); }); });
        },
        true);
  }
  ObjectAssigned();
}

void TNodeManager::ObjectStateChanged(TClass messageClass) {
  if (PendingFree || (Browser && Browser->Clearing)) return;
  if (ControlElement) ControlElement->RequestRefresh();
  if (messageClass && messageClass->InheritsFrom(TObjectDestroyedMessage::StaticClass())) {
    TKeshElement* gone = Object;
    Object = nullptr;
    if (TreeNode) {
      // The object's topmost node goes with its whole branch, whichever of the object's nodes
      // hears first, and whatever road freed the object: a node below it that shows the same
      // object (a network's Units) going alone would make its sibling current, and the tree
      // would show that sibling of an object on its way out.
      TTreeNode* top = TreeNode;
      for (TTreeNode* above = gone ? TreeNode->parent() : nullptr; above; above = above->parent())
        if (TNodeManager* manager = NodeManagerOf(above); manager && manager->Object == gone)
          top = above;
      BrowserRemoveNode(Browser, top);
    } else if (ListItem) {
      BrowserRemoveListItem(Browser, ListItem);
    }
    return;
  }
  if (TreeNode)
    UpdateTreeNode();
  else if (ListItem)
    UpdateListItemAfterWork();
}

void TNodeManager::UpdateListItemAfterWork() {
  // The object changes in the middle of work (a scan, a dialog's gateway wait, a run of units):
  // its row, which may read the gateway and tell what it refuses, is rebuilt once the work is
  // over, never under it. A row that goes meanwhile takes the update with it.
  if (ListItemUpdateDue || !Browser || !Browser->ListView) return;
  ListItemUpdateDue = true;
  AfterWork(Browser->ListView, Bind([this] {
              // What the update itself changes of the object is shown by it.
              struct TDone {
                bool& Due;
                ~TDone() { Due = false; }
              } done{ListItemUpdateDue};
              if (ListItem && Object && !(Browser && Browser->Clearing)) UpdateListItem();
            }));
}

void TNodeManager::UpdateOutsideWork() {
  if (!Browser || !Browser->ListView) return;
  if (!OutsideWorkUpdate)
    OutsideWorkUpdate = std::make_unique<TViewStep>(Browser->ListView, Bind([this] {
                                                      if (Object) UpdatedOutsideWork();
                                                    }),
                                                    UpdateOutsideWorkNeeds());
  OutsideWorkUpdate->Unasked();
}

void TNodeManager::ShowObjects() {
  if (!Browser || Browser->Clearing || PendingFree || !Object || !TreeNode) return;
  const TShownObjects shown = ShownObjects();
  if (!shown.Objects || !shown.ManagerFor) return;
  // Before the first expansion the node has no children: that expansion makes them all.
  const bool inTree = shown.InTree && (TreeNode->childCount() > 0 || TreeNode->isExpanded());
  const bool inList = Browser->ListView && !Browser->Showing && Browser->LastNode == TreeNode &&
                      !Browser->LastNodeWithoutContent;
  if (!inTree && !inList) return;
  TBrowserContext* browser = Browser;
  const bool suppressed = browser->SuppressAutoExpand;
  browser->SuppressAutoExpand = true;
  TScopeEnd restore([browser, suppressed] { browser->SuppressAutoExpand = suppressed; });
  for (int i = 0; i < shown.Objects->GetCount(); ++i) {
    auto* object = dynamic_cast<TQaldoObject*>(shown.Objects->GetItem(i));
    if (!object || object->HasPlaceholderOid()) continue;
    if (inTree && !BrowserChildNodeOf(browser, TreeNode, object))
      if (TNodeManager* manager = shown.ManagerFor(object))
        BrowserAddTreeNode(browser, TreeNode, object, manager, nullptr, false);
    if (inList && !BrowserListItemOf(browser, object))
      if (TNodeManager* manager = shown.ManagerFor(object))
        BrowserAddListItem(browser, object, manager);
  }
}

void TNodeManager::ShowObjectsAfterWork() {
  if (ShowObjectsDue || !Browser || !Browser->ListView) return;
  ShowObjectsDue = true;
  AfterWork(Browser->ListView, Bind([this] {
              ShowObjectsDue = false;
              ShowObjects();
            }));
}

void TNodeManager::OnElementRefresh() {
  if (PendingFree || (Browser && Browser->Clearing) || Refreshing) return;
  TFlagScope refreshing(Refreshing);
  if (!Object) return;  // the model object is gone: nothing to show
  if (ListItem) UpdateListItemAfterWork();
  if (TreeNode) UpdateTreeNode();
}

void TNodeManager::Refresh() {
  if (!TreeNode || !Browser) return;
  TTreeNode* node = TreeNode;
  node->setExpanded(false);
  bool known = false;
  BrowserRebuildChildren(Browser, node, known);
  BrowserShowNode(Browser, node);
  node->setExpanded(true);
}

void TNodeManager::DirectorFinished(TDialogDirector* director) {
  DirectorFinishedFlag = true;
  if (!director) return;
  if (director->Form) SaveToolbarPositions(director->Form, director->ToolbarKey());
  director->HideForm();
}

bool TNodeManager::ReleaseDirector() {
  if (!Director) return true;
  if (DirectorFinishedFlag)
    FreeAndNil(Director);
  else
    Director->HideForm();
  return true;
}

void TNodeManager::Delete() {
  if (!TreeNode || !TreeNode->parent() || !Browser || !Browser->TreeView) return;
  if (TreeNode->isSelected() || Browser->TreeView->currentItem() == TreeNode)
    Browser->TreeView->setCurrentItem(TreeNode->parent());
}

void TNodeManager::BuildPopupMenu(QMenu* menu) {
  ClearPopupMenu(menu);
  if (!menu) return;
  if ((TreeNode || ListItem) && DeleteShown)
    AddPopupMenuItem(
        menu, DeleteCaption, DeleteEnabled, {}, {}, -1, [this] { Delete(); }, this);
}

void TNodeManager::UpdateTreeNode() {
  if (IconRecord && TreeNode) SetTreeNodeImage(TreeNode, IconRecord->ImageIndex);
}

void TNodeManager::UpdateListItem() {
  if (!ListItem) return;
  for (int column = 1; column < ListItem->columnCount(); ++column)
    ListItem->setText(column, QString());
}

void TNodeManager::OpenEditor() {
  // The hook may replace this row by another (a converted unit): this manager then goes when
  // the editor is open, and the editor opens on the row selected in its place.
  RunHandler([this] {
    if (!EditEnabled) return;
    NodeHookE();
    if (PendingFree) {
      TNodeManager* replacement =
          Browser && Browser->ListView ? NodeManagerOf(Browser->ListView->currentItem()) : nullptr;
      if (replacement && replacement != this) replacement->OpenEditor();
      return;
    }
    if (OpensModeless)
      BrowserOpenEditor(Browser, this);
    else
      OpenModalDirector();
  });
}

void TNodeManager::OpenModalDirector() {
  TClass directorClass = DirectorClass();
  if (!directorClass) {
    Edit();
    return;
  }
  auto* director = dynamic_cast<TddFoundationObject*>(directorClass->Create());
  if (!director) return;
  Director = director;
  director->DisplayMode = dmModal;
  director->EditedObject = dynamic_cast<TFoundationObject*>(Object);
  PrepareDirector(director);
  try {
    director->Execute();
  } catch (const EDirectorFailed&) {
  } catch (...) {
    FreeObject(director);
    Director = nullptr;
    throw;
  }
  FreeObject(director);
  Director = nullptr;
  if (ListItem) UpdateListItem();
  if (TreeNode) UpdateTreeNode();
}

void TNodeManager::BindColumnStorage() {
  if (!Browser || !Browser->ListView || !TreeNode || NodeManagerOf(TreeNode) != this) return;
  Browser->ColumnSection = ClassName();
  QHeaderView* header = Browser->ListView->header();
  header->setMinimumSectionSize(15);
  if (Browser->ColumnSizeSaving) {
    QSettings ini(QString::fromStdString(ColumnsIniFile()), QSettings::IniFormat);
    ini.beginGroup(QString::fromStdString(Browser->ColumnSection));
    for (int column = 0; column < Browser->ListView->columnCount(); ++column) {
      const QVariant width = ini.value(QString("col%1").arg(column));
      bool ok = false;
      const int pixels = width.toInt(&ok);
      if (ok) header->resizeSection(column, pixels);
    }
  }
  for (int column = 0; column < Browser->ListView->columnCount(); ++column)
    if (header->sectionSize(column) < 15) header->resizeSection(column, 15);
}

void TNodeManager::SetShowDetailControl(bool flag) {
  ShowDetailControl = flag;
  if (Browser && Browser->DetailControl) Browser->DetailControl->setVisible(flag);
}

double TNodeManager::SecondPanelPercent() {
  if (!Browser || !Browser->SecondPanel) return 0;
  const int available = AvailableHeight(Browser);
  return available == 0 ? 0 : Browser->SecondPanel->height() * 100 / static_cast<double>(available);
}

int TNodeManager::TakeSelectedListIndex() {
  if (!Browser || !Browser->ListView) return 0;
  QTreeWidgetItem* selected = Browser->ListView->currentItem();
  if (!selected || !selected->isSelected()) return 0;
  const int index = Browser->ListView->indexOfTopLevelItem(selected);
  Browser->ListView->clearSelection();
  return index;
}

void TNodeManager::ShowContent() {
  if (!Browser) return;
  if (Browser->CaptionLabel) BrowserSetCaption(Browser, {});
  SetShowDetailControl(false);
  if (Browser->SecondPanel) Browser->SecondPanel->setVisible(ShowSecondPanel);
  if (Browser->SecondPanel && PhysicalUnitsDisplay) {
    const int height =
        static_cast<int>(std::nearbyint(SecondPanelPercentValue / 100 * AvailableHeight(Browser)));
    if (QSplitter* splitter = Browser->SecondPanelSplitter) {
      const int total = splitter->height();
      splitter->setSizes({std::max(0, total - height), height});
    } else {
      Browser->SecondPanel->resize(Browser->SecondPanel->width(), height);
    }
    BrowserShowPhysicalUnitsDisplay(Browser, PhysicalUnitsDisplay);
  }
  // The splitter already lies between the list and the second panel: nothing to move.
  if (ShowDirector) {
    if (Browser->ListView) Browser->ListView->hide();
    if (Browser->DirectorPanel) {
      Browser->DirectorPanel->show();
      Browser->DirectorPanel->raise();
    }
    if (!Director) {
      DirectorFinishedFlag = false;
      if (TClass directorClass = DirectorClass()) {
        if (auto* director = dynamic_cast<TDialogDirector*>(directorClass->Create())) {
          Director = director;
          director->OnFinished = [this](TDialogDirector* sender) { DirectorFinished(sender); };
          EmbedDirector(director, Browser->DirectorPanel);
        }
      }
    } else {
      Director->ShowForm();
      if (Director->Form) Director->Form->raise();
    }
  } else if (ShowHtml) {
    if (Browser->HtmlPanel) {
      Browser->HtmlPanel->show();
      Browser->HtmlPanel->raise();
    }
    if (TRenderer* renderer =
            RendererFactory() ? RendererFactory()->CreateRenderer(RendererName) : nullptr) {
      renderer->Viewer = Browser->HtmlViewer;
      renderer->Object = Object;
      renderer->Render();
      FreeObject(renderer);
    }
  } else {
    if (Browser->HtmlPanel) Browser->HtmlPanel->hide();
    if (Browser->ListView) {
      Browser->ListView->show();
      Browser->ListView->raise();
    }
  }
  BindColumnStorage();
}

int32_t ImageOf(const char* group, const char* key) {
  return ImageFactory() ? ImageFactory()->ImageIndex(group, key) : -1;
}

int32_t BrowserImage(const char* key) { return ImageOf("BrowserIcons", key); }

int ShowNumberedMessage(int32_t number, const std::vector<std::string>& params) {
  return ErrorManager() ? ErrorManager()->ShowError(number, params) : 0;
}

std::string GatewayAnswerWords(const std::exception& failure) {
  if (IsConnectionLoss(failure)) return {};
  if (const auto* unconfirmed = dynamic_cast<const EUnitAddressNotConfirmed*>(&failure)) {
    try {
      std::rethrow_exception(unconfirmed->Cause);
    } catch (const std::exception& cause) {
      const std::string words = GatewayAnswerWords(cause);
      return words.empty() ? words : words + " " + HeldAddressNotRead;
    }
  }
  // Not sent, for the gateway's earlier silence: the words say why and what to do.
  if (dynamic_cast<const EReaddressNotSent*>(&failure) ||
      dynamic_cast<const EUnitTreeUnreadable*>(&failure))
    return failure.what();
  if (const auto* silence = dynamic_cast<const EQaldoCommandTimeOut*>(&failure))
    return ReasonInSentence(silence->Message) + ".";
  if (dynamic_cast<const EQaldoCommandError*>(&failure) ||
      dynamic_cast<const EQaldoObjectException*>(&failure) ||
      dynamic_cast<const EQaldoCommand*>(&failure))
    return GatewayRefusedSentence(GatewayReason(failure));
  return {};
}

void TellGatewayWords(int32_t number, const std::string& words,
                      const std::vector<std::string>& params) {
  TErrorManager* manager = ErrorManager();
  if (!manager) return;
  // The message's own lines stay; the gateway's answer is the last.
  std::vector<std::string> details = manager->FindError(number, true)->Details;
  if (!words.empty()) details.push_back(words);
  manager->ShowErrorWithDetails(number, params, details);
}

bool TellGatewayAnswer(int32_t number, const std::exception& failure,
                       const std::vector<std::string>& params) {
  const std::string words = GatewayAnswerWords(failure);
  if (words.empty()) return false;
  TellGatewayWords(number, words, params);
  return true;
}

bool SaveTellingWhatStood(const std::function<void()>& road, TSaveAsks asks) {
  // A run over several objects tells what stood of each at its end, once.
  if (EachObjectRunUnderWay()) {
    road();
    return true;
  }
  try {
    road();
  } catch (const EQaldoUnitSavedThenFailed& e) {
    // The box tells the loss that cut the road: the gateway's watch tells it no second time.
    if (TGatewayWatch* watch = GatewayWatch(); watch && EndsTheRun(e)) watch->NoteLossTold();
    ShowNumberedMessage(SavedThenFailedMessage, {e.Message});
    return false;
  } catch (const EChangeTakenBack& e) {
    TellChangeTakenBack(e);
    return false;
  } catch (const EQaldoObjectGone& e) {
    TellObjectGone(e, asks == TSaveAsks::Change);
    return false;
  }
  return true;
}

namespace {

// A check of the dialog's that refused the installer's values, having told him why.
KEL_EXCEPTION(ECheckRefused, EAbort)

}  // namespace

bool SaveEdited(bool adding, TQaldoObject* object, const std::vector<std::string>& requests,
                const std::function<bool()>& check, const std::function<void()>& put) {
  if (adding) {
    // The dialog reads nothing from the gateway: the add's own save runs what a lost gateway
    // left held and meets what another program put at the number meanwhile, whose refusal shows
    // theirs. A read here would end the dialog on a lost link, or refuse the number by the names
    // of the object that took it.
    if (!check()) return false;
    put();
    return true;
  }
  // Named as the installer knew it when he pressed OK.
  const std::string what = "the change of the " + LowerCase(object->GetGatewayKind()) + " \"" +
                           object->GetTagName() + "\"";
  TQaldoObjectChange change(object);
  try {
    SaveTellingWhatStood([&] {
      change.Save(requests, [&] {
        if (!check()) throw ECheckRefused();
        put();
      });
    });
  } catch (const ECheckRefused&) {
    return false;
  } catch (const std::exception& failure) {
    // Nothing of the change stood and the model holds what the gateway holds again: the
    // installer hears the gateway's answer here. Passed on, a refusal would reach the dialog's
    // button as a fault of the program.
    const std::string words = GatewayAnswerWords(failure);
    if (words.empty()) throw;
    ShowNumberedMessage(
        ChangeTakenBackMessage,
        {IsUnknownOutcome(failure)
             ? "The gateway did not say whether it took " + what + " (" +
                   ReasonInSentence(failure.what()) + "): what it holds is shown once it answers."
             : "The gateway did not take " + what + ". " + words});
  }
  return true;
}

void TellObjectGone(const EQaldoObjectGone& gone, bool edited) {
  if (gone.Leaves.Run) RunHeldRepairModelStep(gone.Leaves);
  ShowNumberedMessage(gone.Deleting             ? ObjectGoneAtDeleteMessage
                      : gone.Reading && !edited ? ObjectGoneAtReadMessage
                                                : ObjectGoneMessage,
                      {gone.Kind});
}

void TellChangeTakenBack(const EChangeTakenBack& taken) {
  if (TGatewayWatch* watch = GatewayWatch(); watch && taken.Lost) watch->NoteLossTold();
  ShowNumberedMessage(ChangeTakenBackMessage, {taken.Message});
}

bool SaveTellingWhetherItStands(const std::function<void()>& road) {
  bool stands = true;
  SaveTellingWhatStood([&] {
    try {
      road();
    } catch (const EQaldoObjectGone&) {
      stands = false;
      throw;
    } catch (const EChangeTakenBack&) {
      stands = false;
      throw;
    }
  });
  return stands;
}

bool RunOverEachObject(TProject* project, TSaveRoad& road, TEachObject& each,
                       const std::string& done, const std::function<void()>& objects,
                       const std::function<void()>& after) {
  if (project) project->BeginSaveBatch();
  try {
    road.Run([&] {
      zarn_agent::WithCleanup(objects, [&] {
        each.EndWithProjectSave(project);
        if (after) after();
      });
    });
  } catch (const EQaldoUnitSavedThenFailed& e) {
    // A step of the command's own, outside every object, failed after a save stood.
    ShowNumberedMessage(SavedThenFailedMessage, {e.Message});
    return false;
  }
  if (each.AllTold()) return true;
  // A lone object's failure passes on as that object's command tells it.
  try {
    TellEachObjectRun(each, done, project);
  } catch (const EQaldoUnitSavedThenFailed& e) {
    ShowNumberedMessage(SavedThenFailedMessage, {e.Message});
  } catch (const EQaldoObjectGone& e) {
    TellObjectGone(e);
  }
  return false;
}

void TellEachObjectRun(const TEachObject& each, const std::string& done, TProject* project) {
  const bool projectLost = project && project->SaveOwed;
  // A loss after an object was done is told in the run's box alone; one at the first object,
  // before anything was done, passes on to the gateway's watch.
  TGatewayWatch* watch = GatewayWatch();
  if (watch && each.Lost() && each.AnyDone()) watch->NoteLossTold();
  each.PassOnLoneFailure(projectLost);
  // Lost at the first of several objects, the run's box names the loss: the watch is quiet.
  if (watch && each.Lost() && !each.AnyDone()) watch->NoteLossTold();
  ShowNumberedMessage(SavedThenFailedMessage, {each.Summary(done, projectLost)});
}

std::string UnitInWords(TZarnUnit* unit) {
  return unit->GetUnitType() + " at address " + std::to_string(unit->GetUnitAddress());
}

bool RefusedWhileDialogsOpen(int32_t message) {
  TApplicationManager* manager = CurrentApplicationManager();
  if (!manager || !manager->CheckOpenDirectors()) return false;
  ShowNumberedMessage(message);
  return true;
}

TClass LookupDirectorClass(TNodeManager* manager, const std::string& unitTypeName) {
  return manager->DirectorClassForType(unitTypeName);
}

TClass LookupUnitDirector(TNodeManager* manager, TKeshElement* unit) {
  return manager->DirectorForUnit(unit);
}

TnmBASE::TnmBASE() { PrintShown = false; }

void TnmBASE::ShowContent() {
  TNodeManager::ShowContent();
  TPersistableObject* target = ActiveTarget();
  if (!target) return;
  try {
    target->LoadWith({"SetActive"});
  } catch (const ETransformProjectRequired&) {
    throw;
  } catch (const EAbort&) {
    // Told where it was met (a write this program tried while it looked, among them): the
    // project is not corrupt for it.
    throw;
  } catch (const std::exception& failure) {
    // A project is not corrupt because the gateway went away.
    auto* workSpace = dynamic_cast<TQaldoWorkSpace*>(target->TCustomKeshObject::GetWorkSpace());
    const bool gatewayGone = IsGatewayConnectionFailure(failure) ||
                             (workSpace && !workSpace->Communicator->IsConnected());
    if (!gatewayGone && ErrorManager()) ErrorManager()->Show(13046);
    throw;
  } catch (...) {
    if (ErrorManager()) ErrorManager()->Show(13046);
    throw;
  }
}

void TnmBASE::BuildPopupMenu(QMenu* menu) {
  TNodeManager::BuildPopupMenu(menu);
  if (!menu || !EditEnabled) return;
  AddPopupMenuItem(menu, "-", true, {}, {}, -1, nullptr, this);
  const std::string caption = EditCaption.empty() ? "Edit " + NodeDisplayText() : EditCaption;
  const int32_t image = ImageFactory() ? ImageFactory()->ImageIndex("BrowserIcons", "Edit") : -1;
  AddPopupMenuItem(
      menu, caption, true, {}, {}, image, [this] { OpenEditor(); }, this);
}

std::string TnmBASE::NodeDisplayText() {
  if (ListItem) return ListItem->text(0).toStdString();
  if (TreeNode) return TreeNode->text(0).toStdString();
  return {};
}

void TnmBASE::RemoveChildNodes() {
  if (!TreeNode || !Browser) return;
  if (TreeNode->isExpanded()) {
    std::function<void(TTreeNode*)> collapse = [&](TTreeNode* node) {
      for (int i = 0; i < node->childCount(); ++i) collapse(node->child(i));
      node->setExpanded(false);
    };
    collapse(TreeNode);
  }
  BrowserClearChildNodes(Browser, TreeNode);
}

void TRendererFactory::RegisterRenderer(const std::string& name, TClass rendererClass) {
  Registrations.emplace_back(name, rendererClass);
}

TRenderer* TRendererFactory::CreateRenderer(const std::string& name) {
  for (const auto& [registered, rendererClass] : Registrations)
    if (UpperCase(registered) == UpperCase(name))
      return dynamic_cast<TRenderer*>(rendererClass->Create());
  return nullptr;
}

TRendererFactory* RendererFactory() { return Renderers; }

void InitialiseRendererFactory() {
  if (RendererStarts++ == 0) Renderers = New<TRendererFactory>();
}

void FinaliseRendererFactory() {
  if (RendererStarts > 0 && --RendererStarts == 0) FreeAndNil(Renderers);
}

void InitialiseNodeManagerMessages() {
  RegisterDialogMessageTable({
      {13046,
       dtError,
       "The project failed to open, the project may be corrupt or not a valid project",
       {},
       {}},
      {13047,
       dtError,
       "The project failed to open, the project must be upgraded before it can be used",
       {},
       {}},
      {SavedThenFailedMessage, dtWarning, "%1", {}, {}},
      {ChangeTakenBackMessage, dtWarning, "%1", {}, {}},
      {ObjectGoneMessage, dtWarning, ObjectGoneText, {}, {}},
      {ObjectGoneAtReadMessage,
       dtWarning,
       "The %1 was deleted on the gateway, by another program: nothing could be read from it. "
       "It is taken out of the project here too.",
       {},
       {}},
      {ObjectGoneAtDeleteMessage,
       dtInformation,
       "The %1 had already been deleted on the gateway, by another program.",
       {},
       {}},
  });
}

void FinaliseNodeManagerMessages() {}
