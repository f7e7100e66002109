/*
 * Makes one process-wide scheduler on the first initialise call, leaves it alone on further calls,
 * and on finalise frees it and clears the pointer.
 */
#include "keshxml/Kel_TKeshScheduler.h"

namespace {
TKeshScheduler* TheScheduler = nullptr;
}  // namespace

TKeshScheduler::TKeshScheduler() : Tasks(New<TObjectManager>()), Events(New<TObjectManager>()) {}

TKeshScheduler::~TKeshScheduler() {
  FreeAndNil(Events);
  FreeAndNil(Tasks);
}

TKeshScheduler* KeshScheduler() { return TheScheduler; }

void InitialiseKelTKeshScheduler() {
  if (!TheScheduler) TheScheduler = New<TKeshScheduler>();
}

void FinaliseKelTKeshScheduler() { FreeAndNil(TheScheduler); }
