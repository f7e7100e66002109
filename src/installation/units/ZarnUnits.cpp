#include "ZarnUnits.h"

#include "interface/TBridge.h"
#include "interface/TComputerInterfaceUnit.h"
#include "interface/TZarnBridgeQaldoAgent.h"
#include "interface/TZarnComputerInterfaceQaldoAgent.h"
#include "interface/TZarnWirelessGatewayQaldoAgent.h"
#include "interface/TZarnWirelessGatewayUnit.h"

void InitialiseZarnUnits() {
  InitialiseComputerInterfaceUnits();
  InitialiseComputerInterfaceAgents();
  InitialiseBridgeUnits();
  InitialiseBridgeAgents();
  InitialiseWirelessGatewayUnits();
  InitialiseWirelessGatewayAgents();
}

void FinaliseZarnUnits() {
  FinaliseWirelessGatewayAgents();
  FinaliseWirelessGatewayUnits();
  FinaliseBridgeAgents();
  FinaliseBridgeUnits();
  FinaliseComputerInterfaceAgents();
  FinaliseComputerInterfaceUnits();
}
