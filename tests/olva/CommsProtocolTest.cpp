// The protocol's handling of answers the simulated unit never gives.
#include <gtest/gtest.h>

#include <deque>

#include "olva/comms/Kel_CommsPort.h"

namespace {

// A line that answers every write with the next scripted bytes.
class TScriptedLine : public plat::ISerialPort {
 public:
  std::deque<TByteBuffer> Answers;
  void Open(const std::string&, uint32_t) override { Opened = true; }
  void Close() override { Opened = false; }
  bool IsOpen() const override { return Opened; }
  void SetBaudRate(uint32_t) override {}
  void Write(const uint8_t*, size_t, uint32_t) override {
    if (!Answers.empty()) {
      Pending = Answers.front();
      Answers.pop_front();
    }
  }
  size_t Read(uint8_t* data, size_t max, uint32_t) override {
    const size_t n = std::min(max, Pending.size());
    std::copy_n(Pending.begin(), n, data);
    Pending.erase(Pending.begin(), Pending.begin() + static_cast<long>(n));
    return n;
  }
  void Flush() override { Pending.clear(); }
  bool Opened = false;
  TByteBuffer Pending;
};

}  // namespace

TEST(CommsProtocol, ValidPacketThatIsNoReplyFailsTheCommand) {
  auto line = std::make_unique<TScriptedLine>();
  TPacket echo;
  TCommand_Ping ping;
  echo.BuildFromCommand(&ping);
  line->Answers.push_back(echo.Bytes);  // the unit echoes the command back
  TSerialCommPort port(std::move(line));
  TdornProtocol protocol;
  protocol.SetPort(&port);
  port.SetConnected(true);
  try {
    protocol.SendCommand(&ping);
    FAIL();
  } catch (const EOlvaComsException& e) {
    EXPECT_EQ(e.Message, "Unexepected Command Received");
  }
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
