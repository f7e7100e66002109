#include "ZarnUnits.h"

#include "interface/TAudioAmplifierUnit.h"
#include "interface/TBridge.h"
#include "interface/TComputerInterfaceUnit.h"
#include "interface/TDaliGatewayUnit.h"
#include "interface/TZarnBridgeQaldoAgent.h"
#include "interface/TZarnAudioAmplifierQaldoAgent.h"
#include "interface/TZarnComputerInterfaceQaldoAgent.h"
#include "interface/TZarnDaliGatewayQaldoAgent.h"
#include "interface/TZarnWirelessGatewayQaldoAgent.h"
#include "interface/TZarnWirelessGatewayUnit.h"

void InitialiseZarnUnits() {
  InitialiseComputerInterfaceUnits();
  InitialiseComputerInterfaceAgents();
  InitialiseBridgeUnits();
  InitialiseBridgeAgents();
  InitialiseWirelessGatewayUnits();
  InitialiseWirelessGatewayAgents();
  InitialiseDaliGatewayUnits();
  InitialiseDaliGatewayAgents();
  InitialiseAudioAmplifierUnits();
  InitialiseAudioAmplifierAgents();
}

void FinaliseZarnUnits() {
  FinaliseAudioAmplifierAgents();
  FinaliseAudioAmplifierUnits();
  FinaliseDaliGatewayAgents();
  FinaliseDaliGatewayUnits();
  FinaliseWirelessGatewayAgents();
  FinaliseWirelessGatewayUnits();
  FinaliseBridgeAgents();
  FinaliseBridgeUnits();
  FinaliseComputerInterfaceAgents();
  FinaliseComputerInterfaceUnits();
}
