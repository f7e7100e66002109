/*
 * Checks how an application's groups appear in the browser tree, the list, the menus, the dialogs
 * and the combo button strip, and what reaches the simulated gateway when they are used. A typical
 * test finds a node by path, selects it, and then reads the form's headings, rows and menus.
 * Messages collect in Shown and Details, Answer picks the reply to a question, and a modal
 * answerer drives a dialog from inside while it is open. Gateway traffic is counted from a mark
 * taken just before the action. Level switches go out through a timer, so those tests install a
 * fake clock first and move it on by hand. Derived fixtures add half-written objects and a bound
 * combo box to the same setup.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaObject>
#include <QObject>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "AppNodeFixtures.h"
#include "LinkForm.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/entity/TZarnUnitQaldoAgent.h"
#include "keshxml/Kel_TKeshAgent.h"
#include "keshxml/Kel_TKeshWorkSpace.h"
#include "installation/gui/Kel_TddNetworkLbxExplorer.h"
#include "installation/gui/Kel_TfrmGroupAssign.h"
#include "installation/gui/Kel_TfrmLanguageTagLbxExplorer.h"
#include "installation/gui/Kel_TfrmGroupsAdd.h"
#include "installation/gui/Kel_TfrmLevelAssign.h"
#include "keshgui/Kel_TAdvStringGrid.h"
#include "installation/gui/TBrowserContext.h"
#include "installation/gui/TcdGroupComboMicroButtons.h"
#include "installation/gui/TnmGroup.h"
#include "installation/gui/TnmLevel.h"
#include "keshgui/Kel_TKeshComboBox.h"
#include "keshgui/ModalSeam.h"
#include "keshgui/Kel_TKeshBoundControl.h"
#include "keshxml/Kel_TKeshObjectLink.h"
#include "keshxml/Kel_TObjectAttribute.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/TLanguageTag.h"
#include "sim/Database.h"
#include "installation/entity/TZarnTimer.h"
#include "support/ShownText.h"

namespace {

// Short ways to reach the Lighting application's tree nodes and group objects. A node and its
// group are looked up separately, so a test can change the object and then check what the node or
// row makes of it.
class GroupNodes : public AppNodeTest {
 protected:
  TTreeNode* GroupsOf(const std::string& application) {
    return Path({"Applications", application, ""});
  }
  TTreeNode* LightingGroup(const std::string& name) {
    return Child(Path({"Applications", "Lighting", "Groups"}), name);
  }
  // With false this is a plain lookup that gives nullptr for a group that is gone, which the
  // delete test relies on. Tests that need a group made call GetGroup with true themselves.
  TZarnGroup* Group(int32_t number) { return Lighting()->Groups->GetGroup(number, false); }
  // Runs the popup item; the target level's timer then sends the switch.
  void Switch(QMenu* menu, const std::string& caption, plat::TFakeClock& clock) {
    // The order matters: the click sets the target level and starts its delay, the clock then
    // passes that delay, and the timer check sends what is due. The clock given here must already
    // be installed through a TScopedClock, or advancing it would not touch the timer.
    FindMenuItem(menu, caption)->trigger();
    clock.Advance(TTargetLevel::SaveDelay);
    CheckZarnTimers();
  }
  std::vector<std::string> MenuCaptions(QMenu* menu) {
    std::vector<std::string> captions;
    // Separators become "-", so one comparison covers the captions, their order and their
    // grouping.
    for (QAction* item : menu->actions())
      captions.push_back(item->isSeparator() ? "-" : item->text().toStdString());
    return captions;
  }
};

TEST(GroupLevelTexts, OffOnRampedAndNotKnown) {
  // The percentage is the level's share of 255, rounded to the nearest whole: 128 gives 50.2 and
  // reads 50%, 2 gives 0.8 and reads 1%, 254 gives 99.6 and reads 100%. Level 1 is not treated as
  // a ramp but reads as not known, like -1.
  const std::pair<int32_t, const char*> cases[] = {{0, "Off"},
                                                   {255, "On"},
                                                   {128, "Ramped to 128 (50%)"},
                                                   {2, "Ramped to 2 (1%)"},
                                                   {254, "Ramped to 254 (100%)"},
                                                   {1, "Not Known"},
                                                   {-1, "Not Known"}};
  for (const auto& [level, text] : cases) EXPECT_EQ(GroupLevelText(level), text) << level;
}

TEST_F(GroupNodes, TheGroupsNodeNamesItsNounAndCountsAllButGroup255) {
  // An application whose groups are channels.
  TStandardZarnApplication* blinds = StandardZarnApplications()->AddApplication(100, "Blinds");
  // The nouns have to be in place before the tree node is made, since its caption and its Add
  // caption are taken from them.
  blinds->GroupsNoun = "Channels";
  blinds->GroupNoun = "Channel";
  // Creates group 255, the single group of this application, so the caption below must still count
  // 0.
  Ground()->Applications->GetApplication(100, true)->Groups->GetGroup(UnusedGroupNumber, true);
  TTreeNode* channels = Path({"Applications", "Blinds", "Channels"});
  // The type is removed before the first ASSERT, because a failed ASSERT leaves the test at once
  // and would leave the type registered.
  StandardZarnApplications()->Delete(blinds);
  ASSERT_NE(channels, nullptr);
  EXPECT_EQ(channels->text(0), "Channels (0)");
  EXPECT_EQ(NodeManagerOf(channels)->AddCaption, "Add Channel");
  // With a count of zero the node must not offer an expand arrow.
  EXPECT_EQ(channels->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);

  TTreeNode* groups = Path({"Applications", "Lighting", "Groups"});
  ASSERT_NE(groups, nullptr);
  EXPECT_EQ(groups->text(0), "Groups (5)");
  EXPECT_EQ(TreeNodeImage(groups), ImageOf("TreeNodes", "folders16"));
  EXPECT_EQ(NodeManagerOf(groups)->AddCaption, "Add Group");
  groups->setExpanded(true);
  EXPECT_EQ(ChildTexts(groups),
            (std::vector<std::string>{"Kitchen", "Living Room", "Hall", "Porch Light", "Garden"}));
  Select(groups);
  EXPECT_EQ(RowCount(), 5);
  EXPECT_EQ(Form->lblHeading->text(), "Groups");
  EXPECT_EQ(Form->lsvMain->headerItem()->text(1), "Address");

  EXPECT_EQ(Path({"Applications", "Trigger Control", "Trigger Groups"})->text(0),
            "Trigger Groups (1)");
}

TEST_F(GroupNodes, RowsShowTheLevelAndTheLastUnitThatSetTheGroup) {
  TTreeNode* groups = Path({"Applications", "Lighting", "Groups"});
  Select(groups);  // the levels are asked for once
  // Moving to the parent makes the later selection of the groups node a real change, so the list
  // is built again from the values set in between.
  Select(groups->parent());
  AddPhysicalUnit(12, "DIM4");
  AddPhysicalUnit(21, "REL8");
  Group(1)->LastUnitAddress = 12;  // in the database and on the network
  Group(2)->LastUnitAddress = 21;  // on the network only
  Group(3)->LastUnitAddress = 14;  // in the database only
  // The four levels cover the four kinds of text: ramped, off, on, and 1 for not known.
  Group(1)->GetCurrentLevel()->SetValue(128);
  Group(2)->GetCurrentLevel()->SetValue(0);
  Group(3)->GetCurrentLevel()->SetValue(255);
  Group(4)->GetCurrentLevel()->SetValue(1);
  Select(groups);
  // The cells after the level depend on where the last unit is known. Unit 12 is known on both
  // sides and gives name, address and type; unit 21 gives a notice in place of the name; unit 14
  // gives one cell with its address; group 4 has no last unit, so its row ends at the level.
  EXPECT_EQ(Row(0), (std::vector<std::string>{"Kitchen", "001", "01", "Ramped to 128 (50%)",
                                              "KITCHEN DIMMER", "12", "DIM4"}));
  EXPECT_EQ(Row(1), (std::vector<std::string>{"Living Room", "002", "02", "Off",
                                              "Unit not in database", "21", "REL8"}));
  EXPECT_EQ(Row(2), (std::vector<std::string>{"Hall", "003", "03", "On", "Unit at Address : 14"}));
  EXPECT_EQ(Row(3), (std::vector<std::string>{"Porch Light", "004", "04", "Not Known"}));
  // A row that no longer names a last unit loses the cells it showed.
  Group(1)->LastUnitAddress = -1;
  Group(2)->LastUnitAddress = 14;
  // Refreshes the existing rows in place instead of building the list again, so cells left from
  // the earlier text would show up. Group 1 shrinks from seven cells to four, group 2 from seven
  // to five.
  for (int i = 0; i < 2; ++i) NodeManagerOf(Form->lsvMain->topLevelItem(i))->UpdateListItem();
  EXPECT_EQ(Row(0), (std::vector<std::string>{"Kitchen", "001", "01", "Ramped to 128 (50%)"}));
  EXPECT_EQ(Row(1),
            (std::vector<std::string>{"Living Room", "002", "02", "Off", "Unit at Address : 14"}));
}

// The gateway reports a level no group can hold: that group's level stays unknown, every row
// stands, and the installer reads the read error naming the level, once.
TEST_F(GroupNodes, ALevelNoGroupCanHoldIsToldByNameAndTheRowsStand) {
  {
    // The simulator's state is shared, so it is changed under its mutex. The block ends before the
    // selection below, whose level requests have to be answered from this same state.
    std::lock_guard lock(Server->Sim().State().Mutex);
    sim::LiveNetwork& live = Server->Sim().State().Db.FindProject("DEMO")->LiveNet(254);
    // The key is the application address and the group number: 56 is Lighting, so these are
    // Kitchen and Living Room. 128 is a valid level beside the refused 300, to show that one bad
    // value does not spoil its neighbour.
    live.GroupLevels[{56, 1}] = 128;
    live.GroupLevels[{56, 2}] = 300;
  }
  Select(Path({"Applications", "Lighting", "Groups"}));
  EXPECT_EQ(Shown, std::vector<int>{20042});
  EXPECT_EQ(Details, (std::vector<std::vector<std::string>>{
                         {"level read as \"300\": the unit holds a number from 0 to 255"}}));
  EXPECT_EQ(RowCount(), 5);
  EXPECT_EQ(Group(1)->GetCurrentLevel()->GetValue(), 128);
  // -1 is the value of a level that is not known; the 300 is neither stored nor clipped to 255.
  EXPECT_EQ(Group(2)->GetCurrentLevel()->GetValue(), -1);
}

TEST_F(GroupNodes, AddGroupsGivesEveryNewGroupARowAndANodeAndIgnoresASecondClick) {
  auto* node =
      dynamic_cast<TnmGroups*>(NodeManagerOf(Path({"Applications", "Lighting", "Groups"})));
  node->TreeNode->setExpanded(true);
  Select(node->TreeNode);
  QAction* addGroups = FindMenuItem(Form->PopupMenu2, "Add Groups...");
  ASSERT_NE(addGroups, nullptr);
  int dialogs = 0;
  // The answerer is set before the menu item is triggered, as it runs while the dialog is open.
  // Triggering the same item again from inside stands for the second click; if that opened another
  // dialog, the count would pass 1.
  SetModalAnswerer([&](QDialog& dialog) {
    ++dialogs;
    addGroups->trigger();
    auto& form = dynamic_cast<TfrmGroupsAdd&>(dialog);
    // Pasted text fills the grid: a tab parts the number from the name and a carriage return ends
    // the row. Two rows on top of the five existing groups give the seven expected below.
    form.grdGroups->OnClipboardPaste(form.grdGroups, "20\tStairs\r21\tLanding\r");
    form.btnOK->click();
  });
  addGroups->trigger();
  EXPECT_EQ(dialogs, 1);
  ASSERT_EQ(RowCount(), 7);
  EXPECT_EQ(Row(5)[0], "Stairs");
  EXPECT_EQ(Row(6)[0], "Landing");
  EXPECT_EQ(node->TreeNode->text(0), "Groups (7)");
  EXPECT_EQ(node->TreeNode->childCount(), 7);
}

TEST_F(GroupNodes, AddWhileItsDialogIsOpenIsIgnored) {
  auto* node =
      dynamic_cast<TnmGroups*>(NodeManagerOf(Path({"Applications", "Lighting", "Groups"})));
  node->TreeNode->setExpanded(true);
  Select(node->TreeNode);
  int dialogs = 0;
  SetModalAnswerer([&](QDialog& dialog) {
    ++dialogs;
    // Both ways of adding are tried while the first dialog is open, so a guard that covered just
    // one of them would let the dialog count rise above 1.
    node->AddGroupRow();
    node->AddGroupRows();
    auto* form = dynamic_cast<TfrmGroupAssign*>(&dialog);
    ASSERT_NE(form, nullptr);
    form->edtGroupName->setText("Pantry");
    form->btnOK->click();
  });
  node->Add();
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(Row(RowCount() - 1)[0], "Pantry");
  EXPECT_EQ(node->TreeNode->text(0), "Groups (6)");
  // The new group must appear once in the tree: five groups before, six after, with the new one
  // last.
  ASSERT_EQ(node->TreeNode->childCount(), 6);
  EXPECT_EQ(ChildTexts(node->TreeNode).back(), "Pantry");
}

// A unit that describes how it uses the garden group.
class TDescribingUnit : public TZarnUnit {
  KEL_CLASS(TDescribingUnit, TZarnUnit)
 public:
  using inherited::inherited;
  // The two overrides feed two separate rows: this one yields the "Unit Programming" row, the
  // description below yields a row under its own text. A unit that answers both is therefore
  // listed twice.
  bool UsesGroup(TZarnGroup* group) override { return group->GetTagName() == "Garden"; }
  std::string DescribeGroupUse(TZarnGroup* group) override {
    return group->GetTagName() == "Garden" ? "Scene Key 3" : std::string();
  }
};

TEST_F(GroupNodes, AGroupListsTheUnitsThatUseItAndHowTheyDescribeTheirUse) {
  // Registered before the unit is made, so that the workspace pairs this class with the agent used
  // for ordinary units.
  Ground()->GetWorkSpace()->AgentFactory->RegisterAgent(TDescribingUnit::StaticClass(),
                                                        TZarnUnitQaldoAgent::StaticClass());
  auto* unit = New<TDescribingUnit>(Ground()->GetWorkSpace());
  Ground()->Units->Add(unit);
  unit->NotFound = true;  // never read from the server
  unit->TagName->SetAsString("SCENE PANEL");
  unit->SetUnitType("SCN8");
  unit->SetUnitAddress(40);
  unit->SetAddress(40);
  TTreeNode* garden = LightingGroup("Garden");
  ASSERT_NE(garden, nullptr);
  // The mark is taken right before the selection, so lines from opening the project are not
  // counted.
  const size_t mark = SimMark();
  Select(garden);
  // Every unit read from the server is asked for its groups first.
  EXPECT_EQ(SimLines("GroupAddress", mark), Ground()->Units->GetCount() - 1);
  EXPECT_EQ(Form->lblHeading->text(), "Details - Garden");
  // Two units use Garden, yet three rows are expected, because SCENE PANEL has one for its
  // programming and one for its description.
  ASSERT_EQ(RowCount(), 3);
  EXPECT_EQ(Row(0), (std::vector<std::string>{"Unit Programming", "HALL KEYS - KEY6"}));
  EXPECT_EQ(Row(1), (std::vector<std::string>{"Unit Programming", "SCENE PANEL - SCN8"}));
  EXPECT_EQ(Row(2), (std::vector<std::string>{"Scene Key 3", "SCENE PANEL - SCN8"}));

  // Editing a use opens the unit's dialog, which no type registered here; a description does not.
  auto* described =
      dynamic_cast<TnmGroupDependency*>(NodeManagerOf(Form->lsvMain->topLevelItem(2)));
  described->Edit();
  EXPECT_TRUE(Shown.empty());
  // The default action on a programming row goes on to the unit's dialog. Message 2064 is the
  // proof that it got that far, while the description row above showed nothing.
  BrowserExecuteDefaultAction(Form->Browser(), NodeManagerOf(Form->lsvMain->topLevelItem(0)));
  EXPECT_EQ(Shown, (std::vector<int>{2064}));
}

// A unit read before the others holds a group no bus can have: every other unit is still asked
// for its groups and listed, the refused unit with the groups that stand, and the installer
// reads the read error naming the parameter, once.
TEST_F(GroupNodes, AGroupBeyondTheBusInOneUnitHidesNoUnitThatUsesTheGroup) {
  // The refused 300 stands in the first place and 3, the number of Hall, later in the same list.
  // Unit 12 must therefore still be listed for Hall, which it would not be if reading stopped at
  // the bad value.
  HoldOnBothSides(*Server, 12, "GroupAddress", "300 2 3 4");
  // Any other box (the report of a failure nobody read) is closed and counted.
  int otherBoxes = 0;
  SetModalAnswerer([&otherBoxes](QDialog&) { ++otherBoxes; });
  Select(LightingGroup("Hall"));
  EXPECT_EQ(otherBoxes, 0);
  EXPECT_EQ(Shown, std::vector<int>{20042});
  EXPECT_EQ(Details, (std::vector<std::vector<std::string>>{
                         {"GroupAddress read as \"300\": the unit holds a number from 0 to 255"}}));
  ASSERT_EQ(RowCount(), 2);
  EXPECT_EQ(Row(0), (std::vector<std::string>{"Unit Programming", "KITCHEN DIMMER - DIM4"}));
  EXPECT_EQ(Row(1), (std::vector<std::string>{"Unit Programming", "HALL KEYS - KEY6"}));
}

TEST_F(GroupNodes, SetGroupOnAndOffReachTheSimulator) {
  TTreeNode* kitchen = LightingGroup("Kitchen");
  Select(kitchen);
  EXPECT_EQ(
      MenuCaptions(Form->PopupMenu2),
      (std::vector<std::string>{"Delete Group", "-", "Edit Group", "Lbx Labels", "Set Group On",
                                "Set Group Off", "-", "Modify Last Unit to Set"}));
  // The fake clock is installed before the first switch, so the delay is measured on it from the
  // start and no real time has to pass.
  plat::TFakeClock clock(1000);
  plat::TScopedClock scope(clock);
  const size_t mark = SimMark();
  Switch(Form->PopupMenu2, "Set Group On", clock);
  // One mark serves both switches, since the two searches look for different text: a repeated "on
  // " or "off " would raise its own count.
  EXPECT_EQ(SimLines("on ", mark), 1);
  Switch(Form->PopupMenu2, "Set Group Off", clock);
  EXPECT_EQ(SimLines("off ", mark), 1);
}

// The group's row shows the level the bus answers once the switch has reached it.
// Each switch reaches the gateway once, and nothing more is asked of it.
TEST_F(GroupNodes, AGroupSwitchedFromItsRowSendsEachSwitchOnce) {
  Select(Path({"Applications", "Lighting", "Groups"}));
  ASSERT_EQ(Row(0)[0], "Kitchen");
  // The group has to start as off, so that switching it on is a real change.
  ASSERT_EQ(Row(0)[3], "Off");
  Form->lsvMain->setCurrentItem(Form->lsvMain->topLevelItem(0));
  plat::TFakeClock clock(1000);
  plat::TScopedClock scope(clock);
  const size_t mark = SimMark();
  // PopupMenu1 belongs to the list and acts on its current row, whereas PopupMenu2 belongs to the
  // selected tree node. That is why the first row is made current beforehand.
  Switch(Form->PopupMenu1, "Set Group On", clock);
  EXPECT_EQ(SimLines("on ", mark), 1);
  Switch(Form->PopupMenu1, "Set Group Off", clock);
  EXPECT_EQ(SimLines("off ", mark), 1);
  // The row gets its new level without a further level request to the gateway, so this count stays
  // at zero over both switches.
  EXPECT_EQ(SimLines(" level", mark), 0);
}

// Counts the items a menu loses: a rebuild empties it first.
class TMenuItemsRemoved : public QObject {
 public:
  // Watches the menu without owning it. Qt drops the filter when this object is destroyed, so a
  // counter can live for a single pass of a loop.
  explicit TMenuItemsRemoved(QMenu* menu) { menu->installEventFilter(this); }
  int Count = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    Count += event->type() == QEvent::ActionRemoved;
    // Returning false lets the menu handle the event as usual; the filter counts without changing
    // what happens.
    return false;
  }
};

// The list's selection changes inside a gateway wait (a scan or a reload takes the selected
// row away and Qt selects the next, the program selects another row or none): the list's menu
// and the toolbar are rebuilt once the work is over, for the row then selected, never under
// the wait.
TEST_F(GroupNodes, ASelectionChangedInsideAWaitRebuildsTheListsMenuAfterIt) {
  struct TCase {
    const char* Name;
    std::function<void()> Change;
    // True for the removed row as well, because Qt moves the selection to the next row when the
    // selected one goes.
    bool RowSelectedAfter;
  };
  const TCase cases[] = {
      {"the selected row removed",
       [this] { BrowserRemoveListItem(Form->Browser(), Form->lsvMain->topLevelItem(0)); }, true},
      {"another row selected",
       [this] { Form->lsvMain->setCurrentItem(Form->lsvMain->topLevelItem(1)); }, true},
      {"no row selected", [this] { Form->lsvMain->clearSelection(); }, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Select(Path({"Applications", "Lighting", "Groups"}));
    // More than two rows are needed so that the first can be removed, or the second selected, with
    // rows still left in the list.
    ASSERT_GT(Form->lsvMain->topLevelItemCount(), 2);
    Form->lsvMain->setCurrentItem(Form->lsvMain->topLevelItem(0));
    const std::vector<std::string> menu = MenuCaptions(Form->PopupMenu1);
    ASSERT_FALSE(menu.empty());
    ASSERT_TRUE(Form->Browser()->ListViewActive);
    TMenuItemsRemoved removed(Form->PopupMenu1);
    bool changed = false;
    // Queued, so the change does not run here but from the event handling inside the wait below.
    // Calling it directly would change the selection outside the wait and test nothing.
    QMetaObject::invokeMethod(
        Form->lsvMain,
        [&] {
          c.Change();
          changed = true;
        },
        Qt::QueuedConnection);
    plat::ProcessMessagesWhileWaiting();
    // Makes sure the queued change really ran during the wait; otherwise the zero count that
    // follows would prove nothing.
    ASSERT_TRUE(changed);
    // Captions alone cannot show that the menu was left in peace, since a rebuild for another
    // group gives the same captions. The count of removed items tells a rebuilt menu from an
    // untouched one.
    EXPECT_EQ(removed.Count, 0);
    EXPECT_EQ(MenuCaptions(Form->PopupMenu1), menu);
    // The wait is over here, and this ordinary round of events is where the postponed rebuild
    // takes place.
    QApplication::processEvents();
    EXPECT_EQ(Form->lsvMain->selectedItems().isEmpty(), !c.RowSelectedAfter);
    EXPECT_GT(removed.Count, 0);
    // With a row selected the menu returns with the same captions; without one it stays empty and
    // the list stops being the active view.
    EXPECT_EQ(MenuCaptions(Form->PopupMenu1),
              c.RowSelectedAfter ? menu : std::vector<std::string>{});
    EXPECT_EQ(Form->Browser()->ListViewActive, c.RowSelectedAfter);
  }
}

TEST_F(GroupNodes, DeleteAsksAndWaitsForOpenUnitDialogs) {
  TTreeNode* hall = LightingGroup("Hall");
  auto* manager = dynamic_cast<TnmGroup*>(NodeManagerOf(hall));
  TDialogDirector* dialog = OpenUnitDialog(Ground()->Units->UnitAt(0));
  manager->Delete();
  // With a unit dialog open the delete stops at this notice, and the question 2043 is not reached.
  EXPECT_EQ(Shown, std::vector<int>{20021});
  // Hiding the dialog is enough for it to stop blocking the delete. Shown is cleared after this,
  // so that each step below compares its own message and no earlier one.
  dialog->Form->hide();

  Shown.clear();
  // Answer 2 declines the question and the group stays; answer 1, further down, confirms it.
  Answer = 2;
  manager->Delete();
  EXPECT_EQ(Shown, std::vector<int>{2043});
  EXPECT_NE(Group(3), nullptr);

  Shown.clear();
  Answer = 1;
  // The popup is built for the selected node, so Hall is selected before its Delete item is looked
  // for.
  Select(hall);
  const size_t mark = SimMark();
  FindMenuItem(Form->PopupMenu2, "Delete Group")->trigger();
  EXPECT_EQ(Shown, std::vector<int>{2043});
  EXPECT_EQ(Group(3), nullptr);
  EXPECT_EQ(SimLines("DBDelete", mark), 1);
  // Hall's node is gone from the tree by now, so neither its node pointer nor its manager may be
  // used after this point.
  TTreeNode* groups = Path({"Applications", "Lighting", "Groups"});
  EXPECT_EQ(ChildTexts(groups),
            (std::vector<std::string>{"Kitchen", "Living Room", "Porch Light", "Garden"}));
  EXPECT_EQ(groups->text(0), "Groups (4)");
}

TEST_F(GroupNodes, ModifyLastUnitNeedsADatabaseUnitAtTheAddress) {
  auto* kitchen = dynamic_cast<TnmGroup*>(NodeManagerOf(LightingGroup("Kitchen")));
  kitchen->ModifyLastUnit();
  Group(1)->LastUnitAddress = 21;  // on the network only
  kitchen->ModifyLastUnit();
  Group(1)->LastUnitAddress = 12;
  kitchen->ModifyLastUnit();
  // One message for each call: the first has no last unit, the second has address 21, which no
  // database unit holds, and both end in 3795. Address 12 belongs to a database unit, so the third
  // goes on to the unit's dialog and ends in 2064.
  EXPECT_EQ(Shown, (std::vector<int>{3795, 3795, 2064}));
}

TEST_F(GroupNodes, TheToolbarEditDoesNothingWhileThePopupAndTheDefaultActionOpenTheGroupDialog) {
  // A toolbar with an Edit item, which runs the node manager's Edit.
  QAction edit("Edit");
  Form->Browser()->EditItem = &edit;
  ConnectItem(&edit);
  TTreeNode* kitchen = LightingGroup("Kitchen");
  Select(kitchen);
  // The item must be enabled, or triggering it would do nothing for the wrong reason and the empty
  // list of titles below would prove nothing.
  ASSERT_TRUE(edit.isEnabled());
  std::vector<std::string> titles;
  SetModalAnswerer([&](QDialog& dialog) {
    titles.push_back(dialog.windowTitle().toStdString());
    auto* form = dynamic_cast<TfrmGroupAssign*>(&dialog);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->edtGroupName->text(), "Kitchen");
    // Rejecting leaves the group unchanged, so the second opening finds the same name.
    dialog.reject();
  });
  edit.trigger();
  EXPECT_TRUE(titles.empty());
  // The action is a local object, so the browser has to let go of it before the test returns.
  Form->Browser()->EditItem = nullptr;
  FindMenuItem(Form->PopupMenu2, "Edit Group")->trigger();
  BrowserExecuteDefaultAction(Form->Browser(), NodeManagerOf(kitchen));
  EXPECT_EQ(titles, (std::vector<std::string>{"Group Edit", "Group Edit"}));
}

// Names come from the gateway and the installer: each place on screen that shows one shows the
// text it is, markup and ampersands as they stand.
TEST_F(GroupNodes, NamesShowAsTextWhereverTheyAreShown) {
  Form->show();
  TTreeNode* application = Path({"Applications", "Lighting"});
  TTreeNode* livingRoom = LightingGroup("Living Room");
  TTreeNode* levels = Child(livingRoom, "Levels");
  ASSERT_NE(levels, nullptr);
  const auto nodeText = [](TTreeNode* node) { return node->text(0).toStdString(); };
  // Built once, outside the loop, as it uses the captions of the two upper nodes, which the
  // renaming does not touch.
  const std::string applications =
      " Contents of '" + nodeText(Node->TreeNode) + "\\" + nodeText(application->parent()) + "\\";
  // The second heading of the dialog the node's Add opens, read while the dialog is on screen.
  const auto addDialogHeading = [&](TTreeNode* node, auto* form) {
    std::string shown;
    SetModalAnswerer([&](QDialog& dialog) {
      shown = ShownText(dynamic_cast<decltype(form)>(&dialog)->lblHeading2);
      // The dialog is dismissed after reading, so no group or level is added and the captions with
      // their counts stay valid.
      dialog.reject();
    });
    Select(node);
    NodeManagerOf(node)->Add();
    return shown;
  };
  // Four traps for a label: complete markup, a lone angle bracket, an ampersand that Qt can take
  // for a shortcut mark, and a tag that is not closed.
  for (const std::string name : {"<B>x</B>", "a<b", "A&B", "<FONT color=red>r"}) {
    Lighting()->TagName->SetAsString(name);
    Group(2)->TagName->SetAsString(name);
    // The captions are refreshed before anything is selected, so that the paths read below are
    // made from the new name.
    for (TTreeNode* node : {application, livingRoom}) NodeManagerOf(node)->UpdateTreeNode();
    // The order of the entries counts. Each path entry selects nothing itself and reads what the
    // entry before it left on the form, so moving one would compare it with another node's path.
    const std::pair<std::function<std::string()>, std::string> places[] = {
        {[&] {
           Select(application);
           return ShownText(Form->lblHeading);
         },
         name},
        {[&] { return ShownText(Form->lblPath); }, applications + name + "'"},
        {[&] {
           Select(livingRoom);
           return ShownText(Form->lblHeading);
         },
         "Details - " + name},
        {[&] { return ShownText(Form->lblPath); },
         applications + name + "\\" + nodeText(livingRoom->parent()) + "\\" + name + "'"},
        {[&] {
           return addDialogHeading(livingRoom->parent(), static_cast<TfrmGroupAssign*>(nullptr));
         },
         "Add a new Group to Application '" + name + "'."},
        {[&] { return addDialogHeading(levels, static_cast<TfrmLevelAssign*>(nullptr)); },
         "Add a new Level to Group '" + name + "'."},
    };
    for (const auto& [shown, expected] : places) EXPECT_EQ(shown(), expected) << name;
  }
}

TEST_F(GroupNodes, Group255AndApplicationsWithoutLevelsHaveNoLevelsNode) {
  TTreeNode* kitchen = LightingGroup("Kitchen");
  kitchen->setExpanded(true);
  // Expanding Kitchen gives a Levels node even with no levels, which makes it the counterexample
  // to the two cases below.
  EXPECT_EQ(ChildTexts(kitchen), std::vector<std::string>{"Levels (0)"});
  EXPECT_EQ(TreeNodeImage(kitchen), ImageOf("TreeNodes", "properties16"));
  // Telephony's groups have no levels.
  TZarnApplication* telephony = Ground()->Applications->Find(TelephonyApplicationNumber);
  // The group is created without a name, and its node is then found under "Group 3".
  telephony->Groups->GetGroup(3, true);
  TTreeNode* call = Path({"Applications", "Telephony", "Groups", "Group 3"});
  ASSERT_NE(call, nullptr);
  call->setExpanded(true);
  EXPECT_EQ(call->childCount(), 0);
  // Group 255 as a node of its own.
  TOwned<TnmGroup> unused(New<TnmGroup>());
  // The groups node leaves 255 out, so the node is added by hand. The owner releases the manager
  // in the call, which hands it over together with the new node.
  TTreeNode* node = BrowserAddTreeNode(Form->Browser(), kitchen->parent(), Group(UnusedGroupNumber),
                                       unused.release(), nullptr, false);
  EXPECT_EQ(TreeNodeImage(node), ImageOf("TreeNodes", "stop16"));
  node->setExpanded(true);
  EXPECT_EQ(node->childCount(), 0);
}

// --- What the gateway holds without its address

// Ground Floor's Lighting holds, before its groups, a group the gateway holds without its
// address, and the network an application so held: an add cut before its address was written,
// by whichever program. Each reads as 255; neither is the <Unused> one of its kind.
class HalfObjects : public GroupNodes {
 protected:
  void BeforeTheProjectOpens() override {
    std::lock_guard lock(Server->Sim().State().Mutex);
    sim::Database& db = Server->Sim().State().Db;
    sim::DbObject* network = db.FindProject("DEMO")->FindNetwork(254);
    sim::DbObject* lighting = network->ChildByAddress(56, false);
    ASSERT_NE(lighting, nullptr);
    // The group gets a name and no address, which is the state under test. The application added
    // below is left the same way.
    sim::DbObject& half = db.AddObject(*lighting, "Group");
    half.SetValue("TagName", "Half");
    // Moves the newly added last child to the front and keeps the others in order: Kitchen to
    // Garden, Half becomes Half, Kitchen to Garden. The tests can then expect it in the first row.
    std::rotate(lighting->Children.begin(), lighting->Children.end() - 1, lighting->Children.end());
    db.AddObject(*network, "Application").SetValue("TagName", "Half App");
  }
  // Searched by name, because its number reads as 255 and a lookup by number could not tell it
  // from the unused group.
  TZarnGroup* Half() {
    for (int i = 0; i < Lighting()->Groups->GetCount(); ++i)
      if (Lighting()->Groups->GroupAt(i)->GetTagName() == "Half")
        return Lighting()->Groups->GroupAt(i);
    return nullptr;
  }
};

// The installer sees and works on each where it stands, as on any group or application he
// kept: the trees and lists show them, and the group is in no unit's slot of 255; a level set
// on the group sends nothing, as it has no number on the bus.
TEST_F(HalfObjects, AreShownAndWorkedOnAsNoUnusedOne) {
  ASSERT_NE(Half(), nullptr);
  // Without this the checks could pass on a group that had been given an address while the project
  // was read.
  ASSERT_TRUE(HeldWithoutAddress(Half()));
  struct TPlace {
    const char* Name;
    std::function<void()> Check;
  };
  const TPlace places[] = {
      {"the groups node and its list",
       [&] {
         TTreeNode* groups = Path({"Applications", "Lighting", "Groups"});
         ASSERT_NE(groups, nullptr);
         // Five addressed groups and this one: it is counted, although the unused group, which
         // also reads as 255, is not.
         EXPECT_EQ(groups->text(0), "Groups (6)");
         groups->setExpanded(true);
         EXPECT_EQ(ChildTexts(groups), (std::vector<std::string>{"Half", "Kitchen", "Living Room",
                                                                 "Hall", "Porch Light", "Garden"}));
         // Its row shows no number: none reads as 255.
         Select(groups);
         ASSERT_EQ(RowCount(), 6);
         const std::vector<std::string> row = Row(0);
         ASSERT_GE(row.size(), 3u);
         // Just the name and the two number cells are compared, since the cells after them show
         // level and last unit, which are not the point here.
         EXPECT_EQ(std::vector<std::string>(row.begin(), row.begin() + 3),
                   (std::vector<std::string>{"Half", "Undefined", "Undefined"}));
       }},
      {"the group's own node",
       [&] {
         TTreeNode* node = LightingGroup("Half");
         ASSERT_NE(node, nullptr);
         // The ordinary group image; the real group 255 gets stop16 instead.
         EXPECT_EQ(TreeNodeImage(node), ImageOf("TreeNodes", "properties16"));
         // No unit holds it, whatever units leave a slot at 255.
         Select(node);
         EXPECT_EQ(RowCount(), 0);
       }},
      {"the applications node",
       [&] {
         TTreeNode* applications = Path({"Applications"});
         ASSERT_NE(applications, nullptr);
         EXPECT_THAT(ChildTexts(applications), testing::Contains("Half App"));
         Select(applications);
         std::vector<std::vector<std::string>> rows;
         for (int i = 0; i < RowCount(); ++i) rows.push_back(Row(i));
         EXPECT_THAT(rows,
                     testing::Contains(std::vector<std::string>{"Half App", "", "Undefined"}));
       }},
      {"a level set on the group",
       [&] {
         plat::TFakeClock clock(1000);
         plat::TScopedClock scope(clock);
         const size_t mark = SimMark();
         // The same steps as a switch from a menu, set, pass the delay, check the timers, so a
         // message would be sent by now if the group had an address.
         Half()->GetTargetLevel()->SetValue(255);
         clock.Advance(TTargetLevel::SaveDelay);
         CheckZarnTimers();
         EXPECT_EQ(SimLines(Half()->GetObjectPath(), mark), 0);
       }},
      {"the label explorer's applications",
       [&] {
         Ground()->LanguageTypes->Clear();
         // The explorer is given exactly one language, whatever the network held before.
         Ground()->LanguageTypes->Add(LanguageTypeFactory()->FindByIdentifier(1));
         TOwned<TddNetworkLbxExplorer> explorer(New<TddNetworkLbxExplorer>());
         explorer->SetNetwork(Ground());
         explorer->ShowProgress = false;
         // The form is made before the tree is filled, as the tree belongs to it and is read from
         // it afterwards.
         explorer->CreateForm();
         explorer->FillTree();
         QTreeWidget* tree = explorer->ExplorerForm()->trvContext;
         ASSERT_GT(tree->topLevelItemCount(), 0);
         std::vector<std::string> shown = ChildTexts(tree->topLevelItem(0));
         EXPECT_THAT(shown, testing::Contains("Half App"));
       }},
  };
  for (const TPlace& place : places) {
    SCOPED_TRACE(place.Name);
    // A failed ASSERT inside a check leaves that lambda alone, so the remaining places are still
    // tried and the trace names the one that failed.
    place.Check();
  }
}

// --- Group combo buttons

// An object with a group reference, as a unit's settings hold one.
class TGroupHolder : public TZarnNonPersistantObject {
  KEL_CLASS(TGroupHolder, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TObjectReferenceAttribute* Group = nullptr;

 protected:
  void Initialise() override {
    inherited::Initialise();
    // The name given here is what the combo's expression "Group" finds on the holder.
    Group = New<TObjectReferenceAttribute>(Attributes(), "Group");
  }
};

// Sets up a combo as a unit's form has it: one controller binds the selected value to the holder's
// group reference, the other takes the choices from Lighting's groups. The button strip works on
// the two together.
class GroupComboButtons : public GroupNodes {
 protected:
  void SetUp() override {
    GroupNodes::SetUp();
    Holder.reset(New<TGroupHolder>(Ground()->GetWorkSpace()));
    Holder->Group->SetObject(Group(1));
    Panel = new QWidget(&Owner);
    Combo = new TKeshComboBox(Panel);
    Link->SetKeshObject(Holder.get());
    ListLink->SetKeshObject(Lighting());
    Combo->GetKeshController()->SetRootLink(Link.get());
    Combo->GetKeshController()->SetExpression("Group");
    Combo->GetKeshListController()->SetRootLink(ListLink.get());
    Combo->GetKeshListController()->SetExpression("Groups");
    // Called last, once both controllers have their root link and expression, since this is what
    // loads the controls from them.
    LoadKeshControls(&Owner);
  }
  void TearDown() override {
    // The panel takes the combo with it, and goes first because the combo's controllers still
    // point to the links. Links, holder and the base fixture follow, each after what refers to it.
    delete Panel;
    Link.reset();
    ListLink.reset();
    Holder.reset();
    GroupNodes::TearDown();
  }
  // Declared ahead of the links because their initialisers take its address; members are built in
  // this order and destroyed in reverse.
  TLinkForm Owner;
  TOwned<TKeshObjectLink> Link = MakeOwned<TKeshObjectLink>(&Owner);
  TOwned<TKeshObjectLink> ListLink = MakeOwned<TKeshObjectLink>(&Owner);
  TOwned<TGroupHolder> Holder;
  // A child of Owner, but deleted by hand in TearDown. Qt then takes it off its parent's list, so
  // it is not deleted a second time.
  QWidget* Panel = nullptr;
  TKeshComboBox* Combo = nullptr;
};

TEST_F(GroupComboButtons, TheComboMenuSwitchesTheGroupOnAndOff) {
  TcdGroupComboMicroButtons strip(Combo);
  QMenu* menu = ControlPopupMenu(Combo);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(MenuCaptions(menu).size(), 4u);
  EXPECT_EQ(MenuCaptions(menu)[2], "Group On");
  EXPECT_EQ(MenuCaptions(menu)[3], "Group Off");
  EXPECT_EQ(strip.GetGroup(), Group(1));
  EXPECT_EQ(strip.GetApplication(), Lighting());
  FindMenuItem(menu, "Group On")->trigger();
  // Checks the target level, which changes at once; no clock is moved, as sending is left to the
  // timer.
  EXPECT_EQ(Group(1)->GetTargetLevel()->GetValue(), 255);
  FindMenuItem(menu, "Group Off")->trigger();
  EXPECT_EQ(Group(1)->GetTargetLevel()->GetValue(), 0);
}

TEST_F(GroupComboButtons, AddNeedsUserGroupsAndEditAGroupOtherThan255) {
  TcdGroupComboMicroButtons strip(Combo);
  strip.UpdateButtons();
  EXPECT_TRUE(strip.FindButton(1)->isEnabled());
  EXPECT_TRUE(strip.FindButton(2)->isEnabled());
  // Puts the holder on group 255, which can be chosen but not edited, so button 2 must go grey.
  Holder->Group->SetObject(Lighting()->Groups->GetGroup(UnusedGroupNumber, true));
  strip.UpdateButtons();
  EXPECT_FALSE(strip.FindButton(2)->isEnabled());
  // Telephony holds no user groups.
  strip.Application = Ground()->Applications->Find(TelephonyApplicationNumber);
  strip.UpdateButtons();
  EXPECT_FALSE(strip.FindButton(1)->isEnabled());
  // The availability event has the last word.
  strip.OnButtonAvailable = [](TcdGroupComboMicroButtons*, int button, bool& available) {
    // The flag arrives with the strip's own verdict and may be overwritten. Here it turns the
    // refusal for Telephony into an enabled Add button.
    if (button == 1) available = true;
  };
  strip.UpdateButtons();
  EXPECT_TRUE(strip.FindButton(1)->isEnabled());
}

TEST_F(GroupComboButtons, AnAddedGroupBecomesTheCombosGroup) {
  TcdGroupComboMicroButtons strip(Combo);
  SetModalAnswerer([](QDialog& dialog) {
    auto* form = dynamic_cast<TfrmGroupAssign*>(&dialog);
    ASSERT_NE(form, nullptr);
    form->edtGroupName->setText("Pantry");
    form->btnOK->click();
  });
  // Returns true because the dialog ends with OK; the new group is then written to the combo, from
  // which GetGroup reads it.
  EXPECT_TRUE(strip.DoAdd());
  ASSERT_NE(strip.GetGroup(), nullptr);
  EXPECT_EQ(strip.GetGroup()->GetTagName(), "Pantry");
  // Editing runs the group dialog on it.
  std::string title;
  // Replaces the earlier answerer, which would press OK. With a rejected dialog DoEdit returns
  // false, and the title shows that the dialog did open.
  SetModalAnswerer([&](QDialog& dialog) {
    title = dialog.windowTitle().toStdString();
    dialog.reject();
  });
  EXPECT_FALSE(strip.DoEdit());
  EXPECT_EQ(title, "Group Edit");
}

}  // namespace
