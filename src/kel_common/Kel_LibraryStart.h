// The start-up of a library. The libraries it stands on start first, then its own modules,
// each an explicit Initialise/Finalise pair, in the order their registrations depend on (the
// first matching registration wins, a second one raises: nothing registers itself from a
// static initialiser). They end in the reverse order. A library that two libraries above it
// stand on starts with the first of them and ends with the last, so every library starts the
// ones below it and a program or test suite starts only the library at its top.
#pragma once

#include <cstddef>

struct TModuleStart {
  void (*Initialise)();
  void (*Finalise)();  // nullptr when the module leaves nothing to end
};

class TLibraryStart {
 public:
  template <size_t N>
  constexpr explicit TLibraryStart(const TModuleStart (&modules)[N]) : Modules(modules), Count(N) {}
  TLibraryStart(const TLibraryStart&) = delete;
  TLibraryStart& operator=(const TLibraryStart&) = delete;

  // The first call starts every module in order. When one raises, those already started end
  // in reverse and the exception goes on: the library is then not started.
  void Initialise();
  // One call per Initialise; the last ends the modules in reverse.
  void Finalise();
  bool Started() const { return Users > 0; }

 private:
  void End(size_t started);

  const TModuleStart* Modules;
  size_t Count;
  int Users = 0;
};

// Starts a library for the life of the guard: TLibraryScope<InitialiseX, FinaliseX>.
template <void (*Initialise)(), void (*Finalise)()>
class TLibraryScope {
 public:
  TLibraryScope() { Initialise(); }
  ~TLibraryScope() { Finalise(); }
  TLibraryScope(const TLibraryScope&) = delete;
  TLibraryScope& operator=(const TLibraryScope&) = delete;
};
