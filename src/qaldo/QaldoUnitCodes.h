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
inline constexpr std::array<const char*, 4> FirstGenerationPcCodes = {PcSerial, PcSerialIsolated, PcUsb,
                                                                      PcEthernet};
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
inline constexpr std::array<const char*, 2> FurtherFourthGenerationPcCodes = {PcEthernet4, PcWebServer};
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
inline constexpr std::array<const char*, 3> GatewayWiredCodes = {GatewayWired, GatewayWiredFar, GatewayWiredPlus};
// The wireless side of the wireless gateway.
inline constexpr const char* GatewayWireless = "WGW";
inline constexpr const char* GatewayWirelessFar = "WGW_FAR";
inline constexpr const char* GatewayWirelessPlus = "WGW_PLUS";
inline constexpr const char* GatewayWirelessPlusFar = "WGW_PLUS_FAR";
// The two halves the gateway's models are registered under; the Plus codes are catalogue
// codes only.
inline constexpr std::array<const char*, 2> GatewayWirelessModelCodes = {GatewayWireless, GatewayWirelessFar};

// Every bridge and wireless gateway code.
inline constexpr std::array<const char*, 11> BridgeCodes = {
    BridgeV1,        BridgeV1Far,         BridgeV2,          BridgeV2Far,
    GatewayWired,    GatewayWiredFar,     GatewayWiredPlus,  GatewayWireless,
    GatewayWirelessFar, GatewayWirelessPlus, GatewayWirelessPlusFar};
// The halves from which a new network can be made: one of each kind.
inline constexpr std::array<const char*, 4> NetworkMakingCodes = {BridgeV1, BridgeV2, GatewayWired,
                                                                  GatewayWireless};

// Wireless remote controls whose identification asks for a serial number.
inline constexpr const char* RemoteFourKey = "WRC4";
inline constexpr const char* RemoteEightKey = "WRC8";
inline constexpr std::array<const char*, 2> SerialNumberCodes = {RemoteFourKey, RemoteEightKey};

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
    {RemoteFourKey, TUnitCodeKind::RemoteControl},
    {RemoteEightKey, TUnitCodeKind::RemoteControl},
    {AudioAmplifier, TUnitCodeKind::AudioAmplifier},
    {AudioAmplifierPlus, TUnitCodeKind::AudioAmplifier},
}};

}  // namespace UnitCodes
