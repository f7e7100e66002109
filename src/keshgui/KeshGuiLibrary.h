// The Qt layer on the framework: the unhandled-exception form, the error dialog and the file
// choosers. The program's QApplication exists before it starts.
#pragma once

#include "kel_common/Kel_LibraryStart.h"

void InitialiseKeshGuiLibrary();
void FinaliseKeshGuiLibrary();

using TKeshGuiLibrary = TLibraryScope<InitialiseKeshGuiLibrary, FinaliseKeshGuiLibrary>;
