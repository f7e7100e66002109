// The radio settings every wireless unit shares: the house code of the radio installation,
// collision and security behaviour, repeated transmission, the repeater role, the transmit
// and collision limits and the lock flag. The wireless families derive from this model; no
// unit type is registered for it alone.
#pragma once

#include <cstdint>
#include <string>

#include "installation/entity/TZarnUnit.h"
#include "keshxml/Kel_TEnumeratedTypeAttribute.h"
#include "keshxml/Kel_TIntegerAttribute.h"
#include "keshxml/Kel_TStringAttribute.h"

enum TWirelessRepeaterKind : uint8_t {
  wrkNone = 0,
  wrkAutomaticType1 = 1,
  wrkMeshRepeaterNode = 2
};
extern const TEnumTypeInfo TWirelessRepeaterKindInfo;

// The unit's codes: wrkAutomaticType1 1, wrkMeshRepeaterNode 128, anything else 0.
int32_t WirelessRepeaterKindToCode(TWirelessRepeaterKind kind);
// 1 and 128 as above, any other code of 0..255 wrkNone; outside that the assertion
// "WirelessRepeaterKind : invalid range" fails.
TWirelessRepeaterKind CodeToWirelessRepeaterKind(int32_t code);

// The lock flag's class of its own; it behaves as any boolean attribute.
class TLockFlagBooleanAttribute : public TBooleanAttribute {
  KEL_CLASS(TLockFlagBooleanAttribute, TBooleanAttribute)
 public:
  using inherited::inherited;
};

class TZarnWirelessUnit : public TZarnUnit {
  KEL_CLASS(TZarnWirelessUnit, TZarnUnit)
 public:
  using inherited::inherited;
  // Empty, or eight upper-case hexadecimal digits: the four bytes of the code.
  TStringAttribute* HouseCode = nullptr;
  TBooleanAttribute* PropagateCollisions = nullptr;
  TBooleanAttribute* UseSecurity = nullptr;
  TBooleanAttribute* RepeatSALTransmission = nullptr;
  TEnumeratedTypeAttribute* RepeaterKind = nullptr;
  TIntegerAttribute* MaxTransmitAttempts = nullptr;
  TIntegerAttribute* MaxAvoidanceCollisions = nullptr;
  TIntegerAttribute* MaxPacketCollisions = nullptr;
  TLockFlagBooleanAttribute* LockFlag = nullptr;

  std::string GetHouseCode() { return HouseCode->GetAsString(); }
  // An empty text, or eight hexadecimal digits in any case (stored in upper case); anything
  // else is refused with a validation error, since the unit would receive it as it stands.
  void SetHouseCode(const std::string& text) { HouseCode->SetAsString(text); }
  bool GetPropagateCollisions() { return PropagateCollisions->GetValue(); }
  void SetPropagateCollisions(bool value) { PropagateCollisions->SetValue(value); }
  bool GetUseSecurity() { return UseSecurity->GetValue(); }
  void SetUseSecurity(bool value) { UseSecurity->SetValue(value); }
  bool GetRepeatSALTransmission() { return RepeatSALTransmission->GetValue(); }
  void SetRepeatSALTransmission(bool value) { RepeatSALTransmission->SetValue(value); }
  TWirelessRepeaterKind GetRepeaterKind() {
    return static_cast<TWirelessRepeaterKind>(RepeaterKind->GetValue());
  }
  void SetRepeaterKind(TWirelessRepeaterKind kind) { RepeaterKind->SetValue(kind); }
  int32_t GetMaxTransmitAttempts() { return MaxTransmitAttempts->GetValue(); }
  void SetMaxTransmitAttempts(int32_t value) { MaxTransmitAttempts->SetValue(value); }
  int32_t GetMaxAvoidanceCollisions() { return MaxAvoidanceCollisions->GetValue(); }
  void SetMaxAvoidanceCollisions(int32_t value) { MaxAvoidanceCollisions->SetValue(value); }
  int32_t GetMaxPacketCollisions() { return MaxPacketCollisions->GetValue(); }
  void SetMaxPacketCollisions(int32_t value) { MaxPacketCollisions->SetValue(value); }
  bool GetLockFlag() { return LockFlag->GetValue(); }
  void SetLockFlag(bool value) { LockFlag->SetValue(value); }

  // Whether RepeatSALTransmission applies to the model.
  virtual bool SupportsRepeatTransmission() { return true; }

 protected:
  void Initialise() override;
};
