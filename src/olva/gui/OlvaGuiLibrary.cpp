/*
 * Holds the start list of the program's own modules and hands it to a single TLibraryStart object,
 * through which the two public functions start and end the whole set. The core library heads the
 * list, followed by the tag facade's GUI library, and the dialogs, pages and forms come after
 * both. The order of the rows is therefore part of the behaviour, not a matter of layout.
 */
#include "olva/gui/OlvaGuiLibrary.h"

#include "olva/OlvaCoreLibrary.h"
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
#include "keshgui/QtMessagePump.h"
#include "qaldo/TQaldoLook.h"
#include "tagfacade/gui/TagFacadeGuiLibrary.h"

namespace {

// A write a look refused is told once the action that looked has ended, not under its
// hourglass, where the box would take the answer meant for the action's next question.
void InitialiseWriteInLookTeller() { SetWriteInLookTeller(AfterWorkAndLooks); }
// Null takes the function set above out again, so the teller is held only between this module's
// start and its end.
void FinaliseWriteInLookTeller() { SetWriteInLookTeller(nullptr); }

// Each row pairs a start with its end, and a null end marks a module that has nothing to undo. A
// new module belongs below the rows whose work its start relies on.
const TModuleStart Modules[] = {
    {InitialiseOlvaCoreLibrary, FinaliseOlvaCoreLibrary},
    {InitialiseTagFacadeGuiLibrary, FinaliseTagFacadeGuiLibrary},
    {InitialiseWriteInLookTeller, FinaliseWriteInLookTeller},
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

// With constinit the object is ready before any dynamic initialiser runs, and a change that would
// need construction at run time fails to compile.
constinit TLibraryStart Library(Modules);

}  // namespace

void InitialiseOlvaGuiLibrary() { Library.Initialise(); }

void FinaliseOlvaGuiLibrary() { Library.Finalise(); }
