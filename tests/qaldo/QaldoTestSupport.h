// What the gateway client tests share: the simulator run in this process, a scripted peer
// for the wire details the simulator does not produce, and a command that sends any text.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qaldo/TQaldoCommand.h"
#include "qaldo/TQaldoCommunicator.h"
#include "sim/Server.h"

namespace qtest {

// A fresh folder under the temporary folder, removed with the object.
struct TTempFolder {
  TTempFolder();
  ~TTempFolder();
  std::string Path;
};

// qaldo-sim on a free loopback port, logging every received line to a file.
class TSimServer {
 public:
  explicit TSimServer(sim::ServerConfig config = {});
  ~TSimServer();
  uint16_t Port() const { return Server->Port(); }
  // "sim fault" specs: delay, silence, disconnect, malformed, error.
  void Fault(const std::string& spec);
  // Every line the server received, in order, without time stamps.
  std::vector<std::string> ReceivedLines() const;

 private:
  TTempFolder Folder;
  std::unique_ptr<sim::Log> Log;
  std::unique_ptr<sim::Server> Server;
};

// A peer that answers the connect dialogue like a current server and hands every other line
// to a script, which may reply (with or without delays) in the peer's own thread.
class TScriptedPeer {
 public:
  using TScript = std::function<void(TScriptedPeer& peer, const std::string& id, const std::string& line)>;
  explicit TScriptedPeer(TScript script);
  ~TScriptedPeer();
  uint16_t Port() const { return PortNumber; }
  void Send(const std::string& wireLine);  // CR LF is added
  void SendRaw(const std::string& bytes);
  void Close();                          // closes the current connection
  std::string Received() const;          // the bytes received so far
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

// Modules started, a private key store folder, one communicator (not yet connected).
class QaldoTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A communicator for 127.0.0.1 on the port.
  TQaldoCommunicator& Communicator(uint16_t port);
  TOwned<TQaldoCommunicator> Comm;
  TTempFolder KeyStore;
};

// f raises E with the message.
template <class E, class F>
void ExpectFailure(F&& f, const std::string& message) {
  try {
    f();
    ADD_FAILURE() << "no " << E::StaticClass()->ClassName();
  } catch (const E& e) {
    EXPECT_EQ(e.Message, message);
  }
}

// Milliseconds of a steady clock, for the few checks that watch real time.
uint64_t NowMs();
// A loopback port nobody listens on at the moment.
uint16_t FreePort();

}  // namespace qtest
