/*
 * Tells the time from the steady clock or a replacement, keeps due times in order and wakes
 * connections through eventfds. One mutex guards the clock in use, the other the due times and
 * wakers, so a slow clock read does not hold up Add or Remove.
 */
#include "sim/Clock.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>

namespace sim {

void Timetable::Replace(Clock* clock) {
  std::lock_guard lock(ClockMutex);
  Replacement = clock;
}

bool Timetable::Replaced() const {
  std::lock_guard lock(ClockMutex);
  return Replacement != nullptr;
}

int64_t Timetable::Now() const {
  {
    std::lock_guard lock(ClockMutex);
    // Read under the lock, so NowMs must not call back into Now, Replaced or Replace.
    if (Replacement) return Replacement->NowMs();
  }
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void Timetable::Add(int64_t due) {
  std::lock_guard lock(Mutex);
  Due.insert(due);
}

void Timetable::Remove(int64_t due) {
  std::lock_guard lock(Mutex);
  // Erasing by iterator takes out one entry; erasing by value would drop all replies due at that
  // same time.
  if (auto it = Due.find(due); it != Due.end()) Due.erase(it);
}

std::optional<int64_t> Timetable::NextDue() const {
  std::lock_guard lock(Mutex);
  if (Due.empty()) return std::nullopt;
  return *Due.begin();
}

int Timetable::OpenWaker() {
  int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) return -1;
  std::lock_guard lock(Mutex);
  Wakers.insert(fd);
  return fd;
}

void Timetable::CloseWaker(int fd) {
  if (fd < 0) return;
  {
    std::lock_guard lock(Mutex);
    // Out of the set before it is closed, so TimeMoved cannot write to a number the system has
    // given to something else.
    Wakers.erase(fd);
  }
  close(fd);
}

void Timetable::ClearWaker(int fd) {
  uint64_t count = 0;
  (void)!read(fd, &count, sizeof count);
}

void Timetable::TimeMoved() {
  std::lock_guard lock(Mutex);
  const uint64_t one = 1;
  for (int fd : Wakers) (void)!write(fd, &one, sizeof one);
}

}  // namespace sim
