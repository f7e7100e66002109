// The simulated unit on a pseudo-terminal: the program at the other end opens DevicePath()
// as its serial port. Runs in its own thread (Start) or in the caller's (Run); everything
// else may be called from any thread while it runs.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "dorn-sim/DornUnit.h"

namespace sim {

enum class TFaultKind {
  Silence,      // the command is lost: no answer, nothing done
  Nak,          // answered with the given negative acknowledgement, nothing done
  BadChecksum,  // done, but the answer's checksum is wrong
  Garbage,      // done; bytes below 0x80 go out before the answer
  Delay,        // done; the answer goes out after a pause
  Oversized,    // done; the answer is a memory reply longer than any receive buffer
};

struct TFault {
  TFaultKind Kind = TFaultKind::Silence;
  uint16_t Nak = 0xFFF0;
  uint32_t DelayMs = 0;
  size_t GarbageBytes = 2;
  int OnCode = -1;  // only commands with this code; -1: any
  int Count = -1;   // how many commands it strikes; -1: every one
};

// "silence", "nak=0xFFF4", "bad-checksum", "garbage=3", "delay=150", "oversized", each
// optionally followed by ",on=0x8101" and ",count=2". Raises std::invalid_argument.
TFault ParseFault(const std::string& faultText);

class TDornSim {
 public:
  explicit TDornSim(const TUnitOptions& options = {});
  ~TDornSim();
  TDornSim(const TDornSim&) = delete;
  TDornSim& operator=(const TDornSim&) = delete;

  const std::string& DevicePath() const { return FPath; }

  void Start();  // in a thread of its own
  void Run();    // in the calling thread, until Stop
  // Safe from a signal handler.
  void Stop();

  // Pace the unit's answers to its line speed (10 bits a byte), and its reading of a
  // command to the time the command takes on the line.
  void SetThrottle(bool on) { FThrottle = on; }
  // A real unit hears only noise when the line's speed is not its own. Off by default: a
  // pseudo-terminal's speed is a setting, not a property of the bytes, so the unit can only
  // look at the setting when it reads them; a program that changes the speed right after a
  // speed command (as it does under a fake clock) would race the unit's reading.
  void SetCheckLineSpeed(bool on) { FCheckLineSpeed = on; }
  void SetVerbose(bool on) { FVerbose = on; }

  void AddFault(const TFault& fault);
  void ClearFaults();

  // Copies of the unit's state, taken under the lock.
  TBytes Memory(TMemory m) const;
  void WriteMemory(TMemory m, uint32_t address, const TBytes& bytes);
  std::vector<std::string> ModemPatchLines() const;
  int ModemPatchRequests() const;
  std::array<uint8_t, 6> Clock() const;
  std::vector<TReceived> Received() const;
  void ClearReceived();
  // Waits (on a condition, up to timeoutMs) until the unit has taken count commands off the
  // line since the last ClearReceived; false on time-out.
  bool WaitForReceived(size_t count, uint32_t timeoutMs) const;
  uint32_t Baud() const;
  TUnitState State() const;
  void PowerCycle();

 private:
  struct TLine;
  void Serve(TLine& line);
  void Answer(uint16_t code, const TBytes& payload, size_t wireBytes,
              TSimClock::time_point firstByte);
  // Writes to the line, paced to the baud rate when throttling; false when asked to stop.
  bool Send(const TBytes& bytes, uint32_t baud);
  uint32_t CurrentBaud() const;
  bool Pause(TSimClock::duration d);  // false when asked to stop
  uint32_t LineBaud() const;

  mutable std::mutex FLock;
  mutable std::condition_variable FReceivedChanged;
  TDornUnit FUnit;
  std::vector<TFault> FFaults;
  int FMaster = -1;
  int FSlave = -1;  // held open so that the line survives the program at the far end closing it
  int FStop = -1;   // eventfd
  std::string FPath;
  std::thread FThread;
  std::atomic<bool> FThrottle{false};
  std::atomic<bool> FCheckLineSpeed{false};
  std::atomic<bool> FVerbose{false};
};

}  // namespace sim
