// Unit type codes of the product range that the code base itself must recognise. They are
// ours, chosen once; the unit registrations, the simulator fixtures and the tests use these
// texts and no others. Wireless codes begin with W: the catalogue knows wireless units by it.
#pragma once

#include <array>

namespace UnitCodes {

// Network bridges, two generations, each a near and a far half.
inline constexpr const char* BridgeV1 = "NBV1";
inline constexpr const char* BridgeV1Far = "NBV1_FAR";
inline constexpr const char* BridgeV2 = "NBV2";
inline constexpr const char* BridgeV2Far = "NBV2_FAR";
// The wired side of the wireless gateway.
inline constexpr const char* GatewayWired = "GWW";
inline constexpr const char* GatewayWiredFar = "GWW_FAR";
inline constexpr const char* GatewayWiredPlus = "GWW_PLUS";
// The wireless side of the wireless gateway.
inline constexpr const char* GatewayWireless = "WGW";
inline constexpr const char* GatewayWirelessFar = "WGW_FAR";
inline constexpr const char* GatewayWirelessPlus = "WGW_PLUS";
inline constexpr const char* GatewayWirelessPlusFar = "WGW_PLUS_FAR";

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

// Fragments of the codes of units that do not answer the identify command: the PC
// interfaces, the bridges and wireless gateways, the relay and analogue-output units, the
// universal dimmer and one scene controller.
inline constexpr std::array<const char*, 11> NoIdentifyFragments = {
    "PC_", "NBV1", "NBV2", "GWW", "WGW", "REL", "RLY", "AOUT", "ANO", "UDIM", "SCNC"};

}  // namespace UnitCodes
