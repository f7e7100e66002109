/*
 * Ties the start and end functions of the common modules together in one table and runs them
 * through a single library object.
 */
#include "kel_common/KelCommonLibrary.h"

#include "kel_common/CmdParam.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Log.h"
#include "kel_common/Kel_Preferences.h"
#include "kel_common/Kel_TBaseObject.h"
#include "kel_common/Kel_UnhandledExceptionManager.h"

namespace {

const TModuleStart Modules[] = {
    {InitialiseKelTBaseObject, FinaliseKelTBaseObject},
    {InitialiseCmdParam, FinaliseCmdParam},
    {InitialiseKelDialogs, FinaliseKelDialogs},
    {InitialiseKelPreferences, FinaliseKelPreferences},
    {InitialiseKelLog, FinaliseKelLog},
    {InitialiseKelUnhandledExceptionManager, FinaliseKelUnhandledExceptionManager},
};

// constinit makes the compiler set this object up at build time, so it is ready before any dynamic
// initialiser runs.
constinit TLibraryStart Library(Modules);

}  // namespace

void InitialiseKelCommonLibrary() { Library.Initialise(); }

void FinaliseKelCommonLibrary() { Library.Finalise(); }
