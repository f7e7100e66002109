/*
 * Plays the unit's side of the packet protocol as a state machine driven by its caller: a command
 * goes in with the current time, and the reply packet comes out. Handle works out the boot phase
 * from the time since the last reset, then drops the command, refuses it or carries it out. Bulk
 * data passes through HandleData, where a start marker opens a memory, blocks fill it and an end
 * marker closes it. A reset closes open transfers but keeps what was written.
 */
#include "dorn-sim/DornUnit.h"

namespace sim {
namespace {

// Negative acknowledgements of the unit.
constexpr uint16_t NakPacketError = 0xFFF0;
constexpr uint16_t NakBadCommand = 0xFFF1;
constexpr uint16_t NakNotReady = 0xFFF3;
constexpr uint16_t NakFormatError = 0xFFF5;
constexpr uint16_t NakIllegalAddress = 0xFFF6;
constexpr uint16_t Ack = 0xFFFF;

// The caller checks that four bytes exist from at. The casts come before the shifts because a byte
// promotes to a signed int, which a shift by 24 could overflow.
uint32_t Get32(const TBytes& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
void Put16(TBytes& b, uint16_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
void Put32(TBytes& b, uint32_t v) {
  Put16(b, uint16_t(v >> 16));
  Put16(b, uint16_t(v));
}

TBytes Reply(uint16_t code) { return MakePacket(code, {}); }

bool ApplicationOnly(uint16_t code) {
  switch (code) {
    case 0x8108:
    case 0x8109:
    case 0x8201:
    case 0x8301:
    case 0x8302: return true;
    default: return false;
  }
}

}  // namespace

const char* StateName(TUnitState s) {
  switch (s) {
    case TUnitState::Booting: return "booting";
    case TUnitState::Loader: return "loader";
    case TUnitState::Application: return "application";
  }
  return "?";
}

const char* MemoryName(TMemory m) {
  static const char* names[memCount] = {"firmware", "configuration", "menu",
                                        "index",    "text",          "audio"};
  return m >= 0 && m < memCount ? names[m] : "?";
}

uint16_t UnitChecksum(const uint8_t* bytes, size_t count) {
  // Ones'-complement sum: every carry out of bit 15 comes back in at bit 0.
  uint64_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum += bytes[i];
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  // For the bytes 80 10 00 06 the sum is 0x96 and the checksum 0xFF6A; a sum of 0 gives 0.
  return uint16_t(0x10000 - sum);
}

TBytes MakePacket(uint16_t code, const TBytes& payload) {
  TBytes p;
  Put16(p, code);
  // The length counts the whole packet: 6 is code, length and checksum at two bytes each. The
  // payload may hold at most 65529 bytes, or the field wraps.
  Put16(p, uint16_t(payload.size() + 6));
  p.insert(p.end(), payload.begin(), payload.end());
  Put16(p, UnitChecksum(p.data(), p.size()));
  return p;
}

TDornUnit::TDornUnit(const TUnitOptions& options)
    : FOptions(options), FBaud(options.Baud), FResetAt(TSimClock::now()) {
  // Without this, State would answer Booting for good: Handle drops commands in that state, the
  // reset command included.
  if (options.StartState == TUnitState::Booting) FBootedOnce = true;  // as if just powered on
}

TUnitState TDornUnit::State(TSimClock::time_point now) const {
  if (!FBootedOnce) return FOptions.StartState;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - FResetAt).count();
  if (ms < FOptions.BootMs) return TUnitState::Booting;
  // With the defaults, 999 ms is booting, 1000 to 2999 the loader and 3000 the application. The
  // 64-bit sum keeps two large settings from wrapping.
  if (ms < int64_t(FOptions.BootMs) + FOptions.LoaderMs) return TUnitState::Loader;
  return TUnitState::Application;
}

void TDornUnit::PowerCycle(TSimClock::time_point now) {
  FBootedOnce = true;
  FResetAt = now;
  FBaud = 9600;
  for (bool& open : FOpen) open = false;
}

void TDornUnit::WriteMemory(TMemory m, uint32_t address, const TBytes& bytes) {
  TBytes& mem = FMemory[m];
  // Grows but never shrinks the memory: two bytes at address 4 of an empty one make six, the first
  // four 0xFF. Limits are the caller's to check.
  if (mem.size() < address + bytes.size()) mem.resize(address + bytes.size(), 0xFF);
  std::copy(bytes.begin(), bytes.end(), mem.begin() + address);
}

TBytes TDornUnit::PacketError() const { return Reply(NakPacketError); }

TBytes TDornUnit::Handle(uint16_t code, const TBytes& payload, TSimClock::time_point now) {
  const TUnitState state = State(now);
  if (state == TUnitState::Booting) return {};
  // Recorded before the loader's refusal, so Received also holds commands that were turned down,
  // but none that came during the boot silence.
  FReceived.push_back({code, payload});
  if (state == TUnitState::Loader && ApplicationOnly(code)) return Reply(NakBadCommand);

  const bool bare = payload.empty();
  switch (code) {
    case 0x8000:  // speed high; the answer would go out at a speed the line is not yet at
      if (!bare) return Reply(NakFormatError);
      FBaud = 115200;
      return {};
    case 0x80FF:
      if (!bare) return Reply(NakFormatError);
      FBaud = 9600;
      return {};
    case 0x80F0:
      if (!bare) return Reply(NakFormatError);
      PowerCycle(now);
      return Reply(Ack);
    case 0x8010:  // ping
    case 0x8011:  // firmware download start
    case 0xFE01:  // start configuration reprogramming
      return bare ? Reply(Ack) : Reply(NakFormatError);
    case 0x8001: return HandleData(code, memFirmware, payload);
    case 0x8101:
    case 0x8102:
    case 0x8103:
    case 0x8104:
    // 0x8101 to 0x8105 become 1 to 5, so the values of TMemory are tied to the command codes.
    case 0x8105: return HandleData(code, TMemory(code - 0x8100), payload);
    case 0x8108:
      if (!bare) return Reply(NakFormatError);
      ++FModemPatchRequests;
      return Reply(Ack);
    case 0x8109:
      if (bare) return Reply(NakFormatError);
      FModemPatch.emplace_back(payload.begin(), payload.end());
      return Reply(Ack);
    case 0x8201: return ReadConfiguration(payload);
    case 0x8301: return SetClock(payload);
    case 0x8302: {
      if (!bare) return Reply(NakFormatError);
      TBytes v;
      Put16(v, FOptions.FirmwareMajor);
      Put16(v, FOptions.FirmwareMinor);
      Put32(v, FOptions.FirmwareBuild);
      return MakePacket(0x8401, v);
    }
    default: return Reply(NakBadCommand);
  }
}

TBytes TDornUnit::HandleData(uint16_t code, TMemory m, const TBytes& payload) {
  if (payload.size() < 4) return Reply(NakFormatError);
  const uint32_t address = Get32(payload, 0);
  const size_t count = payload.size() - 4;
  if (address == 0xFF000000u) {
    if (count) return Reply(NakFormatError);
    FOpen[m] = true;
    return Reply(Ack);
  }
  if (!FOpen[m]) return Reply(NakNotReady);  // blocks and end marker only after a start marker
  if (address == 0xFFFFFFFFu) {
    if (count) return Reply(NakFormatError);
    FOpen[m] = false;
    return Reply(Ack);
  }
  if (count == 0) return Reply(NakFormatError);
  const uint64_t limit = m == memFirmware ? FirmwareSize : DataMemorySize;
  // Added in 64 bits, since 0xFFFFFFF0 plus 0x20 would wrap to 0x10 in 32 and pass. A block that
  // crosses the limit is refused whole.
  if (uint64_t(address) + count > limit) return Reply(NakIllegalAddress);
  WriteMemory(m, address, TBytes(payload.begin() + 4, payload.end()));
  return Reply(Ack);
}

TBytes TDornUnit::ReadConfiguration(const TBytes& payload) const {
  if (payload.size() != 6) return Reply(NakFormatError);
  const uint32_t address = Get32(payload, 0);
  const uint32_t length = uint32_t(payload[4]) << 8 | payload[5];
  // The reply adds 4 address bytes and 6 of framing, so 65525 data bytes are the most its 16-bit
  // length can state.
  if (length == 0 || length > 0xFFFF - 10) return Reply(NakFormatError);
  if (uint64_t(address) + length > DataMemorySize) return Reply(NakIllegalAddress);
  TBytes data;
  Put32(data, address);
  const TBytes& mem = FMemory[memConfiguration];
  for (uint32_t i = 0; i < length; ++i)
    data.push_back(address + i < mem.size() ? mem[address + i] : 0xFF);
  return MakePacket(0x8107, data);
}

TBytes TDornUnit::SetClock(const TBytes& p) {
  if (p.size() != 6) return Reply(NakFormatError);
  const bool sane = p[0] < 100 && p[1] >= 1 && p[1] <= 12 && p[2] >= 1 && p[2] <= 31 && p[3] < 24 &&
                    p[4] < 60 && p[5] < 60;
  // Refused before the copy, so a bad field leaves the earlier time whole.
  if (!sane) return Reply(NakFormatError);
  std::copy(p.begin(), p.end(), FClock.begin());
  return Reply(Ack);
}

}  // namespace sim
