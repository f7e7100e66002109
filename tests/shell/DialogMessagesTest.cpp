/*
 * Checks the catalogue of numbered dialog messages twice over: as registrations in the shared
 * ErrorManager and as the dialogs a user would meet. A table of samples is looked up by number and
 * compared setting by setting, and another test fixes the order of the catalogue and its behaviour
 * when started again. The catalogue must be registered before the first test, because the lookups
 * do not register it. For the dialogs, an answerer set beforehand clicks the buttons, so that Show
 * and ShowError come back with an answer.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <string>
#include <vector>

#include "kel_common/Kel_Dialogs.h"
#include "keshgui/Kel_TfrmError.h"
#include "keshgui/ModalSeam.h"
#include "shell/Kel_DialogMessages.h"

namespace {

using Strings = std::vector<std::string>;

// One registration as the manager must hold it. There is no field for the title, because it must
// be empty for every sample.
struct Sample {
  int32_t Number;
  uint8_t Type;
  // Equal to Number in the samples except for 22946, which points to context 22945.
  int32_t HelpContext;
  Strings Buttons;
  Strings Details;
  bool AllowDontAsk;
  // Is 1 for 2150, the same answer its OK button gives, and -1 for the other samples.
  // DefaultButton is compared with it too.
  int32_t FixedAnswer;
  Strings Params;
  std::string Text;  // formatted with Params
};

// Defined above the table because objects of one file are initialised in the order of their
// definition, and two sample texts are built from it.
const std::string Site = MakerWebAddress;

// Texts are compared character by character, so double blanks and \r\n belong to the expectation.
// Numbers 1044 and 1045 ask the same question, but only 1045 offers Cancel; 2067 gets its whole
// text from its parameter.
const Sample Samples[] = {
    {2271,
     dtError,
     2271,
     {},
     {},
     false,
     -1,
     {"Network"},
     "Cannot create a new Network.  All available addresses are in use."},
    {2056,
     dtInformation,
     2056,
     {},
     {"Specify the addresses of any known Nbxs"},
     false,
     -1,
     {},
     "No Nbxs were found when the Network was scanned"},
    {2150, dtInformation, 2150, {"OK"}, {}, true, 1, {}, "Serial Number was successfully scanned"},
    {1044,
     dtConfirmation,
     1044,
     {"Yes", "No"},
     {},
     true,
     -1,
     {},
     "Some groups do not exist on this application.  Create the missing groups?"},
    {1045,
     dtConfirmation,
     1045,
     {"Yes", "No", "Cancel"},
     {},
     true,
     -1,
     {},
     "Some groups do not exist on this application.  Create the missing groups?"},
    {2054,
     dtConfirmation,
     2054,
     {"Yes", "No"},
     {"All Groups on this Network will be deleted",
      "All Applications on this Network will be deleted"},
     false,
     -1,
     {"North"},
     "Are you sure you want to delete network 'North'?"},
    {2003,
     dtConfirmation,
     2003,
     {"Name Group", "Re-use Group", "Rollback Units"},
     {"Name the Group that you just learned", "Re-use the name of an existing Group",
      "Rollback Units to what they were before Learn"},
     false,
     -1,
     {},
     "Learn Mode has ended. Do you want to"},
    {3157,
     dtConfirmation,
     3157,
     {"Yes", "Yes To All", "No", "No To All", "Cancel"},
     {},
     false,
     -1,
     {"Main"},
     "Project \"Main\" already exists. Overwrite?"},
    {3160,
     dtWarning,
     3160,
     {"Yes", "No"},
     {},
     false,
     -1,
     {"Hall", "DMX4"},
     "Project Hall contains the following unsupported in V2 \r\nunit types: DMX4.\r\n"
     "Units of these types cannot be exported.\r\n         Export project anyway?"},
    {20029,
     dtWarning,
     20029,
     {"Yes", "No"},
     {},
     false,
     -1,
     {"Keypad at 12"},
     "Are you sure you want to reset this unit back to its factory default settings?  \r\n\r\n"
     "You must save this unit for the reset to take effect.  \r\n\r\nKeypad at 12"},
    {2245,
     dtError,
     2245,
     {},
     {},
     false,
     -1,
     {"56", "Home", "Lighting"},
     "Application at address 56 has a different name on Network \"Home\".\r\n"
     "Please use the name \"Lighting\" for this Application or change to a different address."},
    {2064,
     dtError,
     2064,
     {},
     {},
     false,
     -1,
     {},
     "The selected Zarn Unit is not supported by this version of Zarn Bavik. \r\n\r\n"
     "Please visit the Quarvel website at " +
         Site + " for an updated version of Zarn Bavik"},
    {20036,
     dtError,
     20036,
     {},
     {},
     false,
     -1,
     {},
     "Unit Specification Invalid, please visit the Kel Website (" + Site +
         ") for an updated version of this software"},
    {20043,
     dtError,
     20043,
     {},
     {},
     false,
     -1,
     {},
     "Unit Failed to Load due to a specification parsing error"},
    {2067,
     dtWarning,
     2067,
     {"OK", "Cancel"},
     {},
     true,
     -1,
     {"Discard the scan?"},
     "Discard the scan?"},
    {20041,
     dtConfirmation,
     20041,
     {},
     {},
     false,
     -1,
     {},
     "Network is currently locked, most likely due to a failed operation.  Remove this lock and "
     "continue?"},
    {22946,
     dtError,
     22945,
     {},
     {"A Software Firewall may be preventing Bavik launching Qaldo",
      "Your PC may be quite slow, try the operation again"},
     false,
     -1,
     {},
     "A required component of Bavik, Qaldo, failed to start"},
    {3035,
     dtError,
     3035,
     {"Yes", "Yes To All", "No"},
     {},
     false,
     -1,
     {"DIM8 at address 3"},
     "Updating of Project Name failed for unit DIM8 at address 3.\r\n"
     "Ignore this error and continue?"},
    {23213,
     dtError,
     23213,
     {},
     {"Illegal characters are all characters outside this range: A..Z, a..z, 0..9, _"},
     false,
     -1,
     {"Tag$"},
     "Tag$ contains illegal characters"},
    {6459, dtError, 6459, {}, {}, false, -1, {}, "Trigger Group Action Selector must be selected"},
};

TEST(DialogMessages, RegistrationsCarryTheirSettings) {
  for (const Sample& s : Samples) {
    // Adds the message number to each failure below, which would otherwise not tell which sample
    // it came from.
    SCOPED_TRACE(s.Number);
    TKelError* e = ErrorManager()->FindError(s.Number, false);
    // A missing number ends the whole test, so the samples after it go unchecked; the expectations
    // below let the loop go on.
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->DialogType, s.Type);
    EXPECT_EQ(e->HelpContext, s.HelpContext);
    EXPECT_EQ(e->Buttons, s.Buttons);
    EXPECT_EQ(e->Details, s.Details);
    EXPECT_EQ(e->AllowDontAsk, s.AllowDontAsk);
    EXPECT_EQ(e->FixedAnswer, s.FixedAnswer);
    EXPECT_EQ(e->DefaultButton, s.FixedAnswer);
    EXPECT_TRUE(e->Title.empty());
    // Parameters are used by position: for 2245 the list 56, Home, Lighting must turn up in the
    // text as address, network name and application name.
    EXPECT_EQ(ErrorManager()->FormatMessage(e, s.Params), s.Text);
  }
}

TEST(DialogMessages, AllInTheirOrderAndOnlyOnce) {
  // The modules below the shell register theirs before the catalogue, and errors that other
  // modules register on first use (101000 when an attribute refuses a value) come after it.
  std::vector<int32_t> numbers;
  for (TKelError* e : *ErrorManager()) numbers.push_back(e->Number);
  // 2271 is the first number of the catalogue, so the positions below are counted from it and do
  // not depend on how many entries come before.
  const auto first = std::find(numbers.begin(), numbers.end(), 2271);
  // Guards the indexing below. If 2271 is not found the distance is 0 and the test stops here;
  // with 135 entries, first[134] is the last one that may be read for certain. More entries may
  // follow.
  ASSERT_GE(numbers.end() - first, 135);
  EXPECT_EQ(first[1], 2201);
  EXPECT_EQ(first[134], 6459);
  EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 2271), 1);
  // A second module start registers nothing; registering again by hand is a duplicate.
  const int before = ErrorManager()->GetCount();
  // The extra start is paired with its finalise and the count is read after both, so the pair may
  // neither add entries nor remove those of the running module.
  InitialiseDialogMessages();
  FinaliseDialogMessages();
  EXPECT_EQ(ErrorManager()->GetCount(), before);
  EXPECT_THROW(RegisterDialogMessages(), EKelErrorManagerDuplicateError);
}

// The registrations as the user meets them, through the error dialog.
class DialogMessagesShown : public ::testing::Test {
 protected:
  // Handlers set by a test can refer to its locals, as the help handler does with its list of
  // contexts, so they must not stay for the next test.
  void TearDown() override {
    SetModalAnswerer(nullptr);
    SetHelpContextHandler(nullptr);
  }
  // Answers every dialog with the action and counts the dialogs.
  void Answer(std::function<void(TfrmError&)> act) {
    // The action is copied into the handler, so the caller may pass a temporary. The cast to a
    // reference throws for a dialog that is not a TfrmError, so no other dialog gets answered
    // unnoticed.
    SetModalAnswerer([this, act](QDialog& d) {
      ++Dialogs;
      act(dynamic_cast<TfrmError&>(d));
    });
  }
  // Starts from 0 in each test, because the test library makes a new fixture object for every one.
  int Dialogs = 0;
};

TEST_F(DialogMessagesShown, ErrorWithParameterKeepsItsBlanks) {
  QString caption, title, text;
  // The texts are copied while the dialog is open, so the checks after ShowError do not depend on
  // the form still being there.
  Answer([&](TfrmError& f) {
    caption = f.windowTitle();
    title = f.lblTitle->text();
    text = f.lblMessage->text();
    EXPECT_FALSE(f.imgIcon->pixmap().isNull());
    // 2271 registers no buttons of its own, yet the dialog still offers btn1, whose click gives
    // the answer 1.
    f.btn1->click();
  });
  EXPECT_EQ(ErrorManager()->ShowError(2271, {"Network"}), 1);
  EXPECT_EQ(caption, "Error - 2271");
  // The registration has an empty title, so this heading comes from the dialog's side.
  EXPECT_EQ(title, "An error has occurred");
  EXPECT_EQ(text, "Cannot create a new Network.  All available addresses are in use.");
}

TEST_F(DialogMessagesShown, SerialNumberScannedCanBeSilenced) {
  Answer([](TfrmError& f) {
    EXPECT_EQ(f.btn1->text(), "OK");
    EXPECT_TRUE(f.chkDontAsk->isVisible());
    EXPECT_EQ(f.chkDontAsk->text(), "Don't show me again");
    f.chkDontAsk->setChecked(true);
    f.btn1->click();
  });
  EXPECT_EQ(ErrorManager()->Show(2150), 1);
  // The box ticked in the first dialog silences this second call: it answers 1 without opening
  // anything, which is why the count of dialogs stays at 1.
  EXPECT_EQ(ErrorManager()->Show(2150), 1);
  EXPECT_EQ(Dialogs, 1);
}

TEST_F(DialogMessagesShown, FiveAnswersOfOverwriteProject) {
  const char* buttons[] = {"btn1", "btn2", "btn3", "btn4", "btn5"};
  for (int i = 0; i < 5; ++i) {
    // Set anew in each pass; the reference to i is good because the answerer runs within the
    // ShowError call below.
    Answer([&](TfrmError& f) {
      auto* b = f.findChild<QPushButton*>(buttons[i]);
      // Within the lambda a failed ASSERT leaves only the lambda, not the test.
      ASSERT_NE(b, nullptr);
      EXPECT_TRUE(b->isVisible());
      b->click();
    });
    // The answer is the button's position counted from 1: for i = 3 the click on btn4 must give 4.
    EXPECT_EQ(ErrorManager()->ShowError(3157, {"Main"}), i + 1);
  }
}

TEST_F(DialogMessagesShown, QaldoStartFailureOpensItsHelpContext) {
  std::vector<int> contexts;
  SetHelpContextHandler([&contexts](int context) { contexts.push_back(context); });
  Answer([](TfrmError& f) {
    EXPECT_EQ(f.btn2->text(), "&Help");
    f.btn2->click();
    // Help leaves the dialog open, so a second click is needed to answer it.
    f.btn1->click();
  });
  EXPECT_EQ(ErrorManager()->Show(22946), 1);
  // Exactly one call, with the registered help context 22945 and not the message number 22946.
  EXPECT_EQ(contexts, std::vector<int>{22945});
}

}  // namespace
