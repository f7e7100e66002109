// Every wired key unit: a fixed row of blocks with the unit-wide key timing, and a fixed row of
// keys with the infrared bank, the indicator brightness and the capability queries by which
// the unit families and models tell the agents which parameters they have. A change of the
// unit's applications moves its blocks and keys along: groups keep their numbers, keys of an
// application that became unused fall back to the unused group, and functions the family does
// not allow on the new application become "Unused".
#pragma once

#include <cstdint>
#include <string>

#include "installation/units/input/Kel_TInputKey.h"
#include "installation/units/input/TZarnInputUnit.h"

enum TZarnInfraredBank : uint8_t { irNone, irBankA, irBankB, irBankC };
enum TIndicatorBrightnessSource : uint8_t { ibsAsLevel, ibsExtraBlock, ibsFirstBlock };
enum TIndicatorBrightnessLevel : uint8_t {
  ibl_0Percent,
  ibl_10Percent,
  ibl_20Percent,
  ibl_30Percent,
  ibl_40Percent,
  ibl_50Percent,
  ibl_60Percent,
  ibl_70Percent,
  ibl_80Percent,
  ibl_90Percent,
  ibl_100Percent
};
extern const TEnumTypeInfo TZarnInfraredBankInfo;
extern const TEnumTypeInfo TIndicatorBrightnessSourceInfo;
extern const TEnumTypeInfo TIndicatorBrightnessLevelInfo;

class TCustomKeyInputUnit : public TZarnInputUnit {
  KEL_CLASS(TCustomKeyInputUnit, TZarnInputUnit)
 public:
  using inherited::inherited;
  TInputBlockCollection* Blocks = nullptr;
  TEnumeratedTypeAttribute* DebounceTime = nullptr;
  TEnumeratedTypeAttribute* LongPressTime = nullptr;
  TBooleanAttribute* EEPROMLevelStore = nullptr;
  TEnumeratedTypeAttribute* RampRate1 = nullptr;
  TEnumeratedTypeAttribute* RampRate2 = nullptr;

  virtual int BlockCount() { return -1; }
  bool GetEEPROMLevelStore() { return EEPROMLevelStore->GetValue(); }
  void SetEEPROMLevelStore(bool value) { EEPROMLevelStore->SetValue(value); }
  void SetRampRate1(TZarnRampRate rate) { RampRate1->SetValue(rate); }
  void SetRampRate2(TZarnRampRate rate) { RampRate2->SetValue(rate); }

  void AfterLoad() override;

 protected:
  void Initialise() override;
};

class TCoreKeyInputUnit : public TCustomKeyInputUnit {
  KEL_CLASS(TCoreKeyInputUnit, TCustomKeyInputUnit)
 public:
  using inherited::inherited;
  TInputKeyCollection* InputKeys = nullptr;
  TEnumeratedTypeAttribute* InfraredBank = nullptr;
  TEnumeratedTypeAttribute* IndicatorBrightnessSource = nullptr;
  TEnumeratedTypeAttribute* IndicatorBrightnessLevel = nullptr;
  TObjectReferenceAttribute* IndicatorBrightnessGroup = nullptr;
  TBooleanAttribute* GroupAddressValuesBroadcast = nullptr;
  TIntegerAttribute* LightLevelIndex = nullptr;
  // Items of the unit's light level table at the last read; a write sends the table back at
  // that length. Not saved.
  int32_t LightLevelItemsRead = 0;

  virtual void ReservedHookA() {}
  virtual void KeyBlocksChanged(TInputKey* key) {}
  // A block's group changed: a block on the primary application that shares the indicator
  // brightness group sends that group to the unused group.
  virtual void CheckIndicatorBrightnessGroup(TInputBlock* block);
  virtual int KeyCount() { return -1; }
  virtual int InputKeyCountOverride() { return -1; }
  virtual int SecondKeyCount() { return KeyCount(); }
  virtual bool HasLightLevels() { return true; }
  virtual bool HasLightLevelStores() { return true; }
  virtual bool HasInfraredBank() { return false; }
  virtual bool HasIndicatorBrightness() { return true; }
  virtual bool HasIndicatorFunctions() { return true; }
  virtual bool UsesIndicatorBlockNumber() { return true; }
  virtual bool UsesKeyBlockNumber() { return false; }
  virtual bool SupportsBroadcast() { return false; }
  virtual bool HasKeyExtensions() { return false; }
  virtual bool ReservedCapability() { return false; }
  virtual std::string SubsetFamilyKey() { return "KEY"; }
  // The target takes the pair function of the source with its blocks and indicator; nothing
  // when the source's function has no pair. Always true.
  virtual bool AssignPairFunction(TInputKey* source, TInputKey* target);
  virtual void SetUpKeys() {}
  virtual void UpdateBlockSharing() {}
  // A key on the unused group shows nothing.
  virtual void ResetUnusedKeyIndicator(TInputKey* key);
  virtual void KeyFunctionChanged(TInputKey* key) {}

  int EffectiveKeyCount();
  // The firmware version text is not lower than "1.2.63", compared as text.
  bool SupportsLearn() override;
  bool IsGroupSlotUsed(int slot) override { return slot >= 0 && slot < 4; }
  void ApplicationChanged() override;
  void Application2Changed() override;
  void AfterLoad() override;
  // The four application steps, whatever the unit's state (an agent runs them after a read).
  void ReapplyPrimaryApplication() { ApplyApplication(PrimarySelector); }
  void ReapplySecondaryApplication() { ApplyApplication(SecondarySelector); }

  int32_t GetInfraredBankValue() { return InfraredBank->GetValue(); }
  // 0..3; anything else raises "Invalid TZarnInfraredBank value".
  void SetInfraredBankValue(int32_t value);
  TIndicatorBrightnessSource GetIndicatorBrightnessSource() {
    return static_cast<TIndicatorBrightnessSource>(IndicatorBrightnessSource->GetValue());
  }
  void SetIndicatorBrightnessSource(TIndicatorBrightnessSource source) {
    IndicatorBrightnessSource->SetValue(source);
  }
  TIndicatorBrightnessLevel GetIndicatorBrightnessLevel() {
    return static_cast<TIndicatorBrightnessLevel>(IndicatorBrightnessLevel->GetValue());
  }
  void SetIndicatorBrightnessLevel(TIndicatorBrightnessLevel level) {
    IndicatorBrightnessLevel->SetValue(level);
  }
  TZarnGroup* GetIndicatorBrightnessGroup();
  void SetIndicatorBrightnessGroup(TZarnGroup* group) {
    IndicatorBrightnessGroup->SetObject(group);
  }
  bool GetGroupAddressValuesBroadcast() { return GroupAddressValuesBroadcast->GetValue(); }
  void SetGroupAddressValuesBroadcast(bool value) { GroupAddressValuesBroadcast->SetValue(value); }
  int32_t GetLightLevelIndex() { return LightLevelIndex->GetValue(); }
  void SetLightLevelIndex(int32_t value) { LightLevelIndex->SetValue(value); }
  // The brightness parameter: 0 extra block, 1 first block, else the bus level (at least 4).
  int32_t GetIndicatorBrightnessValue();
  void SetIndicatorBrightnessFromValue(int32_t value);

  TInputKey* KeyAt(int index) { return InputKeys->KeyAt(index); }
  TInputBlock* BlockAt(int index) { return Blocks->BlockAt(index); }
  // The block's place among the unit's blocks; -1 for none.
  int32_t BlockIndex(TInputBlock* block) { return block ? Blocks->IndexOf(block) : -1; }

 protected:
  void Initialise() override;

 private:
  void ApplyApplication(int selector);
  void AssignApplication(int selector);
  void OnApplicationSet(int selector);
  void ApplySubset(int selector);
  void ReassignBlockGroups(int selector);
  void ClearKeysOfUnusedApplication(int selector);
  void RebindIndicatorBrightnessGroup();
  // The unused group of the primary application, made when missing.
  TZarnGroup* UnusedPrimaryGroup();
};

// The switch-range agents' brightness value 0..15 against the eleven steps; a value outside
// 0..15 is taken as the nearer end.
TIndicatorBrightnessLevel IndicatorBrightnessValueToLevel(int32_t value);
int32_t LevelToIndicatorBrightnessValue(int32_t level);

// The occupancy sensors' two movement keys: keys 1 and 2 share their block (each prefers its
// own) exactly when they carry the two functions and both use block 2; otherwise neither does.
void ShareMovementBlock(TCoreKeyInputUnit* unit, TKeyMacroFunctionType first,
                        TKeyMacroFunctionType second);

// Module start (display texts) and end.
void InitialiseCoreKeyInputUnits();
void FinaliseCoreKeyInputUnits();
