// Millisecond tick count and sleeping, replaceable so that time-outs and transfers are
// tested without waiting the real time.
#pragma once

#include <cstdint>

namespace plat {

class IClock {
 public:
  virtual ~IClock() = default;
  // Milliseconds since an arbitrary origin; wraps at 2^32 like the platform's tick count.
  virtual uint32_t TickCount() = 0;
  virtual void Sleep(uint32_t ms) = 0;
};

uint32_t GetTickCount();
void Sleep(uint32_t ms);

// Replaces the process clock (nullptr restores the real one). Not owned.
void SetClock(IClock* clock);
IClock& RealClock();

// A clock for tests: time moves only when told to, or when someone sleeps.
class TFakeClock : public IClock {
 public:
  explicit TFakeClock(uint32_t start = 0) : Now(start) {}
  uint32_t TickCount() override { return Now; }
  void Sleep(uint32_t ms) override {
    Now += ms;
    SleptTotal += ms;
  }
  void Advance(uint32_t ms) { Now += ms; }
  uint32_t Now;
  uint64_t SleptTotal = 0;
};

// Installs a clock for the life of a scope.
class TScopedClock {
 public:
  explicit TScopedClock(IClock& c) { SetClock(&c); }
  ~TScopedClock() { SetClock(nullptr); }
};

}  // namespace plat
