/*
 * Tests the input controls that show an attribute of a model object and write the user's entry
 * back into it, and the toolbox helpers around them. A test binds a control with SetAttribute or
 * Attribute, changes the control or the model, then checks the other side. Values travel back by
 * three routes: a focus-out event, a direct UpdateKeshAttribute call, or CommitControls over a
 * whole form. The DataAwareTest cases share a workspace and a gadget built afresh in SetUp, while
 * the Toolbox cases have no fixture and clear the handlers they install themselves. Modal dialogs
 * are answered by a callback given to SetModalAnswerer.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QTest>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "ShellFixtures.h"
#include "kel_common/Kel_DateTime.h"
#include "platform/Messages.h"
#include "keshgui/ModalSeam.h"
#include "keshgui/QtMessagePump.h"
#include "keshxml/Kel_TBooleanAttribute.h"
#include "keshxml/Kel_TDateAttribute.h"
#include "keshxml/Kel_TFloatAttribute.h"
#include "keshxml/Kel_TIntegerAttribute.h"
#include "keshxml/Kel_TKeshEntityManager.h"
#include "keshxml/Kel_TKeshObjectCollection.h"
#include "keshxml/Kel_TObjectAttribute.h"
#include "keshxml/Kel_TStringAttribute.h"
#include "shell/Kel_TApplicationManager.h"
#include "shell/Kel_TKel.h"
#include "shell/Kel_TKelAwareEdit.h"
#include "shell/Kel_TKelCombo.h"
#include "shell/Kel_TKelToolbox.h"
#include "support/ChangeInsideAWait.h"
#include "vantex/Kel_TGuiController.h"

namespace {

// A unit-like object with one attribute of each kind the controls write.
class TGadget : public TKeshObject {
  KEL_CLASS(TGadget, TKeshObject)
 public:
  using inherited::inherited;
  TStringAttribute* Name = nullptr;
  TIntegerAttribute* Count = nullptr;
  TBooleanAttribute* On = nullptr;
  TFloatAttribute* Rate = nullptr;
  TDateAttribute* Day = nullptr;
  TStringAttribute* Notes = nullptr;
  TObjectReferenceAttribute* Group = nullptr;
  TStringAttribute* GroupCode = nullptr;

 protected:
  void Initialise() override {
    inherited::Initialise();
    SetName("Gadget");
    Name = New<TStringAttribute>(Attributes(), "Name", "The gadget's name");
    // The limit behind the rejection test: "Much too long" has 13 characters and is refused, while
    // "Heater" and "Cooler" with 6 pass.
    Name->MaxLength = 8;
    Count = New<TIntegerAttribute>(Attributes(), "Count");
    // The commit test relies on this bound: 7 is accepted and 11 is refused.
    Count->SetMax(10);
    On = New<TBooleanAttribute>(Attributes(), "On", "Switched on");
    Rate = New<TFloatAttribute>(Attributes(), "Rate");
    Day = New<TDateAttribute>(Attributes(), "Day");
    Notes = New<TStringAttribute>(Attributes(), "Notes");
    Notes->SetMultiLine(true);
    Group = New<TObjectReferenceAttribute>(Attributes(), "Group");
    GroupCode = New<TStringAttribute>(Attributes(), "GroupCode");
  }
};

// An item of a combo's list: its OID comes first, its code is its display text.
class TChoice : public TKeshObject {
  KEL_CLASS(TChoice, TKeshObject)
 public:
  using inherited::inherited;
  TStringAttribute* Code = nullptr;
  TStringAttribute* Title = nullptr;

 protected:
  void Initialise() override {
    inherited::Initialise();
    SetName("Choice");
    Code = New<TStringAttribute>(Attributes(), "Code");
    Title = New<TStringAttribute>(Attributes(), "Title");
    // Attributes count from 0 and the OID holds place 0, so index 1 is Code: a choice made with
    // "H1" and "Hall" displays as "H1".
    Attributes()->SetDisplayIndex(1);  // after the OID
  }
};

// Catches what the focus-out write-backs hand to the program's exception handler.
void LeaveControl(QWidget* control, Qt::FocusReason reason = Qt::TabFocusReason) {
  // sendEvent delivers the event directly, so the control's focus-out handling has run by the time
  // this helper returns. Neither a visible window nor real keyboard focus is needed.
  QFocusEvent out(QEvent::FocusOut, reason);
  QCoreApplication::sendEvent(control, &out);
}

class DataAwareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Ws = MakeOwned<TKeshMemoryWorkSpace>();
    Gadget = New<TGadget>(Ws.get());
    Gadget->Name->SetAsString("Lamp");
  }
  void TearDown() override {
    // The callbacks may hold references to locals of the test body, which are gone by now, so they
    // must not stay installed for the next test.
    SetModalAnswerer(nullptr);
    SetHelpContextHandler(nullptr);
    FreeObject(Gadget);
  }
  // The fixture keeps ownership through Choices and the caller gets a borrowed pointer. Entries
  // stand in order of creation, so Choices[1] is the second one made.
  TChoice* Choice(const std::string& code, const std::string& title) {
    auto* choice = New<TChoice>(Ws.get());
    choice->Code->SetAsString(code);
    choice->Title->SetAsString(title);
    Choices.emplace_back(choice);
    return choice;
  }
  // Members are destroyed in reverse order, so the choices go before the workspace they were
  // created in. Keep the workspace declared first.
  TOwned<TKeshMemoryWorkSpace> Ws;
  TGadget* Gadget = nullptr;
  std::vector<TOwned<TChoice>> Choices;
};

TEST_F(DataAwareTest, EditShowsItsAttributeAndFollowsItsChangesDeferredUnderTheLock) {
  TKelAwareEdit edit;
  edit.Loaded();
  edit.SetAttribute(Gadget->Name);
  EXPECT_EQ(edit.text(), "Lamp");
  EXPECT_EQ(edit.toolTip(), "The gadget's name");
  {
    // While the lock lives, the edit keeps showing "Lamp" although the model already holds "Fan".
    // The refresh comes when the lock is destroyed at the closing brace.
    TGuiControllerLock lock;
    Gadget->Name->SetAsString("Fan");
    EXPECT_EQ(edit.text(), "Lamp");
  }
  EXPECT_EQ(edit.text(), "Fan");

  // An object attribute shows the display text of its object.
  TChoice* hall = Choice("H1", "Hall");
  Gadget->Group->SetObject(hall);
  edit.SetAttribute(Gadget->Group);
  EXPECT_EQ(edit.text(), "H1");

  // Unbinding clears the tool tip along with the text, so nothing of the former attribute stays
  // visible.
  edit.SetAttribute(nullptr);
  EXPECT_EQ(edit.text(), "");
  EXPECT_EQ(edit.toolTip(), "");
}

TEST_F(DataAwareTest, AutoDisableFollowsTheBindingAndTheAttributesEnd) {
  TKelAwareEdit edit;
  TKelAwareCheckbox box;
  TKelCombo combo;
  for (TKelAwareBinding* control : std::initializer_list<TKelAwareBinding*>{&edit, &box, &combo}) {
    control->AutoDisable = true;
    control->Loaded();
    // The check box needs the boolean attribute and the other two take the name. The casts give
    // both branches of the conditional one pointer type.
    control->SetAttribute(control == &box ? static_cast<TKeshAttribute*>(Gadget->On)
                                          : static_cast<TKeshAttribute*>(Gadget->Name));
  }
  EXPECT_TRUE(edit.isEnabled() && box.isEnabled() && combo.isEnabled());
  // The attributes end with their gadget while three controls are still bound to them. The
  // controls must let go by themselves: the edit then reports a null attribute and an empty text.
  FreeAndNil(Gadget);
  EXPECT_FALSE(edit.isEnabled() || box.isEnabled() || combo.isEnabled());
  EXPECT_EQ(edit.GetAttribute(), nullptr);
  EXPECT_EQ(edit.text(), "");

  Gadget = New<TGadget>(Ws.get());
  edit.SetAttribute(Gadget->Name);
  EXPECT_TRUE(edit.isEnabled());
  // Without AutoDisable the enabled state is left alone.
  TKelAwareEdit plain;
  plain.SetAttribute(nullptr);
  EXPECT_TRUE(plain.isEnabled());
}

TEST_F(DataAwareTest, EditWritesBackOnExitUnlessReadOnlyAndCommitWritesAllTheSame) {
  QDialog form;
  auto* edit = new TKelAwareEdit(&form);
  edit->AutoUpdateKeshAttribute = true;
  edit->Loaded();
  edit->SetAttribute(Gadget->Name);

  edit->setText("Heater");
  // Losing focus to a popup, such as a context menu, does not count as leaving the edit, so
  // "Heater" stays unwritten until the Tab exit below.
  LeaveControl(edit, Qt::PopupFocusReason);
  EXPECT_EQ(Gadget->Name->GetAsString(), "Lamp");
  LeaveControl(edit);
  EXPECT_EQ(Gadget->Name->GetAsString(), "Heater");

  edit->setReadOnly(true);
  edit->setText("Cooler");
  LeaveControl(edit);
  EXPECT_EQ(Gadget->Name->GetAsString(), "Heater");
  // The explicit commit ignores the read-only state: "Cooler", which the focus exit left
  // unwritten, now reaches the model.
  TddFoundationObject director;
  director.CommitControls(&form);
  EXPECT_EQ(Gadget->Name->GetAsString(), "Cooler");
}

// The program moves the focus inside a gateway wait (a control hidden or disabled by the work):
// what the control left writes back into the model, which may reach the gateway, is written
// once the wait is over, never in its middle.
TEST_F(DataAwareTest, AControlLeftInsideAWaitWritesBackOnceTheWaitIsOver) {
  QDialog form;
  auto* edit = new TKelAwareEdit(&form);
  auto* box = new TKelAwareCheckbox(&form);
  for (TKelAwareBinding* control : std::initializer_list<TKelAwareBinding*>{edit, box}) {
    control->AutoUpdateKeshAttribute = true;
    control->Loaded();
  }
  edit->SetAttribute(Gadget->Name);
  box->SetAttribute(Gadget->On);
  edit->setText("Heater");
  box->setChecked(true);
  // Written looks at the model and not at the control, which already shows the new value before
  // any write-back.
  const struct {
    const char* Name;
    QWidget* Left;
    std::function<bool()> Written;
  } cases[] = {
      {"an edit", edit, [&] { return Gadget->Name->GetAsString() == "Heater"; }},
      {"a check box", box, [&] { return Gadget->On->GetAsBoolean(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectItsStepRunsOnceTheWaitIsOver([&] { LeaveControl(c.Left); }, c.Written);
  }
}

// The same wait may bring the model's own change to what a control left inside it shows: its
// own attribute changed, or the control bound to another object's. The write-back put off for
// after the wait would read the model's value from the control and offer it as the installer's
// input (to hooks that trim, upper-case or refuse it), to whichever attribute the control then
// shows: it is dropped.
TEST_F(DataAwareTest, AValueTheModelShowsLaterInTheSameWaitIsNotWrittenBack) {
  TOwned<TGadget> other(New<TGadget>(Ws.get()));
  other->Name->SetAsString("Fan");
  std::vector<std::string> offered;
  // Both gadgets are watched because a late write-back could land on either one, depending on what
  // the edit is bound to by then. The hook records the offered value without altering or refusing
  // it.
  for (TGadget* gadget : {Gadget, other.get()})
    gadget->Name->OnChanging = [&offered](TKeshAttribute*, const std::string&,
                                          std::string& value, bool&) { offered.push_back(value); };
  QDialog form;
  auto* edit = new TKelAwareEdit(&form);
  edit->AutoUpdateKeshAttribute = true;
  edit->Loaded();
  const struct {
    const char* Name;
    std::function<void()> Model;  // later in the same wait
    std::function<bool()> Shown;
  } cases[] = {
      {"its attribute changed", [&] { Gadget->Name->SetAsString("Cooler"); },
       [&] { return edit->text() == "Cooler" && Gadget->Name->GetAsString() == "Cooler"; }},
      {"bound to another object's", [&] { edit->SetAttribute(other->Name); },
       [&] { return edit->text() == "Fan" && Gadget->Name->GetAsString() == "Lamp"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The previous round leaves "Cooler" in the model or the edit bound to the other gadget, so
    // the starting value and the binding are both set again.
    Gadget->Name->SetAsString("Lamp");
    edit->SetAttribute(Gadget->Name);
    edit->setText("Heater");
    bool changed = false;
    // The queued call runs when the wait below processes events, which places it inside the wait.
    // The order matters: the edit is left first, then the model changes, and clearing the list
    // last discards what the hook heard up to then. Anything recorded afterwards comes from a
    // write-back.
    QMetaObject::invokeMethod(
        qApp,
        [&] {
          LeaveControl(edit);
          c.Model();
          offered.clear();
          changed = true;
        },
        Qt::QueuedConnection);
    plat::ProcessMessagesWhileWaiting("DBGet 254/56/1 TagName");
    // If the queued step had not run during the wait, the empty list checked below would prove
    // nothing.
    ASSERT_TRUE(changed);
    bool over = false;
    AfterWork(&form, [&] { over = true; });
    // qWaitFor keeps the event loop turning until the callback has run, so work put off until
    // after the wait gets its chance before the list is judged.
    ASSERT_TRUE(QTest::qWaitFor([&] { return over; }));
    EXPECT_TRUE(c.Shown());
    EXPECT_EQ(offered, std::vector<std::string>{}) << "the model's value was offered as input";
  }
}

TEST_F(DataAwareTest, ARejectedValueShowsTheOldTextAgainAndRaises) {
  struct Case {
    bool AutoUpdate;
    const char* Shown;
  };
  // The flag decides what the user sees after a refusal: with automatic update the old "Lamp"
  // returns, without it the refused text stays in the edit. Both cases raise, and the model keeps
  // "Lamp".
  const Case cases[] = {{true, "Lamp"}, {false, "Much too long"}};
  for (const Case& c : cases) {
    TKelAwareEdit edit;
    edit.AutoUpdateKeshAttribute = c.AutoUpdate;
    edit.SetAttribute(Gadget->Name);
    edit.setText("Much too long");
    EXPECT_THROW(edit.UpdateKeshAttribute(), Exception);
    EXPECT_EQ(edit.text(), c.Shown);
    EXPECT_EQ(Gadget->Name->GetAsString(), "Lamp");
  }

  // Left by the user, the error reaches the program's exception handler, which shows it as
  // its numbered error.
  std::vector<std::string> shown;
  // The texts of all labels are joined, so the check does not depend on which label of the dialog
  // carries the message.
  SetModalAnswerer([&](QDialog& dialog) {
    std::string text;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) text += label->text().toStdString();
    shown.push_back(text);
  });
  TKelAwareEdit edit;
  edit.AutoUpdateKeshAttribute = true;
  edit.SetAttribute(Gadget->Name);
  edit.setText("Much too long");
  // Unlike the direct UpdateKeshAttribute call above, nothing is thrown to the caller here: the
  // error arrives as a dialog.
  LeaveControl(&edit);
  // Exactly one dialog means the error was not reported twice. The assertion also guards the
  // access to shown[0] below.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("MaxLength of 8"), std::string::npos) << shown[0];
  EXPECT_EQ(edit.text(), "Lamp");
}

TEST_F(DataAwareTest, CheckboxFollowsAtOnceAndWritesItsState) {
  TKelAwareCheckbox box;
  box.AutoUpdateKeshAttribute = true;
  box.SetAttribute(Gadget->On);
  EXPECT_FALSE(box.isChecked());
  EXPECT_EQ(box.toolTip(), "Switched on");
  {
    // The lock puts off an edit's refresh but not a check box's: the new state is visible while
    // the lock is still held.
    TGuiControllerLock lock;
    Gadget->On->SetValue(true);
    EXPECT_TRUE(box.isChecked());
  }
  // The model goes from true to false by the focus exit, then back to true by the direct call, so
  // both routes have to make a real change.
  box.setChecked(false);
  LeaveControl(&box);
  EXPECT_FALSE(Gadget->On->GetValue());
  box.setChecked(true);
  box.UpdateKeshAttribute();
  EXPECT_TRUE(Gadget->On->GetValue());
}

TEST_F(DataAwareTest, CommitWritesTheNumericDateAndMemoKinWhileBound) {
  QDialog form;
  // Count and rate sit inside a group box, one level below the form, so the commit has to search
  // nested containers too.
  auto* box = new QGroupBox(&form);
  auto* count = new TKelAwareIntegerEdit(box);
  auto* rate = new TKelAwareRealEdit(box);
  auto* price = new TKelAwareCurrencyEdit(&form);
  auto* day = new TKelAwareDateTimePicker(&form);
  auto* notes = new TKelAwareMemo(&form);
  // This edit is never bound, so the commit must pass over its 99 without failing.
  auto* loose = new TKelAwareIntegerEdit(&form);
  // Neither Loaded nor AutoUpdateKeshAttribute is used on these controls: a commit needs nothing
  // more than the binding.
  count->Attribute = Gadget->Count;
  rate->Attribute = Gadget->Rate;
  price->Attribute = Gadget->Rate;
  day->Attribute = Gadget->Day;
  notes->Attribute = Gadget->Notes;
  count->setValue(7);
  rate->setValue(2.5);
  price->setValue(3.25);  // written after the rate: the form's order
  day->setDate(QDate(2024, 2, 29));
  notes->setPlainText("first line\nsecond line");
  loose->setValue(99);

  TddFoundationObject director;
  director.CommitControls(&form);
  EXPECT_EQ(Gadget->Count->GetValue(), 7);
  EXPECT_DOUBLE_EQ(Gadget->Rate->GetValue(), 3.25);
  // The date is a leap day, and the expected hour of 0 shows that no time of day slips in with it.
  const TDateTimeParts parts = DecodeDateTimeParts(Gadget->Day->GetValue());
  EXPECT_EQ(std::tie(parts.Year, parts.Month, parts.Day, parts.Hour),
            std::make_tuple(2024, 2, 29, 0));
  EXPECT_EQ(Gadget->Notes->GetAsString(), "first line\nsecond line");

  // A value the attribute refuses stops the commit.
  count->setValue(11);
  notes->setPlainText("not reached");
  EXPECT_THROW(director.CommitControls(&form), Exception);
  EXPECT_EQ(Gadget->Count->GetValue(), 7);
  EXPECT_EQ(Gadget->Notes->GetAsString(), "first line\nsecond line");
}

TEST_F(DataAwareTest, ComboWithoutItemSourceWritesTheChosenText) {
  TKelCombo combo;
  combo.addItems({"Lamp", "Fan", "Heater"});
  combo.Loaded();
  combo.SetAttribute(Gadget->Name);
  EXPECT_EQ(combo.currentText(), "Lamp");
  combo.setCurrentIndex(2);
  combo.UpdateKeshAttribute();
  EXPECT_EQ(Gadget->Name->GetAsString(), "Heater");

  // A typed text is never written; the attribute's value is shown again.
  combo.lineEdit()->setText("Typed");
  // QLineEdit emits textEdited for user input but not for setText, so the signal is raised by hand
  // to make the combo take the text as typed.
  emit combo.lineEdit()->textEdited("Typed");
  combo.UpdateKeshAttribute();
  EXPECT_EQ(Gadget->Name->GetAsString(), "Heater");
  EXPECT_EQ(combo.currentText(), "Heater");
}

TEST_F(DataAwareTest, ComboWithItemSourceAndKeyWritesTheKeyOfTheChosenObject) {
  auto source = MakeOwned<TKeshObjectReferenceCollection>();
  for (auto [code, title] : {std::pair{"G1", "Hall"}, {"G2", "Kitchen"}, {"G3", "Porch"}})
    source->Add(Choice(code, title));
  // GroupCode holds the OID text of the second choice, not its code "G2". That is what the combo
  // has to match through KeyAttributeName.
  Gadget->GroupCode->SetAsString(Choices[1]->GetOIDText());
  TKelCombo combo;
  // The name is needed further down, where the error message quotes it.
  combo.setObjectName("cboGroup");
  combo.ItemSource = source.get();
  combo.KeyAttributeName = "OID";
  combo.Loaded();
  combo.SetAttribute(Gadget->GroupCode);
  EXPECT_EQ(combo.count(), 0);  // filled when the list drops down

  // Opening and closing the list is what fills it. Filling alone selects nothing: the index stays
  // -1 until Refresh looks up the attribute's value and finds it at index 1.
  combo.showPopup();
  combo.hidePopup();
  ASSERT_EQ(combo.count(), 3);
  EXPECT_EQ(combo.itemText(0), "G1");
  EXPECT_EQ(combo.SelectedIndex(), -1);
  combo.Refresh();
  EXPECT_EQ(combo.SelectedIndex(), 1);
  EXPECT_EQ(combo.ItemObject(1), source->GetItem(1));

  // Index 2 is the choice "G3". Its text is what the combo displays, but its OID is what gets
  // written.
  combo.setCurrentIndex(2);
  combo.UpdateKeshAttribute();
  EXPECT_EQ(Gadget->GroupCode->GetAsString(), Choices[2]->GetOIDText());

  // The key must be the first attribute of the objects.
  combo.KeyAttributeName = "Code";
  try {
    combo.UpdateKeshAttribute();
    FAIL() << "the key was not checked";
  } catch (const EKelCombo& e) {
    EXPECT_EQ(e.Message,
              "Returning value to field, failed to find Code in Foundation Objects loaded in "
              "cboGroup");
  }
  // Selecting by a key that is not the first attribute looks at that attribute.
  Gadget->GroupCode->SetAsString("G1");
  combo.Refresh();
  EXPECT_EQ(combo.SelectedIndex(), 0);
}

TEST_F(DataAwareTest, ComboWithItemSourceAndNoKeyWritesTheChosenObject) {
  auto source = MakeOwned<TKeshObjectReferenceCollection>();
  TChoice* hall = Choice("G1", "Hall");
  TChoice* porch = Choice("G3", "Porch");
  source->Add(hall);
  source->Add(porch);
  Gadget->Group->SetObject(porch);
  TKelCombo combo;
  combo.ItemSource = source.get();
  // With no key name set, the combo works on object references: it selects the item that is the
  // held object and writes the chosen object itself.
  combo.SetAttribute(Gadget->Group);
  combo.showPopup();
  combo.hidePopup();
  combo.Refresh();
  EXPECT_EQ(combo.SelectedIndex(), 1);

  combo.setCurrentIndex(0);
  combo.UpdateKeshAttribute();
  EXPECT_EQ(Gadget->Group->GetObject(), hall);

  // Typed over a chosen item: nothing written, the held object's text shown again.
  combo.lineEdit()->setText("Garage");
  emit combo.lineEdit()->textEdited("Garage");
  combo.UpdateKeshAttribute();
  EXPECT_EQ(Gadget->Group->GetObject(), hall);
  EXPECT_EQ(combo.currentText(), "G1");

  // A reference to no object selects no item, which SelectedIndex reports as -1.
  Gadget->Group->SetObject(nullptr);
  combo.Refresh();
  EXPECT_EQ(combo.SelectedIndex(), -1);
}

TEST(Toolbox, IsTheManagersAndOwnsItsUtilities) {
  ASSERT_NE(KelToolbox(), nullptr);
  EXPECT_EQ(Kel()->Manager->Toolbox, KelToolbox());
  EXPECT_NE(KelToolbox()->FileFunctions->FileOperation, nullptr);
  EXPECT_NE(KelToolbox()->DialogFunctions->OpenDialog(),
            KelToolbox()->DialogFunctions->SaveDialog());
}

TEST(Toolbox, SelectComboItemComparesTrimmedUpperCaseTexts) {
  QComboBox combo;
  // Two entries are equal once trimmed and upper-cased, so "  lighting " matches both, and the
  // first, at index 1, wins. A text without a match, such as "Security", leaves the selection
  // where it was.
  combo.addItems({"Heating", "Lighting", "lighting"});
  TKelVCLFunctions* vcl = KelToolbox()->VCLFunctions;
  vcl->SelectComboItem("  lighting ", &combo);
  EXPECT_EQ(combo.currentIndex(), 1);
  vcl->SelectComboItem("Security", &combo);
  EXPECT_EQ(combo.currentIndex(), 1);
  vcl->SelectComboItem("HEATING", &combo);
  EXPECT_EQ(combo.currentIndex(), 0);
}

TEST(Toolbox, ChildControlsAreSwitchedOneLevelDeep) {
  QWidget form;
  auto* panel = new QWidget(&form);
  auto* button = new QPushButton(&form);
  auto* inner = new QPushButton(panel);
  // Disabled on its own account, this button shows how deep the switch goes: enabling the form's
  // children must not enable it, since it belongs to the panel.
  inner->setEnabled(false);
  TKelVCLFunctions* vcl = KelToolbox()->VCLFunctions;
  vcl->DisableChildControls(&form);
  EXPECT_FALSE(panel->isEnabled() || button->isEnabled());
  EXPECT_TRUE(form.isEnabled());
  vcl->EnableChildControls(&form);
  EXPECT_TRUE(panel->isEnabled() && button->isEnabled());
  EXPECT_FALSE(inner->isEnabled());
  inner->setEnabled(true);
  vcl->DisableChildControls(&form);
  // isEnabled would be false here just because the panel is disabled. isEnabledTo(panel) leaves
  // the panel's state out and so shows that the button's own setting was not touched.
  EXPECT_TRUE(inner->isEnabledTo(panel));
}

TEST(Toolbox, ShowErrorIsAnErrorBoxWithOkAndHelpOnF1) {
  int helpShown = 0;
  SetHelpContextHandler([&](int context) { helpShown = context; });
  SetModalAnswerer([](QDialog& dialog) {
    auto& box = static_cast<QMessageBox&>(dialog);
    EXPECT_EQ(box.icon(), QMessageBox::Critical);
    EXPECT_EQ(box.text(), "Group address is in use");
    EXPECT_EQ(box.standardButtons(), QMessageBox::Ok);
    // F1 has to come before the click on Ok, because the click closes the box.
    QTest::keyClick(&box, Qt::Key_F1);
    box.button(QMessageBox::Ok)->click();
  });
  KelToolbox()->DialogFunctions->ShowError("Group address is in use", 3120);
  EXPECT_EQ(helpShown, 3120);
  // There is no fixture to clean up here, and the help handler refers to the local helpShown, so
  // both callbacks are removed before the test ends.
  SetModalAnswerer(nullptr);
  SetHelpContextHandler(nullptr);
}

// The box takes the active window as its parent; that window goes while the box is open (a
// closed form's deferred delete): the box goes with it, unanswered, and is freed once.
TEST(Toolbox, ShowErrorOutlivesNoActiveWindowThatGoesUnderIt) {
  // QPointer turns null when the widget is deleted, which lets the last check see that the form is
  // really gone. The answerer deletes the form, so the test must not do so again.
  QPointer<QWidget> form = new QWidget;
  form->show();
  QApplication::setActiveWindow(form);
  ASSERT_EQ(QApplication::activeWindow(), form.data());
  bool shown = false;
  SetModalAnswerer([&](QDialog& dialog) {
    // The parent has to be compared first, since the dialog must not be touched once the form is
    // gone. deleteLater only posts the deletion, and sending the DeferredDelete events carries it
    // out at once, while the box is still open.
    shown = dialog.parent() == form.data();
    form->deleteLater();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  });
  KelToolbox()->DialogFunctions->ShowError("Group address is in use", 3120);
  SetModalAnswerer(nullptr);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(form.isNull());
}

}  // namespace
