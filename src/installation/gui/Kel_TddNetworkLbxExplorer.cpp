/*
 * Shows a network's languages as a tree, each with its applications beneath, and the labels of the
 * chosen pair as rows. Selecting a node first settles modified rows; RefreshRows then reads the
 * label units when needed, gathers their flavours in FSachets and makes a row of each that belongs
 * to the pair. FLanguage and FApplication name what the rows show, and the tree goes back to their
 * node when the installer stays. FillingTree keeps NodeSelected quiet while code moves the
 * selection. The network is to be set before the form is shown, as the tree is filled after the
 * show.
 */
#include "installation/gui/Kel_TddNetworkLbxExplorer.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QModelIndex>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <cmath>
#include <exception>

#include "installation/gui/Kel_TImageFactory.h"
#include "installation/gui/Kel_TddPhysicalUnitsDisplay.h"
#include "installation/gui/Kel_TfrmKeshObjectListSelect.h"
#include "keshgui/Kel_TKeshBoundControl.h"
#include "keshgui/Kel_TKeshListBox.h"
#include "keshxml/Kel_TKeshCollectionVariable.h"
#include "keshxml/Kel_TKeshElementStateSubscriber.h"
#include "keshxml/Kel_TObjectAttribute.h"
#include "kel_common/Kel_Dialogs.h"
#include "installation/gui/Kel_TfrmLanguageTagLbxExplorer.h"
#include "installation/gui/TBrowserContext.h"
#include "installation/gui/CurrentApplicationManager.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/ZarnCollections.h"
#include "installation/entity/TZarnNetwork.h"
#include "qaldo/TGroupLanguage.h"
#include "qaldo/TQaldoLook.h"
#include "qaldo/TQaldoUnitCatalog.h"
#include "shell/Kel_Screen.h"
#include "shell/Kel_TApplicationManager.h"
#include "vantex/Kel_TObjectStateMessage.h"
#include "keshgui/QtMessagePump.h"
#include "installation/gui/TGatewayWatch.h"
#include "installation/gui/TNodeManager.h"
#include "installation/gui/TnmNetwork.h"

namespace {

// Beyond the roles the browser's tree nodes use for their manager and image.
constexpr int LanguageRole = Qt::UserRole + 20;
// Both roles hold plain pointers: a language's node carries just the first, an application's node
// just the second. The nodes own nothing, so the tree must be refilled when the network's
// languages or applications are replaced.
constexpr int ApplicationRole = Qt::UserRole + 21;

const char* const SelectText =
    "Select a Language and then an Application.  You can then modify the Group labels for "
    "that Language.";

const char* const NetworkNoteText =
    "In order to save labels to the network, you must open the Network, visit the Units view "
    "and finally perform a network scan if one is needed.";

void SetNodeImage(QTreeWidgetItem* node, const char* key) {
  if (ImageFactory()) SetTreeNodeImage(node, ImageFactory()->ImageIndex("TreeNodes", key));
}

bool IsLabelUnit(TZarnUnit* unit) {
  return unit && TQaldoUnitCatalog::IsLbxKeyUnitType(unit->GetUnitType());
}

int CountLabelUnits(TZarnUnitManager* units) {
  int count = 0;
  // A null manager counts as no units.
  for (int i = 0; units && i < units->GetCount(); ++i)
    if (IsLabelUnit(units->UnitAt(i))) ++count;
  return count;
}

// A division by no units at all counts as nothing done.
double Share(double part, int32_t total) { return total == 0 ? 0.0 : part / total; }

void ShowProgressAt(const char* text, int position) {
  TApplicationManager* manager = CurrentApplicationManager();
  if (!manager) return;
  // Callers pass -1 to take the progress display away.
  if (position < 0)
    manager->HideProgress();
  else
    manager->ShowProgress(text, position);
}

}  // namespace

// A database unit weighs one and a network unit two, and the unit being read counts by its
// percentage. With 2 database and 4 network label units the total is 10: half way through the
// second database unit gives 1.5 / 10, so 15; half way through the first network unit gives 2 / 10
// + 1 / 10, so 30.
int UnitProgressPosition(int32_t databaseUnitsRead, int32_t networkUnitsRead,
                         int32_t databaseLabelUnits, int32_t networkLabelUnits, int percent) {
  const int32_t total = 2 * networkLabelUnits + databaseLabelUnits;
  const double done = percent / 100.0;
  // The counters include the unit being read, hence the -1. The first network unit switches the
  // formula, which then takes the whole database part as done.
  const double share = networkUnitsRead == 0 ? Share(databaseUnitsRead - 1 + done, total)
                                             : Share(databaseLabelUnits, total) +
                                                   Share((networkUnitsRead - 1 + done) * 2, total);
  return static_cast<int>(std::lround(share * 100));
}

TLanguageType* NodeLanguage(const QTreeWidgetItem* node) {
  // A role never set reads as 0, so an application's node gives null here.
  return node ? reinterpret_cast<TLanguageType*>(node->data(0, LanguageRole).value<quintptr>())
              : nullptr;
}

TZarnApplication* NodeApplication(const QTreeWidgetItem* node) {
  return node
             ? reinterpret_cast<TZarnApplication*>(node->data(0, ApplicationRole).value<quintptr>())
             : nullptr;
}

// The language of a language's node or of one of its applications' nodes.
TLanguageType* LanguageOfNode(const QTreeWidgetItem* node) {
  if (!node) return nullptr;
  // The parent is asked first: an application's node finds its language there, while a language's
  // node has no parent and falls back to its own role.
  TLanguageType* above = NodeLanguage(node->parent());
  return above ? above : NodeLanguage(node);
}

void TddNetworkLbxExplorer::Init() {
  inherited::Init();
  // Created without an owner, which SetNetwork supplies; Init must therefore have run before
  // SetNetwork is called.
  FSachets = MakeOwned<TGroupLanguageFlavourSachetCollection>(
      nullptr, "GroupLanguageFlavourSachetCollection");
  FSachets->SetSortStyle(fcsAscending);
  ShowProgress = true;
}

void TddNetworkLbxExplorer::BeforeDestruction() {
  // The form outlives the director a little; a show it posted must not reach the director.
  if (TfrmLanguageTagLbxExplorer* form = ExplorerForm()) form->OnAfterShow = nullptr;
  // The watch's callback uses this director and its network, so it goes before the rest is torn
  // down.
  FreeAndNil(DefaultWatch);
  inherited::BeforeDestruction();
}

void TddNetworkLbxExplorer::SetNetwork(TZarnNetwork* network) {
  // The old watch goes before Network changes, and the chosen language and application are
  // forgotten with the network they came from.
  FreeAndNil(DefaultWatch);
  Network = network;
  FLanguage = nullptr;
  FApplication = nullptr;
  FSachets->SetOwnerObject(network);
  if (!network) return;
  DefaultWatch = New<TKeshElementStateSubscriber>(
      network->LanguageTypeDefault,
      [this](TSubscriber*, TObject*, TMessageResult*, TClass message) {
        // The element is going away, so its value is not read any more.
        if (message && message->InheritsFrom(TObjectDestroyedMessage::StaticClass())) return;
        // Reading the default lets its next change be told again, with the window shut too.
        if (ExplorerForm()) UpdateLanguageIcons();
        else Network->GetDefaultLanguageType();
      },
      true);
  // Called for its effect, not its result: as in the callback, the read lets the next change be
  // told.
  network->GetDefaultLanguageType();
}

TProject* TddNetworkLbxExplorer::Project() { return Network ? Network->GetProject() : nullptr; }

bool TddNetworkLbxExplorer::ShowAllItems() {
  // Without a form the answer is false, which limits the rows to flavours found in the units.
  return ExplorerForm() && !ExplorerForm()->chkShowLbxGroups->isChecked();
}

void TddNetworkLbxExplorer::CreateForm() {
  inherited::CreateForm();
  TfrmLanguageTagLbxExplorer* form = ExplorerForm();
  // Filling also selects the default node, and that can lead through NodeSelected to RefreshRows
  // and a reading of all label units.
  form->OnAfterShow = [this](TfrmHint*) { FillTree(); };
  form->resize(670, form->height());
  form->lblDescription->setText(SelectText);
  // Room down to the band's foot for the note that follows it while the units are not ready.
  form->lblDescription->setMinimumHeight(55);
  form->lblContextHeader->setText("Languages and Applications");
  form->pnlContextFooter->show();
  QObject::connect(form->btnContext1, &QPushButton::clicked, Context(),
                   GatewayActionSlot([this] { EditLanguagesClick(); }));
  QObject::connect(form->btnContext2, &QPushButton::clicked, Context(),
                   GatewayActionSlot([this] { SetDefaultClick(); }));
  form->pnlContainerFooter->show();
  form->chkContainerDatabase->setChecked(true);
  QObject::connect(form->btnContainerSave, &QPushButton::clicked, Context(),
                   GatewayActionSlot([this] { SaveClick(); }));
  // The node the tree holds when the step runs: a node Qt makes current inside a wait shows its
  // rows after it, and while the gateway is held the tree shows the rows' node meanwhile.
  QTreeWidget* tree = form->trvContext;
  QObject::connect(
      tree, &QTreeWidget::currentItemChanged, Context(),
      GatewayActionStep(
          tree, TStepNeeds::Gateway, [this, tree] { NodeSelected(tree->currentItem()); },
          [this] { ShowRowsNode(); }));
  form->lblShowLbxGroups->show();
  form->chkShowLbxGroups->show();
  form->chkShowLbxGroups->setChecked(true);
  // Qt emits clicked for the user's click but not for setChecked, so ticking the box from code
  // refreshes nothing.
  QObject::connect(form->chkShowLbxGroups, &QCheckBox::clicked, Context(),
                   GatewayActionSlot([this] { ShowUsedOnlyClick(); }));
  // Whatever was connected to OK before is dropped, so that OkClick alone decides whether the
  // dialog closes.
  QObject::disconnect(form->btnOK, &QPushButton::clicked, nullptr, nullptr);
  QObject::connect(form->btnOK, &QPushButton::clicked, Context(),
                   GatewayActionSlot([this] { OkClick(); }));
  // Closed another way than by OK, modified labels are not dropped without asking.
  form->MayClose = [this] { return SaveModifiedLabelsOrStay(); };
  UpdateSetDefaultButton();
}

void TddNetworkLbxExplorer::SetNetworkReady(bool value) {
  inherited::SetNetworkReady(value);
  UpdateSetDefaultButton();
  TfrmLanguageTagLbxExplorer* form = ExplorerForm();
  if (!form) return;
  // Each call sets the box anew, so reading the units again replaces what the installer had
  // ticked.
  form->chkContainerNetwork->setChecked(value);
  EnableControlTree(form->chkContainerNetwork, value);
  form->chkContainerDatabase->setToolTip("Save labels to the database.");
  form->chkContainerNetwork->setToolTip(
      value ? "Save labels to the network."
            : "Network not available/ready.  Please visit the Units view.");
  form->lblDescription->setText(value ? QString(SelectText)
                                      : QString(SelectText) +
                                            "\r\n\r\nNote: " + QString(NetworkNoteText));
}

void TddNetworkLbxExplorer::UpdateSetDefaultButton() {
  if (TfrmLanguageTagLbxExplorer* form = ExplorerForm())
    form->btnContext2->setEnabled(form->trvContext->currentItem() != nullptr);
}

void TddNetworkLbxExplorer::FillTree() {
  TLook look("the label explorer filled");
  // The icons and the selection both work on the nodes, so these must exist first.
  FillLanguageTree();
  UpdateLanguageIcons();
  SelectDefault();
}

void TddNetworkLbxExplorer::FillLanguageTree() {
  CheckRebuild("The label explorer's tree");
  QTreeWidget* tree = ExplorerForm()->trvContext;
  // Clearing can change the current node; the flag makes NodeSelected ignore that, and the rows
  // stay as they are.
  FillingTree = true;
  tree->clear();
  FillingTree = false;
  if (!Network) return;
  for (int i = 0; i < Network->LanguageTypes->GetCount(); ++i) {
    TLanguageType* language = Network->LanguageTypes->GetItem(i);
    // Given the tree or a node as parent, an item belongs to it and is deleted by the next clear.
    auto* root =
        new QTreeWidgetItem(tree, QStringList{QString::fromStdString(language->GetDescription())});
    root->setData(0, LanguageRole, QVariant::fromValue(reinterpret_cast<quintptr>(language)));
    for (int a = 0; a < Network->Applications->GetCount(); ++a) {
      TZarnApplication* application = Network->Applications->ApplicationAt(a);
      if (IsUnusedObject(application)) continue;
      auto* node = new QTreeWidgetItem(
          root, QStringList{QString::fromStdString(application->GetDisplayText())});
      node->setData(0, ApplicationRole,
                    QVariant::fromValue(reinterpret_cast<quintptr>(application)));
      SetNodeImage(node, "network_folder16");
    }
  }
}

void TddNetworkLbxExplorer::UpdateLanguageIcons() {
  QTreeWidget* tree = ExplorerForm()->trvContext;
  // This read also lets the watch made in SetNetwork tell the next change of the default.
  TLanguageType* preferred = Network ? Network->GetDefaultLanguageType() : nullptr;
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    if (TLanguageType* language = NodeLanguage(tree->topLevelItem(i)))
      SetNodeImage(tree->topLevelItem(i), language == preferred ? "tick16" : "rename16");
}

void TddNetworkLbxExplorer::SelectDefault() {
  QTreeWidget* tree = ExplorerForm()->trvContext;
  TLanguageType* preferred = Network ? Network->GetDefaultLanguageType() : nullptr;
  // The flag holds back the signal's own handling, and NodeSelected is called once below instead,
  // also when the current node did not change.
  FillingTree = true;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* root = tree->topLevelItem(i);
    if (!preferred || NodeLanguage(root) != preferred) continue;
    // The lighting application's node where the network has one; a network that lacks it
    // shows what it holds (the label tools look, and make nothing).
    TZarnApplication* lighting = Network->Applications->Find(LightingApplicationNumber);
    // The language's own node is taken when it has no applications. If it has some but none is the
    // lighting application, nothing is chosen and the current node stays.
    QTreeWidgetItem* chosen = root->childCount() == 0 ? root : nullptr;
    for (int c = 0; c < root->childCount() && !chosen; ++c)
      if (NodeApplication(root->child(c)) == lighting) chosen = root->child(c);
    if (chosen) tree->setCurrentItem(chosen);
    break;
  }
  FillingTree = false;
  if (QTreeWidgetItem* current = tree->currentItem()) NodeSelected(current);
  UpdateSetDefaultButton();
}

// True means the caller may go on: the labels were saved, dropped or never modified. An exception
// from the save passes through, so the caller does not go on then either.
bool TddNetworkLbxExplorer::SaveModifiedLabelsOrStay() {
  const int answer = AskSaveModifiedLabels();
  if (answer == 1) SaveLabels();
  return answer != 0;
}

bool TddNetworkLbxExplorer::IsRowsNode(const QTreeWidgetItem* node) const {
  // Both must match: a language's node has a null application, so it is the rows' node just when
  // no application was chosen.
  return node && NodeApplication(node) == FApplication && LanguageOfNode(node) == FLanguage;
}

void TddNetworkLbxExplorer::ShowRowsNode() {
  QTreeWidget* tree = ExplorerForm()->trvContext;
  if (IsRowsNode(tree->currentItem())) return;
  QTreeWidgetItem* kept = nullptr;
  for (QTreeWidgetItemIterator it(tree); *it && !kept; ++it)
    if (IsRowsNode(*it)) kept = *it;
  FillingTree = true;
  // When the tree no longer holds the rows' node, kept is null and the tree is left without a
  // current node.
  tree->setCurrentItem(kept);
  FillingTree = false;
  // A mouse press asks between making the clicked node current and selecting it: once the
  // press is over, the node kept is the one highlighted again. Only the highlight moves. A box
  // telling a failed save runs its loop inside the press, so the call waits for every question
  // to close, not only for the next pass of the loop.
  AfterWork(tree, [tree] {
    // The index is read when this runs, not captured earlier, because the tree may have been
    // refilled in between.
    const QModelIndex kept = tree->currentIndex();
    if (kept.isValid() && !tree->selectionModel()->isSelected(kept))
      tree->selectionModel()->select(
          kept, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  });
}

void TddNetworkLbxExplorer::NodeSelected(QTreeWidgetItem* node) {
  // Returning to the node already shown neither asks about modified labels nor reads anything.
  if (FillingTree || IsRowsNode(node)) return;
  // The rows being edited stay, and so does their node, when the installer keeps them or their
  // save fails: the tree never shows one node beside another's rows.
  bool leave = false;
  try {
    leave = SaveModifiedLabelsOrStay();
  } catch (...) {
    ShowRowsNode();
    throw;
  }
  if (!leave) return ShowRowsNode();
  // A null node gives null for both, and RefreshRows then just clears the rows.
  FApplication = NodeApplication(node);
  FLanguage = LanguageOfNode(node);
  RefreshRows();
}

void TddNetworkLbxExplorer::ShowUsedOnlyClick() {
  // GatherAllFlavours adds to FSachets and takes nothing out, so going back to the used labels
  // needs the collection built afresh from the units. Showing all labels can build on what is
  // there.
  RereadUnits = ExplorerForm()->chkShowLbxGroups->isChecked();
  RefreshRows();
}

void TddNetworkLbxExplorer::ShowUnitProgress(int position) {
  ShowProgressAt("Gathering label information from LBX units in database and network...", position);
}

void TddNetworkLbxExplorer::ShowGatherProgress(int position) {
  ShowProgressAt("Gathering all label information ...", position);
}

void TddNetworkLbxExplorer::UnitLoadProgress(int percent) {
  ShowUnitProgress(UnitProgressPosition(DatabaseUnitsRead, NetworkUnitsRead, DatabaseLabelUnits,
                                        NetworkLabelUnits, percent));
}

void TddNetworkLbxExplorer::ReadUnitPartially(TZarnUnit* unit) {
  unit->OnProgress = [this](int position, const std::string&) { UnitLoadProgress(position); };
  try {
    unit->LoadWith({"PartiallyLoadLbxForLabels", unit->Physical ? "" : "Database", "ReadOnly"});
  } catch (...) {
    // A unit that cannot be read only lacks its labels; the others are still worth showing.
  }
  // Reached after a failed load too, as the catch swallows the exception; the unit keeps no
  // callback into this director.
  unit->OnProgress = nullptr;
}

// Rebuilds FSachets from the units. Database units come first, because UnitProgressPosition takes
// the first network unit as the end of the database part.
void TddNetworkLbxExplorer::ReadLabelUnits() {
  SetNetworkReady(false);
  ShowUnitProgress(0);
  DatabaseUnitsRead = 0;
  NetworkUnitsRead = 0;
  // Counted before any unit is loaded, since each progress step divides by these totals.
  DatabaseLabelUnits = CountLabelUnits(Network->Units);
  NetworkLabelUnits = CountLabelUnits(Network->PhysicalUnits);
  FSachets->Clear();
  SetScreenCursor(crHourGlass);
  const auto collect = [this](TZarnUnit* unit) {
    ReadUnitPartially(unit);
    // Runs also after a failed read, with whatever the unit holds. Flavours are collected for
    // FLanguage alone, which is why another language needs a new reading.
    if (auto* labelUnit = dynamic_cast<TZarnDynamicLabelInputUnit*>(unit))
      labelUnit->CollectLabelFlavours(FLanguage, FSachets.get());
  };
  try {
    for (int i = 0; i < Network->Units->GetCount(); ++i) {
      TZarnUnit* unit = Network->Units->UnitAt(i);
      if (!IsLabelUnit(unit)) continue;
      ++DatabaseUnitsRead;
      collect(unit);
    }
    for (int i = 0; i < Network->PhysicalUnits->GetCount(); ++i) {
      TZarnUnit* unit = Network->PhysicalUnits->UnitAt(i);
      if (!IsLabelUnit(unit)) continue;
      // One label unit among the physical ones is enough to make the network ready, even if
      // reading that unit fails.
      SetNetworkReady(true);
      ++NetworkUnitsRead;
      collect(unit);
    }
  } catch (...) {
    // The progress display and the hourglass must go on this path too, or they would stay after
    // the error.
    ShowUnitProgress(-1);
    SetScreenCursor(crDefault);
    throw;
  }
  ShowUnitProgress(-1);
  SetScreenCursor(crDefault);
}

void TddNetworkLbxExplorer::RefreshRows() {
  TfrmLanguageTagLbxExplorer* form = ExplorerForm();
  // Each path out of here must reach EndPanelUpdate, hence the catch that calls it and throws on.
  BeginPanelUpdate();
  try {
    ClearPanels();
    if (FApplication && FLanguage) {
      // An application with trigger control is labelled by its levels, the others by their groups.
      const bool levels = FApplication->IsTriggerControl();
      form->lblContainerHeader->setText(levels ? "Action Selectors" : "Groups");
      form->lblShowLbxGroups->setText("Only show Labels used in LBX Units");
      // Another application of the same language needs no new reading: the collection is not
      // limited to one application, and the loop below filters it.
      if (!UnitsRead || RereadUnits || UnitsLanguage != FLanguage) {
        RereadUnits = false;
        ReadLabelUnits();
        UnitsRead = true;
      }
      // Noted after the reading, so one that throws for a new language is tried again at the next
      // refresh for that language.
      UnitsLanguage = FLanguage;
      const bool gather = ShowAllItems();
      if (gather) GatherAllFlavours(levels);
      FSachets->Sort();
      const int count = FSachets->GetCount();
      for (int i = 0; i < count; ++i) {
        TGroupLanguageFlavour* flavour = FSachets->GetItem(i)->GetFlavour();
        TGroupLanguage* language = flavour ? flavour->GetGroupLanguage() : nullptr;
        // Sachets without a flavour or group language are passed over, as are those of another
        // language.
        if (language && language->GetLanguageType() == FLanguage) {
          TQaldoObject* owner = language->GetOwnerGroupOrLevel();
          if (auto* group = dynamic_cast<TZarnGroup*>(owner)) {
            if (group->GetApplication() == FApplication)
              AddLabelPanel(group->GetDisplayText(), {}, language, flavour->GetLanguageTag());
          } else if (auto* level = dynamic_cast<TLevel*>(owner)) {
            if (level->GetGroup()->GetApplication() == FApplication)
              AddLabelPanel(level->GetGroup()->GetDisplayText(), level->GetDisplayText(), language,
                            flavour->GetLanguageTag());
          }
        }
        // Gathering took the first 30 percent and the rows take the rest: row 35 of 70 gives 65.
        // An empty collection never enters the loop, so count is not 0 in the division.
        if (gather) ShowGatherProgress(static_cast<int>(std::lround(70.0 * i / count + 30)));
      }
      if (gather) ShowGatherProgress(-1);
    }
  } catch (...) {
    EndPanelUpdate();
    throw;
  }
  EndPanelUpdate();
  UpdateSetDefaultButton();
}

// First loads the languages of each group or level in use and notes their collections, then adds
// the flavours of FLanguage to FSachets.
void TddNetworkLbxExplorer::GatherAllFlavours(bool levels) {
  ShowGatherProgress(0);
  std::vector<TGroupLanguageCollection*> owners;
  for (int g = 0; g < FApplication->Groups->GetCount(); ++g) {
    TZarnGroup* group = FApplication->Groups->GroupAt(g);
    if (IsUnusedObject(group)) continue;
    if (levels) {
      for (int l = 0; l < group->Levels->GetCount(); ++l) {
        TLevel* level = group->Levels->LevelAt(l);
        level->LoadLanguagesFromTags(true);
        owners.push_back(level->Languages);
      }
    } else {
      group->LoadLanguagesFromTags(true);
      owners.push_back(group->Languages);
    }
  }
  const size_t count = owners.size();
  for (size_t i = 0; i < count; ++i) {
    if (TGroupLanguage* language = owners[i]->FindByLanguageType(FLanguage))
      for (int f = 0; f < language->Flavours->GetCount(); ++f) {
        TGroupLanguageFlavour* flavour = language->Flavours->GetItem(f);
        // Flavours the units already brought in are not added again, or their labels would get two
        // rows.
        if (!FSachets->FindByFlavour(flavour)) FSachets->AddSachet()->SetFlavour(flavour);
      }
    // This part runs up to 30, where RefreshRows carries on: the third of ten owners gives 6.
    ShowGatherProgress(
        static_cast<int>(std::lround(30.0 * static_cast<double>(i) / static_cast<double>(count))));
  }
}

void TddNetworkLbxExplorer::AddVariant(TGroupLanguageFlavour* flavour) {
  TGroupLanguage* language = flavour->GetGroupLanguage();
  // The lowest free number is taken: with 1 and 3 present the new variant is 2. With all four
  // present nothing is added.
  for (int32_t number = 1; number <= 4; ++number) {
    if (language->Flavours->FindByFlavour(number)) continue;
    TGroupLanguageFlavour* added = language->Flavours->AddFlavour();
    added->SetFlavour(number);
    added->GetLanguageTag()->SetTagTypeText(flavour->GetLanguageTag()->GetTagTypeText());
    added->GetLanguageTag()->SetTagValue(flavour->GetLanguageTag()->GetTagValue());
    // Rows are made from FSachets, so without this the variant would not appear until its flavour
    // was gathered again.
    FSachets->AddSachet()->SetFlavour(added);
    break;
  }
  RefreshPanels();
}

// On success the tree is left alone and the caller shows the languages. Otherwise they are shown
// here, and the result is false or, for a failure TellGatewayAnswer does not take, the exception
// itself.
bool TddNetworkLbxExplorer::SaveLanguages(bool defaultChosen) {
  try {
    // A removal the gateway took whose project save failed is told as saved, then failed.
    if (SaveTellingWhatStood([this, defaultChosen] { Network->SaveLanguageTypes(defaultChosen); }))
      return true;
    ShowLanguages();
  } catch (const std::exception& failure) {
    // The model holds the languages the gateway holds again: shown before he reads why.
    ShowLanguages();
    if (!TellGatewayAnswer(LanguagesNotSavedMessage, failure)) throw;
  }
  return false;
}

void TddNetworkLbxExplorer::ShowLanguages() {
  FillLanguageTree();
  UpdateLanguageIcons();
  // The refill dropped the current node, so the button is set last, from the new tree.
  UpdateSetDefaultButton();
}

void TddNetworkLbxExplorer::SetDefaultClick() {
  QTreeWidgetItem* node = ExplorerForm()->trvContext->currentItem();
  if (!node || !Network) return;
  SetScreenCursor(crHourGlass);
  try {
    // A reconnect at the first command brings in what the gateway holds; the new default
    // stands until its save has ended.
    TZarnNetwork::TLanguageChoice choice(Network);
    // An application's node stands for the language above it, so either kind of node can be
    // chosen.
    Network->SetDefaultLanguageType(LanguageOfNode(node));
    if (Network->GetDefaultLanguageType())
      TellRefusals([this] { Network->SaveWith({"SetNetworkLanguage"}); });
    SaveLanguages(true);
  } catch (...) {
    SetScreenCursor(crDefault);
    throw;
  }
  SetScreenCursor(crDefault);
}

void TddNetworkLbxExplorer::SaveLabels() {
  // No rows are shown without both, so there is nothing to save.
  if (!FApplication || !FLanguage) return;
  TfrmLanguageTagLbxExplorer* form = ExplorerForm();
  SaveLabelsTo(form->chkContainerDatabase->isChecked(), form->chkContainerNetwork->isChecked());
}

void TddNetworkLbxExplorer::SaveClick() { SaveLabels(); }

void TddNetworkLbxExplorer::OkClick() {
  // Cancelling the question, or a save that throws, leaves the dialog open.
  if (SaveModifiedLabelsOrStay()) SetModalResult(mrOk);
}

void TddNetworkLbxExplorer::EditLanguagesClick() {
  if (!Network) return;
  {
    TZarnNetwork::TLanguageChoice choice(Network);
    // The dialog changes the network's collection in place, and the save follows only when it was
    // accepted. After a failed save SaveLanguages has refilled the tree already.
    if (!SelectLanguages(Network->LanguageTypes) || !SaveLanguages()) return;
  }
  // Shown once derived from the entries the save left.
  ShowLanguages();
}

// The dialog works on its own two lists. The collection passed in changes only after it is
// accepted; on cancel it stays as it was and the result is false.
bool SelectLanguages(TLanguageTypeReferenceCollection* languages) {
  TfrmKeshObjectListSelect form;
  // By name, also for a language that goes back from the chosen ones.
  form.Available->SetSortStyle(fcsAscending);
  TLanguageTypeFactory* table = LanguageTypeFactory();
  for (int i = 0; table && i < table->GetCount(); ++i) {
    TLanguageType* type = table->GetItem(i);
    bool chosen = false;
    for (int c = 0; c < languages->GetCount() && !chosen; ++c)
      chosen = languages->GetItem(c) == type;
    // The entry that stands for no language is never offered, nor is one already chosen.
    if (type->GetIdentifier() != NoLanguageIdentifier && !chosen) form.Available->Add(type);
  }
  for (int c = 0; c < languages->GetCount(); ++c) form.Selected->Add(languages->GetItem(c));
  form.MaxSelected = 8;
  form.MinSelected = 1;
  form.ItemNoun = "Language";
  form.DetailText = "Select up to eight languages for the Network.";
  form.ShowAddRemoveAll(false);
  form.OnSelectLimit = [](TfrmKeshObjectListSelect*) { ErrorManager()->Show(2265); };
  form.OnUnselectLimit = [](TfrmKeshObjectListSelect*) { ErrorManager()->Show(2266); };
  form.OnCanUnselect = [](TfrmKeshObjectListSelect*, TKeshObject* object, bool& allow) {
    auto* type = dynamic_cast<TLanguageType*>(object);
    // The language with identifier 1 cannot be taken off the list; the others can, down to the
    // minimum of one.
    allow = !type || type->GetIdentifier() != 1;
  };
  if (!form.Execute()) return false;
  // Emptied and filled again, so the collection takes over the order of the chosen list as well as
  // its entries.
  languages->Clear();
  for (int i = 0; i < form.Selected->GetCount(); ++i) languages->Add(form.Selected->GetItem(i));
  return true;
}
