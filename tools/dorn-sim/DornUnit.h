// The simulated telephone interface unit: what it does with each command packet and what it
// answers. Written from the unit's side of the protocol, on its own, so that a mistake of the
// application's packet code cannot hide behind the same mistake here.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

using TBytes = std::vector<uint8_t>;
using TSimClock = std::chrono::steady_clock;

enum class TUnitState {
  Booting,      // just reset: answers nothing
  Loader,       // the boot loader: firmware and data transfers, no application commands
  Application,  // everything
};
const char* StateName(TUnitState s);

// The unit's memories, one per kind of data command.
enum TMemory {
  memFirmware = 0,
  memConfiguration = 1,
  memMenu = 2,
  memIndex = 3,
  memText = 4,
  memAudio = 5,
  memCount = 6,
};
const char* MemoryName(TMemory m);

struct TUnitOptions {
  uint32_t Baud = 9600;
  // The firmware the configuration program carries.
  uint16_t FirmwareMajor = 6;
  uint16_t FirmwareMinor = 3;
  uint32_t FirmwareBuild = 0x00C0FFEE;
  uint32_t BootMs = 1000;    // silent after a reset
  uint32_t LoaderMs = 2000;  // then the loader alone, then the application
  TUnitState StartState = TUnitState::Application;
};

// The packet layout the unit speaks: u16 code, u16 total length, payload, u16 checksum, all
// big-endian; the checksum is the negated 16-bit ones'-complement sum of the bytes.
uint16_t UnitChecksum(const uint8_t* bytes, size_t count);
TBytes MakePacket(uint16_t code, const TBytes& payload);

// One command the unit took off the line, in arrival order.
struct TReceived {
  uint16_t Code;
  TBytes Payload;
};

class TDornUnit {
 public:
  explicit TDornUnit(const TUnitOptions& options = {});

  // A complete packet with a good checksum arrived; answers the reply packet to send, empty
  // when the unit stays silent.
  TBytes Handle(uint16_t code, const TBytes& payload, TSimClock::time_point now);
  // What the unit answers to a damaged packet.
  TBytes PacketError() const;

  TUnitState State(TSimClock::time_point now) const;
  void PowerCycle(TSimClock::time_point now);
  uint32_t Baud() const { return FBaud; }

  // The memory as written so far (0xFF where nothing was written).
  const TBytes& Memory(TMemory m) const { return FMemory[m]; }
  void WriteMemory(TMemory m, uint32_t address, const TBytes& bytes);
  const std::vector<std::string>& ModemPatchLines() const { return FModemPatch; }
  int ModemPatchRequests() const { return FModemPatchRequests; }
  // Year mod 100, month, day, hour, minute, second as last set.
  const std::array<uint8_t, 6>& Clock() const { return FClock; }
  const std::vector<TReceived>& Received() const { return FReceived; }
  void ClearReceived() { FReceived.clear(); }

  static constexpr uint32_t FirmwareSize = 0x60000;
  static constexpr uint32_t DataMemorySize = 0x1000000;

 private:
  TBytes HandleData(uint16_t code, TMemory m, const TBytes& payload);
  TBytes ReadConfiguration(const TBytes& payload) const;
  TBytes SetClock(const TBytes& payload);

  TUnitOptions FOptions;
  uint32_t FBaud;
  TSimClock::time_point FResetAt;
  bool FBootedOnce = false;  // false until the first reset: the start state holds
  TBytes FMemory[memCount];
  bool FOpen[memCount] = {};  // between a start and an end marker
  std::vector<std::string> FModemPatch;
  int FModemPatchRequests = 0;
  std::array<uint8_t, 6> FClock{};
  std::vector<TReceived> FReceived;
};

}  // namespace sim
