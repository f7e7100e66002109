/*
 * Shows an application's groups in the browser as a groups folder, a node and row per group, and a
 * row per unit that depends on a group. Each node manager casts its Object to the model class when
 * asked and does nothing when the cast gives null. AddChildNodes builds the tree below a node and
 * ShowContent fills the list, while UpdateTreeNode and UpdateListItem write captions and cells
 * from the model. Popup menu handlers change the model, open editors or dialogs, or delete the
 * group.
 */
#include "installation/gui/TnmGroup.h"

#include <QDialog>
#include <QMenu>
#include <QTreeWidget>
#include <functional>

#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnNetworkQaldoAgent.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "installation/entity/ZarnCollections.h"
#include "installation/gui/CurrentApplicationManager.h"
#include "installation/gui/Kel_TZarnApplicationGUIAgent.h"
#include "installation/gui/Kel_TZarnGroupGUIAgent.h"
#include "installation/gui/Kel_TddPhysicalUnitsDisplay.h"
#include "installation/gui/Kel_TddGroup.h"
#include "installation/gui/TBrowserContext.h"
#include "installation/gui/TZarnUnitGUIAgent.h"
#include "installation/gui/TnmLevel.h"
#include "keshxml/Kel_TKeshCollectionVariable.h"
#include "shell/Kel_DialogMessages.h"
#include "shell/Kel_TApplicationManager.h"

namespace {

// Null when the application or its network is missing, so callers may pass an unchecked pointer.
TPersistableObject* ProjectOf(TZarnApplication* application) {
  TZarnNetwork* network = application ? application->GetNetwork() : nullptr;
  return network ? network->GetProject() : nullptr;
}

int32_t NumberOf(TZarnApplication* application) {
  return application ? application->GetNumber() : 0;
}

// The noun depends on the application number, with 0 standing in for no application. Without the
// table of standard applications the plain word is used.
std::string GroupsNounOf(TZarnApplication* application) {
  return StandardZarnApplications() ? StandardZarnApplications()->GroupsNoun(NumberOf(application))
                                    : "Groups";
}

std::string GroupNounOfApplication(TZarnApplication* application) {
  return StandardZarnApplications() ? StandardZarnApplications()->GroupNoun(NumberOf(application))
                                    : "Group";
}

}  // namespace

// Turns a level into row text. 1 and anything outside 0 to 255 give "Not Known", which is why a
// caller without a level can pass 1. Adding 200 before the integer division by 255 mostly rounds
// the percentage up: 128 gives 13000 / 255 = 50, and 254 gives 25600 / 255 = 100.
std::string GroupLevelText(int32_t value) {
  if (value == 0) return "Off";
  if (value == 255) return "On";
  if (value >= 2 && value <= 254)
    return "Ramped to " + std::to_string(value) + " (" + std::to_string((value * 100 + 200) / 255) +
           "%)";
  return "Not Known";
}

// --- TnmGroups

TnmGroups::TnmGroups() {
  // TnmGroup::UpdateListItem fills these columns by index, so their order must match the order of
  // its texts.
  AddColumn("Tag Name", 150);
  AddColumn("&Address", 60);
  AddColumn("Hex Address", 80);
  AddColumn("Level", 120);
  AddColumn("Last Unit to Set", 150);
  AddColumn("Unit Address", 80);
  AddColumn("Unit Type", 80);
  AddEnabled = true;
  AddCaption = "New Group Name";
  ContextNumber = 484;
}

TZarnGroupManager* TnmGroups::Groups() const { return dynamic_cast<TZarnGroupManager*>(Object); }

TZarnApplication* TnmGroups::Application() const {
  TZarnGroupManager* groups = Groups();
  return groups ? dynamic_cast<TZarnApplication*>(groups->GetOwner()) : nullptr;
}

TPersistableObject* TnmGroups::ActiveTarget() { return ProjectOf(Application()); }

// The caption and the expand arrow both use the count without unused groups, so a folder holding
// only the unused group shows "(0)" and no arrow.
void TnmGroups::UpdateTreeNode() {
  TnmBASE::UpdateTreeNode();
  TZarnGroupManager* groups = Groups();
  if (!TreeNode || !groups) return;
  AddCaption = "Add " + GroupNounOfApplication(Application());
  const int count = groups->CountWithoutUnused();
  TreeNode->setText(
      0, QString::fromStdString(GroupsNounOf(Application()) + " (" + std::to_string(count) + ")"));
  SetTreeNodeImage(TreeNode, ImageOf("TreeNodes", "folders16"));
  // The arrow is set from the count because the child nodes may not exist yet; AddChildNodes makes
  // them.
  TreeNode->setChildIndicatorPolicy(count > 0 ? QTreeWidgetItem::ShowIndicator
                                              : QTreeWidgetItem::DontShowIndicatorWhenChildless);
  ShowObjectsAfterWork();
}

// Pairs the group collection with a function that makes a manager for each object. A null result
// means that the object is not shown.
TNodeManager::TShownObjects TnmGroups::ShownObjects() {
  // The unused group has neither node nor row.
  return {Groups(), [](TKeshObject* object) -> TNodeManager* {
            auto* group = dynamic_cast<TZarnGroup*>(object);
            return group && !IsUnusedObject(group) ? New<TnmGroup>() : nullptr;
          }};
}

void TnmGroups::AddChildNodes(bool& known) {
  // Set ahead of the guards, so it holds even when no node can be added.
  known = true;
  TZarnGroupManager* groups = Groups();
  Caption = GroupsNounOf(Application());
  if (!TreeNode || !groups) return;
  TWaitCursor wait;
  for (int i = 0; i < groups->GetCount(); ++i)
    if (TZarnGroup* group = groups->GroupAt(i); !IsUnusedObject(group))
      BrowserAddTreeNode(Browser, TreeNode, group, New<TnmGroup>(), nullptr, false);
  if (TreeNode->childCount() > 0) TreeNode->setExpanded(true);
}

// Lists the groups and, until LevelsRequested is set, loads each group's level just before its row
// is added, since the row takes its level text from the group.
void TnmGroups::ShowContent() {
  TnmBASE::ShowContent();
  TZarnGroupManager* groups = Groups();
  Caption = GroupsNounOf(Application());
  if (!groups) return;
  TWaitCursor wait;
  // A level no group can hold leaves that group's level unknown; the others are read, and the
  // refusals told once the rows stand.
  zarn_agent::TRefusals refusals;
  for (int i = 0; i < groups->GetCount(); ++i) {
    TZarnGroup* group = groups->GroupAt(i);
    // The load also covers the unused group, which gets no row. Each load is wrapped on its own,
    // so one refusal does not end the loop.
    if (!LevelsRequested) refusals.Take([group] { group->LoadWith({"GroupPhysicalLevel"}); });
    if (!IsUnusedObject(group)) BrowserAddListItem(Browser, group, New<TnmGroup>());
  }
  // Set even when some loads were refused, so showing the content again does not repeat them while
  // the flag stands.
  LevelsRequested = true;
  TellRefusals([&refusals] { refusals.RaiseAny(); });
}

// Adds one group through the application agent. Adding is shared with AddGroupRows, so neither can
// start while the other is still running.
void TnmGroups::AddGroupRow() {
  TZarnApplication* application = Application();
  if (Adding || !application) return;
  TFlagScope adding(Adding);
  if (TZarnGroup* group = TZarnApplicationGUIAgent::AddGroupTo(application, {}))
    BrowserAddListItem(Browser, group, New<TnmGroup>());
  // Runs even when no group came back, unlike AddGroupRows, which returns early without a
  // collection.
  ShowObjects();
}

void TnmGroups::BuildPopupMenu(QMenu* menu) {
  TnmBASE::BuildPopupMenu(menu);
  if (!menu) return;
  AddPopupMenuItem(
      menu, "Add Groups...", true, {}, {}, ImageOf("BrowserIcons", "Edit"),
      [this] { AddGroupRows(); }, this);
}

void TnmGroups::AddGroupRows() {
  TZarnApplication* application = Application();
  if (Adding || !application) return;
  TFlagScope adding(Adding);
  // The collection is held until the method ends, so it outlasts the loop that reads it.
  TOwned<TKeshCollectionVariable> created(TZarnApplicationGUIAgent::AddGroupsTo(application, {}));
  if (!created) return;
  for (int i = 0; i < created->GetCount(); ++i)
    if (auto* group = dynamic_cast<TZarnGroup*>(created->GetItem(i)))
      BrowserAddListItem(Browser, group, New<TnmGroup>());
  ShowObjects();
}

// --- TnmGroup

TnmGroup::TnmGroup() {
  // These head the list of dependent units shown for a group, filled by
  // TnmGroupDependency::UpdateListItem. The group's own row uses the columns of TnmGroups.
  AddColumn("Dependency Type", 150);
  AddColumn("Details", 250);
  EditEnabled = true;
  DeleteEnabled = true;
  AddEnabled = false;
  DeleteCaption = "Delete Group";
  DirectorClassRef = TddGroup::StaticClass();
  ContextNumber = 484;
}

TZarnGroup* TnmGroup::Group() const { return dynamic_cast<TZarnGroup*>(Object); }

TPersistableObject* TnmGroup::ActiveTarget() {
  return Group() ? ProjectOf(Group()->GetApplication()) : nullptr;
}

// Decides both the expand arrow and the levels node, so the two agree. The unused group has no
// levels; without the table of standard applications other groups are taken to have them.
bool TnmGroup::ShowsLevels() {
  TZarnGroup* group = Group();
  if (!group || IsUnusedObject(group)) return false;
  return !StandardZarnApplications() ||
         StandardZarnApplications()->HasLevels(NumberOf(group->GetApplication()));
}

// Readies the group dialog to edit the existing group instead of adding one. A director of another
// class is left untouched.
void TnmGroup::PrepareDirector(TddFoundationObject* director) {
  auto* editor = dynamic_cast<TddGroup*>(director);
  if (!editor || !Group()) return;
  editor->AddMode = false;
  editor->Group = Group();
  editor->Application = Group()->GetApplication();
  editor->Noun = "Group";
}

// Writes the group's row, in the column order of TnmGroups. RowUpdating makes a nested call return
// at once, should the work here set off another update of the same row.
void TnmGroup::UpdateListItem() {
  TZarnGroup* group = Group();
  if (RowUpdating || !ListItem || !group) return;
  TFlagScope updating(RowUpdating);
  TnmBASE::UpdateListItem();
  TLevel* current = group->GetCurrentLevel();
  // One held without its address shows no number in either column.
  std::vector<std::string> texts = {
      group->GetTagName(), group->Address->GetDecimalText(),
      NumberHeld(group) ? group->Address->GetHexText() : group->Address->GetDecimalText(),
      GroupLevelText(current ? current->GetValue() : 1)};
  // -1 means that no unit is known to have set the group; the unit columns then get no text here.
  const int32_t address = group->LastUnitAddress;
  TZarnNetwork* network = group->GetNetwork();
  TZarnUnit* unit = nullptr;
  std::string name;
  // A unit from Units is named only if PhysicalUnits contains the same unit. Otherwise the lookup
  // by address in PhysicalUnits replaces it, and a miss there leaves unit null, so for address 12
  // the row reads "Unit at Address : 12".
  if (network && address != -1) {
    unit = network->Units->FindByAddress(address);
    if (unit && network->PhysicalUnits->ContainsSameUnit(unit)) {
      name = unit->GetTagName();
    } else {
      unit = network->PhysicalUnits->FindByAddress(address);
      name = "Unit not in database";
    }
  }
  if (unit) {
    texts.insert(texts.end(), {name, unit->GetAddressDecimal(), unit->GetUnitType()});
  } else if (address != -1) {
    texts.push_back("Unit at Address : " + std::to_string(address));
  }
  // There are four texts without a last unit, five with only its address and seven with a unit.
  for (size_t i = 0; i < texts.size(); ++i)
    ListItem->setText(static_cast<int>(i), QString::fromStdString(texts[i]));
}

void TnmGroup::UpdateTreeNode() {
  TZarnGroup* group = Group();
  if (!TreeNode || !group) return;
  const QString caption = QString::fromStdString(group->GetTagName());
  // The image and arrow are set only together with a changed caption; an unchanged name ends the
  // update here.
  if (TreeNode->text(0) == caption) return;
  SetTreeNodeImage(TreeNode,
                   ImageOf("TreeNodes", IsUnusedObject(group) ? "stop16" : "properties16"));
  TreeNode->setChildIndicatorPolicy(ShowsLevels()
                                        ? QTreeWidgetItem::ShowIndicator
                                        : QTreeWidgetItem::DontShowIndicatorWhenChildless);
  TreeNode->setText(0, caption);
}

void TnmGroup::AddChildNodes(bool& known) {
  known = true;
  // ShowsLevels is true only with a group, so Group() can be dereferenced here.
  if (TreeNode && ShowsLevels())
    BrowserAddTreeNode(Browser, TreeNode, Group()->Levels, New<TnmLevels>(), nullptr, false);
}

// Lists the units that depend on this group. The units' groups are loaded first, because the loop
// below asks each unit about its use of the group.
void TnmGroup::ShowContent() {
  TnmBASE::ShowContent();
  TZarnGroup* group = Group();
  if (!group) return;
  Caption = "Details - " + group->GetTagName();
  TZarnNetwork* network = group->GetNetwork();
  if (!network) return;
  // A unit refused by name, or whose read could not be made, is listed with the groups that
  // stand; the refusals are told once the rows stand, and the failure after this work.
  zarn_agent::TRefusals refusals;
  {
    TOwned<TZarnNetworkQaldoAgent> agent(New<TZarnNetworkQaldoAgent>(group->GetWorkSpace()));
    agent->Target = network;
    agent->LoadAllUnitGroups(refusals);
  }
  auto addRow = [&](TZarnUnit* unit, int kind, const std::string& description) {
    auto* row = New<TnmGroupDependency>();
    row->Kind = kind;
    row->Unit = unit;
    row->SetDescription(description);
    BrowserAddListItem(Browser, group, row);
  };
  for (int i = 0; i < network->Units->GetCount(); ++i) {
    TZarnUnit* unit = network->Units->UnitAt(i);
    // The two tests are independent, so one unit can give two rows: one for its programming and
    // one for a described use.
    if (unit->UsesGroup(group)) addRow(unit, TnmGroupDependency::KindProgramming, {});
    const std::string use = unit->DescribeGroupUse(group);
    if (!use.empty()) addRow(unit, TnmGroupDependency::KindDescribed, use);
  }
  TellRefusalsPassingOn(Browser ? Browser->ListView : nullptr, refusals);
}

void TnmGroup::BuildPopupMenu(QMenu* menu) {
  // Set before the base class builds its part of the menu.
  EditCaption = "Edit Group";
  TnmBASE::BuildPopupMenu(menu);
  if (!menu) return;
  const int32_t setGroup = ImageOf("BrowserIcons", "SetGroup");
  AddPopupMenuItem(
      menu, "Lbx Labels", true, {}, {}, ImageOf("BrowserIcons", "Languages"),
      [this] { GroupLabels(); }, this);
  AddPopupMenuItem(
      menu, "Set Group On", true, {}, {}, setGroup, [this] { SetGroupOn(); }, this);
  AddPopupMenuItem(
      menu, "Set Group Off", true, {}, {}, setGroup, [this] { SetGroupOff(); }, this);
  AddPopupMenuItem(menu, "-", true, {}, {}, -1, nullptr, this);
  AddPopupMenuItem(
      menu, "Modify Last Unit to Set", true, {}, {}, ImageOf("BrowserIcons", "QaldoComms"),
      [this] { ModifyLastUnit(); }, this);
}

void TnmGroup::GroupLabels() {
  if (!Group()) return;
  TOwned<TZarnGroupGUIAgent> agent(New<TZarnGroupGUIAgent>());
  agent->Group = Group();
  agent->EditLabels();
}

// Sets the target level, while the row shows the current level. 255 is the value GroupLevelText
// calls "On", and 0 in SetGroupOff is "Off".
void TnmGroup::SetGroupOn() {
  if (Group()) Group()->GetTargetLevel()->SetAndSaveNow(255);
}

void TnmGroup::SetGroupOff() {
  if (Group()) Group()->GetTargetLevel()->SetAndSaveNow(0);
}

// Looks only in Units, so a last unit found just in PhysicalUnits counts as missing. The null unit
// is passed on with 3795, the message registered at the end of this code.
void TnmGroup::ModifyLastUnit() {
  TZarnGroup* group = Group();
  TZarnNetwork* network = group ? group->GetNetwork() : nullptr;
  TZarnUnit* unit = network && group->LastUnitAddress != -1
                        ? network->Units->FindByAddress(group->LastUnitAddress)
                        : nullptr;
  TZarnUnitGUIAgent::OpenUnitEditorOrTell(unit, 3795);
}

void TnmGroup::Delete() {
  // The group's node and rows go with it: their managers wait for the action's end.
  RunHandler([this] { DeleteGroup(); });
}

void TnmGroup::DeleteGroup() {
  TZarnGroup* group = Group();
  if (!group) return;
  if (RefusedWhileDialogsOpen(20021)) return;
  // Taken before anything is removed, so that the selection can be put back by position
  // afterwards, also when the question is declined.
  const int index = TakeSelectedListIndex();
  if (ShowNumberedMessage(2043, {group->GetTagName()}) == 1) {
    // The node goes once the gateway took the delete; a refused one leaves it.
    SaveTellingWhatStood([&] { group->Delete(); });
    if (Browser) BrowserSetListViewActive(Browser, false);
    // The group is gone after this, so only the saved index may be used below.
    group->Free();
  }
  ReselectListItem(index);
}

// --- TnmGroupDependency

TnmGroupDependency::TnmGroupDependency() {
  AddColumn("GroupDependency", 150);
  AddColumn("Value", 250);
  EditEnabled = true;
  AddEnabled = false;
}

void TnmGroupDependency::UpdateListItem() {
  TnmBASE::UpdateListItem();
  if (!ListItem) return;
  ListItem->setText(
      0, QString::fromStdString(Kind == KindProgramming ? "Unit Programming" : Description));
  if (Unit)
    ListItem->setText(1, QString::fromStdString(Unit->GetTagName() + " - " + Unit->GetUnitType()));
}

// Only programming rows open the unit editor. Once it has opened, the current tree node is
// refreshed, since the edit may change which units use the group; nothing of this row is touched
// after that.
void TnmGroupDependency::Edit() {
  if (Kind != KindProgramming || !Unit) return;
  if (!TZarnUnitGUIAgent::OpenUnitEditorOrTell(Unit, 0)) return;
  if (Browser && Browser->TreeView) BrowserRefreshNode(Browser, Browser->TreeView->currentItem());
}

// Must run before ModifyLastUnit needs the text of 3795.
void InitialiseGroupNodeMessages() {
  RegisterDialogMessageTable(
      {{3795, dtError, "The last unit to set this Group cannot be located", {}, {}}});
}

void FinaliseGroupNodeMessages() {}
