/*
 * Starts the listed libraries and registrations through one shared TLibraryStart object, which
 * both exported functions use.
 */
#include "olva/OlvaCoreLibrary.h"

#include "installation/units/ZarnUnitsLibrary.h"
#include "olva/model/Kel_FirmwareDomain.h"
#include "olva/model/OlvaPreferences.h"
#include "olva/project/OlvaExceptions.h"
#include "tagfacade/TagFacadeLibrary.h"

namespace {

const TModuleStart Modules[] = {
    {InitialiseTagFacadeLibrary, FinaliseTagFacadeLibrary},
    {InitialiseZarnUnitsLibrary, FinaliseZarnUnitsLibrary},
    {InitialiseOlvaPreferences, FinaliseOlvaPreferences},
    {InitialiseFirmwareDomain, FinaliseFirmwareDomain},
    {RegisterProjectFileMessages, nullptr},
};

// constinit makes the compiler refuse any initialisation that would have to run at program start.
constinit TLibraryStart Library(Modules);

}  // namespace

void InitialiseOlvaCoreLibrary() { Library.Initialise(); }

void FinaliseOlvaCoreLibrary() { Library.Finalise(); }
