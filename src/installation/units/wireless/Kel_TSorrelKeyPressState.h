// The six key-press states a wireless key answers; a state's ordinal indexes a group's micro
// functions and a key's events everywhere.
#pragma once

#include <cstdint>

#include "keshxml/Kel_TEnumeratedTypeAttribute.h"

enum TSorrelKeyPressState : uint8_t {
  mkpsShortPress,
  mkpsShortRelease,
  mkpsLongPress,
  mkpsLongRelease,
  mkpsDoubleClick,
  mkpsExclusiveRelease
};
extern const TEnumTypeInfo TSorrelKeyPressStateInfo;
inline constexpr int SorrelKeyPressStateCount = 6;
