// The gateway client on the framework: the communicator, the gateway's agent factory and the
// label languages.
#pragma once

#include "kel_common/Kel_LibraryStart.h"

void InitialiseQaldoLibrary();
void FinaliseQaldoLibrary();

using TQaldoLibrary = TLibraryScope<InitialiseQaldoLibrary, FinaliseQaldoLibrary>;
