// Unit type codes of the product range that the code base itself must recognise. They are
// ours, chosen once; the unit registrations, the simulator fixtures and the tests use these
// texts and no others. Wireless codes begin with W: the catalogue knows wireless units by it.
#pragma once

#include <array>

namespace UnitCodes {

// Computer interface units, by the registration row that covers them.
// First generation: second- or third-generation model by firmware.
inline constexpr const char* PcSerial = "PC_SERIAL";
inline constexpr const char* PcSerialIsolated = "PC_SERIAL_ISO";
inline constexpr const char* PcUsb = "PC_USB";
inline constexpr const char* PcEthernet = "PC_ETH";
inline constexpr std::array<const char*, 4> FirstGenerationPcCodes = {PcSerial, PcSerialIsolated,
                                                                      PcUsb, PcEthernet};
// Fourth generation, the telephone interface unit among them.
inline constexpr const char* PcSerial4 = "PC_SERIAL4";
inline constexpr const char* PcUsb4 = "PC_USB4";
inline constexpr const char* TelephoneInterface = "PC_TEL";
inline constexpr const char* PcBuildingManagement = "PC_BMS";
inline constexpr const char* PcAudioVisual = "PC_AV";
inline constexpr const char* PcClimate = "PC_HVAC";
inline constexpr std::array<const char*, 6> FourthGenerationPcCodes = {
    PcSerial4, PcUsb4, TelephoneInterface, PcBuildingManagement, PcAudioVisual, PcClimate};
// A touch panel's interface, which reports no unit status.
inline constexpr const char* PcTouchPanel = "PC_TOUCH";
inline constexpr const char* PcEthernet4 = "PC_ETH4";
inline constexpr const char* PcWebServer = "PC_WEB";
inline constexpr std::array<const char*, 2> FurtherFourthGenerationPcCodes = {PcEthernet4,
                                                                              PcWebServer};
// Without a burden up to one firmware release, with it after.
inline constexpr const char* PcCompact = "PC_COMPACT";
// Always supplies the bus clock.
inline constexpr const char* PcClockMaster = "PC_CLOCK";
inline constexpr const char* PcDali = "PC_DALI";

// DALI gateways; the DALI-capable computer interface counts as the same model as either.
inline constexpr const char* DaliGateway = "DALI_GW";
inline constexpr const char* DaliGatewayPlus = "DALI_GW_PLUS";
inline constexpr std::array<const char*, 2> DaliGatewayCodes = {DaliGateway, DaliGatewayPlus};

// Network bridges, two generations, each a near and a far half.
inline constexpr const char* BridgeV1 = "NBV1";
inline constexpr const char* BridgeV1Far = "NBV1_FAR";
inline constexpr const char* BridgeV2 = "NBV2";
inline constexpr const char* BridgeV2Far = "NBV2_FAR";
inline constexpr std::array<const char*, 2> BridgeV1Codes = {BridgeV1, BridgeV1Far};
inline constexpr std::array<const char*, 2> BridgeV2Codes = {BridgeV2, BridgeV2Far};
// The wired side of the wireless gateway.
inline constexpr const char* GatewayWired = "GWW";
inline constexpr const char* GatewayWiredFar = "GWW_FAR";
inline constexpr const char* GatewayWiredPlus = "GWW_PLUS";
inline constexpr std::array<const char*, 3> GatewayWiredCodes = {GatewayWired, GatewayWiredFar,
                                                                 GatewayWiredPlus};
// The wireless side of the wireless gateway.
inline constexpr const char* GatewayWireless = "WGW";
inline constexpr const char* GatewayWirelessFar = "WGW_FAR";
inline constexpr const char* GatewayWirelessPlus = "WGW_PLUS";
inline constexpr const char* GatewayWirelessPlusFar = "WGW_PLUS_FAR";
// The two halves the gateway's models are registered under; the Plus codes are catalogue
// codes only.
inline constexpr std::array<const char*, 2> GatewayWirelessModelCodes = {GatewayWireless,
                                                                         GatewayWirelessFar};

// Every bridge and wireless gateway code.
inline constexpr std::array<const char*, 11> BridgeCodes = {BridgeV1,
                                                            BridgeV1Far,
                                                            BridgeV2,
                                                            BridgeV2Far,
                                                            GatewayWired,
                                                            GatewayWiredFar,
                                                            GatewayWiredPlus,
                                                            GatewayWireless,
                                                            GatewayWirelessFar,
                                                            GatewayWirelessPlus,
                                                            GatewayWirelessPlusFar};
// The halves from which a new network can be made: one of each kind.
inline constexpr std::array<const char*, 4> NetworkMakingCodes = {BridgeV1, BridgeV2, GatewayWired,
                                                                  GatewayWireless};

// Wireless remote controls, both with ten keys: the standard and the extended model. A
// wireless input unit makes its paired remotes under these codes; their identification asks
// for a serial number.
inline constexpr const char* RemoteTenKey = "WRC4";
inline constexpr const char* RemoteTenKeyPlus = "WRC8";
inline constexpr std::array<const char*, 2> SerialNumberCodes = {RemoteTenKey, RemoteTenKeyPlus};

// Audio amplifier interfaces, two models; each counts as the same type only as itself.
inline constexpr const char* AudioAmplifier = "AMPZ";
inline constexpr const char* AudioAmplifierPlus = "AMPZ_PLUS";

// Fragments of the codes of units that do not answer the identify command: the PC
// interfaces, the bridges and wireless gateways, the relay and analogue-output units, the
// universal dimmer and one scene controller.
inline constexpr std::array<const char*, 11> NoIdentifyFragments = {
    "PC_", "NBV1", "NBV2", "GWW", "WGW", "REL", "RLY", "AOUT", "ANO", "UDIM", "SCNC"};

// Every code above with the kind of unit it stands for: the rules of the table are checked
// over this list, so a code added above is added here too.
enum class TUnitCodeKind {
  ComputerInterface,
  DaliGateway,
  Bridge,
  WiredGatewaySide,
  WirelessGatewaySide,
  RemoteControl,
  AudioAmplifier
};
struct TUnitCode {
  const char* Code;
  TUnitCodeKind Kind;
};
inline constexpr std::array<TUnitCode, 33> AllCodes = {{
    {PcSerial, TUnitCodeKind::ComputerInterface},
    {PcSerialIsolated, TUnitCodeKind::ComputerInterface},
    {PcUsb, TUnitCodeKind::ComputerInterface},
    {PcEthernet, TUnitCodeKind::ComputerInterface},
    {PcSerial4, TUnitCodeKind::ComputerInterface},
    {PcUsb4, TUnitCodeKind::ComputerInterface},
    {TelephoneInterface, TUnitCodeKind::ComputerInterface},
    {PcBuildingManagement, TUnitCodeKind::ComputerInterface},
    {PcAudioVisual, TUnitCodeKind::ComputerInterface},
    {PcClimate, TUnitCodeKind::ComputerInterface},
    {PcTouchPanel, TUnitCodeKind::ComputerInterface},
    {PcEthernet4, TUnitCodeKind::ComputerInterface},
    {PcWebServer, TUnitCodeKind::ComputerInterface},
    {PcCompact, TUnitCodeKind::ComputerInterface},
    {PcClockMaster, TUnitCodeKind::ComputerInterface},
    {PcDali, TUnitCodeKind::ComputerInterface},
    {DaliGateway, TUnitCodeKind::DaliGateway},
    {DaliGatewayPlus, TUnitCodeKind::DaliGateway},
    {BridgeV1, TUnitCodeKind::Bridge},
    {BridgeV1Far, TUnitCodeKind::Bridge},
    {BridgeV2, TUnitCodeKind::Bridge},
    {BridgeV2Far, TUnitCodeKind::Bridge},
    {GatewayWired, TUnitCodeKind::WiredGatewaySide},
    {GatewayWiredFar, TUnitCodeKind::WiredGatewaySide},
    {GatewayWiredPlus, TUnitCodeKind::WiredGatewaySide},
    {GatewayWireless, TUnitCodeKind::WirelessGatewaySide},
    {GatewayWirelessFar, TUnitCodeKind::WirelessGatewaySide},
    {GatewayWirelessPlus, TUnitCodeKind::WirelessGatewaySide},
    {GatewayWirelessPlusFar, TUnitCodeKind::WirelessGatewaySide},
    {RemoteTenKey, TUnitCodeKind::RemoteControl},
    {RemoteTenKeyPlus, TUnitCodeKind::RemoteControl},
    {AudioAmplifier, TUnitCodeKind::AudioAmplifier},
    {AudioAmplifierPlus, TUnitCodeKind::AudioAmplifier},
}};

// Wired input units, one code per model; the switch-range models of the first and of the
// extended firmware share their code. None begins with W, none carries a fragment of a unit
// that does not answer identify except the scene controller, and only the dynamic-label
// units carry "KEY" with "L5", by which the catalogue knows labelling key units.
// Classic key units, the auxiliary inputs and the clock unit.
inline constexpr const char* ClassicKey1 = "KEY1";
inline constexpr const char* ClassicKey2 = "KEY2";
inline constexpr const char* ClassicKey4 = "KEY4";
inline constexpr const char* ClassicInfraredKey4A = "KEYIR4A";
inline constexpr const char* ClassicInfraredKey4B = "KEYIR4B";
inline constexpr const char* ClassicBroadcastKey2 = "KEYBC2";
inline constexpr const char* ClassicBroadcastKey4 = "KEYBC4";
inline constexpr const char* AuxInputKey4 = "AUXIN4";
inline constexpr const char* DinRailAuxInput4 = "AUXDIN4";
inline constexpr const char* ClockKey2 = "KEYCLK2";
// Switch range: Lumaro, Morvik and standard models, each under both firmware classes.
inline constexpr const char* LumaroKey1 = "TEVLUM1";
inline constexpr const char* LumaroKey2 = "TEVLUM2";
inline constexpr const char* LumaroKey3 = "TEVLUM3";
inline constexpr const char* LumaroKey4 = "TEVLUM4";
inline constexpr const char* LumaroKey6 = "TEVLUM6";
inline constexpr const char* LumaroKey8 = "TEVLUM8";
inline constexpr const char* MorvikKey2 = "TEVMOR2";
inline constexpr const char* MorvikKey4 = "TEVMOR4";
inline constexpr const char* MorvikKey6 = "TEVMOR6";
inline constexpr const char* StandardKey2 = "TEVSTD2";
inline constexpr const char* StandardKey4 = "TEVSTD4";
inline constexpr const char* StandardKey6 = "TEVSTD6";
inline constexpr const char* StandardKey8 = "TEVSTD8";
// Switch range, extended firmware only: infrared Morvik and the classic range.
inline constexpr const char* MorvikInfraredKey2 = "TEVMORIR2";
inline constexpr const char* MorvikInfraredKey4 = "TEVMORIR4";
inline constexpr const char* MorvikInfraredKey6 = "TEVMORIR6";
inline constexpr const char* ClassicRangeKey1 = "TEVCLS1";
inline constexpr const char* ClassicRangeKey2 = "TEVCLS2";
inline constexpr const char* ClassicRangeKey4 = "TEVCLS4";
inline constexpr const char* ClassicRangeInfraredKey4A = "TEVCLSIR4A";
inline constexpr const char* ClassicRangeInfraredKey4B = "TEVCLSIR4B";
// Dynamic-label units.
inline constexpr const char* DynamicLabelKey8A = "KEY8L5A";
inline constexpr const char* DynamicLabelKey8B = "KEY8L5B";
inline constexpr const char* DynamicLabelKey8C = "KEY8L5C";
inline constexpr std::array<const char*, 3> DynamicLabelCodes = {
    DynamicLabelKey8A, DynamicLabelKey8B, DynamicLabelKey8C};
// Bus couplers: the general one and the Pexa range.
inline constexpr const char* Coupler8 = "CPL8";
inline constexpr const char* PexaCoupler1 = "PEXA1";
inline constexpr const char* PexaCoupler2 = "PEXA2";
inline constexpr const char* PexaCoupler3 = "PEXA3";
// Sensors: the multisensor, the two PIR models (four codes and two), light level (two codes)
// and temperature.
inline constexpr const char* Multisensor = "MSENS";
inline constexpr const char* PirSensor4A1 = "PIR4A1";
inline constexpr const char* PirSensor4A2 = "PIR4A2";
inline constexpr const char* PirSensor4A3 = "PIR4A3";
inline constexpr const char* PirSensor4A4 = "PIR4A4";
inline constexpr const char* PirSensor4B1 = "PIR4B1";
inline constexpr const char* PirSensor4B2 = "PIR4B2";
inline constexpr const char* LightLevelSensor1 = "LUX1";
inline constexpr const char* LightLevelSensor2 = "LUX2";
inline constexpr const char* TemperatureSensor = "TEMP1";
// The sensors' registrations: the codes of each PIR model and of the light-level sensor.
inline constexpr std::array<const char*, 4> PirSensor4ACodes = {PirSensor4A1, PirSensor4A2,
                                                                PirSensor4A3, PirSensor4A4};
inline constexpr std::array<const char*, 2> PirSensor4BCodes = {PirSensor4B1, PirSensor4B2};
inline constexpr std::array<const char*, 2> LightLevelSensorCodes = {LightLevelSensor1,
                                                                     LightLevelSensor2};
// Scene units; the scene controller does not answer identify.
inline constexpr const char* SceneKey4 = "SCNK4";
inline constexpr const char* SceneController5 = "SCNC5";

inline constexpr std::array<const char*, 50> InputCodes = {ClassicKey1,
                                                           ClassicKey2,
                                                           ClassicKey4,
                                                           ClassicInfraredKey4A,
                                                           ClassicInfraredKey4B,
                                                           ClassicBroadcastKey2,
                                                           ClassicBroadcastKey4,
                                                           AuxInputKey4,
                                                           DinRailAuxInput4,
                                                           ClockKey2,
                                                           LumaroKey1,
                                                           LumaroKey2,
                                                           LumaroKey3,
                                                           LumaroKey4,
                                                           LumaroKey6,
                                                           LumaroKey8,
                                                           MorvikKey2,
                                                           MorvikKey4,
                                                           MorvikKey6,
                                                           StandardKey2,
                                                           StandardKey4,
                                                           StandardKey6,
                                                           StandardKey8,
                                                           MorvikInfraredKey2,
                                                           MorvikInfraredKey4,
                                                           MorvikInfraredKey6,
                                                           ClassicRangeKey1,
                                                           ClassicRangeKey2,
                                                           ClassicRangeKey4,
                                                           ClassicRangeInfraredKey4A,
                                                           ClassicRangeInfraredKey4B,
                                                           DynamicLabelKey8A,
                                                           DynamicLabelKey8B,
                                                           DynamicLabelKey8C,
                                                           Coupler8,
                                                           PexaCoupler1,
                                                           PexaCoupler2,
                                                           PexaCoupler3,
                                                           Multisensor,
                                                           PirSensor4A1,
                                                           PirSensor4A2,
                                                           PirSensor4A3,
                                                           PirSensor4A4,
                                                           PirSensor4B1,
                                                           PirSensor4B2,
                                                           LightLevelSensor1,
                                                           LightLevelSensor2,
                                                           TemperatureSensor,
                                                           SceneKey4,
                                                           SceneController5};

// Measurement input units: four analogue input ports. Not a wireless code, and no fragment of a
// unit that does not answer identify.
inline constexpr const char* MeasurementInput4 = "MEASIN4";
inline constexpr std::array<const char*, 1> MeasurementCodes = {MeasurementInput4};

// DIN-rail output units, one code per model. Relay, analogue-output and universal-dimmer
// models carry the fragment of units that do not answer identify (REL or RLY, AOUT, UDIM);
// the dimmers, DSI and professional models carry none. None begins with W.
inline constexpr const char* UniversalDimmer4 = "UDIM4";
inline constexpr const char* DinRailDimmer4 = "DDIM4";
inline constexpr const char* DinRailDimmer4Twin = "DDIM4T";
inline constexpr const char* DinRailDimmer8 = "DDIM8";
inline constexpr const char* DinRailDimmer8Twin = "DDIM8T";
inline constexpr const char* DinRailAnalogue4 = "AOUT4";
inline constexpr const char* DinRailDsiDimmer8 = "DSIDIM8";
inline constexpr const char* ProfessionalDimmer1 = "PDIM1";
inline constexpr const char* ProfessionalDimmer2 = "PDIM2";
inline constexpr const char* ProfessionalDimmer4 = "PDIM4";
inline constexpr const char* DinRailRelay4 = "REL4";
inline constexpr const char* DinRailRelay8 = "RLY8";
inline constexpr const char* DinRailRelay8Extra = "RLY8X";
inline constexpr const char* DinRailRelay8Linear = "RLY8L";
inline constexpr const char* DinRailRelay12 = "REL12";
inline constexpr const char* DinRailRelay4Variant = "REL4V";
// Marshalling boxes: analogue and DSI outputs under two codes each, relays under one.
inline constexpr const char* MarshallingBoxAnalogue = "MBAOUT9";
inline constexpr const char* MarshallingBoxAnalogueB = "MBAOUT9B";
inline constexpr const char* MarshallingBoxDsi = "MBDSI9";
inline constexpr const char* MarshallingBoxDsiB = "MBDSI9B";
inline constexpr const char* MarshallingBoxRelay = "MBREL9";
inline constexpr std::array<const char*, 2> MarshallingBoxAnalogueCodes = {MarshallingBoxAnalogue,
                                                                           MarshallingBoxAnalogueB};
inline constexpr std::array<const char*, 2> MarshallingBoxDsiCodes = {MarshallingBoxDsi,
                                                                      MarshallingBoxDsiB};

// Every output code, with the identify-refusing fragment it carries (empty for none).
struct TOutputCode {
  const char* Code;
  const char* NoIdentifyFragment;
};
inline constexpr std::array<TOutputCode, 21> OutputCodes = {{
    {UniversalDimmer4, "UDIM"},       {DinRailDimmer4, ""},
    {DinRailDimmer4Twin, ""},         {DinRailDimmer8, ""},
    {DinRailDimmer8Twin, ""},         {DinRailAnalogue4, "AOUT"},
    {DinRailDsiDimmer8, ""},          {ProfessionalDimmer1, ""},
    {ProfessionalDimmer2, ""},        {ProfessionalDimmer4, ""},
    {DinRailRelay4, "REL"},           {DinRailRelay8, "RLY"},
    {DinRailRelay8Extra, "RLY"},      {DinRailRelay8Linear, "RLY"},
    {DinRailRelay12, "REL"},          {DinRailRelay4Variant, "REL"},
    {MarshallingBoxAnalogue, "AOUT"}, {MarshallingBoxAnalogueB, "AOUT"},
    {MarshallingBoxDsi, ""},          {MarshallingBoxDsiB, ""},
    {MarshallingBoxRelay, "REL"},
}};

// DMX dimmers and first-generation output units. One DMX code for both firmware tiers; the
// first-generation relay and analogue-output models carry the fragment of units that do not
// answer identify (REL, AOUT), the DMX dimmer and the first-generation dimmer none.
inline constexpr const char* DmxDimmer12 = "DMXDIM12";
inline constexpr const char* FirstGenRelay1 = "FGREL1";
inline constexpr const char* FirstGenRelay2 = "FGREL2";
inline constexpr const char* FirstGenRelay4 = "FGREL4";
inline constexpr const char* FirstGenDimmer4 = "FGDIM4";
inline constexpr const char* FirstGenAnalogueOutput4 = "FGAOUT4";
inline constexpr std::array<TOutputCode, 6> DmxAndFirstGenerationCodes = {{
    {DmxDimmer12, ""},
    {FirstGenRelay1, "REL"},
    {FirstGenRelay2, "REL"},
    {FirstGenRelay4, "REL"},
    {FirstGenDimmer4, ""},
    {FirstGenAnalogueOutput4, "AOUT"},
}};

// Wireless key units: one code per channel variant of each family, registered once per
// firmware tier, and one per plus-remote twin. Like every wireless code each begins with W;
// none carries a fragment of a unit that does not answer identify (so no relay variant
// carries "REL" or "RLY"). Each list is in the order the family registers: 2-key dimmer and
// relay, then for each larger size single dimmer, dual dimmer, single relay, dual relay.
inline constexpr std::array<const char*, 10> SorrelOctaCodes = {
    "WKO2D1", "WKO2R1", "WKO4D1", "WKO4D2", "WKO4R1",
    "WKO4R2", "WKO8D1", "WKO8D2", "WKO8R1", "WKO8R2"};
inline constexpr std::array<const char*, 10> SorrelHexaCodes = {
    "WKH2D1", "WKH2R1", "WKH4D1", "WKH4D2", "WKH4R1",
    "WKH4R2", "WKH6D1", "WKH6D2", "WKH6R1", "WKH6R2"};
inline constexpr std::array<const char*, 2> SorrelDuoCodes = {"WKD2D1", "WKD2R1"};
inline constexpr std::array<const char*, 10> SorrelHexaPlusRemoteCodes = {
    "WKH2D1P", "WKH2R1P", "WKH4D1P", "WKH4D2P", "WKH4R1P",
    "WKH4R2P", "WKH6D1P", "WKH6D2P", "WKH6R1P", "WKH6R2P"};
inline constexpr std::array<const char*, 2> SorrelDuoPlusRemoteCodes = {"WKD2D1P", "WKD2R1P"};

}  // namespace UnitCodes
