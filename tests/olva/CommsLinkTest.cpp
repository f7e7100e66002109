// The serial driver against the simulated unit, over a pseudo-terminal.
#include <gtest/gtest.h>

#include <time.h>

#include <deque>
#include <memory>
#include <utility>

#include "PromptAnswer.h"
#include "dorn-sim/DornSim.h"
#include "olva/comms/Kel_CommsMessages.h"
#include "olva/comms/Kel_CommsPort.h"
#include "platform/Clock.h"

namespace {

using TCommsPosted = std::pair<plat::WPARAM, plat::LPARAM>;

// Drives the protocol and the serial port directly, without the actions. Reports sent to the
// transfer window are collected in Posted, so a test can check attempts, pauses and round trips as
// well as the answer.
class CommsLink : public ::testing::Test {
 protected:
  // May be called again within a test: the new unit replaces the old one and the port is pointed
  // at the new device.
  void StartUnit(sim::TUnitOptions options = {}) {
    Unit = std::make_unique<sim::TDornSim>(options);
    Unit->Start();
    Port.SetPortName(Unit->DevicePath());
    Port.SetConnected(true);
  }
  void SetUp() override {
    Window = plat::RegisterTarget([this](const plat::TMessage& m) {
      // WParam says what happened and LParam carries its value, such as the attempt number or the
      // milliseconds of a round trip.
      if (m.Msg == WM_DORN_COMMS) Posted.emplace_back(m.WParam, m.LParam);
    });
    SetTransferWindow(Window);
    Protocol.SetPort(&Port);
    Port.ShortTimeoutMs = PromptAnswerMs;
  }
  void TearDown() override {
    // The window is withdrawn before its target is unregistered, so no report is sent to a handler
    // that has gone.
    SetTransferWindow(0);
    plat::UnregisterTarget(Window);
  }

  // Failed attempts and ends of exchanges, in order; round trips left out.
  std::vector<TCommsPosted> Attempts() const {
    std::vector<TCommsPosted> out;
    for (const TCommsPosted& p : Posted)
      if (p.first != commsRoundTrip) out.push_back(p);
    return out;
  }
  std::vector<plat::LPARAM> RoundTrips() const {
    std::vector<plat::LPARAM> out;
    for (const TCommsPosted& p : Posted)
      if (p.first == commsRoundTrip) out.push_back(p.second);
    return out;
  }
  // The text the command fails with.
  std::string Failure(TCommand& command) {
    try {
      Protocol.SendCommand(&command);
    } catch (const EOlvaComsException& e) {
      return e.Message;
    }
    // Returned as text, so a command that unexpectedly succeeds shows up as a plain mismatch.
    return "(no failure)";
  }
  // Null when the unit answered with another type of reply, so one check covers both the arrival
  // and the kind of the answer.
  template <class T>
  T* ReplyOf(TCommand& command) {
    Protocol.SendCommand(&command);
    return dynamic_cast<T*>(command.Reply());
  }
  // For commands whose reply does not matter. A failure still throws and so fails the test.
  void Send(TCommand&& command) { Protocol.SendCommand(&command); }
  static TByteBuffer Block(size_t n, uint8_t first) {
    TByteBuffer b(n);
    // Values wrap after 255: Block(128, 200) runs from 200 to 255 and goes on from 0 at position
    // 56.
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(first + i);
    return b;
  }

  // The order of these members matters, as they are destroyed in reverse: Protocol, which was
  // given the address of Port, goes first, then Port, then the unit whose device it has open.
  // Clock outlives the scope that refers to it.
  plat::TFakeClock Clock;
  plat::TScopedClock ClockScope{Clock};
  plat::HWND Window = 0;
  std::vector<TCommsPosted> Posted;
  std::unique_ptr<sim::TDornSim> Unit;
  TSerialCommPort Port;
  TdornProtocol Protocol;
};

// CPU time of the calling thread alone, so work done by other threads meanwhile does not count.
double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

TEST_F(CommsLink, PingIsAcknowledged) {
  StartUnit();
  TCommand_Ping ping;
  EXPECT_NE(ReplyOf<TCommand_Acknowledgment>(ping), nullptr);
  ASSERT_EQ(Unit->Received().size(), 1u);
  EXPECT_EQ(Unit->Received()[0].Code, 0x8010);
  // A single end message and no failed attempt: the first try succeeded.
  EXPECT_EQ(Attempts(), (std::vector<TCommsPosted>{{commsExchangeEnded, 0}}));
  EXPECT_EQ(Clock.SleptTotal, 0u);
}

TEST_F(CommsLink, NoiseBeforeTheReplyIsSkipped) {
  StartUnit();
  for (size_t noise : {1, 2, 120, 300}) {  // even more noise than the receive buffer holds
    // Each fault is used up by one reply, so the rounds do not add to each other.
    Unit->AddFault(sim::ParseFault("garbage=" + std::to_string(noise) + ",count=1"));
    TCommand_Ping ping;
    EXPECT_NE(ReplyOf<TCommand_Acknowledgment>(ping), nullptr) << noise;
  }
}

TEST_F(CommsLink, SilentUnitFailsAPingAfterTheShortTimeoutWithoutRetry) {
  StartUnit();
  Unit->AddFault(sim::ParseFault("silence"));
  TCommand_Ping ping;
  const double cpu = ThreadCpuMs();
  EXPECT_EQ(Failure(ping), "Timeout waiting for response. Check connection");
  // The wait is spent in poll on the line, not in a loop that keeps reading: a loop would burn
  // about the whole wait, so half of it is a bound that a loaded machine cannot reach.
  EXPECT_LT(ThreadCpuMs() - cpu, PromptAnswerMs / 2.0);
  // A ping has one attempt, and its time-out is reported by the exception alone; no
  // commsAttemptFailed is posted.
  EXPECT_EQ(Attempts(), (std::vector<TCommsPosted>{{commsExchangeEnded, 0}}));
  ASSERT_EQ(RoundTrips().size(), 1u);
  EXPECT_GE(RoundTrips()[0], PromptAnswerMs);  // never given up before the time-out
  EXPECT_EQ(Clock.SleptTotal, 0u);
  EXPECT_EQ(ping.Reply(), nullptr);
}

TEST_F(CommsLink, RefusedDataBlockIsTriedThreeTimesWithPauses) {
  StartUnit();
  // The unit refuses blocks outside a transfer with another text, so the start marker has to come
  // first for the block to reach the fault.
  Send(TCommand_Data(dkAudio, false, TDataMarker::Start, 0));
  // Forgets the messages of the start marker, so that those of the block can be compared as a
  // whole.
  Posted.clear();
  Unit->AddFault(sim::ParseFault("nak=0xFFF4,on=0x8105"));
  TCommand_Data block(dkAudio, false, TDataMarker::Block, 0x1000, Block(128, 0));
  EXPECT_EQ(Failure(block), "Write Fail");
  EXPECT_EQ(Attempts(), (std::vector<TCommsPosted>{{commsAttemptFailed, 1},
                                                   {commsAttemptFailed, 2},
                                                   {commsAttemptFailed, 3},
                                                   {commsExchangeEnded, 0}}));
  EXPECT_EQ(Clock.SleptTotal, 4000u);  // 2 s before the second and before the third attempt
}

TEST_F(CommsLink, UnansweredLongCommandTimesOutOnEveryAttempt) {
  StartUnit();
  // The wait is in real time and happens once per attempt, three times here, so it is kept short.
  Port.LongTimeoutMs = 150;
  Unit->AddFault(sim::ParseFault("silence,on=0x8302"));
  TCommand_RequestFirmwareVersion version;
  EXPECT_EQ(Failure(version), "Timeout waiting for response. Check connection");
  EXPECT_EQ(Attempts(), (std::vector<TCommsPosted>{{commsAttemptFailed, 1},
                                                   {commsAttemptFailed, 2},
                                                   {commsAttemptFailed, 3},
                                                   {commsExchangeEnded, 0}}));
  ASSERT_FALSE(RoundTrips().empty());
  EXPECT_GE(RoundTrips()[0], 150);  // the long time-out holds from the first attempt
}

TEST_F(CommsLink, DamagedRepliesFailWithTheirTexts) {
  StartUnit();
  struct Case {
    const char* fault;
    const char* text;
  };
  // The first pair is a reply that arrives damaged, the second one too long for the receive
  // buffer, the third a refusal with a code that has no text of its own.
  const Case cases[] = {
      {"bad-checksum,count=1", "Unrecognised data packet"},
      {"oversized,count=1", "Packet receive buffer overflow"},
      {"nak=0xFFF9,count=1", "Unknown Error"},
  };
  for (const Case& c : cases) {
    Unit->AddFault(sim::ParseFault(c.fault));
    TCommand_Ping ping;
    EXPECT_EQ(Failure(ping), c.text) << c.fault;
    TCommand_Ping next;  // the line is usable again afterwards
    EXPECT_NE(ReplyOf<TCommand_Acknowledgment>(next), nullptr) << c.fault;
  }
}

TEST_F(CommsLink, DataReachesTheUnitsMemories) {
  StartUnit();
  // Different first values make the two blocks differ, so swapped or repeated blocks would show in
  // the memory.
  const TByteBuffer first = Block(128, 1), second = Block(128, 200);
  for (TDataKind kind : {dkMenu, dkAudio}) {
    Send(TCommand_Data(kind, false, TDataMarker::Start, 0));
    Send(TCommand_Data(kind, false, TDataMarker::Block, 0x100, first));
    Send(TCommand_Data(kind, false, TDataMarker::Block, 0x180, second));
    Send(TCommand_Data(kind, false, TDataMarker::End, 0));
  }
  Send(TCommand_FirmwareDownloadStart());
  Send(TCommand_Data(dkConfiguration, true, TDataMarker::Start, 0));
  // The second argument sends the data to the firmware memory, although the kind given here is
  // dkConfiguration.
  Send(TCommand_Data(dkConfiguration, true, TDataMarker::Block, 0x20000, {0xFF, 0xFF}));
  Send(TCommand_Data(dkConfiguration, true, TDataMarker::End, 0));

  // 0x100 untouched bytes, then both blocks: the first ends at 0x180, exactly where the second
  // begins.
  TByteBuffer expected(0x100, 0xFF);
  expected.insert(expected.end(), first.begin(), first.end());
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(Unit->Memory(sim::memMenu), expected);
  EXPECT_EQ(Unit->Memory(sim::memAudio), expected);
  EXPECT_TRUE(Unit->Memory(sim::memText).empty());
  // Two bytes written at 0x20000 make the memory 0x20002 long, so it reaches just past the last
  // byte written.
  EXPECT_EQ(Unit->Memory(sim::memFirmware).size(), 0x20002u);

  // A block outside a start and end marker is refused by the unit.
  TCommand_Data stray(dkText, false, TDataMarker::Block, 0, first);
  EXPECT_EQ(Failure(stray), "Not Ready");
}

TEST_F(CommsLink, UnitAnswersVersionMemoryAndClock) {
  sim::TUnitOptions options;
  options.FirmwareMajor = 3;
  options.FirmwareMinor = 14;
  options.FirmwareBuild = 1592;
  StartUnit(options);
  // Written in the middle of the range read below, so that a wrong start address in the request or
  // the reply would shift the bytes.
  Unit->WriteMemory(sim::memConfiguration, 0x2B8, {0xDE, 0xAD, 0xBE, 0xEF});

  TCommand_RequestFirmwareVersion version;
  auto* v = ReplyOf<TCommand_ReceiveFirmwareVersion>(version);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->Major, 3);
  EXPECT_EQ(v->Minor, 14);
  EXPECT_EQ(v->Build, 1592u);

  TCommand_RequestConfigurationData request(0x2B0, 16);
  auto* data = ReplyOf<TCommand_RecieveConfigurationData>(request);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->Address, 0x2B0u);
  TByteBuffer expected(16, 0xFF);
  // 0x2B8 is 8 bytes after the requested 0x2B0; the twelve bytes around the four written ones stay
  // 0xFF.
  std::copy_n(TByteBuffer{0xDE, 0xAD, 0xBE, 0xEF}.begin(), 4, expected.begin() + 8);
  EXPECT_EQ(data->Data, expected);

  Send(TCommand_SetDateTime(45356.58829861111));  // 5 March 2024, 14:07:09
  EXPECT_EQ(Unit->Clock(), (std::array<uint8_t, 6>{24, 3, 5, 14, 7, 9}));

  Send(TCommand_ModemPatchRequest());
  Send(TCommand_ModemPatchSRecord("S1130000"));
  EXPECT_EQ(Unit->ModemPatchLines(), std::vector<std::string>{"S1130000"});
}

TEST_F(CommsLink, SpeedCommandsGetNoAnswerAndTheLineMustFollow) {
  StartUnit();
  // A pseudo-terminal passes bytes on whatever speed is set at either end, so the unit has to
  // compare the speeds itself for a mismatch to have an effect.
  Unit->SetCheckLineSpeed(true);
  Send(TCommand_SpeedHigh());
  // Without an answer, the return of Send does not show that the unit has handled the command. A
  // ping sent too early could still be heard at the old speed.
  ASSERT_TRUE(Unit->WaitForReceived(1, 2000));  // as the pause after a speed command would
  TCommand_Ping atOldSpeed;                     // the unit hears noise at 9600 now
  EXPECT_EQ(Failure(atOldSpeed), "Timeout waiting for response. Check connection");
  Port.SetHighSpeed(true);
  EXPECT_EQ(Port.BaudRate(), 115200u);
  // The speed changes on the open port, with no need to connect again.
  EXPECT_TRUE(Port.IsConnected());
  TCommand_Ping atNewSpeed;
  EXPECT_NE(ReplyOf<TCommand_Acknowledgment>(atNewSpeed), nullptr);
  EXPECT_EQ(Unit->Baud(), 115200u);
}

TEST_F(CommsLink, ResetUnitIsSilentWhileBootingAndRefusesApplicationCommandsInItsLoader) {
  sim::TUnitOptions options;
  // Far longer than the ping's time-out, so the unit is certain to be still booting when the ping
  // arrives.
  options.BootMs = 60000;
  StartUnit(options);
  TCommand_Reset reset;
  EXPECT_NE(ReplyOf<TCommand_Acknowledgment>(reset), nullptr);
  TCommand_Ping ping;
  EXPECT_EQ(Failure(ping), "Timeout waiting for response. Check connection");

  options.StartState = sim::TUnitState::Loader;
  StartUnit(options);
  // The loader accepts this command, as a refusal would throw here; the version request below is
  // refused because it needs the application.
  Send(TCommand_StartConfigReprogramming());
  TCommand_RequestFirmwareVersion version;
  EXPECT_EQ(Failure(version), "Command Type not recognised");
}

TEST_F(CommsLink, PortThatCannotOpenNamesTheReason) {
  Port.SetPortName("/dev/no-such-port");
  try {
    Port.SetConnected(true);
    // Reached only if the port opened, so the test cannot pass without the exception.
    FAIL();
  } catch (const EOlvaComsException& e) {
    // rfind with position 0 matches at the start of the text alone, which makes this a test of the
    // prefix.
    EXPECT_EQ(e.Message.rfind("Error with comport:\r\n", 0), 0u);
    EXPECT_NE(e.Message.find("/dev/no-such-port"), std::string::npos);
    // The ending is 15 characters long: two for the line break and 13 for the bracketed name.
    EXPECT_EQ(e.Message.substr(e.Message.size() - 15), "\r\n[ESerialPort]");
    EXPECT_EQ(GetExceptionErrorID(e), 16101);  // shown as the numbered error with the text
    EXPECT_EQ(GetErrorTitle(ErrorManager()->FindError(16101, true)), "Error communicating to unit");
  }
  EXPECT_FALSE(Port.IsConnected());
}

}  // namespace
