#include "olva/comms/Kel_CommsPort.h"

#include "olva/comms/Kel_CommsMessages.h"
#include "platform/Clock.h"

namespace {

constexpr size_t ReceiveBufferSize = 256;
constexpr uint32_t RetryPauseMs = 2000;

[[noreturn]] void RaisePortError(const plat::ESerialPort& e) {
  RaiseComsError(std::string("Error with comport:\r\n") + e.what() + "\r\n[ESerialPort]");
}

}  // namespace

// --- the two-way link between port and protocol ---

TCommPort::~TCommPort() { SetProtocol(nullptr); }

void TCommPort::SetProtocol(TProtocol* protocol) {
  if (FProtocol == protocol) return;
  if (FProtocol) FProtocol->FPort = nullptr;
  if (protocol) {
    if (protocol->FPort) protocol->FPort->FProtocol = nullptr;
    protocol->FPort = this;
  }
  FProtocol = protocol;
}

TProtocol::~TProtocol() {
  if (FPort) FPort->SetProtocol(nullptr);
}

void TProtocol::SetPort(TCommPort* port) {
  if (port)
    port->SetProtocol(this);
  else if (FPort)
    FPort->SetProtocol(nullptr);
}

// --- the serial port ---

// The deadlines are real time by default: the wait happens in poll on the line, which the
// process's replaceable clock cannot shorten.
TSerialCommPort::TSerialCommPort(std::unique_ptr<plat::ISerialPort> port, plat::IClock* clock)
    : FPort(port ? std::move(port) : std::make_unique<plat::TSerialPort>()),
      FClock(clock ? *clock : plat::RealClock()) {}

TSerialCommPort::~TSerialCommPort() { FPort->Close(); }

bool TSerialCommPort::IsConnected() const { return FPort->IsOpen(); }

void TSerialCommPort::SetConnected(bool connected) {
  try {
    if (connected)
      FPort->Open(FPortName, FBaud);
    else
      FPort->Close();
  } catch (const plat::ESerialPort& e) {
    RaisePortError(e);
  }
}

void TSerialCommPort::SetHighSpeed(bool high) {
  const uint32_t wanted = high ? HighSpeedBaud : LowSpeedBaud;
  if (FBaud == wanted) return;
  // The open line changes its speed in place: closing and opening it again would lose it to
  // another program between the two, and our own exclusive hold refuses the reopening to
  // users who are not root.
  if (IsConnected()) {
    try {
      FPort->SetBaudRate(wanted);
    } catch (const plat::ESerialPort& e) {
      RaisePortError(e);
    }
  }
  FBaud = wanted;
}

void TSerialCommPort::SendPacket(TPacket* packet, TPacket* reply) {
  KEL_ASSERT(packet != nullptr, "Cannot send a nil packet");
  for (int attempt = 1; attempt <= 3; ++attempt) {
    if (reply) reply->ClearReceived();
    Exchange(*packet, reply, attempt > 1);
    if (!reply || !reply->Error || !packet->RetryAllowed) break;
    if (attempt < 3) plat::Sleep(RetryPauseMs);
    PostTransferMessage(WM_DORN_COMMS, commsAttemptFailed, attempt);
  }
  PostTransferMessage(WM_DORN_COMMS, commsExchangeEnded, 0);
}

void TSerialCommPort::Exchange(const TPacket& packet, TPacket* reply, bool longWait) {
  const uint32_t timeout = (longWait || packet.LongTimeout) ? LongTimeoutMs : ShortTimeoutMs;
  uint8_t stored[ReceiveBufferSize];
  size_t count = 0;
  size_t expected = ReceiveBufferSize;
  bool started = false;
  bool complete = false;
  bool timedOut = false;
  uint32_t start = 0;
  try {
    if (FAnswerOwed) DrainLateAnswers();
    FPort->Flush();
    // Timed from before the write, so that an answer later than the time-out is late by the
    // clock whatever the scheduler does between the write and the first read.
    start = FClock.TickCount();
    const size_t n = packet.Bytes.size();
    FPort->Write(packet.Bytes.data(), n, static_cast<uint32_t>(2 * n + 200));
    if (!reply) return;

    uint8_t chunk[ReceiveBufferSize];
    for (;;) {
      // Wait one millisecond past the deadline, so that a read that comes back empty has
      // certainly timed out rather than looping on a deadline not yet passed.
      const uint32_t elapsed = FClock.TickCount() - start;
      const uint32_t wait = elapsed > timeout ? 0 : timeout - elapsed + 1;
      const size_t got = FPort->Read(chunk, sizeof chunk, wait);
      for (size_t i = 0; i < got && !complete; ++i) {
        const uint8_t b = chunk[i];
        if (!started) {
          if (b < 0x80) continue;  // line noise before the packet
          started = true;
        }
        if (count == ReceiveBufferSize) {
          FAnswerOwed = true;  // the rest of it is still coming
          RaiseComsError("Packet receive buffer overflow");
        }
        stored[count++] = b;
        if (count == 5) expected = static_cast<size_t>(TPacket::ReadPacketLength(stored, count));
        if (count < expected) continue;
        reply->Bytes.assign(stored, stored + count);
        if (reply->IsValid() && reply->IsAnswerToOther(packet)) {
          // The late answer to an earlier command: this one's may follow it.
          started = false;
          count = 0;
          expected = ReceiveBufferSize;
          continue;
        }
        complete = true;  // bytes after the packet are dropped
      }
      if (FClock.TickCount() - start > timeout) {
        timedOut = true;
        break;
      }
      if (complete) break;
    }
  } catch (const plat::ESerialPort& e) {
    RaisePortError(e);
  }

  ReportRoundTrip(FClock.TickCount() - start);
  if (!complete || timedOut) {
    FAnswerOwed = true;
    reply->Bytes.clear();
    reply->Error = true;
    reply->TimedOut = true;
    reply->ErrorText = "Timeout waiting for response. Check connection";
    return;
  }
  if (!reply->IsValid()) {
    reply->Error = true;
    reply->ErrorText = "Unrecognised data packet";
    return;
  }
  const uint16_t code = ReadUInt16BE(stored);
  if (code >= rplFirstNak && code <= rplLastNak) {
    TOwned<TDornCommand> nak = reply->DecodeReply();
    reply->Error = true;
    reply->ErrorText = static_cast<TCommand_NegativeAcknowledgment*>(nak.get())->GetErrorText();
  }
}

// The answer to a command that timed out may arrive while the next command waits for its own,
// and an acknowledgement cannot tell which command it answers. A line that never falls quiet
// is given up on after the pause between attempts; the exchange's framing copes with the rest.
void TSerialCommPort::DrainLateAnswers() {
  FAnswerOwed = false;
  uint8_t chunk[ReceiveBufferSize];
  const uint32_t start = FClock.TickCount();
  while (FPort->Read(chunk, sizeof chunk, ShortTimeoutMs) > 0)
    if (FClock.TickCount() - start > RetryPauseMs) break;
}

void TSerialCommPort::ReportRoundTrip(uint32_t ms) {
  const uint32_t diff = ms > FLastRoundTrip ? ms - FLastRoundTrip : FLastRoundTrip - ms;
  if (diff <= 1) return;
  FLastRoundTrip = ms;
  PostTransferMessage(WM_DORN_COMMS, commsRoundTrip, static_cast<plat::LPARAM>(ms));
}

// --- the protocol ---

void TdornProtocol::SendCommand(TCommand* command) {
  auto* dorn = dynamic_cast<TDornCommand*>(command);
  KEL_ASSERT(dorn != nullptr, "Command not correct type for protocol");
  KEL_ASSERT(Port() != nullptr, "Protocol has no port");
  command->SetReply(nullptr);

  TPacket packet;
  packet.BuildFromCommand(dorn);
  TPacket reply;
  TPacket* wanted = command->NoReply ? nullptr : &reply;
  Port()->SendPacket(&packet, wanted);
  if (!wanted) return;

  if (reply.Error) RaiseComsError(reply.ErrorText);
  TOwned<TDornCommand> decoded = reply.DecodeReply();
  // A well-formed packet that is no reply is a fault of the line or the unit, not of this
  // program: it ends the exchange like any other communication failure.
  if (!decoded) RaiseComsError("Unexepected Command Received");
  command->SetReply(std::move(decoded));
}
