// The tip of the day: the main window's nine tips, the showing by itself once the window
// first shows (not with "/notip" nor with tips switched off), the menu item that always
// shows it, the next tip kept per user with its wrap, and tips that name a help topic.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "OlvaGuiFixtures.h"
#include "olva/gui/OlvaStartup.h"
#include "olva/gui/TMainForm.h"
#include "olva/gui/TWupTipOfTheDay.h"
#include "olva/gui/TfrmTipOfTheDay.h"
#include "platform/KeyStore.h"
#include "platform/Messages.h"

namespace {

constexpr const char* TipKey = "Software\\Quarvelco\\Olva\\Tip";

plat::TKeyStore& UserHive() { return plat::TKeyStore::Hive(plat::THive::User); }

std::string Stored(const char* name) { return UserHive().ReadString(TipKey, name); }

}  // namespace

// Runs the main window's tips with a scripted user: every dialog is noted in Showings, handed to
// InDialog if a test has set it, and closed with OK.
class TTipOfTheDayTest : public TOlvaGuiTest {
 protected:
  std::unique_ptr<TMainForm> Form;
  // What each showing showed: the caption, the tip and whether Help was offered.
  struct TShowing {
    std::string Caption, Tip;
    bool Help;
  };
  std::vector<TShowing> Showings;
  // Run inside each showing before it closes.
  std::function<void(TfrmTipOfTheDay&)> InDialog;

  void SetUp() override {
    TOlvaGuiTest::SetUp();
    StateProgramVersion();
    // Both the stored values and the settings in memory outlast a test, so both are cleared before
    // a form is made.
    UserHive().DeleteKey(TipKey);
    TipSettings() = {};
    FormAnswers["frmTipOfTheDay"] = [this](QDialog& dialog) {
      auto& tip = static_cast<TfrmTipOfTheDay&>(dialog);
      // The dialog is noted before InDialog runs, so Showings keeps the tip it opened with, even
      // when the test then clicks Next Tip.
      Showings.push_back({tip.windowTitle().toStdString(), tip.lblTip->text().toStdString(),
                          tip.btnHelp->isEnabled()});
      if (InDialog) InDialog(tip);
      tip.btnOK->click();
    };
  }
  void TearDown() override {
    // The form works on the base fixture's data module through a plain pointer, so it has to go
    // before the base is torn down.
    Form.reset();
    SetProgramVersionStrings({});
    TOlvaGuiTest::TearDown();
  }
  // A new form is built before the assignment destroys an old one. Call CloseForm first when the
  // new form is to start from the settings that the old one writes.
  void MakeForm() { Form = std::make_unique<TMainForm>(DataModule.get()); }
  // Exit: the window goes and the settings are written.
  void CloseForm() { Form.reset(); }
};

TEST_F(TTipOfTheDayTest, TheMainWindowHoldsTheNineTipsInOrder) {
  MakeForm();
  const std::vector<std::string> tips = {
      "You can use the \"Transfer project to unit\" wizard to also extract part of the exisitng "
      "configuration in the DORN. See the help file for more information.",
      "You can load a Olva Project file by double clicking the project file in Windows Explorer.",
      "You can use Dorn Connect to dial into a DORN to remotely program a Zarn intallation.",
      "You can change the Zarn project that a Olva project uses at anytime from then project "
      "screen.",
      "Lighting Device values can be reported as a percentage, raw value or on/off state.",
      "You can vary what a user can do whilst accessing a DORN by changing their profile.",
      "The help file contains usefull hints on how to achieve different things in Olva.",
      "Don't forget to set the date and time in the DORN.",
      "To get a list of the devices you have created. Use the Edit|Copy menu command when the "
      "device list is selected. A list is now on the Windows clipboard ready to be pasted into "
      "your favorite word processor."};
  // The tips are compared letter for letter, so a change to their wording in the program has to be
  // made here too.
  EXPECT_EQ(Form->WupTipOfTheDay->GetStrings(), tips);
  EXPECT_EQ(Form->WupTipOfTheDay->GetKey(), "Software\\Quarvelco\\Olva");
}

TEST_F(TTipOfTheDayTest, ShowsByItselfOnceTheWindowShowsAndFromTheMenuAnyTime) {
  MakeForm();
  QTimer* timer = Form->WupTipOfTheDay->Timer;
  ASSERT_NE(timer, nullptr);
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), 1000);

  // Not before the window shows.
  Form->WupTipOfTheDay->TimerTimer();
  EXPECT_TRUE(Showings.empty());

  Form->show();
  // Nor inside work that waits on the unit or the gateway: the tick is skipped.
  timer->start(0);
  plat::ProcessMessagesWhileWaiting();
  EXPECT_TRUE(Showings.empty());
  Form->WupTipOfTheDay->TimerTimer();
  ASSERT_EQ(Showings.size(), 1u);
  EXPECT_EQ(Showings[0].Caption, "Olva");
  EXPECT_EQ(Showings[0].Tip, Form->WupTipOfTheDay->GetStrings()[0]);
  EXPECT_FALSE(Showings[0].Help);
  EXPECT_TRUE(Form->WupTipOfTheDay->GetShown());
  // The timer is gone after the first showing, so the local pointer must not be used from here on.
  EXPECT_EQ(Form->WupTipOfTheDay->Timer, nullptr);

  Form->mnuTipOfTheDay->trigger();
  ASSERT_EQ(Showings.size(), 2u);
  EXPECT_EQ(Showings[1].Tip, Form->WupTipOfTheDay->GetStrings()[1]);
  EXPECT_TRUE(Shown.empty());
}

TEST_F(TTipOfTheDayTest, NotByItselfWithTheNotipSwitchOrWithTipsSwitchedOff) {
  // The switch counts in either case. It must be in force when the form is made, as that is when
  // the timer is left out; the menu item still shows a tip.
  for (const char* argument : {"/notip", "/NoTip"}) {
    TCommandLine commandLine({argument});
    MakeForm();
    EXPECT_EQ(Form->WupTipOfTheDay->Timer, nullptr) << argument;
    Form->mnuTipOfTheDay->trigger();
    EXPECT_EQ(Showings.size(), 1u) << argument;
    Showings.clear();
    CloseForm();
  }

  UserHive().WriteString(TipKey, "Show", "0");
  MakeForm();
  Form->show();
  Form->WupTipOfTheDay->TimerTimer();
  EXPECT_TRUE(Showings.empty());
  // Unlike with the switch, the timer exists and keeps running here; its tick just shows nothing
  // while tips are off.
  ASSERT_NE(Form->WupTipOfTheDay->Timer, nullptr);
  EXPECT_TRUE(Form->WupTipOfTheDay->Timer->isActive());

  // Checked in a dialog from the menu: tips show at the next start.
  InDialog = [](TfrmTipOfTheDay& tip) {
    EXPECT_FALSE(tip.cbShowTips->isChecked());
    tip.cbShowTips->setChecked(true);
  };
  Form->mnuTipOfTheDay->trigger();
  ASSERT_EQ(Showings.size(), 1u);
  CloseForm();
  EXPECT_EQ(Stored("Show"), "1");
}

TEST_F(TTipOfTheDayTest, TheNextTipIsKeptPerUserAndWrapsAfterTheLast) {
  // Nine tips have the indexes 0 to 8. A stored number past the end, a negative one and a text
  // that is no number start at tip 0, while 4 is taken as it is.
  const std::pair<std::string, int> firstShown[] = {{"12", 0}, {"-3", 0}, {"two", 0}, {"4", 4}};
  for (const auto& [stored, index] : firstShown) {
    UserHive().WriteString(TipKey, "NextTip", stored);
    MakeForm();
    Form->mnuTipOfTheDay->trigger();
    ASSERT_EQ(Showings.size(), 1u) << stored;
    EXPECT_EQ(Showings[0].Tip, Form->WupTipOfTheDay->GetStrings()[index]) << stored;
    Showings.clear();
    CloseForm();
  }

  UserHive().WriteString(TipKey, "NextTip", "8");
  MakeForm();
  Form->mnuTipOfTheDay->trigger();
  EXPECT_EQ(Showings.back().Tip, Form->WupTipOfTheDay->GetStrings()[8]);
  CloseForm();
  // The number is stored unwrapped: after tip 8 it is 9, and the next start turns that into tip 0.
  EXPECT_EQ(Stored("NextTip"), "9");
  MakeForm();
  Form->mnuTipOfTheDay->trigger();
  EXPECT_EQ(Showings.back().Tip, Form->WupTipOfTheDay->GetStrings()[0]);

  // Next Tip goes round as well.
  InDialog = [](TfrmTipOfTheDay& tip) {
    for (int i = 0; i < 9; ++i) tip.btnNextTip->click();
  };
  Form->mnuTipOfTheDay->trigger();
  // This dialog opens with tip 1. Seven clicks lead to tip 8, the eighth to tip 0 and the ninth
  // back to tip 1, so the next one is 2.
  EXPECT_EQ(TipSettings().NextTip, 2);
}

// SetUp deleted the key, so these values can only come from closing the form.
TEST_F(TTipOfTheDayTest, SettingsAreWrittenAtExitAlsoWhenNoTipWasShown) {
  MakeForm();
  CloseForm();
  EXPECT_EQ(Stored("NextTip"), "0");
  EXPECT_EQ(Stored("Show"), "1");
}

TEST_F(TTipOfTheDayTest, ATipThatNamesAKeywordOffersHelpAtIt) {
  std::vector<std::string> keywords;
  // The handler refers to the local list of keywords, so it is taken out again before the test
  // ends.
  SetHelpKeywordHandler([&](const std::string& keyword) { keywords.push_back(keyword); });
  QWidget owner;
  owner.setObjectName("Owner");
  TWupTipOfTheDay tips(&owner);
  // Blank entries are dropped. A word directly after the # is the keyword and is cut from the text
  // shown; with a space after the # there is no keyword and the text stays whole.
  tips.SetStrings({"#Transfer Use the wizard.", "  ", "# text", "", "plain"});
  EXPECT_EQ(tips.GetStrings(),
            (std::vector<std::string>{"#Transfer Use the wizard.", "# text", "plain"}));
  std::vector<TShowing> steps;
  InDialog = [&](TfrmTipOfTheDay& tip) {
    // Help is clicked before Next Tip, while the tip with the keyword is still showing; the two
    // tips that follow have Help disabled.
    tip.btnHelp->click();
    for (int i = 0; i < 2; ++i) {
      tip.btnNextTip->click();
      steps.push_back({{}, tip.lblTip->text().toStdString(), tip.btnHelp->isEnabled()});
    }
  };
  tips.Execute();
  ASSERT_EQ(Showings.size(), 1u);
  EXPECT_EQ(Showings[0].Tip, "Use the wizard.");
  EXPECT_TRUE(Showings[0].Help);
  EXPECT_EQ(keywords, std::vector<std::string>{"Transfer"});
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].Tip, "# text");
  EXPECT_FALSE(steps[0].Help);
  EXPECT_EQ(steps[1].Tip, "plain");
  EXPECT_FALSE(steps[1].Help);
  SetHelpKeywordHandler(nullptr);

  // Without a key of its own, the component's key names its owner and itself.
  tips.Loaded();
  EXPECT_EQ(tips.GetKey(), "Software\\Owner\\WupTipOfTheDay\\Olva");
}
