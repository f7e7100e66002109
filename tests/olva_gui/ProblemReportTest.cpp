// The technical support wizard: opened from the Help menu in report mode, its navigation
// (a report type first, the call stack passed over, Cancel asked about), the information
// grid with and without the user's names, the mail it sends byte for byte, the exception
// mode that sends from its first page, a send that fails or is given up keeping the wizard
// open, and the optional recipients edited and remembered per user.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include "OlvaGuiFixtures.h"
#include "olva/gui/OlvaStartup.h"
#include "olva/gui/TMainForm.h"
#include "olva/gui/TWupfrmButtons.h"
#include "olva/gui/TfrmEmailAddress.h"
#include "olva/gui/TfrmSend.h"
#include "platform/KeyStore.h"
#include "platform/Mail.h"
#include "kel_common/Kel_Preferences.h"
#include "support/UnwritableSettings.h"

namespace {

// Where the wizard remembers the optional recipients. SetUp deletes the key, so each test starts
// without remembered addresses.
constexpr const char* OptionalKey = "SoftWare\\Quarvelco\\Olva\\frmSend";
// The line of 52 dashes drawn below headings and around blocks of the summary.
const std::string Rule(52, '-');

// Stands in for the mailer: the test sets the outcome, and the messages and opened drafts are kept
// for checking.
class TFakeMailer : public plat::IMailer {
 public:
  std::vector<plat::TMailMessage> Sent;
  plat::TMailResult Result = plat::TMailResult::Success;
  std::string Reason;
  plat::TMailResult Send(const plat::TMailMessage& message) override {
    // Recorded whatever the result, so failed and abandoned sends count in Sent as well.
    Sent.push_back(message);
    return Result;
  }
  std::string FailureText() const override { return Reason; }
  std::string DraftFile() const override { return Draft; }
  // Only notes the path; no mail program is started and the file need not exist.
  void OpenDraft(const std::string& path) override { Opened.push_back(path); }
  std::string Draft;  // empty: a mailer that sends by itself
  std::vector<std::string> Opened;
};

// A cell as the summary writes it, padded to 30 characters, and a grid row of two.
std::string Cell(std::string text) {
  // Taking the larger size pads but never cuts: "Olva" gets 26 blanks, while a path of 40
  // characters stays at 40.
  text.resize(std::max<size_t>(text.size(), 30), ' ');
  return text;
}
// Without a value the second cell is 30 blanks, so a heading row is still 60 characters long.
std::string Row(const std::string& key, const std::string& value = {}) {
  return Cell(key) + Cell(value);
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  // The break goes before each line but the first, so the text ends without one: "a" and "b" give
  // "a\r\nb".
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
  return text;
}

std::vector<std::string> ListTexts(const QListWidget* list) {
  std::vector<std::string> texts;
  for (int i = 0; i < list->count(); ++i) texts.push_back(list->item(i)->text().toStdString());
  return texts;
}

// Gives the wizard known version strings, an empty address memory and a recording mailer, so that
// the whole mail can be predicted. What depends on the machine is taken from App.
class TProblemReportTest : public TOlvaGuiTest {
 protected:
  TFakeMailer Mailer;
  TWupApplicationInfo App;

  void SetUp() override {
    TOlvaGuiTest::SetUp();
    SetProgramVersionStrings({{"CompanyName", "Quarvelco"},
                              {"FileVersion", "3.2.0.230"},
                              {"ProductName", "Olva"},
                              {"FirmWareMax", "2.0"}});
    // The member was constructed before the version strings were set, so it is built anew here.
    App = TWupApplicationInfo();
    plat::TKeyStore::Hive(plat::THive::User).DeleteKey(OptionalKey);
    // The program keeps a pointer to this member, so TearDown must take it back before the fixture
    // goes.
    plat::SetMailer(&Mailer);
  }
  void TearDown() override {
    // Undone before the base class tears down, and while Mailer still exists.
    plat::SetMailer(nullptr);
    SetProgramVersionStrings({});
    TOlvaGuiTest::TearDown();
  }

  // The information rows of the test's version strings.
  std::vector<std::string> InfoRows(bool withUser) const {
    // The order is that of the grid and the mail. CompanyName is among the strings set, but has no
    // row.
    std::vector<std::string> rows = {Row("Application Information"),
                                     Row("Title", "Olva"),
                                     Row("ExeName", App.FileName),
                                     Row("FileVersion", "3.2.0.230"),
                                     Row("ProductName", "Olva"),
                                     Row("FirmWareMax", "2.0"),
                                     Row(" ")};
    // The user block brings its own blank row at the end, so leaving it out still leaves one blank
    // row between the other two blocks.
    if (withUser)
      rows.insert(rows.end(),
                  {Row("User Information"), Row("User Name", TWupApplicationInfo::GetUserName()),
                   Row("Computer Name", TWupApplicationInfo::GetComputerName()), Row(" ")});
    rows.insert(rows.end(),
                {Row("Operating System"), Row("Platform ID", App.PlatformName),
                 Row("Major Version", App.MajorVersion), Row("Minor Version", App.MinorVersion),
                 Row("Build", App.BuildNumber)});
    return rows;
  }

  // Pads the cells as the summary does, so InfoRows serves for both grid and mail. Both cells of a
  // row must hold an item, as a missing one would be a null pointer.
  static std::vector<std::string> GridRows(const QTableWidget* grid) {
    std::vector<std::string> rows;
    for (int row = 0; row < grid->rowCount(); ++row)
      rows.push_back(
          Row(grid->item(row, 0)->text().toStdString(), grid->item(row, 1)->text().toStdString()));
    return rows;
  }

  // Goes through the real button, so the wizard's own checks may refuse the step; a disabled
  // button does nothing.
  static void Next(TfrmSend& wizard) { wizard.button(QWizard::NextButton)->click(); }
  // A defect report with the message typed, shown on the summary page.
  static void ToSummary(TfrmSend& wizard, const char* message) {
    // The recipients here are the required ones; the last two arguments, empty for a report, are
    // the call stack and the error message.
    wizard.Prepare({"support@example.org"}, smReport, {}, {}, {});
    wizard.show();
    wizard.restart();
    // Needed before the first Next, which otherwise asks for a type and stays on the first page.
    wizard.rbDefect->setChecked(true);
    // Three steps lead from the welcome page over recipients and information to the message page;
    // the fourth, after typing, reaches the summary.
    for (int i = 0; i < 3; ++i) Next(wizard);
    wizard.memMessage->setPlainText(message);
    Next(wizard);
  }
};

TEST_F(TProblemReportTest, TheHelpMenuOpensTheWizardThatAsksForATypeAndPassesTheCallStack) {
  TCommandLine commandLine({"/NOTIP"});
  TMainForm form(DataModule.get());
  std::vector<int> pages;
  // Claims the wizard by object name, so its own text is not recorded. The message boxes it raises
  // are, and take their answers from the queue.
  FormAnswers["frmSend"] = [&](QDialog& dialog) {
    auto& wizard = static_cast<TfrmSend&>(dialog);
    EXPECT_EQ(ListTexts(wizard.lstMailToRequired), std::vector<std::string>{OlvaSupportAddress()});
    EXPECT_TRUE(wizard.rbDefect->isVisible());
    EXPECT_FALSE(wizard.lblErrorMessage->isVisible());
    for (auto which :
         {QWizard::BackButton, QWizard::NextButton, QWizard::FinishButton, QWizard::CancelButton})
      EXPECT_TRUE(wizard.button(which)->isVisible()) << which;
    EXPECT_FALSE(wizard.button(QWizard::FinishButton)->isEnabled());

    // No type is chosen yet: the box is answered "OK" and the wizard stays on the welcome page.
    Next(wizard);
    pages.push_back(wizard.currentId());
    wizard.rbDefect->setChecked(true);
    for (int i = 0; i < 3; ++i) {
      Next(wizard);
      pages.push_back(wizard.currentId());
    }
    // Back from the message page must land on the information page: the call stack is passed over
    // in this direction too.
    wizard.button(QWizard::BackButton)->click();
    pages.push_back(wizard.currentId());
    Next(wizard);
    Next(wizard);
    pages.push_back(wizard.currentId());
    EXPECT_TRUE(wizard.button(QWizard::FinishButton)->isEnabled());

    // Answered "No", so the wizard stays on the summary page; the second click is answered "Yes"
    // and closes it.
    wizard.button(QWizard::CancelButton)->click();
    EXPECT_TRUE(wizard.isVisible());
    pages.push_back(wizard.currentId());
    wizard.button(QWizard::CancelButton)->click();
    EXPECT_FALSE(wizard.isVisible());
  };
  // In the order of asking: the missing type, then the two Cancel questions.
  Answers = {"OK", "No", "Yes"};
  form.mnuBugReporter->trigger();
  // Recorded after the refused Next, the three steps forward, Back, the two steps to the summary,
  // and the refused Cancel. Had the wizard not been opened, the list would be empty.
  EXPECT_EQ(pages, (std::vector<int>{TfrmSend::WelcomePage, TfrmSend::MailToPage,
                                     TfrmSend::InfoPage, TfrmSend::MessagePage, TfrmSend::InfoPage,
                                     TfrmSend::SummaryPage, TfrmSend::SummaryPage}));
  EXPECT_EQ(Shown,
            (std::vector<std::string>{"Please check a suggestion type before continuing. ",
                                      "Cancel Composing Message?", "Cancel Composing Message?"}));
  EXPECT_TRUE(Mailer.Sent.empty());
}

// Escape asks as Cancel asks: "No" keeps the wizard and what was typed, "Yes" ends it.
TEST_F(TProblemReportTest, EscapeAsksAsCancelDoes) {
  TCommandLine commandLine({"/NOTIP"});
  TMainForm form(DataModule.get());
  std::vector<bool> open;
  FormAnswers["frmSend"] = [&](QDialog& dialog) {
    auto& wizard = static_cast<TfrmSend&>(dialog);
    for (int i = 0; i < 2; ++i) {
      // Sent to the page and not to the wizard: Qt hands a key that a widget ignores on to its
      // parent, which is how Escape gets there when typing.
      QTest::keyClick(wizard.currentPage(), Qt::Key_Escape);
      open.push_back(wizard.isVisible());
    }
  };
  Answers = {"No", "Yes"};
  form.mnuBugReporter->trigger();
  // Open after the first "No", closed after the "Yes".
  EXPECT_EQ(open, (std::vector<bool>{true, false}));
  EXPECT_EQ(Shown,
            (std::vector<std::string>{"Cancel Composing Message?", "Cancel Composing Message?"}));
  EXPECT_TRUE(Mailer.Sent.empty());
}

TEST_F(TProblemReportTest, TheGridAndTheMailHoldTheUsersNamesOnlyWhileAllowed) {
  TfrmSend wizard;
  wizard.Prepare({"support@example.org"}, smReport, {}, {}, {});
  EXPECT_EQ(wizard.sgInfo->horizontalHeaderItem(0)->text().toStdString(), "Key");
  EXPECT_EQ(wizard.sgInfo->horizontalHeaderItem(1)->text().toStdString(), "Value");
  EXPECT_EQ(GridRows(wizard.sgInfo), InfoRows(true));

  // The grid must follow the box at once, without a new Prepare.
  wizard.cbSendUserInfo->setChecked(false);
  EXPECT_EQ(GridRows(wizard.sgInfo), InfoRows(false));
  wizard.rbSuggestion->setChecked(true);
  wizard.show();
  wizard.restart();
  // Four steps reach the summary with no message typed, so an empty message does not hold the
  // wizard back.
  for (int i = 0; i < 4; ++i) Next(wizard);
  ASSERT_EQ(wizard.currentId(), TfrmSend::SummaryPage);
  wizard.button(QWizard::FinishButton)->click();
  ASSERT_EQ(Mailer.Sent.size(), 1u);
  EXPECT_EQ(Mailer.Sent[0].Subject, "Olva [SUGGESTION]");
  const std::string body = Mailer.Sent[0].Body;
  EXPECT_EQ(body.find("User Name"), std::string::npos);
  EXPECT_EQ(body.find("Computer Name"), std::string::npos);
  // The test's version strings hold no such entry, so the mail must not name it.
  EXPECT_EQ(body.find("FirmWareMin"), std::string::npos);
}

// A mail written as a draft has not gone out yet: Finish says where it is and hands it to the
// mail program when the installer wants; a mailer that sends by itself asks nothing.
TEST_F(TProblemReportTest, FinishTellsWhereTheDraftIsAndOffersItToTheMailProgram) {
  const std::string draft = "/tmp/mail-20261213-074500-1-1.eml";
  const std::string question = "The message was saved as a mail draft in\r\n" + draft +
                               "\r\n\r\nOpen it in your mail program to send it?";
  // One case for each way Finish can go on: draft opened, draft left, or no draft at all.
  struct Case {
    const char* name;
    std::string draft;
    const char* answer;  // none: no question expected
    std::vector<std::string> opened;
  };
  const Case cases[] = {
      {"opened", draft, "Yes", {draft}},
      {"left", draft, "No", {}},
      {"sent by the mailer", "", nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mailer.Draft = c.draft;
    Mailer.Opened.clear();
    Shown.clear();
    // Queued only where a question is expected; an answer left over would be taken by a box of the
    // next case.
    if (c.answer) Answers.push_back(c.answer);
    TfrmSend wizard;
    ToSummary(wizard, "hello");
    wizard.button(QWizard::FinishButton)->click();
    // Holds for "No" as well: leaving the draft unopened still completes the wizard.
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    EXPECT_EQ(Shown.size(), c.answer ? 1u : 0u);
    if (c.answer && !Shown.empty()) {
      // Looked for within the dialog's text, so the caption or button texts do not matter.
      EXPECT_NE(Shown[0].find(question), std::string::npos) << Shown[0];
    }
    EXPECT_EQ(Mailer.Opened, c.opened);
    // Shows that the question really used its answer.
    EXPECT_TRUE(Answers.empty());
  }
}

TEST_F(TProblemReportTest, TheMailIsTheSummaryByteForByte) {
  // Stored before the wizard exists. The address must come after the required one, both in the
  // mail's text and among its recipients.
  plat::TKeyStore::Hive(plat::THive::User)
      .WriteString(OptionalKey, "lstMailToOptional", "me@example.org");
  TfrmSend wizard;
  // The line feed parts the message into two summary lines, which the mail then joins with "\r\n"
  // like the others.
  ToSummary(wizard, "It hangs.\nEvery time.");
  wizard.button(QWizard::FinishButton)->click();

  std::vector<std::string> lines = {"BUG REPORT",
                                    Rule,
                                    "",
                                    "MAIL TO",
                                    Rule,
                                    "support@example.org",
                                    "me@example.org",
                                    "",
                                    "Application and Operating System Information",
                                    Rule};
  for (const std::string& row : InfoRows(true)) lines.push_back(row);
  // Three empty lines follow the message before the closing rule.
  lines.insert(lines.end(), {"", "USER MESSAGE", Rule, "It hangs.", "Every time.", "", "", "", Rule,
                             "End of Transmission"});
  ASSERT_EQ(Mailer.Sent.size(), 1u);
  EXPECT_EQ(Mailer.Sent[0].Subject, "Olva [BUG REPORT]");
  EXPECT_EQ(Mailer.Sent[0].Recipients,
            (std::vector<std::string>{"support@example.org", "me@example.org"}));
  EXPECT_EQ(Mailer.Sent[0].Body, Joined(lines));
  // The summary can still be read after the mail has gone, and is the same list the body was
  // joined from.
  EXPECT_EQ(wizard.GetSummary(), lines);
  EXPECT_EQ(wizard.result(), QDialog::Accepted);
  EXPECT_FALSE(wizard.isVisible());
}

// The addresses kept for the next report, with a key store that cannot be written: the wizard
// goes all the same, and the installer is told once, in words.
TEST_F(TProblemReportTest, AKeyStoreThatCannotBeWrittenIsToldOnceAsTheWizardGoes) {
  // Must stand before the wizard is made, since the addresses are stored as the wizard is
  // destroyed, at the end of the inner block.
  TUnwritableSettings keys;
  { TfrmSend wizard; }
  // The failure is told here and not by the destructor. No answer is queued, so the box closes
  // without one.
  TellUnsavedSettings();
  ASSERT_EQ(Shown.size(), 1u) << ::testing::PrintToString(Shown);
  EXPECT_EQ(Shown[0].rfind("The settings could not be saved: ", 0), 0u) << Shown[0];
}

TEST_F(TProblemReportTest, AnErrorIsSentFromTheFirstPageWithItsCallStack) {
  TfrmSend wizard;
  // Exception mode takes the call stack lines and the error message that a report leaves empty.
  wizard.Prepare({"support@example.org"}, smException, {}, {"at Compile", "at Transfer"},
                 "Access violation");
  wizard.show();
  wizard.restart();
  EXPECT_FALSE(wizard.rbDefect->isVisible());
  EXPECT_TRUE(wizard.lblErrorMessage->isVisible());
  EXPECT_EQ(wizard.memErrorMessage->toPlainText().toStdString(), "Access violation");
  // Unlike in a report, Finish is open on the first page: nothing has to be chosen.
  ASSERT_TRUE(wizard.button(QWizard::FinishButton)->isEnabled());
  wizard.button(QWizard::FinishButton)->click();

  ASSERT_EQ(Mailer.Sent.size(), 1u);
  EXPECT_EQ(Mailer.Sent[0].Subject, "Olva [EXCEPTION REPORT]");
  // Starts at the last information row, so the place of the error block is checked too. The
  // untyped message adds no line: its rule is followed directly by the three empty lines.
  const std::string tail =
      Joined({Row("Build", App.BuildNumber), "", Rule, Cell("Error Message") + "Access violation",
              Rule, "", "CALL STACK", Rule, "at Compile", "at Transfer", "", "USER MESSAGE", Rule,
              "", "", "", Rule, "End of Transmission"});
  const std::string& body = Mailer.Sent[0].Body;
  // Checked first, since a shorter body would make the unsigned subtraction below wrap around.
  ASSERT_GE(body.size(), tail.size());
  EXPECT_EQ(body.substr(body.size() - tail.size()), tail);
  EXPECT_EQ(body.rfind("EXCEPTION REPORT\r\n" + Rule, 0), 0u);
}

TEST_F(TProblemReportTest, AFailedOrAbandonedSendKeepsTheWizardOpenWithWhatWasTyped) {
  TfrmSend wizard;
  ToSummary(wizard, "Details");

  // A reason is added after a colon, an empty one leaves a plain sentence, and a send given up by
  // the user says nothing.
  const struct {
    plat::TMailResult Result;
    std::string Reason;
    std::vector<std::string> Said;
  } cases[] = {
      {plat::TMailResult::Failure,
       "no route to host",
       {"The message could not be sent: no route to host"}},
      {plat::TMailResult::Failure, "", {"The message could not be sent."}},
      {plat::TMailResult::UserAbort, "", {}},
  };
  for (const auto& c : cases) {
    Shown.clear();
    // Assigned and not appended: the abandoned send shows no box and leaves its "OK" unused.
    Answers = {"OK"};
    Mailer.Result = c.Result;
    Mailer.Reason = c.Reason;
    // The same wizard is tried each time, so a failed send must also leave Finish usable.
    wizard.button(QWizard::FinishButton)->click();
    EXPECT_EQ(Shown, c.Said);
    EXPECT_TRUE(wizard.isVisible());
    EXPECT_EQ(wizard.currentId(), TfrmSend::SummaryPage);
    EXPECT_EQ(wizard.memMessage->toPlainText().toStdString(), "Details");
  }
  Answers.clear();
  Mailer.Result = plat::TMailResult::Success;
  wizard.button(QWizard::FinishButton)->click();
  EXPECT_FALSE(wizard.isVisible());
  EXPECT_EQ(wizard.result(), QDialog::Accepted);
  // Three sends that did not succeed and the one that did.
  EXPECT_EQ(Mailer.Sent.size(), 4u);
}

TEST_F(TProblemReportTest, OptionalAddressesAreEditedAndRememberedPerUser) {
  plat::TKeyStore& user = plat::TKeyStore::Hive(plat::THive::User);
  // A comma separates the entries and quotes hold one with a blank together, so this is two
  // addresses: a and b c.
  user.WriteString(OptionalKey, "lstMailToOptional", "a,\"b c\"");
  // What the address form held on opening: nothing when adding, the chosen address when editing.
  std::vector<std::string> typedAddresses;
  {
    // Lives in a block of its own, because the list is stored when the wizard is destroyed and the
    // key is read right after.
    TfrmSend wizard;
    wizard.Prepare({"support@example.org"}, smReport, {}, {}, {});
    QListWidget* list = wizard.lstMailToOptional;
    EXPECT_EQ(ListTexts(list), (std::vector<std::string>{"a", "b c"}));
    EXPECT_FALSE(wizard.btnEdit->isEnabled());
    EXPECT_FALSE(wizard.btnDelete->isEnabled());

    // Typed letters are lowered while the box is checked.
    std::string typed = "New@Example.ORG";
    FormAnswers["frmEmailAddress"] = [&](QDialog& dialog) {
      auto& address = static_cast<TfrmEmailAddress&>(dialog);
      EXPECT_EQ(address.windowTitle().toStdString(), "Email address");
      EXPECT_TRUE(address.cbForceLowerCase->isChecked());
      typedAddresses.push_back(address.GetAddress());
      // An empty text marks the editing round: lowering is switched off and a capital X typed,
      // which must then stay a capital.
      if (typed.empty()) {
        address.cbForceLowerCase->setChecked(false);
        typed = "X";
      }
      // Puts the cursor behind the text without selecting it, so typing appends: "a" becomes "aX"
      // and is not replaced.
      address.edtAddress->end(false);
      QTest::keyClicks(address.edtAddress, QString::fromStdString(typed));
      address.frmButtons->btnOK->click();
    };
    wizard.btnAdd->click();
    EXPECT_EQ(ListTexts(list), (std::vector<std::string>{"a", "b c", "new@example.org"}));
    // The added address becomes the current row, which is what enables Edit and Delete.
    EXPECT_EQ(list->currentRow(), 2);
    EXPECT_TRUE(wizard.btnEdit->isEnabled());

    typed.clear();
    list->setCurrentRow(0);
    wizard.btnEdit->click();
    EXPECT_EQ(ListTexts(list), (std::vector<std::string>{"aX", "b c", "new@example.org"}));
    EXPECT_EQ(typedAddresses, (std::vector<std::string>{"", "a"}));

    // The first question keeps all three rows, the second removes "b c".
    Answers = {"No", "Yes"};
    list->setCurrentRow(1);
    wizard.btnDelete->click();
    EXPECT_EQ(list->count(), 3);
    wizard.btnDelete->click();
    EXPECT_EQ(ListTexts(list), (std::vector<std::string>{"aX", "new@example.org"}));
    // Row 1 stays current and now holds the address that moved up from row 2.
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(Shown, (std::vector<std::string>{"Delete current address [ b c ]?",
                                               "Delete current address [ b c ]?"}));
  }
  // Neither entry left has a blank, so none is quoted.
  EXPECT_EQ(user.ReadString(OptionalKey, "lstMailToOptional"), "aX,new@example.org");

  // The only address deleted leaves nothing to edit or delete.
  user.WriteString(OptionalKey, "lstMailToOptional", "\"only one\"");
  // A second wizard reads the new value; the quotes make it a single entry in spite of the blank.
  TfrmSend wizard;
  wizard.Prepare({}, smReport, {}, {}, {});
  wizard.lstMailToOptional->setCurrentRow(0);
  Answers = {"Yes"};
  wizard.btnDelete->click();
  EXPECT_EQ(wizard.lstMailToOptional->count(), 0);
  EXPECT_FALSE(wizard.btnEdit->isEnabled());
  EXPECT_FALSE(wizard.btnDelete->isEnabled());
}

}  // namespace
