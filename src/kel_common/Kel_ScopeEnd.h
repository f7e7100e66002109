// Endings that run whichever way a scope ends: a begin without a guarded end leaves a counter
// raised, a batch open or a mark set for the rest of the session once anything inside fails.
#pragma once

#include <exception>
#include <utility>

#include "kel_common/Kel_TBaseObject.h"

// Runs the ending when the scope ends. A failing ending passes on, unless another failure is
// already on its way out: that one is the failure to report.
template <class End>
class TScopeEnd {
 public:
  explicit TScopeEnd(End ending) : Ending(std::move(ending)) {}
  ~TScopeEnd() noexcept(false) {
    if (std::uncaught_exceptions() > Unwinding) {
      try {
        Ending();
      } catch (...) {}
    } else {
      Ending();
    }
  }
  TScopeEnd(const TScopeEnd&) = delete;
  TScopeEnd& operator=(const TScopeEnd&) = delete;

 private:
  End Ending;
  int Unwinding = std::uncaught_exceptions();
};

// Holds an object inside one update for the bracket's lifetime, so that a failure on the way
// still ends the update: the object then tells its change once, when the bracket closes.
class TUpdateBracket {
 public:
  explicit TUpdateBracket(TBASEObject* object) : Ending(Begun(object)) {}

 private:
  struct TEndUpdate {
    TBASEObject* Object;
    void operator()() const { Object->EndUpdate(); }
  };
  static TEndUpdate Begun(TBASEObject* object) {
    object->BeginUpdate();
    return {object};
  }
  TScopeEnd<TEndUpdate> Ending;
};
