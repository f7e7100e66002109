// Start and end of the wireless input unit modules, apart from their headers for the same
// reason as the catalogue's: the catalogue start includes the wired key functions too.
#pragma once

// Display texts of the channels' output types and dimming curves.
void InitialiseWirelessChannels();
void FinaliseWirelessChannels();
// Display texts of the indicators' modes and colours.
void InitialiseWirelessInputKeys();
void FinaliseWirelessInputKeys();
// Display texts of the extra-long press.
void InitialiseWirelessInputUnits();
void FinaliseWirelessInputUnits();
// The model registrations, family by family, then the plus-remote twins.
void InitialiseSorrelOctaModels();
void FinaliseSorrelOctaModels();
void InitialiseSorrelHexaModels();
void FinaliseSorrelHexaModels();
void InitialiseSorrelDuoModels();
void FinaliseSorrelDuoModels();
void InitialiseSorrelHexaPlusRemoteModels();
void FinaliseSorrelHexaPlusRemoteModels();
void InitialiseSorrelDuoPlusRemoteModels();
void FinaliseSorrelDuoPlusRemoteModels();
// The agents: the key unit agent on every registered model class, the remotes' agent.
void InitialiseWirelessInputAgents();
void FinaliseWirelessInputAgents();
void InitialiseRemoteControlAgents();
void FinaliseRemoteControlAgents();
