// The time by which delayed replies fall due. The server reads the steady clock unless a test
// puts another in its place (ServerState::Times); whoever moves that clock tells the server
// (Server::TimeMoved), and every connection then sends the replies that fell due.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>

namespace sim {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds from a fixed origin.
  virtual int64_t NowMs() = 0;
};

// The due times of the delayed replies not yet sent, over all connections, and the wake-up
// of the connections when a replaced clock moves.
class Timetable {
 public:
  // Not owned; none: the steady clock again. Waits for a read of the clock it replaces that
  // is under way, so the one who put that clock in may let it go once this returns.
  void Replace(Clock* clock);
  bool Replaced() const;
  int64_t Now() const;

  void Add(int64_t due);
  void Remove(int64_t due);
  std::optional<int64_t> NextDue() const;

  // A descriptor that becomes readable whenever the time moves; the connection polls it and
  // gives it back when it ends.
  int OpenWaker();
  void CloseWaker(int fd);
  static void ClearWaker(int fd);
  void TimeMoved();

 private:
  // Held while the replaced clock is read.
  mutable std::mutex ClockMutex;
  Clock* Replacement = nullptr;
  mutable std::mutex Mutex;
  std::multiset<int64_t> Due;
  std::set<int> Wakers;
};

}  // namespace sim
