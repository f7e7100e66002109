#include "ZarnUnits.h"

#include "input/Kel_TKeyMacroFunction.h"
#include "input/Kel_TKeyMacroFunctionSubset.h"
#include "input/Kel_TKeyMicroFunction.h"
#include "input/Kel_TKeyMicroFunctionGroup.h"
#include "interface/TBridge.h"
#include "interface/TComputerInterfaceUnit.h"
#include "interface/TZarnBridgeQaldoAgent.h"
#include "interface/TZarnComputerInterfaceQaldoAgent.h"
#include "interface/TZarnWirelessGatewayQaldoAgent.h"
#include "interface/TZarnWirelessGatewayUnit.h"
#include "wireless/WirelessCatalogModules.h"

void InitialiseZarnUnits() {
  InitialiseComputerInterfaceUnits();
  InitialiseComputerInterfaceAgents();
  // The key-function catalogue, each part on the one before it.
  InitialiseKeyMicroFunctions();
  InitialiseKeyPressStages();
  InitialiseKeyMicroFunctionGroups();
  InitialiseKeyMacroFunctions();
  InitialiseKeyMacroFunctionSubsets();
  InitialiseBridgeUnits();
  InitialiseBridgeAgents();
  InitialiseWirelessGatewayUnits();
  InitialiseWirelessGatewayAgents();
  // The wireless catalogue, each table on the ones before it, and the remote models.
  InitialiseWirelessCatalog();
}

void FinaliseZarnUnits() {
  FinaliseWirelessCatalog();
  FinaliseWirelessGatewayAgents();
  FinaliseWirelessGatewayUnits();
  FinaliseBridgeAgents();
  FinaliseBridgeUnits();
  FinaliseKeyMacroFunctionSubsets();
  FinaliseKeyMacroFunctions();
  FinaliseKeyMicroFunctionGroups();
  FinaliseKeyPressStages();
  FinaliseKeyMicroFunctions();
  FinaliseComputerInterfaceAgents();
  FinaliseComputerInterfaceUnits();
}
