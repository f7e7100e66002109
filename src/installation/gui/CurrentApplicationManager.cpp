#include "installation/gui/CurrentApplicationManager.h"

#include <functional>

#include "installation/entity/TZarnNetworkQaldoAgent.h"
#include "shell/Kel_TApplicationManager.h"
#include "shell/Kel_TDialogDirector.h"
#include "shell/Kel_TKel.h"

namespace {
TTagDLLWrapper* Wrapper = nullptr;
}  // namespace

TApplicationManager* CurrentApplicationManager() { return Kel() ? Kel()->Manager : nullptr; }

void InitialiseCurrentApplicationManager() {
  KEL_ASSERT(Kel(), "The application object must exist before the application manager");
  if (!Kel()->Manager) Kel()->Manager = New<TApplicationManager>();
  // A search for new units names each unit it finds in the application's wait form.
  SetNewUnitFoundNotice([](const std::string& text) {
    if (TApplicationManager* manager = CurrentApplicationManager()) manager->ShowWaitForm(text);
  });
}

// The application manager is freed with the application object.
void FinaliseCurrentApplicationManager() { SetNewUnitFoundNotice(nullptr); }

TTagDLLWrapper* TagDLLWrapper() { return Wrapper; }

void InitialiseTagDLLWrapper() {
  if (!Wrapper) Wrapper = New<TTagDLLWrapper>();
}

void FinaliseTagDLLWrapper() { FreeAndNil(Wrapper); }
