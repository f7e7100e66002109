#include "tagfacade/gui/TagApiModule.h"

#include <utility>

#include "qaldo/QaldoHeldRepairs.h"
#include "shell/Kel_TApplicationManager.h"
#include "shell/Kel_TKel.h"
#include "shell/ModelSteps.h"
#include "tagfacade/TagApi.h"

void InitialiseTagApiModule() {
  InitialiseTagApi();
  KEL_ASSERT(Kel(), "The application object must exist before the tag API starts");
  if (!Kel()->Manager) Kel()->Manager = New<TApplicationManager>();
  // An object another program deleted leaves the tag database's model once the call that met
  // it has ended, as it leaves the browser's: the program has no gateway watch to put it off on.
  SetHeldRepairModelStepRunner(
      [](THeldModelStep step) { PutOffModelStep(nullptr, std::move(step)); });
  WatchDialogsForModelSteps();
}

// The application manager is freed with the application object.
void FinaliseTagApiModule() {
  SetHeldRepairModelStepRunner(nullptr);
  ForgetModelSteps();
  FinaliseTagApi();
}
