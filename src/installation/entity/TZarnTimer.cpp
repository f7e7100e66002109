#include "installation/entity/TZarnTimer.h"

#include <algorithm>
#include <vector>

#include "platform/Clock.h"

namespace {

// Every timer that exists, in the order they were last enabled (GUI thread only). A list,
// so that a timer leaves it or moves to its end at once: a bus project has a timer for each
// of its tens of thousands of groups, and all of them are freed together.
std::list<TZarnTimer*>& Timers() {
  static std::list<TZarnTimer*> timers;
  return timers;
}

bool Listed(TZarnTimer* timer) {
  auto& timers = Timers();
  return std::find(timers.begin(), timers.end(), timer) != timers.end();
}

}  // namespace

TZarnTimer::TZarnTimer(uint32_t interval)
    : Interval(interval), Entry(Timers().insert(Timers().end(), this)) {}

TZarnTimer::~TZarnTimer() { Timers().erase(Entry); }

void TZarnTimer::SetInterval(uint32_t interval) {
  Interval = interval;
  if (Enabled) Started = plat::GetTickCount();
}

void TZarnTimer::SetEnabled(bool enabled) {
  if (enabled == Enabled) return;
  Enabled = enabled;
  if (!enabled) return;
  Started = plat::GetTickCount();
  Timers().splice(Timers().end(), Timers(), Entry);
}

bool TZarnTimer::IsDue(uint32_t now) const {
  // Unsigned difference: the tick count wraps at 2^32.
  return Enabled && static_cast<uint32_t>(now - Started) >= Interval;
}

int CheckZarnTimers() {
  const uint32_t now = plat::GetTickCount();
  std::vector<TZarnTimer*> due;
  for (TZarnTimer* timer : Timers())
    if (timer->IsDue(now)) due.push_back(timer);
  int ticks = 0;
  for (TZarnTimer* timer : due) {
    // An earlier handler may have freed or stopped it.
    if (!Listed(timer) || !timer->IsDue(now)) continue;
    timer->Started = now;
    ++ticks;
    if (timer->OnTimer) timer->OnTimer(timer);
  }
  return ticks;
}

uint32_t ZarnTimerWait() {
  const uint32_t now = plat::GetTickCount();
  uint32_t wait = NoZarnTimerDue;
  for (TZarnTimer* timer : Timers()) {
    if (!timer->Enabled) continue;
    uint32_t passed = now - timer->Started;
    wait = std::min(wait, passed >= timer->Interval ? 0u : timer->Interval - passed);
  }
  return wait;
}
