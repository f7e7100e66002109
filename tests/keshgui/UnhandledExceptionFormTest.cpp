/*
 * Drives the window that reports an unexpected error, with no user, no real mail and no real
 * debugger check. An answerer set with SetModalAnswerer gets each dialog as it opens, and the code
 * under test goes on once the answerer has clicked a button. Most tests open the window through
 * Run, the last two through the exception manager and through DeliverReportingExceptions. What the
 * window did is then read from the recording mailer, the clipboard and the dialogs noted. The
 * answerer, mailer, clock and debugger flag are global, so the fixture sets them before each test
 * and takes them back after it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <functional>
#include <optional>
#include <stdexcept>

#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_UnhandledExceptionManager.h"
#include "keshgui/Kel_TddUnhandledException.h"
#include "keshgui/Kel_TfrmError.h"
#include "keshgui/Kel_TfrmUnhandledException.h"
#include "keshgui/ModalSeam.h"
#include "keshgui/ReportingApplication.h"
#include "platform/Clock.h"
#include "platform/Environment.h"
#include "platform/KeyStore.h"
#include "platform/Mail.h"
#include "support/FreshModule.h"

namespace {

// A format string: the comment takes the place of %s and %% comes out as one percent sign, so the
// comment "note" gives "TITLE", "note" and "Memory Used (%)=4" on three lines.
const std::string Report = "TITLE\r\n%s\r\nMemory Used (%%)=4";

class RecordingMailer : public plat::IMailer {
 public:
  plat::TMailResult Send(const plat::TMailMessage& m) override {
    Sent.push_back(m);
    return plat::TMailResult::Success;
  }
  std::string DraftFile() const override { return Draft; }
  void OpenDraft(const std::string& path) override {
    // Throws before the path is recorded, so a failed start leaves Opened empty.
    if (!OpenFailure.empty()) throw std::runtime_error(OpenFailure);
    Opened.push_back(path);
  }
  std::vector<plat::TMailMessage> Sent;
  std::string Draft;  // empty: a mailer that sends by itself
  std::string OpenFailure;
  std::vector<std::string> Opened;
};

// The report window with its modules started anew, a mailer that records, no debugger, and a
// fake clock for the processor speed measurement.
class ReportWindowTest : public ::testing::Test {
 protected:
  // The fake clock goes in before the modules start, and TearDown removes it only after they have
  // stopped. The manager's module is told whether a manager was already there.
  void SetUp() override {
    plat::SetClock(&Clock);
    ExceptionManager.emplace(UnhandledExceptionManager() != nullptr);
    ReportWindow.emplace(true);  // the suite's library started it
    plat::SetMailer(&Mailer);
    plat::ForceDebuggerPresent(false);
  }
  void TearDown() override {
    // The answerer holds this fixture's address, so it must be gone before the fixture is.
    SetModalAnswerer(nullptr);
    plat::ForceDebuggerPresent(std::nullopt);
    plat::SetMailer(nullptr);
    ReportWindow.reset();
    ExceptionManager.reset();
    plat::SetClock(nullptr);
  }
  // Answers the report window with act, and error 13650 with the given button.
  void Answer(std::function<void(TfrmUnhandledException&)> act, const char* errorButton = "btn1") {
    // Runs again inside itself: a click made by act can open the error 13650 question, which is
    // answered here before that click returns. The act and the button are captured by value
    // because the answerer outlives the call to Answer.
    SetModalAnswerer([this, act, errorButton](QDialog& d) {
      if (auto* error = dynamic_cast<TfrmError*>(&d)) {
        Questions.push_back(error->windowTitle().toStdString());
        error->findChild<QPushButton*>(errorButton)->click();
      } else if (auto* form = dynamic_cast<TfrmUnhandledException*>(&d)) {
        ++Windows;
        act(*form);
      }
    });
  }
  void Run(const std::string& recipients) {
    TOwned<TddUnhandledException> director(New<TddUnhandledException>());
    director->Execute("Exception 'EFoo'\r\nboom", recipients, nullptr, "", Report,
                      "[EXCEPTION] Olva");
  }

  plat::TFakeClock Clock;
  // Optional, so that SetUp and TearDown decide when each module starts and stops, not the
  // fixture's construction.
  std::optional<
      TFreshModule<InitialiseKelUnhandledExceptionManager, FinaliseKelUnhandledExceptionManager>>
      ExceptionManager;
  std::optional<TFreshModule<InitialiseKelTddUnhandledException, FinaliseKelTddUnhandledException>>
      ReportWindow;
  RecordingMailer Mailer;
  std::vector<std::string> Questions;
  int Windows = 0;
};

TEST_F(ReportWindowTest, WithoutRecipientsOnlyCloseAndCopy) {
  Answer([](TfrmUnhandledException& f) {
    EXPECT_EQ(f.windowTitle(), "Unexpected Error");
    EXPECT_EQ(f.lblTitle->text(), "An unexpected error occurred.");
    // The text box gives its lines back separated by \n alone, though the message went in with
    // \r\n.
    EXPECT_EQ(f.memMessage->toPlainText(), "Exception 'EFoo'\nboom");
    EXPECT_EQ(f.btnCancel->text(), "Close");
    EXPECT_FALSE(f.btnEmail->isVisible());
    EXPECT_FALSE(f.pnlComment->isVisible());
    EXPECT_FALSE(f.btnPreview->isVisible());
    EXPECT_TRUE(f.btnCopyErrorText->isVisible());
    f.btnCancel->click();
  });
  Run("");
  // Shows that the checks inside the answerer ran at all; had no window opened, they would have
  // been skipped in silence.
  EXPECT_EQ(Windows, 1);
  EXPECT_TRUE(Mailer.Sent.empty());
}

TEST_F(ReportWindowTest, SendMailsTheReportWithTheComment) {
  Answer([](TfrmUnhandledException& f) {
    EXPECT_EQ(f.btnCancel->text(), "Cancel");
    EXPECT_TRUE(f.pnlComment->isVisible());
    EXPECT_EQ(f.lblEmailTo->text(), "Email To :");
    EXPECT_EQ(f.lblAddress->text(), "a@x.org;b@y.org");
    f.memComment->setPlainText("It crashed on saving");
    f.btnEmail->click();
  });
  Run("a@x.org;b@y.org");
  EXPECT_TRUE(Questions.empty());
  ASSERT_EQ(Mailer.Sent.size(), 1u);
  // The one string of recipients is split at the semicolon into two addresses.
  EXPECT_EQ(Mailer.Sent[0].Recipients, (std::vector<std::string>{"a@x.org", "b@y.org"}));
  EXPECT_EQ(Mailer.Sent[0].Subject, "[EXCEPTION] Olva");
  EXPECT_EQ(Mailer.Sent[0].Body, "TITLE\r\nIt crashed on saving\r\nMemory Used (%)=4");
}

// A report written as a draft has not gone out: the user learns where it is and may hand it
// to the mail program.
TEST_F(ReportWindowTest, SendNamesTheDraftAndOffersItToTheMailProgram) {
  const std::string draft = "/tmp/mail-20261213-150000-1-1.eml";
  const std::string question = "The message was saved as a mail draft in\r\n" + draft +
                               "\r\n\r\nOpen it in your mail program to send it?";
  struct Case {
    const char* Name;
    std::string Draft;
    QMessageBox::StandardButton Answer;
    std::string OpenFailure;
    std::vector<std::string> Boxes;
    std::vector<std::string> Opened;
  };
  // Boxes lists the texts in the order they appear. Only a draft brings up the question, only Yes
  // opens it, and a failed start adds a second box with the reason.
  const Case cases[] = {
      {"opened", draft, QMessageBox::Yes, "", {question}, {draft}},
      {"left", draft, QMessageBox::No, "", {question}, {}},
      {"no mail program",
       draft,
       QMessageBox::Yes,
       "xdg-open is missing",
       {question, "The mail program could not be started: xdg-open is missing"},
       {}},
      {"sent by the mailer", "", QMessageBox::No, "", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Mailer.Draft = c.Draft;
    Mailer.OpenFailure = c.OpenFailure;
    // One mailer serves all the cases, so the paths of the case before must go.
    Mailer.Opened.clear();
    std::vector<std::string> boxes;
    // Takes the place of the fixture's Answer, which knows nothing of message boxes, and is set
    // anew in each pass because it writes to that pass's own list.
    SetModalAnswerer([&](QDialog& d) {
      if (auto* form = dynamic_cast<TfrmUnhandledException*>(&d)) {
        form->memComment->setPlainText("It crashed");
        form->btnEmail->click();
      } else if (auto* box = qobject_cast<QMessageBox*>(&d)) {
        boxes.push_back(box->text().toStdString());
        // Null when the box has no such button; its first button is clicked then, so that no box
        // stays open.
        QAbstractButton* button = box->button(c.Answer);
        (button ? button : box->buttons().front())->click();
      }
    });
    Run("a@x.org");
    EXPECT_EQ(boxes, c.Boxes);
    EXPECT_EQ(Mailer.Opened, c.Opened);
  }
}

TEST_F(ReportWindowTest, EmptyCommentAsksForOne) {
  // "Yes": back to the comment, which the user then writes.
  Answer([](TfrmUnhandledException& f) {
    // Blanks and line breaks alone count as no comment.
    f.memComment->setPlainText("  \n");
    f.btnEmail->click();
    // The first click has sent nothing and left the window open for a second try.
    EXPECT_TRUE(f.isVisible());
    f.memComment->setPlainText("late comment");
    f.btnEmail->click();
  });
  Run("a@x.org");
  // One question for two clicks: the second found a comment and went straight out.
  EXPECT_EQ(Questions, std::vector<std::string>{"Confirm - 13650"});
  ASSERT_EQ(Mailer.Sent.size(), 1u);
  EXPECT_EQ(Mailer.Sent[0].Body, "TITLE\r\nlate comment\r\nMemory Used (%)=4");

  // "No": sent without a comment.
  Questions.clear();
  Answer([](TfrmUnhandledException& f) { f.btnEmail->click(); }, "btn2");
  Run("a@x.org");
  EXPECT_EQ(Questions.size(), 1u);
  ASSERT_EQ(Mailer.Sent.size(), 2u);
  // An empty comment still leaves its line in the report, hence the two line breaks in a row.
  EXPECT_EQ(Mailer.Sent[1].Body, "TITLE\r\n\r\nMemory Used (%)=4");

  // Under a debugger nothing is asked.
  Questions.clear();
  plat::ForceDebuggerPresent(true);
  Answer([](TfrmUnhandledException& f) { f.btnEmail->click(); });
  Run("a@x.org");
  EXPECT_TRUE(Questions.empty());
  // Sent is not cleared between the three parts, so it grows from 1 to 2 to 3.
  EXPECT_EQ(Mailer.Sent.size(), 3u);
}

TEST_F(ReportWindowTest, CopyPutsTheFilledReportOnTheClipboard) {
  Answer([](TfrmUnhandledException& f) {
    f.memComment->setPlainText("note");
    f.btnCopyErrorText->click();
    // Copying does not end the dialog, so it is closed by a click of its own.
    f.btnCancel->click();
  });
  Run("a@x.org");
  EXPECT_EQ(QApplication::clipboard()->text(), "TITLE\r\nnote\r\nMemory Used (%)=4");
  EXPECT_TRUE(Mailer.Sent.empty()) << "cancelled";
}

TEST_F(ReportWindowTest, UserReportThroughTheManager) {
  plat::TKeyStore::Hive(plat::THive::User)
      .WriteString("\\Software\\Quarvelco\\Olva", "UnhandledExceptionEmail", "support@q.org");
  // The same path the address was written under just above; it and the name are set before the
  // report is asked for.
  UnhandledExceptionManager()->RegistryKey = "\\Software\\Quarvelco\\Olva";
  UnhandledExceptionManager()->ApplicationName = "Olva";
  Answer([](TfrmUnhandledException& f) {
    EXPECT_EQ(f.windowTitle(), "Report a problem");
    EXPECT_EQ(f.lblTitle->text(), "Report a problem");
    EXPECT_FALSE(f.imgIcon->isVisible());
    EXPECT_FALSE(f.pnlMessage->isVisible());
    f.memComment->setPlainText("The grid is slow");
    f.btnEmail->click();
  });
  UnhandledExceptionManager()->ReportException("", "", true, "", "", "");
  ASSERT_EQ(Mailer.Sent.size(), 1u);
  // Tests the start of the subject only; whatever follows the name is left open.
  EXPECT_EQ(Mailer.Sent[0].Subject.rfind("[USER] Olva", 0), 0u);
  EXPECT_NE(Mailer.Sent[0].Body.find("USER COMMENTS\r\n" + std::string(80, '-') +
                                     "\r\nThe grid is slow\r\n"),
            std::string::npos);
}

TEST_F(ReportWindowTest, ExceptionEscapingAnEventIsReported) {
  std::string shown;
  Answer([&shown](TfrmUnhandledException& f) {
    shown = f.memMessage->toPlainText().toStdString();
    f.btnCancel->click();
  });
  // The return type is spelled out because a body that only throws would be deduced as void. False
  // stands for a call that threw.
  EXPECT_FALSE(DeliverReportingExceptions([]() -> bool { throw std::runtime_error("lost"); }));
  EXPECT_EQ(Windows, 1);
  // The last five characters are the line break and the four letters of "lost", so the exception's
  // text stands on a line of its own at the end.
  EXPECT_EQ(shown.substr(shown.size() - 5), "\nlost");
  // A call that does not throw hands its own result back and opens no window, so the count stays
  // at 1.
  EXPECT_TRUE(DeliverReportingExceptions([] { return true; }));
  EXPECT_EQ(Windows, 1);
}

}  // namespace
