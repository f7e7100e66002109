/*
 * Names the two application types and converts stored integers to them, refusing unknown values
 * instead of substituting a default.
 */
#include "installation/units/wireless/Kel_TWirelessCommon.h"

#include "kel_common/Kel_Exception.h"

const TEnumTypeInfo TWirelessUnitApplicationTypeInfo{{"uapPrimary", "uapSecondary"}};

TWirelessUnitApplicationType IntegerToWirelessUnitApplicationType(int32_t value) {
  KEL_ASSERT(value == uapPrimary || value == uapSecondary,
             "WirelessUnitApplicationType : invalid range");
  return static_cast<TWirelessUnitApplicationType>(value);
}
