// The application object of the shell: exactly one per process, made when its module starts.
// It owns the application manager, which the module of the tag API puts into it, and an
// identifier of this run.
#pragma once

#include <string>

#include "kel_common/Kel_Exception.h"

class TApplicationManager;

class TKel : public TObject {
  KEL_CLASS(TKel, TObject)
 public:
  // Raises "Cannot create a second instance of TKel" while one exists.
  TKel();
  ~TKel() override;
  TKel(const TKel&) = delete;
  TKel& operator=(const TKel&) = delete;

  // Owned; freed with the application object.
  TApplicationManager* Manager = nullptr;
  // A new GUID without its braces.
  std::string RunID;
};

// The one application object; nullptr outside the module's life.
TKel* Kel();

// Module start and end: the application object.
void InitialiseKelApplication();
void FinaliseKelApplication();
