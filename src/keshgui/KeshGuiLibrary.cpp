/*
 * Starts and stops the XML library and the GUI modules as one unit, by handing a single table of
 * paired start and end functions to one library object.
 */
#include "keshgui/KeshGuiLibrary.h"

#include "keshgui/APIDlgs.h"
#include "keshgui/FileDialogs.h"
#include "keshgui/Kel_TddUnhandledException.h"
#include "keshgui/KeshGui.h"
#include "keshxml/KeshXmlLibrary.h"

namespace {

const TModuleStart Modules[] = {
    {InitialiseKeshXmlLibrary, FinaliseKeshXmlLibrary},
    {InitialiseKelTddUnhandledException, FinaliseKelTddUnhandledException},
    {InitialiseKeshGui, FinaliseKeshGui},
    {InitialiseFileDialogs, FinaliseFileDialogs},
    {InitialiseApiDlgs, FinaliseApiDlgs},
};

// Constant-initialised, so it stands before dynamic initialisers run.
constinit TLibraryStart Library(Modules);

}  // namespace

void InitialiseKeshGuiLibrary() { Library.Initialise(); }

void FinaliseKeshGuiLibrary() { Library.Finalise(); }
