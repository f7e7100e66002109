/*
 * Describes the browser's user interface as a library that can be started and ended as a whole. A
 * constant table lists pairs of start and end functions, and one TLibraryStart object built on
 * that table carries out both calls. The units and shell libraries stand in the table as rows of
 * their own, so a caller of this library need not start them separately.
 */
#include "installation/gui/ZarnGuiLibrary.h"

#include "installation/entity/TobrinPreferences.h"
#include "installation/gui/CurrentApplicationManager.h"
#include "installation/gui/TGatewayWatch.h"
#include "installation/gui/InstallationMessages.h"
#include "installation/gui/Kel_THintCollector.h"
#include "installation/gui/Kel_TTobrinHelp.h"
#include "installation/gui/Kel_TcdMicroButtons.h"
#include "installation/gui/Kel_ImageTable.h"
#include "installation/gui/Kel_TImageFactory.h"
#include "installation/gui/Kel_TClientGraphic.h"
#include "installation/gui/TNodeManager.h"
#include "installation/gui/Kel_TfrmAddNetwork.h"
#include "installation/gui/TZarnBridgeGUIAgent.h"
#include "installation/gui/TfrmGetSerial.h"
#include "installation/gui/Kel_TddPhysicalUnitsDisplay.h"
#include "installation/gui/Kel_TfrmIdentifyUnit.h"
#include "installation/gui/Kel_TfrmPingUnits.h"
#include "installation/gui/Kel_TfrmUnravel.h"
#include "installation/gui/TnmNetwork.h"
#include "installation/gui/TZarnUnitConvertion.h"
#include "installation/gui/TfrmConvertUnits.h"
#include "installation/gui/TPhysicalUnitsCommands.h"
#include "installation/gui/TfrmCompatibleUnits.h"
#include "installation/gui/TfrmSerialReaddress.h"
#include "installation/gui/TfrmUnitsTransfer.h"
#include "installation/gui/TnmUnits.h"
#include "installation/gui/TnmApplication.h"
#include "installation/gui/TnmGroup.h"
#include "installation/gui/Kel_TfrmComputerInterfaceUnit.h"
#include "installation/gui/TnmZarnUnit.h"
#include "installation/units/ZarnUnitsLibrary.h"
#include "qaldo/TQaldoFileAgent.h"
#include "shell/ShellLibrary.h"

namespace {

// The two libraries come first because the rows below build on them. After them the order follows
// use: managers and factories stand above the modules that register with them, and the numbered
// messages come towards the end. A new module goes below what it needs. A second function of
// nullptr marks a row with nothing to undo. TobrinModules.cpp keeps its own table with many of the
// same functions, and a row added here does not appear there.
const TModuleStart Modules[] = {
    {InitialiseZarnUnitsLibrary, FinaliseZarnUnitsLibrary},
    {InitialiseShellLibrary, FinaliseShellLibrary},
    {RegisterQaldoFileAgents, nullptr},
    {RegisterTobrinPreferences, nullptr},
    {InitialiseCurrentApplicationManager, FinaliseCurrentApplicationManager},
    {InitialiseModelStepRunner, FinaliseModelStepRunner},
    {InitialiseTagDLLWrapper, FinaliseTagDLLWrapper},
    {InitialiseImageFactory, FinaliseImageFactory},
    {InitialiseClientGraphic, FinaliseClientGraphic},
    {InitialiseImageTable, FinaliseImageTable},
    {InitialiseMicroButtons, FinaliseMicroButtons},
    {InitialiseRendererFactory, FinaliseRendererFactory},
    {InitialiseUnitNodeManagerFactory, FinaliseUnitNodeManagerFactory},
    {InitialiseEditedUnitsGuard, FinaliseEditedUnitsGuard},
    {InitialiseComputerInterfaceNodes, FinaliseComputerInterfaceNodes},
    {InitialiseInstallationMessages, FinaliseInstallationMessages},
    {InitialiseTobrinHelp, FinaliseTobrinHelp},
    {InitialiseHintCollector, FinaliseHintCollector},
    {InitialiseNodeManagerMessages, FinaliseNodeManagerMessages},
    {InitialisePhysicalUnitsMessages, FinalisePhysicalUnitsMessages},
    {InitialiseNetworkNodeMessages, FinaliseNetworkNodeMessages},
    {InitialiseZarnUnitConvertion, FinaliseZarnUnitConvertion},
    {InitialiseUnitsTransferMessages, FinaliseUnitsTransferMessages},
    {InitialiseConvertUnitsMessages, FinaliseConvertUnitsMessages},
    {InitialiseUnitNodeMessages, FinaliseUnitNodeMessages},
    {InitialiseUnitsNodeMessages, FinaliseUnitsNodeMessages},
    {InitialisePhysicalUnitsCommandMessages, FinalisePhysicalUnitsCommandMessages},
    {InitialiseCompatibleUnitsMessages, FinaliseCompatibleUnitsMessages},
    {InitialiseSerialReaddressMessages, FinaliseSerialReaddressMessages},
    {InitialiseUnravelMessages, FinaliseUnravelMessages},
    {InitialiseIdentifyUnitMessages, FinaliseIdentifyUnitMessages},
    {InitialisePingUnitsMessages, FinalisePingUnitsMessages},
    {InitialiseAddNetworkMessages, FinaliseAddNetworkMessages},
    {InitialiseGetSerialMessages, FinaliseGetSerialMessages},
    {InitialiseBridgeSerialMessages, FinaliseBridgeSerialMessages},
    {InitialiseApplicationNodeManagerFactory, FinaliseApplicationNodeManagerFactory},
    {InitialiseApplicationLogMessages, FinaliseApplicationLogMessages},
    {InitialiseGroupNodeMessages, FinaliseGroupNodeMessages},
};

// Being constinit, the object is ready before any dynamic initialisation runs, so it can be used
// from another file's static constructor. The compiler rejects the line if the table or the
// constructor stops being constant. It is not const, so it can keep state between the two calls
// below.
constinit TLibraryStart Library(Modules);

}  // namespace

// Works on the one shared Library object, so all callers in the process act on the same start.
void InitialiseZarnGuiLibrary() { Library.Initialise(); }

// Goes through the same object as the start, which is what ties the two calls together; call it
// only after InitialiseZarnGuiLibrary.
void FinaliseZarnGuiLibrary() { Library.Finalise(); }
