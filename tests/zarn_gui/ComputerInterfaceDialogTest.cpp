// The computer-interface unit dialog: what each generation offers, the burden rule, saving
// without checks, and the dialog reached from the interface's row of the Units node.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "UnitDialogSupport.h"
#include "installation/gui/CurrentApplicationManager.h"
#include "installation/gui/TnmUnits.h"
#include "installation/gui/TfrmTobrinMain.h"
#include "installation/units/interface/TComputerInterfaceUnit.h"
#include "keshgui/Kel_TKeshCheckBox.h"
#include "keshgui/Kel_TKeshComboBox.h"
#include "keshgui/Kel_TKeshEdit.h"
#include "keshgui/ModalSeam.h"
#include "shell/Kel_TApplicationManager.h"
#include "shell/Kel_TDialogDirector.h"

using namespace udtest;

namespace {

class InterfaceDialog : public UnitDialogTest {
 protected:
  void SetUp() override {
    UnitDialogTest::SetUp();
    Requests.Forward = false;
  }
  TfrmComputerInterfaceUnit* OpenForm(TZarnUnit* unit) {
    TddZarnUnit* director = Open(unit, TddRecordingInterface::StaticClass());
    return director ? dynamic_cast<TfrmComputerInterfaceUnit*>(director->BaseForm()) : nullptr;
  }
  // An interface of the type and firmware in the network's database at the address.
  TZarnUnit* AddInterface(const std::string& type, const std::string& firmware, int32_t address) {
    TZarnUnit* unit = UnitTypeFactory()->CreateUnit(type, firmware);
    Ground()->Units->Add(unit);
    unit->SetUnitType(type);
    unit->SetAddress(address);
    unit->SetUnitAddress(address);
    unit->SetUnitName("IF");
    return unit;
  }
  // The row of the unit in the list of the Units node, which is shown.
  QTreeWidgetItem* ShowUnitsRow(TZarnUnit* unit) {
    bool known = false;
    BrowserRebuildChildren(Form->Browser(), Node->TreeNode, known);
    auto* units = dynamic_cast<TnmUnits*>(NodeManagerOf(Node->TreeNode->child(0)));
    if (!units) return nullptr;
    Form->TreeView1->setCurrentItem(units->TreeNode);
    for (int i = 0; i < Form->lsvMain->topLevelItemCount(); ++i)
      if (NodeManagerOf(Form->lsvMain->topLevelItem(i))->Object == unit)
        return Form->lsvMain->topLevelItem(i);
    return nullptr;
  }
};

// A box over the dialog runs when the dialog goes (its director let it go): the box closes
// unanswered and leaves the dialog, which frees none of the box that its caller holds.
TEST_F(InterfaceDialog, ABoxOverTheDialogWhenTheDialogGoesClosesUnanswered) {
  TfrmComputerInterfaceUnit* form = OpenForm(Unit(1));
  ASSERT_NE(form, nullptr);
  const QPointer<QDialog> window = CurrentApplicationManager()->OpenDirectors.back()->Form;
  ASSERT_FALSE(window.isNull());
  QMessageBox box(QMessageBox::Critical, "Error", "The unit could not be read.", QMessageBox::Ok,
                  form);
  bool asked = false;
  SetModalAnswerer([&](QDialog& dialog) {
    if (&dialog != &box) return;
    asked = true;
    delete window.data();
  });
  EXPECT_EQ(ExecModal(box), 0);
  SetModalAnswerer(nullptr);
  EXPECT_TRUE(asked);
  EXPECT_TRUE(window.isNull());
  EXPECT_EQ(box.parent(), nullptr);
}

TEST_F(InterfaceDialog, TheBurdenNeedsTheClockAndBelowGenerationFourAddressOne) {
  TZarnUnit* third = Unit(2);
  ASSERT_NE(dynamic_cast<TComputerInterfaceUnit3*>(third), nullptr);
  third->SetUnitAddress(3);
  third->SetClockGenEnable(true);
  third->SetBurden(true);
  TfrmComputerInterfaceUnit* form = OpenForm(third);
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(form->chkBurden->isEnabled());
  EXPECT_FALSE(form->chkBurden->isChecked());
  EXPECT_FALSE(third->GetBurden());
  third->SetUnitAddress(1);
  auto* director =
      dynamic_cast<TddComputerInterfaceUnit*>(CurrentApplicationManager()->OpenDirectors.back());
  director->UpdateBurdenOption();
  EXPECT_TRUE(form->chkBurden->isEnabled());

  TZarnUnit* fourth = Unit(1);
  fourth->SetUnitAddress(3);
  fourth->SetClockGenEnable(true);
  form = OpenForm(fourth);
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->chkBurden->isEnabled());
  form->chkBurden->click();
  ASSERT_TRUE(fourth->GetBurden());
  // Unticking the clock unticks the burden.
  form->chkClockGenEnable->click();
  EXPECT_FALSE(form->chkBurden->isChecked());
  EXPECT_FALSE(form->chkBurden->isEnabled());
  EXPECT_FALSE(fourth->GetBurden());
}

TEST_F(InterfaceDialog, TheSecondGenerationHasNoOptionsNoStatusAndOnlyTheAdvancedView) {
  TfrmComputerInterfaceUnit* form = OpenForm(AddInterface("PC_SERIAL", "2.1", 5));
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->chkBurden->isHidden());
  EXPECT_TRUE(form->chkClockGenEnable->isHidden());
  EXPECT_FALSE(form->pcMain->isTabVisible(form->pcMain->indexOf(form->tsStatus)));
  EXPECT_TRUE(form->Advanced);
  EXPECT_FALSE(form->btnAdvanced->isEnabled());
}

// The status page the second generation hides stays out of reach whatever key the installer
// gave the pages before: its mnemonic brings up no page.
TEST_F(InterfaceDialog, TheSecondGenerationsStatusMnemonicBringsUpNoPageAfterAKeyOnThePages) {
  const struct {
    const char* Name;
    bool OnTabs;  // else in the unit's name field, which leaves the key to the pages
    Qt::Key Key;
  } keys[] = {{"an arrow key on the tabs", true, Qt::Key_Right},
              {"a key the field leaves to the pages", false, Qt::Key_F9}};
  int32_t address = 5;
  for (const auto& key : keys) {
    SCOPED_TRACE(key.Name);
    TfrmComputerInterfaceUnit* form = OpenForm(AddInterface("PC_SERIAL", "2.1", address++));
    ASSERT_NE(form, nullptr);
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    QWidget* on = key.OnTabs ? static_cast<QWidget*>(form->pcMain->tabBar())
                             : form->IdentificationPanel()->edtUnitName;
    on->setFocus();
    QTest::keyClick(on, key.Key);
    QTest::keyClick(form, Qt::Key_U, Qt::AltModifier);
    EXPECT_EQ(form->pcMain->currentIndex(), 0);
    form->hide();
  }
}

TEST_F(InterfaceDialog, OnlyTheDaliInterfaceShowsItsApplication) {
  TfrmComputerInterfaceUnit* telephone = OpenForm(Unit(1));
  ASSERT_NE(telephone, nullptr);
  EXPECT_TRUE(telephone->IdentificationPanel()->cmbApplication->isHidden());
  TfrmComputerInterfaceUnit* dali = OpenForm(AddInterface("PC_DALI", "1.0", 6));
  ASSERT_NE(dali, nullptr);
  EXPECT_FALSE(dali->IdentificationPanel()->cmbApplication->isHidden());
  EXPECT_TRUE(dali->IdentificationPanel()->cmbArea->isHidden());
}

TEST_F(InterfaceDialog, OkSavesWithoutChecksAndNamesAnUnnamedUnit) {
  TZarnUnit* unit = Unit(1);
  TfrmComputerInterfaceUnit* form = OpenForm(unit);
  ASSERT_NE(form, nullptr);
  unit->SetUnitName("");
  AnswerSave({}, true);
  form->btnOk->click();
  EXPECT_TRUE(Shown.empty());
  EXPECT_EQ(unit->GetUnitName(), "NEWUNIT");
  EXPECT_NE(
      std::find(Requests.Sent.begin(), Requests.Sent.end(), "save ProgrammingParameters,Database"),
      Requests.Sent.end());
  EXPECT_TRUE(CurrentApplicationManager()->OpenDirectors.empty());
}

TEST_F(InterfaceDialog, TheInterfaceRowOfTheUnitsNodeOpensIt) {
  Requests.Forward = true;
  QTreeWidgetItem* row = ShowUnitsRow(Unit(1));
  ASSERT_NE(row, nullptr);
  auto* manager = dynamic_cast<TnmComputerInterfaceUnit*>(NodeManagerOf(row));
  ASSERT_NE(manager, nullptr);
  // Double-clicking the row opens the dialog; Edit Unit brings the open one to the front.
  emit Form->lsvMain->itemDoubleClicked(row, 0);
  ASSERT_EQ(CurrentApplicationManager()->OpenDirectors.size(), 1u);
  manager->OpenEditor();
  ASSERT_EQ(CurrentApplicationManager()->OpenDirectors.size(), 1u);
  auto* director =
      dynamic_cast<TddComputerInterfaceUnit*>(CurrentApplicationManager()->OpenDirectors.front());
  ASSERT_NE(director, nullptr);
  QWidget* dialog = director->Form;
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(dialog->isWindow());
  // Showing the node of the running network listed its units: the interface has its match.
  EXPECT_EQ(dialog->windowTitle().toStdString(), "PC_TEL - Unit in Database at Address 1");
  QDir().mkpath(SCREENSHOT_DIR);
  dialog->grab().save(QString(SCREENSHOT_DIR) + "/computer-interface-dialog.png");
  director->BaseForm()->SetAdvancedView(true);
  dialog->grab().save(QString(SCREENSHOT_DIR) + "/computer-interface-dialog-advanced.png");
}

}  // namespace

// A unit whose firmware differs from the one on the network is offered a conversion before its
// dialog opens, but not while its dialog is open: the conversion would free the unit the
// dialog edits. Opening it again only brings the dialog to the front.
TEST_F(InterfaceDialog, AUnitIsNotConvertedWhileItsDialogIsOpen) {
  Requests.Forward = true;
  LoadPhysicalUnits();
  TZarnUnit* unit = Unit(1);
  Live(1)->SetFirmwareVersion("4.5");
  ASSERT_NE(unit->GetFirmwareVersion(), "4.5");
  QTreeWidgetItem* row = ShowUnitsRow(unit);
  ASSERT_NE(row, nullptr);
  TNodeManager* manager = NodeManagerOf(row);
  Answer = 2;  // "No": the unit's own dialog opens
  manager->OpenEditor();
  EXPECT_EQ(Shown, std::vector<int>{45130});
  auto& open = CurrentApplicationManager()->OpenDirectors;
  ASSERT_EQ(open.size(), 1u);
  auto* director = dynamic_cast<TddZarnUnit*>(open.front());
  ASSERT_NE(director, nullptr);

  Shown.clear();
  Answer = 1;  // "Yes" would convert, were it asked
  manager->OpenEditor();
  EXPECT_TRUE(Shown.empty());
  EXPECT_EQ(Unit(1), unit);
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open.front(), director);
  EXPECT_EQ(director->Unit(), unit);
  EXPECT_TRUE(director->Form->isVisible());
  director->BaseForm()->btnCancel->click();
  EXPECT_TRUE(open.empty());
}
