/*
 * Lists the bus model ahead of the unit catalogue in the module table, because the catalogue needs
 * the model already started.
 */
#include "installation/units/ZarnUnitsLibrary.h"

#include "installation/entity/ZarnLibrary.h"
#include "installation/units/ZarnUnits.h"

namespace {

const TModuleStart Modules[] = {
    {InitialiseZarnLibrary, FinaliseZarnLibrary},
    {InitialiseZarnUnits, FinaliseZarnUnits},
};

constinit TLibraryStart Library(Modules);

}  // namespace

void InitialiseZarnUnitsLibrary() { Library.Initialise(); }

void FinaliseZarnUnitsLibrary() { Library.Finalise(); }
