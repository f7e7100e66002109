// The installation GUI, the host of the browser program, on the unit catalogue and the
// application object: the gateway's file agents and the browser's preferences, which only
// the browser registers, the application manager and the tag wrapper, the image registry and
// table with the micro-button pictures, the node-manager registries, the numbered messages,
// the form-help table and the hint collector. The program and its test suite start it.
#pragma once

#include "kel_common/Kel_LibraryStart.h"

void InitialiseZarnGuiLibrary();
void FinaliseZarnGuiLibrary();

using TZarnGuiLibrary = TLibraryScope<InitialiseZarnGuiLibrary, FinaliseZarnGuiLibrary>;
