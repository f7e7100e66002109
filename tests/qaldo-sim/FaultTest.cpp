// Faults injected on request: by the control line and by the command-line options.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "SimTestSupport.h"
#include "sim/Options.h"

namespace simtest {
namespace {

class FaultTest : public SimTest {
 protected:
  void Inject(const std::string& rule) {
    ASSERT_EQ(Run("sim fault " + rule), (std::vector<std::string>{"200 OK"}));
  }
};

TEST_F(FaultTest, DelayedRepliesArriveLateAndAStopEndsThemQuietly) {
  Inject("delay 150 for \"get qaldo\" times 2");
  // In one write, so that the stop is read with the command however long the client is held
  // up between the two: the delay cannot run out before the stop arrives.
  Client->SendRaw("&4[20]get qaldo version\r\nSTOP 20 # Exceeded timeout of 100ms");
  // Not delayed: answered before the delayed one would be.
  EXPECT_EQ(Client->Command(21, "noop"), (std::vector<std::string>{"[21] 200 OK"}));
  // Delayed as well, due after the stopped one: had that one not been dropped it would come first.
  EXPECT_EQ(Client->Command(22, "get qaldo version"),
            (std::vector<std::string>{"[22] 300 version=v2.7.0 (build 2301)"}));
  EXPECT_TRUE(Client->Others.empty()) << Client->Others.front();
  // The rule is used up.
  EXPECT_EQ(Run("get qaldo version"),
            (std::vector<std::string>{"300 version=v2.7.0 (build 2301)"}));
}

// Moves when told, like a test's fake clock.
class TManualClock : public sim::Clock {
 public:
  int64_t NowMs() override { return Now.load(); }
  std::atomic<int64_t> Now{1000};
};

TEST_F(FaultTest, UnderAReplacedClockADelayedReplyWaitsForThatClock) {
  TManualClock clock;
  Server->State().Times.Replace(&clock);
  Inject("delay 5000 for noop times 1");
  Client->SendRaw("&4[20]noop");
  // Held back until the clock reaches its due time, however long that takes.
  while (!Server->NextDue()) std::this_thread::yield();
  EXPECT_EQ(*Server->NextDue(), 6000);
  clock.Now = 5999;
  Server->TimeMoved();
  EXPECT_EQ(Client->Command(22, "apiver").size(), 2u);
  EXPECT_TRUE(Client->Others.empty()) << Client->Others.front();
  clock.Now = 6000;
  Server->TimeMoved();
  EXPECT_EQ(Client->ReadReply(20), (std::vector<std::string>{"[20] 200 OK"}));
  EXPECT_FALSE(Server->NextDue());
  Server->State().Times.Replace(nullptr);
}

TEST_F(FaultTest, SilenceDropsTheCommandAndTheNextIsAnsweredAsUsual) {
  Inject("silence for \"project new\" times 1");
  Client->SendRaw("&4[20]project new QUIET");
  EXPECT_EQ(Client->Command(21, "project dir"),
            (std::vector<std::string>{"[21] 123-name=HOME",
                                      "[21] 123 name=OLD"}));  // not carried out either
  EXPECT_TRUE(Client->Others.empty());
  EXPECT_EQ(Run("project new QUIET"), (std::vector<std::string>{"200 OK"}));
}

TEST_F(FaultTest, DisconnectClosesTheConnectionAndOthersCarryOn) {
  Inject("disconnect for noop");
  Client->SendRaw("&4[20]noop");
  EXPECT_TRUE(Client->WaitClosed());
  auto other = Connect();
  EXPECT_EQ(Texts(other->Command(2, "apiver")).size(), 2u);
  ASSERT_EQ(Texts(other->Command(3, "sim fault clear")), (std::vector<std::string>{"200 OK"}));
  EXPECT_EQ(Texts(other->Command(4, "noop")), (std::vector<std::string>{"200 OK"}));
}

TEST_F(FaultTest, MalformedAndErrorRepliesReplaceTheRealOnes) {
  Inject("malformed for noop times 1");
  Inject("malformed \"[x{id}] 200 OK\" for noop times 1");
  Inject("error \"408 Operation failed: Read failed\" for \"pp load\"");
  Client->SendRaw("&4[20]noop");
  EXPECT_EQ(Client->ReadLine(), "[20]200 OK");
  Client->SendRaw("&4[21]noop");
  EXPECT_EQ(Client->ReadLine(), "[x21] 200 OK");
  RunTable({{"pp load S !50", {"408 Operation failed: Read failed"}},
            {"PP LOAD S !50", {"408 Operation failed: Read failed"}},
            {"noop", {"200 OK"}}});
}

// A road is cut at any one of its commands: a fault may let the first matching ones pass, and
// an error reply may run over several lines.
TEST_F(FaultTest, AFaultCanWaitForTheNthMatchAndAnswerInSeveralLines) {
  Inject("error \"408-Checking\" \"200 OK\" for noop skip 2 times 1");
  RunTable({{"noop", {"200 OK"}},
            {"noop", {"200 OK"}},
            {"noop", {"408-Checking", "200 OK"}},
            {"noop", {"200 OK"}}});
  RunTable({{"sim fault error \"500 x\" skip many", {"400 Syntax Error: skip needs a count"}}});
}

TEST_F(FaultTest, FaultsWithoutAWordApplyToTheNextCommandsButNotToControlLines) {
  Inject("error \"522 Busy\" times 2");
  RunTable({{"sim fault clear", {"200 OK"}}, {"noop", {"200 OK"}}});
  Inject("error \"522 Busy\" times 2");
  RunTable({{"noop", {"522 Busy"}}, {"apiver", {"522 Busy"}}, {"noop", {"200 OK"}}});
}

TEST_F(FaultTest, FaultSpecsAreCheckedOnTheControlLineAndOnTheCommandLine) {
  RunTable({{"sim fault delay soon", {"400 Syntax Error: delay needs milliseconds"}},
            {"sim fault error", {"400 Syntax Error: error needs a reply text"}},
            {"sim fault silence times 0", {"400 Syntax Error: times needs a positive count"}},
            {"sim fault explode", {"400 Syntax Error: unknown fault explode"}},
            {"sim fault malformed \"open", {"400 Syntax Error: empty fault or open quote"}}});

  std::string error;
  auto o = sim::ParseOptions(
      {"--port", "0", "--version", "2.6.1", "--build", "2225", "--api", "legacy-olva=1.5,qaldo=3.0",
       "--fault", "delay 2000 for \"pp load\" times 3", "--fixture", "f.xml", "--log", "l.txt"},
      error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->Config.Port, 0);
  EXPECT_EQ(o->Config.Version, "2.6.1");
  EXPECT_EQ(o->Config.Build, "2225");
  EXPECT_EQ(o->Config.ApiVersions, (std::vector<std::pair<std::string, std::string>>{
                                       {"legacy-olva", "1.5"}, {"qaldo", "3.0"}}));
  ASSERT_EQ(o->Faults.size(), 1u);
  EXPECT_EQ(o->Faults[0].Kind, sim::FaultKind::Delay);
  EXPECT_EQ(o->Faults[0].DelayMs, 2000);
  EXPECT_EQ(o->Faults[0].MatchWords, (std::vector<std::string>{"pp", "load"}));
  EXPECT_EQ(o->Faults[0].Remaining, 3);
  EXPECT_EQ(o->FixturePath, "f.xml");
  EXPECT_EQ(o->LogPath, "l.txt");
  for (auto bad : std::vector<std::vector<std::string>>{{"--port", "70000"},
                                                        {"--port"},
                                                        {"--api", "nonsense"},
                                                        {"--fault", "wobble"},
                                                        {"--colour", "red"}})
    EXPECT_FALSE(sim::ParseOptions(bad, error)) << bad[0];
}


// Another program deletes what a command names just before it runs, whichever form the client
// gives the command: the object with what it holds, not its owner; a unit on the bus without a
// database copy and a project name nothing.
TEST_F(FaultTest, VanishDeletesTheObjectTheCommandNamesInEveryForm) {
  struct TCase {
    const char* Command;
    // The fixture's objects still there after it.
    std::vector<std::string> Standing;
  };
  const std::vector<TCase> cases = {
      {"DBAdd !20 Unit", {}},
      {"dbset !50/TagName X", {"20", "30", "40", "41", "51"}},
      {"dbget !40/TagName", {"20", "30", "50", "51"}},
      {"dbset /db/p/254/13/TagName X", {"20", "30", "40", "41", "50"}},
      {"dbgetxml !41", {"20", "30", "40", "50", "51"}},
      {"DBDelete !30", {"20", "50", "51"}},
      {"dbcopy !51 !20", {"20", "30", "40", "41", "50"}},
      {"pp save S1 !50", {"20", "30", "40", "41", "51"}},
      {"pp load S1 p/254/21", {"20", "30", "40", "41", "50", "51"}},
      {"project use HOME", {"20", "30", "40", "41", "50", "51"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Command);
    ASSERT_EQ(Server->State().Db.LoadFixtureText(kFixture), "");
    ASSERT_EQ(Run("project use HOME"), (std::vector<std::string>{"200 OK"}));
    const std::string command = c.Command;
    Inject("vanish for " + command.substr(0, command.find(' ')) + " times 1");
    Run(command);
    std::vector<std::string> standing;
    for (const std::string oid : {"20", "30", "40", "41", "50", "51"})
      if (Run("dbget !" + oid + "/Address").front().rfind("342", 0) == 0) standing.push_back(oid);
    EXPECT_EQ(standing, c.Standing);
  }
}

}  // namespace
}  // namespace simtest
