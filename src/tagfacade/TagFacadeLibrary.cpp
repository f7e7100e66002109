/*
 * Bundles the start and finish routines of the bus library in one module table behind two plain
 * functions.
 */
#include "tagfacade/TagFacadeLibrary.h"

#include "installation/entity/ZarnLibrary.h"

namespace {

const TModuleStart Modules[] = {
    {InitialiseZarnLibrary, FinaliseZarnLibrary},
};

constinit TLibraryStart Library(Modules);

}  // namespace

void InitialiseTagFacadeLibrary() { Library.Initialise(); }

void FinaliseTagFacadeLibrary() { Library.Finalise(); }
