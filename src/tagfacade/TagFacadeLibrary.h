// The tag facade on the bus model; its modules start with the tag API's GUI module
// (TagFacadeGuiLibrary), which gives the application object its manager.
#pragma once

#include "kel_common/Kel_LibraryStart.h"

void InitialiseTagFacadeLibrary();
void FinaliseTagFacadeLibrary();

using TTagFacadeLibrary = TLibraryScope<InitialiseTagFacadeLibrary, FinaliseTagFacadeLibrary>;
