// What the suites of the gateway client and above share: the simulator run in this process, a scripted peer
// for the wire details the simulator does not produce, and a command that sends any text.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "qaldo/TQaldoCommand.h"
#include "qaldo/TQaldoLook.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/commands/TqdcPP.h"
#include "sim/Server.h"
#include "support/ExpectFailure.h"
#include "support/KeyStoreFolder.h"
#include "support/TempFolder.h"

namespace qtest {

// The suites of the gateway client and above name the shared helpers through this namespace.
using ::ExpectFailure;
using ::TTempFolder;

// qaldo-sim on a free loopback port, logging every received line to a file.
class TSimServer {
 public:
  // The fixture (the simulator's XML form) is loaded before the server starts.
  explicit TSimServer(sim::ServerConfig config = {}, const std::string& fixture = {});
  ~TSimServer();
  uint16_t Port() const { return Server->Port(); }
  sim::Server& Sim() { return *Server; }
  // The server stops and starts again on the same port with the fixture as it was loaded:
  // every connection, lock and session of the one before is gone.
  void Restart();
  // "sim fault" rules: delay, silence, disconnect, malformed, error.
  void Fault(const std::string& faultText);
  // Every line the server received, in order, without time stamps.
  std::vector<std::string> ReceivedLines() const;
  // The lines received after the log's byte offset given, which then stands after them: a test
  // that keeps asking reads each line once.
  std::vector<std::string> ReceivedLines(uint64_t& offset) const;

 private:
  TTempFolder Folder;
  std::string Fixture;
  std::unique_ptr<sim::Log> Log;
  std::unique_ptr<sim::Server> Server;
  TWriteInLookEvent OuterWriteInLook;
};

// Each unit of a network of a project the simulator's database holds, by its address ("none":
// a unit without one), with its value of the name given (empty: it holds none).
std::map<std::string, std::string> SimUnitValues(TSimServer& server, const std::string& project,
                                                 long network, const std::string& name);
// The OID the simulator gives the next object it adds to the project's database (after: how
// many adds later).
std::string NextSimOid(TSimServer& server, const std::string& project, long after = 0);

// A peer that answers the connect dialogue like a current server and hands every other line
// to a script, which may reply (with or without delays) in the peer's own thread.
class TScriptedPeer {
 public:
  using TScript =
      std::function<void(TScriptedPeer& peer, const std::string& id, const std::string& line)>;
  explicit TScriptedPeer(TScript script);
  ~TScriptedPeer();
  uint16_t Port() const { return PortNumber; }
  void Send(const std::string& wireLine);  // CR LF is added
  void SendRaw(const std::string& bytes);
  void Close();                            // closes the current connection
  std::string Received() const;            // the bytes received so far
  std::vector<std::string> Lines() const;  // received lines, CR LF removed

 private:
  void Run();
  TScript Script;
  int ListenFd = -1;
  int Conn = -1;
  int StopFd = -1;
  uint16_t PortNumber = 0;
  mutable std::mutex Lock;
  std::string Bytes;
  std::thread Thread;
};

// Sends its text; "200 OK" completes it; any line may restart its clock.
class TTestCommand : public TQaldoCoreCommand {
  KEL_CLASS(TTestCommand, TQaldoCoreCommand)
 public:
  explicit TTestCommand(TQaldoCommunicator* c, std::string text = "noop")
      : TQaldoCoreCommand(c), Text(std::move(text)) {}
  std::string Text;
  bool Restarts = false;
  std::function<void(const std::string&)> ThrowOn;
  void BuildCommandText() override {
    inherited::BuildCommandText();
    CommandText = Text;
  }
  void HandleResponseLine(const std::string& line, const TCommandResponse& r) override {
    inherited::HandleResponseLine(line, r);
    if (Restarts) RestartTimeOutClock();
    if (ThrowOn) ThrowOn(line);
    if (LineStartsWith(line, "200 OK")) SetCompleted(true);
  }
};

// Takes the parameters pp get reads.
class TParameterSink : public TObject, public IQaldoParameterReceiver {
  KEL_CLASS(TParameterSink, TObject)
 public:
  std::vector<std::string> Received;
  void ReceiveParameter(const std::string& name, const std::string& value) override {
    Received.push_back(name + "=" + value);
  }
};

// Modules started, a private key store folder, one communicator (not yet connected). The
// modules the suite's main started stay as they are; the fixture ends only those it started.
class QaldoTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A communicator for 127.0.0.1 on the port.
  TQaldoCommunicator& Communicator(uint16_t port);
  // The communicator connected to the server, with the project in use when one is named.
  TQaldoCommunicator& ConnectedTo(TSimServer& server, const std::string& project = std::string());
  TOwned<TQaldoCommunicator> Comm;
  TKeyStoreFolder KeyStore;

 private:
  bool StartedDialogs = false;
  bool StartedCommunicator = false;
};

// The shared bus project for the command tables, with units 12 (DIM4, in the database and on
// the bus, status byte 200 at 58), 13 (REL8) and 21 (KEY6, on the bus only); project "OLD" needs a transform.
extern const std::string kCommandFixture;

// One row of a command table: the command made and filled, the text it must send, a fault
// the simulator is given first (empty: none), and the outcome: "done" (Execute gives 1),
// "not done" (0), or the raised exception's class name, ": " and its message. A row that
// expects EQaldoCommandTimeOut runs under a clock that jumps, so its first silent wait step
// ends it. Check reads further results; TimeOut, when not 0, is the command's after Execute.
struct TCommandCase {
  std::string Name;
  std::function<TOwned<TQaldoCommand>(TQaldoCommunicator*)> Make;
  std::string Sent;
  std::string Fault;
  std::string Outcome;
  std::function<void(TQaldoCommand&)> Check;
  uint32_t TimeOut = 0;
};

// A row for command class C: fill sets its properties, check reads its results.
template <class C>
TCommandCase Row(std::string name, std::function<void(C&)> fill, std::string sent,
                 std::string fault, std::string outcome, std::function<void(C&)> check = nullptr,
                 uint32_t timeOut = 0) {
  TCommandCase row;
  row.Name = std::move(name);
  row.Make = [fill](TQaldoCommunicator* c) {
    TOwned<C> command(New<C>(c));
    if (fill) fill(*command);
    return TOwned<TQaldoCommand>(command.release());
  };
  row.Sent = std::move(sent);
  row.Fault = std::move(fault);
  row.Outcome = std::move(outcome);
  if (check) row.Check = [check](TQaldoCommand& command) { check(static_cast<C&>(command)); };
  row.TimeOut = timeOut;
  return row;
}

// Every read moves the clock a long way: the first silent wait step of a command passes its
// time-out, whatever that is.
class TJumpingClock : public plat::IClock {
 public:
  uint32_t TickCount() override { return Now.fetch_add(100000000u); }
  void Sleep(uint32_t ms) override { Now += ms; }
  std::atomic<uint32_t> Now{0};
};

// The fault that answers the next command beginning with the words by one reply line.
std::string Answer(const std::string& words, const std::string& reply);

// Executes the command and describes the outcome as TCommandCase.Outcome does.
std::string RunOutcome(TQaldoCommand& command);

// Runs the rows in order on one connection (earlier rows may prepare later ones).
void RunCases(TSimServer& server, TQaldoCommunicator& communicator,
              const std::vector<TCommandCase>& rows);

// A loopback port nobody listens on at the moment.
uint16_t FreePort();

// While it stands, the first command any look sends brings the write given with it, as a look
// that tries to write would; the write meets the program's own telling of the refusal, not the
// simulator harness's failing of the test. TriedIn: the look it was sent in ("" while none was).
class TWriteTriedInALook {
 public:
  explicit TWriteTriedInALook(std::string write);
  ~TWriteTriedInALook();
  TWriteTriedInALook(const TWriteTriedInALook&) = delete;
  TWriteTriedInALook& operator=(const TWriteTriedInALook&) = delete;
  std::string TriedIn;

 private:
  TLookCommandSeam Outer;
};

}  // namespace qtest
