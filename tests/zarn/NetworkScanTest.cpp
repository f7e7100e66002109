// The network scan against the simulator: the server's pass reported as messages, the
// database units handed to the handler one by one with the unit failures of its work turned
// into messages, a scan that the server refuses, that another scan keeps from running or that
// times out, and a scan cancelled while the server is silent.
#include <string>
#include <vector>

#include "GatewayModelTest.h"
#include "support/ReplyClock.h"
#include "installation/entity/TZarnNetworkSynchroniser.h"
#include "installation/entity/TZarnUnit.h"
#include "platform/Messages.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/commands/TqdcNet.h"

using namespace qtest;
using namespace ztest;
using Lines = std::vector<std::string>;

namespace {

class NetworkScanTest : public GatewayModelTest {
 protected:
  void SetUp() override {
    GatewayModelTest::SetUp();
    Scan = dynamic_cast<TZarnNetworkSynchroniser*>(Main->Synchroniser->GetObject());
    ASSERT_NE(Scan, nullptr);
    ASSERT_EQ(Scan->OwnerNetwork, Main);
    Scan->OnSyncMessage = [this](TZarnNetworkSynchroniser* sender,
                                 TZarnNetworkSynchroniserMessage message) {
      EXPECT_EQ(sender, Scan);
      Messages.push_back(Describe(message));
      if (OnMessage) OnMessage(message);
    };
  }
  // The kind with the status fields it sets.
  std::string Describe(const TZarnNetworkSynchroniserMessage& message) {
    TZarnNetworkSynchroniserStatus* s = Scan->GetStatus();
    const std::string kind = std::to_string(message.Kind);
    switch (message.Kind) {
      case smUnitCount: return kind + " " + std::to_string(s->UnitCount);
      case smUnitFound:
        return kind + " " + s->UnitType + " " + s->Address + " " + s->FirmwareVersion + " [" +
               s->SerialNumber + "]";
      case smDatabasePass:
        return kind + " " + std::to_string(s->UnitCount) + " " + std::to_string(s->UnitIndex);
      case smDatabaseUnit:
        return kind + " " + std::to_string(s->UnitIndex) + " " + s->Address + " " + s->UnitType;
      case smDatabaseUnitFailed: return kind + " " + message.Text;
      default: return kind;
    }
  }

  // Stop lines are queued without a reply: a round trip behind them makes sure they arrived.
  Lines SentWithStops() {
    TOwned<TTestCommand> noop(New<TTestCommand>(Ws->Communicator));
    noop->Execute();
    return Sent();
  }

  TZarnNetworkSynchroniser* Scan = nullptr;
  Lines Messages;
  std::function<void(const TZarnNetworkSynchroniserMessage&)> OnMessage;
};

TEST_F(NetworkScanTest, TheServersPassIsReportedAndEachDatabaseUnitHandedOver) {
  EXPECT_TRUE(Main->Synchronise());
  EXPECT_EQ(Sent(), Lines{"NET SYNC !20 fast 2"});
  // The server's texts come lower-cased; a unit without serial number has none.
  EXPECT_EQ(Messages, (Lines{"0 3", "8", "2 dim4 12 2.1 [1234.567]", "8", "2 rel8 13 1.0 []", "8",
                             "2 key6 21 1.4 [77.1]", "6", "3 2 0", "4 1 12 DIM4", "4 2 13 REL8"}));
  EXPECT_TRUE(Scan->GetStatus()->Synchronising);
  EXPECT_EQ(Scan->RunningSequenceNumber, 0);
  EXPECT_FALSE(Scan->CancelFlag);

  // A server that says it has finished completes the scan too.
  Messages.clear();
  Server->Fault(Answer("NET SYNC", "200 Finished"));
  Main->Synchronise();
  EXPECT_EQ(Messages, (Lines{"6", "3 2 0", "4 1 12 DIM4", "4 2 13 REL8"}));

  // Without a handler the scan still runs to its end and walks the units.
  Scan->OnSyncMessage = nullptr;
  Messages.clear();
  Main->Synchronise();
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(Scan->GetStatus()->UnitIndex, 2);
  EXPECT_EQ(Scan->GetStatus()->Address, "13");

  // A network without database units ends its second pass at once.
  Scan->OnSyncMessage = [this](TZarnNetworkSynchroniser*, TZarnNetworkSynchroniserMessage m) {
    Messages.push_back(Describe(m));
  };
  Main->Units->Clear();
  Main->Synchronise();
  ASSERT_FALSE(Messages.empty());
  EXPECT_EQ(Messages.back(), "3 0 0");
}

TEST_F(NetworkScanTest, UnitFailuresOfTheHandlersWorkBecomeMessages) {
  struct TCase {
    std::string Name;
    std::function<void()> Raise;
    std::string Text;
  };
  for (const TCase& row : std::vector<TCase>{
           {"unit not found", [] { throw EQaldoUnitAddressNotFound("gone"); }, "Unit not found."},
           {"no unit description", [] { throw EQaldoNoUnitSpecAvailable("none"); },
            "No unit spec."},
           {"bad unit description", [] { throw EQaldoBadUnitSpec("bad"); }, "Bad unit spec."},
           {"time-out", [] { throw EQaldoCommandTimeOut("slow"); },
            "Failed to communicate with Unit."},
           // A refusal no rule of its command reads goes the time-out's road, in its words.
           {"refusal", [] { throw EQaldoCommandError("Busy"); }, "The gateway refused: Busy."},
           {"refusal ending in a full stop", [] { throw EQaldoCommandError("Unit busy.\r\n"); },
            "The gateway refused: Unit busy."},
       }) {
    SCOPED_TRACE(row.Name);
    Messages.clear();
    OnMessage = [&](const TZarnNetworkSynchroniserMessage& m) {
      if (m.Kind == smDatabaseUnit && Scan->GetStatus()->UnitIndex == 1) row.Raise();
    };
    Main->Synchronise();
    ASSERT_GE(Messages.size(), 4u);
    EXPECT_EQ(Lines(Messages.end() - 4, Messages.end()),
              (Lines{"3 2 0", "4 1 12 DIM4", "5 " + row.Text, "4 2 13 REL8"}));
  }
  // Any other failure ends the pass and reaches the caller.
  Messages.clear();
  OnMessage = [](const TZarnNetworkSynchroniserMessage& m) {
    if (m.Kind == smDatabaseUnit) throw EConvertError("broken");
  };
  EXPECT_THROW(Main->Synchronise(), EConvertError);
  EXPECT_EQ(Messages.back(), "4 1 12 DIM4");
  EXPECT_FALSE(Scan->CancelFlag);
}

TEST_F(NetworkScanTest, ARefusedOrTimedOutScanFailsWithoutSecondPass) {
  Server->Fault(Answer("NET SYNC", "408 Operation failed: Network not open"));
  ExpectFailure<EQaldoNetworkSyncFailed>([&] { Main->Synchronise(); },
                                         "Synchronise failed : EQaldoCommandError Sync Failed");
  EXPECT_TRUE(Messages.empty());

  // A scan that another scan keeps from running says so, for the dialog to tell.
  Server->Fault(Answer("NET SYNC", "120 Sync already in progress"));
  EXPECT_THROW(Main->Synchronise(), ENetSyncAlreadyInProgress);
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(Scan->RunningSequenceNumber, 0);

  Server->Fault("silence for \"NET SYNC\" times 1");
  {
    // Only the scan the gateway leaves unanswered is waited out.
    TReplyClock clock(Server->Sim());
    clock.JumpOnceFaultsTaken();
    plat::TScopedClock scope(clock);
    EXPECT_THROW(Main->Synchronise(), EQaldoNetworkSyncFailed);
  }
  EXPECT_EQ(Messages, Lines{"7"});
  Lines sent = SentWithStops();
  ASSERT_FALSE(sent.empty());
  EXPECT_TRUE(sent.back().starts_with("STOP ") &&
              sent.back().ends_with(" # Exceeded timeout of 65000ms"))
      << sent.back();
}

TEST_F(NetworkScanTest, ACancelStopsTheRunningScan) {
  // With no scan running nothing is sent.
  EXPECT_TRUE(Main->SynchroniseCancel());
  EXPECT_TRUE(Sent().empty());
  EXPECT_FALSE(Scan->CancelFlag);

  // The server stays silent; the cancel arrives as the dialog's click would, while the scan
  // waits.
  Server->Fault("silence for \"NET SYNC\" times 1");
  bool flagSeen = false;
  plat::HWND dialog = plat::RegisterTarget([&](const plat::TMessage&) {
    ASSERT_NE(Scan->RunningSequenceNumber, 0);
    Main->SynchroniseCancel();
    flagSeen = !Scan->CancelFlag;
  });
  plat::PostMessage(dialog, plat::WM_USER);
  ExpectFailure<EQaldoNetworkSyncFailed>([&] { Main->Synchronise(); },
                                         "Synchronise failed : Cancelled in OnWait handler");
  plat::UnregisterTarget(dialog);
  EXPECT_TRUE(flagSeen);
  EXPECT_TRUE(Messages.empty());
  Lines sent = SentWithStops();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0], "NET SYNC !20 fast 2");
  EXPECT_TRUE(sent[1].starts_with("STOP ") && sent[1].ends_with(" # User cancelled Network Scan"))
      << sent[1];
  EXPECT_TRUE(sent[2].ends_with(" # Cancelled in OnWait handler")) << sent[2];
  EXPECT_EQ(Scan->RunningSequenceNumber, 0);

  // The next scan runs as usual.
  Main->Synchronise();
  EXPECT_EQ(Messages.back(), "4 2 13 REL8");
}

}  // namespace
