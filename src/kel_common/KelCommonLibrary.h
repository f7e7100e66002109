// The common services: the object registry, the command line, the numbered errors, the
// preference and log managers and the exception manager.
#pragma once

#include "kel_common/Kel_LibraryStart.h"

void InitialiseKelCommonLibrary();
void FinaliseKelCommonLibrary();

using TKelCommonLibrary = TLibraryScope<InitialiseKelCommonLibrary, FinaliseKelCommonLibrary>;
