/*
 * Starts and stops the program's modules from one table, in which a row pairs a module's start
 * function with the function that ends it. Starting walks the table from first row to last and
 * ending walks it backwards, so a module can rely on the rows above it from its own start until
 * its own end. The place of a row is therefore part of the program's behaviour. The table is
 * constant and nothing here remembers what has been started, so the caller must pair one start
 * with one end, as TTobrinModules does through its constructor and destructor.
 */
#include "installation/gui/TobrinModules.h"

#include <iterator>

#include "installation/gui/CurrentApplicationManager.h"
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
#include "installation/entity/TobrinPreferences.h"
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
#include "keshxml/Kel_TKeshAttribute.h"
#include "keshxml/Kel_TKeshExpressionScanner.h"
#include "keshxml/Kel_TKeshStudio.h"
#include "qaldo/TLanguageTag.h"
#include "qaldo/TQaldoFileAgent.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "shell/Kel_DialogMessages.h"
#include "shell/Kel_TKel.h"
#include "shell/Kel_TKelToolbox.h"
#include "vantex/Kel_TGuiController.h"
#include "vantex/Kel_TVantex.h"

namespace {

// One row of the table: plain function pointers without arguments or results, so a module that
// fails to start can report it only by an exception.
struct TModule {
  // Must be set in every row, since the starting loop calls it without a check.
  void (*Initialise)();
  // May be nullptr for a module that has nothing to undo, as in the two rows that only register
  // something; the ending loop passes over those.
  void (*Finalise)();
};

// Order matters more than grouping here. A new row belongs below the modules its start function
// uses and above those that use it. For example, UnitNodeManagerFactory() answers nullptr outside
// its module's life, so whatever registers with that factory has to stand below its row; being
// below, it also ends while the factory still exists. A row put too high would find its manager
// not yet there at the start, and already gone at the end.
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
    {RegisterQaldoFileAgents, nullptr},
    {InitialiseLbxLabels, FinaliseLbxLabels},
    {InitialiseZarnModel, FinaliseZarnModel},
    {InitialiseZarnUnits, FinaliseZarnUnits},
    {RegisterTobrinPreferences, nullptr},
    {InitialiseKelToolbox, FinaliseKelToolbox},
    {InitialiseKelApplication, FinaliseKelApplication},
    {InitialiseCurrentApplicationManager, FinaliseCurrentApplicationManager},
    {InitialiseTagDLLWrapper, FinaliseTagDLLWrapper},
    {InitialiseImageFactory, FinaliseImageFactory},
    {InitialiseClientGraphic, FinaliseClientGraphic},
    {InitialiseImageTable, FinaliseImageTable},
    {InitialiseMicroButtons, FinaliseMicroButtons},
    {InitialiseRendererFactory, FinaliseRendererFactory},
    {InitialiseUnitNodeManagerFactory, FinaliseUnitNodeManagerFactory},
    {InitialiseComputerInterfaceNodes, FinaliseComputerInterfaceNodes},
    {InitialiseDialogMessages, FinaliseDialogMessages},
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

}  // namespace

// Runs on the calling thread and returns once the last row has started. An exception from a row
// leaves at once, and the rows below it are not started.
void InitialiseTobrinModules() {
  // The first row, InitialiseKelTBaseObject, runs before all others, and
  // InitialiseGroupNodeMessages runs last.
  for (const TModule& module : Modules) module.Initialise();
}

// Counterpart of InitialiseTobrinModules, to be called once after it, when no object that uses a
// module is left.
void FinaliseTobrinModules() {
  // Reverse iterators keep the mirror order without a second table: FinaliseGroupNodeMessages
  // comes first and FinaliseKelTBaseObject last. Rows with nullptr are skipped.
  for (auto it = std::rbegin(Modules); it != std::rend(Modules); ++it)
    if (it->Finalise) it->Finalise();
}
