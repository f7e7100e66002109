/*
 * Gives gateway client tests something to talk to and a way to check the talk. A test connects a
 * communicator to the simulator or the scripted peer, then runs commands and compares the text
 * sent and the outcome with table rows. The simulator's received lines are read back from its log
 * file; the peer collects bytes under a lock on its own thread. The write event and the command
 * seam are swapped for the one before, which the destructors put back, so nested holders must end
 * in reverse order.
 */
#include "support/QaldoTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_TBaseObject.h"
#include "platform/Clock.h"
#include "platform/KeyStore.h"
#include "qaldo/commands/TqdcGet.h"
#include "sim/Database.h"
#include "sim/Faults.h"
#include "support/BusProject.h"

namespace qtest {

uint16_t FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0, which has the kernel choose a free one at bind; getsockname reads it back.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

// --- TSimServer ---

TSimServer::TSimServer(sim::ServerConfig config, const std::string& fixture) : Fixture(fixture) {
  // Whatever a test walks against the gateway, a look that tries to write fails it.
  OuterWriteInLook = SetOnWriteInLook([](const std::string& look, const std::string& command) {
    ADD_FAILURE() << "A look tried to write to the gateway (" << look << "): " << command;
  });
  // Overrides a port set by the caller; Port() tells the one in use.
  config.Port = 0;
  Log = std::make_unique<sim::Log>(Folder.Path + "/sim.log");
  Server = std::make_unique<sim::Server>(config, *Log);
  if (!fixture.empty()) {
    EXPECT_EQ(Server->State().Db.LoadFixtureText(fixture), "");
  }
  std::string error = Server->Start();
  if (!error.empty()) ADD_FAILURE() << "qaldo-sim: " << error;
}

TSimServer::~TSimServer() {
  // The server stops while the failing handler is still in place. Members then go in reverse:
  // server, log, and last the folder with the log file.
  Server->Stop();
  SetOnWriteInLook(std::move(OuterWriteInLook));
}

TWriteTriedInALook::TWriteTriedInALook(std::string write) {
  Outer = SetLookCommandSeam([this, write](TQaldoCommunicator* communicator) {
    // TriedIn is set before the write is executed, so a seam call caused by the write itself
    // returns here instead of recursing.
    if (!TriedIn.empty()) return;
    TriedIn = TLook::Standing()->What;
    struct THarnessBack {
      // Takes the harness's handler away for the write alone; the destructor puts it back even
      // when Execute throws.
      TWriteInLookEvent Event = SetOnWriteInLook({});
      ~THarnessBack() { SetOnWriteInLook(std::move(Event)); }
    } back;
    TOwned<TqdcGeneric> command(New<TqdcGeneric>(communicator));
    command->GenericText = write;
    command->Execute();
  });
}

TWriteTriedInALook::~TWriteTriedInALook() { SetLookCommandSeam(std::move(Outer)); }

void TSimServer::Restart() {
  sim::ServerConfig config = Server->State().Config;
  // The configuration copied still asks for port 0, so the real port goes in while the old server
  // can tell it. The log object is kept, so lines from before the restart and a caller's offset
  // stay valid.
  config.Port = Server->Port();
  Server->Stop();
  Server = std::make_unique<sim::Server>(config, *Log);
  if (!Fixture.empty()) {
    EXPECT_EQ(Server->State().Db.LoadFixtureText(Fixture), "");
  }
  std::string error = Server->Start();
  if (!error.empty()) ADD_FAILURE() << "qaldo-sim: " << error;
}

void TSimServer::Fault(const std::string& faultText) {
  std::string error;
  auto rule = sim::ParseFault(faultText, error);
  // A rule that does not parse fails the test but leaves only this function; the caller runs on
  // without the fault.
  ASSERT_TRUE(rule) << error;
  Server->State().Faults.Add(*rule);
}

std::vector<std::string> TSimServer::ReceivedLines() const {
  uint64_t offset = 0;
  return ReceivedLines(offset);
}

std::vector<std::string> TSimServer::ReceivedLines(uint64_t& offset) const {
  std::vector<std::string> lines;
  std::ifstream in(Folder.Path + "/sim.log", std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  // A line the server is still writing is left for the next call.
  for (std::string l; std::getline(in, l) && !in.eof();) {
    // The 1 is the line feed getline removed. The offset also moves past lines that are not
    // collected below.
    offset += l.size() + 1;
    // A line like "x [c1] noop" gives "noop"; one without such a tag is left out.
    size_t c = l.find(" [c");
    size_t close = c == std::string::npos ? c : l.find("] ", c);
    if (close != std::string::npos) lines.push_back(l.substr(close + 2));
  }
  return lines;
}

// --- TScriptedPeer ---

TScriptedPeer::TScriptedPeer(TScript script) : Script(std::move(script)) {
  ListenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(ListenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(ListenFd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(ListenFd, 4);
  socklen_t len = sizeof a;
  ::getsockname(ListenFd, reinterpret_cast<sockaddr*>(&a), &len);
  PortNumber = ntohs(a.sin_port);
  StopFd = ::eventfd(0, EFD_CLOEXEC);
  // Started last, as Run reads the descriptors set above. The socket already listens, so a client
  // may connect before the thread first polls.
  Thread = std::thread([this] { Run(); });
}

TScriptedPeer::~TScriptedPeer() {
  uint64_t one = 1;
  // Makes StopFd readable, which wakes the poll in Run. The descriptors are closed after the join
  // because the thread uses them until then; a script still running delays it.
  ssize_t r = ::write(StopFd, &one, sizeof one);
  (void)r;
  Thread.join();
  if (Conn >= 0) ::close(Conn);
  ::close(ListenFd);
  ::close(StopFd);
}

void TScriptedPeer::SendRaw(const std::string& bytes) {
  size_t off = 0;
  while (Conn >= 0 && off < bytes.size()) {
    // One send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a connection
    // closed by the client into an error return instead of a SIGPIPE that would end the suite.
    ssize_t n = ::send(Conn, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
    if (n <= 0) return;
    off += static_cast<size_t>(n);
  }
}

void TScriptedPeer::Send(const std::string& wireLine) { SendRaw(wireLine + "\r\n"); }

void TScriptedPeer::Close() {
  if (Conn >= 0) ::close(Conn);
  // Sends Run back to waiting on the listening socket. Conn is not guarded by Lock, so a script
  // calls this on the peer's own thread.
  Conn = -1;
}

std::string TScriptedPeer::Received() const {
  std::lock_guard<std::mutex> hold(Lock);
  return Bytes;
}

std::vector<std::string> TScriptedPeer::Lines() const {
  std::vector<std::string> lines;
  std::string all = Received();
  size_t start = 0;
  // An unfinished last line is left out: "noop\r\nget" gives "noop" alone.
  for (size_t lf; (lf = all.find('\n', start)) != std::string::npos; start = lf + 1) {
    size_t end = (lf > start && all[lf - 1] == '\r') ? lf - 1 : lf;
    lines.push_back(all.substr(start, end - start));
  }
  return lines;
}

void TScriptedPeer::Run() {
  std::string pending;
  for (;;) {
    // While a client is connected the listening socket is not polled, so the peer serves one
    // connection at a time and a second client waits in the backlog.
    pollfd fds[2] = {{StopFd, POLLIN, 0}, {Conn >= 0 ? Conn : ListenFd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[0].revents) return;
    if (Conn < 0) {
      Conn = ::accept4(ListenFd, nullptr, nullptr, SOCK_CLOEXEC);
      // Half a line from the connection before must not begin the first line of this one. Bytes,
      // in contrast, runs on over all connections.
      pending.clear();
      continue;
    }
    char buf[4096];
    ssize_t n = ::recv(Conn, buf, sizeof buf, 0);
    if (n <= 0) {
      Close();
      continue;
    }
    {
      std::lock_guard<std::mutex> hold(Lock);
      Bytes.append(buf, static_cast<size_t>(n));
    }
    pending.append(buf, static_cast<size_t>(n));
    // One read may bring several lines or part of one; the part stays in pending until its line
    // feed comes.
    for (size_t lf; (lf = pending.find('\n')) != std::string::npos;) {
      std::string line = pending.substr(0, lf);
      pending.erase(0, lf + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::string id, text = line;
      size_t open = line.find('['), close = line.find(']');
      // "&4[7]noop" gives id "7" and text "noop". Any other line keeps an empty id and its whole
      // text.
      if (line.rfind("&4[", 0) == 0 && close != std::string::npos) {
        id = line.substr(open + 1, close - open - 1);
        text = line.substr(close + 1);
      }
      // These three are answered here and do not reach the script.
      if (text == "get qaldo version")
        Send("[" + id + "] 300 version=v2.7.0 (build 2301)");
      else if (text == "apiver")
        Send("[" + id + "] 138 legacy-olva=1.0");
      else if (text == "noop")
        Send("[" + id + "] 200 OK");
      else if (Script)
        Script(*this, id, text);
      // The script may have closed the connection; lines still pending from it are then dropped.
      if (Conn < 0) break;
    }
  }
}

// --- command tables ---

const std::string kCommandFixture =
    TBusProject{
        .Units =
            R"(      <Unit oid="50" Address="12" TagName="DIMMER" UnitType="DIM4" FirmwareVersion="2.1" SerialNumber="1234.567">
        <param name="UnitType" value="DIM4"/>
        <param name="UnitName" value="DIMMER1"/>
        <param name="Application" value="56 202"/>
        <param name="GroupAddress" value="7 255"/>
        <param name="Burden" value="1" default="0"/>
        <param name="NetVoltage" value="35.5"/>
        <status index="200" value="58"/>
      </Unit>
      <Unit oid="51" Address="13" TagName="RELAY" UnitType="REL8" FirmwareVersion="1.0">
        <param name="UnitType" value="REL8"/>
        <param name="UnitName" value="RELAY1"/>
      </Unit>
      <Unit Address="21" UnitType="KEY6" FirmwareVersion="1.4" SerialNumber="77.1" in-db="no">
        <param name="UnitName" value="KEYS"/>
      </Unit>
)",
        .Projects = "  <project name=\"OLD\" needs-transform=\"yes\"/>\n"}
        .Xml();

std::string Answer(const std::string& words, const std::string& reply) {
  return "error \"" + reply + "\" for \"" + words + "\" times 1";
}

std::string RunOutcome(TQaldoCommand& command) {
  try {
    // Only the library's Exception becomes an outcome; anything else thrown passes through to the
    // caller.
    return command.Execute() == TQaldoCommand::erCompleted ? "done" : "not done";
  } catch (const Exception& e) {
    return e.ClassName() + ": " + e.Message;
  }
}

void RunCases(TSimServer& server, TQaldoCommunicator& communicator,
              const std::vector<TCommandCase>& rows) {
  for (const TCommandCase& row : rows) {
    SCOPED_TRACE(row.Name);
    if (!row.Fault.empty()) server.Fault(row.Fault);
    TOwned<TQaldoCommand> command = row.Make(&communicator);
    std::string outcome;
    // Compares the beginning only, since the message follows the class name. Other rows keep the
    // clock in use, as the jumping one would time them out at their first silent wait.
    if (row.Outcome.starts_with("EQaldoCommandTimeOut")) {
      TJumpingClock clock;
      plat::TScopedClock scope(clock);
      outcome = RunOutcome(*command);
    } else {
      outcome = RunOutcome(*command);
    }
    // Checked after a raised exception too, since RunOutcome turns it into text.
    EXPECT_EQ(command->CommandText, row.Sent);
    EXPECT_EQ(outcome, row.Outcome);
    if (row.TimeOut != 0) {
      EXPECT_EQ(command->TimeOut, row.TimeOut);
    }
    if (row.Check) row.Check(*command);
  }
}

// --- QaldoTest ---

std::string NextSimOid(TSimServer& server, const std::string& project, long after) {
  // Held from the probe's adding to its deletion, so that adds which take this lock cannot come
  // between.
  std::lock_guard lock(server.Sim().State().Mutex);
  sim::Database& db = server.Sim().State().Db;
  sim::DbObject& probe = db.AddObject(*db.FindProject(project)->ProjectObject(), "Probe");
  // With a probe of OID 57, after 0 gives "58" and after 2 gives "60". This counts on OIDs rising
  // by one and a deleted one not being given again.
  const std::string next = std::to_string(std::stol(probe.Oid) + 1 + after);
  db.DeleteObject(&probe);
  return next;
}

std::map<std::string, std::string> SimUnitValues(TSimServer& server, const std::string& project,
                                                 long network, const std::string& name) {
  std::map<std::string, std::string> values;
  sim::ServerState& state = server.Sim().State();
  std::lock_guard lock(state.Mutex);
  // The project and the network must exist, as neither result is checked for null.
  for (auto& unit : state.Db.FindProject(project)->FindNetwork(network)->Children)
    if (unit->Kind == "Unit") {
      const std::string* address = unit->Value("Address");
      const std::string* value = unit->Value(name);
      // Units with the same address, or several without one, share a key, and the last one's value
      // stays.
      values[address ? *address : "none"] = value ? *value : "";
    }
  return values;
}

void QaldoTest::SetUp() {
  // Ending a module the main started would take with it what the libraries above registered
  // there (the installation maker of the workspace, for one), for every later test.
  StartedDialogs = !ErrorManager();
  StartedCommunicator = !QaldoVersionController();
  // Dialogs start before the communicator module and end after it.
  if (StartedDialogs) InitialiseKelDialogs();
  if (StartedCommunicator) InitialiseQaldoCommunicator();
}

void QaldoTest::TearDown() {
  // The communicator goes before the modules are ended.
  Comm.reset();
  if (StartedCommunicator) FinaliseQaldoCommunicator();
  if (StartedDialogs) FinaliseKelDialogs();
}

TQaldoCommunicator& QaldoTest::Communicator(uint16_t port) {
  // A second call replaces the communicator, so a reference from an earlier call no longer holds.
  Comm = MakeOwned<TQaldoCommunicator>("127.0.0.1");
  Comm->Port = port;
  return *Comm;
}

TQaldoCommunicator& QaldoTest::ConnectedTo(TSimServer& server, const std::string& project) {
  TQaldoCommunicator& c = Communicator(server.Port());
  EXPECT_EQ(c.Connect(), TQaldoCommunicator::crConnected);
  if (!project.empty()) {
    // TTestCommand completes on a "200 OK" line, so a refused project fails the test here, though
    // the communicator is still returned.
    TOwned<TTestCommand> use(New<TTestCommand>(&c, "project use " + project));
    EXPECT_EQ(use->Execute(), TQaldoCommand::erCompleted);
  }
  return c;
}

}  // namespace qtest
