// The unit catalogue on the bus model.
#pragma once

#include "kel_common/Kel_LibraryStart.h"

void InitialiseZarnUnitsLibrary();
void FinaliseZarnUnitsLibrary();

using TZarnUnitsLibrary = TLibraryScope<InitialiseZarnUnitsLibrary, FinaliseZarnUnitsLibrary>;
