/*
 * Starts and stops a table of modules through one shared object, to which both public functions
 * forward.
 */
#include "qaldo/QaldoLibrary.h"

#include "keshxml/KeshXmlLibrary.h"
#include "qaldo/TLanguageTag.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/TQaldoWorkSpace.h"

namespace {

const TModuleStart Modules[] = {
    {InitialiseKeshXmlLibrary, FinaliseKeshXmlLibrary},
    {InitialiseQaldoCommunicator, FinaliseQaldoCommunicator},
    {InitialiseQaldoAgentFactory, FinaliseQaldoAgentFactory},
    {InitialiseLbxLabels, FinaliseLbxLabels},
};

// constinit makes the compiler reject run-time construction, so other files' static initialisers
// can't find this object unconstructed.
constinit TLibraryStart Library(Modules);

}  // namespace

void InitialiseQaldoLibrary() { Library.Initialise(); }

void FinaliseQaldoLibrary() { Library.Finalise(); }
