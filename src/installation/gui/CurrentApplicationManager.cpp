#include "CurrentApplicationManager.h"

#include "kel_common/Kel_Dialogs.h"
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

// The application manager is freed with the application object.
void FinaliseCurrentApplicationManager() {}

int ShowNumberedMessage(int32_t number, const std::vector<std::string>& params) {
  return ErrorManager() ? ErrorManager()->ShowError(number, params) : 0;
}

TWaitScope::TWaitScope() {
  if (TApplicationManager* manager = CurrentApplicationManager()) manager->BeginWait();
}

TWaitScope::~TWaitScope() {
  if (TApplicationManager* manager = CurrentApplicationManager()) manager->EndWait();
}

TTagDLLWrapper* TagDLLWrapper() { return Wrapper; }

void InitialiseTagDLLWrapper() {
  if (!Wrapper) Wrapper = New<TTagDLLWrapper>();
}

void FinaliseTagDLLWrapper() { FreeAndNil(Wrapper); }
