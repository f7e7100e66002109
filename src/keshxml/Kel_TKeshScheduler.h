// The framework's scheduler: one process-wide object with two owning lists, made when its
// module starts. Nothing schedules work through it yet.
#pragma once

#include "kel_common/Kel_TObjectManager.h"

class TKeshScheduler : public TBASEObject {
  KEL_CLASS(TKeshScheduler, TBASEObject)
 public:
  TKeshScheduler();
  ~TKeshScheduler() override;
  TKeshScheduler(const TKeshScheduler&) = delete;
  TKeshScheduler& operator=(const TKeshScheduler&) = delete;

  TObjectManager* Tasks;   // owned
  TObjectManager* Events;  // owned
};

// The one scheduler; nullptr outside the module's life.
TKeshScheduler* KeshScheduler();

void InitialiseKelTKeshScheduler();
void FinaliseKelTKeshScheduler();
