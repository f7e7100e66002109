/*
 * Plays a unit at the master end of a pseudo-terminal. Run gathers bytes into packets, Answer
 * applies a queued fault or passes the command to FUnit, and Send writes the reply, at the line's
 * pace when throttled. A packet is a two-byte code, a two-byte length of the whole packet, the
 * payload and a two-byte checksum, high bytes first. Commands are handled and faults picked under
 * FLock, which is released before a reply waits or is written, so a slow line does not hold up
 * other threads. Stop makes FStop readable for good, which ends the waits and Run.
 */
#include "dorn-sim/DornSim.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace sim {
namespace {

constexpr size_t MaxPacket = 1024;  // the unit's own receive buffer
constexpr auto InterByteTimeout = std::chrono::milliseconds(200);

[[noreturn]] void Fail(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// Gives 0 for a speed not listed; with the speed check on, that differs from any nonzero unit
// speed and the bytes count as noise.
uint32_t BaudOf(speed_t s) {
  switch (s) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    default: return 0;
  }
}

// Base 0 takes 0x10 as 16 and 010 as 8. The length check refuses a tail as in "12ab", and an empty
// text makes stoul itself throw.
uint32_t ParseNumber(const std::string& text) {
  size_t used = 0;
  unsigned long v = std::stoul(text, &used, 0);
  if (used != text.size()) throw std::invalid_argument("not a number: " + text);
  return static_cast<uint32_t>(v);
}

}  // namespace

TFault ParseFault(const std::string& faultText) {
  TFault f;
  size_t pos = 0;
  bool first = true;
  // With <= an empty text still goes round once and is refused as an unknown fault; a trailing
  // comma likewise leaves an empty setting that is refused. After the last item pos is one past
  // the size, which ends the loop.
  while (pos <= faultText.size()) {
    size_t comma = faultText.find(',', pos);
    if (comma == std::string::npos) comma = faultText.size();
    const std::string item = faultText.substr(pos, comma - pos);
    pos = comma + 1;
    const size_t eq = item.find('=');
    const std::string key = item.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
    if (first) {
      first = false;
      if (key == "silence")
        f.Kind = TFaultKind::Silence;
      else if (key == "nak") {
        f.Kind = TFaultKind::Nak;
        if (!value.empty()) f.Nak = static_cast<uint16_t>(ParseNumber(value));
      } else if (key == "bad-checksum")
        f.Kind = TFaultKind::BadChecksum;
      else if (key == "garbage") {
        f.Kind = TFaultKind::Garbage;
        if (!value.empty()) f.GarbageBytes = ParseNumber(value);
      } else if (key == "delay") {
        f.Kind = TFaultKind::Delay;
        // Unlike for nak and garbage, a missing value is not skipped here: ParseNumber throws on
        // the empty text.
        f.DelayMs = ParseNumber(value);
      } else if (key == "oversized")
        f.Kind = TFaultKind::Oversized;
      else
        throw std::invalid_argument("unknown fault: " + key);
    } else if (key == "on") {
      f.OnCode = static_cast<int>(ParseNumber(value));
    } else if (key == "count") {
      f.Count = static_cast<int>(ParseNumber(value));
    } else {
      throw std::invalid_argument("unknown fault setting: " + key);
    }
  }
  return f;
}

// The packet being collected from the line.
struct TDornSim::TLine {
  TBytes Bytes;
  bool Active = false;
  TSimClock::time_point FirstByte, LastByte;
  void Reset() {
    Bytes.clear();
    Active = false;
  }
};

TDornSim::TDornSim(const TUnitOptions& options) : FUnit(options) {
  FMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (FMaster < 0) Fail("posix_openpt");
  if (::grantpt(FMaster) != 0 || ::unlockpt(FMaster) != 0) Fail("unlockpt");
  char name[128];
  if (::ptsname_r(FMaster, name, sizeof name) != 0) Fail("ptsname_r");
  FPath = name;
  FSlave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (FSlave < 0) Fail("open slave");
  // Raw mode keeps the terminal layer from echoing or translating bytes, which would spoil binary
  // packets.
  termios tio{};
  ::tcgetattr(FSlave, &tio);
  ::cfmakeraw(&tio);
  ::cfsetispeed(&tio, B9600);
  ::cfsetospeed(&tio, B9600);
  ::tcsetattr(FSlave, TCSANOW, &tio);
  ::fcntl(FMaster, F_SETFL, ::fcntl(FMaster, F_GETFL) | O_NONBLOCK);
  FStop = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (FStop < 0) Fail("eventfd");
}

// Stop and join come first because Run polls these descriptors. A Run in the caller's own thread
// is not joined here and must have returned beforehand.
TDornSim::~TDornSim() {
  Stop();
  if (FThread.joinable()) FThread.join();
  ::close(FStop);
  ::close(FSlave);
  ::close(FMaster);
}

// Call at most once: assigning to a thread object that is still joinable ends the program.
void TDornSim::Start() {
  FThread = std::thread([this] { Run(); });
}

void TDornSim::Stop() {
  uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(FStop, &one, sizeof one);
}

bool TDornSim::Pause(TSimClock::duration d) {
  if (d <= TSimClock::duration::zero()) return true;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
  timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  pollfd p{FStop, POLLIN, 0};
  return ::ppoll(&p, 1, &ts, nullptr) == 0;
}

// Both ends share one set of terminal settings, so the speed the far program sets is seen through
// FSlave.
uint32_t TDornSim::LineBaud() const {
  termios tio{};
  if (::tcgetattr(FSlave, &tio) != 0) return 0;
  return BaudOf(::cfgetospeed(&tio));
}

void TDornSim::Run() {
  TLine line;
  uint8_t chunk[4096];
  for (;;) {
    int timeout = -1;
    if (line.Active) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          line.LastByte + InterByteTimeout - TSimClock::now());
      // The cast drops fractions of a millisecond, so one is added: 49.6 ms left becomes 50, and
      // the poll does not wake just short of the deadline and spin. An idle line waits without
      // limit.
      timeout = static_cast<int>(std::max<int64_t>(left.count(), 0)) + 1;
    }
    pollfd fds[2] = {{FMaster, POLLIN, 0}, {FStop, POLLIN, 0}};
    const int r = ::poll(fds, 2, timeout);
    if (r < 0 && errno != EINTR) return;
    if (fds[1].revents) return;
    const auto now = TSimClock::now();
    // Done before reading, so that bytes arriving after the gap start a new packet instead of
    // joining the stale one.
    if (line.Active && now - line.LastByte >= InterByteTimeout) {
      line.Reset();  // a packet that stopped half-way
      Send(FUnit.PacketError(), CurrentBaud());
    }
    if (!(fds[0].revents & POLLIN)) continue;
    const ssize_t n = ::read(FMaster, chunk, sizeof chunk);
    if (n <= 0) continue;
    const uint32_t lineBaud = FCheckLineSpeed ? LineBaud() : 0;
    uint32_t unitBaud = CurrentBaud();
    for (ssize_t i = 0; i < n; ++i) {
      const uint8_t b = chunk[i];
      if (FCheckLineSpeed && lineBaud != unitBaud) {
        line.Reset();  // the unit hears noise
        continue;
      }
      if (!line.Active) {
        // A packet starts with a byte of 0x80 or more; lower ones between packets are skipped.
        if (b < 0x80) continue;
        line.Active = true;
        line.FirstByte = now;
      }
      line.Bytes.push_back(b);
      line.LastByte = now;
      const size_t have = line.Bytes.size();
      if (have < 4) continue;
      const size_t length = size_t(line.Bytes[2]) << 8 | line.Bytes[3];
      // Six is the bare packet: code, length and checksum without payload. A length of 5 gets the
      // packet error, 1025 gets 0xFFF2, and scanning for a new start goes on with the next byte.
      if (length < 6 || length > MaxPacket) {
        line.Reset();
        Send(length < 6 ? FUnit.PacketError() : MakePacket(0xFFF2, {}), CurrentBaud());
        continue;
      }
      if (have < length) continue;
      const TBytes packet = std::move(line.Bytes);
      line.Reset();
      const uint16_t sum = uint16_t(packet[length - 2] << 8 | packet[length - 1]);
      if (UnitChecksum(packet.data(), length - 2) != sum) {
        Send(FUnit.PacketError(), CurrentBaud());
        continue;
      }
      Answer(uint16_t(packet[0] << 8 | packet[1]), TBytes(packet.begin() + 4, packet.end() - 2),
             length, line.FirstByte);
      unitBaud = CurrentBaud();  // a speed command changes what the rest of the bytes sound like
    }
  }
}

void TDornSim::Answer(uint16_t code, const TBytes& payload, size_t wireBytes,
                      TSimClock::time_point firstByte) {
  TBytes reply;
  TFault fault;
  bool struck = false;
  uint32_t baud;
  {
    std::lock_guard<std::mutex> g(FLock);
    // Takes the oldest fault that matches; OnCode -1 matches any code.
    auto it = FFaults.begin();
    while (it != FFaults.end() && it->OnCode != -1 && it->OnCode != code) ++it;
    const auto now = TSimClock::now();
    if (it != FFaults.end() && (it->Kind == TFaultKind::Silence || it->Kind == TFaultKind::Nak)) {
      struck = true;  // the command never reaches the unit's logic
      if (it->Kind == TFaultKind::Nak) reply = MakePacket(it->Nak, {});
    } else {
      reply = FUnit.Handle(code, payload, now);
      // The other kinds alter a reply, so without one they do not strike and their count is not
      // used up.
      struck = it != FFaults.end() && !reply.empty();
    }
    if (struck) {
      fault = *it;
      // A count of 2 drops to 1, then to 0 and the fault is removed; -1 is never counted down.
      if (it->Count > 0 && --it->Count == 0) FFaults.erase(it);
    }
    baud = FUnit.Baud();
  }
  FReceivedChanged.notify_all();
  if (FVerbose)
    std::fprintf(stderr, "dorn-sim: <- %04X (%zu bytes)%s\n", code, payload.size(),
                 struck ? " [fault]" : "");
  if (reply.empty()) return;

  if (struck) {
    switch (fault.Kind) {
      case TFaultKind::BadChecksum: reply.back() ^= 0x5A; break;
      case TFaultKind::Garbage:
        // The values run from 0x11 to 0x70, below the 0x80 that starts a packet. Each goes in
        // front of the last: three bytes leave as 13 12 11.
        for (size_t i = 0; i < fault.GarbageBytes; ++i)
          reply.insert(reply.begin(), uint8_t(0x11 + i % 0x60));
        break;
      case TFaultKind::Delay:
        if (!Pause(std::chrono::milliseconds(fault.DelayMs))) return;
        break;
      case TFaultKind::Oversized: {
        TBytes data(294, 0x5A);
        data[0] = data[1] = data[2] = data[3] = 0;
        reply = MakePacket(0x8107, data);  // 300 bytes on the line
        break;
      }
      default: break;
    }
  }
  // The command takes its time on a real line before the unit can act on it.
  if (FThrottle && baud &&
      !Pause(firstByte + std::chrono::microseconds(wireBytes * 10'000'000ull / baud) -
             TSimClock::now()))
    return;
  if (FVerbose)
    std::fprintf(stderr, "dorn-sim: -> %02X%02X (%zu bytes)\n", reply[0], reply[1], reply.size());
  Send(reply, baud);
}

// Takes FLock, which is not recursive, so never call it with the lock held.
uint32_t TDornSim::CurrentBaud() const {
  std::lock_guard<std::mutex> g(FLock);
  return FUnit.Baud();
}

bool TDornSim::Send(const TBytes& bytes, uint32_t baud) {
  const bool paced = FThrottle && baud;
  const auto start = TSimClock::now();
  size_t done = 0;
  while (done < bytes.size()) {
    const size_t piece = paced ? std::min<size_t>(16, bytes.size() - done) : bytes.size() - done;
    ssize_t n = ::write(FMaster, bytes.data() + done, piece);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN) return false;
      // The line is full; waiting on FStop as well lets Stop end a write nobody reads.
      pollfd fds[2] = {{FMaster, POLLOUT, 0}, {FStop, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 || fds[1].revents) return false;
      continue;
    }
    done += static_cast<size_t>(n);
    // Due times count from the start, not from the last piece, so late wake-ups do not add up: at
    // 9600 baud 16 bytes are due after about 16.7 ms, 32 after 33.3.
    if (paced &&
        !Pause(start + std::chrono::microseconds(done * 10'000'000ull / baud) - TSimClock::now()))
      return false;
  }
  return true;
}

void TDornSim::AddFault(const TFault& fault) {
  std::lock_guard<std::mutex> g(FLock);
  FFaults.push_back(fault);
}
void TDornSim::ClearFaults() {
  std::lock_guard<std::mutex> g(FLock);
  FFaults.clear();
}
TBytes TDornSim::Memory(TMemory m) const {
  std::lock_guard<std::mutex> g(FLock);
  return FUnit.Memory(m);
}
void TDornSim::WriteMemory(TMemory m, uint32_t address, const TBytes& bytes) {
  std::lock_guard<std::mutex> g(FLock);
  FUnit.WriteMemory(m, address, bytes);
}
std::vector<std::string> TDornSim::ModemPatchLines() const {
  std::lock_guard<std::mutex> g(FLock);
  return FUnit.ModemPatchLines();
}
int TDornSim::ModemPatchRequests() const {
  std::lock_guard<std::mutex> g(FLock);
  return FUnit.ModemPatchRequests();
}
std::array<uint8_t, 6> TDornSim::Clock() const {
  std::lock_guard<std::mutex> g(FLock);
  return FUnit.Clock();
}
std::vector<TReceived> TDornSim::Received() const {
  std::lock_guard<std::mutex> g(FLock);
  return FUnit.Received();
}
void TDornSim::ClearReceived() {
  std::lock_guard<std::mutex> g(FLock);
  FUnit.ClearReceived();
}
// The wait releases FLock, so Answer can go on meanwhile, and the count is checked before the
// first wait, so commands already received are not missed.
bool TDornSim::WaitForReceived(size_t count, uint32_t timeoutMs) const {
  std::unique_lock<std::mutex> g(FLock);
  return FReceivedChanged.wait_for(g, std::chrono::milliseconds(timeoutMs),
                                   [&] { return FUnit.Received().size() >= count; });
}
uint32_t TDornSim::Baud() const { return CurrentBaud(); }
TUnitState TDornSim::State() const {
  std::lock_guard<std::mutex> g(FLock);
  return FUnit.State(TSimClock::now());
}
void TDornSim::PowerCycle() {
  std::lock_guard<std::mutex> g(FLock);
  FUnit.PowerCycle(TSimClock::now());
}

}  // namespace sim
