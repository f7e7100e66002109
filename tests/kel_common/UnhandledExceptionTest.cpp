/*
 * Tests the way from an exception to a report, and the neighbouring mail sending and browser
 * lookup. A raised exception goes through the exception hook to the report manager, which builds
 * subject, recipients and a report template and passes them to the report dialog hook;
 * FillReportTemplate then puts the user's comment in. The fixture replaces the dialogs with
 * recorders and the clock with a fake. Hooks, clock, mailer and environment variables are set for
 * the whole process, so tests have to put them back.
 */
#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_EmailSender.h"
#include "kel_common/Kel_Files.h"
#include "kel_common/Kel_Log.h"
#include "kel_common/Kel_SystemInfo.h"
#include "kel_common/Kel_UnhandledExceptionManager.h"
#include "support/GermanLocale.h"
#include "support/KeyStoreFolder.h"
#include "platform/Clock.h"
#include "platform/Mail.h"

using plat::THive;
using plat::TKeyStore;

namespace {

// The rule above and below each section heading of a report; the logs use rules of other lengths.
const std::string R(80, '-');

// A numbered error raised as an exception.
class EScanRefused : public EKelCustomDialogException {
  KEL_CLASS(EScanRefused, EKelCustomDialogException)
 public:
  using EKelCustomDialogException::EKelCustomDialogException;
  int32_t GetErrorID() const override { return 4711; }
  // The number set here is what the fixture's error dialog hook records, so it has to agree with
  // the one the test expects.
  TKelError* CreateKelError() const override {
    TKelError* e = New<TKelError>();
    e->Number = 4711;
    e->MessageText = "Scan of %1 refused";
    return e;
  }
};

// The report modules over a key store of their own, with the report window and the error
// dialog answered by recording what they were asked. The clock is a fake one, so that the
// processor speed is measured without waiting.
class ReportTest : public TKeyStoreFolderTest {
 protected:
  // The fake clock goes in before the modules start, and Manager() can be used only once its
  // module is initialised. Both hooks capture this fixture and append to its vectors.
  void SetUp() override {
    TKeyStoreFolderTest::SetUp();
    plat::SetClock(&Clock);
    InitialiseKelLog();
    InitialiseKelDialogs();
    InitialiseKelUnhandledExceptionManager();
    Manager().ApplicationName = "Olva";
    SetReportDialogHook([this](const TReportDialogRequest& r) { Reports.push_back(r); });
    SetErrorDialogHook([this](const TErrorDialogRequest& r) {
      Errors.push_back(r.Error->Number);
      return TErrorDialogAnswer{1, false};
    });
  }
  // The hooks go first because they point into this fixture, and the clock is taken out before the
  // member it refers to is destroyed. LogFileName and ShowException are put back because some
  // tests change them and later tests would inherit the change.
  void TearDown() override {
    SetErrorDialogHook(nullptr);
    SetReportDialogHook(nullptr);
    ExceptionHook().LogFileName.clear();
    ExceptionHook().ShowException = true;
    FinaliseKelUnhandledExceptionManager();
    FinaliseKelDialogs();
    FinaliseKelLog();
    plat::SetClock(nullptr);
    TKeyStoreFolderTest::TearDown();
  }
  static TUnhandledExceptionManager& Manager() { return *UnhandledExceptionManager(); }
  template <class E>
  void Raise(E e) {
    // The exception is really thrown, so that current_exception() has something to hand over as
    // the hook would get it in use. The throw copies by the static type E, so E has to be the
    // exact class the report should name.
    try {
      throw e;
    } catch (...) {
      ExceptionHook().HandleException(std::current_exception());
    }
  }

  plat::TFakeClock Clock;
  std::vector<TReportDialogRequest> Reports;
  std::vector<int32_t> Errors;
};

TEST_F(ReportTest, ExceptionReportHasItsSectionsBetweenRules) {
  TKeyStore::Hive(THive::Machine)
      .WriteString("\\Software\\Quarvelco\\Olva", "UnhandledExceptionEmail", "a@x.org;b@y.org");
  TKeyStore::Hive(THive::User)
      .WriteString("\\Software\\Quarvelco\\Olva", "UnhandledExceptionEmail", "user@z.org");
  TKeyStore::Hive(THive::User)
      .WriteString("\\Software\\Quarvelco\\Olva", "UnhandledExceptionAttachment", "Olva.log");
  Manager().RegistryKey = "\\Software\\Quarvelco\\Olva";
  // These lines are added below the custom information passed with the call, which is why
  // Site=North closes that section.
  Manager().CustomInfo = {"Site=North"};

  // The doubled percent sign in the custom information becomes a single one when the template is
  // filled, whereas the lone one in "Disk 100% full" has to survive as it is. Version and build
  // are picked out of these lines for the subject: 2.3.4 and 17 give v2.3.4.17.
  Manager().ReportException("Disk 100% full", "Exception 'EInOutError'\r\nDisk 100% full", false,
                            "Software Version =2.3.4\r\nSoftware Build =17\r\n"
                            "Special Build Flag =true\r\nMemory Used (%%)=42",
                            "", "frame one\r\nframe two");

  ASSERT_EQ(Reports.size(), 1u);
  const TReportDialogRequest& r = Reports[0];
  EXPECT_FALSE(r.UserReport);
  EXPECT_EQ(r.Subject, "[EXCEPTION] Olva v2.3.4.17 (SPECIAL BUILD)");
  EXPECT_EQ(r.Recipients, "a@x.org;b@y.org") << "the machine hive first";
  EXPECT_EQ(r.Attachments, "Olva.log");
  EXPECT_EQ(r.Message, "Exception 'EInOutError'\r\nDisk 100% full");
  const std::string n = "\r\n";
  // Sections keep their order and headings even when empty: REGISTERS ends the report with nothing
  // below its rule.
  EXPECT_EQ(FillReportTemplate(r.Report, "It happened on saving"),
            R + n + "TITLE" + n + R + n + "Disk 100% full" + n + R + n + "USER COMMENTS" + n + R +
                n + "It happened on saving" + n + R + n + "CUSTOM INFO" + n + R + n +
                "Software Version =2.3.4" + n + "Software Build =17" + n +
                "Special Build Flag =true" + n + "Memory Used (%)=42" + n + "Site=North" + n + R +
                n + "ERROR MESSAGE" + n + R + n + "Exception 'EInOutError'" + n + "Disk 100% full" +
                n + R + n + "CALL STACK" + n + R + n + "frame one" + n + "frame two" + n + R + n +
                "REGISTERS" + n + R + n);
}

TEST_F(ReportTest, SubjectCarriesNameVersionAndSpecialBuild) {
  struct Case {
    const char* Name;  // nullptr: the manager's default
    const char* Custom;
    const char* Subject;
  };
  const Case cases[] = {
      {"Olva", "Software Version =1.0.2\r\nSoftware Build =9\r\nSpecial Build Flag =false",
       "[EXCEPTION] Olva v1.0.2.9"},
      {"Olva", "", "[EXCEPTION] Olva"},
      {nullptr, "Special Build Flag =true", "[EXCEPTION] [EXCEPTION REPORT] (SPECIAL BUILD)"},
  };
  for (const Case& c : cases) {
    // SetUp has already named the application, so the default has to come from a freshly made
    // manager.
    Manager().ApplicationName = c.Name ? c.Name : TUnhandledExceptionManager().ApplicationName;
    Manager().ReportException("t", "m", false, c.Custom, "", "");
    ASSERT_FALSE(Reports.empty());
    EXPECT_EQ(Reports.back().Subject, c.Subject);
    EXPECT_EQ(Reports.back().Recipients, "") << "no registry key, no recipients";
  }
}

TEST_F(ReportTest, UserReportTakesTheRunningProgramsVersion) {
  SetFixedFileVersion(plat::ExecutablePath(), {1, 2, 3, 4, 0});
  Manager().CustomInfo = {"Site=North"};
  Manager().ReportException("", "", true, "", "", "");
  ASSERT_EQ(Reports.size(), 1u);
  const TReportDialogRequest& r = Reports[0];
  EXPECT_TRUE(r.UserReport);
  EXPECT_EQ(r.Message, "");
  EXPECT_EQ(r.Subject, "[USER] Olva v1.2.3.4");
  const std::string n = "\r\n";
  // A user report starts with the comments, without a title section. The %s is still there because
  // the template has not been filled yet.
  const std::string head = R + n + "USER COMMENTS" + n + R + n + "%s" + n + R + n + "CUSTOM INFO" +
                           n + R + n + "Software Version =1.2.3" + n + "Software Build =4" + n +
                           "Special Build Flag =false" + n;
  EXPECT_EQ(r.Report.substr(0, head.size()), head);
  // Nothing follows the custom information except a closing rule, so there is no error message or
  // call stack section.
  const std::string tail = n + "Site=North" + n + R + n;
  EXPECT_EQ(r.Report.substr(r.Report.size() - tail.size()), tail);
}

TEST_F(ReportTest, ReportGoesToTheActiveLog) {
  TZippedLog& log = LogManager()->Log();
  log.Enabled = true;  // no file name: the lines stay buffered
  Manager().ReportException("", "", true, "", "", "");
  auto lines = log.BufferedLines();
  ASSERT_FALSE(lines.empty());
  // The heading is 20 characters and is filled up with 55 dashes to 75, the width of the closing
  // rule. The last 77 characters checked below are a line break and that rule. The whole report is
  // a single entry in the buffer.
  const std::string head = "-----( USER REPORT )" + std::string(55, '-') + "\r\n" + R;
  EXPECT_EQ(lines.back().substr(0, head.size()), head);
  EXPECT_EQ(lines.back().substr(lines.back().size() - 77), "\r\n" + std::string(75, '-'));
}

TEST_F(ReportTest, HookReportsWithCallStackAndSystemInformation) {
  SetFixedFileVersion(plat::ExecutablePath(), {2, 0, 1, 5, 0});
  ExceptionHook().LogFileName = Dir + "/exceptions.log";
  Raise(std::runtime_error("disk full"));

  ASSERT_EQ(Reports.size(), 1u);
  const TReportDialogRequest& r = Reports[0];
  EXPECT_EQ(r.Subject, "[EXCEPTION] Olva v2.0.1.5");
  // The address after "at" differs from run to run, so only the text around it is compared.
  // Searching backwards from position 0 can match at the very start only, and the last 11
  // characters are a line break and "disk full".
  EXPECT_EQ(r.Message.rfind("Exception 'std::runtime_error' in module kel_common_tests at ", 0), 0u)
      << r.Message;
  EXPECT_EQ(r.Message.substr(r.Message.size() - 11), "\r\ndisk full");
  const std::string stack = R + "\r\nCALL STACK\r\n" + R + "\r\n";
  size_t at = r.Report.find(stack);
  // Has to stop the test on failure, because the position is used for substr in the next check.
  ASSERT_NE(at, std::string::npos);
  EXPECT_NE(r.Report.substr(at + stack.size(), 2), R.substr(0, 2)) << "the stack is not empty";
  EXPECT_NE(r.Report.find("\r\nCPU Count="), std::string::npos);
  EXPECT_EQ(Clock.SleptTotal, 2 * 510u) << "two speed measurements on the fake clock";

  const std::string logged = ReadFile(Dir + "/exceptions.log");
  EXPECT_EQ(logged.substr(0, 27), std::string(27, '-'));
  // The log file repeats the message of the dialog word for word between a rule of 27 dashes and a
  // blank line, then adds the system information.
  EXPECT_NE(logged.find(std::string(27, '-') + "\r\n" + r.Message + "\r\n\r\n"), std::string::npos);
  EXPECT_NE(logged.find("\r\nAdditional info:\r\nSoftware Version =2.0.1\r\n"), std::string::npos);
  EXPECT_EQ(logged.substr(logged.size() - 2), "\r\n");
}

// The report's numbers read the same on every desktop.
TEST_F(ReportTest, TheProcessorSpeedIsWrittenWithAFullStopInAnyLocale) {
  TGermanLocale comma;
  // The speed depends on the machine, so only the form is checked: digits, a full stop, two digits
  // and the unit.
  const std::string speed = GetCpuInfo(5);
  EXPECT_TRUE(std::regex_match(speed, std::regex(R"(\d+\.\d\d MHz)"))) << speed;
}

TEST_F(ReportTest, SomeExceptionsAreNotReported) {
  // Numbered errors show their dialog.
  Raise(MakeDialogException<EScanRefused>(TContentStrings{"net 254"}));
  EXPECT_EQ(Errors, std::vector<int32_t>{4711});
  // Texts of the edit controls' own failures are dropped, and so are stacks through GetText.
  Raise(std::runtime_error("GetText failed"));
  // Title and message are harmless here; the name in the call stack alone is enough to drop the
  // report.
  Manager().ReportException("t", "m", false, "", "", "TControl::GetText\r\nmain");
  // With showing switched off, the log file is still written.
  ExceptionHook().ShowException = false;
  ExceptionHook().LogFileName = Dir + "/exceptions.log";
  Raise(std::logic_error("quiet"));
  // One check covers all four attempts above, since nothing empties Reports in between.
  EXPECT_TRUE(Reports.empty());
  EXPECT_NE(ReadFile(Dir + "/exceptions.log").find("quiet"), std::string::npos);
}

TEST_F(ReportTest, ExceptionThatEndsTheProgramIsReportedFirst) {
  // In this style the child process starts the test program afresh and runs this test from its
  // beginning, instead of continuing from a fork of a process that may have other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // An exception leaving a noexcept function ends the program through std::terminate. The child
  // drops the recording hook first, and its error output is matched against the pattern, with the
  // address left open as hexadecimal digits.
  EXPECT_DEATH(
      {
        SetReportDialogHook(nullptr);
        auto fail = [] { throw EInOutError("Cannot write the project"); };
        [&fail]() noexcept { fail(); }();
      },
      "Exception 'EInOutError' in module kel_common_tests at [0-9A-F]+\r?\n?Cannot write the "
      "project");
}

TEST(ReportTemplate, FormatStepFillsTheCommentOnce) {
  struct Case {
    const char* Report;
    const char* Expected;
  };
  // Only the first %s takes the comment and a later one stays as text. %% shrinks to one sign,
  // while other uses such as "% o", "%d" or a percent sign at the very end are left untouched.
  const Case cases[] = {
      {"a%sb", "aCb"},
      {"Memory Used (%%)=3 %s %s", "Memory Used (%)=3 C %s"},
      {"50% off %d, 7%", "50% off %d, 7%"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FillReportTemplate(c.Report, "C"), c.Expected);
}

// Keeps a copy of each message and answers with Result, which a test can set beforehand to play a
// failure or an abort.
class RecordingMailer : public plat::IMailer {
 public:
  plat::TMailResult Send(const plat::TMailMessage& m) override {
    Sent.push_back(m);
    return Result;
  }
  plat::TMailResult Result = plat::TMailResult::Success;
  std::vector<plat::TMailMessage> Sent;
};

TEST(EmailSender, SplitsListsAndPlacesBareAttachmentsInTheProgramFolder) {
  RecordingMailer mailer;
  plat::SetMailer(&mailer);
  TOwned<TEmailSender> sender(New<TEmailSender>());
  // The empty entry between the two semicolons is skipped, leaving two recipients. An attachment
  // without a folder is placed in the program folder, and one with a full path is left alone.
  EXPECT_TRUE(sender->Send("a@x.org;;b@y.org", "[USER] Olva", "Olva.log;/var/tmp/dump.txt", "B"));
  // Comes before the checks, since a failing ASSERT returns at once and would leave the global
  // mailer pointing at a dead local.
  plat::SetMailer(nullptr);
  ASSERT_EQ(mailer.Sent.size(), 1u);
  const plat::TMailMessage& m = mailer.Sent[0];
  EXPECT_EQ(m.Recipients, (std::vector<std::string>{"a@x.org", "b@y.org"}));
  EXPECT_EQ(m.AttachedFiles,
            (std::vector<std::string>{GetProgramFolder() + "Olva.log", "/var/tmp/dump.txt"}));
  EXPECT_EQ(m.Subject, "[USER] Olva");
  EXPECT_EQ(m.Body, "B");
}

TEST(EmailSender, MailerOutcomeFiresItsEvent) {
  struct Case {
    plat::TMailResult Result;
    const char* Event;
  };
  const Case cases[] = {{plat::TMailResult::Success, "success"},
                        {plat::TMailResult::UserAbort, "abort"},
                        {plat::TMailResult::Failure, "error 2"}};
  for (const Case& c : cases) {
    RecordingMailer mailer;
    mailer.Result = c.Result;
    plat::SetMailer(&mailer);
    // Declared before the control, so the string outlives the handlers that refer to it.
    std::string fired;
    TOwned<TMapiControl> mapi(New<TMapiControl>());
    mapi->OnSuccess = [&](TObject*) { fired = "success"; };
    mapi->OnUserAbort = [&](TObject*) { fired = "abort"; };
    mapi->OnMapiError = [&](TObject*, int32_t code) { fired = "error " + std::to_string(code); };
    mapi->Recipients = {"a@x.org"};
    mapi->SendMail();
    plat::SetMailer(nullptr);
    EXPECT_EQ(fired, c.Event);
  }
}

TEST_F(TTempFolderTest, DefaultBrowserFromTheDesktopAssociation) {
  namespace fs = std::filesystem;
  // The stream is a temporary and closes at the end of its statement, so the file is complete
  // before the lookup reads it.
  auto write = [](const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
  };
  // The desktop's variables point into the test folder for this test only.
  std::vector<std::pair<const char*, std::string>> saved;
  for (const char* name :
       {"HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS", "PATH"})
    if (const char* v = std::getenv(name)) saved.emplace_back(name, v);
  // Clears all six variables and then sets those that had a value, so one that was unset before is
  // unset again. As a destructor it also runs when the test leaves early.
  struct Restore {
    std::vector<std::pair<const char*, std::string>>& Saved;
    ~Restore() {
      for (const char* name :
           {"HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS", "PATH"})
        unsetenv(name);
      for (auto& [name, value] : Saved) setenv(name, value.c_str(), 1);
    }
  } restore{saved};
  setenv("HOME", Dir.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (Dir + "/config").c_str(), 1);
  setenv("XDG_CONFIG_DIRS", (Dir + "/etc").c_str(), 1);
  setenv("XDG_DATA_HOME", (Dir + "/data").c_str(), 1);
  setenv("XDG_DATA_DIRS", (Dir + "/share").c_str(), 1);
  setenv("PATH", (Dir + "/bin").c_str(), 1);
  // With nothing in the folder yet the lookup returns an error text rather than throwing. The
  // second call below has to look afresh and not reuse this answer.
  EXPECT_EQ(GetDefaultBrowser(), "Error : could not determine the executable");

  // The default application outranks the added association, and the first name in its list is
  // taken: surfer, not other.
  write(Dir + "/config/mimeapps.list",
        "[Added Associations]\ntext/html=other.desktop;\n"
        "[Default Applications]\nx-scheme-handler/http=surfer.desktop;other.desktop;\n");
  // Only the program name counts in the Exec line. The option and %u are dropped, and the bare
  // name is searched for along PATH, which leads to the bin folder.
  write(Dir + "/share/applications/surfer.desktop",
        "[Desktop Entry]\nName=Surfer\nExec=surfer --new-window %u\n");
  write(Dir + "/bin/surfer", "");
  // The temporary folder may be reached through a symbolic link, so the expected path is resolved
  // first.
  EXPECT_EQ(GetDefaultBrowser(), fs::canonical(Dir).string() + "/bin/surfer");
}

}  // namespace
