// A re-entrancy counter of one thread: a model holds it while it changes several values in a
// row, so that the change hooks those values run skip what the caller does once at the end.
// It is no thread lock; callers pair Lock and Unlock on every path (TLockHolder).
#pragma once

#include <cstdint>

#include "kel_common/Kel_Exception.h"

class TLock {
 public:
  void Lock() { Count = kel::CheckedAdd(Count, 1); }
  void Unlock() { Count = kel::CheckedSub(Count, 1); }
  bool IsLocked() const { return Count > 0; }

 private:
  int32_t Count = 0;
};

// Holds a lock for its own lifetime.
class TLockHolder {
 public:
  explicit TLockHolder(TLock& lock) : Held(lock) { Held.Lock(); }
  ~TLockHolder() { Held.Unlock(); }
  TLockHolder(const TLockHolder&) = delete;
  TLockHolder& operator=(const TLockHolder&) = delete;

 private:
  TLock& Held;
};
