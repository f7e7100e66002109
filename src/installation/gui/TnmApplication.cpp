/*
 * Puts a network's applications, their logs and the entries of those logs into the browser's tree
 * and list, with the actions on them. Managers make the managers beneath them: the collection one
 * per application, through a factory keyed by application number; an application one for its log
 * and one for its groups; a log one per entry row. They reach their data by casting Object to the
 * expected class, so a null cast is the ordinary sign of nothing to show. Log entries reach the
 * list by two paths: all at once when the log's node is shown, or as pending entries after the
 * work under way.
 */
#include "installation/gui/TnmApplication.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QString>
#include <QTreeWidget>
#include <cstdio>

#include "installation/entity/TSaveRoad.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/ZarnCollections.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/entity/TobrinPreferences.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "installation/gui/CurrentApplicationManager.h"
#include "installation/gui/Kel_TZarnApplicationGUIAgent.h"
#include "installation/gui/Kel_TZarnGroupGUIAgent.h"
#include "installation/gui/Kel_TddApplication.h"
#include "installation/gui/Kel_TddPhysicalUnitsDisplay.h"
#include "installation/gui/TBrowserContext.h"
#include "installation/gui/TListOrder.h"
#include "installation/gui/TZarnUnitGUIAgent.h"
#include "installation/gui/TnmGroup.h"
#include "kel_common/Kel_DateTime.h"
#include "kel_common/Kel_Preferences.h"
#include "keshxml/Kel_TKeshWorkSpace.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/TQaldoObject.h"
#include "shell/Kel_DialogMessages.h"
#include "shell/Kel_TApplicationManager.h"

namespace {

// Null before InitialiseApplicationNodeManagerFactory and again after the finalise call;
// NodeManagerFor then falls back to the plain manager.
TApplicationNodeManagerFactory* Factory = nullptr;

// Makes a new manager on every call. An application's tree node and its list row therefore have
// one each, and neither may assume the other's state.
TnmApplication* NodeManagerFor(TZarnApplication* application) {
  const int32_t number = application->GetNumber();
  if (TApplicationNodeManagerFactory* factory = ApplicationNodeManagerFactory())
    return factory->CreateNodeManager(number);
  return New<TnmApplication>();
}

// Visits the applications in collection order, passing over null entries and the unused
// application; a null collection visits none. Tree and list both go through here, so they show the
// same set.
template <class F>
void ForEachShownApplication(TZarnApplicationManager* applications, F f) {
  if (!applications) return;
  for (int i = 0; i < applications->GetCount(); ++i) {
    TZarnApplication* application = applications->ApplicationAt(i);
    if (application && !IsUnusedObject(application)) f(application);
  }
}

TPersistableObject* ProjectOf(TZarnNetwork* network) {
  return network ? network->GetProject() : nullptr;
}

// "dd mmm yyyy hh:mm:ss": 05 Mar 2026 14:07:09.
std::string LogTimeText(TDateTime value) {
  static const char* const Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const TDateTimeParts parts = DecodeDateTimeParts(value);
  char text[40];
  // Months count from 1 and the table from 0: March, month 3, takes index 2.
  std::snprintf(text, sizeof text, "%02d %s %04d %02d:%02d:%02d", parts.Day,
                Months[(parts.Month - 1) % 12], parts.Year, parts.Hour, parts.Minute, parts.Second);
  return text;
}

// The stamp as it sorts in time: 2026-03-05 14:07:09.000.
std::string LogTimeSortKey(TDateTime value) {
  const TDateTimeParts parts = DecodeDateTimeParts(value);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", parts.Year, parts.Month,
                parts.Day, parts.Hour, parts.Minute, parts.Second, parts.MilliSecond);
  return text;
}

// "005 (05)"
std::string GroupAddressText(int32_t address) {
  // Decimal to three digits, then hexadecimal to two: 200 gives "200 (C8)".
  char text[32];
  std::snprintf(text, sizeof text, "%03d (%02X)", address, static_cast<unsigned>(address));
  return text;
}

// Text i goes to column i, so the callers' texts must keep the order of the AddColumn calls in the
// constructors. Columns beyond the last text are left as they were.
void SetTexts(TListItem* item, const std::vector<std::string>& texts) {
  for (size_t i = 0; i < texts.size(); ++i)
    item->setText(static_cast<int>(i), QString::fromStdString(texts[i]));
}

}  // namespace

// --- TnmApplications

TnmApplications::TnmApplications() {
  // The rows under these columns are filled by TnmApplication::UpdateListItem, so this order must
  // match the texts given there.
  AddColumn("Name", 150);
  AddColumn("Description", 200);
  AddColumn("Address", 60);
  AddEnabled = true;
  AddCaption = "Add Application to Network";
  ContextNumber = 377;
}

TZarnApplicationManager* TnmApplications::Applications() const {
  return dynamic_cast<TZarnApplicationManager*>(Object);
}

// The network is the object the collection belongs to. Null when there is no collection or its
// owner is something else; callers check for it.
TZarnNetwork* TnmApplications::Network() const {
  TZarnApplicationManager* applications = Applications();
  return applications ? dynamic_cast<TZarnNetwork*>(applications->GetKeshObject()) : nullptr;
}

TPersistableObject* TnmApplications::ActiveTarget() { return ProjectOf(Network()); }

void TnmApplications::UpdateTreeNode() {
  TnmBASE::UpdateTreeNode();
  TZarnApplicationManager* applications = Applications();
  if (!TreeNode || !applications) return;
  // The unused application is left out of the number, as it is left out of the nodes and rows.
  TreeNode->setText(
      0, QString::fromStdString("Applications (" +
                                std::to_string(applications->CountWithoutUnused()) + ")"));
  SetTreeNodeImage(TreeNode, ImageOf("TreeNodes", "network_places16"));
  // The expander is shown before any child exists, so that the node can be opened; AddChildNodes
  // takes it away again if no child turns up.
  TreeNode->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  ShowObjectsAfterWork();
}

// Pairs the collection with a function that makes the manager for one of its objects. A null
// answer means the object is not to be shown.
TNodeManager::TShownObjects TnmApplications::ShownObjects() {
  // The unused application has neither node nor row.
  return {Applications(), [](TKeshObject* object) -> TNodeManager* {
            auto* application = dynamic_cast<TZarnApplication*>(object);
            return application && !IsUnusedObject(application) ? NodeManagerFor(application)
                                                               : nullptr;
          }};
}

void TnmApplications::AddChildNodes(bool& known) {
  known = true;
  Caption = "Applications";
  if (!TreeNode) return;
  ForEachShownApplication(Applications(), [this](TZarnApplication* application) {
    BrowserAddTreeNode(Browser, TreeNode, application, NodeManagerFor(application), nullptr, false);
  });
  // Decided by the nodes actually added, not by the collection's count: a network holding just the
  // unused application ends without an expander.
  if (TreeNode->childCount() > 0)
    TreeNode->setExpanded(true);
  else
    TreeNode->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void TnmApplications::ShowContent() {
  TnmBASE::ShowContent();
  Caption = "Applications";
  ForEachShownApplication(Applications(), [this](TZarnApplication* application) {
    BrowserAddListItem(Browser, application, NodeManagerFor(application));
  });
}

// Runs in three stages: the application is made and edited in the dialog, then saved, then given
// its unused group. Cancel or a failing dialog frees it before anything is saved.
void TnmApplications::AddApplication() {
  TZarnApplicationManager* applications = Applications();
  if (!applications) return;
  // Made inside the collection; Cancel frees it, which takes it out again.
  TZarnApplication* application = applications->CreateApplication();
  bool ok = false;
  {
    TOwned<TddApplication> director(New<TddApplication>());
    director->Application = application;
    director->EditedObject = application;
    director->AddMode = true;
    try {
      ok = director->Execute();
    } catch (...) {
      // Without this a dialog that failed would leave its half-made application in the collection.
      application->Free();
      throw;
    }
  }
  if (!ok) {
    application->Free();
    return;
  }
  applications->Append(application);
  // Shared by the good and the failed save, so that both put the row and the node up in the same
  // way.
  auto show = [&] {
    BrowserAddListItem(Browser, application, NodeManagerFor(application));
    ShowObjects();
  };
  // Once the application stood on the gateway it is shown, whatever failed after it; so is
  // another program's that the gateway holds at the number it refused.
  SaveTellingWhatStood([&] {
    TZarnNetwork* network = Network();
    // The unused group is saved over the same road as the application; without a network the road
    // gets no project.
    TSaveRoad road(true, network ? network->GetProject() : nullptr);
    try {
      road.Save([&] { SaveNewOrTakeOut(application, {}); });
    } catch (...) {
      // SaveNewOrTakeOut leaves the pointer null when it took the application out again, and there
      // is then nothing to show. The failure goes on to SaveTellingWhatStood either way.
      if (application) show();
      throw;
    }
    show();
    // Comes after show, so a failure over the unused group does not keep the saved application out
    // of the browser.
    road.Run([&] { application->Groups->GetGroup(UnusedGroupNumber, true); });
  });
}

// --- TnmApplication

TnmApplication::TnmApplication() {
  // The same three columns as the collection's list, since UpdateListItem fills the rows of both.
  AddColumn("Name", 150);
  AddColumn("Description", 200);
  AddColumn("Address", 60);
  EditEnabled = true;
  DeleteEnabled = true;
  AddEnabled = false;
  DeleteCaption = "Delete Application";
  ContextNumber = 377;
}

TZarnApplication* TnmApplication::Application() const {
  return dynamic_cast<TZarnApplication*>(Object);
}

TPersistableObject* TnmApplication::ActiveTarget() {
  return Application() ? ProjectOf(Application()->GetNetwork()) : nullptr;
}

void TnmApplication::UpdateTreeNode() {
  TZarnApplication* application = Application();
  if (!TreeNode || !application) return;
  TreeNode->setText(0, QString::fromStdString(application->GetTagName()));
  SetTreeNodeImage(TreeNode, ImageOf("TreeNodes", "network_folder16"));
  TreeNode->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
}

// The captions are set before the base class builds the menu.
void TnmApplication::BuildPopupMenu(QMenu* menu) {
  DeleteCaption = "Delete Application";
  EditCaption = "Edit Application";
  TnmBASE::BuildPopupMenu(menu);
}

void TnmApplication::UpdateListItem() {
  TnmBASE::UpdateListItem();
  TZarnApplication* application = Application();
  if (!ListItem || !application) return;
  // One held without its address shows no number: the address it reads as is none.
  SetTexts(ListItem, {application->GetTagName(), application->GetDescription(),
                      NumberHeld(application) ? application->GetAddressDecimal()
                                              : application->Address->GetDecimalText()});
}

void TnmApplication::AddChildNodes(bool& known) {
  known = true;
  Caption = "Application";
  TZarnApplication* application = Application();
  if (!TreeNode || !application) return;
  auto* log = New<TnmApplicationLog>();
  // The log's manager has the log as its Object and knows the application through this field
  // alone. It is set before the node is added, and the entry rows take it over to look up groups
  // and units.
  log->Application = application;
  BrowserAddTreeNode(Browser, TreeNode, application->Log, log, nullptr, false);
  BrowserAddTreeNode(Browser, TreeNode, application->Groups, New<TnmGroups>(), nullptr, false);
}

void TnmApplication::ShowContent() {
  TnmBASE::ShowContent();
  if (TreeNode) Caption = TreeNode->text(0).toStdString();
  // The list shows one row, the application itself, under a second manager of its own.
  if (TZarnApplication* application = Application())
    BrowserAddListItem(Browser, application, NodeManagerFor(application));
}

void TnmApplication::EditApplication() {
  if (!Application()) return;
  TOwned<TZarnApplicationGUIAgent> agent(New<TZarnApplicationGUIAgent>());
  agent->Application = Application();
  agent->EditApplication();
}

void TnmApplication::Delete() {
  // The application's nodes and rows go with it: their managers wait for the action's end.
  RunHandler([this] { DeleteApplication(); });
}

// The checks run from refusal to question: open dialogs, then a standard application, then the
// installer's answer. Nothing is touched until all three are passed.
void TnmApplication::DeleteApplication() {
  TZarnApplication* application = Application();
  if (!application) return;
  if (RefusedWhileDialogsOpen(20020)) return;
  // Only non-standard applications can be deleted; a standard one ends here with a message.
  if (!application->IsNonStandard()) {
    ShowNumberedMessage(2045);
    return;
  }
  // Any answer but the first button leaves the application alone.
  if (ShowNumberedMessage(2044) != 1) return;
  TWaitCursor wait;
  // The nodes go once the gateway took the delete; a delete it refused leaves them all.
  SaveTellingWhatStood([&] { application->Delete(); });
  if (Browser) BrowserSetListViewActive(Browser, false);
  // The child nodes stand for the application's own log and groups, so they must be gone before
  // the application is freed.
  RemoveChildNodes();
  application->Free();
}

// --- TnmApplicationLog

TnmApplicationLog::TnmApplicationLog() {
  // The order must match the texts of TnmApplicationMessage::UpdateListItem, which leaves the last
  // column out for an event without a unit.
  AddColumn("Date/Time", 140);
  AddColumn("Group Address", 90);
  AddColumn("Group Name", 150);
  AddColumn("Event", 150);
  AddColumn("Originating Unit", 200);
  ContextNumber = 767;
}

TApplicationLog* TnmApplicationLog::Log() const { return dynamic_cast<TApplicationLog*>(Object); }

// A missing preference counts as a log that is enabled.
std::string TnmApplicationLog::LogCaption() {
  TBooleanPreference* disabled = TobrinPreferences().ApplicationLogDisable;
  return disabled && disabled->Value ? "Application Log (disabled)" : "Application Log";
}

// Serves two callers. ShowContent calls it with FillingContent set, and it adds a row for every
// entry at once; any other call is news of a change, which updates the node and, if the log is in
// the list, leaves the rows to UpdatedOutsideWork.
void TnmApplicationLog::UpdateTreeNode() {
  TnmBASE::UpdateTreeNode();
  TApplicationLog* log = Log();
  if (!TreeNode || !log) return;
  // Reading the count lets the log announce its next change.
  const int count = log->GetCount();
  const std::string caption = LogCaption();
  TreeNode->setText(0, QString::fromStdString(caption));
  SetTreeNodeImage(TreeNode, ImageOf("TreeNodes", "attach16"));
  TreeNode->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
  // The node's own show fills the list before the browser records it as the node shown.
  if (!FillingContent && !ShownInList()) return;
  Caption = caption;
  if (!FillingContent) {
    // The gateway's events come in the middle of any wait: the rows of what came meanwhile are
    // added, and the list scrolled to them, once the work is over, not under the installer.
    UpdateOutsideWork();
    return;
  }
  for (int i = 0; i < count; ++i) AddLogRow(log->GetEntry(i));
  // The whole log has just been listed; entries left pending would be added a second time by
  // UpdatedOutsideWork.
  log->ClearPendingEntries();
}

bool TnmApplicationLog::ShownInList() const {
  // Qt's current node runs ahead of the shown one inside a wait, and a node shown while the
  // gateway is lost shows no content: its entries wait for the show that has it.
  return Browser && TreeNode && Browser->LastNode == TreeNode && !Browser->LastNodeWithoutContent;
}

// Every entry row gets its own manager, given the application before the row is added because
// UpdateListItem needs it to name the group and the unit.
void TnmApplicationLog::AddLogRow(TKeshObject* entry) {
  auto* row = New<TnmApplicationMessage>();
  row->Application = Application;
  BrowserAddListItem(Browser, entry, row);
}

// The second half of a change noticed by UpdateTreeNode: adds only what is pending, then brings
// the last row into view. When the log is no longer shown the pending entries stay, and the next
// fill lists them with the rest and clears them.
void TnmApplicationLog::UpdatedOutsideWork() {
  TApplicationLog* log = Log();
  // The installer may have left the log meanwhile: its entries wait for its next show.
  if (!log || !ShownInList()) return;
  for (int i = 0; i < log->PendingEntryCount(); ++i) AddLogRow(log->GetPendingEntry(i));
  if (Browser->ListView && Browser->ListView->topLevelItemCount() > 0)
    Browser->ListView->scrollToItem(
        Browser->ListView->topLevelItem(Browser->ListView->topLevelItemCount() - 1));
  // Cleared only after the rows are made, so that the next call starts with new entries alone.
  log->ClearPendingEntries();
}

void TnmApplicationLog::ShowContent() {
  TnmBASE::ShowContent();
  {
    // The flag holds for this block only. Changes that arrive while the groups are loaded below
    // take the pending path and do not fill the list again.
    TFlagScope filling(FillingContent);
    UpdateTreeNode();
  }
  // The groups' levels are loaded once in this manager's life, on the first show that has an
  // application.
  if (GroupLevelsRequested || !Application) return;
  TZarnGroupManager* groups = Application->Groups;
  zarn_agent::TRefusals refusals;
  // Refusals.Take gathers a refused group's failure, so the remaining groups are still loaded.
  for (int i = 0; i < groups->GetCount(); ++i)
    refusals.Take([group = groups->GroupAt(i)] { group->LoadWith({"GroupPhysicalLevel"}); });
  // Set after the loop: a failure that breaks out of it leaves the flag down and the next show
  // tries again. Refused groups, told below, are not asked for again.
  GroupLevelsRequested = true;
  TellRefusals([&refusals] { refusals.RaiseAny(); });
}

void TnmApplicationLog::BuildPopupMenu(QMenu* menu) {
  TnmBASE::BuildPopupMenu(menu);
  TApplicationLog* log = Log();
  if (!menu || !log) return;
  AddPopupMenuItem(
      menu, "&Clear Log", true, {}, {}, ImageOf("BrowserIcons", "ClearLog"), [this] { ClearLog(); },
      this);
  // Pause and Resume take opposite states from Paused, so one of them is enabled at a time.
  // EnablePauseItems finds them by these captions, ampersand included; a caption changed here must
  // change there too.
  AddPopupMenuItem(
      menu, "&Pause", !log->Paused, {}, {}, ImageOf("BrowserIcons", "PauseLog"),
      [this] { PauseLog(); }, this);
  AddPopupMenuItem(
      menu, "&Resume", log->Paused, {}, {}, ImageOf("BrowserIcons", "ResumeLog"),
      [this] { ResumeLog(); }, this);
}

void TnmApplicationLog::UpdateSelectionState() {
  if (Log()) EnablePauseItems(Log()->Paused);
}

void TnmApplicationLog::ClearLog() {
  TApplicationLog* log = Log();
  if (!log) return;
  QTreeWidget* list = Browser ? Browser->ListView : nullptr;
  if (list) list->setUpdatesEnabled(false);
  // Turns the list's painting back on however the function is left, even when Clear throws;
  // otherwise the list would stay frozen. Without a browser there is no list and just the log is
  // cleared.
  struct TEnd {
    QTreeWidget* List;
    ~TEnd() {
      if (List) List->setUpdatesEnabled(true);
    }
  } end{list};
  log->Clear();
}

void TnmApplicationLog::PauseLog() {
  if (!Log()) return;
  // The state is kept in the log, not in this manager, so a menu built later or by another manager
  // reads the same one.
  Log()->Paused = true;
  EnablePauseItems(true);
}

void TnmApplicationLog::ResumeLog() {
  if (!Log()) return;
  Log()->Paused = false;
  EnablePauseItems(false);
}

// Sets the items in both the tree's menu and the toolbar, passing over any that is not there. With
// paused true, "&Pause" goes off and "&Resume" on.
void TnmApplicationLog::EnablePauseItems(bool paused) {
  if (!Browser) return;
  const std::pair<const char*, bool> states[] = {{"&Pause", !paused}, {"&Resume", paused}};
  for (const auto& [caption, enabled] : states) {
    if (QAction* item = FindMenuItem(Browser->TreePopupMenu, caption)) item->setEnabled(enabled);
    if (QAction* item = BrowserFindToolbarItem(Browser, caption)) item->setEnabled(enabled);
  }
}

// --- TnmApplicationMessage

TnmApplicationMessage::TnmApplicationMessage() = default;

TApplicationLogEntry* TnmApplicationMessage::Entry() const {
  return dynamic_cast<TApplicationLogEntry*>(Object);
}

// Looked up by its object identifier on each call and not kept, so a group that has gone since
// gives null and no stale pointer. Null as well for an entry without a group or an identifier of
// another kind of object.
TZarnGroup* TnmApplicationMessage::Group() const {
  TApplicationLogEntry* entry = Entry();
  if (!entry || entry->GroupOID.empty() || !Application) return nullptr;
  TKeshWorkSpace* workSpace = Application->GetWorkSpace();
  return workSpace ? dynamic_cast<TZarnGroup*>(workSpace->FindObjectByOID(entry->GroupOID))
                   : nullptr;
}

void TnmApplicationMessage::UpdateListItem() {
  TnmBASE::UpdateListItem();
  TApplicationLogEntry* entry = Entry();
  if (!ListItem || !entry) return;
  TZarnGroup* group = Group();
  // These four texts are there for every entry; the group name is empty when the group is not
  // found.
  std::vector<std::string> texts = {LogTimeText(entry->TimeStamp),
                                    GroupAddressText(entry->GroupAddress),
                                    group ? group->GetTagName() : std::string(), entry->EventText};
  // An address of -1 marks an event with no originating unit.
  if (entry->UnitAddress != -1) {
    TZarnNetwork* network = Application ? Application->GetNetwork() : nullptr;
    TZarnUnit* unit = nullptr;
    bool networkOnly = false;
    if (network) {
      unit = network->Units->FindByAddress(entry->UnitAddress);
      // A database unit counts only if the network holds the same unit. Otherwise the unit found
      // on the network at that address is taken and marked as a network unit, and if there is none
      // the address stands alone.
      if (!unit || !network->PhysicalUnits->ContainsSameUnit(unit)) {
        unit = network->PhysicalUnits->FindByAddress(entry->UnitAddress);
        networkOnly = unit != nullptr;
      }
    }
    // For address 12: "12, Hall (type)" for a database unit tagged Hall, "12 (type)" without a
    // tag, "12, Network Unit (type)" for one known from the network alone, and "12" when no unit
    // is found.
    std::string text = std::to_string(entry->UnitAddress);
    if (unit) {
      if (networkOnly)
        text += ", Network Unit";
      else if (!unit->GetTagName().empty())
        text += ", " + unit->GetTagName();
      text += " (" + unit->GetUnitType() + ")";
    }
    texts.push_back(text);
  }
  SetTexts(ListItem, texts);
  // Goes with the first column, whose shown text does not sort by time.
  ListItem->setData(0, ListSortKeyRole, QString::fromStdString(LogTimeSortKey(entry->TimeStamp)));
}

void TnmApplicationMessage::BuildPopupMenu(QMenu* menu) {
  TnmBASE::BuildPopupMenu(menu);
  if (!menu) return;
  AddPopupMenuItem(
      menu, "Modify Unit", true, {}, {}, ImageOf("BrowserIcons", "QaldoComms"),
      [this] { ModifyUnit(); }, this);
  AddPopupMenuItem(
      menu, "Modify Group", true, {}, {}, ImageOf("ButtonIcons", "Modify"),
      [this] { ModifyGroup(); }, this);
  AddPopupMenuItem(
      menu, "Lbx Labels", true, {}, {}, ImageOf("BrowserIcons", "Languages"),
      [this] { GroupLabels(); }, this);
}

// Looks among the database units only. Without an entry, a network or a unit, null is handed on
// together with the number of the message for that case.
void TnmApplicationMessage::ModifyUnit() {
  TApplicationLogEntry* entry = Entry();
  TZarnNetwork* network = Application ? Application->GetNetwork() : nullptr;
  TZarnUnit* unit = entry && network ? network->Units->FindByAddress(entry->UnitAddress) : nullptr;
  TZarnUnitGUIAgent::OpenUnitEditorOrTell(unit, 3790);
}

// Tells the installer itself when the group is not found and answers null, so callers just stop on
// null and show nothing more.
TOwned<TZarnGroupGUIAgent> TnmApplicationMessage::GroupAgent() {
  TZarnGroup* group = Group();
  if (!group) {
    ShowNumberedMessage(3791);
    return nullptr;
  }
  TOwned<TZarnGroupGUIAgent> agent(New<TZarnGroupGUIAgent>());
  agent->Group = group;
  return agent;
}

void TnmApplicationMessage::ModifyGroup() {
  TOwned<TZarnGroupGUIAgent> agent = GroupAgent();
  if (!agent) return;
  try {
    // A failed director ends here, so the row is still refreshed below; any other exception passes
    // on.
    agent->EditGroup();
  } catch (const EDirectorFailed&) {}
  UpdateListItem();
}

void TnmApplicationMessage::GroupLabels() {
  if (TOwned<TZarnGroupGUIAgent> agent = GroupAgent()) agent->EditLabels();
}

// --- TApplicationNodeManagerFactory

void TApplicationNodeManagerFactory::Register(int32_t number, TClass nodeManagerClass) {
  auto* registration = New<TApplicationNodeManagerRegistration>();
  registration->Number = number;
  registration->NodeManagerClass = nodeManagerClass;
  // Numbers are not checked for duplicates: CreateNodeManager takes the first match in the list.
  Add(registration);
}

// Gives the registered class for the number, or the plain TnmApplication when none is registered.
TnmApplication* TApplicationNodeManagerFactory::CreateNodeManager(int32_t number) {
  for (TApplicationNodeManagerRegistration* registration : *this) {
    if (registration->Number != number) continue;
    TObject* made = registration->NodeManagerClass->Create();
    if (auto* manager = dynamic_cast<TnmApplication*>(made)) return manager;
    // The registered class made something other than an application manager: it is freed and the
    // plain manager takes its place.
    FreeObject(made);
    break;
  }
  return New<TnmApplication>();
}

TApplicationNodeManagerFactory* ApplicationNodeManagerFactory() { return Factory; }

void InitialiseApplicationNodeManagerFactory() {
  // A second call keeps the factory there is, with its registrations.
  if (!Factory) Factory = New<TApplicationNodeManagerFactory>();
}

// The pointer goes back to null, so later lookups use the plain manager and a new initialise can
// make a fresh factory.
void FinaliseApplicationNodeManagerFactory() { FreeAndNil(Factory); }

void InitialiseApplicationLogMessages() {
  // ModifyUnit and GroupAgent use these numbers, so the table must be registered before an entry's
  // menu is used.
  RegisterDialogMessageTable({
      {3790, dtError, "The unit that generated this event is not in the Database", {}, {}},
      {3791, dtError, "The group that generated this event is not in the Database", {}, {}},
  });
}

void FinaliseApplicationLogMessages() {}
