/*
 * Drives data-bound Qt controls against a small model of a unit with three devices and checks both
 * directions of the binding. Each test builds controls on the fixture's form, ties their
 * controllers to model expressions such as "Devices[0].Name", and then activates them, since
 * nothing is shown before that step. Changes made on the model must then appear in the control,
 * and simulated keys, clicks and focus moves must reach the model at the moment the update mode
 * prescribes. The fixture's Errors list gathers refusals, so several tests end by requiring it to
 * be empty. The last two tests make changes in the middle of a blocking wait, where writes to the
 * model have to be put off.
 */
#include <QGroupBox>
#include <QLineEdit>
#include <QMetaObject>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <initializer_list>
#include <string>

#include "BoundFixtures.h"
#include "keshgui/Kel_TKeshCheckBox.h"
#include "keshgui/Kel_TKeshComboBox.h"
#include "keshgui/Kel_TKeshEdit.h"
#include "keshgui/Kel_TKeshListBox.h"
#include "keshgui/Kel_TKeshTrackBar.h"
#include "keshgui/QtMessagePump.h"
#include "keshxml/Kel_TKeshExpressionController.h"
#include "keshxml/Kel_TKeshHandle.h"
#include "platform/Messages.h"
#include "support/ChangeInsideAWait.h"

namespace {

std::string Text(QLineEdit* edit) { return edit->text().toStdString(); }

// Takes the texts in row order, so one comparison covers the content, the order and the number of
// rows.
std::vector<std::string> Rows(QListWidget* list) {
  std::vector<std::string> rows;
  for (int i = 0; i < list->count(); ++i) rows.push_back(list->item(i)->text().toStdString());
  return rows;
}

}  // namespace

using BoundControls = TBoundFixture;

// The first edit keeps its controller's own update mode and writes when the focus leaves it; the
// second is switched to umChange. Both run through the same steps, so the contrast shows that the
// mode decides when the model is written.
TEST_F(BoundControls, EditFollowsTheModelAndWritesByItsUpdateMode) {
  Unit->Company->SetAsString("Quarvelco");
  auto* onExit = new TKeshEdit(Form);
  auto* onChange = new TKeshEdit(Form);
  auto* other = new QLineEdit(Form);
  Bind(onExit->GetKeshController(), Link.get(), "Company");
  Bind(onChange->GetKeshController(), Link.get(), "Devices[0].Name");
  onChange->GetKeshController()->UpdateMode = umChange;
  EXPECT_EQ(Text(onExit), "");  // nothing shown before the activation step
  LoadKeshControls(Form);
  EXPECT_EQ(Text(onExit), "Quarvelco");
  EXPECT_EQ(Text(onChange), "A");

  Unit->Company->SetAsString("Olva");
  EXPECT_EQ(Text(onExit), "Olva");

  // The focus can only move between controls of a shown form, and the write on exit hangs on that
  // move. Without this the typed text would never be handed over.
  ShowForm();
  Focus(onExit);
  // Selecting everything makes the typing replace "Olva" instead of adding to it.
  onExit->selectAll();
  QTest::keyClicks(onExit, "Zarn");
  EXPECT_EQ(Unit->Company->GetAsString(), "Olva");  // not before the control is left
  Focus(other);
  EXPECT_EQ(Unit->Company->GetAsString(), "Zarn");

  Focus(onChange);
  // End drops any selection and puts the cursor behind "A", so the x is appended and the result is
  // "Ax".
  QTest::keyClick(onChange, Qt::Key_End);
  QTest::keyClicks(onChange, "x");
  EXPECT_EQ(A->Name->GetAsString(), "Ax");  // every keystroke
  EXPECT_TRUE(Errors.empty());
}

// The level's maximum is 255, so 300 is a number the edit accepts as text but the model refuses.
// The refusal comes when the focus leaves, which is when the value is first offered to the model.
TEST_F(BoundControls, ARefusedValueShowsTheStoredOneAndItsNumberedError) {
  Level->SetValue(40);
  auto* edit = new TKeshEdit(Form);
  auto* other = new QLineEdit(Form);
  Bind(edit->GetKeshController(), Link.get(), "Level");
  LoadKeshControls(Form);
  EXPECT_EQ(Text(edit), "40");
  ShowForm();
  Focus(edit);
  edit->selectAll();
  QTest::keyClicks(edit, "300");
  Focus(other);
  // Stops the test here when no error was recorded, because the next checks index Errors[0].
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_NE(Errors[0].find("101000"), std::string::npos) << Errors[0];
  EXPECT_NE(Errors[0].find("Value of Integer greater than Max (255)"), std::string::npos)
      << Errors[0];
  EXPECT_EQ(Level->GetValue(), 40);
  EXPECT_EQ(Text(edit), "40");
  // The refused text is dropped, not kept as pending input: once 40 is shown again, the controller
  // has nothing left to write on a later exit.
  EXPECT_FALSE(edit->GetKeshController()->IsDirty());
}

TEST_F(BoundControls, EditLengthLimitReadOnlyAndNothingResolved) {
  // The limit belongs to the model's string, and the edit has taken it over once the controls are
  // loaded. The level has no such limit, so its edit keeps Qt's default, which is read from a
  // fresh QLineEdit below.
  Unit->Company->MaxLength = 8;
  auto* company = new TKeshEdit(Form);
  auto* level = new TKeshEdit(Form);
  auto* chosen = new TKeshEdit(Form);
  Bind(company->GetKeshController(), Link.get(), "Company");
  Bind(level->GetKeshController(), Link.get(), "Level");
  Bind(chosen->GetKeshController(), Link.get(), "Device.Name");
  chosen->GetKeshController()->SetNilRepresentation("<none>");
  chosen->SetAutoDisable(true);
  // Read-only is set on the widget alone. After loading, the controller's ReadOnly has to agree
  // with it.
  company->setReadOnly(true);
  LoadKeshControls(Form);
  EXPECT_EQ(company->maxLength(), 8);
  EXPECT_EQ(level->maxLength(), QLineEdit().maxLength());
  EXPECT_TRUE(company->GetKeshController()->ReadOnly);

  // Nothing to show: disabled, with the nil text; a target enables it.
  EXPECT_FALSE(chosen->isEnabled());
  EXPECT_EQ(Text(chosen), "<none>");
  // "Device.Name" goes through a reference that starts out empty. Setting the reference gives the
  // expression a target and clearing it takes the target away, so the edit must follow both ways
  // without being loaded again.
  Unit->Device->SetObject(B);
  EXPECT_TRUE(chosen->isEnabled());
  EXPECT_EQ(Text(chosen), "B");
  Unit->Device->SetObject(nullptr);
  EXPECT_FALSE(chosen->isEnabled());
  EXPECT_EQ(Text(chosen), "<none>");

  ShowForm();
  Focus(company);
  // The focus is moved on after the typing, because a write on exit would only show up then. The
  // company was never given a value, so it must still be empty.
  QTest::keyClicks(company, "typed");
  Focus(level);
  EXPECT_EQ(Unit->Company->GetAsString(), "");
}

// The model separates lines with a carriage return and a line feed, while Qt's text uses the line
// feed alone. The memo converts on the way in and on the way out, so a line added by the user ends
// up with the model's separator as well.
TEST_F(BoundControls, MemoShowsLinesAndWritesThemBack) {
  Unit->Company->SetAsString("one\r\ntwo");
  auto* memo = new TKeshMemo(Form);
  auto* other = new QLineEdit(Form);
  Bind(memo->GetKeshController(), Link.get(), "Company");
  LoadKeshControls(Form);
  EXPECT_EQ(memo->toPlainText().toStdString(), "one\ntwo");
  ShowForm();
  Focus(memo);
  // Moves behind "two" first, so that the new line is added at the end of the text.
  memo->moveCursor(QTextCursor::End);
  QTest::keyClick(memo, Qt::Key_Return);
  QTest::keyClicks(memo, "three");
  Focus(other);
  EXPECT_EQ(Unit->Company->GetAsString(), "one\r\ntwo\r\nthree");
}

// A change coming from the model must not look like the user's click: the toggled signal is
// counted and has to stay at zero while the tick follows the model.
TEST_F(BoundControls, CheckBoxWritesOnChangeAndShowsWithoutClicking) {
  auto* box = new TKeshCheckBox(Form);
  Bind(box->GetKeshController(), Link.get(), "Devices[1].Enabled");
  int clicks = 0;
  QObject::connect(box, &QCheckBox::toggled, [&] { ++clicks; });
  LoadKeshControls(Form);
  EXPECT_FALSE(box->isChecked());
  B->Enabled->SetValue(true);
  EXPECT_TRUE(box->isChecked());
  EXPECT_EQ(clicks, 0);

  // The box was ticked by the model, so the click clears it. The form is not even shown here, so
  // the write cannot depend on the focus leaving.
  box->click();
  EXPECT_FALSE(B->Enabled->GetValue());

  // The element going disables the box.
  box->GetKeshController()->SetExpression("Device.Enabled");
  // The unit's Device reference was never set, so this expression finds no element. The events are
  // run before the check to give the control its turn to take up the new expression.
  QApplication::processEvents();
  EXPECT_FALSE(box->isEnabled());
}

TEST_F(BoundControls, AutoDisableHoldsAControlWithoutTargetDisabled) {
  struct Case {
    bool AutoDisable;
    const char* Expression;
    bool Enabled;
  };
  // Device is unset, so "Device.Name" has no target, while "Company" always has one. Only the flag
  // together with a missing target disables a control; the second and third rows each remove one
  // of the two conditions.
  for (const Case& c : std::vector<Case>{
           {true, "Device.Name", false}, {false, "Device.Name", true}, {true, "Company", true}}) {
    auto* edit = new TKeshEdit(Form);
    auto* box = new TKeshCheckBox(Form);
    Bind(edit->GetKeshController(), Link.get(), c.Expression);
    Bind(box->GetKeshController(), Link.get(), c.Expression);
    edit->SetAutoDisable(c.AutoDisable);
    box->SetAutoDisable(c.AutoDisable);
    // Each control is activated directly, as it lives for one case only and is deleted before the
    // next.
    edit->Loaded();
    box->Loaded();
    EXPECT_EQ(edit->isEnabled(), c.Enabled) << c.AutoDisable << c.Expression;
    EXPECT_EQ(box->isEnabled(), c.Enabled) << c.AutoDisable << c.Expression;
    delete edit;
    delete box;
  }
}

// A combo box has two controllers: one for the value it edits and one for the list it offers. The
// first box picks a number from a list of names, the second picks an object for a reference.
TEST_F(BoundControls, ComboBoxChoosesEnumeratedValuesAndReferences) {
  auto* mode = new TKeshComboBox(Form);
  Bind(mode->GetKeshController(), Link.get(), "Devices[0].Mode");
  Bind(mode->GetKeshListController(), Link.get(), "Devices[0].Mode->EnumValues");
  auto* device = new TKeshComboBox(Form);
  Bind(device->GetKeshController(), Link.get(), "Device");
  Bind(device->GetKeshListController(), Link.get(), "Devices");
  device->GetKeshController()->SetNilRepresentation("<nil>");
  int changes = 0;
  QObject::connect(device, &TKeshComboBox::changed, [&] { ++changes; });
  LoadKeshControls(Form);
  EXPECT_EQ(mode->currentText().toStdString(), "dmOff");
  EXPECT_EQ(device->currentText().toStdString(), "<nil>");

  // Fills the list by hand, as the popup is not opened in this test.
  mode->FillItems();
  EXPECT_EQ(mode->count(), 3);
  // Moving the current index is only half of a choice; SelectCurrent is what hands the row to the
  // model. Row 2 stands for the value 2, named dmAuto.
  mode->setCurrentIndex(2);
  mode->SelectCurrent();
  EXPECT_EQ(A->Mode->GetValue(), 2);  // umChange: written at once
  EXPECT_EQ(mode->currentText().toStdString(), "dmAuto");

  device->FillItems();
  // Row 1 is B, the second device: the nil text is what an empty reference shows and takes up no
  // row in the list.
  device->setCurrentIndex(1);
  device->SelectCurrent();
  EXPECT_EQ(Unit->Device->GetObject(), B);
  EXPECT_GT(changes, 0);
  Unit->Device->SetObject(C);
  EXPECT_EQ(device->currentText().toStdString(), "C");

  // OnBeforeChange clearing the selection writes nothing.
  device->OnBeforeChange = [](TKeshComboBox* sender) { sender->setCurrentIndex(-1); };
  // Row 0 would make A the device, but the handler sets the index to -1 before the choice is
  // carried out. With no row left to choose, C stays in the model and its name returns to the box.
  device->setCurrentIndex(0);
  device->SelectCurrent();
  EXPECT_EQ(Unit->Device->GetObject(), C);
  EXPECT_EQ(device->currentText().toStdString(), "C");
}

TEST_F(BoundControls, ComboBoxKeepsTheChosenObjectAmongItemsThatReadTheSame) {
  A->Name->SetAsString("Twin");
  C->Name->SetAsString("Twin");
  Unit->Device->SetObject(C);
  // One box now refers to the first of the two equal names (A, row 0) and the other to the last
  // (C, row 2). A box that found its row by text alone would get one of them wrong, whichever end
  // it searched from.
  B->Group->SetObject(A);
  auto* unitDevice = new TKeshComboBox(Form);
  auto* group = new TKeshComboBox(Form);
  Bind(unitDevice->GetKeshController(), Link.get(), "Device");
  Bind(group->GetKeshController(), Link.get(), "Devices[1].Group");
  for (TKeshComboBox* combo : {unitDevice, group})
    Bind(combo->GetKeshListController(), Link.get(), "Devices");
  LoadKeshControls(Form);
  ShowForm();
  // Closing the list chooses its current row, but from a later event. The events are run here so
  // that a wrong choice has been written by the time the model is checked.
  const auto openAndClose = [](TKeshComboBox* combo) {
    combo->showPopup();
    combo->hidePopup();
    QApplication::processEvents();
  };
  for (TKeshComboBox* combo : {unitDevice, group}) {
    openAndClose(combo);
    Focus(combo);
    // Tab chooses the current row as well, so leaving the box must not swap the twins either.
    QTest::keyClick(combo, Qt::Key_Tab);
  }
  EXPECT_EQ(Unit->Device->GetObject(), C);
  EXPECT_EQ(B->Group->GetObject(), A);

  // Choosing the other twin from the list sticks through the next look at the list.
  unitDevice->showPopup();
  unitDevice->setCurrentIndex(0);
  unitDevice->hidePopup();
  QApplication::processEvents();
  ASSERT_EQ(Unit->Device->GetObject(), A);
  openAndClose(unitDevice);
  EXPECT_EQ(Unit->Device->GetObject(), A);
  EXPECT_TRUE(Errors.empty());
}

TEST_F(BoundControls, ComboBoxKeysSearchIncrementallyAndDeleteChoosesTheFirstItem) {
  A->Name->SetAsString("Alpha");
  B->Name->SetAsString("Beta");
  C->Name->SetAsString("Alpine");
  auto* combo = new TKeshComboBox(Form);
  Bind(combo->GetKeshController(), Link.get(), "Device");
  Bind(combo->GetKeshListController(), Link.get(), "Devices");
  LoadKeshControls(Form);
  ShowForm();
  Focus(combo);
  EXPECT_TRUE(combo->IsRefillNeeded());

  // No FillItems call comes before this: the first key fills the list. Both "Alpha" and "Alpine"
  // begin with "al" and the search ends on the latter; the selected "pine" is the part not typed
  // yet.
  QTest::keyClicks(combo, "al");
  EXPECT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->currentText().toStdString(), "Alpine");
  EXPECT_EQ(combo->lineEdit()->selectedText().toStdString(), "pine");
  // No item begins with "alx", so the key is swallowed and both the row and the untyped remainder
  // stay as they were.
  QTest::keyClick(combo, 'x');
  EXPECT_EQ(combo->currentText().toStdString(), "Alpine");
  EXPECT_EQ(combo->lineEdit()->selectedText().toStdString(), "pine");
  EXPECT_EQ(Unit->Device->GetObject(), nullptr);  // searching chooses nothing yet

  QTest::keyClick(combo, Qt::Key_Return);
  EXPECT_EQ(Unit->Device->GetObject(), C);
  EXPECT_FALSE(combo->view()->isVisible());

  // Delete does not clear the reference; it takes row 0, which is A.
  QTest::keyClick(combo, Qt::Key_Delete);
  EXPECT_EQ(Unit->Device->GetObject(), A);
  EXPECT_EQ(combo->currentText().toStdString(), "Alpha");

  // Tab chooses the searched row and moves on; closing the list chooses its row too.
  auto* next = new QLineEdit(Form);
  // A child added to a form that is already shown stays hidden until it is shown itself, and Tab
  // passes over hidden widgets.
  next->show();
  QTest::keyClick(combo, 'b');
  QTest::keyClick(combo, Qt::Key_Tab);
  EXPECT_EQ(Unit->Device->GetObject(), B);
  EXPECT_EQ(QApplication::focusWidget(), next);
  combo->showPopup();
  combo->setCurrentIndex(2);
  combo->hidePopup();
  // Not inside work that waits meanwhile (a handler of the closing list talking to a unit):
  // once it is over.
  PumpDuringWork();
  EXPECT_EQ(Unit->Device->GetObject(), B);
  QApplication::processEvents();
  EXPECT_EQ(Unit->Device->GetObject(), C);

  // The include event drops the items it clears.
  combo->OnIncludeItem = [](TKeshComboBox*, TKeshElement* item, TKeshHandle*, bool& include) {
    include = item->GetAsString() != "Beta";
  };
  // The include event is asked while the list is being filled, so setting it takes effect with
  // this call. Without "Beta", "Alpine" moves up from row 2 to row 1.
  combo->FillItems();
  EXPECT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->itemText(1).toStdString(), "Alpine");
  // BooleanField lists the items whose XML holds the flag as TRUE.
  C->Enabled->SetValue(true);
  combo->BooleanField = "enabled";
  combo->FillItems();
  ASSERT_EQ(combo->count(), 1);
  EXPECT_EQ(combo->itemText(0).toStdString(), "Alpine");
  EXPECT_TRUE(Errors.empty());
}

TEST_F(BoundControls, ListBoxFilterAndSelectionRules) {
  A->Name->SetAsString("ABC");
  B->Name->SetAsString("xab");
  C->Name->SetAsString("abd");
  // The four names cover the filter "ab": "ABC" matches only without regard to case, "xab"
  // contains it but does not begin with it, "abd" matches as it stands, and "a" is shorter than
  // the filter.
  Unit->AddDevice("a");
  auto* list = new TKeshListBox(Form);
  Bind(list->GetKeshListController(), Link.get(), "Devices");
  LoadKeshControls(Form);
  TKeshHandle* handle = list->GetKeshListController()->GetHandle();
  EXPECT_EQ(Rows(list), (std::vector<std::string>{"ABC", "xab", "abd", "a"}));
  EXPECT_EQ(list->GetSelectedRow(), 0);

  // The handle's item index selects the row, and the user's selection moves the handle.
  handle->SetItemIndex(2);
  EXPECT_EQ(list->GetSelectedRow(), 2);
  list->setCurrentRow(1);
  EXPECT_EQ(handle->GetItemIndex(), 1);

  struct Step {
    void (TKeshListBox::*Select)();
    int Row;
  };
  // Row -1 means no selection, and the handle takes it over, so the steps below start from nothing
  // selected.
  list->SelectRow(-1);
  EXPECT_EQ(list->GetSelectedRow(), -1);
  EXPECT_EQ(handle->GetItemIndex(), -1);
  // The steps build on one another. From no selection SelectNext lands on the last row, 3, and
  // stays there when called again; SelectPrevious then goes to 2, SelectFirst to 0, where another
  // SelectPrevious stays, and SelectLast returns to 3. The handle's index must agree after each
  // step.
  for (const Step& s : std::vector<Step>{{&TKeshListBox::SelectNext, 3},
                                         {&TKeshListBox::SelectNext, 3},
                                         {&TKeshListBox::SelectPrevious, 2},
                                         {&TKeshListBox::SelectFirst, 0},
                                         {&TKeshListBox::SelectPrevious, 0},
                                         {&TKeshListBox::SelectLast, 3}}) {
    (list->*s.Select)();
    EXPECT_EQ(list->GetSelectedRow(), s.Row);
    EXPECT_EQ(handle->GetItemIndex(), s.Row);
  }
  list->SelectRow(9);  // past the end: ignored
  EXPECT_EQ(list->GetSelectedRow(), 3);

  // The filter lists the items that begin with it; without regard to case unless asked.
  list->FilterActive = true;
  list->SetFilterString("ab");
  EXPECT_EQ(Rows(list), (std::vector<std::string>{"ABC", "abd"}));
  // The row selected before, "a", is filtered out, so the selection falls to the first row left
  // and the handle moves to that row's element.
  EXPECT_EQ(list->GetSelectedRow(), 0);
  EXPECT_EQ(handle->GetElement(), A);
  list->FilterCaseSensitive = true;
  list->SetFilterString("abd");
  EXPECT_EQ(Rows(list), (std::vector<std::string>{"abd"}));
  // The only row is row 0, yet its element is the third device. Under a filter, row numbers and
  // positions in the device list differ, so the element is compared and not an index.
  EXPECT_EQ(handle->GetElement(), C);

  // OnAddItem has the last word per item; a list change refills.
  list->FilterActive = false;
  list->OnAddItem = [](TKeshListBox*, TKeshElement*, const std::string& text, bool& allow) {
    allow = text != "xab";
  };
  auto* added = New<TDevice>(Ws.get());
  added->Name->SetAsString("new");
  Unit->Devices->Add(added);
  EXPECT_EQ(Rows(list), (std::vector<std::string>{"ABC", "abd", "a", "new"}));
}

TEST_F(BoundControls, ListBoxMovesTheModelToTheRowTheUserPicks) {
  auto* list = new TKeshListBox(Form);
  // Gives the list room for its three rows, so that the points clicked below lie inside the
  // viewport.
  list->setGeometry(0, 0, 200, 200);
  Bind(list->GetKeshListController(), Link.get(), "Devices");
  LoadKeshControls(Form);
  TKeshHandle* handle = list->GetKeshListController()->GetHandle();
  ShowForm();
  Focus(list);
  ASSERT_EQ(handle->GetItemIndex(), 0);
  // The middle of a row in viewport coordinates, which is why the mouse events go to the viewport
  // and not to the list itself.
  const auto press = [list](int row) { return list->visualItemRect(list->item(row)).center(); };
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, press(2));
  EXPECT_EQ(handle->GetElement(), C);
  // A double-click handler reads the row under the mouse, not the one selected before.
  TKeshElement* doubleClicked = nullptr;
  // Notes the handle's element at the moment the signal arrives. Looking only after the double
  // click would also pass if the handle had moved too late for a handler.
  QObject::connect(list, &QListWidget::itemDoubleClicked,
                   [&] { doubleClicked = handle->GetElement(); });
  // A user's double click: its first press selects, then the double click arrives.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, press(1));
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, press(1));
  EXPECT_EQ(doubleClicked, B);
  QTest::keyClick(list, Qt::Key_Up);
  EXPECT_EQ(handle->GetElement(), A);
  QTest::keyClick(list, Qt::Key_End);
  EXPECT_EQ(handle->GetElement(), C);
  EXPECT_TRUE(Errors.empty());
}

// Three controls share one level from 0 to 255: a bar in percent, a bar in raw values and a lamp
// that is lit when the level is 0. A change made through one of them must show in the others.
TEST_F(BoundControls, TrackBarShowsLevelsAsPercentAndLedIsLitForZero) {
  Level->SetValue(255);
  auto* percent = new TKeshTrackBar(Form);
  auto* raw = new TKeshTrackBar(Form);
  auto* led = new TKeshVRCheckLED(Form);
  Bind(percent->GetKeshController(), Link.get(), "Level");
  Bind(raw->GetKeshController(), Link.get(), "Level");
  Bind(led->GetKeshController(), Link.get(), "Level");
  percent->GetKeshController()->UpdateMode = umChange;
  led->GetKeshController()->UpdateMode = umChange;
  raw->UseRawValues = true;
  raw->SetMaxValue(255);
  LoadKeshControls(Form);
  EXPECT_EQ(percent->value(), 100);
  EXPECT_EQ(raw->value(), 255);
  EXPECT_FALSE(led->isChecked());

  ShowForm();
  Focus(percent);
  QTest::keyClick(percent, Qt::Key_Home);
  EXPECT_EQ(Level->GetValue(), 0);
  EXPECT_TRUE(led->isChecked());
  percent->setValue(50);
  // 50 percent of 255 is 127.5 and the fraction is dropped, so the model gets 127.
  EXPECT_EQ(Level->GetValue(), 127);
  EXPECT_EQ(raw->value(), 127);

  // Arrow keys step by one, reversed for the top-right style; Ctrl passes the key on.
  QTest::keyClick(percent, Qt::Key_Right);
  EXPECT_EQ(percent->value(), 51);
  percent->SetStyle(psTopRight);
  QTest::keyClick(percent, Qt::Key_Right);
  EXPECT_EQ(percent->value(), 50);
  percent->SetStyle(psBottomLeft);
  QTest::keyClick(percent, Qt::Key_PageUp);  // horizontal: no own meaning
  EXPECT_EQ(percent->value(), 50);
  QTest::keyClick(percent, Qt::Key_PageUp, Qt::ControlModifier);
  EXPECT_GT(percent->value(), 50);

  EXPECT_FALSE(led->isChecked());
  // Lighting the lamp writes 0. Putting it out writes 1, the smallest level that is not zero; the
  // level from before is not restored.
  led->click();
  EXPECT_EQ(Level->GetValue(), 0);
  led->click();
  EXPECT_EQ(Level->GetValue(), 1);
  led->SetAutoDisable(true);
  // For the lamp, auto-disable means that the mouse passes through it while it still counts as
  // enabled, unlike the edit and the check box above.
  EXPECT_TRUE(led->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_TRUE(led->isEnabled());
}

TEST_F(BoundControls, EnableControlTreeGreysNestedControls) {
  auto* panel = new QGroupBox("Panel", Form);
  auto* layout = new QVBoxLayout(panel);
  auto* edit = new TKeshEdit(panel);
  auto* label = new QLabel("Label", panel);
  // A plain widget in between puts the check box and the bar two levels below the panel, so
  // handling the direct children alone would not be enough.
  auto* inner = new QWidget(panel);
  auto* box = new TKeshCheckBox(inner);
  auto* track = new TKeshTrackBar(inner);
  layout->addWidget(edit);
  layout->addWidget(label);
  layout->addWidget(inner);
  edit->setReadOnly(true);
  const QPalette system = QApplication::palette();

  EnableControlTree(panel, false);
  for (QWidget* w : std::vector<QWidget*>{panel, edit, label, inner, box, track})
    EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
  // Qt itself reports the children of a disabled widget as disabled, so isEnabled proves little
  // about them. The colours checked from here on show that the nested controls were really greyed.
  EXPECT_EQ(track->GetGutterColor(), QColor(128, 128, 128));
  EXPECT_FALSE(track->GetThumbOpaque());
  EXPECT_NE(box->palette().color(QPalette::WindowText), system.color(QPalette::WindowText));

  EnableControlTree(panel, true);
  EXPECT_TRUE(box->isEnabled());
  EXPECT_EQ(box->palette().color(QPalette::WindowText), system.color(QPalette::WindowText));
  EXPECT_EQ(track->GetGutterColor(), QColor(0, 0, 0));
  // A read-only edit keeps the grey background while enabled, with the normal text colour.
  EXPECT_EQ(edit->palette().color(QPalette::Base),
            system.color(QPalette::Active, QPalette::Button));
  EXPECT_EQ(edit->palette().color(QPalette::Text), system.color(QPalette::WindowText));
}

// Qt changes a bound control inside a gateway wait (the program ticks a box, moves a bar, sets a
// text, moves the focus): what the control writes into the model, whose hooks run the program's
// code, is written once the wait is over, never in its middle.
TEST_F(BoundControls, AChangeQtMakesInsideAWaitWritesTheModelOnceTheWaitIsOver) {
  auto* box = new TKeshCheckBox(Form);
  auto* bar = new TKeshTrackBar(Form);
  auto* led = new TKeshVRCheckLED(Form);
  auto* memo = new TKeshMemo(Form);
  auto* edit = new TKeshEdit(Form);
  auto* other = new QLineEdit(Form);
  Bind(box->GetKeshController(), Link.get(), "Devices[1].Enabled");
  Bind(bar->GetKeshController(), Link.get(), "Level");
  Bind(led->GetKeshController(), Link.get(), "Level");
  Bind(memo->GetKeshController(), Link.get(), "Devices[0].Name");
  Bind(edit->GetKeshController(), Link.get(), "Company");
  // These three would otherwise hold their input back. The check box writes on change without
  // being told, and the edit is left to write on exit, which its case below relies on.
  for (TKeshStringController* controller :
       {bar->GetKeshController(), led->GetKeshController(), memo->GetKeshController()})
    controller->UpdateMode = umChange;
  Level->SetValue(255);
  LoadKeshControls(Form);
  ShowForm();
  Focus(edit);
  edit->selectAll();
  // Leaves typed but unwritten text in the focused edit. It waits there through the first four
  // cases, until the last one moves the focus away.
  QTest::keyClicks(edit, "Zarn");

  // The order matters, as the bar and the lamp work on the same level: it goes from 255 to 127 and
  // then to 0. Each Written condition is therefore still false when its case begins.
  const struct {
    const char* Name;
    std::function<void()> Change;
    std::function<bool()> Written;
  } cases[] = {
      {"a box ticked", [&] { box->setChecked(true); }, [&] { return B->Enabled->GetValue(); }},
      {"a bar moved", [&] { bar->setValue(50); }, [&] { return Level->GetValue() == 127; }},
      {"a lamp lit", [&] { led->setChecked(true); }, [&] { return Level->GetValue() == 0; }},
      {"a memo's text set", [&] { memo->setPlainText("Hall"); },
       [&] { return A->Name->GetAsString() == "Hall"; }},
      {"an edit left", [&] { other->setFocus(Qt::OtherFocusReason); },
       [&] { return Unit->Company->GetAsString() == "Zarn"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectItsStepRunsOnceTheWaitIsOver(c.Change, c.Written);
  }
  EXPECT_TRUE(Errors.empty());
}

// The same wait may bring the model's own change of what Qt changed in a bound control: the
// control then shows the model's value, and the write put off for after the wait writes nothing
// back as the installer's input.
TEST_F(BoundControls, AValueTheModelShowsLaterInTheSameWaitIsNotWrittenBackAsInput) {
  auto* box = new TKeshCheckBox(Form);
  auto* bar = new TKeshTrackBar(Form);
  auto* led = new TKeshVRCheckLED(Form);
  auto* list = new TKeshListBox(Form);
  Bind(box->GetKeshController(), Link.get(), "Devices[1].Enabled");
  Bind(bar->GetKeshController(), Link.get(), "Level");
  Bind(led->GetKeshController(), Link.get(), "Level");
  Bind(list->GetKeshListController(), Link.get(), "Devices");
  // Input stays unwritten until the control is left: what the step took as input shows.
  for (TKeshExpressionController* controller : std::initializer_list<TKeshExpressionController*>{
           box->GetKeshController(), bar->GetKeshController(), led->GetKeshController()})
    controller->UpdateMode = umExit;
  // The list shows no row once the model says so: its current item then stands unshown.
  bool listNone = false;
  // Captures the flag by reference, so the answer is read afresh at each refill.
  list->OnAddItem = [&listNone](TKeshListBox*, TKeshElement*, const std::string&, bool& allow) {
    allow = !listNone;
  };
  Level->SetValue(255);
  LoadKeshControls(Form);
  ShowForm();
  TKeshHandle* current = list->GetKeshListController()->GetHandle();
  // The list case below recognises an unwanted write by the handle having left index 0, so it has
  // to start there.
  ASSERT_EQ(current->GetItemIndex(), 0);

  const struct {
    const char* Name;
    std::function<void()> Change;  // Qt's
    std::function<void()> Model;   // the model's, later in the same wait
    std::function<bool()> Taken;   // the model's value written back as input
    std::function<bool()> Shown;
  } cases[] = {
      {"a box ticked", [&] { box->setChecked(true); }, [&] { B->Enabled->SetValue(true); },
       [&] { return box->GetKeshController()->IsDirty(); },
       [&] { return box->isChecked() && B->Enabled->GetValue(); }},
      {"a bar moved", [&] { bar->setValue(50); }, [&] { Level->SetValue(200); },
       [&] { return bar->GetKeshController()->IsDirty(); },
       [&] { return Level->GetValue() == 200; }},
      {"a lamp lit", [&] { led->setChecked(true); }, [&] { Level->SetValue(5); },
       [&] { return led->GetKeshController()->IsDirty(); },
       [&] { return !led->isChecked() && Level->GetValue() == 5; }},
      {"a list's row selected", [&] { list->setCurrentRow(1); },
       [&] {
         // The flag comes first because adding the device is what refills the list. The refill
         // then admits no row, while the handle must not take over the row Qt had selected.
         listNone = true;
         Unit->Devices->Add(New<TDevice>(Ws.get()));
       },
       [&] { return current->GetItemIndex() != 0; }, [&] { return list->count() == 0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    bool changed = false;
    // Queued, not called directly, so that both changes run from the event loop inside the wait
    // below: first Qt's, then the model's.
    QMetaObject::invokeMethod(
        qApp,
        [&] {
          c.Change();
          c.Model();
          changed = true;
        },
        Qt::QueuedConnection);
    plat::ProcessMessagesWhileWaiting("DBGet 254/56/1 TagName");
    // Proves that the wait really handled the queued step; otherwise the checks below would pass
    // without anything having happened.
    ASSERT_TRUE(changed);
    bool over = false;
    // A check straight after the wait could pass merely because a postponed write had not come
    // yet. The test goes on only when a step put off in the same way has run.
    AfterWork(Form, [&] { over = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return over; }));
    EXPECT_FALSE(c.Taken()) << "the model's value was taken as input";
    EXPECT_TRUE(c.Shown());
  }
  EXPECT_TRUE(Errors.empty());
}
