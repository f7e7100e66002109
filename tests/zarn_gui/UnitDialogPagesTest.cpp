// The pages and the frame of the unit dialog: the status page against the simulator, the
// identification page's edits and layout, the base form's caption, view and enabling.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "UnitDialogSupport.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TobrinPreferences.h"
#include "kel_common/Kel_Preferences.h"
#include "installation/gui/Kel_TfrmStatus.h"
#include "installation/units/output/TMarshallingBoxUnit.h"
#include "keshgui/Kel_TKeshComboBox.h"
#include "keshgui/Kel_TKeshEdit.h"
#include "keshgui/Kel_TKeshTrackBar.h"
#include "platform/KeyStore.h"
#include "support/QaldoTestSupport.h"

using namespace udtest;

namespace {

// One row: the value set, the digits expected in the two displays and the colour both take. A
// TColor holds red in its lowest byte, so 255 is red and 65280 (255 * 256) is green.
struct TVoltageCase {
  double Volts;
  int Whole, Tenths;
  TColor Colour;
};

TEST(VoltageEdit, ShowsWholeAndTenthsRedOutsideTwentyToForty) {
  QWidget host;
  TVrNum whole(2, 99, &host), tenths(1, 9, &host);
  QLabel dot(&host);
  TVoltageEdit edit(&whole, &tenths, &dot);
  // 20.0 and 40.0 stay green, so both limits belong to the range, and 19.9 and 40.1 sit one tenth
  // outside it. 24.7 and 19.9 are stored slightly below their decimal value, so cutting the tenths
  // off instead of rounding would show 6 and 8.
  for (const TVoltageCase& c : {TVoltageCase{24.7, 24, 7, 65280}, TVoltageCase{19.9, 19, 9, 255},
                                TVoltageCase{40.0, 40, 0, 65280}, TVoltageCase{40.1, 40, 1, 255},
                                TVoltageCase{20.0, 20, 0, 65280}}) {
    SCOPED_TRACE(c.Volts);
    edit.SetValue(c.Volts);
    EXPECT_EQ(whole.Value(), c.Whole);
    EXPECT_EQ(tenths.Value(), c.Tenths);
    EXPECT_EQ(whole.HighColor(), c.Colour);
    EXPECT_EQ(tenths.HighColor(), c.Colour);
    // The value read back is the one the digits show, 24 + 7 / 10.0 = 24.7. The divisor has to be
    // a double, as 7 / 10 in integers is 0.
    EXPECT_DOUBLE_EQ(edit.GetValue(), c.Whole + c.Tenths / 10.0);
  }
}

class StatusPage : public UnitDialogTest {
 protected:
  void SetUp() override {
    UnitDialogTest::SetUp();
    Host.resize(767, 230);
    Host.show();
    Controller.Embed(&Host);
  }
  TfrmStatus* Page() { return Controller.Page(); }
  // Binds first, so that the refresh works on this unit. Calling it again with the same unit reads
  // the status again, which the failure test relies on.
  void Show(TZarnUnit* unit) {
    Controller.BindUnit(unit);
    Controller.Refresh();
  }
  // Asks for the widget's own hidden state. isVisible() would also be false when merely a parent
  // is not shown.
  bool Visible(QWidget* widget) { return !widget->isHidden(); }
  // Declared before Controller and so destroyed after it: the host of the embedded page is still
  // there while the controller goes.
  QWidget Host;
  TcdZarnUnitStatus Controller;
};

// LoadPhysicalUnits is left out on purpose, so unit 1 is in the project but has no counterpart
// among the live units. The unchanged simulator mark shows that the page decides this without
// sending a request.
TEST_F(StatusPage, ADatabaseUnitWithoutALiveTwinIsNotAsked) {
  const size_t mark = SimMark();
  Show(Unit(1));
  EXPECT_EQ(SimMark(), mark);
  EXPECT_EQ(Page()->MessageText(), "Unit not found at this address on network");
  EXPECT_FALSE(Visible(Page()->btnUpdateStatus));
}

// Loading the live units first is what gives database unit 1 its twin. The fixture sets its
// NetVoltage to 24.7, hence 24, 7 and green.
TEST_F(StatusPage, ALiveUnitShowsItsVoltageAndFlags) {
  LoadPhysicalUnits();
  Show(Unit(1));
  EXPECT_EQ(Page()->MessageText(), "");
  EXPECT_EQ(Page()->edtVoltageInt->Value(), 24);
  EXPECT_EQ(Page()->edtVoltageDec->Value(), 7);
  EXPECT_EQ(Page()->edtVoltageInt->HighColor(), 65280);
  // The decimal point shows between the displays, at their foot, in their colour.
  const QImage panel = Page()->pnlVoltage->grab().toImage();
  // The label's geometry is relative to its parent, so it can index the grabbed picture of the
  // panel directly as long as the label is a child of the panel and one widget unit is one pixel.
  const QRect dot = Page()->stVoltageDot->geometry();
  // Pure green pixels are counted separately below the label's middle row and from that row
  // upwards. A dot drawn at mid height would put pixels into the upper count, which has to stay 0.
  int lower = 0, upper = 0;
  for (int y = dot.top(); y <= dot.bottom(); ++y)
    for (int x = dot.left(); x <= dot.right(); ++x)
      if (QColor(panel.pixel(x, y)) == QColor(0, 255, 0)) ++(y > dot.center().y() ? lower : upper);
  EXPECT_GE(lower, 9);
  EXPECT_EQ(upper, 0);
  EXPECT_GT(SimLines("Psync"), 0);
  EXPECT_TRUE(Visible(Page()->btnUpdateStatus));
}

TEST_F(StatusPage, NoVoltageAndNoFlagsMeanNoStatusParameters) {
  LoadPhysicalUnits();
  Show(Unit(2));
  EXPECT_EQ(Page()->MessageText(), "Unit does not have status parameters");
  // A voltage alone counts as status.
  Page()->VoltageEdit->SetValue(0.5);
  // ShowStatus is called without a refresh, so it judges the value just set by hand. 0.5 splits
  // into 0 and 5, so a test of the whole volts alone would still report no status.
  Page()->ShowStatus();
  EXPECT_EQ(Page()->MessageText(), "");
}

// A read of the status the gateway leaves unanswered or refuses, the sync, the voltage or a
// flag, is told as failed, a refusal in the gateway's words, and offered again: never as a
// unit missing from the network, nor raised out of the page. A flag the failure left unread
// shows nothing, never what the read before found.
TEST_F(StatusPage, AStatusReadUnansweredOrRefusedIsToldAndOfferedAgain) {
  LoadPhysicalUnits();
  // Fault is the command given to the simulator. Silent marks the rows whose request gets no
  // answer, so that their read has to run inside TimingOut.
  struct TCase {
    const char* Name;
    std::string Fault;
    bool Silent;
    std::string Message;
    // The flags shown after the failure, "on" where lit.
    std::vector<std::string> Shown;
  };
  // The box's flags as the gateway holds them: remote on set, mains present not.
  TZarnUnit* box = Live(40);
  // In name order, because shown() sorts what it finds. The box's learn and local toggle flags are
  // set in the fixture too, but they are not displayed for this class of unit and so are missing
  // here.
  const std::vector<std::string> boxFlags = {"chkMainsPresent", "chkRemoteOnActive on"};
  const std::string failed = "Failed to load status parameters from unit";
  // The rows follow the read: the sync ("do"), the voltage (the first "get"), then the flags. A
  // failed sync leaves no flag shown, while a failed voltage still lets both flags be read. "skip
  // 1" lets the voltage through and hits the first flag. A refusal of RemoteOffActive keeps the
  // remote on flag already read but loses mains present. The message drops the numeric code and
  // the "Operation failed:" or "Access denied:" prefix, so "408 Operation failed: Busy" is told as
  // "Busy".
  const std::vector<TCase> cases = {
      {"the sync unanswered", "silence for do times 1", true, failed, {}},
      {"the sync refused", qtest::Answer("do", "503 Gateway overloaded"), false,
       failed + ". The gateway refused: Gateway overloaded.", {}},
      {"the sync refused for access",
       qtest::Answer("do", "420 Access denied: Insufficient access level"), false,
       failed + ". The gateway refused: Insufficient access.", {}},
      {"the voltage unanswered", "silence for get times 1", true, failed, boxFlags},
      {"the voltage refused", qtest::Answer("get", "408 Busy"), false,
       failed + ". The gateway refused: Busy.", boxFlags},
      {"the first flag refused", "error \"408 Operation failed: Busy\" for get skip 1 times 1",
       false, failed + ". The gateway refused: Busy.", {}},
      {"a flag refused part way",
       qtest::Answer("get " + box->GetObjectPath() + " RemoteOffActive",
                     "408 Operation failed: Busy"),
       false, failed + ". The gateway refused: Busy.", {"chkRemoteOnActive on"}},
  };
  // Lists the lamps not hidden by object name, with " on" added when lit. Sorting makes the result
  // independent of the order in which the form created them.
  auto shown = [this] {
    std::vector<std::string> names;
    for (TKeshVRCheckLED* led : Page()->findChildren<TKeshVRCheckLED*>())
      if (Visible(led))
        names.push_back(led->objectName().toStdString() + (led->isChecked() ? " on" : ""));
    std::sort(names.begin(), names.end());
    return names;
  };
  for (const TCase& row : cases) {
    SCOPED_TRACE(row.Name);
    Show(box);
    ASSERT_EQ(shown(), boxFlags);
    // Set after a complete good read. Set earlier, the fault would hit that read instead, and
    // without the good read a flag left over from before could not be noticed.
    Server->Fault(row.Fault);
    if (row.Silent)
      TimingOut([&] { Show(box); });
    else
      Show(box);
    EXPECT_EQ(Page()->MessageText(), row.Message);
    EXPECT_EQ(shown(), row.Shown);
    EXPECT_TRUE(Visible(Page()->btnUpdateStatus));
    // A second try reads the unit.
    Page()->btnUpdateStatus->click();
    // The single failing read must have used up the row's fault, otherwise this retry would fail
    // as well and the fault would leak into the next row.
    EXPECT_EQ(Page()->MessageText(), "");
  }
}

// The fixture sets LearnActive, LocalToggleActive and Burden to 1 for this box, so their absence
// comes from the class of the unit and not from flags that are off. The cast is asserted first
// because the rest means nothing for another class.
TEST_F(StatusPage, AMarshallingBoxNeverShowsLearnBurdenOrLocalToggle) {
  LoadPhysicalUnits();
  TZarnUnit* box = Live(40);
  ASSERT_NE(dynamic_cast<TMarshallingBoxUnit*>(box), nullptr);
  Show(box);
  EXPECT_EQ(Page()->MessageText(), "");
  EXPECT_TRUE(Visible(Page()->chkRemoteOnActive));
  EXPECT_FALSE(Visible(Page()->chkLearnActive));
  EXPECT_FALSE(Visible(Page()->chkBurdenActive));
  EXPECT_FALSE(Visible(Page()->chkLocalToggleActive));
  EXPECT_FALSE(Visible(Page()->gbLocalToggle));
}

TEST_F(StatusPage, TheHiddenActionsAreSupportAndUnitSpecs) {
  EXPECT_EQ(Page()->actSupport->text().toStdString(), "Support");
  EXPECT_EQ(Page()->actUnitSpecs->text().toStdString(), "Unit Specs");
}

class IdentificationPage : public UnitDialogTest {
 protected:
  void SetUp() override {
    UnitDialogTest::SetUp();
    // Placed in a dialog as the unit dialog places it.
    Holder = new QDialog;
    Page = new TfrmUnitIdentification(Holder);
    // Makes the page a plain child drawn inside Holder rather than a window of its own. Changing
    // window flags hides a widget, so this has to come before Holder is shown.
    Page->setWindowFlags(Qt::Widget);
    Page->BindUnit(Unit(12));
    Page->Activate();
    Holder->show();
  }
  void TearDown() override {
    // Deletes Page too, as its child, while the unit the page is bound to has not yet been taken
    // down by the base fixture.
    delete Holder;
    UnitDialogTest::TearDown();
  }
  QDialog* Holder = nullptr;
  TfrmUnitIdentification* Page = nullptr;
};

TEST_F(IdentificationPage, TheNoSerialValueStoresNoSerialAndBlanksCannotBeTyped) {
  Unit(12)->SetSerialNumber("");
  Page->BindUnit(Unit(12));
  EXPECT_EQ(Page->edtSerial->text(), NoSerialText);
  // Called directly in place of the focus leaving the field. The placeholder text has to be turned
  // back into an empty serial and must not be stored as if it were one.
  Page->edtSerialExit();
  EXPECT_EQ(Unit(12)->GetSerialNumber(), "");

  Page->edtSerial->clear();
  // The keys for the blank and the letter are both refused, which leaves 12345.
  QTest::keyClicks(Page->edtSerial, "12 34a5");
  EXPECT_EQ(Page->edtSerial->text(), "12345");
  // A pasted serial loses its blanks.
  Page->edtSerial->setText("0012 0034");
  Page->edtSerialExit();
  // Without the blank the text is 00120034. It is stored as two halves of four digits without
  // their leading zeros, 0012 and 0034, joined by a dot.
  EXPECT_EQ(Unit(12)->GetSerialNumber(), "12.34");
}

TEST_F(IdentificationPage, TheHiddenButtonsRunTheSupportAndUnitSpecsActions) {
  std::vector<std::string> run;
  Page->OnSupport = [&](QObject*) { run.push_back("support"); };
  Page->OnUnitSpecs = [&](QObject*) { run.push_back("unit specs"); };
  Page->UpdateActions();
  EXPECT_TRUE(Page->btnUnitSpecs->isHidden());
  EXPECT_EQ(Page->btnSupport->text().toStdString(), "Support");
  EXPECT_EQ(Page->btnUnitSpecs->text().toStdString(), "Unit Specs");
  EXPECT_EQ(Page->actUnitSpecs->text().toStdString(), "Unit Specs");
  // click() works on a hidden button but does nothing on a disabled one. The buttons are pressed
  // in the reverse order of the handlers above, so the record shows that neither runs the other's
  // action.
  Page->btnUnitSpecs->click();
  Page->btnSupport->click();
  EXPECT_EQ(run, (std::vector<std::string>{"unit specs", "support"}));
}

TEST_F(IdentificationPage, PartNameAndCatalogNumberTakeCapitalsAndLetTheDialogKeysPass) {
  for (QLineEdit* edit : {static_cast<QLineEdit*>(Page->edtUnitName),
                          static_cast<QLineEdit*>(Page->edtCatalogNumber)}) {
    SCOPED_TRACE(edit->objectName().toStdString());
    // Qt delivers no key presses to a disabled widget, so the field is enabled whatever the unit
    // allows.
    edit->setEnabled(true);
    edit->clear();
    QTest::keyClicks(edit, "ab c1");
    EXPECT_EQ(edit->text(), "ABC1");
    // Pasted text turns into capitals as typed text does.
    edit->clear();
    QGuiApplication::clipboard()->setText("lo_9");
    edit->paste();
    EXPECT_EQ(edit->text(), "LO_9");

    int returns = 0;
    QObject::connect(edit, &QLineEdit::returnPressed, [&] { ++returns; });
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(returns, 1);
    edit->setFocus();
    // focusWidget() tells which child last took the focus inside the page, even if the window is
    // not the active one, so the check does not depend on the desktop.
    ASSERT_EQ(Page->focusWidget(), edit);
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_NE(Page->focusWidget(), edit);
    // Escape is the holding dialog's: it cancels, the page stays.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_TRUE(Holder->isHidden());
    // The page is out of sight now only because its parent is hidden. Its own hidden state is
    // unchanged, so it reappears with Holder, which the next pass needs.
    EXPECT_FALSE(Page->isHidden());
    Holder->show();
  }
}

TEST_F(IdentificationPage, HidingAreaAndApplicationMovesTagAndNotesUp) {
  // Taken before the layout changes, since the test checks the shift and not fixed positions. Both
  // move by the same 52 pixels, so the distance between them stays.
  const int tag = Page->edtTagname->y(), notes = Page->lblDescription->y();
  Page->ConfigureLayout(true, true, true, true);
  EXPECT_EQ(Page->edtTagname->y(), tag - 52);
  EXPECT_EQ(Page->lblDescription->y(), notes - 52);
  EXPECT_TRUE(Page->cmbArea->isHidden());
  EXPECT_TRUE(Page->cmbApplication->isHidden());
}

TEST_F(IdentificationPage, TheEditButtonIsOffOnApplication255) {
  Page->ConfigureLayout(false, false, false, true);
  // Built once and asked again after the unit's second application changes, so the answer has to
  // follow the unit's current value. Button 2 is the edit button; button 1 stays available on 255.
  TcdApplicationComboMicroButtons buttons(Page->cmbApplication2);
  TZarnApplication* unused = Ground()->Applications->FindOrCreate(255);
  ASSERT_NE(unused, nullptr);
  Unit(12)->SetApplication2(unused);
  EXPECT_TRUE(buttons.ButtonAvailable(1));
  EXPECT_FALSE(buttons.ButtonAvailable(2));
  Unit(12)->SetApplication2(Lighting());
  EXPECT_TRUE(buttons.ButtonAvailable(2));
}

class BaseForm : public UnitDialogTest {
 protected:
  void TearDown() override {
    delete Form_;
    UnitDialogTest::TearDown();
  }
  // Replaces the form made before, so a pointer from an earlier call is dangling after this one.
  // The fixture owns the form.
  TfTobrinBaseGUI* Make(TZarnUnit* unit) {
    delete Form_;
    Form_ = new TfTobrinBaseGUI;
    Form_->BindUnit(unit);
    return Form_;
  }
  TfTobrinBaseGUI* Form_ = nullptr;
};

TEST_F(BaseForm, TheCaptionTellsWhereTheUnitIs) {
  EXPECT_EQ(Make(Unit(12))->windowTitle(),
            "DIM4 - Unit in Database at Address 12 (no matching unit on Network)");
  Ground()->InterfaceState->SetAsString("closed");
  // A new form is made after the state change, so this tests the caption as set when a unit is
  // bound, not an update of an open form.
  EXPECT_EQ(Make(Unit(12))->windowTitle(),
            "DIM4 - Unit in Database at Address 12 (Network not open)");
  Ground()->InterfaceState->SetAsString("running");
  LoadPhysicalUnits();
  EXPECT_EQ(Make(Live(12))->windowTitle(), "DIM4 - Unit on Network at Address 12");
}

TEST_F(BaseForm, TheViewIsKeptPerUnitClassAndTheOverrideStillWritesIt) {
  const std::string key =
      CurrentApplicationManager()->RegistryBase + "UnitDialogs\\" + Unit(12)->ClassName();
  plat::TKeyStore& store = plat::TKeyStore::Hive(plat::THive::User);
  Make(Unit(12))->SetAdvancedView(true);
  // The stored view is checked after the form is gone. The pointer has to be cleared as well,
  // because Make and TearDown delete it again.
  delete Form_;
  Form_ = nullptr;
  EXPECT_EQ(store.ReadString(key, "AdvancedView"), "1");
  EXPECT_TRUE(Make(Unit(12))->Advanced);
  const int advancedHeight = Form_->height();
  Form_->SetAdvancedView(false);
  EXPECT_LT(Form_->height(), advancedHeight);
  Form_->SetAdvancedView(true);
  EXPECT_EQ(Form_->height(), advancedHeight);

  TobrinPreferences().UnitDialogOverride->Value = true;
  TobrinPreferences().UnitDialogModeAdvanced->Value = false;
  // The store holds "1" from the form before, yet the override wins and the form opens in the
  // simple view. The "0" read below shows that this forced view replaces the stored one.
  EXPECT_FALSE(Make(Unit(12))->Advanced);
  delete Form_;
  Form_ = nullptr;
  EXPECT_EQ(store.ReadString(key, "AdvancedView"), "0");
  TobrinPreferences().UnitDialogOverride->Value = false;
}

TEST_F(BaseForm, AReadOnlyUnitKeepsOkApplyAndResetDisabled) {
  TfTobrinBaseGUI* form = Make(Unit(12));
  // Set after the form was bound, so it is the disabling and enabling that follows which has to
  // take it into account.
  Unit(12)->ReadOnly = true;
  form->SetEnabled(false);
  form->SetEnabled(true);
  for (QPushButton* button : {form->btnOk, form->btnApply, form->btnRestoreDefaults})
    EXPECT_FALSE(button->isEnabled());
  EXPECT_TRUE(form->btnCancel->isEnabled());
  // "Advanced" disabled before the form was disabled stays so.
  form->btnAdvanced->setEnabled(false);
  form->SetEnabled(false);
  form->SetEnabled(true);
  EXPECT_FALSE(form->btnAdvanced->isEnabled());
  Unit(12)->ReadOnly = false;
}

TEST_F(BaseForm, SelectingTheStatusPageReadsTheStatusEachTime) {
  LoadPhysicalUnits();
  TfTobrinBaseGUI* form = Make(Unit(1));
  form->SetAdvancedView(true);
  form->show();
  form->pcMain->setCurrentWidget(form->tsStatus);
  const int first = SimLines("Psync");
  EXPECT_GT(first, 0);
  // Selecting the page that is already current signals no change, so another page has to come in
  // between for the second read to start.
  form->pcMain->setCurrentWidget(form->tsUnitIdentification);
  form->pcMain->setCurrentWidget(form->tsStatus);
  EXPECT_GT(SimLines("Psync"), first);
}

}  // namespace
