/*
 * Sets up a key unit's blocks, keys and indicator attributes and keeps them consistent when one of
 * its two applications changes. Both change handlers lead to ApplyApplication, which moves blocks
 * and keys to the application, then rebinds groups or clears keys, then replaces functions the
 * unit family does not allow there. The later steps read what the earlier ones stored in the keys,
 * so their order matters. The rest converts indicator brightness between unit values and
 * percentage steps, copies pair functions between keys and decides when two movement keys share a
 * block.
 */
#include "installation/units/input/Kel_TCoreKeyInputUnit.h"

#include <algorithm>
#include <cmath>

#include "installation/units/input/Kel_TKeyMacroFunctionSubset.h"
#include "installation/units/input/TUpdateBracket.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/ZarnCollections.h"
#include "kel_common/Kel_BusValues.h"

namespace {

// Counts nested starts, so that the display texts are set only when the count leaves zero.
int CoreKeyInputUnitInitCount = 0;

// A missing group counts as the unused group, so lookups by number need no separate case for null.
int32_t GroupNumberOf(TZarnGroup* group) { return group ? group->GetAddress() : UnusedGroupNumber; }

}  // namespace

const TEnumTypeInfo TZarnInfraredBankInfo{{"irNone", "irBankA", "irBankB", "irBankC"}};
const TEnumTypeInfo TIndicatorBrightnessSourceInfo{
    {"ibsAsLevel", "ibsExtraBlock", "ibsFirstBlock"}};
const TEnumTypeInfo TIndicatorBrightnessLevelInfo{
    {"ibl_0Percent", "ibl_10Percent", "ibl_20Percent", "ibl_30Percent", "ibl_40Percent",
     "ibl_50Percent", "ibl_60Percent", "ibl_70Percent", "ibl_80Percent", "ibl_90Percent",
     "ibl_100Percent"}};

// --- TCustomKeyInputUnit

void TCustomKeyInputUnit::Initialise() {
  inherited::Initialise();
  Blocks = New<TInputBlockCollection>(Collections(), "Blocks");
  Blocks->SetCount(BlockCount());
  DebounceTime = New<TEnumeratedTypeAttribute>(Attributes(), "DebounceTime", &TZarnMSecSettingInfo);
  LongPressTime =
      New<TEnumeratedTypeAttribute>(Attributes(), "LongPressTime", &TZarnMSecSettingInfo);
  EEPROMLevelStore = New<TBooleanAttribute>(Attributes(), "EEPROMLevelStore");
  RampRate1 = New<TEnumeratedTypeAttribute>(Attributes(), "RampRate1", &TZarnRampRateInfo);
  RampRate2 = New<TEnumeratedTypeAttribute>(Attributes(), "RampRate2", &TZarnRampRateInfo);
}

void TCustomKeyInputUnit::AfterLoad() {
  inherited::AfterLoad();
  // Brings the row back to the count the class prescribes, whatever number of blocks the loaded
  // data held.
  Blocks->SetCount(BlockCount());
}

// --- TCoreKeyInputUnit

void TCoreKeyInputUnit::Initialise() {
  inherited::Initialise();
  SetName("TCoreKeyInputUnit");
  InputKeys = New<TInputKeyCollection>(Collections(), "InputKeys");
  // The inherited Initialise has already made Blocks, and the key row receives them before
  // SetCount gives it any keys.
  InputKeys->SetBlocks(Blocks);
  // A negative count, such as the -1 that KeyCount returns by default, is taken as no keys.
  InputKeys->SetCount(EffectiveKeyCount() < 0 ? 0 : EffectiveKeyCount());
  InputKeys->EnsureExtensions();
  InfraredBank =
      New<TEnumeratedTypeAttribute>(Attributes(), "InfraredBank", &TZarnInfraredBankInfo);
  IndicatorBrightnessSource = New<TEnumeratedTypeAttribute>(
      Attributes(), "IndicatorBrightnessSource", &TIndicatorBrightnessSourceInfo);
  IndicatorBrightnessLevel = New<TEnumeratedTypeAttribute>(Attributes(), "IndicatorBrightnessLevel",
                                                           &TIndicatorBrightnessLevelInfo);
  IndicatorBrightnessGroup =
      New<TObjectReferenceAttribute>(Attributes(), "IndicatorBrightnessGroup");
  GroupAddressValuesBroadcast = New<TBooleanAttribute>(Attributes(), "GroupAddressValuesBroadcast");
  LightLevelIndex = New<TIntegerAttribute>(Attributes(), "LightLevelIndex");
  // Runs last, so that an override finds the keys and all attributes of this class in place.
  SetUpKeys();
}

void TCoreKeyInputUnit::AfterLoad() {
  inherited::AfterLoad();
  // The inherited AfterLoad has corrected the block count by now; the keys are tied to that row
  // again before their own count is restored.
  InputKeys->SetBlocks(Blocks);
  InputKeys->SetCount(EffectiveKeyCount() < 0 ? 0 : EffectiveKeyCount());
  InputKeys->EnsureExtensions();
}

int TCoreKeyInputUnit::EffectiveKeyCount() {
  // Only -1 means "no override"; an override of 0 counts and leaves the unit without keys.
  return InputKeyCountOverride() != -1 ? InputKeyCountOverride() : KeyCount();
}

bool TCoreKeyInputUnit::SupportsLearn() { return GetFirmwareVersion().compare("1.2.63") >= 0; }

TZarnGroup* TCoreKeyInputUnit::GetIndicatorBrightnessGroup() {
  // Gives null when the reference is empty or points to something other than a group.
  return dynamic_cast<TZarnGroup*>(IndicatorBrightnessGroup->GetObject());
}

void TCoreKeyInputUnit::SetInfraredBankValue(int32_t value) {
  if (value < irNone || value > irBankC) throw Exception("Invalid TZarnInfraredBank value");
  InfraredBank->SetValue(value);
}

int32_t TCoreKeyInputUnit::GetIndicatorBrightnessValue() {
  switch (GetIndicatorBrightnessSource()) {
    case ibsExtraBlock: return 0;
    case ibsFirstBlock: return 1;
    default: {
      const int level = PercentToLevel(GetIndicatorBrightnessLevel() * 10);
      // The floor of 4 keeps a dim level apart from the values 0 to 3, which
      // SetIndicatorBrightnessFromValue reads as a block source and not as a level.
      return level < 4 ? 4 : level;
    }
  }
}

void TCoreKeyInputUnit::SetIndicatorBrightnessFromValue(int32_t value) {
  TIndicatorBrightnessSource source = ibsAsLevel;
  int32_t step = 0;
  if (value == 0) {
    source = ibsExtraBlock;
  } else if (value >= 1 && value <= 3) {
    // Values 2 and 3 are accepted as the first block too, although GetIndicatorBrightnessValue
    // only ever gives 1 for it.
    source = ibsFirstBlock;
  } else {
    // Rounds the percentage to the nearest step of ten: 47 percent gives (47 + 5) / 10 = 5, which
    // is ibl_50Percent.
    step = (LevelToPercent(value) + 5) / 10;
    KEL_ASSERT(step >= 0 && step <= 10, "Ordinal value is out of range");
  }
  SetIndicatorBrightnessSource(source);
  // For the two block sources the step is still 0, so a level held before is overwritten with
  // ibl_0Percent.
  SetIndicatorBrightnessLevel(static_cast<TIndicatorBrightnessLevel>(step));
}

void TCoreKeyInputUnit::ResetUnusedKeyIndicator(TInputKey* key) {
  TZarnGroup* group = key->GetPrimaryGroup();
  TInputIndicator* indicator = key->GetIndicator();
  if (IsUnusedObject(group) && indicator && indicator->GetLEDFunction() != isAlwaysOff)
    indicator->SetLEDFunction(isAlwaysOff);
}

TZarnGroup* TCoreKeyInputUnit::UnusedPrimaryGroup() {
  TZarnApplication* primary = GetApplication();
  return primary ? primary->Groups->GetGroupByNumber(UnusedGroupNumber, true) : nullptr;
}

void TCoreKeyInputUnit::CheckIndicatorBrightnessGroup(TInputBlock*) {
  TZarnGroup* brightness = GetIndicatorBrightnessGroup();
  if (!brightness) return;
  // The block passed in is not looked at; all blocks are searched, and the first primary one on
  // the brightness group settles it.
  for (int i = 0; i < Blocks->GetCount(); ++i) {
    TInputBlock* block = BlockAt(i);
    if (block && block->IsOnSelector(PrimarySelector) && block->GetGroup() == brightness) {
      SetIndicatorBrightnessGroup(UnusedPrimaryGroup());
      return;
    }
  }
}

bool TCoreKeyInputUnit::AssignPairFunction(TInputKey* source, TInputKey* target) {
  KEL_ASSERT(source, "SourceKey cannot be nil");
  KEL_ASSERT(target, "TargetKey cannot be nil");
  KEL_ASSERT(InputKeys->IndexOf(source) >= 0, "SourceKey does not belong to this unit");
  KEL_ASSERT(InputKeys->IndexOf(target) >= 0, "TargetKey does not belong to this unit");
  const TKeyMacroFunctionType pair = source->GetMacroFunction()->GetPairFunctionType();
  TKeyMacroFunctionTemplate* templ =
      KeyMacroFunctionFactory() ? KeyMacroFunctionFactory()->FindByFunctionType(pair) : nullptr;
  // A source without a pair leaves the target untouched, and the result is still true.
  if (!templ || pair == TKeyMacroFunctionType::kfUnused) return true;
  // The function is set first, so that the blocks and indicator copied from the source are applied
  // last.
  target->SetTemplate(templ);
  target->CopyBlocksFrom(source);
  target->CopyIndicatorFrom(source);
  return true;
}

// --- application changes

void TCoreKeyInputUnit::ApplicationChanged() {
  inherited::ApplicationChanged();
  // Not while the unit is built, loaded or filled by a read: the read sets every group.
  if (MayRebindGroups() && GetApplication()) ApplyApplication(PrimarySelector);
}

void TCoreKeyInputUnit::Application2Changed() {
  inherited::Application2Changed();
  if (MayRebindGroups() && GetApplication2()) ApplyApplication(SecondarySelector);
}

void TCoreKeyInputUnit::ApplyApplication(int selector) {
  // One the gateway holds without its address has no number: no block's group is found or made
  // on it by number, and the unit's write refuses it by name.
  if (TZarnApplication* application = GetApplicationBySelector(selector == SecondarySelector);
      application && !NumberHeld(application))
    return;
  // The application goes to the keys first, because ApplySubset judges each key by the application
  // number it finds there. The subset check comes last, when the groups are already settled.
  AssignApplication(selector);
  OnApplicationSet(selector);
  ApplySubset(selector);
  // An unused primary application does not go with a used secondary one, so the secondary is sent
  // to the network's unused application. This is tested only in the primary pass, and a unit
  // without a network keeps its secondary application.
  TZarnApplication* secondary = GetApplication2();
  if (selector == PrimarySelector && IsUnusedObject(GetApplication()) && secondary &&
      !IsUnusedObject(secondary))
    if (TZarnNetwork* network = GetNetwork()) SetApplication2(network->GetUnusedApplication());
}

void TCoreKeyInputUnit::AssignApplication(int selector) {
  const bool second = selector == SecondarySelector;
  TZarnApplication* application = GetApplicationBySelector(second);
  // With no usable secondary application its blocks go back to the primary one, and the method
  // ends before any key is reassigned or any change is announced.
  if (second && (!application || IsUnusedObject(application))) {
    for (int i = 0; i < Blocks->GetCount(); ++i)
      if (TInputBlock* block = BlockAt(i); block && block->IsSecondary())
        block->SetSecondary(false);
    return;
  }
  for (int i = 0; i < Blocks->GetCount(); ++i)
    if (TInputBlock* block = BlockAt(i); block && block->IsOnSelector(selector))
      block->SetApplication(application);
  for (int i = 0; i < InputKeys->GetCount(); ++i)
    if (TInputKey* key = KeyAt(i); key && key->IsOnApplication(selector, true))
      key->SetApplication(application);
  // Every block and key announces a change, including those on the other selector that were not
  // reassigned.
  for (int i = 0; i < Blocks->GetCount(); ++i) {
    BlockAt(i)->AcknowledgeChange();
    BlockAt(i)->Changed();
  }
  for (int i = 0; i < InputKeys->GetCount(); ++i) {
    KeyAt(i)->AcknowledgeChange();
    KeyAt(i)->Changed();
  }
}

void TCoreKeyInputUnit::OnApplicationSet(int selector) {
  TZarnApplication* application = GetApplicationBySelector(selector == SecondarySelector);
  if (!application) return;
  // Unused applications clear their keys and group applications rebind by number; on any other
  // application the blocks keep the groups they hold.
  if (IsUnusedObject(application))
    ClearKeysOfUnusedApplication(selector);
  else if (application->IsGroupApplication())
    ReassignBlockGroups(selector);
  if (HasIndicatorBrightness() && selector == PrimarySelector) RebindIndicatorBrightnessGroup();
}

void TCoreKeyInputUnit::RebindIndicatorBrightnessGroup() {
  TZarnApplication* primary = GetApplication();
  if (!primary) return;
  // The lookup does not create a group: number 12 on the old application becomes group 12 on the
  // new one only if it exists there. Otherwise the brightness falls back to the unused group.
  TZarnGroup* group =
      primary->Groups->GetGroupByNumber(GroupNumberOf(GetIndicatorBrightnessGroup()), false);
  if (IsUnusedObject(primary) || !group) group = UnusedPrimaryGroup();
  SetIndicatorBrightnessGroup(group);
}

void TCoreKeyInputUnit::ReassignBlockGroups(int selector) {
  TZarnApplication* application = GetApplicationBySelector(selector == SecondarySelector);
  if (!application) return;
  bool createMissing = true;
  bool missing = false;
  // The search stops at the first missing group, so OnMissingGroup is called at most once in a
  // pass and before any block has changed. Without a handler, missing groups are created.
  for (int i = 0; i < Blocks->GetCount() && !missing; ++i)
    if (TInputBlock* block = BlockAt(i); block && block->IsOnSelector(selector))
      missing = !application->Groups->GetGroupByNumber(GroupNumberOf(block->GetGroup()), false);
  if (missing && OnMissingGroup) OnMissingGroup(this, createMissing);
  for (int i = 0; i < Blocks->GetCount(); ++i) {
    TInputBlock* block = BlockAt(i);
    if (!block || !block->IsOnSelector(selector)) continue;
    TLockHolder hold(block->BlockLock);
    // The block must still hold its former group here, since that group's number is all that is
    // carried over to the new application.
    block->SetGroup(
        application->Groups->GetGroupByNumber(GroupNumberOf(block->GetGroup()), createMissing));
  }
  // Keys follow only after the loop above, because they take their primary group from the blocks,
  // which must already hold the new ones.
  for (int i = 0; i < InputKeys->GetCount(); ++i)
    if (TInputKey* key = KeyAt(i); key && key->IsOnApplication(selector, false))
      key->RebindPrimaryGroupFromBlocks();
}

void TCoreKeyInputUnit::ClearKeysOfUnusedApplication(int selector) {
  for (int i = 0; i < InputKeys->GetCount(); ++i) {
    TInputKey* key = KeyAt(i);
    if (!key) continue;
    if (key->GetApplicationState() == kaBoth) {
      // The secondary blocks are collected first, because removing them inside the loop would
      // change the block count and positions it runs over.
      std::vector<TInputBlock*> secondary;
      for (int b = 0; b < key->BlockCount(); ++b)
        if (TInputBlock* block = key->BlockAt(b); block && block->IsSecondary())
          secondary.push_back(block);
      TInputBlock* own = key->DefaultBlock();
      // One block is preferred: the key's default block if the key uses it, else its first. If
      // that block is secondary it is kept and made primary, while the other secondary blocks are
      // removed. With default block A and block B both secondary, A stays and B goes.
      TInputBlock* preferred = key->HasBlock(own) ? own : key->FirstBlock();
      for (TInputBlock* block : secondary)
        if (block == preferred)
          block->SetSecondary(false);
        else
          key->RemoveBlock(block);
    } else if (key->IsOnApplication(selector, true)) {
      TUpdateBracket update(this);
      key->SetKeepOtherBlocks(false);
      key->ClearBlocks();
      // The key ends without blocks, on the unused group of its own application, which is created
      // when missing. A key without an application gets no group.
      TZarnApplication* application = key->GetApplication();
      key->SetPrimaryGroup(
          application ? application->Groups->GetGroupByNumber(UnusedGroupNumber, true) : nullptr);
    }
  }
}

void TCoreKeyInputUnit::ApplySubset(int selector) {
  TKeyMacroFunctionSubsetFactory* subsets = KeyMacroFunctionSubsetFactory();
  TKeyMacroFunctionTemplate* unused =
      KeyMacroFunctionFactory()
          ? KeyMacroFunctionFactory()->FindByFunctionType(TKeyMacroFunctionType::kfUnused)
          : nullptr;
  // Without a subset factory nothing is restricted, and all keys keep their functions.
  if (!subsets) return;
  for (int i = 0; i < InputKeys->GetCount(); ++i) {
    TInputKey* key = KeyAt(i);
    if (!key || !key->IsOnApplication(selector, true)) continue;
    TKeyMacroFunctionTemplate* templ = key->GetTemplate();
    TZarnApplication* application = key->GetApplication();
    // A key without a function or an application has nothing to check and stays as it is.
    if (!templ || !application) continue;
    if (!subsets->IsFunctionAllowed(SubsetFamilyKey(), application->GetNumber(), templ))
      key->SetTemplate(unused);
  }
}

// --- switch-range brightness

TIndicatorBrightnessLevel IndicatorBrightnessValueToLevel(int32_t value) {
  // The unit's value runs 0..15; a unit whose memory was never written sends 0xFF, which is
  // taken as its brightest.
  value = std::clamp(value, 0, 15);
  // Round halves to even, then to a multiple of ten with a remainder of five rounding up.
  int percent = static_cast<int>(std::nearbyint(value * 100.0 / 15.0));
  // Value 7 is 46.67 percent, rounded to 47 and then to 50, step 5. Value 8 is 53.33, rounded to
  // 53 and then also to 50, so sixteen values share eleven steps.
  percent = percent % 10 >= 5 ? percent - percent % 10 + 10 : percent - percent % 10;
  return static_cast<TIndicatorBrightnessLevel>((percent + 5) / 10);
}

int32_t LevelToIndicatorBrightnessValue(int32_t level) {
  KEL_ASSERT(level >= 0 && level <= 10, "Ordinal value is out of range");
  // The division drops the fraction: step 5 gives 750 / 100 = 7, and step 10 gives 15. Each of the
  // eleven steps comes back unchanged through IndicatorBrightnessValueToLevel, so changing the
  // rounding on one side can break the round trip.
  return level * 10 * 15 / 100;
}

void ShareMovementBlock(TCoreKeyInputUnit* unit, TKeyMacroFunctionType first,
                        TKeyMacroFunctionType second) {
  TInputKey* one = unit->InputKeys->KeyByNumber(1);
  TInputKey* two = unit->InputKeys->KeyByNumber(2);
  // When either key is missing, neither preference is touched.
  if (!one || !two) return;
  // The index counts from zero, so this is the unit's second block.
  TInputBlock* shared = unit->BlockAt(1);
  const bool sharing = one->ChosenFunctionType() == first && two->ChosenFunctionType() == second &&
                       one->HasBlock(shared) && two->HasBlock(shared);
  // Written in both cases, so a call after a function or block has changed also takes back an
  // earlier sharing.
  one->SetPreferOwnBlock(sharing);
  two->SetPreferOwnBlock(sharing);
}

void InitialiseCoreKeyInputUnits() {
  if (CoreKeyInputUnitInitCount++ > 0) return;
  SetEnumDisplayTexts(&TZarnInfraredBankInfo, {"Disabled", "Bank A", "Bank B", "Bank C"});
  SetEnumDisplayTexts(&TIndicatorBrightnessLevelInfo,
                      {"0", "10", "20", "30", "40", "50", "60", "70", "80", "90", "100"});
}

void FinaliseCoreKeyInputUnits() {
  // Only the count goes down; the display texts stay set. The test keeps an extra call from making
  // the count negative, which would upset the next start.
  if (CoreKeyInputUnitInitCount > 0) --CoreKeyInputUnitInitCount;
}
