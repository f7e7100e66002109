/*
 * Drives the level nodes of the installer's main form against a simulated gateway and checks both
 * sides of each action. A test finds a levels node in the tree, selects it so that its levels fill
 * the list, then acts through a node manager or the popup menu. Dialogs run modally, so the
 * answerer that fills them in is set before the call that opens them. Results are read back from
 * the rows, the project model and the simulator's log, while message numbers collect in Shown and
 * Answer supplies the reply.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "AppNodeFixtures.h"
#include "installation/gui/Kel_TfrmLanguageTagLbxExplorer.h"
#include "installation/gui/Kel_TfrmLevelAssign.h"
#include "installation/gui/TBrowserContext.h"
#include "installation/gui/TnmLevel.h"

namespace {

class LevelNodes : public AppNodeTest {
 protected:
  TTreeNode* LevelsOf(const std::string& group) {
    // The path names the node without its count: the caption itself reads, for example, Levels
    // (2).
    return Path({"Applications", "Lighting", "Groups", group, "Levels"});
  }
  TTreeNode* ActionSelectors() {
    // The last step is just the start of the caption, which reads Action Selectors (2).
    return Path({"Applications", "Trigger Control", "Trigger Groups", "Scenes", "Action"});
  }
  // The model side of the Living Room node, looked up afresh on each call, so counts and names can
  // be compared with what the tree shows.
  TZarnGroup* LivingRoom() { return Lighting()->Groups->GetGroup(2, false); }
  // The popup menu of the level shown in the first row of the levels node.
  std::vector<std::string> FirstRowMenu(TTreeNode* levels) {
    // The selection comes first because row 0 belongs to whichever node is shown. The menu built
    // from it stays in PopupMenu1 after the return, so a test can go on to trigger its items.
    Select(levels);
    NodeManagerOf(Form->lsvMain->topLevelItem(0))->BuildPopupMenu(Form->PopupMenu1);
    std::vector<std::string> captions;
    for (QAction* item : Form->PopupMenu1->actions())
      captions.push_back(item->isSeparator() ? "-" : item->text().toStdString());
    return captions;
  }
};

TEST_F(LevelNodes, TheLevelsNodeCountsItsLevelsAndOpensOnlyWithSome) {
  TTreeNode* kitchen = LevelsOf("Kitchen");
  ASSERT_NE(kitchen, nullptr);
  EXPECT_EQ(kitchen->text(0), "Levels (0)");
  EXPECT_EQ(TreeNodeImage(kitchen), ImageOf("TreeNodes", "graph_bar16"));
  // No expand arrow before the node was ever opened, and none after.
  EXPECT_EQ(kitchen->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
  // Expanding a node with no levels must leave it closed, which the next two checks confirm.
  kitchen->setExpanded(true);
  EXPECT_FALSE(kitchen->isExpanded());
  EXPECT_EQ(kitchen->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);

  TTreeNode* living = LevelsOf("Living Room");
  EXPECT_EQ(living->text(0), "Levels (2)");
  // ShowIndicator draws the arrow whether or not child items exist yet, so the node can be opened
  // before its levels are in the tree.
  EXPECT_EQ(living->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
  living->setExpanded(true);
  EXPECT_TRUE(living->isExpanded());
  EXPECT_EQ(ChildTexts(living), (std::vector<std::string>{"Half", "Full"}));

  Select(living);
  EXPECT_EQ(Form->lblHeading->text(), "Levels");
  EXPECT_EQ(Form->Browser()->SortColumn, 1);
  EXPECT_EQ(Form->Browser()->AddItem->text(), "Add Level");
  ASSERT_EQ(RowCount(), 2);
  EXPECT_EQ(Row(0), (std::vector<std::string>{"Half", "127"}));

  EXPECT_EQ(ActionSelectors()->text(0), "Action Selectors (2)");
}

TEST_F(LevelNodes, OnlyTriggerControlLevelsTriggerAndOpenTheirLabels) {
  EXPECT_EQ(FirstRowMenu(LevelsOf("Living Room")),
            (std::vector<std::string>{"Delete Level", "-", "Edit Level"}));
  // This call comes second on purpose: it leaves the action selector's menu in PopupMenu1, and the
  // triggers below act on that one.
  EXPECT_EQ(FirstRowMenu(ActionSelectors()),
            (std::vector<std::string>{"Delete Action Selector", "-", "Edit Action Selector",
                                      "Trigger Action Selector", "Lbx Labels"}));
  // Taken just before the trigger, so that log lines from the setup are not counted.
  const size_t mark = SimMark();
  FindMenuItem(Form->PopupMenu1, "Trigger Action Selector")->trigger();
  EXPECT_EQ(SimLines("trigger event", mark), 1);

  std::string shown;
  // The explorer opens modally inside trigger(), so its label is copied out here and checked once
  // the dialog has been cancelled.
  SetModalAnswerer([&](QDialog& dialog) {
    auto* explorer = dynamic_cast<TfrmLanguageTagLbxExplorer*>(&dialog);
    ASSERT_NE(explorer, nullptr);
    shown = explorer->lblShowLbxGroups->text().toStdString();
    explorer->btnCancel->click();
  });
  FindMenuItem(Form->PopupMenu1, "Lbx Labels")->trigger();
  EXPECT_FALSE(shown.empty());
}

TEST_F(LevelNodes, AddAndEditRunTheLevelDialog) {
  auto* node = dynamic_cast<TnmLevels*>(NodeManagerOf(LevelsOf("Living Room")));
  Select(node->TreeNode);
  int dialogs = 0;
  SetModalAnswerer([&](QDialog& dialog) {
    ++dialogs;
    // This call runs inside the first Add, whose dialog is still open. Were it to open a second
    // dialog, this answerer would run again and dialogs would reach 2.
    node->Add();  // ignored while the first is open
    auto* form = dynamic_cast<TfrmLevelAssign*>(&dialog);
    ASSERT_NE(form, nullptr);
    form->edtName->setText("Dim");
    form->btnOK->click();
  });
  node->Add();
  EXPECT_EQ(dialogs, 1);
  ASSERT_EQ(RowCount(), 3);
  EXPECT_EQ(LivingRoom()->Levels->GetCount(), 3);
  EXPECT_EQ(node->TreeNode->text(0), "Levels (3)");

  const size_t mark = SimMark();
  // Replaces the answerer above, which would have named the level Dim. The dialog must open with
  // the level's present name, Half.
  SetModalAnswerer([&](QDialog& dialog) {
    auto* form = dynamic_cast<TfrmLevelAssign*>(&dialog);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->edtName->text(), "Half");
    form->edtName->setText("Mid");
    form->btnOK->click();
  });
  dynamic_cast<TnmLevel*>(NodeManagerOf(Form->lsvMain->topLevelItem(0)))->Edit();
  // The row shows the new name once the edit is over.
  QApplication::processEvents();
  // The renamed level is still at index 0, so the model and row 0 speak of the same level.
  EXPECT_EQ(LivingRoom()->Levels->LevelAt(0)->GetTagName(), "Mid");
  // One OK, one save.
  EXPECT_EQ(SimLines("/TagName Mid", mark), 1);
  EXPECT_EQ(SimLines("project save", mark), 1);
  EXPECT_EQ(Row(0)[0], "Mid");

  // The row's popup runs the same dialog on the same level.
  const size_t again = SimMark();
  SetModalAnswerer([&](QDialog& dialog) {
    auto* form = dynamic_cast<TfrmLevelAssign*>(&dialog);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->edtName->text(), "Mid");
    // Editing may change the name but not the address, so the address box is disabled.
    EXPECT_FALSE(form->cmbLevelAddress->isEnabled());
    form->edtName->setText("Low");
    form->btnOK->click();
  });
  // No menu is built by hand here, unlike in FirstRowMenu: choosing the row is what leads to its
  // Edit Level item.
  Form->lsvMain->setCurrentItem(Form->lsvMain->topLevelItem(0));
  FindMenuItem(Form->PopupMenu1, "Edit Level")->trigger();
  QApplication::processEvents();
  EXPECT_EQ(LivingRoom()->Levels->LevelAt(0)->GetTagName(), "Low");
  EXPECT_EQ(SimLines("project save", again), 1);
  EXPECT_EQ(Row(0)[0], "Low");
}

TEST_F(LevelNodes, DeleteAsksAndLeavesTheFocusInTheTree) {
  Form->show();
  // QApplication::focusWidget() answers for the active window, so the form has to be shown and
  // active for the focus check at the end.
  QApplication::setActiveWindow(Form.get());
  TTreeNode* levels = LevelsOf("Living Room");
  Select(levels);
  auto* half = dynamic_cast<TnmLevel*>(NodeManagerOf(Form->lsvMain->topLevelItem(0)));
  // With a unit dialog open, Delete gives message 20022 in place of its question. The count of 2
  // checked further down shows that this attempt removed nothing either.
  TDialogDirector* dialog = OpenUnitDialog(Ground()->Units->UnitAt(0));
  half->Delete();
  EXPECT_EQ(Shown, std::vector<int>{20022});
  dialog->Form->hide();
  // Opening the unit dialog may have taken the activation, so the form gets it back.
  QApplication::setActiveWindow(Form.get());

  Shown.clear();
  // Answer 2 declines the question: message 2034 is shown and both levels stay. Answer 1 below
  // accepts it.
  Answer = 2;
  half->Delete();
  EXPECT_EQ(Shown, std::vector<int>{2034});
  EXPECT_EQ(LivingRoom()->Levels->GetCount(), 2);

  Shown.clear();
  Answer = 1;
  // The focus starts in the list, so finding it in the tree afterwards shows that the deletion
  // moved it.
  Form->lsvMain->setFocus();
  Form->lsvMain->setCurrentItem(Form->lsvMain->topLevelItem(0));
  const size_t mark = SimMark();
  FindMenuItem(Form->PopupMenu1, "Delete Level")->trigger();
  EXPECT_EQ(Shown, std::vector<int>{2034});
  EXPECT_EQ(LivingRoom()->Levels->GetCount(), 1);
  EXPECT_EQ(SimLines("DBDelete", mark), 1);
  EXPECT_EQ(RowCount(), 1);
  EXPECT_EQ(QApplication::focusWidget(), Form->TreeView1);
}

// Once the last row is gone no row drives the toolbar: its copies of a row's items go too.
TEST_F(LevelNodes, TheToolbarForgetsTheRowsItemsWhenTheLastRowIsDeleted) {
  Select(LevelsOf("Living Room"));
  Answer = 1;
  // Two levels make two passes. Each pass must take one row away, since the loop ends only at zero
  // rows.
  while (RowCount() > 0) {
    Form->lsvMain->setCurrentItem(Form->lsvMain->topLevelItem(0));
    // Shows that the toolbar did hold the row's item while a row was chosen, which gives the null
    // check after the loop its meaning.
    ASSERT_NE(BrowserFindToolbarItem(Form->Browser(), "Edit Level"), nullptr);
    FindMenuItem(Form->PopupMenu1, "Delete Level")->trigger();
  }
  QApplication::processEvents();
  EXPECT_FALSE(Form->Browser()->ListViewActive);
  EXPECT_EQ(BrowserFindToolbarItem(Form->Browser(), "Edit Level"), nullptr);
}

}  // namespace
