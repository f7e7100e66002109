/*
 * Translates between the parameters of a unit, held as gateway attributes, and the properties of
 * the unit object. CopyGatewayAttributesToEntity carries values in and
 * CopyEntityToGatewayAttributes carries them out; each class runs its inherited part before adding
 * its own. List parameters are matched by position, item i belonging to block i or key i, so both
 * directions must keep the same order. Reading needs the unit's blocks and keys to exist already,
 * and fills the blocks before the keys are tied to them. Two values noted while reading,
 * LearnedFlagOriginal and LightLevelItemsRead, later shape what is written.
 */
#include "installation/units/input/TZarnKeyInputQaldoAgent.h"

#include <algorithm>
#include <array>

#include "installation/units/input/Kel_TKeyMicroFunctionGroup.h"
#include "installation/units/input/TClassicKeyUnits.h"
#include "installation/units/input/TUpdateBracket.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "installation/units/UnitRegistrations.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "installation/units/interface/TBridge.h"
#include "kel_common/Kel_Strings.h"
#include "installation/entity/ZarnCollections.h"

namespace {

// n times the text, each followed by a blank.
std::string Repeated(int n, const std::string& text) {
  // A zero or negative n gives an empty string, so a light level window at index 0 gets no filler
  // before it.
  std::string out;
  for (int i = 0; i < n; ++i) out += text + " ";
  return out;
}

}  // namespace

// --- TZarnLearnUnitQaldoAgent

void TZarnLearnUnitQaldoAgent::Initialise() {
  inherited::Initialise();
  LearnAnyApp = New<TBooleanQaldoAttribute>(Attributes(), "LearnAnyApp", "", true);
  LearnMode = New<TBooleanQaldoAttribute>(Attributes(), "LearnMode", "", true);
  LearnedFlag = New<TBooleanQaldoAttribute>(Attributes(), "LearnedFlag", "", true);
}

TZarnLearnUnit* TZarnLearnUnitQaldoAgent::GetLearnUnit() {
  // The cast gives null for a missing Target as well as for one of another class, so the one
  // assertion covers both.
  auto* unit = dynamic_cast<TZarnLearnUnit*>(Target);
  KEL_ASSERT(unit, "KeshObject is not TZarnLearnUnit");
  return unit;
}

void TZarnLearnUnitQaldoAgent::LoadWith(const TRequestList& requests) {
  inherited::LoadWith(requests);
  // The flag is read after the inherited load and only when its verb was requested, so other loads
  // do not pay for the extra read.
  if (HasRequest(LearnedFlagVerb, requests)) ReadLearnedFlag();
}

void TZarnLearnUnitQaldoAgent::ReadLearnedFlag() {
  TZarnLearnUnit* unit = GetLearnUnit();
  // The result goes straight to the unit, not through the LearnedFlag attribute, so the inversion
  // is done here: "0", with or without blanks around it, sets the flag, while "1" or an empty
  // answer clears it.
  WithProgramming(*this, {.Load = true},
                  [&] { unit->SetLearnedFlag(Trim(ReadParameter(false, "LearnedFlag")) == "0"); });
}

void TZarnLearnUnitQaldoAgent::CopyGatewayAttributesToEntity() {
  inherited::CopyGatewayAttributesToEntity();
  TZarnLearnUnit* unit = GetLearnUnit();
  // Without learn support the parameters say nothing about the unit, so its own learn settings are
  // left as they are.
  if (!unit->SupportsLearn()) return;
  // In this order: the unit ties the two learn settings together as they change.
  unit->SetLearnMode(!LearnMode->GetValue());
  unit->SetLearnAnyApplication(!LearnAnyApp->GetValue());
  unit->SetLearnedFlag(!LearnedFlag->GetValue());
  // Keeps the flag as it was read. CopyEntityToGatewayAttributes compares against it: a parameter
  // of false sets flag and original to true, and once the flag is cleared the parameter becomes
  // true and active. While the flag is still set, it stays inactive.
  unit->LearnedFlagOriginal->SetValue(unit->GetLearnedFlag());
}

void TZarnLearnUnitQaldoAgent::CopyEntityToGatewayAttributes() {
  inherited::CopyEntityToGatewayAttributes();
  TZarnLearnUnit* unit = GetLearnUnit();
  const bool supported = unit->SupportsLearn();
  // Active depends on the model alone here; the values below are filled in either way, so an
  // inactive attribute still shows the unit's state.
  LearnMode->Active = supported;
  LearnAnyApp->Active = supported;
  LearnMode->SetValue(!unit->GetLearnMode());
  LearnAnyApp->SetValue(!unit->GetLearnAnyApplication());
  LearnedFlag->SetValue(!unit->GetLearnedFlag());
  // Only to clear a flag the unit had set.
  LearnedFlag->Active = supported && !unit->GetLearnedFlag() && unit->GetLearnedFlagOriginal();
}

// --- TZarnInputUnitQaldoAgent

void TZarnInputUnitQaldoAgent::Initialise() {
  inherited::Initialise();
  AreaGroupAddress = New<TQaldoAttribute>(Attributes(), "AreaGroupAddress", "", true);
  StatusReportInterval =
      New<TIntegerQaldoAttribute>(Attributes(), "StatusReportInterval", "", true);
  SetParameterRange(AreaGroupAddress, zarn_agent::UnitByte);
  SetParameterRange(StatusReportInterval, zarn_agent::UnitWord);
}

TZarnInputUnit* TZarnInputUnitQaldoAgent::GetInputUnit() {
  auto* unit = dynamic_cast<TZarnInputUnit*>(Target);
  KEL_ASSERT(unit, "KeshObject is not TZarnInputUnit");
  return unit;
}

void TZarnInputUnitQaldoAgent::CopyGatewayAttributesToEntity() {
  inherited::CopyGatewayAttributesToEntity();
  TZarnInputUnit* unit = GetInputUnit();
  // The number is resolved to a group of the primary application, so the unit must have its
  // application before this step.
  unit->SetAreaGroup(FindPrimaryApplicationGroup(
      unit, {AreaGroupAddress, zarn_agent::ParameterNumberOr(AreaGroupAddress, 0)}));
  unit->SetStatusReportInterval(StatusReportInterval->GetValue());
}

void TZarnInputUnitQaldoAgent::CopyEntityToGatewayAttributes() {
  inherited::CopyEntityToGatewayAttributes();
  TZarnInputUnit* unit = GetInputUnit();
  TZarnGroup* area = unit->GetAreaGroup();
  // A unit without an area group is written as 0xFF, which is 255, the same number
  // ReassignAreaGroup uses for an absent group.
  AreaGroupAddress->SetAsString(area ? std::to_string(WrittenNumber(area)) : "0xFF");
  StatusReportInterval->SetValue(unit->GetStatusReportInterval());
}

// --- TCoreKeyInputQaldoAgent

void TCoreKeyInputQaldoAgent::Initialise() {
  inherited::Initialise();
  GroupAddress = New<TQaldoAttribute>(Attributes(), "GroupAddress", "", true);
  DebounceTime = New<TIntegerQaldoAttribute>(Attributes(), "DebounceTime", "", true);
  // The highest step is 63, and 63 x 16 ms = 1008 ms. This bounds the attribute itself; the
  // parameter range set further down applies the same limit to both times.
  DebounceTime->SetMax(dt1008MSecs);
  IndicatorBrightness = New<TQaldoAttribute>(Attributes(), "IndicatorBrightness", "", false);
  LongPressTime = New<TIntegerQaldoAttribute>(Attributes(), "LongPressTime", "", true);
  EEPROMLevelStore = New<TBooleanQaldoAttribute>(Attributes(), "EEPROMLevelStore", "", true);
  RampRate = New<TQaldoAttribute>(Attributes(), "RampRate", "", true);
  InfraRedBank = New<TIntegerQaldoAttribute>(Attributes(), "InfraRedBank", "", true);
  JPCommand = New<TQaldoAttribute>(Attributes(), "JPCommand", "", true);
  SRCommand = New<TQaldoAttribute>(Attributes(), "SRCommand", "", true);
  LPCommand = New<TQaldoAttribute>(Attributes(), "LPCommand", "", true);
  LRCommand = New<TQaldoAttribute>(Attributes(), "LRCommand", "", true);
  BlockAllocation = New<TIntArrayQaldoAttribute>(Attributes(), "BlockAllocation", "", true);
  IndicatorBlockAssignment =
      New<TIntArrayQaldoAttribute>(Attributes(), "IndicatorBlockAssignment", "", true);
  IndicatorFunction = New<TIntArrayQaldoAttribute>(Attributes(), "IndicatorFunction", "", true);
  LightIndex = New<TIntegerQaldoAttribute>(Attributes(), "LightIndex", "", true);
  LightLevel = New<TIntArrayQaldoAttribute>(Attributes(), "LightLevel", "", true);
  LightLevelStore1 = New<TQaldoAttribute>(Attributes(), "LightLevelStore1", "", true);
  LightLevelStore2 = New<TQaldoAttribute>(Attributes(), "LightLevelStore2", "", true);
  TimerHighByte = New<TQaldoAttribute>(Attributes(), "TimerHighByte", "", true);
  TimerLowByte = New<TQaldoAttribute>(Attributes(), "TimerLowByte", "", true);
  TimerExpiryCommand = New<TQaldoAttribute>(Attributes(), "TimerExpiryCommand", "", true);
  // Group numbers, micro functions, levels and timer bytes: a byte each. The unit keeps the
  // low eight bits of a timer's low byte and of a key's block allocation; a ramp rate of any
  // other number is the longest.
  SetParameterRanges(zarn_agent::UnitByte, GroupAddress, IndicatorBrightness, JPCommand, SRCommand,
                     LPCommand, LRCommand, LightLevelStore1, LightLevelStore2, TimerHighByte,
                     TimerExpiryCommand);
  SetParameterRanges(zarn_agent::EightBits, TimerLowByte, BlockAllocation);
  SetParameterRange(RampRate, zarn_agent::AnyNumber);
  // Both times are counted in the unit's 64 steps of 16 ms.
  SetParameterRanges({0, dt1008MSecs}, DebounceTime, LongPressTime);
  // The range is built on the conversion that ReadInfraredBank also uses, so the accepted bank
  // codes are defined in one switch.
  SetParameterRange(InfraRedBank, zarn_agent::ConvertedByte<InfraredBankFromParameter>);
}

TCoreKeyInputUnit* TCoreKeyInputQaldoAgent::GetCoreKeyUnit() {
  auto* unit = dynamic_cast<TCoreKeyInputUnit*>(Target);
  KEL_ASSERT(unit, "KeshObject is not TCoreKeyInputUnit");
  return unit;
}

// Must stay the inverse of InfraredBankToParameter: code 3 is read as irNone, and irNone is
// written back as 3. A code added to one switch has to be added to the other.
TZarnInfraredBank InfraredBankFromParameter(int32_t value) {
  switch (value) {
    case 0: return irBankA;
    case 1: return irBankB;
    case 2: return irBankC;
    case 3: return irNone;
    default: throw Exception("Invalid TZarnInfraredBank index");
  }
}

// Takes a plain integer, so a value outside the four banks reaches the default branch and throws
// instead of being written to the unit.
int32_t InfraredBankToParameter(int32_t ordinal) {
  switch (ordinal) {
    case irNone: return 3;
    case irBankA: return 0;
    case irBankB: return 1;
    case irBankC: return 2;
    default: throw Exception("Invalid TZarnInfraredBank value");
  }
}

void TCoreKeyInputQaldoAgent::ReadIndicatorBrightness(TCoreKeyInputUnit* unit) {
  // A blank text means the parameter is absent. The group, source and level are then reset
  // together, so nothing from an earlier read lingers.
  if (Trim(IndicatorBrightness->GetAsString()).empty()) {
    unit->SetIndicatorBrightnessGroup(nullptr);
    unit->SetIndicatorBrightnessSource(ibsExtraBlock);
    unit->SetIndicatorBrightnessLevel(ibl_0Percent);
    return;
  }
  unit->SetIndicatorBrightnessFromValue(
      zarn_agent::ParameterNumber(IndicatorBrightness, 0, zarn_agent::UnitByteMax));
  // The brightness group follows the block groups in GroupAddress: with 4 blocks, items 0 to 3
  // belong to the blocks and item 4 is this one. UnusedGroupNumber stands in when the list ends
  // earlier. CopyEntityToGatewayAttributes appends the group at the same place.
  unit->SetIndicatorBrightnessGroup(FindPrimaryApplicationGroup(
      unit, {GroupAddress,
             zarn_agent::ParameterItem(GroupAddress, unit->BlockCount(), UnusedGroupNumber)}));
}

void TCoreKeyInputQaldoAgent::ReadBlocks(TCoreKeyInputUnit* unit) {
  KEL_ASSERT(unit->Blocks->GetCount() == unit->BlockCount(),
             "ZarnUnit.BlockManager must be initialized prior to loading block information");
  using zarn_agent::ParameterItem;
  using zarn_agent::UnitByteMax;
  // The index has to be set before the loop, because each block finds its level at its own
  // position plus that index.
  if (unit->HasLightLevels()) {
    // The index places this unit's window in a table the unit keeps in bytes.
    unit->SetLightLevelIndex(zarn_agent::ParameterNumber(LightIndex, 0, UnitByteMax));
    // The table's length is remembered so that a later write can rebuild it at the same size,
    // including the items outside this unit's window.
    unit->LightLevelItemsRead = static_cast<int32_t>(LightLevel->GetItems().size());
  }
  for (int i = 0; i < unit->BlockCount(); ++i) {
    TInputBlock* block = unit->BlockAt(i);
    // With an index of 4, block 0 takes item 4 and block 2 takes item 6. An item beyond the end of
    // the table gives level 0.
    if (unit->HasLightLevels())
      block->SetLightLevel(
          ParameterItem(LightLevel, i + unit->GetLightLevelIndex(), 0, 0, UnitByteMax));
    if (unit->HasLightLevelStores()) {
      block->SetLightStoredLevel1(ParameterItem(LightLevelStore1, i, 0, 0, UnitByteMax));
      block->SetLightStoredLevel2(ParameterItem(LightLevelStore2, i, 0, 0, UnitByteMax));
    }
    // The timer is one 16-bit number split over two lists: a high byte of 1 and a low byte of 44
    // give 1 x 256 + 44 = 300.
    block->SetTimer(static_cast<uint16_t>(ParameterItem(TimerHighByte, i, 0, 0, UnitByteMax) * 256 +
                                          ParameterItem(TimerLowByte, i)));
    TKeyMicroFunction* expiry =
        MicroFunctionNumbered(zarn_agent::ParameterItem(TimerExpiryCommand, i));
    // An unknown function number, or a function that cannot serve as an expiry command, is
    // replaced by kmfOFFKEY, so the block does not receive a null or unsuitable command.
    if (!expiry || !IsTimerExpiryCommand(expiry->GetFunctionType()))
      expiry = MicroFunctionNumbered(kmfOFFKEY);
    block->SetTimerExpiryCommand(expiry);
    block->SetGroup(FindPrimaryApplicationGroup(
        unit, {GroupAddress, zarn_agent::ParameterItem(GroupAddress, i, UnusedGroupNumber)}));
  }
}

void TCoreKeyInputQaldoAgent::ReadBlockAllocation(TCoreKeyInputUnit* unit) {
  // The allocation list is read by key index, so the keys must already match the model's effective
  // key count.
  KEL_ASSERT(unit->InputKeys->GetCount() == unit->EffectiveKeyCount(),
             "ZarnUnit.InputKeys must be initialized prior to loading key information");
  for (int i = 0; i < unit->InputKeys->GetCount(); ++i) {
    TInputKey* key = unit->KeyAt(i);
    const int32_t bits =
        zarn_agent::ParameterItem(BlockAllocation, i, 0, 0, zarn_agent::UnitByteMax);
    // Bit j stands for block j + 1. A value of 5, binary 101, adds blocks 1 and 3 and removes the
    // others. Removing matters as much as adding, since the key may still hold blocks from before.
    // Bits above the unit's block count are ignored.
    for (int j = 0; j < 8 && j < unit->BlockCount(); ++j)
      if (bits & (1 << j))
        key->AddBlockByNumber(j + 1);
      else
        key->RemoveBlockByNumber(j + 1);
    // Done once the key's block set is complete, and after ReadBlocks has given the blocks their
    // groups; earlier, the primary group would come from stale blocks.
    key->RebindPrimaryGroupFromBlocks();
  }
}

void TCoreKeyInputQaldoAgent::CopyGatewayAttributesToEntity() {
  TCoreKeyInputUnit* unit = GetCoreKeyUnit();
  {
    // The bracket covers the whole copy, the inherited part included, and closes with this inner
    // scope, before the two applications are reapplied below.
    TUpdateBracket update(unit);
    inherited::CopyGatewayAttributesToEntity();
    unit->DebounceTime->SetValue(ToZarnMSecSetting(DebounceTime->GetValue()));
    if (unit->HasIndicatorBrightness()) ReadIndicatorBrightness(unit);
    unit->LongPressTime->SetValue(ToZarnMSecSetting(LongPressTime->GetValue()));
    unit->SetEEPROMLevelStore(EEPROMLevelStore->GetValue());
    using zarn_agent::AnyNumberMin, zarn_agent::AnyNumberMax;
    // RampRate is one text holding two items, the first for RampRate1 and the second for
    // RampRate2; a missing item counts as 0.
    unit->SetRampRate1(
        ToZarnRampRate(zarn_agent::ParameterItem(RampRate, 0, 0, AnyNumberMin, AnyNumberMax)));
    unit->SetRampRate2(
        ToZarnRampRate(zarn_agent::ParameterItem(RampRate, 1, 0, AnyNumberMin, AnyNumberMax)));
    ReadInfraredBank(unit);
    // An empty hook at this level. It runs ahead of ReadBlocks so that an override can act before
    // the blocks look up their groups.
    CopyBlockApplicationsToUnit();
    ReadBlocks(unit);
    ReadBlockAllocation(unit);
  }
  // Both calls stand outside the bracket and after the block and key reads, so they work on the
  // finished configuration.
  unit->ReapplyPrimaryApplication();
  unit->ReapplySecondaryApplication();
}

void TCoreKeyInputQaldoAgent::CopyEntityToGatewayAttributes() {
  inherited::CopyEntityToGatewayAttributes();
  TCoreKeyInputUnit* unit = GetCoreKeyUnit();
  DebounceTime->SetValue(unit->DebounceTime->GetValue());
  LongPressTime->SetValue(unit->LongPressTime->GetValue());
  IndicatorBrightness->Active = unit->HasIndicatorBrightness();
  IndicatorBrightness->SetAsString(std::to_string(unit->GetIndicatorBrightnessValue()));
  EEPROMLevelStore->Active = unit->HasLightLevels();
  EEPROMLevelStore->SetValue(unit->GetEEPROMLevelStore());
  RampRate->SetAsString(std::to_string(unit->RampRate1->GetValue()) + " " +
                        std::to_string(unit->RampRate2->GetValue()));
  InfraRedBank->Active = unit->HasInfraredBank();
  // The conversion throws for a value outside the four banks, so it is asked only of a unit that
  // has a bank.
  if (unit->HasInfraredBank())
    InfraRedBank->SetValue(InfraredBankToParameter(unit->GetInfraredBankValue()));

  // Packs each key's blocks into bits, the reverse of ReadBlockAllocation: blocks 1 and 3 give 1 +
  // 4 = 5. Null blocks and numbers below 1 are passed over, because shifting by a negative count
  // is undefined.
  TIntegerArray allocation;
  for (int i = 0; i < unit->InputKeys->GetCount(); ++i) {
    TInputKey* key = unit->KeyAt(i);
    int32_t bits = 0;
    for (int b = 0; b < key->BlockCount(); ++b)
      if (TInputBlock* block = key->BlockAt(b); block && block->Number() >= 1)
        bits |= 1 << (block->Number() - 1);
    allocation.push_back(bits);
  }
  BlockAllocation->SetItems(allocation);

  std::string groups = unit->Blocks->GroupList(" ");
  // The extra item goes last, where ReadIndicatorBrightness looks for it. It is written even
  // without a group, as 0xFF, so the list keeps its length.
  if (unit->HasIndicatorBrightness()) {
    TZarnGroup* brightness = unit->GetIndicatorBrightnessGroup();
    groups += " " + (brightness ? std::to_string(WrittenNumber(brightness)) : std::string("0xFF"));
  }
  GroupAddress->SetAsString(groups);

  LightIndex->Active = unit->HasLightLevels();
  LightLevel->Active = unit->HasLightLevels();
  LightLevelStore1->Active = unit->HasLightLevelStores();
  LightLevelStore2->Active = unit->HasLightLevelStores();
  if (unit->HasLightLevels()) {
    // The unit's whole table at its read length, with only this unit's window replaced.
    const int32_t index = unit->GetLightLevelIndex();
    LightIndex->SetValue(index);
    // With 16 items read, an index of 4 and 4 blocks, 16 - 4 - 4 = 8 fillers follow the window and
    // 4 precede it. If the table read was shorter than the window's end, the result is negative
    // and no filler is added after it.
    const int after = unit->LightLevelItemsRead - index - unit->BlockCount();
    LightLevel->SetAsString(Trim(Repeated(index, "0xFF") + unit->Blocks->LightLevelList(" ") + " " +
                                 Repeated(std::max(after, 0), "0xFF")));
  }
  if (unit->HasLightLevelStores()) {
    LightLevelStore1->SetAsString(unit->Blocks->LightStoredLevel1List(" "));
    LightLevelStore2->SetAsString(unit->Blocks->LightStoredLevel2List(" "));
  }
  TimerHighByte->SetAsString(unit->Blocks->TimerHighByteList(" "));
  TimerLowByte->SetAsString(unit->Blocks->TimerLowByteList(" "));
  TimerExpiryCommand->SetAsString(unit->Blocks->TimerExpiryCommandList(" "));
}

void TCoreKeyInputQaldoAgent::ReadKeyStages(TInputKey* key, int i) {
  // The press stage serves as the index into this array, so the order must follow the kps values
  // from kpsShortPress to kpsLongRelease, with kpsShortPress at 0. WriteKeyCommands uses the same
  // pairing.
  const std::array<TQaldoAttribute*, 4> stages = {JPCommand, SRCommand, LPCommand, LRCommand};
  {
    // StageLock is held while the four stages are set one by one and released at the end of this
    // scope, before the key's function is derived from them.
    TLockHolder hold(key->StageLock);
    for (int stage = kpsShortPress; stage <= kpsLongRelease; ++stage)
      key->SetStageMicroFunction(
          stage, MicroFunctionNumbered(zarn_agent::ParameterItem(stages[stage], i)));
  }
  // Needs all four stages in place, since deriving after each one would judge a mixture of old and
  // new commands.
  key->DeriveFunctionFromStages();
}

void TCoreKeyInputQaldoAgent::ReadKeyCommands(TCoreKeyInputUnit* unit) {
  for (int i = 0; i < unit->InputKeys->GetCount(); ++i) {
    TInputKey* key = unit->KeyAt(i);
    ReadKeyStages(key, i);
    key->Changed();
  }
}

void TCoreKeyInputQaldoAgent::WriteKeyCommands(TCoreKeyInputUnit* unit) {
  // The attributes and stages are paired as in ReadKeyStages; changing one side alone would move
  // commands to another stage on the next read.
  JPCommand->SetAsString(unit->InputKeys->StageCommandList(kpsShortPress, " "));
  SRCommand->SetAsString(unit->InputKeys->StageCommandList(kpsShortRelease, " "));
  LPCommand->SetAsString(unit->InputKeys->StageCommandList(kpsLongPress, " "));
  LRCommand->SetAsString(unit->InputKeys->StageCommandList(kpsLongRelease, " "));
}

void TCoreKeyInputQaldoAgent::ReadInfraredBank(TCoreKeyInputUnit* unit) {
  // A code outside 0 to 3 makes the conversion throw, which ends the copy at this point.
  if (unit->HasInfraredBank())
    unit->SetInfraredBankValue(InfraredBankFromParameter(InfraRedBank->GetValue()));
}

int32_t TCoreKeyInputQaldoAgent::ReadIndicatorBlockNumber(int i) {
  // Parameters count blocks from 0 and the unit counts them from 1: byte 2 means block 3. A
  // missing item reads as 0 and so gives block 1.
  return zarn_agent::ParameterItem(IndicatorBlockAssignment, i, 0, 0, zarn_agent::UnitByteMax) + 1;
}

void TCoreKeyInputQaldoAgent::SaveWith(const TRequestList& requests) {
  inherited::SaveWith(requests);
  // Neither a database save nor an alignment sends the table again, even when the request list
  // also names ProgrammingParameters.
  if (HasRequest("Database", requests) || HasRequest("AlignUnit", requests)) return;
  // When programming parameters are being saved, the rewrite is handed to AfterSaveStood as a
  // callback; for other requests it runs directly after the inherited save.
  if (HasRequest("ProgrammingParameters", requests))
    AfterSaveStood(false, [&] { RewriteLightLevel(); });
  else
    RewriteLightLevel();
}

void TCoreKeyInputQaldoAgent::RewriteLightLevel() {
  // The table goes out once more after the other parameters, in the session the write left open.
  const std::string text = Trim(LightLevel->GetAsString());
  // An empty table leaves nothing to send, and without an open live session the rewrite is
  // skipped.
  if (text.empty() || GetUnit()->LiveSessionName.empty()) return;
  SetParameter(false, "LightLevel", text);
  SaveProgrammingParameters(false, true);
}

// --- TZarnKeyInputQaldoAgent

void TZarnKeyInputQaldoAgent::Initialise() {
  inherited::Initialise();
  GAVBroadcastFlag = New<TIntegerQaldoAttribute>(Attributes(), "GAVBroadcastFlag", "", false);
}

TZarnKeyInputUnit* TZarnKeyInputQaldoAgent::GetKeyInputUnit() {
  auto* unit = dynamic_cast<TZarnKeyInputUnit*>(Target);
  KEL_ASSERT(unit, "KeshObject is not TZarnKeyInputUnit");
  return unit;
}

void TZarnKeyInputQaldoAgent::CopyGatewayAttributesToEntity() {
  inherited::CopyGatewayAttributesToEntity();
  TZarnKeyInputUnit* unit = GetKeyInputUnit();
  // The flag is inverted: 0 turns broadcast on and other values turn it off. The write direction
  // uses 0 for on and 255 for off.
  if (unit->SupportsBroadcast())
    unit->SetGroupAddressValuesBroadcast(GAVBroadcastFlag->GetValue() == 0);
  // Comes after the inherited copy, so the keys already have their blocks and primary groups when
  // the stages are set and the changes announced.
  ReadKeyCommands(unit);
  for (int i = 0; i < unit->InputKeys->GetCount(); ++i) {
    TInputIndicator* indicator = unit->KeyAt(i)->GetIndicator();
    // A key without an indicator is skipped, but i stays the key's index, so the following keys
    // still read their own items.
    if (!indicator) continue;
    indicator->SetBlockNumber(ReadIndicatorBlockNumber(i));
    // A missing item counts as function 0; the range check limits the number to 0 to 3 before it
    // is converted.
    if (unit->HasIndicatorFunctions())
      indicator->SetLEDFunction(IndicatorFunctionFromValue(zarn_agent::CheckParameterRange(
          IndicatorFunction->GetName(), IndicatorFunction->GetItem(i, 0), 0, 3)));
  }
}

void TZarnKeyInputQaldoAgent::CopyEntityToGatewayAttributes() {
  inherited::CopyEntityToGatewayAttributes();
  TZarnKeyInputUnit* unit = GetKeyInputUnit();
  GAVBroadcastFlag->Active = unit->SupportsBroadcast();
  GAVBroadcastFlag->SetValue(unit->GetGroupAddressValuesBroadcast() ? 0 : 255);
  WriteKeyCommands(unit);
  TIntegerArray blocks;
  TIntegerArray functions;
  // One entry is added for each key, 0 where there is no indicator, so that positions match the
  // key indexes used when reading. Block 3 is written as 2, undoing the step in
  // ReadIndicatorBlockNumber.
  for (int i = 0; i < unit->InputKeys->GetCount(); ++i) {
    TInputIndicator* indicator = unit->KeyAt(i)->GetIndicator();
    // An indicator not yet given a block shows the first; a unit has no block before it.
    blocks.push_back(indicator && indicator->BlockNumber > 1 ? indicator->BlockNumber - 1 : 0);
    functions.push_back(indicator ? IndicatorFunctionToValue(indicator->GetLEDFunction()) : 0);
  }
  IndicatorBlockAssignment->SetItems(blocks);
  IndicatorFunction->Active = unit->HasIndicatorFunctions();
  IndicatorFunction->SetItems(functions);
}

// --- module

void InitialiseKeyInputAgents() {
  TQaldoAgentFactory* factory = QaldoAgentFactory();
  KEL_ASSERT(factory, "The gateway client's agent factory has not been made");
  factory->RegisterAgent(TZarnKeyInputUnit::StaticClass(), TZarnKeyInputQaldoAgent::StaticClass());
  // Each classic unit class gets its own registration with the same agent, which is why the
  // removal below goes by agent class.
  for (TClass unitClass : ClassicKeyUnitClasses())
    factory->RegisterAgent(unitClass, TZarnKeyInputQaldoAgent::StaticClass());
  factory->RegisterVerb(TZarnLearnUnitQaldoAgent::LearnedFlagVerb);
}

void FinaliseKeyInputAgents() {
  TQaldoAgentFactory* factory = QaldoAgentFactory();
  // A missing factory is accepted here, unlike at module start, because there are then no
  // registrations left to take out.
  if (!factory) return;
  // Matching on the agent class finds the base unit's registration and those of the classic units
  // without listing the unit classes again.
  FreeRegistrationsWhere(factory, [](TKeshAgentRegistration* registration) {
    return registration->AgentClass == TZarnKeyInputQaldoAgent::StaticClass();
  });
  std::erase_if(factory->Verbs, [](const std::string& verb) {
    return SameText(verb, TZarnLearnUnitQaldoAgent::LearnedFlagVerb);
  });
}
