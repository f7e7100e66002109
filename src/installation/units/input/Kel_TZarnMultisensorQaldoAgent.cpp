/*
 * Carries a multisensor's settings between the unit object and a set of named gateway attributes,
 * and fetches live light and potentiometer values on request. Initialise creates the attributes.
 * After that, CopyGatewayAttributesToEntity turns their numbers into keys, blocks, groups and enum
 * values on the unit, and CopyEntityToGatewayAttributes does the reverse, so a change to one copy
 * nearly always needs its mirror in the other. Both run the inherited copy first and share the
 * Read and Write helpers for light target, occupancy and power-up states. LoadWith diverts the two
 * live verbs to their own readers and leaves other requests to the inherited load.
 */
#include "installation/units/input/Kel_TZarnMultisensorQaldoAgent.h"

#include <array>

#include "installation/units/input/TUpdateBracket.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/units/UnitParameters.h"
#include "installation/units/UnitRegistrations.h"
#include "kel_common/Kel_BusValues.h"
#include "kel_common/Kel_Maths.h"
#include "kel_common/Kel_Strings.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "installation/entity/ZarnAgentCommands.h"
#include "qaldo/commands/TqdcGet.h"

namespace {

// The time the unit gets to bring its parameters up to date before a live light reading.
constexpr uint32_t AmbientLightSyncTimeOut = 4000;
// Limits each single live get, and also the parameter sync that precedes the potentiometer
// readings.
constexpr uint32_t LiveReadTimeOut = 2000;
// The power-up levels of the light-level and occupancy functions in the "LightLevel" table.
constexpr int LightLevelPowerUpItem = 8;
constexpr int OccupancyPowerUpItem = 9;
// A broadcast is read as on for these values and always written as 4.
constexpr int32_t BroadcastOnValue = 4;

// A null key becomes -1, which KeyOfIndex turns back into null, so "no key" survives a write
// followed by a read.
int32_t KeyIndex(TCoreKeyInputUnit* unit, TInputKey* key) {
  return key ? unit->InputKeys->IndexOf(key) : -1;
}

// None outside the keys, -1 and the largest index among them.
TInputKey* KeyOfIndex(TCoreKeyInputUnit* unit, int32_t index) {
  // Stored indexes start at 0 while KeyByNumber counts from 1. With four keys, index 3 asks for
  // key number 4, and index 4 already yields null.
  if (index < 0 || index >= unit->InputKeys->GetCount()) return nullptr;
  return unit->InputKeys->KeyByNumber(index + 1);
}

int32_t NumberOf(TZarnGroup* group) { return TZarnUnitQaldoAgent::GroupAddressOrUnused(group); }

}  // namespace

// The inherited call has to come first: InfraRedBank gets its range at the end of this method but
// is not created here.
void TZarnMultisensorQaldoAgent::Initialise() {
  inherited::Initialise();
  // Both helpers hang the new attribute on Attributes() under the given name. Active defaults to
  // true, and only the two calibration attributes pass false.
  auto integer = [this](const char* name, bool active = true) {
    return New<TIntegerQaldoAttribute>(Attributes(), name, "", active);
  };
  auto boolean = [this](const char* name, bool active = true) {
    return New<TBooleanQaldoAttribute>(Attributes(), name, "", active);
  };
  PIRLightMovement = integer("PIRLightMovement");
  PIRDarkMovement = integer("PIRDarkMovement");
  PIRDark = integer("PIRDark");
  DisableIR = boolean("DisableIR");
  IRBankKeyOffset = integer("IRBankKeyOffset");
  CorridorLinkOfficeBlock = integer("CorridorLinkOfficeBlock");
  CorridorLinkBlock = integer("CorridorLinkBlock");
  CorridorLinkActive = boolean("CorridorLinkActive");
  BroadcastBlock = integer("BroadcastBlock");
  BroadcastActive = integer("BroadcastActive");
  IndicatorControl = integer("IndicatorControl");
  PECTargetLux = integer("PECTargetLux");
  PECMarginLux = integer("PECMarginLux");
  PECScaleFactor = integer("PECScaleFactor");
  BlockGroupLogic = New<TBooleanArrayQaldoAttribute>(Attributes(), "BlockGroupLogic", "", true);
  BlockBankSwitchActive =
      New<TBooleanArrayQaldoAttribute>(Attributes(), "BlockBankSwitchActive", "", true);
  PIREnablerGroup = integer("PIREnablerGroup");
  PECEnablerGroup = integer("PECEnablerGroup");
  SingleJoinEnablerGroup = integer("SingleJoinEnablerGroup");
  DualJoinEnablerGroup = integer("DualJoinEnablerGroup");
  CorridorLinkEnablerGroup = integer("CorridorLinkEnablerGroup");
  SingleJoinEnablerControlGroup = integer("SingleJoinEnablerControlGroup");
  DualJoinEnablerControlGroup = integer("DualJoinEnablerControlGroup");
  PECFunctionBlock = integer("PECFunctionBlock");
  PECFunctionActive = boolean("PECFunctionActive");
  PECFunctionIRKey = integer("PECFunctionIRKey");
  PECFunctionIRActive = boolean("PECFunctionIRActive");
  PIRFunctionIRKey = integer("PIRFunctionIRKey");
  PIRFunctionIRActive = boolean("PIRFunctionIRActive");
  PECLevelStore = boolean("PECLevelStore");
  PIRLevelStore = boolean("PIRLevelStore");
  PECEnablerGroupLogic = boolean("PECEnablerGroupLogic");
  PIREnablerGroupLogic = boolean("PIREnablerGroupLogic");
  // Never filled, so never written.
  PECCalibrationFactor = integer("PECCalibrationFactor", false);
  PECCalibrationNegative = boolean("PECCalibrationNegative", false);
  PotentiometerAFunction = integer("PotentiometerAFunction");
  PotentiometerBFunction = integer("PotentiometerBFunction");
  PotentiometerATimerBlock = integer("PotentiometerATimerBlock");
  PotentiometerBTimerBlock = integer("PotentiometerBTimerBlock");
  // Block and key indexes are -1 for none; the codes are those of their tables.
  SetParameterRanges({-1, zarn_agent::UnitByteMax}, IRBankKeyOffset, CorridorLinkOfficeBlock,
                     CorridorLinkBlock, BroadcastBlock, PECFunctionBlock, PECFunctionIRKey,
                     PIRFunctionIRKey, PotentiometerATimerBlock, PotentiometerBTimerBlock);
  SetParameterRange(IndicatorControl, {icNoneA, icNoneB});
  SetParameterRanges({ptUnused, ptPIRSensitivity}, PotentiometerAFunction, PotentiometerBFunction);
  SetParameterRange(InfraRedBank, {irMBankAB, irMBankGH});
}

// The methods that touch the unit get it here, so a Target of another class is caught before any
// setting is copied. A null Target fails the assertion too, because dynamic_cast hands null
// through.
TZarnMultisensorUnit* TZarnMultisensorQaldoAgent::GetMultisensorUnit() {
  auto* unit = dynamic_cast<TZarnMultisensorUnit*>(Target);
  KEL_ASSERT(unit, "KeshObject is not TZarnMultisensorUnit");
  return unit;
}

// --- live reads

void TZarnMultisensorQaldoAgent::LoadWith(const TRequestList& requests) {
  // A live request is answered by itself: the return keeps the inherited load from running as
  // well. The tests are made in order, so a list holding both verbs is served by the ambient light
  // branch.
  if (HasRequest(AmbientLightVerb, requests)) {
    ReadAmbientLight();
    return;
  }
  if (HasRequest(PotentiometersVerb, requests)) {
    ReadPotentiometers();
    return;
  }
  inherited::LoadWith(requests);
}

int32_t TZarnMultisensorQaldoAgent::ReadLiveValue(const std::string& name, int32_t def,
                                                  uint32_t timeOut) {
  auto get = MakeCommand<TqdcGet>(GetCommunicator());
  get->Target = GetMultisensorUnit()->GetObjectPath();
  get->Parameter = name;
  get->TimeOut = timeOut;
  get->Execute();
  // The initial 0 never reaches the caller, since a reply that does not parse gives def instead.
  // With def -1, a reply of " 412 " is trimmed and returns 412, while "n/a" returns -1.
  int value = 0;
  return TryStrToInt(Trim(get->Value), value) ? value : def;
}

// Keeps two outcomes apart: -1 means the command went through but its reply was no integer, -3
// (ReadFailed) means the command threw. Because the exception ends here, a caller can store the
// result directly.
int32_t TZarnMultisensorQaldoAgent::LiveValueOrFailed(const std::string& name) {
  try {
    return ReadLiveValue(name, -1, LiveReadTimeOut);
  } catch (const std::exception&) {
    return ReadFailed;
  }
}

void TZarnMultisensorQaldoAgent::ReadAmbientLight() {
  TZarnMultisensorUnit* unit = GetMultisensorUnit();
  try {
    ParameterSync(AmbientLightSyncTimeOut);
  } catch (const std::exception&) {
    // After a failed sync the light level is not requested at all; the reading is marked -3 and
    // the exception goes no further.
    unit->LightLevelAmbientLux->SetValue(ReadFailed);
    return;
  }
  SetLiveReading(unit->LightLevelAmbientLux, LiveValueOrFailed("LightLevel"));
}

void TZarnMultisensorQaldoAgent::ReadPotentiometers() {
  TZarnMultisensorUnit* unit = GetMultisensorUnit();
  try {
    ParameterSync(LiveReadTimeOut);
  } catch (const std::exception&) {}
  // The two gets fail independently, so A can show -3 while B holds a good position. They are made
  // even when the sync above threw.
  unit->PotentiometerAReading->SetValue(LiveValueOrFailed("PotA"));
  unit->PotentiometerBReading->SetValue(LiveValueOrFailed("PotB"));
}

// --- light-level target and margin

void TZarnMultisensorQaldoAgent::ReadLightLevelTarget(TZarnMultisensorUnit* unit) {
  // Both numbers are codes, not lux. Only the target is converted to lux; the margin leaves here
  // as a percentage, worked out differently for each kind of scale.
  const int32_t target = PECTargetLux->GetValue();
  const int32_t margin = PECMarginLux->GetValue();
  unit->SetLightLevelTargetLux(unit->LuxCodeToLuxOfScale(target));
  // On the two-range scale the margin's low byte is a code of its own, independent of the target.
  // On other scales it is a share of the target code: margin 30 with target 200 gives 15 percent.
  // The cast matters, as the integer division 30 / 200 would give 0, and a target of 0 yields 0
  // percent instead of a division by zero.
  if (unit->LuxScale() == lsTwoRange)
    unit->SetLightLevelMarginPerc(Scale28ToPercent(margin & 0xFF));
  else
    unit->SetLightLevelMarginPerc(
        target != 0 ? kel::Round(static_cast<double>(margin) / target * 100) : 0);
}

void TZarnMultisensorQaldoAgent::WriteLightLevelTarget(TZarnMultisensorUnit* unit) {
  // The masked code is kept in a local because the margin below is computed from it, just as
  // ReadLightLevelTarget divides by the stored code. Target 200 with 15 percent stores margin 30,
  // which reads back as 15. Small codes lose precision: target 10 with 12 percent gives 1.2,
  // stored as 1 and read back as 10 percent.
  const int32_t target = unit->LuxToLuxCodeOfScale(unit->GetLightLevelTargetLux()) & 0xFF;
  PECTargetLux->SetValue(target);
  // The margin is kept in the code units of the target just written.
  if (unit->LuxScale() == lsTwoRange)
    PECMarginLux->SetValue(PercentToScale28(unit->GetLightLevelMarginPerc()) & 0xFF);
  else
    PECMarginLux->SetValue(kel::Round(unit->GetLightLevelMarginPerc() / 100.0 * target));
}

// --- occupancy flags

void TZarnMultisensorQaldoAgent::ReadOccupancy(TZarnMultisensorUnit* unit) {
  // Bit i of every mask stands for the key at index i, so the occupancy records must match the
  // keys one for one.
  KEL_ASSERT(unit->OccupancyKeys->GetCount() == unit->InputKeys->GetCount(),
             "Multisensor Agent : Key mismatch");
  const int32_t light = PIRLightMovement->GetValue();
  const int32_t dark = PIRDarkMovement->GetValue();
  const int32_t sunset = PIRDark->GetValue();
  // At most 31 keys are covered, bits 0 to 30, which keeps the sign bit of the int32_t masks out
  // of use.
  for (int i = 0; i < unit->OccupancyKeys->GetCount() && i < 31; ++i) {
    TInputKeyOccupancy* record = unit->OccupancyKeys->OccupancyAt(i);
    // The shift brings key i's bit down to position 0. A light mask of 5, binary 101, sets the
    // flag for keys 0 and 2 and clears it for key 1.
    record->SetLightAndMovement((light >> i) & 1);
    record->SetDarkAndMovement((dark >> i) & 1);
    record->SetSunset((sunset >> i) & 1);
  }
}

void TZarnMultisensorQaldoAgent::WriteOccupancy(TZarnMultisensorUnit* unit) {
  KEL_ASSERT(unit->OccupancyKeys->GetCount() == unit->InputKeys->GetCount(),
             "Multisensor Agent : Key mismatch");
  // The masks start from zero and do not build on the attributes' old values, so a flag cleared on
  // the unit also clears its bit. Flags on keys 0 and 3 give 1 | 8 = 9.
  int32_t light = 0, dark = 0, sunset = 0;
  // The limit must stay equal to the one in ReadOccupancy; shifting 1 by 31 would reach the sign
  // bit.
  for (int i = 0; i < unit->OccupancyKeys->GetCount() && i < 31; ++i) {
    TInputKeyOccupancy* record = unit->OccupancyKeys->OccupancyAt(i);
    if (record->GetLightAndMovement()) light |= 1 << i;
    if (record->GetDarkAndMovement()) dark |= 1 << i;
    if (record->GetSunset()) sunset |= 1 << i;
  }
  PIRLightMovement->SetValue(light);
  PIRDarkMovement->SetValue(dark);
  PIRDark->SetValue(sunset);
}

// --- power-up states

void TZarnMultisensorQaldoAgent::ReadPowerUpStates(TZarnMultisensorUnit* unit) {
  // The store flag takes precedence, and the level counts only when it is off. Exactly 255 means
  // enabled; any other level, 254 included, reads as disabled.
  auto state = [this](TBooleanQaldoAttribute* store, int item) {
    if (store->GetValue()) return pfRestore;
    return LightLevel->GetItem(item, 0) == 255 ? pfEnabled : pfDisabled;
  };
  unit->SetPowerUpLightLevelState(state(PECLevelStore, LightLevelPowerUpItem));
  unit->SetPowerUpOccupancyState(state(PIRLevelStore, OccupancyPowerUpItem));
}

void TZarnMultisensorQaldoAgent::WritePowerUpStates(TZarnMultisensorUnit* unit) {
  // With pfRestore the table item keeps whatever it holds, because ReadPowerUpStates does not look
  // at the level while the store flag is set. Otherwise the flag is cleared and the item becomes
  // 255 or 0, the values the reader tells apart.
  auto write = [this](TZarnMultisensorPowerUpState state, TBooleanQaldoAttribute* store, int item) {
    store->SetValue(state == pfRestore);
    if (state != pfRestore) LightLevel->SetItem(item, state == pfEnabled ? 255 : 0);
  };
  write(unit->GetPowerUpLightLevelState(), PECLevelStore, LightLevelPowerUpItem);
  write(unit->GetPowerUpOccupancyState(), PIRLevelStore, OccupancyPowerUpItem);
}

// --- the copies

void TZarnMultisensorQaldoAgent::CopyGatewayAttributesToEntity() {
  inherited::CopyGatewayAttributesToEntity();
  TZarnMultisensorUnit* unit = GetMultisensorUnit();
  // Has to be a named local so that it lives until the end of the method and spans all the setters
  // below; an unnamed temporary would be gone after this statement.
  TUpdateBracket update(unit);
  // DisableIR overrides the stored bank, which is converted only when infrared is not disabled.
  unit->SetInfraredBankM(DisableIR->GetValue()
                             ? irMBankNone
                             : ToZarnMultisensorInfraredBank(InfraRedBank->GetValue()));
  unit->SetInfraredKeyOffset(KeyOfIndex(unit, IRBankKeyOffset->GetValue()));
  unit->SetCorridorLinkGroup(FindPrimaryApplicationGroup(unit, CorridorLinkEnablerGroup));
  unit->SetCorridorLinkOfficeBlock(unit->BlockAt(CorridorLinkOfficeBlock->GetValue()));
  unit->SetCorridorLinkCorridorBlock(unit->BlockAt(CorridorLinkBlock->GetValue()));
  unit->SetCorridorLinkActive(CorridorLinkActive->GetValue());
  // The timers were just read from the unit: the broadcast raised none of them.
  unit->ForgetBroadcastRaisedBlock();
  unit->SetLightLevelBroadcastBlock(unit->BlockAt(BroadcastBlock->GetValue()));
  // The exact number is not kept on the unit. A stored 2 reads as on and is written back as 4; 0
  // and 7 both read as off and go back as 0.
  const int32_t broadcast = BroadcastActive->GetValue();
  unit->SetLightLevelBroadcastActive(broadcast >= 1 && broadcast <= 6);
  unit->SetIndicatorControl(ToZarnMultisensorIndicatorControl(IndicatorControl->GetValue()));
  unit->SetLightLevelScale(PECScaleFactor->GetValue());
  ReadLightLevelTarget(unit);
  // One index b serves the bank switches and the two attribute lists kept per block, so the counts
  // have to agree.
  KEL_ASSERT(unit->LightLevelBanks->GetCount() == unit->Blocks->GetCount(),
             "Multisensor Agent : Block mismatch");
  for (int b = 0; b < unit->LightLevelBanks->GetCount(); ++b) {
    TInputBlockBankSwitch* bankSwitch = unit->LightLevelBanks->BankSwitchAt(b);
    // The second argument is the fallback: a block for which the list has no item gets true for
    // both settings.
    bankSwitch->SetSwitchActive(BlockBankSwitchActive->GetItem(b, true));
    bankSwitch->SetEnableGroupOff(BlockGroupLogic->GetItem(b, true));
  }
  unit->SetLightLevelMaintBlock(unit->BlockAt(PECFunctionBlock->GetValue()));
  unit->SetLightLevelMaintEnableGroup(FindPrimaryApplicationGroup(unit, PECEnablerGroup));
  unit->SetLightLevelMaintEnableGroupOff(PECEnablerGroupLogic->GetValue());
  unit->SetLightLevelMaintActive(PECFunctionActive->GetValue());
  ReadOccupancy(unit);
  unit->SetOccupancyEnableGroup(FindPrimaryApplicationGroup(unit, PIREnablerGroup));
  unit->SetOccupancyEnableGroupOff(PIREnablerGroupLogic->GetValue());
  unit->SetInfraredLightLevelKey(KeyOfIndex(unit, PECFunctionIRKey->GetValue()));
  unit->SetInfraredLightLevelActive(PECFunctionIRActive->GetValue());
  unit->SetInfraredOccupancyKey(KeyOfIndex(unit, PIRFunctionIRKey->GetValue()));
  unit->SetInfraredOccupancyActive(PIRFunctionIRActive->GetValue());
  unit->SetPotentiometerAFunction(ToZarnPotentiometerFunction(PotentiometerAFunction->GetValue()));
  unit->SetPotentiometerABlock(unit->BlockAt(PotentiometerATimerBlock->GetValue()));
  unit->SetPotentiometerBFunction(ToZarnPotentiometerFunction(PotentiometerBFunction->GetValue()));
  unit->SetPotentiometerBBlock(unit->BlockAt(PotentiometerBTimerBlock->GetValue()));
  ReadPowerUpStates(unit);
}

void TZarnMultisensorQaldoAgent::CopyEntityToGatewayAttributes() {
  inherited::CopyEntityToGatewayAttributes();
  TZarnMultisensorUnit* unit = GetMultisensorUnit();
  // InfraRedBank is an inherited attribute, so it is set after the inherited copy to make the
  // multisensor's own bank value the one that stands.
  InfraRedBank->SetValue(ZarnMultisensorInfraredBankToInt(unit->GetInfraredBankM()));
  // The copy to the unit ignores these four groups, so there is nothing to write back. Each save
  // marks them unused, whatever was loaded before.
  for (TIntegerQaldoAttribute* join : {SingleJoinEnablerGroup, DualJoinEnablerGroup,
                                       SingleJoinEnablerControlGroup, DualJoinEnablerControlGroup})
    join->SetValue(UnusedGroupNumber);
  // Derived from the same unit property as InfraRedBank above, so the two cannot disagree after a
  // write. This flag is the one the read copy tests first.
  DisableIR->SetValue(unit->GetInfraredBankM() == irMBankNone);
  IRBankKeyOffset->SetValue(KeyIndex(unit, unit->GetInfraredKeyOffset()));
  CorridorLinkEnablerGroup->SetValue(NumberOf(unit->GetCorridorLinkGroup()));
  CorridorLinkOfficeBlock->SetValue(unit->BlockIndex(unit->GetCorridorLinkOfficeBlock()));
  CorridorLinkBlock->SetValue(unit->BlockIndex(unit->GetCorridorLinkCorridorBlock()));
  CorridorLinkActive->SetValue(unit->GetCorridorLinkActive());
  BroadcastBlock->SetValue(unit->BlockIndex(unit->GetLightLevelBroadcastBlock()));
  BroadcastActive->SetValue(unit->GetLightLevelBroadcastActive() ? BroadcastOnValue : 0);
  IndicatorControl->SetValue(ZarnMultisensorIndicatorControlToInt(unit->GetIndicatorControl()));
  PECScaleFactor->SetValue(unit->GetLightLevelScale());
  WriteLightLevelTarget(unit);
  KEL_ASSERT(unit->LightLevelBanks->GetCount() == unit->Blocks->GetCount(),
             "Multisensor Agent : Block mismatch");
  // Filled in block order from empty lists, so item b belongs to block b, the index the read copy
  // uses.
  TBooleanArray groupLogic, switchActive;
  for (int b = 0; b < unit->LightLevelBanks->GetCount(); ++b) {
    TInputBlockBankSwitch* bankSwitch = unit->LightLevelBanks->BankSwitchAt(b);
    groupLogic.push_back(bankSwitch->GetEnableGroupOff());
    switchActive.push_back(bankSwitch->GetSwitchActive());
  }
  BlockGroupLogic->SetItems(groupLogic);
  BlockBankSwitchActive->SetItems(switchActive);
  PECFunctionBlock->SetValue(unit->BlockIndex(unit->GetLightLevelMaintBlock()));
  PECEnablerGroup->SetValue(NumberOf(unit->GetLightLevelMaintEnableGroup()));
  PECEnablerGroupLogic->SetValue(unit->GetLightLevelMaintEnableGroupOff());
  PECFunctionActive->SetValue(unit->GetLightLevelMaintActive());
  WriteOccupancy(unit);
  PIREnablerGroup->SetValue(NumberOf(unit->GetOccupancyEnableGroup()));
  PIREnablerGroupLogic->SetValue(unit->GetOccupancyEnableGroupOff());
  PECFunctionIRKey->SetValue(KeyIndex(unit, unit->GetInfraredLightLevelKey()));
  PECFunctionIRActive->SetValue(unit->GetInfraredLightLevelActive());
  PIRFunctionIRKey->SetValue(KeyIndex(unit, unit->GetInfraredOccupancyKey()));
  PIRFunctionIRActive->SetValue(unit->GetInfraredOccupancyActive());
  PotentiometerAFunction->SetValue(
      ZarnPotentiometerFunctionToInt(unit->GetPotentiometerAFunction()));
  PotentiometerBFunction->SetValue(
      ZarnPotentiometerFunctionToInt(unit->GetPotentiometerBFunction()));
  PotentiometerATimerBlock->SetValue(unit->BlockIndex(unit->GetPotentiometerABlock()));
  PotentiometerBTimerBlock->SetValue(unit->BlockIndex(unit->GetPotentiometerBBlock()));
  WritePowerUpStates(unit);
}

// --- module

void InitialiseMultisensorAgents() {
  // The factory must exist before this runs; it is not created here.
  TQaldoAgentFactory* factory = QaldoAgentFactory();
  KEL_ASSERT(factory, "The gateway client's agent factory has not been made");
  factory->RegisterAgent(TMultisensorUnit8::StaticClass(),
                         TZarnMultisensorQaldoAgent::StaticClass());
}

void FinaliseMultisensorAgents() {
  TQaldoAgentFactory* factory = QaldoAgentFactory();
  // Unlike the start, the end accepts a missing factory and then has nothing to take out.
  if (!factory) return;
  FreeRegistrationsWhere(factory, [](TKeshAgentRegistration* registration) {
    // Matches on the agent class, not the unit class, so a further model bound to this agent at
    // the start would be taken out here without a change.
    return registration->AgentClass == TZarnMultisensorQaldoAgent::StaticClass();
  });
}
