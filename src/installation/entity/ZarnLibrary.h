// The bus installation model on the gateway client.
#pragma once

#include "kel_common/Kel_LibraryStart.h"

void InitialiseZarnLibrary();
void FinaliseZarnLibrary();

using TZarnLibrary = TLibraryScope<InitialiseZarnLibrary, FinaliseZarnLibrary>;
