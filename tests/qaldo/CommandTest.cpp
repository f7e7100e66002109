// Commands on the wire: numbering, reply matching, time-outs and stops, cancelling, and the
// connection failing under a waiting command.
#include <algorithm>
#include <thread>

#include "support/QaldoTestSupport.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "qaldo/TThreadCommandSocket.h"
#include "qaldo/TqdCommandProcessor.h"
#include "qaldo/TqdConnectionAdministrator.h"
#include "qaldo/commands/TqdcNoop.h"

using namespace qtest;

namespace {

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class CommandTest : public QaldoTest {
 protected:
  TQaldoCommunicator& Connected(uint16_t port) {
    TQaldoCommunicator& c = Communicator(port);
    EXPECT_EQ(c.Connect(), TQaldoCommunicator::crConnected);
    return c;
  }
  // A round trip: everything sent before it has reached the server.
  void Sync(TQaldoCommunicator& c) {
    TOwned<TqdcNoop> noop(New<TqdcNoop>(&c));
    ASSERT_EQ(noop->Execute(), TQaldoCommand::erCompleted);
  }
  size_t Pending(TQaldoCommunicator& c) {
    return c.GetConnectionAdministrator()->Socket().PendingCount();
  }
  // The slow command's wait pumps messages; the quick one runs inside it and ends first.
  // Both must complete.
  void RunInsideTheWaitOf(TQaldoCommand& slow, TQaldoCommand& quick) {
    uint8_t quickResult = 255;
    plat::HWND target =
        plat::RegisterTarget([&](const plat::TMessage&) { quickResult = quick.Execute(); });
    plat::PostMessage(target, plat::WM_USER);
    EXPECT_EQ(slow.Execute(), TQaldoCommand::erCompleted);
    plat::UnregisterTarget(target);
    EXPECT_EQ(quickResult, TQaldoCommand::erCompleted);
  }
};

TEST_F(CommandTest, CommandsAreNumberedFromTwoAfterModuleStartAndGoOutWithCrLf) {
  TScriptedPeer peer(nullptr);
  TQaldoCommunicator& c = Connected(peer.Port());
  InitialiseQaldoCommand();  // module start: the connect dialogue used ids of its own
  TOwned<TqdcNoop> first(New<TqdcNoop>(&c));
  TOwned<TqdcNoop> second(New<TqdcNoop>(&c));
  EXPECT_EQ(first->Execute(), TQaldoCommand::erCompleted);
  EXPECT_EQ(second->Execute(), TQaldoCommand::erCompleted);
  // Run again, a command takes a new id.
  EXPECT_EQ(first->Execute(), TQaldoCommand::erCompleted);
  std::string wire = peer.Received();
  EXPECT_NE(wire.find("&4[2]noop\r\n&4[3]noop\r\n&4[4]noop\r\n"), std::string::npos) << wire;
  EXPECT_EQ(first->Replies, std::vector<std::string>{"200 OK"});
}

TEST_F(CommandTest, ContinuationAndFinalLinesReachTheCommandParsed) {
  sim::ServerConfig config;
  config.ApiVersions = {{"qaldo", "2.7"}, {"legacy-olva", "1.3"}, {"Legacy-Olva", "9.9"}};
  TSimServer server(config);
  TQaldoCommunicator& c = Connected(server.Port());
  TOwned<TqdcAPIver> api(New<TqdcAPIver>(&c));
  ASSERT_EQ(api->Execute(), TQaldoCommand::erCompleted);
  EXPECT_EQ(api->Replies, (std::vector<std::string>{"138-qaldo=2.7", "138-legacy-olva=1.3",
                                                    "138 Legacy-Olva=9.9"}));
  ASSERT_TRUE(api->GetApiVersion("LEGACY-olva"));
  EXPECT_EQ(api->GetApiVersion("legacy-olva")->Text(), "1.3");  // the first report counts
  EXPECT_EQ(api->GetApiVersion("qaldo")->Text(), "2.7");
}

TEST_F(CommandTest, RepliesGoToTheCommandWithTheirIdWhileAnotherWaits) {
  TSimServer server;
  TQaldoCommunicator& c = Connected(server.Port());
  server.Fault("delay 1200 for apiver times 1");
  TOwned<TqdcAPIver> slow(New<TqdcAPIver>(&c));
  // The command's clock stands still, so neither command can time out however late the
  // delayed reply comes on a busy machine.
  plat::TFakeClock clock;
  plat::TScopedClock scope(clock);
  TOwned<TqdcNoop> quick(New<TqdcNoop>(&c));
  RunInsideTheWaitOf(*slow, *quick);
  EXPECT_EQ(quick->Replies, std::vector<std::string>{"200 OK"});
  EXPECT_EQ(slow->Replies, (std::vector<std::string>{"138-qaldo=2.7", "138 legacy-olva=1.0"}));
}

TEST_F(CommandTest, LinesOfTwoCommandsReadTogetherReachEachInTheirOrder) {
  std::string slowId;
  TScriptedPeer peer([&](TScriptedPeer& p, const std::string& id, const std::string& text) {
    if (text == "slow") {
      slowId = id;
      return;
    }
    p.SendRaw("[" + slowId + "] 138-one\r\n[" + id + "] 200 OK\r\n[" + slowId + "] 138-two\r\n[" +
              slowId + "] 200 OK\r\n");
  });
  TQaldoCommunicator& c = Connected(peer.Port());
  TOwned<TTestCommand> slow(New<TTestCommand>(&c, "slow"));
  TOwned<TTestCommand> quick(New<TTestCommand>(&c, "quick"));
  RunInsideTheWaitOf(*slow, *quick);
  EXPECT_EQ(quick->Replies, std::vector<std::string>{"200 OK"});
  EXPECT_EQ(slow->Replies, (std::vector<std::string>{"138-one", "138-two", "200 OK"}));
}

TEST_F(CommandTest, LinesThatAreNotRepliesAreDroppedAndTheConnectionCarriesOn) {
  TSimServer server;
  TQaldoCommunicator& c = Connected(server.Port());
  server.Fault("malformed \"no bracket [{id}] 200 OK\" for noop times 1");
  server.Fault("malformed for noop times 1");  // "[id]200 OK": no blank after the id
  int32_t id = 0;
  for (int i = 0; i < 2; ++i) {
    TOwned<TqdcNoop> noop(New<TqdcNoop>(&c));
    noop->SetTimeOut(600);
    EXPECT_THROW(noop->Execute(), EQaldoCommandTimeOut);
    EXPECT_TRUE(noop->Replies.empty());
    id = noop->Id;
  }
  Sync(c);  // also orders the socket thread's note of the error before the read below
  EXPECT_EQ(c.GetConnectionAdministrator()->Socket().ErrorMessage,
            "Invalid reponse from server [Incorrectly terminated command ID] = [" +
                std::to_string(id) + "]200 OK");
  EXPECT_TRUE(c.IsConnected());
}

// A clock that moves one wait step each time it is read: the send reads it once and every
// silent step once more, so the step at which the time-out fires is exact.
class TSteppingClock : public plat::TFakeClock {
 public:
  using plat::TFakeClock::TFakeClock;
  uint32_t TickCount() override {
    ++Reads;
    uint32_t now = Now;
    Now += TQaldoCommand::WaitStep;
    return now;
  }
  int Reads = 0;
};

TEST_F(CommandTest, CommandsSharingAnIdEachReceiveEveryLineOfIt) {
  std::string slowId;
  TScriptedPeer peer([&](TScriptedPeer& p, const std::string& id, const std::string& text) {
    if (text == "slow")
      slowId = id;
    else if (text == "quick")
      p.Send("[" + id + "] 200 OK");
  });
  TQaldoCommunicator& c = Connected(peer.Port());
  TOwned<TTestCommand> slow(New<TTestCommand>(&c, "slow"));
  TOwned<TTestCommand> quick(New<TTestCommand>(&c, "quick"));
  quick->Id = slow->Id;
  quick->SetTimeOut(600);
  // A command the line missed fails by its time-out instead of waiting for ever.
  TSteppingClock clock;
  plat::TScopedClock scope(clock);
  RunInsideTheWaitOf(*slow, *quick);
  EXPECT_EQ(quick->Replies, std::vector<std::string>{"200 OK"});
  EXPECT_EQ(slow->Replies, std::vector<std::string>{"200 OK"});
}

TEST_F(CommandTest, AReplyThatCameWhileMessagesWereHandledCompletesItsCommand) {
  TScriptedPeer peer([](TScriptedPeer&, const std::string&, const std::string&) {});
  TQaldoCommunicator& c = Connected(peer.Port());
  TOwned<TTestCommand> slow(New<TTestCommand>(&c, "slow"));
  slow->SetTimeOut(1500);
  plat::TFakeClock clock;
  plat::TScopedClock scope(clock);
  // A posted message handled in the wait outlasts the time-out; the reply comes meanwhile.
  plat::HWND target = plat::RegisterTarget([&](const plat::TMessage&) {
    peer.Send("[" + std::to_string(slow->Id) + "] 200 OK");
    while (!slow->Synchroniser.IsSignalled()) std::this_thread::yield();
    clock.Advance(2000);
  });
  plat::PostMessage(target, plat::WM_USER);
  EXPECT_EQ(slow->Execute(), TQaldoCommand::erCompleted);
  plat::UnregisterTarget(target);
  EXPECT_EQ(slow->Replies, std::vector<std::string>{"200 OK"});
  Sync(c);
  EXPECT_FALSE(
      Has(peer.Lines(), "STOP " + std::to_string(slow->Id) + " # Exceeded timeout of 1500ms"));
}

TEST_F(CommandTest, TheWindowsPaintWhileACommandWaits) {
  TScriptedPeer peer([](TScriptedPeer&, const std::string&, const std::string&) {});
  TQaldoCommunicator& c = Connected(peer.Port());
  TOwned<TTestCommand> slow(New<TTestCommand>(&c, "slow"));
  slow->SetTimeOut(1000);
  // Should the pump not run, the command ends by its time-out rather than never.
  TSteppingClock clock;
  plat::TScopedClock scope(clock);
  int pumped = 0;
  plat::SetWaitPump([&] {
    if (++pumped == 3) peer.Send("[" + std::to_string(slow->Id) + "] 200 OK");
  });
  const std::string outcome = RunOutcome(*slow);
  plat::SetWaitPump(nullptr);
  EXPECT_EQ(outcome, "done");
  EXPECT_GE(pumped, 3);
}

TEST_F(CommandTest, SilentCommandTimesOutAfterItsTimeOutAndIsStopped) {
  TSimServer server;
  TQaldoCommunicator& c = Connected(server.Port());
  TOwned<TTestCommand> mark(New<TTestCommand>(&c, "mark silent"));
  mark->SetTimeOut(2000);
  {
    TSteppingClock clock;
    plat::TScopedClock scope(clock);
    ExpectFailure<EQaldoCommandTimeOut>([&] { mark->Execute(); },
                                        "The gateway did not answer within 2 seconds");
    // Four silent steps make 2000 ms, which is not yet over the time-out; the fifth is.
    EXPECT_EQ(clock.Reads, 1 + 5);
  }
  EXPECT_EQ(Pending(c), 0u);
  int32_t id = mark->Id;
  Sync(c);
  EXPECT_TRUE(
      Has(server.ReceivedLines(), "STOP " + std::to_string(id) + " # Exceeded timeout of 2000ms"));
  // The wait did not return normally: the next run reuses the id.
  mark->SetTimeOut(600);
  {
    TSteppingClock clock;
    plat::TScopedClock scope(clock);
    EXPECT_THROW(mark->Execute(), EQaldoCommandTimeOut);
  }
  EXPECT_EQ(mark->Id, id);
}

TEST_F(CommandTest, TimeOutCountsAcrossTheWrapOfTheTickCounter) {
  TSimServer server;
  TQaldoCommunicator& c = Connected(server.Port());
  TSteppingClock clock(0xFFFFFFFFu - 700);  // wraps between the first and the second step
  plat::TScopedClock scope(clock);
  TOwned<TTestCommand> mark(New<TTestCommand>(&c, "mark wrap"));
  mark->SetTimeOut(1000);
  EXPECT_THROW(mark->Execute(), EQaldoCommandTimeOut);
  // 500 and 1000 ms elapsed do not exceed the time-out; 1500 does, at the third step.
  EXPECT_EQ(clock.Reads, 4);
}

TEST_F(CommandTest, StreamingCommandStaysAliveWhileLinesKeepComing) {
  TScriptedPeer peer([](TScriptedPeer& p, const std::string& id, const std::string& text) {
    if (text != "stream") return;
    std::string lines;
    for (int i = 1; i <= 5; ++i) lines += "[" + id + "] 100-line " + std::to_string(i) + "\r\n";
    p.SendRaw(lines + "[" + id + "] 200 OK\r\n");
  });
  TQaldoCommunicator& c = Connected(peer.Port());
  TOwned<TTestCommand> stream(New<TTestCommand>(&c, "stream"));
  stream->SetTimeOut(1000);
  // Each line takes 400 ms of the command's clock: the whole stream lasts twice the time-out.
  plat::TFakeClock clock;
  plat::TScopedClock scope(clock);
  stream->ThrowOn = [&](const std::string&) { clock.Advance(400); };
  EXPECT_EQ(stream->Execute(), TQaldoCommand::erCompleted);
  EXPECT_EQ(clock.Now, 6u * 400);
  EXPECT_EQ(stream->Replies.size(), 6u);
  EXPECT_EQ(stream->Replies.front(), "100-line 1");
}

TEST_F(CommandTest, OnWaitCancelStopsTheCommandWithoutRaising) {
  TScriptedPeer peer([](TScriptedPeer& p, const std::string& id, const std::string& text) {
    if (text == "stream") p.Send("[" + id + "] 100-first");
  });
  TQaldoCommunicator& c = Connected(peer.Port());
  TOwned<TTestCommand> stream(New<TTestCommand>(&c, "stream"));
  int asked = 0;
  stream->OnWait = [&](TQaldoCommand*, bool& cont) {
    ++asked;
    cont = false;
  };
  EXPECT_EQ(stream->Execute(), TQaldoCommand::erOther);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(stream->State, TQaldoCommand::csFailed);
  EXPECT_EQ(stream->ErrorText, "Cancelled in OnWait handler");
  Sync(c);
  std::vector<std::string> lines = peer.Lines();
  EXPECT_TRUE(Has(lines, "STOP " + std::to_string(stream->Id) + " # Cancelled in OnWait handler"));
}

TEST_F(CommandTest, NoReplyCommandIsQueuedAndNeverWaitsForAnAnswer) {
  TSimServer server;
  TQaldoCommunicator& c = Connected(server.Port());
  TOwned<TTestCommand> mark(New<TTestCommand>(&c, "mark quiet"));
  mark->NoReply = true;
  EXPECT_EQ(mark->Execute(), TQaldoCommand::erQueued);
  EXPECT_EQ(Pending(c), 0u);
  Sync(c);
  EXPECT_TRUE(Has(server.ReceivedLines(), "&4[" + std::to_string(mark->Id) + "]mark quiet"));
}

TEST_F(CommandTest, ErrorStoredByTheCommandIsRaisedWithItsTextRecorded) {
  TSimServer server;
  TQaldoCommunicator& c = Connected(server.Port());
  server.Fault("error \"400 Syntax Error\" for apiver times 1");
  TOwned<TqdcAPIver> api(New<TqdcAPIver>(&c));
  EXPECT_THROW(api->Execute(), EQaldoCommandError);
  EXPECT_EQ(api->ErrorText, "EQaldoCommandError Syntax Error");
  EXPECT_EQ(Pending(c), 0u);
  // A failure from a reply handler itself leaves nothing behind for the socket thread.
  TOwned<TTestCommand> noop(New<TTestCommand>(&c, "noop"));
  noop->ThrowOn = [](const std::string&) { throw EInvalidOperation("handler failed"); };
  EXPECT_THROW(noop->Execute(), EInvalidOperation);
  EXPECT_EQ(Pending(c), 0u);
}

TEST_F(CommandTest, LostConnectionFailsTheWaitingCommandAtOnce) {
  TSimServer server;
  TQaldoCommunicator& c = Connected(server.Port());
  server.Fault("disconnect for mark times 1");
  TOwned<TTestCommand> mark(New<TTestCommand>(&c, "mark lost"));
  {
    // With the clock standing still no time-out can end the wait: only the lost connection.
    plat::TFakeClock clock;
    plat::TScopedClock scope(clock);
    ExpectFailure<EThreadedSocketException>([&] { mark->Execute(); },
                                            "Socket Closed, cannot write data");
  }
  plat::ProcessMessages();
  EXPECT_FALSE(c.IsConnected());
  // Sending on the closed connection fails before anything is queued.
  TOwned<TqdcNoop> noop(New<TqdcNoop>(&c));
  EXPECT_THROW(noop->Execute(), EThreadedSocketException);
  // The same worker serves the next connection.
  EXPECT_EQ(c.Connect(), TQaldoCommunicator::crConnected);
  Sync(c);
}

TEST_F(CommandTest, ListenersOfTheCommandIdAreRemovedWhenExecuteEnds) {
  TSimServer server;
  TQaldoCommunicator& c = Connected(server.Port());
  TOwned<TqdcNoop> noop(New<TqdcNoop>(&c));
  c.GetCommandProcessor()->AddListener(noop->Id, nullptr);
  ASSERT_EQ(c.GetCommandProcessor()->ListenerCount(), 1u);
  noop->Execute();
  EXPECT_EQ(c.GetCommandProcessor()->ListenerCount(), 0u);
}

TEST(CommandWithoutConnection, FailsWithSocketClosed) {
  InitialiseQaldoCommunicator();
  {
    TOwned<TQaldoCommunicator> c = MakeOwned<TQaldoCommunicator>("127.0.0.1");
    c->Disconnect();  // harmless before the first connect
    TOwned<TqdcNoop> noop(New<TqdcNoop>(c.get()));
    ExpectFailure<EThreadedSocketException>([&] { noop->Execute(); },
                                            "Socket Closed, cannot write data");
  }
  FinaliseQaldoCommunicator();
}

}  // namespace
