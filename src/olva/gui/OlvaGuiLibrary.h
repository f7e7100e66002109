// The program's own modules on the application's model and the tag API's module: the bus
// project chooser, the editor pages, the forms that register their numbered errors and the
// wizards. The program and the test suites that need the whole application start it.
#pragma once

#include "kel_common/Kel_LibraryStart.h"

void InitialiseOlvaGuiLibrary();
void FinaliseOlvaGuiLibrary();

using TOlvaGuiLibrary = TLibraryScope<InitialiseOlvaGuiLibrary, FinaliseOlvaGuiLibrary>;
