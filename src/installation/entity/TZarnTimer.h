// Timers of the GUI thread for the bus model, standing in for the platform's window-message
// timers: a timer ticks when the thread's message loop runs CheckZarnTimers after its
// interval has passed on the replaceable clock (plat::GetTickCount), so that a tick never
// runs inside other model code and tests move a fake clock instead of waiting.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <list>

class TZarnTimer {
 public:
  explicit TZarnTimer(uint32_t interval = 1000);
  ~TZarnTimer();
  TZarnTimer(const TZarnTimer&) = delete;
  TZarnTimer& operator=(const TZarnTimer&) = delete;

  std::function<void(TZarnTimer* Sender)> OnTimer;

  uint32_t GetInterval() const { return Interval; }
  // A running timer starts its interval again.
  void SetInterval(uint32_t interval);
  bool GetEnabled() const { return Enabled; }
  // Enabling a timer that already runs changes nothing: its interval is not restarted.
  void SetEnabled(bool enabled);

 private:
  friend int CheckZarnTimers();
  friend uint32_t ZarnTimerWait();
  bool IsDue(uint32_t now) const;

  uint32_t Interval;
  uint32_t Started = 0;
  bool Enabled = false;
  // This timer's place in the list of all timers.
  std::list<TZarnTimer*>::iterator Entry;
};

// Runs the handler of every enabled timer whose interval has passed, in the order they were
// enabled; a timer goes on ticking every interval until it is disabled. A handler may
// disable, enable or free any timer. Answers the number of ticks run.
int CheckZarnTimers();
// Milliseconds until the next tick is due (0 when one is due now); the maximum when no timer
// runs. A message loop waits at most this long for a message.
uint32_t ZarnTimerWait();
inline constexpr uint32_t NoZarnTimerDue = std::numeric_limits<uint32_t>::max();
