// The driver of the serial link: the protocol turns a command into a packet and its reply
// packet back into a reply; the port runs one exchange on the line, with the retries that
// the command allows, and reports attempts and round trips to the transfer window.
// Everything runs in the calling (GUI) thread and blocks until the exchange ends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "olva/comms/Kel_Comms.h"
#include "platform/Clock.h"
#include "platform/SerialPort.h"

constexpr uint32_t LowSpeedBaud = 9600;
constexpr uint32_t HighSpeedBaud = 115200;

class TProtocol;

class TCommPort {
 public:
  TCommPort() = default;
  TCommPort(const TCommPort&) = delete;
  TCommPort& operator=(const TCommPort&) = delete;
  virtual ~TCommPort();

  virtual bool IsConnected() const = 0;
  virtual void SetConnected(bool connected) = 0;
  virtual uint32_t GetTimeout() const = 0;
  virtual void SetTimeout(uint32_t timeout) = 0;
  // One exchange with its retries; reply is nullptr for commands that get no answer.
  virtual void SendPacket(TPacket* packet, TPacket* reply) = 0;

  TProtocol* Protocol() const { return FProtocol; }
  // Links both ways: the protocol's port becomes this one.
  void SetProtocol(TProtocol* protocol);

 private:
  friend class TProtocol;
  TProtocol* FProtocol = nullptr;
};

class TProtocol {
 public:
  TProtocol() = default;
  TProtocol(const TProtocol&) = delete;
  TProtocol& operator=(const TProtocol&) = delete;
  virtual ~TProtocol();

  virtual void SendCommand(TCommand* command) = 0;

  TCommPort* Port() const { return FPort; }
  // Links both ways: the port's protocol becomes this one.
  void SetPort(TCommPort* port);

 private:
  friend class TCommPort;
  TCommPort* FPort = nullptr;
};

class TSerialCommPort : public TCommPort {
 public:
  // Without a port given, a termios port is used. The exchanges' deadlines are measured on
  // the real clock unless a clock is given: one that a test's line keeps in step with its own
  // waiting.
  explicit TSerialCommPort(std::unique_ptr<plat::ISerialPort> port = nullptr,
                           plat::IClock* clock = nullptr);
  ~TSerialCommPort() override;

  bool IsConnected() const override;
  // Opens or closes the port; a port that cannot be opened raises EOlvaComsException
  // "Error with comport:" with the reason.
  void SetConnected(bool connected) override;
  uint32_t GetTimeout() const override { return 0; }  // reads return at once
  void SetTimeout(uint32_t) override {}
  void SendPacket(TPacket* packet, TPacket* reply) override;

  void SetPortName(const std::string& name) { FPortName = name; }
  const std::string& PortName() const { return FPortName; }
  // Changes the line speed to 115200 (high) or 9600 baud when it differs; an open port
  // stays open.
  void SetHighSpeed(bool high);
  uint32_t BaudRate() const { return FBaud; }
  uint32_t LastRoundTripMs() const { return FLastRoundTrip; }

  // How long one exchange waits for the reply, on the port's clock. (The pauses between
  // attempts use the replaceable sleeper.)
  uint32_t ShortTimeoutMs = 100;
  uint32_t LongTimeoutMs = 30000;

 private:
  void Exchange(const TPacket& packet, TPacket* reply, bool longWait);
  // Discards what comes in until the line has been quiet for the short time-out.
  void DrainLateAnswers();
  void ReportRoundTrip(uint32_t ms);

  std::unique_ptr<plat::ISerialPort> FPort;
  plat::IClock& FClock;
  // An answer may still be on its way: an exchange timed out or gave up on an oversized one.
  bool FAnswerOwed = false;
  std::string FPortName = "/dev/ttyS0";
  uint32_t FBaud = LowSpeedBaud;
  uint32_t FLastRoundTrip = 0;
};

class TdornProtocol : public TProtocol {
 public:
  // Sends the command and, unless it gets no answer, puts the decoded reply into it.
  // Time-outs, negative acknowledgements and damaged replies raise EOlvaComsException.
  void SendCommand(TCommand* command) override;
};
