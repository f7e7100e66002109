// The message bus and the GUI refresh controller, on the common services.
#pragma once

#include "kel_common/Kel_LibraryStart.h"

void InitialiseVantexLibrary();
void FinaliseVantexLibrary();

using TVantexLibrary = TLibraryScope<InitialiseVantexLibrary, FinaliseVantexLibrary>;
