/*
 * Sends the free tick and sleep functions through one process-wide clock pointer, falling back to
 * a monotonic real clock while that pointer is null.
 */
#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace plat {
namespace {

class TRealClock : public IClock {
 public:
  uint32_t TickCount() override {
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<uint32_t>(ms);
  }
  void Sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

std::atomic<IClock*> CurrentClock{nullptr};

}  // namespace

IClock& RealClock() {
  static TRealClock real;
  return real;
}

static IClock& Clock() {
  // Loaded once, so that a SetClock between the test and the use cannot make it null.
  IClock* c = CurrentClock.load();
  return c ? *c : RealClock();
}

uint32_t GetTickCount() { return Clock().TickCount(); }
void Sleep(uint32_t ms) { Clock().Sleep(ms); }
void SetClock(IClock* clock) { CurrentClock.store(clock); }

}  // namespace plat
