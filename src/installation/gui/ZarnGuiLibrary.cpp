#include "installation/gui/ZarnGuiLibrary.h"

#include "installation/entity/TobrinPreferences.h"
#include "installation/gui/CurrentApplicationManager.h"
#include "installation/gui/InstallationMessages.h"
#include "installation/gui/Kel_THintCollector.h"
#include "installation/gui/Kel_TTobrinHelp.h"
#include "installation/gui/Kel_TcdMicroButtons.h"
#include "installation/gui/Kel_ImageTable.h"
#include "installation/gui/Kel_TImageFactory.h"
#include "installation/gui/Kel_TClientGraphic.h"
#include "installation/gui/TNodeManager.h"
#include "installation/gui/TnmNetwork.h"
#include "installation/units/ZarnUnitsLibrary.h"
#include "qaldo/TQaldoFileAgent.h"
#include "shell/ShellLibrary.h"

namespace {

const TModuleStart Modules[] = {
    {InitialiseZarnUnitsLibrary, FinaliseZarnUnitsLibrary},
    {InitialiseShellLibrary, FinaliseShellLibrary},
    {RegisterQaldoFileAgents, nullptr},
    {RegisterTobrinPreferences, nullptr},
    {InitialiseCurrentApplicationManager, FinaliseCurrentApplicationManager},
    {InitialiseTagDLLWrapper, FinaliseTagDLLWrapper},
    {InitialiseImageFactory, FinaliseImageFactory},
    {InitialiseClientGraphic, FinaliseClientGraphic},
    {InitialiseImageTable, FinaliseImageTable},
    {InitialiseMicroButtons, FinaliseMicroButtons},
    {InitialiseRendererFactory, FinaliseRendererFactory},
    {InitialiseInstallationMessages, FinaliseInstallationMessages},
    {InitialiseTobrinHelp, FinaliseTobrinHelp},
    {InitialiseHintCollector, FinaliseHintCollector},
    {InitialiseNodeManagerMessages, FinaliseNodeManagerMessages},
    {InitialiseNetworkScanMessages, FinaliseNetworkScanMessages},
    {InitialiseNetworkNodeMessages, FinaliseNetworkNodeMessages},
};

constinit TLibraryStart Library(Modules);

}  // namespace

void InitialiseZarnGuiLibrary() { Library.Initialise(); }

void FinaliseZarnGuiLibrary() { Library.Finalise(); }
