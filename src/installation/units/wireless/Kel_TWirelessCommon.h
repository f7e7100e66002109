// Which of a wireless unit's two applications a channel, key or block works in.
#pragma once

#include <cstdint>

#include "keshxml/Kel_TEnumeratedTypeAttribute.h"

enum TWirelessUnitApplicationType : uint8_t { uapPrimary = 0, uapSecondary = 1 };
extern const TEnumTypeInfo TWirelessUnitApplicationTypeInfo;

// 0 and 1 as they stand; any other value fails the assertion
// "WirelessUnitApplicationType : invalid range".
TWirelessUnitApplicationType IntegerToWirelessUnitApplicationType(int32_t value);
