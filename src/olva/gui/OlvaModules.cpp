/*
 * Runs one table of start and end functions, forwards to bring the program up and backwards to
 * take it down. The table is the only place where the order is written, so both directions stay in
 * step when a row is added or moved. No record is kept of how far a start came or whether one has
 * been made, so each call walks the whole table, and an end belongs after one completed start.
 */
#include "olva/gui/OlvaModules.h"

#include <iterator>

#include "installation/entity/ZarnModel.h"
#include "installation/units/ZarnUnits.h"
#include "kel_common/CmdParam.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Log.h"
#include "kel_common/Kel_Preferences.h"
#include "kel_common/Kel_TBaseObject.h"
#include "kel_common/Kel_UnhandledExceptionManager.h"
#include "keshgui/FileDialogs.h"
#include "keshgui/Kel_TddUnhandledException.h"
#include "keshgui/KeshGui.h"
#include "keshgui/ReportingApplication.h"
#include "keshxml/Kel_TKeshAttribute.h"
#include "keshxml/Kel_TKeshExpressionScanner.h"
#include "keshxml/Kel_TKeshStudio.h"
#include "olva/gui/OlvaStartup.h"
#include "olva/gui/TAudioEditForm.h"
#include "olva/gui/TCustomWordsForm.h"
#include "olva/gui/TDownloadForm.h"
#include "olva/gui/TDeviceEditorForm.h"
#include "olva/gui/TEditorPageRegistry.h"
#include "olva/gui/TFirmwareSecurityEventForm.h"
#include "olva/gui/TInstallerEditForm.h"
#include "olva/gui/TMessageForm.h"
#include "olva/gui/TNewProjectWizard.h"
#include "olva/gui/TModeEditForm.h"
#include "olva/gui/TNotificationEditForm.h"
#include "olva/gui/TOperationEditForm.h"
#include "olva/gui/TProjectEditForm.h"
#include "olva/gui/TSecurityZoneEditorForm.h"
#include "olva/gui/TSetDateAndTimeForm.h"
#include "olva/gui/TStartUpForm.h"
#include "olva/gui/TTelephonyEditForm.h"
#include "olva/gui/TUserEditorForm.h"
#include "olva/gui/TfrmSelectZarnProject.h"
#include "olva/model/Kel_FirmwareDomain.h"
#include "olva/model/OlvaPreferences.h"
#include "olva/project/OlvaExceptions.h"
#include "platform/Environment.h"
#include "qaldo/TLanguageTag.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "shell/Kel_DialogMessages.h"
#include "shell/Kel_TKel.h"
#include "shell/Kel_TKelToolbox.h"
#include "tagfacade/gui/TagApiModule.h"
#include "vantex/Kel_TGuiController.h"
#include "vantex/Kel_TVantex.h"

namespace {

// One row of the table: plain function pointers, so building the table runs no module's code.
struct TModule {
  // Called without a check, so every row needs one.
  void (*Initialise)();
  // May be null for a module with nothing to undo; the walk back skips it.
  void (*Finalise)();
};

// A module may rely on the rows above it both in its start and in its end, since those rows start
// earlier and end later. A new row therefore goes below everything it uses and above everything
// that uses it. The array takes its size from the rows, so no count has to be kept.
const TModule Modules[] = {
    {InitialiseKelTBaseObject, FinaliseKelTBaseObject},
    {InitialiseCmdParam, FinaliseCmdParam},
    {InitialiseVantex, FinaliseVantex},
    {InitialiseGuiController, FinaliseGuiController},
    {InitialiseKelDialogs, FinaliseKelDialogs},
    {InitialiseKelPreferences, FinaliseKelPreferences},
    {InitialiseKelLog, FinaliseKelLog},
    {InitialiseKelUnhandledExceptionManager, FinaliseKelUnhandledExceptionManager},
    {InitialiseKelTddUnhandledException, FinaliseKelTddUnhandledException},
    {InitialiseKeshAttributeKinds, FinaliseKeshAttributeKinds},
    {InitialiseKeshExpressions, FinaliseKeshExpressions},
    {InitialiseKeshStudio, FinaliseKeshStudio},
    {InitialiseKeshGui, FinaliseKeshGui},
    {InitialiseFileDialogs, FinaliseFileDialogs},
    {InitialiseQaldoCommunicator, FinaliseQaldoCommunicator},
    {InitialiseQaldoAgentFactory, FinaliseQaldoAgentFactory},
    {InitialiseLbxLabels, FinaliseLbxLabels},
    {InitialiseZarnModel, FinaliseZarnModel},
    {InitialiseZarnUnits, FinaliseZarnUnits},
    {InitialiseKelToolbox, FinaliseKelToolbox},
    {InitialiseKelApplication, FinaliseKelApplication},
    {InitialiseDialogMessages, FinaliseDialogMessages},
    {InitialiseTagApiModule, FinaliseTagApiModule},
    {InitialiseOlvaPreferences, FinaliseOlvaPreferences},
    {InitialiseFirmwareDomain, FinaliseFirmwareDomain},
    {RegisterProjectFileMessages, nullptr},
    {InitialiseSelectZarnProjectDialog, FinaliseSelectZarnProjectDialog},
    {InitialiseEditorPageRegistry, FinaliseEditorPageRegistry},
    {InitialiseStartUpForm, nullptr},
    {InitialiseDeviceEditorForm, nullptr},
    {InitialiseUserEditorForm, nullptr},
    {InitialiseTelephonyEditForm, nullptr},
    {InitialiseAudioEditForm, nullptr},
    {InitialiseProjectEditForm, nullptr},
    {InitialiseInstallerEditForm, nullptr},
    {InitialiseModeEditForm, nullptr},
    {InitialiseNotificationEditForm, nullptr},
    {InitialiseOperationEditForm, nullptr},
    {InitialiseFirmwareSecurityEventForm, nullptr},
    {InitialiseSecurityZoneEditorForm, nullptr},
    {InitialiseCustomWordsForm, nullptr},
    {InitialiseMessagePages, nullptr},
    {InitialiseNewProjectWizard, FinaliseNewProjectWizard},
    {InitialiseDownloadForm, FinaliseDownloadForm},
    {InitialiseSetDateAndTimeForm, FinaliseSetDateAndTimeForm},
};

}  // namespace

// An exception from a module leaves the loop at once, and the rows below it are not started.
void InitialiseOlvaModules() {
  for (const TModule& module : Modules) module.Initialise();
}

// The set date and time form ends first and InitialiseKelTBaseObject's counterpart last. Between
// them the rows without an end are passed over: after FinaliseNewProjectWizard the next call made
// is FinaliseEditorPageRegistry.
void FinaliseOlvaModules() {
  for (auto it = std::rbegin(Modules); it != std::rend(Modules); ++it)
    if (it->Finalise) it->Finalise();
}
