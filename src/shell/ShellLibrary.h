// The application object on the Qt layer: the toolbox, the application and its numbered
// messages.
#pragma once

#include "kel_common/Kel_LibraryStart.h"

void InitialiseShellLibrary();
void FinaliseShellLibrary();

using TShellLibrary = TLibraryScope<InitialiseShellLibrary, FinaliseShellLibrary>;
