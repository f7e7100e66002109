// The telephone interface application's model on the tag facade and the unit catalogue: the
// application's preferences, the firmware domain and the project file's numbered messages.
#pragma once

#include "kel_common/Kel_LibraryStart.h"

void InitialiseOlvaCoreLibrary();
void FinaliseOlvaCoreLibrary();

using TOlvaCoreLibrary = TLibraryScope<InitialiseOlvaCoreLibrary, FinaliseOlvaCoreLibrary>;
