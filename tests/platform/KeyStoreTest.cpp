/*
 * Exercises a key store whose hives live in files: values have to survive a reload, a second
 * process, several threads, hand edits and failed writes. The fixture points the store at the
 * test's own folder through an environment variable, and TKeyStore::Reset makes the next use start
 * from the file instead of memory. The cross-process tests start this same binary again with an
 * action in the environment; KeyStoreChild.Run performs it on the same hives, and the exit status
 * brings the result back.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/Environment.h"
#include "platform/KeyStore.h"
#include "support/TempFolder.h"

// Passed whole to the child, which so inherits both the store folder and its action.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using plat::EKeyStore;
using plat::THive;
using plat::TKeyStore;
using plat::TKeyStoreFailure;

// Each test gets its own store folder through OLVA_KEYSTORE_DIR.
class KeyStore : public TTempFolderTest {
 protected:
  void SetUp() override {
    // Runs first because Dir is read on the next line.
    TTempFolderTest::SetUp();
    ::setenv("OLVA_KEYSTORE_DIR", Dir.c_str(), 1);
    // Has to follow the change of the variable, so that hives used by an earlier test are not
    // carried into this folder.
    TKeyStore::Reset();
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the hives are dropped while their folder is still the current one,
    // and the base class comes last.
    TKeyStore::Reset();
    ::unsetenv("OLVA_KEYSTORE_DIR");
    TTempFolderTest::TearDown();
  }
  // Looks the hive up at each call instead of keeping a reference, so that a call after Reset gets
  // the hive of the current folder.
  TKeyStore& User() { return TKeyStore::Hive(THive::User); }
  TKeyStore& Machine() { return TKeyStore::Hive(THive::Machine); }

  // Starts this test binary again with only KeyStoreChild.Run, which performs `action` on
  // the same store folder; 0 when it cannot start.
  pid_t StartChild(const std::string& action) {
    ::setenv("KEYSTORE_CHILD_ACTION", action.c_str(), 1);
    std::string exe = plat::ExecutablePath();
    // Without the filter the child would run the whole suite, including the tests that start
    // children.
    std::string filter = "--gtest_filter=KeyStoreChild.Run";
    // The argument list takes pointers to non-const char, hence data() of two strings that outlive
    // the call; the null pointer ends the list.
    char* argv[] = {exe.data(), filter.data(), nullptr};
    pid_t pid = 0;
    // The child gets its copy of the environment here, so the action can be unset right
    // afterwards, and KeyStoreChild.Run still skips itself in this process.
    int rc = ::posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ);
    ::unsetenv("KEYSTORE_CHILD_ACTION");
    return rc == 0 ? pid : 0;
  }
  // The child's exit status, -1 when it did not start or did not exit.
  static int WaitChild(pid_t pid) {
    int status = 0;
    // A pid of 0 must not reach waitpid, which would take it as "any child of this process group".
    if (pid == 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Waits for the child to end; tests that need two children at once call StartChild and WaitChild
  // themselves.
  int RunChild(const std::string& action) { return WaitChild(StartChild(action)); }
};

const char* const kOlva = "\\Software\\Quarvelco\\Olva";

// The other half of KeyStore.ValueWrittenInOneProcessIsReadInTheNext.
TEST(KeyStoreChild, Run) {
  const char* action = std::getenv("KEYSTORE_CHILD_ACTION");
  // In an ordinary run of the suite no action is set, and the test skips itself.
  if (!action) GTEST_SKIP() << "runs only as a child of the key-store tests";
  auto& user = TKeyStore::Hive(THive::User);
  // "many A" writes A0 to A299: action + 5 steps over "many " and leaves the prefix. Two children
  // with different prefixes never write the same name.
  if (std::string(action).starts_with("many ")) {
    for (int i = 0; i < 300; ++i)
      user.WriteInteger(kOlva, std::string(action + 5) + std::to_string(i), i);
  } else if (std::string(action) == "write") {
    user.WriteString(kOlva, "FromChild", "child text\nline 2");
    // Goes to the other hive, so that the parent can check that the key does not show up in the
    // user hive.
    TKeyStore::Hive(THive::Machine).WriteInteger("\\Software\\Quarvelco\\Qaldo", "Port", 20023);
  } else {
    // Reached by the action "read". The key and name are cased differently from the parent's
    // write, so folding is checked across processes too.
    EXPECT_EQ(user.ReadString("software\\quarvelco\\olva", "FROMPARENT"), "parent = text");
  }
}

TEST_F(KeyStore, ValueWrittenInOneProcessIsReadInTheNext) {
  // Read first, so that this process holds the hive before the child changes the file.
  EXPECT_FALSE(User().ValueExists(kOlva, "FromChild"));
  ASSERT_EQ(RunChild("write"), 0);
  // No Reset comes between, so the hive held since the first read has to notice that its file has
  // changed.
  EXPECT_EQ(User().ReadString(kOlva, "FromChild"), "child text\nline 2");
  EXPECT_EQ(Machine().ReadInteger("\\Software\\Quarvelco\\Qaldo", "Port"), 20023);
  EXPECT_FALSE(User().KeyExists("\\Software\\Quarvelco\\Qaldo"));  // hives stay apart

  User().WriteString(kOlva, "FromParent", "parent = text");
  // The comparison is made in the child; a status of 0 says that it found the parent's text.
  EXPECT_EQ(RunChild("read"), 0);
}

TEST_F(KeyStore, TwoProcessesWritingOneHiveKeepEveryValue) {
  User().WriteString(kOlva, "Before", "kept");
  // Both children are started before either is waited for, so that their writes can overlap. A
  // process that wrote back an outdated copy of the hive would drop values of the other.
  pid_t a = StartChild("many A");
  pid_t b = StartChild("many B");
  EXPECT_EQ(WaitChild(a), 0);
  EXPECT_EQ(WaitChild(b), 0);
  // 300 values from each child and "Before" make 601.
  EXPECT_EQ(User().ValueNames(kOlva).size(), 601u);
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(User().ReadInteger(kOlva, "A" + std::to_string(i)), i);
    ASSERT_EQ(User().ReadInteger(kOlva, "B" + std::to_string(i)), i);
  }
  EXPECT_EQ(User().ReadString(kOlva, "Before"), "kept");
}

TEST_F(KeyStore, KeyAndValueNamesIgnoreCaseAndKeepTheirFirstCase) {
  // Creates "Software" and "quarvelco" in this spelling; the next line says "Quarvelco", without a
  // leading backslash, and still lands in the same key.
  User().WriteString("\\Software\\quarvelco", "PathToQaldo", "/opt/qaldo/");
  User().WriteInteger("Software\\Quarvelco\\DontAskAgain", "[ErrorNumber 13650]", 2);
  User().WriteString("\\Käse", "Grüße", "x");

  // Besides case, the paths vary their backslashes: leading, doubled and trailing ones make no
  // difference.
  struct Case {
    const char* Key;
    const char* Name;
  } const cases[] = {
      {"SoftWare\\Quarvelco", "PathToQaldo"},
      {"\\Software\\quarvelco", "pathtoqaldo"},
      {"\\\\SOFTWARE\\\\QUARVELCO\\", "PATHTOQALDO"},
      {"software\\quarvelco\\", "PathToQALDO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Key) + " " + c.Name);
    EXPECT_TRUE(User().KeyExists(c.Key));
    EXPECT_EQ(User().ReadString(c.Key, c.Name), "/opt/qaldo/");
  }
  EXPECT_EQ(User().ReadInteger("\\software\\QUARVELCO\\dontaskagain", "[errornumber 13650]"), 2);
  EXPECT_EQ(User().ReadString("\\KÄSE", "GRÜßE"), "x");  // Latin-1 letters fold too

  // A differently cased write finds the existing key and value and keeps their names.
  User().WriteString("\\SOFTWARE\\QUARVELCO", "PATHTOQALDO", "/srv/qaldo/");
  // "Käse" was created after "Software" but is listed first, so the list does not follow the order
  // of creation.
  EXPECT_EQ(User().SubKeys("\\"), (std::vector<std::string>{"Käse", "Software"}));
  EXPECT_EQ(User().SubKeys("software"), (std::vector<std::string>{"quarvelco"}));
  // A single name shows that the differently cased write replaced the value instead of adding a
  // second one.
  EXPECT_EQ(User().ValueNames("software\\quarvelco"), (std::vector<std::string>{"PathToQaldo"}));
  TKeyStore::Reset();  // and so does the file
  EXPECT_EQ(User().SubKeys("SOFTWARE"), (std::vector<std::string>{"quarvelco"}));
  EXPECT_EQ(User().ReadString("software\\quarvelco", "pathtoqaldo"), "/srv/qaldo/");
}

TEST_F(KeyStore, MissingKeyMissingValueAndWrongTypeAreToldApart) {
  User().WriteString(kOlva, "Text", "abc");
  User().WriteInteger(kOlva, "Number", 7);
  // Turns a read into the reason it failed. A read that succeeds gives nullopt, which equals none
  // of the expected reasons, so it fails the case.
  auto failure = [](auto read) -> std::optional<TKeyStoreFailure> {
    try {
      read();
    } catch (const EKeyStore& e) {
      return e.Failure;
    }
    return std::nullopt;
  };
  // A missing key is reported as such even though the value is then missing as well. Each reason
  // is tried with both the string and the integer read.
  struct Case {
    const char* Key;
    const char* Name;
    bool AsString;
    TKeyStoreFailure Expected;
  } const cases[] = {
      {"\\Software\\Quarvelco\\Missing", "Text", true, TKeyStoreFailure::MissingKey},
      {"\\Software\\Quarvelco\\Missing", "Number", false, TKeyStoreFailure::MissingKey},
      {kOlva, "Absent", true, TKeyStoreFailure::MissingValue},
      {kOlva, "Absent", false, TKeyStoreFailure::MissingValue},
      {kOlva, "Number", true, TKeyStoreFailure::WrongType},
      {kOlva, "Text", false, TKeyStoreFailure::WrongType},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Key) + " " + c.Name);
    auto got = c.AsString ? failure([&] { User().ReadString(c.Key, c.Name); })
                          : failure([&] { User().ReadInteger(c.Key, c.Name); });
    EXPECT_EQ(got, c.Expected);
  }
  EXPECT_EQ(User().ValueType(kOlva, "Number"), plat::TValueType::Integer);
  // ValueType does not throw: a missing value and a missing key both give nullopt, so it cannot
  // tell the two apart.
  EXPECT_EQ(User().ValueType(kOlva, "Absent"), std::nullopt);
  EXPECT_EQ(User().ValueType("\\Nowhere", "Text"), std::nullopt);
}

TEST_F(KeyStore, AnyTextRoundTripsThroughTheFile) {
  // Texts that resemble the file's own syntax (separators, headers, comments, type prefixes,
  // escapes) or that a line-based file could lose, such as line ends and outer blanks. The one
  // with a NUL needs its length, 7, since the constructor would otherwise stop after "nul".
  const std::string texts[] = {
      "",           "plain",    "a=b=c",      "line 1\nline 2\r\n",   "\\\\server\\share\\",
      "[section]",  ";comment", "  blanks  ", "Grüße € 日本",         std::string("nul\0mid", 7),
      "\x01\x7f\t", "%41 100%", "str:int:5",  "\\n is not a newline",
  };
  // The second path is four levels deep, with a bracket, a percent sign or a tab in its names.
  // Only the backslash separates levels.
  const std::string keys[] = {"\\Software\\Quarvelco", "\\Odd]Name\\[x\\100%\\Tab\there", "\\Käse"};
  // Runs on across the keys: with 14 texts the second key holds v14 to v27. The read loop has to
  // walk in the same order to expect the right numbers.
  int i = 0;
  for (const auto& key : keys) {
    for (const auto& t : texts) {
      User().WriteString(key, "v" + std::to_string(i), t);  // as value text
      User().WriteInteger(key, t, i);                       // as value name
      ++i;
    }
  }
  // The limits of the type: the digits of INT32_MIN without their sign, 2147483648, no longer fit
  // an int32.
  User().WriteInteger(kOlva, "Min", INT32_MIN);
  User().WriteInteger(kOlva, "Max", INT32_MAX);
  // A key without values has to be stored in its own right, as no value line would bring it back.
  User().CreateKey("\\Software\\Empty");
  User().WriteString("\\", "AtTheRoot", "r");

  TKeyStore::Reset();  // a fresh store reads everything from the file
  i = 0;
  for (const auto& key : keys) {
    EXPECT_TRUE(User().KeyExists(key)) << key;
    for (const auto& t : texts) {
      SCOPED_TRACE(key + " / " + t);
      EXPECT_EQ(User().ReadString(key, "v" + std::to_string(i)), t);
      EXPECT_EQ(User().ReadInteger(key, t), i);
      ++i;
    }
  }
  EXPECT_EQ(User().ReadInteger(kOlva, "Min"), INT32_MIN);
  EXPECT_EQ(User().ReadInteger(kOlva, "Max"), INT32_MAX);
  EXPECT_TRUE(User().KeyExists("\\Software\\Empty"));
  // The empty path names the root just as "\\" did in the write.
  EXPECT_EQ(User().ReadString("", "AtTheRoot"), "r");
  // Human-readable: one line per value.
  EXPECT_NE(ReadFile(User().FilePath()).find("[\\Software\\Quarvelco]\nv0=str:\n"),
            std::string::npos);
}

// Hives as an installer may have edited them: every line that can be read is read, and the
// file as it stood is kept beside the hive before the first rewrite drops the rest.
TEST_F(KeyStore, AHandEditedHiveIsReadAndWhatCannotBeReadIsKeptAside) {
  // Values must be read, Missing must not exist, and Unreadable tells whether a backup is due.
  // After the broken header "[\B", Y belongs to no key, neither \A nor \B, until "[\C]" starts a
  // new one. Among the broken values are a number with a letter, a lone backslash at the end, a
  // line without "=" and an unknown type; the good Y after them still counts. A comment line
  // alone, as in "CR only", calls for no backup.
  struct Case {
    const char* Name;
    std::string Text;
    std::vector<std::pair<const char*, int>> Values;  // in \A, \B, \C: "B\Y" = 2
    std::vector<const char*> Missing;
    bool Unreadable;
  } const cases[] = {
      {"CR LF",
       "[\\A]\r\nX=int:1\r\n\r\n[\\B]\r\nY=int:2\r\n",
       {{"A\\X", 1}, {"B\\Y", 2}},
       {},
       false},
      {"CR only",
       "; edited\r[\\A]\rX=int:1\r\r[\\B]\rY=int:2\r",
       {{"A\\X", 1}, {"B\\Y", 2}},
       {},
       false},
      {"header without its bracket",
       "[\\A]\nX=int:1\n[\\B\nY=int:2\n[\\C]\nZ=int:3\n",
       {{"A\\X", 1}, {"C\\Z", 3}},
       {"A\\Y", "B\\Y"},
       true},
      {"broken values",
       "[\\A]\nX=int:x1\nW=str:\\\nY\nY=int:2\nZ=bool:1\n",
       {{"A\\Y", 2}},
       {"A\\X", "A\\W", "A\\Z"},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Drops the previous case's hive from memory, so that the text written below is what gets
    // read.
    TKeyStore::Reset();
    const std::string hive = Dir + "/user.reg", backup = hive + ".bak";
    fs::remove(backup);
    // The temporary stream closes at the end of this statement, so the text is complete in the
    // file before the first read.
    std::ofstream(hive, std::ios::binary) << c.Text;
    auto check = [&] {
      for (const auto& [path, value] : c.Values) {
        std::string p = path;
        // Splits at the backslash: "B\Y" gives key "B" and value name "Y".
        EXPECT_EQ(User().ReadInteger(p.substr(0, p.find('\\')), p.substr(p.find('\\') + 1)), value)
            << p;
      }
      for (std::string p : c.Missing)
        EXPECT_FALSE(User().ValueExists(p.substr(0, p.find('\\')), p.substr(p.find('\\') + 1)))
            << p;
    };
    check();
    // The first write after loading rewrites the file, and this is when the backup has to appear.
    User().WriteInteger("\\New", "N", 1);
    EXPECT_EQ(fs::exists(backup), c.Unreadable);
    if (c.Unreadable) {
      EXPECT_EQ(ReadFile(backup), c.Text);
    }
    // The rewritten hive holds everything that was read, and nothing more to keep aside.
    fs::remove(backup);
    // Forces the second check to read the rewritten file instead of the hive in memory.
    TKeyStore::Reset();
    check();
    // Another rewrite, now of a file the store wrote itself: a backup here would mean that it
    // cannot read its own output.
    User().WriteInteger("\\New", "N", 2);
    EXPECT_FALSE(fs::exists(backup));
  }
}

TEST_F(KeyStore, AFailingWriteLeavesTheFileAndTheStoreAsTheyWere) {
  // These 1000 characters put the hive beyond the 512 bytes allowed below, so rewriting it with
  // one more value cannot fit.
  User().WriteString(kOlva, "Keep", std::string(1000, 'k'));
  const std::string before = ReadFile(User().FilePath());

  // A file-size limit makes the write of the temporary file fail halfway, also as root.
  struct rlimit old;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default SIGXFSZ ends the process; when it is ignored, the write returns an error that the
  // store can report.
  auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Only the soft limit is lowered. The hard limit stays, so even an ordinary user may raise the
  // soft one again afterwards.
  small.rlim_cur = 512;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // Kept for checking after the limit is lifted, since the limit holds for any file this process
  // writes, a test log included.
  std::optional<TKeyStoreFailure> failure;
  try {
    User().WriteString(kOlva, "New", "n");
  } catch (const EKeyStore& e) {
    failure = e.Failure;
  }
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(failure, TKeyStoreFailure::WriteFailed);
  EXPECT_EQ(ReadFile(User().FilePath()), before);
  EXPECT_FALSE(User().ValueExists(kOlva, "New"));  // memory does not claim what the file lacks
  EXPECT_EQ(User().ReadString(kOlva, "Keep"), std::string(1000, 'k'));
  // The lock file may stay beside the hive.
  for (const auto& f : fs::directory_iterator(Dir))  // no temporary file left behind
    EXPECT_TRUE(f.path().filename() == "user.reg" || f.path().filename() == "user.reg.lock")
        << f.path();
}

TEST_F(KeyStore, AFolderThatCannotBeMadeFailsTheWrite) {
  // Not even root can create a folder under /proc, so the test does not depend on who runs it.
  TKeyStore store("/proc/no-such-folder/machine.reg");
  // A hive whose file does not exist reads as empty and throws nothing; only the write reports the
  // folder.
  EXPECT_FALSE(store.KeyExists(kOlva));
  try {
    store.WriteInteger(kOlva, "X", 1);
    ADD_FAILURE() << "the write claimed success";
  } catch (const EKeyStore& e) {
    EXPECT_EQ(e.Failure, TKeyStoreFailure::WriteFailed);
  }
  // The key that the failed write would have created must not remain in memory.
  EXPECT_FALSE(store.KeyExists(kOlva));
}

TEST_F(KeyStore, ResetFollowsAMovedStoreFolder) {
  User().WriteString(kOlva, "Where", "first");
  Machine().WriteString(kOlva, "Where", "first machine");
  EXPECT_EQ(User().FilePath(), Dir + "/user.reg");
  EXPECT_EQ(Machine().FilePath(), Dir + "/machine.reg");

  const std::string second = Dir + "/second";
  ::setenv("OLVA_KEYSTORE_DIR", second.c_str(), 1);
  TKeyStore::Reset();
  // The path is known, and the hive can be read as empty, before the folder exists.
  EXPECT_EQ(User().FilePath(), second + "/user.reg");
  EXPECT_FALSE(User().KeyExists(kOlva));
  User().WriteString(kOlva, "Where", "second");  // makes the folder

  ::setenv("OLVA_KEYSTORE_DIR", Dir.c_str(), 1);
  TKeyStore::Reset();
  // Back in the first folder the old values return from its files, untouched by the write to the
  // second.
  EXPECT_EQ(User().ReadString(kOlva, "Where"), "first");
  EXPECT_EQ(Machine().ReadString(kOlva, "Where"), "first machine");

  ::unsetenv("OLVA_KEYSTORE_DIR");
  // Without the store variable the user hive follows XDG_CONFIG_HOME while the machine hive has a
  // fixed place in /etc. The test asks for paths here and writes nothing.
  const std::string xdg = Dir + "/xdg";
  ::setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
  TKeyStore::Reset();
  EXPECT_EQ(User().FilePath(), xdg + "/quarvelco/user.reg");
  EXPECT_EQ(Machine().FilePath(), "/etc/quarvelco/machine.reg");
  ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(KeyStore, DeleteKeyTakesItsSubkeysAndValues) {
  User().WriteInteger("\\Software\\Quarvelco\\Olva\\DontAskAgain", "[ErrorNumber 1]", 1);
  User().WriteString(kOlva, "Name", "x");
  User().WriteString("\\Software\\Quarvelco\\Other", "Name", "y");
  // Finds the key in another case and takes DontAskAgain with it; the sibling "Other" stays.
  EXPECT_TRUE(User().DeleteKey("software\\quarvelco\\OLVA"));
  // False tells that there was nothing left to delete, which is not an error.
  EXPECT_FALSE(User().DeleteKey(kOlva));
  EXPECT_FALSE(User().KeyExists("\\Software\\Quarvelco\\Olva\\DontAskAgain"));
  EXPECT_TRUE(User().DeleteValue("\\Software\\Quarvelco\\Other", "NAME"));
  EXPECT_FALSE(User().DeleteValue("\\Software\\Quarvelco\\Other", "NAME"));
  // The checks below read the file, so they show that the deletions were saved.
  TKeyStore::Reset();
  EXPECT_FALSE(User().KeyExists(kOlva));
  EXPECT_TRUE(User().KeyExists("\\Software\\Quarvelco\\Other"));  // an empty key stays
  EXPECT_TRUE(User().ValueNames("\\Software\\Quarvelco\\Other").empty());
}

TEST_F(KeyStore, WritesFromSeveralThreadsAreAllKept) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // t is captured by value, since the loop changes it while the threads run.
    threads.emplace_back([this, t] {
      for (int i = 0; i < 25; ++i)
        User().WriteInteger(kOlva, "T" + std::to_string(t) + "_" + std::to_string(i), i);
    });
  }
  // Every write has to be finished before Reset drops the hive that the threads are using.
  for (auto& th : threads) th.join();
  TKeyStore::Reset();
  // 4 threads with 25 names each, T0_0 to T3_24, are all distinct, so a smaller count means a lost
  // write.
  EXPECT_EQ(User().ValueNames(kOlva).size(), 100u);
}

}  // namespace
