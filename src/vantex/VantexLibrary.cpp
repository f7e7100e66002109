/*
 * Starts and ends the common services, the bus and the refresh controller as one library, through
 * a TLibraryStart that both exported functions share.
 */
#include "vantex/VantexLibrary.h"

#include "kel_common/KelCommonLibrary.h"
#include "vantex/Kel_TGuiController.h"
#include "vantex/Kel_TVantex.h"

namespace {

const TModuleStart Modules[] = {
    {InitialiseKelCommonLibrary, FinaliseKelCommonLibrary},
    {InitialiseVantex, FinaliseVantex},
    {InitialiseGuiController, FinaliseGuiController},
};

constinit TLibraryStart Library(Modules);

}  // namespace

void InitialiseVantexLibrary() { Library.Initialise(); }

void FinaliseVantexLibrary() { Library.Finalise(); }
