/*
 * Starts and ends the modules this library needs, all through one TLibraryStart built over a table
 * of function pairs.
 */
#include "keshxml/KeshXmlLibrary.h"

#include "keshxml/Kel_TKeshAttribute.h"
#include "keshxml/Kel_TKeshExpressionScanner.h"
#include "keshxml/Kel_TKeshScheduler.h"
#include "keshxml/Kel_TKeshStudio.h"
#include "vantex/VantexLibrary.h"

namespace {

const TModuleStart Modules[] = {
    {InitialiseVantexLibrary, FinaliseVantexLibrary},
    {InitialiseKeshAttributeKinds, FinaliseKeshAttributeKinds},
    {InitialiseKeshExpressions, FinaliseKeshExpressions},
    {InitialiseKeshStudio, FinaliseKeshStudio},
    {InitialiseKelTKeshScheduler, FinaliseKelTKeshScheduler},
};

// constinit has it set up at compile time, so initialisers in other source files can already use
// it.
constinit TLibraryStart Library(Modules);

}  // namespace

void InitialiseKeshXmlLibrary() { Library.Initialise(); }

void FinaliseKeshXmlLibrary() { Library.Finalise(); }
