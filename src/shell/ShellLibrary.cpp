/*
 * Brings the shell library up and down through one TLibraryStart over a table of start and finish
 * pairs.
 */
#include "shell/ShellLibrary.h"

#include "keshgui/KeshGuiLibrary.h"
#include "shell/Kel_DialogMessages.h"
#include "shell/Kel_TKel.h"
#include "shell/Kel_TKelToolbox.h"

namespace {

const TModuleStart Modules[] = {
    {InitialiseKeshGuiLibrary, FinaliseKeshGuiLibrary},
    {InitialiseKelToolbox, FinaliseKelToolbox},
    {InitialiseKelApplication, FinaliseKelApplication},
    {InitialiseDialogMessages, FinaliseDialogMessages},
};

// Initialised at compile time, so it exists before any dynamic initialiser runs.
constinit TLibraryStart Library(Modules);

}  // namespace

void InitialiseShellLibrary() { Library.Initialise(); }

void FinaliseShellLibrary() { Library.Finalise(); }
