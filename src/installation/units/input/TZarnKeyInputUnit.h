// The two family classes under the per-model key units: the classic key units with four
// blocks, and the switch range with eight blocks, scenes in unit memory, a nightlight,
// key-press brightness, its own infrared bank and the identity queries by which the agents
// choose the range's parameter encodings.
#pragma once

#include <cstdint>
#include <string>

#include "installation/units/input/Kel_TCoreKeyInputUnit.h"
#include "installation/units/input/Kel_TInputKeyExtensionTev.h"

enum TZarnTevInfraredBank : uint8_t { irNBankAB, irNBankCD, irNBankNone };
extern const TEnumTypeInfo TZarnTevInfraredBankInfo;

class TZarnKeyInputUnit : public TCoreKeyInputUnit {
  KEL_CLASS(TZarnKeyInputUnit, TCoreKeyInputUnit)
 public:
  using inherited::inherited;
  int BlockCount() override { return 4; }
  std::string SubsetFamilyKey() override { return "KEY"; }

 protected:
  void Initialise() override;
};

class TZarnTevInputUnit : public TZarnKeyInputUnit {
  KEL_CLASS(TZarnTevInputUnit, TZarnKeyInputUnit)
 public:
  using inherited::inherited;
  TTevSceneCollection* Scenes = nullptr;
  TObjectReferenceAttribute* ControlAppGroup = nullptr;
  TBooleanAttribute* FirstKeyThrowAway = nullptr;
  TBooleanAttribute* IDBacklightEnabled = nullptr;
  TIntegerAttribute* KeyPressBrightnessDuration = nullptr;
  TEnumeratedTypeAttribute* KeyPressBrightnessLevel = nullptr;
  TBooleanAttribute* NightlightActive = nullptr;
  TBooleanAttribute* NightlightEnabled = nullptr;
  TBooleanAttribute* NightlightForced = nullptr;
  TBooleanAttribute* EnableNightlightControl = nullptr;
  TObjectAttribute* SceneManager = nullptr;
  TBooleanAttribute* ScenesEnabled = nullptr;
  TBooleanAttribute* TimerFlashEnabled = nullptr;
  TEnumeratedTypeAttribute* InfraredBankN = nullptr;
  // The scene keys' trigger levels have joined the unit's level list; not saved.
  bool ActionSelectorsRead = false;

  // Trigger levels that are no levels of the control group are dropped.
  virtual void OnControlAppGroupChanged();
  virtual std::string SecondSubsetFamilyKey() { return "TEV"; }
  virtual bool IsTevUnit() { return true; }
  virtual bool IsPro() { return false; }
  virtual bool IsClassic() { return false; }
  virtual bool IsStandard() { return true; }
  virtual bool IsLumaro() { return false; }
  virtual bool IsMorvik() { return false; }
  virtual bool IsMultisensor() { return false; }
  virtual bool IsDynamicLabel() { return false; }
  virtual bool IsCoupler() { return false; }
  // At most four scenes in use and none of more than ten commands: the scene table can use
  // fixed slots.
  virtual bool ScenesFitFixedSlots();

  bool IsGroupSlotUsed(int slot) override { return slot >= 0 && slot < 8; }
  bool IsSameModelAs(TZarnUnit* unit) override;
  int BlockCount() override { return 8; }
  bool HasInfraredBank() override { return true; }
  bool HasKeyExtensions() override { return true; }
  std::string SubsetFamilyKey() override { return "TEV"; }
  void ResetUnusedKeyIndicator(TInputKey* key) override;

  TZarnGroup* GetControlAppGroup();
  void SetControlAppGroup(TZarnGroup* group) { ControlAppGroup->SetObject(group); }
  int32_t GetKeyPressBrightnessDuration() { return KeyPressBrightnessDuration->GetValue(); }
  TIndicatorBrightnessLevel GetKeyPressBrightnessLevel() {
    return static_cast<TIndicatorBrightnessLevel>(KeyPressBrightnessLevel->GetValue());
  }
  void SetKeyPressBrightnessLevel(TIndicatorBrightnessLevel level) {
    KeyPressBrightnessLevel->SetValue(level);
  }
  void SetNightlightEnabled(bool value) { NightlightEnabled->SetValue(value); }
  void SetNightlightForced(bool value) { NightlightForced->SetValue(value); }
  bool GetEnableNightlightControl() { return EnableNightlightControl->GetValue(); }
  void SetEnableNightlightControl(bool value) { EnableNightlightControl->SetValue(value); }
  TZarnTevInfraredBank GetInfraredBankN() {
    return static_cast<TZarnTevInfraredBank>(InfraredBankN->GetValue());
  }
  void SetInfraredBankN(TZarnTevInfraredBank bank) { InfraredBankN->SetValue(bank); }
  TTevSceneManager* GetSceneManager();
  bool GetScenesEnabled() { return ScenesEnabled->GetValue(); }
  void SetScenesEnabled(bool value) { ScenesEnabled->SetValue(value); }

 protected:
  void Initialise() override;
};

// 1 and 2 give those banks; every other value Bank AB.
TZarnTevInfraredBank TevInfraredBankFromValue(int32_t value);
// 0..2; anything else raises "Invalid TZarnTevInfraredBank value".
int32_t TevInfraredBankToValue(int32_t ordinal);

// Module start (display texts) and end.
void InitialiseKeyInputUnits();
void FinaliseKeyInputUnits();
