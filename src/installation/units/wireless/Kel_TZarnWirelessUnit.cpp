/*
 * Builds the attributes for the shared radio settings and converts the repeater role between the
 * model's enumeration and the unit's numeric code. Initialise creates the attributes and hangs a
 * check on the house code; until it has run, the attribute pointers are null and the getters
 * cannot be used.
 */
#include "installation/units/wireless/Kel_TZarnWirelessUnit.h"

#include <cctype>

#include "kel_common/Kel_Strings.h"

// Names stand in the order of the enumeration values 0, 1 and 2, not of the unit's codes 0, 1 and
// 128.
const TEnumTypeInfo TWirelessRepeaterKindInfo{
    {"wrkNone", "wrkAutomaticType1", "wrkMeshRepeaterNode"}};

namespace {

constexpr int32_t AutomaticType1Code = 1;
constexpr int32_t MeshRepeaterNodeCode = 128;
constexpr size_t HouseCodeDigits = 8;

bool IsHouseCodeText(const std::string& text) {
  if (text.size() != HouseCodeDigits) return false;
  // The cast matters: isxdigit is undefined for a negative char other than EOF.
  for (char ch : text)
    if (!std::isxdigit(static_cast<unsigned char>(ch))) return false;
  return true;
}

}  // namespace

int32_t WirelessRepeaterKindToCode(TWirelessRepeaterKind kind) {
  switch (kind) {
    case wrkAutomaticType1: return AutomaticType1Code;
    case wrkMeshRepeaterNode: return MeshRepeaterNodeCode;
    default: return 0;
  }
}

// Not a full inverse: code 5 reads as wrkNone, which goes back out as 0.
TWirelessRepeaterKind CodeToWirelessRepeaterKind(int32_t code) {
  KEL_ASSERT(code >= 0 && code <= 255, "WirelessRepeaterKind : invalid range");
  if (code == AutomaticType1Code) return wrkAutomaticType1;
  if (code == MeshRepeaterNodeCode) return wrkMeshRepeaterNode;
  return wrkNone;
}

void TZarnWirelessUnit::Initialise() {
  inherited::Initialise();
  HouseCode = New<TStringAttribute>(Attributes(), "HouseCode");
  HouseCode->OnChanging = [](TKeshAttribute*, const std::string& old, std::string& value,
                             bool& allow) {
    if (!value.empty() && !IsHouseCodeText(value))
      throw MakeDialogException<EKeshAttributeValidationException>(
          "\"" + value + "\" is not a house code: eight hexadecimal digits are needed");
    // Upper case comes before the comparison, so ab12cd34 entered over a stored AB12CD34 counts as
    // no change.
    value = UpperCase(value);
    allow = value != old;
  };
  PropagateCollisions = New<TBooleanAttribute>(Attributes(), "PropagateCollisions");
  UseSecurity = New<TBooleanAttribute>(Attributes(), "UseSecurity");
  RepeatSALTransmission = New<TBooleanAttribute>(Attributes(), "RepeatSALTransmission");
  RepeaterKind =
      New<TEnumeratedTypeAttribute>(Attributes(), "RepeaterKind", &TWirelessRepeaterKindInfo);
  MaxTransmitAttempts = New<TIntegerAttribute>(Attributes(), "MaxTransmitAttempts");
  MaxAvoidanceCollisions = New<TIntegerAttribute>(Attributes(), "MaxAvoidanceCollisions");
  MaxPacketCollisions = New<TIntegerAttribute>(Attributes(), "MaxPacketCollisions");
  LockFlag = New<TLockFlagBooleanAttribute>(Attributes(), "LockFlag");
}
