#include "installation/units/ZarnUnits.h"

#include "installation/units/input/Kel_TKeyMacroFunction.h"
#include "installation/units/input/Kel_TKeyMacroFunctionSubset.h"
#include "installation/units/input/Kel_TKeyMicroFunction.h"
#include "installation/units/input/Kel_TKeyMicroFunctionGroup.h"
#include "installation/units/input/Kel_TCoreKeyInputUnit.h"
#include "installation/units/input/Kel_TInputKey.h"
#include "installation/units/input/Kel_TInputKeyExtensionTev.h"
#include "installation/units/input/TZarnKeyInputUnit.h"
#include "installation/units/interface/TAudioAmplifierUnit.h"
#include "installation/units/interface/TBridge.h"
#include "installation/units/interface/TComputerInterfaceUnit.h"
#include "installation/units/interface/TDaliGatewayUnit.h"
#include "installation/units/interface/TZarnBridgeQaldoAgent.h"
#include "installation/units/interface/TZarnAudioAmplifierQaldoAgent.h"
#include "installation/units/interface/TZarnComputerInterfaceQaldoAgent.h"
#include "installation/units/interface/TZarnDaliGatewayQaldoAgent.h"
#include "installation/units/interface/TZarnWirelessGatewayQaldoAgent.h"
#include "installation/units/interface/TZarnWirelessGatewayUnit.h"
#include "installation/units/measurement/TMeasurementInputQaldoAgent.h"
#include "installation/units/measurement/TMeasurementInputUnit.h"
#include "installation/units/measurement/TScalingLibrary.h"
#include "installation/units/measurement/TScalingLibraryTextFileAgent.h"
#include "installation/units/wireless/WirelessCatalogModules.h"
// Classic key units and scene units.
#include "installation/units/input/Kel_TCustomSceneQaldoAgent.h"
#include "installation/units/input/Kel_TScene.h"
#include "installation/units/input/TClassicKeyUnits.h"
#include "installation/units/input/TZarnKeyInputQaldoAgent.h"
// Switch-range units.
#include "installation/units/input/TTevKeyInputQaldoAgent.h"
#include "installation/units/input/TTevKeyUnits.h"
// Dynamic-label units.
#include "installation/units/input/TZarnDynamicLabelInputQaldoAgent.h"
#include "installation/units/input/TZarnDynamicLabelInputUnit.h"
// Bus couplers.
#include "installation/units/input/TCoreBusCouplerInputQaldoAgent.h"
#include "installation/units/input/TCoreBusCouplerInputUnit.h"
// Wireless input units.
#include "installation/units/wireless/WirelessInputModules.h"
// Multisensor and the PIR, light-level and temperature sensors.
#include "installation/units/input/Kel_TZarnMultisensorQaldoAgent.h"
#include "installation/units/input/TSensorQaldoAgents.h"
#include "installation/units/input/TSensorUnits.h"
#include "installation/units/input/TZarnMultisensorUnit.h"
// DIN-rail output units.
#include "installation/units/output/TDinRailModels.h"
#include "installation/units/output/TDinRailOutputQaldoAgent.h"
#include "installation/units/output/TMarshallingBoxQaldoAgent.h"
#include "installation/units/output/TMarshallingBoxUnit.h"
#include "installation/units/output/TUniversalDimmerQaldoAgent.h"
// DMX dimmers and first-generation output units.
#include "installation/units/output/TDimoraTwelveChannelQaldoAgent.h"
#include "installation/units/output/TDimoraTwelveChannelUnit.h"
#include "installation/units/output/TZarn1RelayQaldoAgent.h"
#include "installation/units/output/TZarn1RelayUnit.h"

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
