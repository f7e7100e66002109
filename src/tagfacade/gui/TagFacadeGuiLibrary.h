// The tag API's module on the tag facade and the application object.
#pragma once

#include "kel_common/Kel_LibraryStart.h"

void InitialiseTagFacadeGuiLibrary();
void FinaliseTagFacadeGuiLibrary();

using TTagFacadeGuiLibrary =
    TLibraryScope<InitialiseTagFacadeGuiLibrary, FinaliseTagFacadeGuiLibrary>;
