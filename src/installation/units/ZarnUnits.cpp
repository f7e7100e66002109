#include "ZarnUnits.h"

#include "input/Kel_TKeyMacroFunction.h"
#include "input/Kel_TKeyMacroFunctionSubset.h"
#include "input/Kel_TKeyMicroFunction.h"
#include "input/Kel_TKeyMicroFunctionGroup.h"
#include "input/Kel_TCoreKeyInputUnit.h"
#include "input/Kel_TInputKey.h"
#include "input/Kel_TInputKeyExtensionTev.h"
#include "input/TZarnKeyInputUnit.h"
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
#include "measurement/TMeasurementInputQaldoAgent.h"
#include "measurement/TMeasurementInputUnit.h"
#include "measurement/TScalingLibrary.h"
#include "measurement/TScalingLibraryTextFileAgent.h"
#include "wireless/WirelessCatalogModules.h"
// Classic key units and scene units.
#include "input/Kel_TCustomSceneQaldoAgent.h"
#include "input/Kel_TScene.h"
#include "input/TClassicKeyUnits.h"
#include "input/TZarnKeyInputQaldoAgent.h"
// Switch-range units.
#include "input/TTevKeyInputQaldoAgent.h"
#include "input/TTevKeyUnits.h"
// Dynamic-label units.
#include "input/TZarnDynamicLabelInputQaldoAgent.h"
#include "input/TZarnDynamicLabelInputUnit.h"
// Bus couplers.
#include "input/TCoreBusCouplerInputQaldoAgent.h"
#include "input/TCoreBusCouplerInputUnit.h"
// Wireless input units.
#include "wireless/WirelessInputModules.h"
// Multisensor and the PIR, light-level and temperature sensors.
#include "input/Kel_TZarnMultisensorQaldoAgent.h"
#include "input/TSensorQaldoAgents.h"
#include "input/TSensorUnits.h"
#include "input/TZarnMultisensorUnit.h"
// DIN-rail output units.
#include "output/TDinRailModels.h"
#include "output/TDinRailOutputQaldoAgent.h"
#include "output/TMarshallingBoxQaldoAgent.h"
#include "output/TMarshallingBoxUnit.h"
#include "output/TUniversalDimmerQaldoAgent.h"
// DMX dimmers and first-generation output units.
#include "output/TDimoraTwelveChannelQaldoAgent.h"
#include "output/TDimoraTwelveChannelUnit.h"
#include "output/TZarn1RelayQaldoAgent.h"
#include "output/TZarn1RelayUnit.h"

void InitialiseZarnUnits() {
  InitialiseComputerInterfaceUnits();
  InitialiseComputerInterfaceAgents();
  // The key-function catalogue, each part on the one before it.
  InitialiseKeyMicroFunctions();
  InitialiseKeyPressStages();
  InitialiseKeyMicroFunctionGroups();
  InitialiseKeyMacroFunctions();
  InitialiseKeyMacroFunctionSubsets();
  // The key unit model: keys and blocks, the core unit, the switch-range extensions, the
  // classic and switch-range family classes.
  InitialiseInputKeys();
  InitialiseCoreKeyInputUnits();
  InitialiseInputKeyExtensionsTev();
  InitialiseKeyInputUnits();
  InitialiseBridgeUnits();
  InitialiseBridgeAgents();
  InitialiseWirelessGatewayUnits();
  InitialiseWirelessGatewayAgents();
  // DALI gateways and audio amplifier interfaces.
  InitialiseDaliGatewayUnits();
  InitialiseDaliGatewayAgents();
  InitialiseAudioAmplifierUnits();
  InitialiseAudioAmplifierAgents();
  // DIN-rail output units: the models, the boxes, then their agents.
  InitialiseDinRailOutputUnits();
  InitialiseMarshallingBoxUnits();
  InitialiseDinRailOutputAgents();
  InitialiseUniversalDimmerAgents();
  InitialiseMarshallingBoxAgents();
  // DMX dimmers and first-generation output units, then their agents.
  InitialiseDimoraTwelveChannelUnits();
  InitialiseFirstGenerationOutputUnits();
  InitialiseDimoraTwelveChannelAgents();
  InitialiseFirstGenerationOutputAgents();
  // The measurement input unit and its scaling libraries.
  InitialiseMeasurementInputUnits();
  InitialiseMeasurementInputAgents();
  InitialiseScalingLibraries();
  InitialiseScalingLibraryAgents();
  // The wireless catalogue, each table on the ones before it, and the remote models.
  InitialiseWirelessCatalog();
  // Wireless input units: the model's display texts, then the models family by family.
  InitialiseWirelessChannels();
  InitialiseWirelessInputKeys();
  InitialiseWirelessInputUnits();
  InitialiseSorrelOctaModels();
  InitialiseSorrelHexaModels();
  InitialiseSorrelDuoModels();
  InitialiseSorrelHexaPlusRemoteModels();
  InitialiseSorrelDuoPlusRemoteModels();
  // Wireless input unit agents on the models above, then the remotes' agent.
  InitialiseWirelessInputAgents();
  InitialiseRemoteControlAgents();
  // Classic key units and scene units: the models, then their agents.
  InitialiseClassicKeyUnits();
  InitialiseSceneUnits();
  InitialiseKeyInputAgents();
  InitialiseSceneUnitAgents();
  // Switch-range units: the models, then their agents.
  InitialiseTevKeyUnits();
  InitialiseTevKeyInputAgents();
  // Dynamic-label units: the models, then their agent.
  InitialiseDynamicLabelUnits();
  InitialiseDynamicLabelInputAgents();
  // Bus couplers: the models, then their agents.
  InitialiseBusCouplerUnits();
  InitialiseBusCouplerAgents();
  // Multisensor and the PIR, light-level and temperature sensors: the models, then their agents.
  InitialiseMultisensorUnits();
  InitialiseSensorUnits();
  InitialiseMultisensorAgents();
  InitialiseSensorAgents();
}

void FinaliseZarnUnits() {
  // Multisensor and the PIR, light-level and temperature sensors.
  FinaliseSensorAgents();
  FinaliseMultisensorAgents();
  FinaliseSensorUnits();
  FinaliseMultisensorUnits();
  // Bus couplers.
  FinaliseBusCouplerAgents();
  FinaliseBusCouplerUnits();
  // Dynamic-label units.
  FinaliseDynamicLabelInputAgents();
  FinaliseDynamicLabelUnits();
  // Switch-range units.
  FinaliseTevKeyInputAgents();
  FinaliseTevKeyUnits();
  FinaliseSceneUnitAgents();
  FinaliseKeyInputAgents();
  FinaliseSceneUnits();
  FinaliseClassicKeyUnits();
  FinaliseRemoteControlAgents();
  FinaliseWirelessInputAgents();
  FinaliseSorrelDuoPlusRemoteModels();
  FinaliseSorrelHexaPlusRemoteModels();
  FinaliseSorrelDuoModels();
  FinaliseSorrelHexaModels();
  FinaliseSorrelOctaModels();
  FinaliseWirelessInputUnits();
  FinaliseWirelessInputKeys();
  FinaliseWirelessChannels();
  FinaliseWirelessCatalog();
  FinaliseScalingLibraryAgents();
  FinaliseScalingLibraries();
  FinaliseMeasurementInputAgents();
  FinaliseMeasurementInputUnits();
  FinaliseFirstGenerationOutputAgents();
  FinaliseDimoraTwelveChannelAgents();
  FinaliseFirstGenerationOutputUnits();
  FinaliseDimoraTwelveChannelUnits();
  FinaliseMarshallingBoxAgents();
  FinaliseUniversalDimmerAgents();
  FinaliseDinRailOutputAgents();
  FinaliseMarshallingBoxUnits();
  FinaliseDinRailOutputUnits();
  FinaliseAudioAmplifierAgents();
  FinaliseAudioAmplifierUnits();
  FinaliseDaliGatewayAgents();
  FinaliseDaliGatewayUnits();
  FinaliseWirelessGatewayAgents();
  FinaliseWirelessGatewayUnits();
  FinaliseBridgeAgents();
  FinaliseBridgeUnits();
  FinaliseKeyInputUnits();
  FinaliseInputKeyExtensionsTev();
  FinaliseCoreKeyInputUnits();
  FinaliseInputKeys();
  FinaliseKeyMacroFunctionSubsets();
  FinaliseKeyMacroFunctions();
  FinaliseKeyMicroFunctionGroups();
  FinaliseKeyPressStages();
  FinaliseKeyMicroFunctions();
  FinaliseComputerInterfaceAgents();
  FinaliseComputerInterfaceUnits();
}
