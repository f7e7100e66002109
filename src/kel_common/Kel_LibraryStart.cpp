/*
 * Counts users so that only the first start and the last end reach the modules.
 */
#include "kel_common/Kel_LibraryStart.h"

void TLibraryStart::Initialise() {
  if (Users++ > 0) return;
  size_t started = 0;
  try {
    for (; started < Count; ++started) Modules[started].Initialise();
  } catch (...) {
    // Cleared so that a later Initialise tries again; only modules that started are ended.
    Users = 0;
    End(started);
    throw;
  }
}

void TLibraryStart::Finalise() {
  if (Users == 0 || --Users > 0) return;
  End(Count);
}

void TLibraryStart::End(size_t started) {
  while (started > 0) {
    const TModuleStart& module = Modules[--started];
    if (module.Finalise) module.Finalise();
  }
}
