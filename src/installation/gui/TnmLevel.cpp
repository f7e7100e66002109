/*
 * Shows a group's levels in the browser, as a counted parent node with rows and child nodes, and
 * carries out adding, editing, triggering, labelling and deleting them. The nodes keep no pointer
 * of their own to the data: they cast the inherited Object to the level manager or the level
 * whenever they need it, and a failed cast gives null, which the methods test for. From there the
 * group leads on to the network, project and application. A level's noun comes from its group's
 * level manager, so captions are rebuilt from the data rather than fixed in the constructors.
 */
#include "installation/gui/TnmLevel.h"

#include <QDialog>
#include <QMenu>
#include <QTreeWidget>

#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/gui/CurrentApplicationManager.h"
#include "installation/gui/Kel_TZarnApplicationGUIAgent.h"
#include "installation/gui/Kel_TddGroupLbxExplorer.h"
#include "installation/gui/Kel_TddLevel.h"
#include "installation/gui/TBrowserContext.h"
#include "shell/Kel_TApplicationManager.h"

namespace {

// Null when there is no group or the group has no network, so both ActiveTarget methods may pass
// on whatever they find.
TPersistableObject* ProjectOf(TZarnGroup* group) {
  TZarnNetwork* network = group ? group->GetNetwork() : nullptr;
  return network ? network->GetProject() : nullptr;
}

}  // namespace

// --- TnmLevels

TnmLevels::TnmLevels() {
  AddColumn("Name", 150);
  AddColumn("Address", 60);
  AddEnabled = true;
  AddCaption = "Add Level";
  DirectorClassRef = TddLevel::StaticClass();
  ContextNumber = 484;
}

TLevelManager* TnmLevels::Levels() const { return dynamic_cast<TLevelManager*>(Object); }

// The group is reached through the manager's own object; null if there is no manager or that
// object is not a group.
TZarnGroup* TnmLevels::Group() const {
  TLevelManager* levels = Levels();
  return levels ? dynamic_cast<TZarnGroup*>(levels->GetKeshObject()) : nullptr;
}

TPersistableObject* TnmLevels::ActiveTarget() { return ProjectOf(Group()); }

void TnmLevels::UpdateTreeNode() {
  TnmBASE::UpdateTreeNode();
  TLevelManager* levels = Levels();
  if (!TreeNode || !levels) return;
  // With the noun "Levels" and three levels the node reads "Levels (3)".
  TreeNode->setText(0, QString::fromStdString(levels->GetLevelsNoun() + " (" +
                                              std::to_string(levels->GetCount()) + ")"));
  SetTreeNodeImage(TreeNode, ImageOf("TreeNodes", "graph_bar16"));
  // Its levels are made when the node is first expanded, so only a node with levels offers to
  // expand.
  TreeNode->setChildIndicatorPolicy(levels->GetCount() > 0
                                        ? QTreeWidgetItem::ShowIndicator
                                        : QTreeWidgetItem::DontShowIndicatorWhenChildless);
  ShowObjectsAfterWork();
}

TNodeManager::TShownObjects TnmLevels::ShownObjects() {
  // An object that is not a level gets a null node manager here.
  return {Levels(), [](TKeshObject* object) -> TNodeManager* {
            return dynamic_cast<TLevel*>(object) ? New<TnmLevel>() : nullptr;
          }};
}

void TnmLevels::AddChildNodes(bool& known) {
  // Set ahead of the early return, so the caller reads true even when there is no tree node or
  // manager to work on.
  known = true;
  TLevelManager* levels = Levels();
  if (!TreeNode || !levels) return;
  {
    TWaitCursor wait;
    for (int i = 0; i < levels->GetCount(); ++i)
      BrowserAddTreeNode(Browser, TreeNode, levels->LevelAt(i), New<TnmLevel>(), nullptr, false);
  }
  // UpdateTreeNode forced the expand arrow while the children were still unmade. Now that they
  // exist, Qt can judge by them, and the arrow goes when the last child does.
  TreeNode->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
  // Without levels the node stays shut: nothing would show below it.
  TreeNode->setExpanded(levels->GetCount() > 0);
}

void TnmLevels::ShowContent() {
  TLevelManager* levels = Levels();
  // Set before the base call, so that code run there already finds this manager's noun instead of
  // the constructor's "Add Level".
  if (levels) AddCaption = "Add " + levels->GetLevelNoun();
  TnmBASE::ShowContent();
  if (Browser) Browser->SortColumn = 1;
  if (!levels) return;
  Caption = levels->GetLevelsNoun();
  TWaitCursor wait;
  for (int i = 0; i < levels->GetCount(); ++i)
    BrowserAddListItem(Browser, levels->LevelAt(i), New<TnmLevel>());
}

void TnmLevels::AddLevelRow() {
  TZarnGroup* group = Group();
  if (Adding || !group) return;
  // Adding marks a dialog already open from this node: a second call meanwhile returns here
  // without opening another.
  TFlagScope adding(Adding);
  TLevel* level = TZarnApplicationGUIAgent::AddLevelTo(group, group->GetApplication(), {});
  // Null means no level came of the dialog, so no row is made and no change is told.
  if (!level) return;
  BrowserAddListItem(Browser, level, New<TnmLevel>());
  ShowObjects();
  Levels()->Changed();
}

// --- TnmLevel

TnmLevel::TnmLevel() {
  AddColumn("Level", 150);
  AddColumn("Value", 60);
  EditEnabled = true;
  DeleteEnabled = true;
  AddEnabled = false;
  Caption = "Level";
}

TLevel* TnmLevel::Level() const { return dynamic_cast<TLevel*>(Object); }

TPersistableObject* TnmLevel::ActiveTarget() {
  return Level() ? ProjectOf(Level()->GetGroup()) : nullptr;
}

namespace {
// Falls back to "Level" when the level or its group is null, so captions always have a noun.
std::string LevelNounOf(TLevel* level) {
  TZarnGroup* group = level ? level->GetGroup() : nullptr;
  return group ? group->Levels->GetLevelNoun() : "Level";
}
}  // namespace

// Run before each menu build and row update, since the noun depends on the level's group, which
// the constructor cannot know yet.
void TnmLevel::SetCaptions() {
  const std::string noun = LevelNounOf(Level());
  DeleteCaption = "Delete " + noun;
  EditCaption = "Edit " + noun;
}

void TnmLevel::BuildPopupMenu(QMenu* menu) {
  SetCaptions();
  TnmBASE::BuildPopupMenu(menu);
  TLevel* level = Level();
  TZarnGroup* group = level ? level->GetGroup() : nullptr;
  TZarnApplication* application = group ? group->GetApplication() : nullptr;
  // A null anywhere on the way from level to application also ends here, leaving the menu with the
  // base items alone.
  if (!menu || !application || application->GetNumber() != TriggerControlApplicationNumber) return;
  AddPopupMenuItem(
      menu, "Trigger " + LevelNounOf(level), true, {}, {}, ImageOf("BrowserIcons", "SetGroup"),
      [this] { TriggerActionSelector(); }, this);
  AddPopupMenuItem(
      menu, "Lbx Labels", true, {}, {}, ImageOf("BrowserIcons", "Languages"),
      [this] { LevelLabels(); }, this);
}

void TnmLevel::UpdateListItem() {
  SetCaptions();
  TnmBASE::UpdateListItem();
  TLevel* level = Level();
  if (!ListItem || !level) return;
  // Name first, then value: the order of the two columns TnmLevels declares for these rows.
  ListItem->setText(0, QString::fromStdString(level->GetTagName()));
  ListItem->setText(1, QString::number(level->GetValue()));
}

void TnmLevel::UpdateTreeNode() {
  TnmBASE::UpdateTreeNode();
  if (TreeNode && Level()) TreeNode->setText(0, QString::fromStdString(Level()->GetTagName()));
}

void TnmLevel::Edit() {
  TLevel* level = Level();
  if (!level) return;
  TOwned<TddLevel> director(New<TddLevel>());
  PrepareDirector(director.get());
  director->EditedObject = level;
  // In edit mode the director saves the level on OK: once.
  director->Execute();
}

// A director of another type, or a node without a level, leaves the director untouched.
void TnmLevel::PrepareDirector(TddFoundationObject* director) {
  auto* levelDirector = dynamic_cast<TddLevel*>(director);
  TLevel* level = Level();
  if (!levelDirector || !level) return;
  levelDirector->AddMode = false;
  levelDirector->Noun = LevelNounOf(level);
  levelDirector->Level = level;
  levelDirector->Group = level->GetGroup();
}

void TnmLevel::TriggerActionSelector() {
  // The trigger is sent as a save of the level that carries this name.
  if (Level()) Level()->SaveWith({"TriggerActionSelector"});
}

void TnmLevel::LevelLabels() {
  TOwned<TLevelGUIAgent> agent(New<TLevelGUIAgent>());
  agent->Level = Level();
  agent->OpenLabelExplorer();
}

void TnmLevel::Delete() {
  // The level's node and rows go with it: their managers wait for the action's end.
  RunHandler([this] { DeleteLevel(); });
}

void TnmLevel::DeleteLevel() {
  TLevel* level = Level();
  if (!level) return;
  if (RefusedWhileDialogsOpen(20022)) return;
  // Taken while the row still exists; the plain index outlives the level and serves the
  // reselection at the end, which also runs when the user declines.
  const int index = TakeSelectedListIndex();
  if (ShowNumberedMessage(2034, {level->GetTagName()}) == 1) {
    // The node goes once the gateway took the delete; a refused one leaves it.
    SaveTellingWhatStood([&] { level->Delete(); });
    if (Browser) {
      BrowserSetListViewActive(Browser, false);
      if (Browser->TreeView) Browser->TreeView->setFocus();
    }
    // Last use of the level: the message and the delete above both need it, and nothing after this
    // line may touch it.
    level->Free();
  }
  ReselectListItem(index);
}

// --- TLevelGUIAgent

void TLevelGUIAgent::OpenLabelExplorer() {
  if (!Level) return;
  TOwned<TddGroupLbxExplorer> explorer(New<TddGroupLbxExplorer>());
  TZarnGroup* group = Level->GetGroup();
  // The network's language types are loaded before the level's own languages, and both before the
  // explorer receives the level. A group without a network skips only this first step.
  if (TZarnNetwork* network = group ? group->GetNetwork() : nullptr) network->LoadLanguageTypes();
  Level->LoadLanguagesFromTags(true);
  explorer->SetLevel(Level);
  explorer->Execute();
}
