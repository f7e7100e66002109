#include "OlvaModules.h"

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
#include "OlvaStartup.h"
#include "TAudioEditForm.h"
#include "TCustomWordsForm.h"
#include "TDownloadForm.h"
#include "TDeviceEditorForm.h"
#include "TEditorPageRegistry.h"
#include "TFirmwareSecurityEventForm.h"
#include "TInstallerEditForm.h"
#include "TMessageForm.h"
#include "TNewProjectWizard.h"
#include "TModeEditForm.h"
#include "TNotificationEditForm.h"
#include "TOperationEditForm.h"
#include "TProjectEditForm.h"
#include "TSecurityZoneEditorForm.h"
#include "TSetDateAndTimeForm.h"
#include "TStartUpForm.h"
#include "TTelephonyEditForm.h"
#include "TUserEditorForm.h"
#include "TfrmSelectZarnProject.h"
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

struct TModule {
  void (*Initialise)();
  void (*Finalise)();
};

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

void InitialiseOlvaModules() {
  for (const TModule& module : Modules) module.Initialise();
}

void FinaliseOlvaModules() {
  for (auto it = std::rbegin(Modules); it != std::rend(Modules); ++it)
    if (it->Finalise) it->Finalise();
}
