// The protocol's handling of answers the simulated unit never gives, and of answers that come
// too late, on a line that keeps the time of a fake clock.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <functional>

#include "olva/comms/Kel_CommsPort.h"

namespace {

// A line to a unit that takes one command at a time and puts its answer on the line after a
// delay. Time is a fake clock that moves only while the reader waits, so an answer is late or
// in time by the clock alone, never by the scheduler.
class TTimedLine : public plat::ISerialPort {
 public:
  explicit TTimedLine(plat::TFakeClock& clock) : Clock(clock) {}

  // The bytes the unit puts on the line for a command.
  std::function<TByteBuffer(const TByteBuffer& command)> Answer;
  uint32_t DelayMs = 0;         // of every answer,
  std::deque<uint32_t> Delays;  // unless given here for the next commands in turn

  void Open(const std::string&, uint32_t baud) override {
    Opened = true;
    ++Opens;
    Baud = baud;
  }
  void Close() override { Opened = false; }
  bool IsOpen() const override { return Opened; }
  void SetBaudRate(uint32_t baud) override { Baud = baud; }
  void Write(const uint8_t* data, size_t count, uint32_t) override {
    uint32_t delay = DelayMs;
    if (!Delays.empty()) {
      delay = Delays.front();
      Delays.pop_front();
    }
    // The unit reads a command only once it has answered the one before.
    LastArrival = std::max(Clock.Now, LastArrival) + delay;
    Arrivals.push_back({LastArrival, Answer(TByteBuffer(data, data + count))});
  }
  size_t Read(uint8_t* data, size_t max, uint32_t timeoutMs) override {
    if (Arrivals.empty() || Arrivals.front().At > Clock.Now + timeoutMs) {
      Clock.Advance(timeoutMs);
      return 0;
    }
    Clock.Now = std::max(Clock.Now, Arrivals.front().At);
    size_t n = 0;
    while (n < max && !Arrivals.empty() && Arrivals.front().At <= Clock.Now) {
      TByteBuffer& bytes = Arrivals.front().Bytes;
      const size_t take = std::min(max - n, bytes.size());
      std::copy_n(bytes.begin(), take, data + n);
      n += take;
      bytes.erase(bytes.begin(), bytes.begin() + static_cast<long>(take));
      if (bytes.empty()) Arrivals.pop_front();
    }
    return n;
  }
  void Flush() override {
    while (!Arrivals.empty() && Arrivals.front().At <= Clock.Now) Arrivals.pop_front();
  }

  plat::TFakeClock& Clock;
  bool Opened = false;
  int Opens = 0;
  uint32_t Baud = 0;

 private:
  struct TArrival {
    uint32_t At;
    TByteBuffer Bytes;
  };
  std::deque<TArrival> Arrivals;
  uint32_t LastArrival = 0;
};

TByteBuffer PacketOf(uint16_t code, TByteBuffer payload = {}) {
  TDornCommand command(code);
  command.Payload = std::move(payload);
  TPacket packet;
  packet.BuildFromCommand(&command);
  return packet.Bytes;
}

// The unit's memory holds the low byte of each address.
TByteBuffer MemoryReply(uint16_t code, uint32_t address, size_t length) {
  TByteBuffer payload;
  AppendUInt32BE(payload, address);
  for (size_t i = 0; i < length; ++i) payload.push_back(static_cast<uint8_t>(address + i));
  return PacketOf(code, payload);
}

// Version 3.14, build 1592; memory replies as asked; everything else acknowledged.
TByteBuffer UnitAnswer(const TByteBuffer& command) {
  switch (ReadUInt16BE(command.data())) {
    case cmdRequestFirmwareVersion: return PacketOf(rplFirmwareVersion, {0, 3, 0, 14, 0, 0, 6, 56});
    case cmdRequestConfigurationData:
      return MemoryReply(rplConfigurationData, ReadUInt32BE(command.data() + 4),
                         ReadUInt16BE(command.data() + 8));
    default: return PacketOf(rplAcknowledgment);
  }
}

TByteBuffer Concat(std::initializer_list<TByteBuffer> parts) {
  TByteBuffer out;
  for (const TByteBuffer& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class CommsExchange : public ::testing::Test {
 protected:
  void SetUp() override { Connect(); }
  // A new line and port, the old ones gone.
  void Connect() {
    auto line = std::make_unique<TTimedLine>(Clock);
    Line = line.get();
    Line->Answer = UnitAnswer;
    Port = std::make_unique<TSerialCommPort>(std::move(line), &Clock);
    Protocol.SetPort(Port.get());
    Port->SetConnected(true);
  }

  // The reply the command got, or the text it failed with.
  std::string Outcome(TCommand&& command) {
    try {
      Protocol.SendCommand(&command);
    } catch (const EOlvaComsException& e) {
      return e.Message;
    }
    char text[64];
    if (dynamic_cast<TCommand_Acknowledgment*>(command.Reply())) return "ack";
    if (auto* v = dynamic_cast<TCommand_ReceiveFirmwareVersion*>(command.Reply())) {
      std::snprintf(text, sizeof text, "version %u.%u.%u", v->Major, v->Minor, v->Build);
      return text;
    }
    if (auto* d = dynamic_cast<TCommand_RecieveConfigurationData*>(command.Reply())) {
      const TByteBuffer expected(MemoryReply(0, d->Address, d->Data.size()));
      const bool right = TByteBuffer(expected.begin() + 8, expected.end() - 2) == d->Data;
      std::snprintf(text, sizeof text, "memory 0x%X x%zu%s", d->Address, d->Data.size(),
                    right ? "" : " (wrong bytes)");
      return text;
    }
    return "(no reply)";
  }

  plat::TFakeClock Clock;
  plat::TScopedClock ClockScope{Clock};  // the pauses between attempts
  TTimedLine* Line = nullptr;
  std::unique_ptr<TSerialCommPort> Port;
  TdornProtocol Protocol;
};

const char* const TimedOut = "Timeout waiting for response. Check connection";

TEST_F(CommsExchange, AnswersToOtherCommandsAreDroppedWhileTheCommandWaitsForItsOwn) {
  struct Case {
    const char* name;
    std::function<TCommand*()> make;
    TByteBuffer line;  // arriving at once, in one piece
    const char* outcome;
  };
  const auto ping = [] { return new TCommand_Ping; };
  const auto version = [] { return new TCommand_RequestFirmwareVersion; };
  const auto read = [] { return new TCommand_RequestConfigurationData(0x20, 16); };
  TCommand_Ping sent;
  TPacket echo;
  echo.BuildFromCommand(&sent);
  const Case cases[] = {
      {"acknowledgement before the version", version,
       Concat({PacketOf(rplAcknowledgment), UnitAnswer(PacketOf(cmdRequestFirmwareVersion))}),
       "version 3.14.1592"},
      {"memory of the address before, and too short", read,
       Concat({MemoryReply(rplConfigurationData, 0x10, 16),
               MemoryReply(rplConfigurationData, 0x20, 8),
               MemoryReply(rplConfigurationData, 0x20, 16)}),
       "memory 0x20 x16"},
      {"version and history data before the acknowledgement", ping,
       Concat({UnitAnswer(PacketOf(cmdRequestFirmwareVersion)),
               MemoryReply(rplHistoryLogData, 0x20, 16), PacketOf(rplAcknowledgment)}),
       "ack"},
      {"memory for a ping", ping, MemoryReply(rplConfigurationData, 0x20, 16), TimedOut},
      {"only an acknowledgement, on every attempt", read, PacketOf(rplAcknowledgment), TimedOut},
      {"a refusal answers any command", read, PacketOf(0xFFF6), "Illegal Address"},
      {"a packet that is no reply", ping, echo.Bytes, "Unexepected Command Received"},
  };
  for (const Case& c : cases) {
    Line->Answer = [&](const TByteBuffer&) { return c.line; };
    std::unique_ptr<TCommand> command(c.make());
    EXPECT_EQ(Outcome(std::move(*command)), c.outcome) << c.name;
  }
}

TEST_F(CommsExchange, LateAnswersNeverBecomeTheAnswersOfLaterCommands) {
  struct Case {
    const char* name;
    uint32_t everyAnswer;
    std::deque<uint32_t> first;
    const char* laterPings;
  };
  // 150 ms against the short time-out of 100 ms.
  const Case cases[] = {
      {"one ping answered late", 0, {150}, "ack"},
      // Each ping's answer comes while the line is drained before the next command.
      {"every answer late", 150, {}, TimedOut},
  };
  for (const Case& c : cases) {
    Connect();
    Line->DelayMs = c.everyAnswer;
    Line->Delays = c.first;
    EXPECT_EQ(Outcome(TCommand_Ping()), TimedOut) << c.name;
    EXPECT_EQ(Outcome(TCommand_RequestFirmwareVersion()), "version 3.14.1592") << c.name;
    EXPECT_EQ(Outcome(TCommand_Ping()), c.laterPings) << c.name;
    EXPECT_EQ(Outcome(TCommand_Ping()), c.laterPings) << c.name;
    for (uint32_t address : {0x00, 0x10, 0x20}) {
      char expected[32];
      std::snprintf(expected, sizeof expected, "memory 0x%X x16", address);
      EXPECT_EQ(Outcome(TCommand_RequestConfigurationData(address, 16)), expected) << c.name;
    }
    // Retried after its short first attempt when late.
    EXPECT_EQ(Outcome(TCommand_StartConfigReprogramming()), "ack") << c.name;
  }
}

TEST_F(CommsExchange, SpeedChangesOnTheOpenLine) {
  Port->SetHighSpeed(true);
  EXPECT_TRUE(Line->Opened);
  EXPECT_EQ(Line->Opens, 1);  // never closed and opened again
  EXPECT_EQ(Line->Baud, 115200u);
  Port->SetHighSpeed(false);
  EXPECT_EQ(Line->Baud, 9600u);
  // A closed port opens at the speed chosen meanwhile.
  Port->SetConnected(false);
  Port->SetHighSpeed(true);
  EXPECT_FALSE(Line->Opened);
  Port->SetConnected(true);
  EXPECT_EQ(Line->Baud, 115200u);
}

TEST(CommsProtocol, PortAndProtocolLinkBothWays) {
  TSerialCommPort a, b;
  TdornProtocol protocol;
  protocol.SetPort(&a);
  EXPECT_EQ(a.Protocol(), &protocol);
  b.SetProtocol(&protocol);
  EXPECT_EQ(protocol.Port(), &b);
  EXPECT_EQ(a.Protocol(), nullptr);
  {
    TdornProtocol other;
    other.SetPort(&a);
  }
  EXPECT_EQ(a.Protocol(), nullptr);  // the freed protocol let go of its port
}

TEST(CommsProtocol, OnlyUnitCommandsCanBeSent) {
  TSerialCommPort port;
  TdornProtocol protocol;
  protocol.SetPort(&port);
  TCommand plain;
  EXPECT_THROW(protocol.SendCommand(&plain), EAssertionFailed);
  EXPECT_THROW(port.SendPacket(nullptr, nullptr), EAssertionFailed);
}

}  // namespace
