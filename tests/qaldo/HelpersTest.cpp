// The communicator's smaller helpers: broadcast event, heartbeat, command processor.
#include "support/QaldoTestSupport.h"
#include "qaldo/TqdCommandProcessor.h"
#include "qaldo/TqdConnectionAdministrator.h"

using namespace qtest;

namespace {

TEST(BroadcastEvent, EnabledListenersAreCalledInOrderWithTheEventData) {
  TBroadcastEvent event;
  TObject data;
  std::vector<int> calls;
  event.Add([&](TBroadcastEvent* e, TObject* d) {
    EXPECT_EQ(e, &event);
    EXPECT_EQ(d, &data);
    calls.push_back(1);
  });
  // Add returns the new listener, so it can be disabled in place. It stays registered between the
  // other two, and Fire passes it over without stopping, which leaves 1 and 3.
  event.Add([&](TBroadcastEvent*, TObject*) { calls.push_back(2); })->Enabled = false;
  event.Add([&](TBroadcastEvent*, TObject*) { calls.push_back(3); });
  event.SetEventData(&data);
  event.Fire();
  EXPECT_EQ(calls, (std::vector<int>{1, 3}));
}

class CommandProcessorTest : public QaldoTest {
 protected:
  void SetUp() override {
    QaldoTest::SetUp();
    Processor = MakeOwned<TqdCommandProcessor>(nullptr);
    // Every record starts with the id of the listener that was called, so one string such as
    // "12:200 OK" checks both the routing and the text that was handed over.
    for (int32_t id : {0, 7, 12})
      Processor->AddListener(id, [this, id](TqdCommandProcessor*, const std::string& text) {
        Heard.push_back(std::to_string(id) + ":" + text);
      });
  }
  TOwned<TqdCommandProcessor> Processor;
  std::vector<std::string> Heard;
};

TEST_F(CommandProcessorTest, LinesGoToTheListenersOfTheirId) {
  // A null second member means that no listener may hear the line. In the last row the ten
  // characters read are all zeros, so the id is 0 rather than 7, yet the text still starts after
  // the closing bracket and is "x".
  const std::pair<const char*, const char*> cases[] = {
      {"[12] 200 OK", "12:200 OK"},
      {"[7]", "7:"},
      {"no bracket at all", "0:"},
      {"[abc] 200 OK", nullptr},  // not a number: nobody
      {"[] 200 OK", nullptr},
      {"[99] 200 OK", nullptr},  // nobody listens
      {"[0000000007] x", "7:x"},
      {"[00000000007] x", "0:x"},  // only ten characters after the bracket make the id
  };
  for (auto [line, heard] : cases) {
    Heard.clear();
    int fired = 0;
    Processor->OnLine = [&](TObject*) { ++fired; };
    Processor->DispatchLine(false, line);
    // OnLine fires once for a line even when no listener takes it.
    EXPECT_EQ(fired, 1) << line;
    EXPECT_EQ(Heard, heard ? std::vector<std::string>{heard} : std::vector<std::string>{}) << line;
  }
}

TEST_F(CommandProcessorTest, RemoveListenersTakesTheFirstOfTheIdAndAcceptsAnyId) {
  // The id now has two listeners, the one from SetUp and this one without a callback. Removing one
  // of the four leaves 3, and the id 4711, which has no listener, changes nothing.
  Processor->AddListener(7, nullptr);
  Processor->RemoveListeners(7);
  Processor->RemoveListeners(4711);
  EXPECT_EQ(Processor->ListenerCount(), 3u);
  Processor->DispatchLine(false, "[7] x");
  EXPECT_TRUE(Heard.empty());  // the remaining listener of 7 has no callback
}

TEST_F(CommandProcessorTest, ServerTextIsSplitAtEveryBracket) {
  TSimServer server;
  TQaldoCommunicator& c = Communicator(server.Port());
  ASSERT_EQ(c.Connect(), TQaldoCommunicator::crConnected);
  // These listeners go to the communicator's own processor, not to the fixture's, and share only
  // Heard with it.
  c.GetCommandProcessor()->AddListener(
      12, [&](TqdCommandProcessor*, const std::string& t) { Heard.push_back(t); });
  c.GetCommandProcessor()->AddListener(
      7, [&](TqdCommandProcessor*, const std::string& t) { Heard.push_back(t); });
  c.GetConnectionAdministrator()->DispatchEventText(false,
                                                    "[12] 200 [unknown] unit  [7] 300 x=1 [ ");
  // "[unknown]" is no id, so its piece joins the text of the listener before it without the
  // brackets. The lone "[" at the end adds nothing, and trailing blanks are kept.
  EXPECT_EQ(Heard, (std::vector<std::string>{"200 unknown unit  ", "300 x=1 "}));
}

TEST_F(CommandProcessorTest, HeartBeatPingsOnRequestAndItsTimerStaysOff) {
  TSimServer server;
  TQaldoCommunicator& c = Communicator(server.Port());
  ASSERT_EQ(c.Connect(), TQaldoCommunicator::crConnected);
  TqdHeartBeat& beat = *c.GetHeartBeat();
  EXPECT_FALSE(beat.TimerEnabled);
  EXPECT_EQ(beat.Interval, 100000);
  int ok = 0, failed = 0;
  beat.OnOk.Add([&](TBroadcastEvent*, TObject*) { ++ok; });
  beat.OnFailed.Add([&](TBroadcastEvent*, TObject*) { ++failed; });
  // Beat is called directly and has its answer when it returns, so the counters can be checked at
  // once without waiting for the interval.
  beat.Beat();
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(failed, 0);
  c.Disconnect();
  EXPECT_FALSE(beat.TimerEnabled);
  EXPECT_THROW(beat.Beat(), EThreadedSocketException);  // a command failure passes to the caller
}

}  // namespace
