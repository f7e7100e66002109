/*
 * Carries the shared radio settings between the wireless unit model and the unit's programming
 * parameters. Initialise creates one parameter per setting, and the two copy methods move the
 * values in opposite directions after the inherited copy has run. The house code and repeater role
 * change form on the way; a changes-only write to the live unit also passes on the modified flags.
 * A new setting therefore needs an entry in Initialise, in both copies and in the list of pairs.
 */
#include "installation/units/wireless/Kel_TZarnWirelessUnitQaldoAgent.h"

#include <fmt/format.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "installation/entity/ZarnAgentSupport.h"
#include "installation/units/UnitParameters.h"
#include "kel_common/Kel_Maths.h"
#include "kel_common/Kel_Strings.h"

// Puts each digit pair in front of the earlier ones, so the bytes go out last first: 12345678
// becomes 0x78 0x56 0x34 0x12.
std::string HouseCodeToParameter(const std::string& text) {
  std::string result;
  for (size_t position : {0, 2, 4, 6}) {
    // An empty house code has no pairs to take and goes out as four 0x00 items.
    const std::string pair = position < text.size() ? text.substr(position, 2) : std::string("00");
    result = "0x" + pair + " " + result;
  }
  return Trim(result);
}

// Reads items 3 down to 0, undoing the reversal: 0x78 0x56 0x34 0x12 gives 12345678. A missing
// item counts as 0, so the result has at least eight digits and an empty house code comes back
// from the unit as 00000000.
std::string HouseCodeFromParameter(const std::string& text) {
  const std::vector<int32_t> items = zarn_agent::ReadParameterNumbers("HouseCode", text);
  std::string result;
  for (int index : {3, 2, 1, 0}) result += fmt::format("{:02X}", IntArrayItemDef(items, index, 0));
  return result;
}

void TZarnWirelessUnitQaldoAgent::Initialise() {
  inherited::Initialise();
  HouseCode = New<TQaldoAttribute>(Attributes(), "HouseCode", "", true);
  PropagateCollisions = New<TBooleanQaldoAttribute>(Attributes(), "PropagateCollisions", "", true);
  UseSecurity = New<TBooleanQaldoAttribute>(Attributes(), "UseSecurity", "", true);
  RepeatSALTransmission =
      New<TBooleanQaldoAttribute>(Attributes(), "RepeatSALTransmission", "", true);
  RepeaterKind = New<TIntegerQaldoAttribute>(Attributes(), "RepeaterKind", "", true);
  MaxTransmitAttempts = New<TIntegerQaldoAttribute>(Attributes(), "MaxTransmitAttempts", "", true);
  MaxAvoidanceCollisions =
      New<TIntegerQaldoAttribute>(Attributes(), "MaxAvoidanceCollisions", "", true);
  MaxPacketCollisions = New<TIntegerQaldoAttribute>(Attributes(), "MaxPacketCollisions", "", true);
  LockFlag = New<TIntegerQaldoAttribute>(Attributes(), "LockFlag", "", true);
  // A house code item that is no byte is refused as it comes: taken as nothing, it would be
  // written back as another installation's code and cut the unit off from its own.
  SetParameterRange(HouseCode, zarn_agent::UnitByte);
}

// A null Target fails the assertion too, since the cast then yields null.
TZarnWirelessUnit* TZarnWirelessUnitQaldoAgent::GetWirelessUnit() {
  auto* unit = dynamic_cast<TZarnWirelessUnit*>(Target);
  KEL_ASSERT(unit, "KeshObject is not TZarnWirelessUnit");
  return unit;
}

void TZarnWirelessUnitQaldoAgent::CopyGatewayAttributesToEntity() {
  TZarnWirelessUnit* unit = GetWirelessUnit();
  inherited::CopyGatewayAttributesToEntity();
  unit->SetHouseCode(HouseCodeFromParameter(HouseCode->GetAsString()));
  unit->SetPropagateCollisions(PropagateCollisions->GetValue());
  unit->SetUseSecurity(UseSecurity->GetValue());
  unit->SetRepeatSALTransmission(RepeatSALTransmission->GetValue());
  // A code outside 0..255 fails the conversion's assertion here, when the settings above are
  // already in the model.
  unit->SetRepeaterKind(CodeToWirelessRepeaterKind(RepeaterKind->GetValue()));
  unit->SetMaxTransmitAttempts(MaxTransmitAttempts->GetValue());
  unit->SetMaxAvoidanceCollisions(MaxAvoidanceCollisions->GetValue());
  unit->SetMaxPacketCollisions(MaxPacketCollisions->GetValue());
  // The parameter is a number but the model holds a boolean: 3 reads as locked and is written back
  // as 1.
  unit->SetLockFlag(LockFlag->GetValue() > 0);
}

void TZarnWirelessUnitQaldoAgent::CopyEntityToGatewayAttributes() {
  TZarnWirelessUnit* unit = GetWirelessUnit();
  inherited::CopyEntityToGatewayAttributes();
  HouseCode->SetAsString(HouseCodeToParameter(unit->GetHouseCode()));
  PropagateCollisions->SetValue(unit->GetPropagateCollisions());
  UseSecurity->SetValue(unit->GetUseSecurity());
  RepeatSALTransmission->SetValue(unit->GetRepeatSALTransmission());
  RepeaterKind->SetValue(WirelessRepeaterKindToCode(unit->GetRepeaterKind()));
  MaxTransmitAttempts->SetValue(unit->GetMaxTransmitAttempts());
  MaxAvoidanceCollisions->SetValue(unit->GetMaxAvoidanceCollisions());
  MaxPacketCollisions->SetValue(unit->GetMaxPacketCollisions());
  LockFlag->SetValue(unit->GetLockFlag() ? 1 : 0);
  // The values are complete at this point; a database copy or a full write needs no modified
  // flags.
  if (DatabaseFlag || !ChangesOnly) return;
  // Pairs a parameter with the model attribute it was filled from. A setting left out here would
  // still get its value above, but its modified flag would not be taken over.
  const std::pair<TCustomKeshAttribute*, TCustomKeshAttribute*> pairs[] = {
      {HouseCode, unit->HouseCode},
      {PropagateCollisions, unit->PropagateCollisions},
      {UseSecurity, unit->UseSecurity},
      {RepeatSALTransmission, unit->RepeatSALTransmission},
      {RepeaterKind, unit->RepeaterKind},
      {MaxTransmitAttempts, unit->MaxTransmitAttempts},
      {MaxAvoidanceCollisions, unit->MaxAvoidanceCollisions},
      {MaxPacketCollisions, unit->MaxPacketCollisions},
      {LockFlag, unit->LockFlag}};
  for (const auto& [parameter, source] : pairs) TakeModifiedFlag(parameter, {source});
}
