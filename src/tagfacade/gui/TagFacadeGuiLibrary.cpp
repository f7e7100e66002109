/*
 * Starts and ends the tag API's module together with the shell and tag facade libraries, which are
 * listed before it, through one TLibraryStart that both exported functions share.
 */
#include "tagfacade/gui/TagFacadeGuiLibrary.h"

#include "shell/ShellLibrary.h"
#include "tagfacade/TagFacadeLibrary.h"
#include "tagfacade/gui/TagApiModule.h"

namespace {

const TModuleStart Modules[] = {
    {InitialiseShellLibrary, FinaliseShellLibrary},
    {InitialiseTagFacadeLibrary, FinaliseTagFacadeLibrary},
    {InitialiseTagApiModule, FinaliseTagApiModule},
};

constinit TLibraryStart Library(Modules);

}  // namespace

void InitialiseTagFacadeGuiLibrary() { Library.Initialise(); }

void FinaliseTagFacadeGuiLibrary() { Library.Finalise(); }
