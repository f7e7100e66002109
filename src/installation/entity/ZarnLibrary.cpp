/*
 * Joins the gateway client and the bus model into one library with a single start and a single
 * end.
 */
#include "installation/entity/ZarnLibrary.h"

#include "installation/entity/ZarnModel.h"
#include "qaldo/QaldoLibrary.h"

namespace {

// The client stands first, since the model's start needs its agent factory.
const TModuleStart Modules[] = {
    {InitialiseQaldoLibrary, FinaliseQaldoLibrary},
    {InitialiseZarnModel, FinaliseZarnModel},
};

constinit TLibraryStart Library(Modules);

}  // namespace

void InitialiseZarnLibrary() { Library.Initialise(); }

void FinaliseZarnLibrary() { Library.Finalise(); }
