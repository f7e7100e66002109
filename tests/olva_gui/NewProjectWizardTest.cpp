// The new-project wizard against the gateway simulator holding the demonstration project and
// a bus project that must be upgraded first: its pages and buttons, the rules of Next and
// Finish, the word library and its template, the project it makes, and the ways to it from
// the main window and the start page.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>
#include <vector>

#include "DialogText.h"
#include "support/QaldoTestSupport.h"
#include "kel_common/Kel_FileDialogs.h"
#include "kel_common/Kel_Strings.h"
#include "keshgui/Kel_TKeshComboBox.h"
#include "keshgui/ModalSeam.h"
#include "olva/gui/TMainForm.h"
#include "olva/gui/TNewProjectWizard.h"
#include "olva/gui/TStartUpForm.h"
#include "olva/gui/TWupfrmButtons.h"
#include "olva/gui/TfrmTreeForm.h"
#include "olva/model/Kel_FirmwareDomain.h"
#include "olva/model/OlvaPreferences.h"
#include "olva/model/TdornFirmwareEntities.h"
#include "olva/model/TdornFirmwareLibrary.h"
#include "olva/model/TdornFirmwareUnit.h"
#include "olva/project/TTagFacadeAccess.h"
#include "olva/project/TdmResources.h"
#include "platform/Environment.h"
#include "platform/Messages.h"
#include "support/ChangeInsideAWait.h"
#include "support/TempFolder.h"
#include "tagfacade/TagApi.h"

namespace fs = std::filesystem;

namespace {

// The folder of the test program, where the build puts the program folder's files.
std::string ProgramData() {
  // The result has no trailing slash, so callers add their own: "/opt/t/prog" gives "/opt/t".
  const std::string path = plat::ExecutablePath();
  return path.substr(0, path.find_last_of('/'));
}

// Drops the shortcut marks so that captions can be compared with plain answers: "&Next >" becomes
// "Next >".
std::string Plain(const QString& caption) { return QString(caption).remove('&').toStdString(); }

// A super user as typed on the last page.
struct TSuperUser {
  // The defaults satisfy the rule of Finish (a name, an ID, a passcode of four digits), so a test
  // that does not care about the user can pass {}.
  std::string Name = "Sam Super";
  std::string ID = "12";
  std::string Passcode = "4321";
};

}  // namespace

// Runs the main form against a simulator started for the test. A test sets Drive, Answers and
// ChosenFiles first and then triggers an action. Dialogs opened by that action come to Answer,
// which hands wizards to Drive and presses the next queued button in the others. The checks after
// the action read Wizards, Shown and the form.
class TNewProjectWizardTest : public TTempFolderTest {
 protected:
  // The order of these three matters: the form uses the data module, which works through the
  // connection to the server. Members are destroyed in reverse, the same order TearDown uses.
  std::unique_ptr<qtest::TSimServer> Server;
  TOwned<TdmResources> DataModule;
  std::unique_ptr<TMainForm> Form;
  // What the other dialogs said, and the captions of the buttons to press in turn.
  std::vector<std::string> Shown;
  // When this is empty, a dialog is recorded in Shown and left without a button pressed.
  std::deque<std::string> Answers;
  // The names the file choosers choose in turn (empty: cancelled).
  std::deque<std::string> ChosenFiles;
  // Acts on each wizard shown, as the user would; none: the wizard is closed unanswered.
  std::function<void(TNewProjectWizard&)> Drive;
  // Counts the wizards that reach Answer as modal dialogs. Those a test constructs itself are not
  // included.
  int Wizards = 0;

  void SetUp() override {
    // The base comes first because it provides Dir, which the environment variable and the copied
    // files below need.
    TTempFolderTest::SetUp();
    setenv("OLVA_HOME", Dir.c_str(), 1);
    // Two word libraries but just one template of a library's name. The female library has none,
    // which leaves Default.TDF to fall back on.
    for (const char* name :
         {"Default.TDF", "English Male.TDF", "English Male.vlf", "English Female.vlf"})
      fs::copy_file(ProgramData() + "/" + name, Dir + "/" + name);
    std::string fixture = ReadFile(ProgramData() + "/qaldo-demo.xml");
    // Inserting before the last closing tag puts OLD inside the root element, after the
    // demonstration project.
    fixture.insert(fixture.rfind("</qaldo-sim>"),
                   "<project name=\"OLD\" needs-transform=\"yes\"/>\n");
    Server = std::make_unique<qtest::TSimServer>(sim::ServerConfig{}, fixture);
    // The port is known once the server runs, and it has to be set before TagConnect uses it.
    SetGatewayPort(Server->Port());
    TagSetHost("127.0.0.1");
    TagConnect();
    // A failed ASSERT leaves SetUp here with DataModule and Form still null. TearDown copes with
    // that, since resetting an empty pointer does nothing.
    ASSERT_TRUE(TagIsConnected());
    DataModule = MakeOwned<TdmResources>(std::make_unique<TTagFacadeAccess>());
    SetModalAnswerer([this](QDialog& dialog) { Answer(dialog); });
    // Returning false means the chooser was cancelled. That happens both when no name is queued
    // and when the queued name is empty, but the empty one is used up.
    SetFileDialogHook([this](TFileDialogRequest& request) {
      if (ChosenFiles.empty()) return false;
      request.FileName = ChosenFiles.front();
      ChosenFiles.pop_front();
      return !request.FileName.empty();
    });
    Form = std::make_unique<TMainForm>(DataModule.get());
  }
  void TearDown() override {
    // Takes things down in the reverse of their making: the form before the data module it points
    // to, and the connection before its server. The two hooks capture this fixture, so they must
    // be cleared before it goes.
    Form.reset();
    DataModule.reset();
    TagDisconnect();
    Server.reset();
    SetFileDialogHook(nullptr);
    SetModalAnswerer(nullptr);
    unsetenv("OLVA_HOME");
    TTempFolderTest::TearDown();
  }

  void Answer(QDialog& dialog) {
    // A wizard is handled first and returns early, so it neither adds to Shown nor uses up an
    // answer.
    if (auto* wizard = dynamic_cast<TNewProjectWizard*>(&dialog)) {
      ++Wizards;
      if (Drive) Drive(*wizard);
      return;
    }
    // Recorded before the check for answers, so that an unexpected dialog still shows up in a test
    // that expects Shown to be empty.
    Shown.push_back(DialogText(dialog));
    if (Answers.empty()) return;
    const std::string answer = Answers.front();
    Answers.pop_front();
    // Hidden buttons are passed over, since a dialog may hold a button of the same caption that
    // the user cannot see. Finding no match is reported as a failure with the dialog's text.
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
      if (button->isVisible() && Plain(button->text()) == answer) return button->click();
    ADD_FAILURE() << "no button " << answer << " in: " << DialogText(dialog);
  }

  // Insists that the button could be clicked by a user, because click() on a disabled button does
  // nothing and the test would go on from the wrong page. A failed ASSERT leaves just this
  // function, not the caller.
  static void Click(TNewProjectWizard& wizard, QWizard::WizardButton which) {
    QAbstractButton* button = wizard.button(which);
    ASSERT_TRUE(button->isVisible() && button->isEnabled()) << Plain(button->text());
    button->click();
  }
  // Chooses the bus project in the box as a click in its list does.
  static void ChooseProject(TNewProjectWizard& wizard, const std::string& name) {
    TKeshComboBox* combo = wizard.ZarnProjectComboBox;
    // The list is filled first so that findText has rows to search. It gives -1 for an unknown
    // name, which the ASSERT catches before the index is set.
    combo->FillItems();
    const int row = combo->findText(QString::fromStdString(name));
    ASSERT_GE(row, 0) << name;
    combo->setCurrentIndex(row);
    combo->SelectCurrent();
  }
  static void TypeSuperUser(TNewProjectWizard& wizard, const TSuperUser& user) {
    wizard.UserNameEditBox->setText(QString::fromStdString(user.Name));
    wizard.UserIDEditBox->setText(QString::fromStdString(user.ID));
    wizard.UserPasswordEditBox->setText(QString::fromStdString(user.Passcode));
  }
  // Every page passed with DEMO, the country of the code and the user, then Finish.
  void DriveToFinish(const std::string& countryCode = "9c", const TSuperUser& user = {}) {
    // The code and the user are captured by value because the lambda runs later, inside New, when
    // the parameters of DriveToFinish are gone.
    Drive = [countryCode, user](TNewProjectWizard& wizard) {
      Click(wizard, QWizard::NextButton);
      ChooseProject(wizard, "DEMO");
      Click(wizard, QWizard::NextButton);
      // The country is found by its code, kept as the item's data, and not by the name shown in
      // the box.
      wizard.CountyComboBox->setCurrentIndex(
          wizard.CountyComboBox->findData(QString::fromStdString(countryCode)));
      Click(wizard, QWizard::NextButton);
      TypeSuperUser(wizard, user);
      Click(wizard, QWizard::FinishButton);
    };
  }
  void New() {
    // Refreshes the enabled state first, since triggering a disabled action does nothing. The
    // wizard runs and closes within trigger(), so callers can check the outcome as soon as New
    // returns.
    Form->UpdateActions();
    Form->aNew->trigger();
  }
  // Gives an empty string when there is no tree form or no page in it, so that a comparison fails
  // instead of crashing.
  std::string PageClass() const {
    TfrmTreeForm* tree = Form->GetTreeForm();
    return tree && tree->GetPage() ? tree->GetPage()->PageClassName() : std::string();
  }
  // Asks the data module, not the wizard's box, so it tells which bus project is really current.
  // Empty means none.
  std::string Demo() const {
    TKeshObject* project = DataModule->GetCurrentProject();
    return project ? project->GetAsString() : std::string();
  }
};

TEST_F(TNewProjectWizardTest, ShowsItsFourPagesWithTheirButtonsAndHelp) {
  std::vector<int> helped;
  // The handler refers to a local vector, so it is removed again after New, before that vector
  // goes out of scope.
  SetHelpContextHandler([&](int context) { helped.push_back(context); });
  std::vector<std::string> titles, subTitles;
  Drive = [&](TNewProjectWizard& wizard) {
    EXPECT_EQ(wizard.windowTitle().toStdString(), "Olva");
    EXPECT_EQ(FormHelpContext(&wizard), 11);
    // These are compared with their ampersands, unlike in Answer, so the shortcut letters are
    // checked too.
    const std::pair<QWizard::WizardButton, const char*> captions[] = {
        {QWizard::CustomButton1, "To &Start Page"},
        {QWizard::CustomButton2, "To &Last Page"},
        {QWizard::BackButton, "< &Back"},
        {QWizard::NextButton, "&Next >"},
        {QWizard::FinishButton, "&Finish"},
        {QWizard::CancelButton, "Cancel"},
        {QWizard::HelpButton, "&Help"}};
    for (const auto& [which, caption] : captions)
      EXPECT_EQ(wizard.buttonText(which).toStdString(), caption);
    EXPECT_FALSE(wizard.pixmap(QWizard::LogoPixmap).isNull());
    Click(wizard, QWizard::HelpButton);
    // The start page is already showing, so Next is clicked three times for four pages. DEMO is
    // chosen on the bus project page because the next turn's click needs Next to be enabled.
    // Titles are read after the move, from the page just reached.
    for (int id : wizard.pageIds()) {
      if (id != wizard.startId()) Click(wizard, QWizard::NextButton);
      if (id == npZarnProject) ChooseProject(wizard, "DEMO");
      titles.push_back(wizard.currentPage()->title().toStdString());
      subTitles.push_back(wizard.currentPage()->subTitle().toStdString());
    }
    // The last page: Back, Finish (off until a user is given) and Cancel.
    EXPECT_EQ(wizard.currentPage(), wizard.SuperUserPage);
    EXPECT_TRUE(wizard.button(QWizard::BackButton)->isVisible());
    EXPECT_TRUE(wizard.button(QWizard::FinishButton)->isVisible());
    EXPECT_FALSE(wizard.button(QWizard::FinishButton)->isEnabled());
    EXPECT_FALSE(wizard.button(QWizard::NextButton)->isVisible());
    EXPECT_FALSE(wizard.button(QWizard::HelpButton)->isVisible());
    Click(wizard, QWizard::CancelButton);
  };
  New();
  SetHelpContextHandler(nullptr);
  EXPECT_EQ(Wizards, 1);
  EXPECT_EQ(helped, std::vector<int>{11});
  EXPECT_EQ(titles,
            (std::vector<std::string>{"Welcome to the new Olva project wizard",
                                      "What Zarn project do you want to use?",
                                      "Where will the Zarn Telephone Interface be installed?",
                                      "Who will have \"super user\" access rights?"}));
  EXPECT_EQ(subTitles,
            (std::vector<std::string>{
                "This wizard will step you thru the process of creating a new Olva project file.",
                "Select Zarn project to use. This provides the names for all applications and "
                "groups when configuring devices.",
                "Select the region where the Telphone Interface will be installed. This "
                "information is used to correctly configure the unit to suit local "
                "telecommunication regulations.",
                "Enter super user details. The super user has the ability to dial in and "
                "perform all operations within the unit. More users can be added once the Olva "
                "project is created."}));
}

TEST_F(TNewProjectWizardTest, NextNeedsABusProjectAndOneToUpgradeIsRefused) {
  // Lives outside the lambda, which runs twice in this test. It is cleared on each run so that the
  // rows do not pile up.
  std::vector<std::string> listed;
  Drive = [&](TNewProjectWizard& wizard) {
    Click(wizard, QWizard::NextButton);
    QAbstractButton* next = wizard.button(QWizard::NextButton);
    // The same steps serve both runs. In the first, nothing is current: Next is off and the box
    // ends at -1. In the second, DEMO is current: Next is on and the box returns to row 0, where
    // DEMO stands.
    const std::string before = Demo();
    const bool current = !before.empty();
    EXPECT_EQ(next->isEnabled(), current);
    wizard.ZarnProjectComboBox->FillItems();
    listed.clear();
    for (int row = 0; row < wizard.ZarnProjectComboBox->count(); ++row)
      listed.push_back(wizard.ZarnProjectComboBox->itemText(row).toStdString());
    // Refused: the project current before stays, and the box shows it or nothing.
    ChooseProject(wizard, "OLD");
    EXPECT_EQ(Demo(), before);
    EXPECT_EQ(wizard.ZarnProjectComboBox->currentIndex(), current ? 0 : -1);
    EXPECT_EQ(next->isEnabled(), current);
    ChooseProject(wizard, "DEMO");
    EXPECT_TRUE(next->isEnabled());
    Click(wizard, QWizard::CancelButton);
  };
  New();
  EXPECT_EQ(listed, (std::vector<std::string>{"DEMO", "OLD"}));
  // One message came from choosing OLD and none from choosing DEMO.
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_NE(Shown[0].find("OLD"), std::string::npos) << Shown[0];
  // Cancelling the wizard does not undo the choice of bus project, which is what the second run
  // relies on.
  EXPECT_EQ(Demo(), "DEMO");

  // With DEMO current, Next is on from the start and a refused project leaves it on.
  New();
  EXPECT_EQ(Wizards, 2);
  // Shown keeps the first run's message, so two entries mean one more refusal, with the same
  // words.
  EXPECT_EQ(Shown.size(), 2u);
  EXPECT_EQ(Shown[0], Shown[1]);
}

// The bus project chosen and the page changed as Qt may change them inside a wait (a call
// posted before a gateway wait) enable and lay out the wizard's buttons once the wait is over.
TEST_F(TNewProjectWizardTest, AChangeQtMakesInsideAWaitSetsTheButtonsOnceTheWaitIsOver) {
  Drive = [&](TNewProjectWizard& wizard) {
    Click(wizard, QWizard::NextButton);
    // Change is what happens inside the wait, and StepRan tells whether the buttons have followed.
    // The order of the cases matters: the second moves on from the bus project page, where the
    // first has just chosen DEMO.
    const struct {
      const char* Name;
      std::function<void()> Change;
      std::function<bool()> StepRan;
    } cases[] = {
        {"Next follows the bus project chosen",
         [&] {
           TKeshComboBox* combo = wizard.ZarnProjectComboBox;
           combo->FillItems();
           combo->setCurrentIndex(combo->findText("DEMO"));
           combo->SelectCurrent();
         },
         [&] { return wizard.button(QWizard::NextButton)->isEnabled(); }},
        {"the last page shows Finish",
         [&] {
           while (wizard.currentId() != npSuperUser) wizard.next();
         },
         [&] { return wizard.button(QWizard::FinishButton)->isVisible(); }},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.Name);
      ExpectItsStepRunsOnceTheWaitIsOver(c.Change, c.StepRan);
    }
    Click(wizard, QWizard::CancelButton);
  };
  New();
  EXPECT_EQ(Wizards, 1);
}

TEST_F(TNewProjectWizardTest, FinishNeedsANameAnIDAndAPasscodeOfFourDigits) {
  // Constructed here and shown without New, so Drive and the modal answerer play no part. Calling
  // next() moves the pages directly instead of through the button, and the ASSERT confirms that
  // the last page is reached although no bus project was chosen.
  TNewProjectWizard wizard(Form.get());
  wizard.show();
  wizard.next();
  wizard.next();
  wizard.next();
  ASSERT_EQ(wizard.currentPage(), wizard.SuperUserPage);
  QAbstractButton* finish = wizard.button(QWizard::FinishButton);
  struct TCase {
    TSuperUser User;
    bool Enabled;
  };
  // The two accepted cases sit at the ends of the passcode's length, four and eight digits. The
  // refused ones each break one condition: a passcode of three digits, no name, no ID.
  for (const TCase& c : std::vector<TCase>{{{"Sam", "1", "1234"}, true},
                                           {{"Sam", "12345678", "12345678"}, true},
                                           {{"Sam", "1", "123"}, false},
                                           {{"", "1", "1234"}, false},
                                           {{"Sam", "", "1234"}, false}}) {
    TypeSuperUser(wizard, c.User);
    EXPECT_EQ(finish->isEnabled(), c.Enabled)
        << c.User.Name << "/" << c.User.ID << "/" << c.User.Passcode;
  }

  // Letters never stay, typed or pasted, and at most 8 digits do.
  for (QLineEdit* edit : {wizard.UserIDEditBox, wizard.UserPasswordEditBox}) {
    edit->clear();
    // Traced through: typing "1a2" leaves "12", pasting "3b4" appends "34" to make "1234", and
    // typing "56789" adds 5 to 8 and loses the 9 as a ninth digit.
    QTest::keyClicks(edit, "1a2");
    QApplication::clipboard()->setText("3b4");
    edit->paste();
    EXPECT_EQ(edit->text().toStdString(), "1234");
    QTest::keyClicks(edit, "56789");
    EXPECT_EQ(edit->text().toStdString(), "12345678");
  }
  // Text set by the program is filtered too. The two digits left are too few for a passcode, so
  // Finish goes off.
  wizard.UserPasswordEditBox->setText("12x");
  EXPECT_EQ(wizard.UserPasswordEditBox->text().toStdString(), "12");
  EXPECT_FALSE(finish->isEnabled());
  EXPECT_EQ(wizard.UserNameEditBox->maxLength(), 255);
}

TEST_F(TNewProjectWizardTest, CountriesByNameAndTheWordLibraryWithItsTemplate) {
  {
    // The block ends this wizard before the files are renamed. A new wizard is made for each state
    // of the folder that follows.
    TNewProjectWizard wizard(Form.get());
    std::vector<std::string> countries;
    for (int row = 0; row < wizard.CountyComboBox->count(); ++row)
      countries.push_back(wizard.CountyComboBox->itemText(row).toStdString());
    EXPECT_FALSE(countries.empty());
    // Checked with CompareText rather than by byte order. Equal neighbours would pass, since the
    // test is for strictly less.
    EXPECT_TRUE(std::is_sorted(countries.begin(), countries.end(),
                               [](const auto& a, const auto& b) { return CompareText(a, b) < 0; }));
    EXPECT_EQ(wizard.CountyComboBox->currentIndex(), 0);
    EXPECT_EQ(wizard.AudioComboBox->count(), 2);
    EXPECT_EQ(wizard.AudioComboBox->currentText().toStdString(), "English Male");
    // The template goes by the library's name: "English Male" has its own .TDF. "French Female"
    // below has none at that point and gets Default.TDF.
    EXPECT_EQ(wizard.TemplateFileName(), Dir + "/English Male.TDF");
  }
  // The preferred library in another case; without it, the first.
  fs::rename(Dir + "/English Male.vlf", Dir + "/ENGLISH MALE.VLF");
  EXPECT_EQ(TNewProjectWizard(Form.get()).AudioComboBox->currentText().toStdString(),
            "ENGLISH MALE");
  // With the male library removed and the female one renamed, a single library is left and neither
  // of the first names exists any more.
  fs::remove(Dir + "/ENGLISH MALE.VLF");
  fs::rename(Dir + "/English Female.vlf", Dir + "/French Female.vlf");
  {
    TNewProjectWizard wizard(Form.get());
    EXPECT_EQ(wizard.AudioComboBox->count(), 1);
    EXPECT_EQ(wizard.AudioComboBox->currentText().toStdString(), "French Female");
    EXPECT_EQ(wizard.TemplateFileName(), Dir + "/Default.TDF");
  }

  // A template of the library's name (in any case) is the one Finish opens.
  std::string french = ReadFile(Dir + "/Default.TDF");
  // The changed gain marks the copy: reading 170 from the unit proves that the French template was
  // opened, where Default.TDF would give 150. The ASSERT guards the replace below, which throws if
  // the text is not found.
  const std::string gain = "<VoiceGain>150</VoiceGain>";
  ASSERT_NE(french.find(gain), std::string::npos);
  french.replace(french.find(gain), gain.size(), "<VoiceGain>170</VoiceGain>");
  // The temporary stream is destroyed at the end of this statement, so the file is complete before
  // the wizard looks for it.
  std::ofstream(Dir + "/french female.tdf", std::ios::binary) << french;
  DriveToFinish();
  New();
  TdornFirmwareUnit* unit = Form->GetFirmwareUnit();
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->GetModemSettings()->VoiceGain->GetValue(), 170);
  ASSERT_NE(unit->GetWordLibrary()->GetAudioLibrary(), nullptr);
  // The library's ID is its file name with the extension, while the box shows the name without it.
  EXPECT_EQ(unit->GetWordLibrary()->GetAudioLibrary()->ID->GetAsString(), "French Female.vlf");
}

TEST_F(TNewProjectWizardTest, FinishMakesAnUntitledModifiedProjectFromTheChoices) {
  // Preferences 0 and 11 are the ones checked below as the installer's name and web site.
  InstallerDefaultPreference(0)->SetValue("Ann Fitter");
  InstallerDefaultPreference(11)->SetValue("fitter.example");
  DriveToFinish("9c", {"Sam Super", "77", "24680"});
  New();
  // Cleared right after the wizard and before the first ASSERT that could leave the test, so the
  // values do not stay behind. The unit must still hold them in the checks below.
  InstallerDefaultPreference(0)->SetValue("");
  InstallerDefaultPreference(11)->SetValue("");
  ASSERT_EQ(Wizards, 1);
  TdornFirmwareUnit* unit = Form->GetFirmwareUnit();
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(Form->GetProjectTitle(), "Untitled");
  EXPECT_EQ(DataModule->GetFileName(), UntitledProjectName);
  EXPECT_TRUE(Form->IsModified());

  TdornFirmwareModem* modem = unit->GetModemSettings();
  EXPECT_EQ(modem->CountryCode->GetAsString(), "9c");
  EXPECT_EQ(modem->MinimumRingsToAnswer->GetValue(), 2);
  EXPECT_EQ(modem->MaximumRingsToAnswer->GetValue(), 3);
  // The rings for home and away have to lie within the modem's limits of 2 and 3, but either value
  // will do.
  for (TIntegerAttribute* rings : {unit->RingsHome, unit->RingsAway}) {
    EXPECT_GE(rings->GetValue(), 2);
    EXPECT_LE(rings->GetValue(), 3);
  }
  ASSERT_EQ(unit->Users->GetCount(), 1);
  TdornFirmwareUser* user = unit->Users->Item(0);
  EXPECT_EQ(user->UserName->GetAsString(), "Sam Super");
  EXPECT_EQ(user->ID->GetAsString(), "77");
  EXPECT_EQ(user->Password->GetAsString(), "24680");
  EXPECT_EQ(user->Profile->GetValue(), upSuper);
  EXPECT_EQ(unit->GetInstaller()->InstallerName->GetAsString(), "Ann Fitter");
  EXPECT_EQ(unit->GetInstaller()->WebSite->GetAsString(), "fitter.example");
  ASSERT_NE(unit->GetWordLibrary()->GetAudioLibrary(), nullptr);
  EXPECT_EQ(unit->GetWordLibrary()->GetAudioLibrary()->Description->GetAsString(), "English Male");
  EXPECT_EQ(Demo(), "DEMO");
  ASSERT_NE(unit->GetCurrentNetwork(), nullptr);
  // Compares pointers: the unit must refer to the very network object that the tag access gives
  // for the current project, not to one of the same name.
  EXPECT_EQ(unit->GetCurrentNetwork(),
            DataModule->GetTagAccess()->GetLocalNetwork(DataModule->GetCurrentProject()));
  EXPECT_EQ(unit->GetCurrentNetwork()->GetAsString(), "Ground Floor (Local Network)");
  EXPECT_TRUE(Shown.empty());

  // Its changes are unsaved: closing asks about them.
  Answers = {"No"};
  Form->UpdateActions();
  Form->aClose->trigger();
  EXPECT_EQ(Shown, std::vector<std::string>{SaveChangesQuestion});
  EXPECT_EQ(Form->GetFirmwareUnit(), nullptr);
}

TEST_F(TNewProjectWizardTest, CancelLeavesTheStartPageAndNewAsksAboutUnsavedChangesFirst) {
  Drive = [](TNewProjectWizard& wizard) {
    Click(wizard, QWizard::NextButton);
    ChooseProject(wizard, "DEMO");
    Click(wizard, QWizard::CancelButton);
  };
  New();
  EXPECT_EQ(Wizards, 1);
  EXPECT_EQ(Form->GetFirmwareUnit(), nullptr);
  EXPECT_EQ(PageClass(), "TStartUpForm");
  EXPECT_FALSE(Form->IsModified());

  DriveToFinish();
  New();
  ASSERT_NE(Form->GetFirmwareUnit(), nullptr);
  // Yes, and the save dialog cancelled: no wizard, the project and its changes kept.
  Answers = {"Yes"};
  ChosenFiles = {""};
  New();
  EXPECT_EQ(Wizards, 2);
  EXPECT_EQ(Shown, std::vector<std::string>{SaveChangesQuestion});
  EXPECT_NE(Form->GetFirmwareUnit(), nullptr);
  EXPECT_TRUE(Form->IsModified());
  // No: the wizard follows.
  Drive = nullptr;
  Answers = {"No"};
  New();
  EXPECT_EQ(Wizards, 3);
  EXPECT_EQ(Form->GetFirmwareUnit(), nullptr);
  EXPECT_FALSE(Form->IsModified());
}

// Escape does what Cancel does, wherever the installer's focus is, the bus project list
// among them.
TEST_F(TNewProjectWizardTest, EscapeInAnyControlIsCancel) {
  // Each function walks the wizard to its place and returns the control that gets the key.
  const std::vector<std::pair<const char*, std::function<QWidget*(TNewProjectWizard&)>>> places = {
      {"the bus project list",
       [](TNewProjectWizard& wizard) -> QWidget* {
         Click(wizard, QWizard::NextButton);
         return wizard.ZarnProjectComboBox;
       }},
      {"the user name",
       [](TNewProjectWizard& wizard) -> QWidget* {
         Click(wizard, QWizard::NextButton);
         ChooseProject(wizard, "DEMO");
         Click(wizard, QWizard::NextButton);
         // This second Next passes the country page, whose preselected country is enough to go on.
         Click(wizard, QWizard::NextButton);
         return wizard.UserNameEditBox;
       }},
  };
  for (const auto& [where, reach] : places) {
    SCOPED_TRACE(where);
    bool closed = false;
    // The init-capture makes a copy with a name of its own, since C++17 does not let a lambda
    // capture a structured binding directly.
    Drive = [&, reach = reach](TNewProjectWizard& wizard) {
      QTest::keyClick(reach(wizard), Qt::Key_Escape);
      // Read while the wizard still exists. The lambda can just report it, and the check follows
      // after New.
      closed = !wizard.isVisible();
    };
    New();
    EXPECT_TRUE(closed);
    EXPECT_EQ(Form->GetFirmwareUnit(), nullptr);
    EXPECT_EQ(PageClass(), "TStartUpForm");
  }
}

TEST_F(TNewProjectWizardTest, TheFileMenuAndTheStartPageRunTheWizard) {
  EXPECT_TRUE(Form->mnuFile->actions().contains(Form->aNew));
  New();
  EXPECT_EQ(Wizards, 1);
  // The unanswered wizard made no project, so the start page is still in the tree form.
  auto* page = dynamic_cast<TStartUpForm*>(Form->GetTreeForm()->GetPage());
  ASSERT_NE(page, nullptr);
  page->HTMLViewerHotSpotClick("action:NewProject");
  // The timer's handler is called directly instead of waiting for the timer. The rounds below then
  // serve both the Qt events and the platform's messages, so that whatever was posted through
  // either gets its turn.
  page->ActionTriggerTimer();
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    plat::ProcessMessages();
  }
  EXPECT_EQ(Wizards, 2);
}

TEST_F(TNewProjectWizardTest, AMadeProjectSavedAndReopenedNamesItsBusProjectAndHoldsTheSuperUser) {
  DriveToFinish();
  New();
  const std::string path = Dir + "/Site.olv";
  // The file hook hands this path to the save dialog and removes it from the queue.
  ChosenFiles = {path};
  Form->UpdateActions();
  Form->aSaveToFile->trigger();
  ASSERT_TRUE(fs::exists(path));
  EXPECT_FALSE(Form->IsModified());
  // Refreshed again because saving has changed the form's state. Closing now asks nothing, which
  // the empty Shown at the end confirms.
  Form->UpdateActions();
  Form->aClose->trigger();
  ASSERT_EQ(Form->GetFirmwareUnit(), nullptr);

  const std::string text = ReadFile(path);
  // The file itself must name the bus project, as reopening has just the path to go by.
  EXPECT_NE(text.find("<workspace type=\"TAGDB\""), std::string::npos);
  EXPECT_NE(text.find("id=\"DEMO\""), std::string::npos);
  ASSERT_TRUE(Form->OpenProject(path));
  TdornFirmwareUnit* unit = Form->GetFirmwareUnit();
  ASSERT_EQ(unit->Users->GetCount(), 1);
  EXPECT_EQ(unit->Users->Item(0)->UserName->GetAsString(), "Sam Super");
  // The profile has to survive the round trip along with the name, or the reopened project would
  // have no super user.
  EXPECT_EQ(unit->Users->Item(0)->Profile->GetValue(), upSuper);
  EXPECT_EQ(Demo(), "DEMO");
  ASSERT_NE(unit->GetCurrentNetwork(), nullptr);
  EXPECT_EQ(unit->GetCurrentNetwork()->GetAsString(), "Ground Floor (Local Network)");
  EXPECT_TRUE(Shown.empty());
}
