// The socket worker: connection state messages to the GUI thread, connect failures, the
// longest reply line.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/QaldoTestSupport.h"
#include "kel_common/Kel_Log.h"
#include "platform/Clock.h"
#include "qaldo/commands/TqdcNoop.h"
#include "platform/Messages.h"
#include "qaldo/TThreadCommandSocket.h"
#include "qaldo/TqdConnectionAdministrator.h"

using namespace qtest;

namespace {

class TRecordingAdministrator : public TqdConnectionAdministrator {
 public:
  using TqdConnectionAdministrator::TqdConnectionAdministrator;
  std::vector<uint32_t> Seen;
  void HandleMessage(const plat::TMessage& m, bool& handled) override {
    Seen.push_back(m.Msg);
    TqdConnectionAdministrator::HandleMessage(m, handled);
  }
};

using ConnectionTest = QaldoTest;

TEST_F(ConnectionTest, StateChangesReachTheGuiThreadInOrderOncePerChange) {
  TSimServer server;
  TQaldoCommunicator& c = Communicator(server.Port());
  TOwned<TRecordingAdministrator> admin(New<TRecordingAdministrator>(&c, false, server.Port()));
  int lost = 0;
  admin->OnDisconnect = [&](TObject*) { ++lost; };
  admin->Connect();
  admin->Connect();  // already connected: nothing happens
  admin->Disconnect();
  admin->Disconnect();
  admin->Connect();
  plat::ProcessMessages();
  EXPECT_EQ(admin->Seen, (std::vector<uint32_t>{QM_CONNECTED, QM_DISCONNECTED, QM_CONNECTED}));
  EXPECT_EQ(lost, 0);

  server.Fault("disconnect for noop times 1");
  admin->Socket().QueueLine("&4[99]noop");
  // The socket thread posts the loss when it sees the server close, whenever that is.
  while (admin->Seen.size() < 4) {
    plat::WaitForMessage(60000);
    plat::ProcessMessages();
  }
  EXPECT_EQ(admin->Seen.back(), QM_CONNECTION_LOST);
  EXPECT_EQ(admin->Seen.size(), 4u);
  EXPECT_EQ(lost, 1);
  EXPECT_FALSE(admin->Socket().IsConnected());
}

// A restarted gateway: the loss of the connection before reaches the GUI thread only once the
// next connect is under way, waiting for the server's version, or later still.
TEST_F(ConnectionTest, TheLossOfAnEarlierConnectionLeavesTheNextOneAlone) {
  TSimServer server;
  TQaldoCommunicator& c = ConnectedTo(server);
  TThreadCommandSocket& socket = c.GetConnectionAdministrator()->Socket();
  server.Restart();
  // The socket thread has seen the close and posted the loss; nothing has delivered it.
  while (socket.IsConnected()) plat::WaitForMessage(60000);
  EXPECT_EQ(c.Connect(), TQaldoCommunicator::crConnected);
  plat::ProcessMessages();
  EXPECT_TRUE(c.IsConnected());
  TOwned<TqdcNoop> noop(New<TqdcNoop>(&c));
  EXPECT_EQ(noop->Execute(), TQaldoCommand::erCompleted);
}

TEST_F(ConnectionTest, RefusedConnectRaisesTheSocketErrorAndStaysUnconnected) {
  TQaldoCommunicator& c = Communicator(FreePort());
  TOwned<TqdConnectionAdministrator> admin(New<TqdConnectionAdministrator>(&c, false, c.Port));
  EXPECT_THROW(admin->Connect(), ESocketError);
  EXPECT_FALSE(admin->Socket().IsConnected());
  plat::ProcessMessages();
  EXPECT_EQ(plat::PendingMessageCount(), 0u);
  // The communicator turns it into its "failed to connect" result.
  EXPECT_EQ(c.Connect(), TQaldoCommunicator::crFailed);
  EXPECT_FALSE(c.IsConnected());
}

// A listener whose accept queue is full drops every further SYN, as a host behind a filter
// does: a connect to it waits until its own time-out.
TEST_F(ConnectionTest, AConnectToAHostThatDropsPacketsEndsByItsTimeOutWhileTheWindowsPaint) {
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  TQaldoCommunicator& c = Communicator(ntohs(address.sin_port));
  TOwned<TqdConnectionAdministrator> admin(New<TqdConnectionAdministrator>(&c, false, c.Port));
  admin->Socket().ConnectTimeOut = 300;
  int pumped = 0;
  plat::SetWaitPump([&] { ++pumped; });
  ExpectFailure<ESocketError>(
      [&] { admin->Connect(); },
      "Socket Error # " + std::to_string(ETIMEDOUT) + "\r\n" + std::strerror(ETIMEDOUT));
  plat::SetWaitPump(nullptr);
  EXPECT_GT(pumped, 0);
  EXPECT_FALSE(admin->Socket().IsConnected());
  ::close(filler);
  ::close(listener);
}

TEST_F(ConnectionTest, SecureConnectionIsRefusedAsUnsupported) {
  TSimServer server;
  TQaldoCommunicator& c = Communicator(server.Port());
  c.UseTls = true;
  EXPECT_THROW(c.Connect(), ESSLDLLMissingException);
  EXPECT_FALSE(c.IsConnected());
}

TEST_F(ConnectionTest, ReplyLineUpToTheLimitIsTakenAndALongerOneDropsTheConnection) {
  const size_t limit = TBaseThreadedSocket::MaxLineLength;
  TScriptedPeer peer([&](TScriptedPeer& p, const std::string& id, const std::string& text) {
    std::string head = "[" + id + "] 200 OK ";
    size_t length = text == "fits" ? limit : limit + 1;  // counted before the LF, CR included
    // A line before the long one reaches its command before the connection goes.
    std::string before = text == "fits" ? "" : "[" + id + "] 138-before\r\n";
    p.SendRaw(before + head + std::string(length - head.size() - 1, 'x') + "\r\n");
  });
  TQaldoCommunicator& c = Communicator(peer.Port());
  ASSERT_EQ(c.Connect(), TQaldoCommunicator::crConnected);
  // Ten megabytes through the sanitizer on a loaded machine can take longer than a command's
  // time-out; the test is about the line's length, so only the reply may end each command.
  const uint32_t noTimeOut = 3600000;
  TOwned<TTestCommand> fits(New<TTestCommand>(&c, "fits"));
  fits->SetTimeOut(noTimeOut);
  EXPECT_EQ(fits->Execute(), TQaldoCommand::erCompleted);
  // The reply text is the line less "[id] " and the CR.
  EXPECT_EQ(fits->Replies.at(0).size(), limit - 1 - (std::to_string(fits->Id).size() + 3));
  TOwned<TTestCommand> tooLong(New<TTestCommand>(&c, "too long"));
  tooLong->SetTimeOut(noTimeOut);
  ExpectFailure<EThreadedSocketException>([&] { tooLong->Execute(); },
                                          "Internal error occured processing command");
  EXPECT_EQ(tooLong->Replies, std::vector<std::string>{"138-before"});
  plat::ProcessMessages();
  EXPECT_FALSE(c.IsConnected());
}

TEST_F(ConnectionTest, ActiveTrafficLogGetsEveryLineWrittenAndRead) {
  TSimServer server;
  TQaldoCommunicator& c = Communicator(server.Port());
  ASSERT_EQ(c.Connect(), TQaldoCommunicator::crConnected);
  InitialiseKelLog();
  ZippedLog().Enabled = true;
  {
    plat::TFakeClock clock(42);
    plat::TScopedClock scope(clock);
    TOwned<TqdcNoop> noop(New<TqdcNoop>(&c));
    ASSERT_EQ(noop->Execute(), TQaldoCommand::erCompleted);
    std::string id = std::to_string(noop->Id);
    EXPECT_EQ(ZippedLog().BufferedLines(),
              (std::vector<std::string>{"TX (00000042):&4[" + id + "]noop",
                                        "RX (00000042):[" + id + "] 200 OK"}));
  }
  FinaliseKelLog();
}

}  // namespace
