/*
 * Tests the error manager from registration to the returned answer, with no real dialog on screen.
 * The fixture starts the global manager over a key store of its own and installs a hook that
 * records each request in Asked and returns Reply. A test therefore registers an error, sets
 * Reply, shows the error and looks at what was asked. Once an answer has been stored, Show returns
 * it without reaching the hook, so the size of Asked tells whether the user was bothered. Hooks
 * and manager are process-wide and are taken down after each test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Log.h"
#include "support/KeyStoreFolder.h"

using plat::THive;
using plat::TKeyStore;

namespace {

// The error module over a key store of its own, with a dialog that answers as scripted and
// remembers what it was asked.
class ErrorManagerTest : public TKeyStoreFolderTest {
 protected:
  void SetUp() override {
    // The key store has to stand before the manager starts, because registering an error looks
    // there for a stored answer. TearDown goes the opposite way.
    TKeyStoreFolderTest::SetUp();
    Start();
    SetErrorDialogHook([this](const TErrorDialogRequest& r) {
      Asked.push_back(r);
      // The request only refers to the registered error, whose captions can change later, so they
      // are copied at the moment of asking. Entry n here belongs to entry n of Asked.
      AskedButtons.push_back(r.Error->Buttons);
      return Reply;
    });
  }
  void TearDown() override {
    // The hook captures this fixture, and a test's message box hook may capture its locals; left
    // installed, they would be called after those are gone.
    SetErrorDialogHook(nullptr);
    SetMessageBoxHook(nullptr);
    Stop();
    TKeyStoreFolderTest::TearDown();
  }
  static void Start() {
    InitialiseKelDialogs();
    // Stored answers go into the DontAskAgain key below this one.
    ErrorManager()->ApplicationKey = "\\Software\\Quarvelco\\Olva";
  }
  static void Stop() { FinaliseKelDialogs(); }
  // A later run of the program: the registrations are made again from nothing.
  static void Restart() {
    Stop();
    // Saved answers must outlive this reset: the fixed-answer test reads one back after Restart().
    TKeyStore::Reset();
    Start();
  }
  static TErrorManager& Manager() { return *ErrorManager(); }

  // The pressed button, counted from 1, and whether the "don't ask again" box was ticked.
  TErrorDialogAnswer Reply{1, false};
  std::vector<TErrorDialogRequest> Asked;
  std::vector<TButtonStringList> AskedButtons;
};

TEST(ErrorText, ParametersAreSubstitutedOnceEach) {
  struct Case {
    const char* Template;
    std::vector<std::string> Params;
    const char* Expected;
  };
  // Each parameter replaces only the first place that names it, and inserted text is not searched
  // again: "%1 %2" with "%2" and "x" gives "%2 x". A number is read with all its digits, so "%10"
  // with a single parameter stays whole instead of becoming that parameter followed by 0.
  // Placeholders without a parameter stay as they are.
  const Case cases[] = {
      {"Delete %1 from %2?", {"A", "B"}, "Delete A from B?"},
      {"%1 and %1 again", {"A"}, "A and %1 again"},
      {"%2 before %1", {"one", "two"}, "two before one"},
      {"Value %1", {"%2 stays"}, "Value %2 stays"},
      {"%1 %2", {"%2", "x"}, "%2 x"},
      {"Item %10 of %1", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "J"}, "Item J of a"},
      {"Item %10 of %1", {"a"}, "Item %10 of a"},
      {"%3 missing", {"a"}, "%3 missing"},
      {"100% sure of %1", {"it"}, "100% sure of it"},
      {"trailing %", {"x"}, "trailing %"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SubstituteParams(c.Template, c.Params), c.Expected) << c.Template;
}

TEST(ErrorText, TitlesBulletsAndBarLists) {
  TOwned<TKelError> e(New<TKelError>());
  // Type 7 is none of the known ones and falls back to the error title.
  const std::pair<uint8_t, const char*> titles[] = {
      {dtWarning, "Warning"},
      {dtError, "An error has occurred"},
      {dtInformation, "Information"},
      {dtConfirmation, "Please confirm the following"},
      {7, "An error has occurred"}};
  for (auto [type, title] : titles) {
    e->DialogType = type;
    EXPECT_EQ(GetErrorTitle(e.get()), title);
  }
  // A title of the error's own goes before the one derived from its type.
  e->Title = "Own title";
  EXPECT_EQ(GetErrorTitle(e.get()), "Own title");

  EXPECT_EQ(ErrorDialogText("Message", {}), "Message");
  EXPECT_EQ(ErrorDialogText("Message", {"one", "two"}), "Message\n\n\u2022 one\n\u2022 two");

  EXPECT_EQ(CountPipeSeparators("a|b||c"), 3);
  // The vector is sized beforehand by the number of bars, and each bar closes one part. A list has
  // to end with a bar for its last part to be kept, as "|tail|" does below.
  std::vector<std::string> parts(3);
  SplitPipeList("a|b||c", parts);
  EXPECT_EQ(parts, (std::vector<std::string>{"a", "b", ""}));
  std::vector<std::string> two(2);
  SplitPipeList("x|y", two);
  EXPECT_EQ(two, (std::vector<std::string>{"x", ""}))
      << "the part after the last bar is not stored";
  // After a bar 1024 characters remain, counted as letters: a two-byte letter is never cut.
  std::string umlauts;
  // 600 letters are 1200 bytes: within the limit counted as letters, beyond it counted as bytes.
  for (int i = 0; i < 600; ++i) umlauts += "\u00E4";
  std::vector<std::string> cut(3);
  SplitPipeList("head|" + umlauts + "|tail|", cut);
  EXPECT_EQ(cut, (std::vector<std::string>{"head", umlauts, "tail"}));
}

TEST_F(ErrorManagerTest, RegistrationAndLookup) {
  TKelError* e = Manager().RegisterError(2271, 55, "Cannot open %1", dtWarning);
  EXPECT_EQ(e->Number, 2271);
  EXPECT_EQ(e->HelpContext, 55);
  EXPECT_TRUE(e->Buttons.empty());
  EXPECT_FALSE(e->AllowDontAsk);
  // -1 stands for no stored answer; real answers are button numbers from 1.
  EXPECT_EQ(e->StoredAnswer, -1);
  EXPECT_EQ(Manager().FindError(2271, true), e);
  EXPECT_EQ(Manager().FindError(1, false), nullptr);

  TKelError* ex =
      Manager().RegisterErrorEx(3157, 0, "Replace %1?", false, 3, -1,
                                {"Yes", "Yes To All", "No", "No To All", "Cancel"}, dtConfirmation);
  EXPECT_EQ(ex->Buttons.size(), 5u);
  EXPECT_EQ(ex->DefaultButton, 3);
  // Positions count from 0 in order of registration, so 1 is the second error, whatever its
  // number.
  EXPECT_EQ(Manager().GetError(1), ex);

  try {
    // The number is the key for lookups and for stored answers, so a second registration raises
    // instead of replacing the first.
    Manager().RegisterError(2271, 0, "again", dtError);
    FAIL() << "a duplicate must raise";
  } catch (const EKelErrorManagerDuplicateError& err) {
    EXPECT_EQ(err.Message, "Duplicate Error registered:2271");
  }
  try {
    // Showing an unregistered number raises, whereas FindError above just gave null.
    Manager().Show(4);
    FAIL();
  } catch (const EKelErrorManager& err) {
    EXPECT_EQ(err.Message,
              "The internal Error Manager system was unable to locate error number 4\n\r"
              "Please notify Quarvelco that this error has occurred.");
  }
  // Number 9 is new, so it is the sixth caption that raises; five were accepted above.
  EXPECT_THROW(
      Manager().RegisterErrorEx(9, 0, "", false, 0, -1, {"1", "2", "3", "4", "5", "6"}, dtError),
      EKelErrorManager);
}

TEST_F(ErrorManagerTest, ShowFormatsMessageAndDetailsAndReturnsTheAnswer) {
  TKelError* e = Manager().RegisterErrorEx(500, 0, "Delete %1 from %2?", false, 2, -1,
                                           {"Yes", "No"}, dtConfirmation);
  e->Details = {"%1 is used by %2", "no parameter here"};
  Reply = {2, true};  // the box is not offered, so its state does not count
  EXPECT_EQ(Manager().ShowError(500, {"A", "B"}), 2);
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_EQ(Asked[0].MessageText, "Delete A from B?");
  EXPECT_EQ(Asked[0].Details, (std::vector<std::string>{"A is used by B", "no parameter here"}));
  EXPECT_TRUE(Asked[0].ShowHelp);
  EXPECT_EQ(e->Details[0], "%1 is used by %2") << "the registered lines keep their placeholders";
  EXPECT_FALSE(e->Suppressed);
  // Reply still has the box ticked, yet the dialog comes again, because this error was registered
  // without offering the box.
  Manager().ShowError(500, {"A", "B"});
  EXPECT_EQ(Asked.size(), 2u);

  // No captions: one "OK", for good.
  Manager().RegisterError(501, 0, "Done.", dtInformation);
  Reply = {1, false};
  EXPECT_EQ(Manager().Show(501), 1);
  EXPECT_EQ(AskedButtons.back(), TButtonStringList{"OK"});
  EXPECT_EQ(Manager().FindError(501, true)->Buttons, TButtonStringList{"OK"});
}

// The lines given with a showing tell of that showing alone: the next showing of the same
// error, for another cause, carries the registered lines again, whether the showing before
// was answered or failed.
TEST_F(ErrorManagerTest, DetailsGivenWithAShowingBelongToThatShowingOnly) {
  TKelError* e = Manager().RegisterError(600, 0, "Problems in %1:", dtError);
  e->Details = {"old"};
  // With no parameters given, "%1" stays visible in the message.
  Manager().ShowErrorWithDetails(600, {}, {"first", "second"});
  EXPECT_EQ(Asked.back().MessageText, "Problems in %1:");
  EXPECT_EQ(Asked.back().Details, (std::vector<std::string>{"first", "second"}));
  // Lines given with the showing take the parameters just as registered ones do.
  Manager().ShowErrorWithDetails(600, {"X"}, {"in %1"});
  EXPECT_EQ(Asked.back().MessageText, "Problems in X:");
  EXPECT_EQ(Asked.back().Details, std::vector<std::string>{"in X"});

  struct Case {
    const char* Name;
    std::function<void()> Later;
  };
  const Case cases[] = {
      {"Show", [] { Manager().Show(600); }},
      {"ShowError", [] { Manager().ShowError(600, {"Y"}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Manager().ShowErrorWithDetails(600, {"X"}, {"no dialog for units of type DDIM4"});
    c.Later();
    EXPECT_EQ(Asked.back().Details, std::vector<std::string>{"old"});
  }

  // The failure leaves through the manager, so the registered lines must be put back while the
  // exception unwinds, not only after a normal return.
  SetErrorDialogHook([](const TErrorDialogRequest&) -> TErrorDialogAnswer {
    throw std::runtime_error("the dialog failed");
  });
  EXPECT_THROW(Manager().ShowErrorWithDetails(600, {}, {"lost"}), std::runtime_error);
  EXPECT_EQ(e->Details, std::vector<std::string>{"old"});
}

TEST_F(ErrorManagerTest, DontAskAgainAnswerIsStoredAndReturnedWithoutADialog) {
  Manager().RegisterErrorEx(700, 0, "Overwrite?", true, -1, -1, {"Yes", "No"}, dtConfirmation);
  Reply = {2, true};
  EXPECT_EQ(Manager().Show(700), 2);
  EXPECT_EQ(TKeyStore::Hive(THive::User)
                .ReadInteger("Software\\Quarvelco\\Olva\\DontAskAgain", "[ErrorNumber 700]"),
            2);
  // The scripted answer changes to 1, so a second dialog would show itself by returning 1 instead
  // of the stored 2.
  Reply = {1, false};
  EXPECT_EQ(Manager().Show(700), 2);
  EXPECT_EQ(Asked.size(), 1u);

  // A later process: the registration finds the stored answer on disk, which makes the
  // error suppressible even where the registration does not offer the box.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Restart();
    Asked.clear();
    TKelError* again = Manager().RegisterErrorEx(700, 0, "Overwrite?", false, -1, -1, {"Yes", "No"},
                                                 dtConfirmation);
    int answer = Manager().Show(700);
    // A failed expectation in the child would not reach the parent's results, so the exit code
    // carries the answer, or 100 if a condition fails. _exit skips the normal exit handling, so
    // the child neither finishes the test run nor tears down the fixture whose folder the parent
    // still uses.
    _exit(again->Suppressed && again->AllowDontAsk && Asked.empty() ? answer : 100);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

TEST_F(ErrorManagerTest, FixedAnswerIsStoredInsteadOfThePressedButton) {
  // The argument before the captions is the fixed answer, here 1. Pressing 2 returns 2 this once,
  // but 1 is what gets stored and returned from then on.
  Manager().RegisterErrorEx(800, 0, "Continue?", true, -1, 1, {"Yes", "No"}, dtConfirmation);
  Reply = {2, true};
  EXPECT_EQ(Manager().Show(800), 2);
  EXPECT_EQ(Manager().Show(800), 1);
  Restart();
  // Registered with -1 this time, so the 1 can only come from the key store.
  Manager().RegisterErrorEx(800, 0, "Continue?", true, -1, -1, {"Yes", "No"}, dtConfirmation);
  EXPECT_EQ(Manager().Show(800), 1);
  EXPECT_TRUE(Asked.size() == 1u);
}

TEST_F(ErrorManagerTest, UntickedBoxStoresNothing) {
  TKelError* e =
      Manager().RegisterErrorEx(900, 0, "Sure?", true, -1, -1, {"Yes", "No"}, dtConfirmation);
  Reply = {1, false};
  Manager().Show(900);
  EXPECT_FALSE(e->Suppressed);
  EXPECT_FALSE(Manager().IsAnswerStored(e));
  // StoreAnswer raises for an error whose box was left unticked instead of writing an answer for
  // it.
  EXPECT_THROW(Manager().StoreAnswer(e, 1), EAssertionFailed);
}

TEST_F(ErrorManagerTest, PlainMessageBoxIsNeverSuppressed) {
  Manager().RegisterErrorEx(1000, 0, "Saved %1.", true, -1, -1, {"Fine"}, dtInformation);
  std::vector<std::pair<uint8_t, std::string>> boxes;
  SetMessageBoxHook([&](uint8_t type, const std::string& text) {
    boxes.emplace_back(type, text);
    return 1;
  });
  EXPECT_EQ(Manager().ShowMessageParams(1000, {"it"}), 1);
  Reply = {1, true};
  // Ticking the box here suppresses the dialog for error 1000; the ShowMessage that follows must
  // still reach the message box.
  Manager().Show(1000);
  EXPECT_EQ(Manager().ShowMessage(1000), 1);
  EXPECT_EQ(boxes, (std::vector<std::pair<uint8_t, std::string>>{{dtInformation, "Saved it."},
                                                                 {dtInformation, "Saved %1."}}));
}

// An exception that brings its own error definition. GetErrorID and the Number set in
// CreateKelError have to agree: the manager looks the error up by that number, and a mismatch
// would keep the next raise from finding the one already registered.
class EThingRejected : public EKelCustomDialogException {
  KEL_CLASS(EThingRejected, EKelCustomDialogException)
 public:
  using EKelCustomDialogException::EKelCustomDialogException;
  int32_t GetErrorID() const override { return 4242; }
  TKelError* CreateKelError() const override {
    TKelError* e = New<TKelError>();
    e->Number = 4242;
    e->MessageText = "%1 rejected %2";
    e->DialogType = dtError;
    return e;
  }
};

TEST_F(ErrorManagerTest, DialogExceptionsShowTheirRegisteredError) {
  try {
    // Building the exception registers its error if the number is still unknown and fills the
    // placeholders, so what() is already the finished text.
    throw MakeDialogException<EThingRejected>(TContentStrings{"Server", "the request"});
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Server rejected the request");
    ASSERT_NE(Manager().FindError(4242, false), nullptr) << "registered on first raise";
    Manager().HandleException(e);
  }
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_EQ(Asked[0].MessageText, "Server rejected the request");
  EXPECT_EQ(Manager().GetCount(), 1);
  // A second raise finds the registered error instead of adding another.
  EXPECT_EQ(GetExceptionErrorID(MakeDialogException<EThingRejected>(TContentStrings{"a"})), 4242);
  EXPECT_EQ(Manager().GetCount(), 1);
  // At least one text is required; an empty list is an assertion failure.
  EXPECT_THROW(MakeDialogException<EThingRejected>(TContentStrings{}), EAssertionFailed);
}

TEST_F(ErrorManagerTest, OtherExceptionsShowError100000AndAbortShowsNothing) {
  // Number 100000 is the fallback for exceptions without an error of their own: %1 takes the
  // message and %2 the class name. Without this registration there would be no template to show.
  Manager().RegisterError(100000, 0, "Unexpected: %1 (%2)", dtError);
  Manager().HandleException(EAbort("quiet"));
  EXPECT_TRUE(Asked.empty());
  Manager().HandleException(EConvertError("bad number"));
  // A standard exception has no ClassName(), so its C++ type name is shown instead.
  Manager().HandleException(std::runtime_error("from the library"));
  ASSERT_EQ(Asked.size(), 2u);
  EXPECT_EQ(Asked[0].MessageText, "Unexpected: bad number (EConvertError)");
  EXPECT_EQ(Asked[1].MessageText, "Unexpected: from the library (std::runtime_error)");
}

TEST_F(ErrorManagerTest, ActiveLogRecordsTheDialogAndTheAnswer) {
  InitialiseKelLog();
  TZippedLog& log = ZippedLog();
  log.Enabled = true;
  Manager()
      .RegisterErrorEx(1100, 0, "Remove %1?", false, -1, -1, {"Yes", "No"}, dtConfirmation)
      ->Details = {"for %1"};
  Reply = {2, false};
  Manager().ShowError(1100, {"it"});
  // The lines are copied out before FinaliseKelLog() ends the log.
  auto lines = log.BufferedLines();
  FinaliseKelLog();
  ASSERT_EQ(lines.size(), 2u);
  // The heading takes 21 characters and 54 dashes, 75 in all, the same width as the rule that
  // closes the entry.
  EXPECT_EQ(lines[0],
            "-----( ERROR DIALOG )" + std::string(54, '-') + "\r\nRemove it?\n\n\u2022 for it");
  EXPECT_EQ(lines[1], "  User selection : 2\r\n" + std::string(75, '-'));
}

}  // namespace
