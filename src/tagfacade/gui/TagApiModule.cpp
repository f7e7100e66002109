#include "tagfacade/gui/TagApiModule.h"

#include "shell/Kel_TApplicationManager.h"
#include "shell/Kel_TKel.h"
#include "tagfacade/TagApi.h"

void InitialiseTagApiModule() {
  InitialiseTagApi();
  KEL_ASSERT(Kel(), "The application object must exist before the tag API starts");
  if (!Kel()->Manager) Kel()->Manager = New<TApplicationManager>();
}

// The application manager is freed with the application object.
void FinaliseTagApiModule() { FinaliseTagApi(); }
