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
// DIN-rail output units.
#include "output/TDinRailModels.h"
#include "output/TDinRailOutputQaldoAgent.h"
#include "output/TMarshallingBoxQaldoAgent.h"
#include "output/TMarshallingBoxUnit.h"
#include "output/TUniversalDimmerQaldoAgent.h"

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
  // DIN-rail output units: the models, the boxes, then their agents.
  InitialiseDinRailOutputUnits();
  InitialiseMarshallingBoxUnits();
  InitialiseDinRailOutputAgents();
  InitialiseUniversalDimmerAgents();
  InitialiseMarshallingBoxAgents();
}

void FinaliseZarnUnits() {
  FinaliseMarshallingBoxAgents();
  FinaliseUniversalDimmerAgents();
  FinaliseDinRailOutputAgents();
  FinaliseMarshallingBoxUnits();
  FinaliseDinRailOutputUnits();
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
