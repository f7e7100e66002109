// Connecting: the server version and API checks, and starting a server on this machine.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/QaldoTestSupport.h"
#include "platform/Clock.h"
#include "platform/Environment.h"
#include "platform/KeyStore.h"
#include "qaldo/TServerQaldoAgent.h"
#include "qaldo/TThreadCommandSocket.h"
#include "qaldo/TqdCommandProcessor.h"
#include "qaldo/TqdConnectionAdministrator.h"

using namespace qtest;

namespace {

using CommunicatorTest = QaldoTest;

// Drives a communicator against simulated servers that report a chosen version, build and API
// list, and then against programs started on this machine. A refused connect surfaces as an
// exception whose whole text is compared. The start-up tests share a fixture that stores a
// temporary server folder in the machine key store and leaves a lock file in it; whether that file
// survives tells how far a start got. Fake clocks take the place of the start-up pauses, so the
// time waited can be checked as an exact number.
struct TServerCase {
  const char* Version;
  const char* Build;
  std::vector<std::pair<std::string, std::string>> Api;
  const char* Reason;  // nullptr: accepted
};

// Wraps a reason in the full exception text, so that a case states only the part that differs. The
// CRLF and the space after it belong to the compared text.
std::string Rejection(const std::string& reason) {
  return "The connection to Qaldo was cancelled as Qaldo failed to meet the connection "
         "requirements.\r\n"
         " Connection was disallowed for the following reason \"" +
         reason + "\"";
}

TEST_F(CommunicatorTest, ServerVersionAndApiAreCheckedOnEveryConnect) {
  const std::vector<std::pair<std::string, std::string>> legacy10 = {{"legacy-olva", "1.0"}};
  // A high build does not make up for a low version: 2.6.0 is refused despite build 9999, while
  // 2.7.0 with exactly 2225 passes. "22x5" counts as no build at all rather than as 22. API
  // categories match in any case, and the major must be equal: 1.5 meets 1.x, 2.0 does not.
  const TServerCase cases[] = {
      {"2.6.0", "9999", legacy10,
       "You have connected to Qaldo version 2.6.0.  This software requires version 2.6.1"},
      {"2.5.9", "9999", legacy10,
       "You have connected to Qaldo version 2.5.9.  This software requires version 2.6.1"},
      {"2.7.0", "2225", legacy10, nullptr},
      {"3.0", "2300", legacy10, nullptr},  // no release counts 0, the major is higher
      {"2.6.1", "2224", legacy10,
       "You have connected to Qaldo build 2224. This software requires build 2225"},
      {"2.7.0", "", legacy10, "Unable to determine server version"},
      {"2.7.0", "22x5", legacy10, "Unable to determine server version"},
      {"2.7.0", "2301", {{"LEGACY-OLVA", "1.5"}}, nullptr},
      {"2.7.0",
       "2301",
       {{"legacy-olva", "2.0"}},
       "API version for category \"legacy-olva\" failed to meet requirements. Required version "
       "must be "
       "1.x actual version is 2.0"},
      {"2.7.0",
       "2301",
       {{"qaldo", "2.7"}},
       "Unable to determine API version for category \"legacy-olva\""},
  };
  // The suite's error manager holds what earlier tests registered; this one adds at most its own.
  const int errorsBefore = ErrorManager()->GetCount();
  // Must be read before the first refusal: afterwards the error is registered either way, and the
  // count expected at the end could not be worked out.
  const bool knownBefore = ErrorManager()->FindError(QaldoServerRejectError, false) != nullptr;
  for (const TServerCase& k : cases) {
    SCOPED_TRACE(std::string(k.Version) + " build " + k.Build);
    sim::ServerConfig config;
    config.Version = k.Version;
    config.Build = k.Build;
    config.ApiVersions = k.Api;
    TSimServer server(config);
    TQaldoCommunicator& c = Communicator(server.Port());
    if (!k.Reason) {
      EXPECT_EQ(c.Connect(), TQaldoCommunicator::crConnected);
      EXPECT_TRUE(c.IsConnected());
      continue;
    }
    ExpectFailure<EQaldoServerRejectConnection>([&] { c.Connect(); }, Rejection(k.Reason));
    EXPECT_FALSE(c.IsConnected());
    EXPECT_FALSE(
        c.GetConnectionAdministrator()->Socket().IsConnected());  // a refused server is let go
  }
  // Raising it registered the numbered error the dialog shows.
  const TKelError* error = ErrorManager()->FindError(QaldoServerRejectError, true);
  EXPECT_EQ(error->HelpContext, 105001);
  EXPECT_EQ(error->DialogType, dtError);
  EXPECT_EQ(error->Title, "Cancelled connection to specified server");
  // Seven of the rows are refused, yet together they add one entry at most, and none if an earlier
  // test had already registered the error.
  EXPECT_EQ(ErrorManager()->GetCount(), errorsBefore + (knownBefore ? 0 : 1));
}

TEST_F(CommunicatorTest, HigherMinorRequirementRefusesAnOlderApi) {
  // Both spellings share one entry. The server's 1.1 would satisfy the second call, so the refusal
  // below proves that the later, lower requirement did not replace 1.2.
  QaldoVersionController()->RequireApiVersion("Legacy-Olva", 1, 2);
  QaldoVersionController()->RequireApiVersion("legacy-olva", 1, 1);  // lower: kept at 1.2
  sim::ServerConfig config;
  // The major matches and only the minor is too low, which selects the "required version is 1.2"
  // wording instead of the "must be 1.x" one.
  config.ApiVersions = {{"legacy-olva", "1.1"}};
  TSimServer server(config);
  TQaldoCommunicator& c = Communicator(server.Port());
  ExpectFailure<EQaldoServerRejectConnection>(
      [&] { c.Connect(); },
      Rejection("API version for category \"legacy-olva\" failed to meet requirements. "
                "Minumum required version is 1.2 actual version is 1.1"));
}

TEST(ServerVersionRequirements, TheHighestVersionAndBuildAreKept) {
  // A controller of its own keeps these requirements out of the shared one that the connecting
  // tests use.
  TOwned<TQaldoVersionController> v = MakeOwned<TQaldoVersionController>();
  v->RequireServerVersion(2, 6, 1, 2225);
  v->RequireServerVersion(2, 5, 9, 3000);  // lower version, higher build
  // Version and build are kept as separate maxima: 2.6.1 comes from the first call and 3000 from
  // the second, a pair that neither call asked for.
  EXPECT_EQ(std::tie(v->MinMajor, v->MinMinor, v->MinRelease, v->MinBuild),
            std::make_tuple(2, 6, 1, 3000));
  // Versions compare as a whole, not part by part: 2.7.0 replaces 2.6.1 and takes its release 0
  // along, where a maximum of each part would give 2.7.1.
  v->RequireServerVersion(2, 7, 0, 1);
  EXPECT_EQ(std::tie(v->MinMajor, v->MinMinor, v->MinRelease, v->MinBuild),
            std::make_tuple(2, 7, 0, 3000));
  v->RequireServerVersion(3, 0, 0, 1);
  EXPECT_EQ(std::tie(v->MinMajor, v->MinMinor, v->MinRelease), std::make_tuple(3, 0, 0));
}

TEST(LocalHost, OnlyTheTwoNamesOfThisMachineCount) {
  const std::pair<const char*, bool> cases[] = {
      {"localhost", true},   {"LOCALHOST", true},  {"LocalHost", true}, {"127.0.0.1", true},
      {" 127.0.0.1", false}, {"127.0.0.2", false}, {"", false},         {"localhost.", false}};
  for (auto [host, local] : cases) EXPECT_EQ(IsLocalHostName(host), local) << host;
}

// The server folder of the machine key store, with a stale lock file in it.
class LocalServerTest : public QaldoTest {
 protected:
  void SetUp() override {
    QaldoTest::SetUp();
    // Under a debugger the agent shows a box and does not start the server, so the answer is fixed
    // to keep these tests the same when they are debugged.
    plat::ForceDebuggerPresent(false);
    plat::TKeyStore::Hive(plat::THive::Machine)
        .WriteString(TServerQaldoAgent::ServerKey, TServerQaldoAgent::ServerFolderValue,
                     Server.Path);
    std::ofstream(LockFile()) << "stale";
  }
  void TearDown() override {
    // The started program has to end while its folder still exists; the Server member is destroyed
    // only after TearDown.
    if (ServerQaldoAgent()) ServerQaldoAgent()->StopServer();
    plat::ForceDebuggerPresent(std::nullopt);
    QaldoTest::TearDown();
  }
  std::string LockFile() const { return Server.Path + "/qaldo.lock"; }
  TQaldoCommunicator& Local(uint16_t port) {
    TQaldoCommunicator& c = Communicator(port);
    c.SetHost("localhost");
    return c;
  }
  TTempFolder Server;
};

TEST_F(LocalServerTest, RemoteHostWithoutServerIsNeverStartedLocally) {
  TQaldoCommunicator& c = Communicator(FreePort());
  // Still a loopback address, so the attempt stays on this machine, but not one of the two names
  // that permit a start. A startable program is set below so that only the host can be the cause
  // of the refusal.
  c.SetHost("127.0.0.2");
  ServerQaldoAgent()->ServerProgram =
      (std::filesystem::path(plat::ExecutablePath()).parent_path() / "qaldo-sim").string();
  ExpectFailure<EQaldoServerCannotStart>([&] { c.ConnectOrStartServer(); },
                                         "Cannot start this Qaldo server.");
  // The stale lock is still there, so the refusal came before the server folder was touched.
  EXPECT_TRUE(std::filesystem::exists(LockFile()));
  EXPECT_FALSE(ServerQaldoAgent()->IsServerRunning());
}

// The pauses of the start-up wait end when the started server listens, or has ended, rather
// than when their time has passed: a slow start on a busy machine cannot run out the wait.
class TServerReadyClock : public plat::TFakeClock {
 public:
  explicit TServerReadyClock(uint16_t port) : Port(port) {}
  // Adds the pause to the fake time, then really waits for the started program. The running check
  // lets the loop end for a program that has exited; one that runs but never listens would hold it
  // forever, so the thirty-second test uses the plain fake clock.
  void Sleep(uint32_t ms) override {
    plat::TFakeClock::Sleep(ms);
    while (ServerQaldoAgent()->IsServerRunning() && !Listening()) std::this_thread::yield();
  }

 private:
  // Probes with a real connection that is closed at once; the server therefore sees short visits
  // before the communicator's own.
  bool Listening() const {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(Port);
    bool open = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return open;
  }
  uint16_t Port;
};

TEST_F(LocalServerTest, NothingListeningOnLocalhostStartsTheServerFromItsFolder) {
  uint16_t port = FreePort();
  TServerQaldoAgent& agent = *ServerQaldoAgent();
  agent.ServerProgram =
      (std::filesystem::path(plat::ExecutablePath()).parent_path() / "qaldo-sim").string();
  // The same port goes to the program and to the communicator. The log name is relative, so it
  // shows the working directory of the program.
  agent.ServerParameters = {"--port", std::to_string(port), "--log", "started.log"};
  TQaldoCommunicator& c = Local(port);
  TServerReadyClock clock(port);
  plat::TScopedClock scope(clock);
  EXPECT_TRUE(c.ConnectOrStartServer());
  EXPECT_TRUE(c.IsConnected());
  EXPECT_TRUE(agent.IsServerRunning());
  EXPECT_FALSE(std::filesystem::exists(LockFile()));
  EXPECT_TRUE(
      std::filesystem::exists(Server.Path + "/started.log"));  // it ran in the server folder
  // Ends the connection but not the program, so the next call finds a listener.
  c.Disconnect();
  // A server that answers is used as it is.
  EXPECT_TRUE(c.ConnectOrStartServer());
}

TEST_F(LocalServerTest, ServerThatNeverListensEndsTheWaitAfterThirtySeconds) {
  // The tick starts at 4294962295 and wraps after about five seconds: six seconds in, it reads
  // 999. Elapsed time has to come from an unsigned 32-bit difference for the wait to end on time.
  plat::TFakeClock clock(0xFFFFFFFFu - 5000);  // the wait crosses the wrap of the tick
  plat::TScopedClock scope(clock);
  // Stays alive without ever opening a port, so neither a connection nor the end of the program
  // can cut the wait short.
  ServerQaldoAgent()->ServerProgram = "sleep";
  ServerQaldoAgent()->ServerParameters = {"600"};
  TQaldoCommunicator& c = Local(FreePort());
  ExpectFailure<EQaldoServerFailedToConnect>([&] { c.ConnectOrStartServer(); },
                                             "Failed to connect to server.");
  // One second after the start, then an attempt each second until 30 s have passed.
  EXPECT_EQ(clock.SleptTotal, 1000u + 31 * 1000u);
  EXPECT_FALSE(std::filesystem::exists(LockFile()));
}

// Java without a server beside it ends at once: the installer learns that there is no
// gateway after the first attempt, not after half a minute.
TEST_F(LocalServerTest, ServerThatEndsBeforeItListensEndsTheWaitAtOnce) {
  const uint16_t port = FreePort();
  TServerReadyClock clock(port);  // each pause lasts until the started program has ended
  plat::TScopedClock scope(clock);
  ServerQaldoAgent()->ServerProgram = "true";
  ServerQaldoAgent()->ServerParameters = {};
  TQaldoCommunicator& c = Local(port);
  ExpectFailure<EQaldoServerFailedToConnect>([&] { c.ConnectOrStartServer(); },
                                             "Failed to connect to server.");
  // One pause after the start and one for the first attempt; waiting out the full time would give
  // 32000.
  EXPECT_EQ(clock.SleptTotal, 1000u + 1000u);
}

TEST_F(LocalServerTest, ProgramThatCannotBeStartedFailsTheStartAndTellsTheDeveloper) {
  ServerQaldoAgent()->ServerProgram = Server.Path + "/no-such-program";
  TQaldoCommunicator& c = Local(FreePort());
  ExpectFailure<EQaldoServerFailedToStart>([&] { c.ConnectOrStartServer(); },
                                           "Failed to start server.");
  // Under a debugger a box says why first.
  plat::ForceDebuggerPresent(true);
  std::string box;
  SetDebugMessageBoxHook([&](const std::string&, const std::string& text, TMsgDlgButtons) {
    box = text;
    return TMsgDlgBtn::OK;
  });
  ExpectFailure<EQaldoServerFailedToStart>([&] { c.ConnectOrStartServer(); },
                                           "Failed to start server.");
  // The hook writes to a local string by reference and must be gone before that string is.
  SetDebugMessageBoxHook(nullptr);
  EXPECT_EQ(box,
            "Cannot start Qaldo if running in Debugger. Please start Qaldo \r\nmanually and try to "
            "connect again.");
}

TEST(ServerFolder, MissingValueGivesTheBareDelimiter) {
  TTempFolder store;
  ::setenv("OLVA_KEYSTORE_DIR", store.Path.c_str(), 1);
  plat::TKeyStore::Reset();
  TOwned<TServerQaldoAgent> agent = MakeOwned<TServerQaldoAgent>();
  // The delimiter is appended even to an empty folder, but a stored path that already ends in one,
  // as below, gets no second.
  EXPECT_EQ(agent->ReadServerFolder(), "/");
  plat::TKeyStore::Hive(plat::THive::Machine)
      .WriteString(TServerQaldoAgent::ServerKey, "PathToQaldo", "/opt/qaldo/");
  EXPECT_EQ(agent->ReadServerFolder(), "/opt/qaldo/");
  plat::TKeyStore::Reset();
  ::unsetenv("OLVA_KEYSTORE_DIR");
}

}  // namespace
