#include "installation/gui/CurrentApplicationManager.h"

#include "shell/Kel_TApplicationManager.h"
#include "shell/Kel_TKel.h"

namespace {
TTagDLLWrapper* Wrapper = nullptr;
}  // namespace

TApplicationManager* CurrentApplicationManager() { return Kel() ? Kel()->Manager : nullptr; }

void InitialiseCurrentApplicationManager() {
  KEL_ASSERT(Kel(), "The application object must exist before the application manager");
  if (!Kel()->Manager) Kel()->Manager = New<TApplicationManager>();
}

TWaitCursor::TWaitCursor() {
  if (TApplicationManager* manager = CurrentApplicationManager()) manager->BeginWait();
}

TWaitCursor::~TWaitCursor() {
  if (TApplicationManager* manager = CurrentApplicationManager()) manager->EndWait();
}

// The application manager is freed with the application object.
void FinaliseCurrentApplicationManager() {}

TTagDLLWrapper* TagDLLWrapper() { return Wrapper; }

void InitialiseTagDLLWrapper() {
  if (!Wrapper) Wrapper = New<TTagDLLWrapper>();
}

void FinaliseTagDLLWrapper() { FreeAndNil(Wrapper); }
