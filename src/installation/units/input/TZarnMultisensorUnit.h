// The multisensor: a switch-range unit whose keys are logical inputs of an occupancy sensor, a
// light-level cell, an infrared receiver and two potentiometers. Each key keeps an occupancy
// record (movement in light, movement in darkness, sunset) in step with its key function, and
// each block a bank switch that chooses between its two stored levels by ambient light. The
// light levels are held in lux on a scale that depends on the firmware.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "installation/units/input/TZarnKeyInputUnit.h"
#include "keshxml/Kel_TKeshObjectCollection.h"

enum TZarnMultisensorInfraredBank : uint8_t {
  irMBankAB,
  irMBankCD,
  irMBankEF,
  irMBankGH,
  irMBankNone
};
enum TZarnMultisensorPowerUpState : uint8_t { pfDisabled, pfEnabled, pfRestore };
enum TZarnPotentiometerFunction : uint8_t {
  ptUnused,
  ptLightThreshold,
  ptBlockTimer,
  ptPIRSensitivity
};
enum TZarnMultisensorIndicatorControl : uint8_t { icNoneA, icBlock1, icPECell, icNoneB };
extern const TEnumTypeInfo TZarnMultisensorInfraredBankInfo;
extern const TEnumTypeInfo TZarnMultisensorPowerUpStateInfo;
extern const TEnumTypeInfo TZarnPotentiometerFunctionInfo;
extern const TEnumTypeInfo TZarnMultisensorIndicatorControlInfo;

// How a lux code of the unit reads: 10 and 20 lux a step in two ranges, 18.5 or 10 lux a step.
enum TZarnLuxScale : uint8_t { lsTwoRange, lsStep18_5, lsStep10 };

class TInputBlockBankSwitchCollection;
class TInputKeyOccupancyCollection;
class TZarnMultisensorUnit;

// The bank switching of one block: its two stored levels in lux, kept in step with the block.
class TInputBlockBankSwitch : public TZarnNonPersistantObject {
  KEL_CLASS(TInputBlockBankSwitch, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TObjectReferenceAttribute* Block = nullptr;
  TBooleanAttribute* SwitchAllowed = nullptr;
  TBooleanAttribute* SwitchActive = nullptr;
  TBooleanAttribute* EnableGroupOff = nullptr;
  TIntegerAttribute* LowLevelLux = nullptr;
  TIntegerAttribute* HighLevelLux = nullptr;
  TInputBlockBankSwitchCollection* Collection = nullptr;  // the owner's; not owned

  TInputBlock* GetBlock();
  // Binds the block and takes its levels and whether it may switch at once.
  void SetBlock(TInputBlock* block);
  bool GetSwitchAllowed() { return SwitchAllowed->GetValue(); }
  void SetSwitchAllowed(bool value) { SwitchAllowed->SetValue(value); }
  bool GetSwitchActive() { return SwitchActive->GetValue(); }
  void SetSwitchActive(bool value) { SwitchActive->SetValue(value); }
  bool GetEnableGroupOff() { return EnableGroupOff->GetValue(); }
  void SetEnableGroupOff(bool value) { EnableGroupOff->SetValue(value); }
  int32_t GetLowLevelLux() { return LowLevelLux->GetValue(); }
  void SetLowLevelLux(int32_t value) { LowLevelLux->SetValue(value); }
  int32_t GetHighLevelLux() { return HighLevelLux->GetValue(); }
  void SetHighLevelLux(int32_t value) { HighLevelLux->SetValue(value); }
  TZarnMultisensorUnit* GetUnit();

  // The block or its stored levels changed: whether it may switch, and its levels in lux.
  void BlockChanged();
  // Switching is allowed while no key on the block carries an occupancy flag.
  void UpdateSwitchAllowed();
  // The lux of the block's two stored levels.
  void UpdateLuxFromBlock();

 protected:
  void Initialise() override;
  void Finalise() override;

 private:
  void SwitchAllowedChanged();
  void SwitchActiveChanged();
  // The block's stored level takes the lux; then the other side follows while switching.
  void LevelLuxChanged(bool high);
  // Switching with high below low moves one side to the other; not while a read fills the
  // unit, whose levels are the unit's own.
  bool LevelsFollow();
  bool HooksActive();
};

class TInputBlockBankSwitchCollection : public TKeshObjectCollection {
  KEL_CLASS(TInputBlockBankSwitchCollection, TKeshObjectCollection)
 public:
  explicit TInputBlockBankSwitchCollection(TCollectionManager* manager = nullptr,
                                           std::string name = "LightLevelBanks");
  TKeshObject* AddNew() override;
  TInputBlockBankSwitch* BankSwitchAt(int index) {
    return dynamic_cast<TInputBlockBankSwitch*>(GetItem(index));
  }
  TInputBlockBankSwitch* FindByBlock(TInputBlock* block);

 protected:
  void Construct() override;
};

// The occupancy flags of one key. They follow the key's function; a change of the flags
// reaches the key's function only when the unit's handler says so.
class TInputKeyOccupancy : public TZarnNonPersistantObject {
  KEL_CLASS(TInputKeyOccupancy, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TObjectReferenceAttribute* InputKey = nullptr;
  TBooleanAttribute* LightAndMovement = nullptr;
  TBooleanAttribute* DarkAndMovement = nullptr;
  TBooleanAttribute* Sunset = nullptr;
  TInputKeyOccupancyCollection* Collection = nullptr;  // the owner's; not owned
  // Not saved.
  bool WasOccupancyFunction = true;
  bool ClearOnLeave = true;
  bool InFlagsUpdate = false;
  bool InKeyUpdate = false;

  TInputKey* GetInputKey();
  // Binds the key and takes its function at once.
  void SetInputKey(TInputKey* key);
  bool GetLightAndMovement() { return LightAndMovement->GetValue(); }
  void SetLightAndMovement(bool value) { LightAndMovement->SetValue(value); }
  bool GetDarkAndMovement() { return DarkAndMovement->GetValue(); }
  void SetDarkAndMovement(bool value) { DarkAndMovement->SetValue(value); }
  bool GetSunset() { return Sunset->GetValue(); }
  void SetSunset(bool value) { Sunset->SetValue(value); }
  bool HasNoFlags() { return !GetLightAndMovement() && !GetDarkAndMovement() && !GetSunset(); }
  TZarnMultisensorUnit* GetUnit();

  // The key's function changed.
  void KeyFunctionChanged();
  // The flags of the key's function: one for each occupancy function, none for another.
  void FlagsFromFunction();
  // A flag changed.
  virtual void FlagsChanged();
  // Exactly one flag gives its occupancy function, none gives "Unused"; more change nothing.
  void FunctionFromFlags();
  // The bank switches of the key's blocks: a flag switches them off and forbids switching.
  void UpdateBankSwitches();

 protected:
  void Initialise() override;
  void Finalise() override;

 private:
  void SyncFromKey();
};

class TInputKeyOccupancyCollection : public TKeshObjectCollection {
  KEL_CLASS(TInputKeyOccupancyCollection, TKeshObjectCollection)
 public:
  explicit TInputKeyOccupancyCollection(TCollectionManager* manager = nullptr,
                                        std::string name = "OccupancyKeys");
  TKeshObject* AddNew() override;
  TInputKeyOccupancy* OccupancyAt(int index) {
    return dynamic_cast<TInputKeyOccupancy*>(GetItem(index));
  }
  TInputKeyOccupancy* FindByKey(TInputKey* key);

 protected:
  void Construct() override;
};

class TZarnMultisensorUnit : public TZarnTevInputUnit {
  KEL_CLASS(TZarnMultisensorUnit, TZarnTevInputUnit)
 public:
  using inherited::inherited;
  // A broadcasting block whose timer was 0 runs 30 seconds.
  static constexpr uint16_t BroadcastTimer = 30;

  TEnumeratedTypeAttribute* InfraredBankM = nullptr;
  TObjectReferenceAttribute* InfraredKeyOffset = nullptr;
  TBooleanAttribute* InfraredLightLevelActive = nullptr;
  TObjectReferenceAttribute* InfraredLightLevelKey = nullptr;
  TBooleanAttribute* InfraredOccupancyActive = nullptr;
  TObjectReferenceAttribute* InfraredOccupancyKey = nullptr;
  TEnumeratedTypeAttribute* IndicatorControl = nullptr;
  TIntegerAttribute* LightLevelTargetLux = nullptr;
  TIntegerAttribute* LightLevelMarginPerc = nullptr;
  TIntegerAttribute* LightLevelScale = nullptr;
  TIntegerAttribute* LightLevelAmbientLux = nullptr;
  TBooleanAttribute* LightLevelMaintActive = nullptr;
  TObjectReferenceAttribute* LightLevelMaintBlock = nullptr;
  TObjectReferenceAttribute* LightLevelMaintEnableGroup = nullptr;
  TBooleanAttribute* LightLevelMaintEnableGroupOff = nullptr;
  TBooleanAttribute* LightLevelBroadcastActive = nullptr;
  TObjectReferenceAttribute* LightLevelBroadcastBlock = nullptr;
  // The block whose Timer the broadcast raised from 0; only it gets its Timer back.
  TObjectReferenceAttribute* LightLevelBroadcastRaisedBlock = nullptr;
  TInputBlockBankSwitchCollection* LightLevelBanks = nullptr;
  TObjectReferenceAttribute* OccupancyEnableGroup = nullptr;
  TBooleanAttribute* OccupancyEnableGroupOff = nullptr;
  TBooleanAttribute* OccupancyManualOn = nullptr;
  TInputKeyOccupancyCollection* OccupancyKeys = nullptr;
  TEnumeratedTypeAttribute* PowerUpLightLevelState = nullptr;
  TEnumeratedTypeAttribute* PowerUpOccupancyState = nullptr;
  TEnumeratedTypeAttribute* PotentiometerAFunction = nullptr;
  TObjectReferenceAttribute* PotentiometerABlock = nullptr;
  TIntegerAttribute* PotentiometerAReading = nullptr;
  TEnumeratedTypeAttribute* PotentiometerBFunction = nullptr;
  TObjectReferenceAttribute* PotentiometerBBlock = nullptr;
  TIntegerAttribute* PotentiometerBReading = nullptr;
  TBooleanAttribute* CorridorLinkActive = nullptr;
  TObjectReferenceAttribute* CorridorLinkGroup = nullptr;
  TObjectReferenceAttribute* CorridorLinkCorridorBlock = nullptr;
  TObjectReferenceAttribute* CorridorLinkOfficeBlock = nullptr;

  // Asked when a key leaves an occupancy function for another; not saved.
  std::function<void(TInputKeyOccupancy* Sender, bool& ClearFlags, bool& WasOccupancyFunction)>
      OnOccupancyFunctionLeft;
  // Asked when an occupancy flag changed, with ApplyToKey false; not saved.
  std::function<void(TInputKeyOccupancy* Sender, bool& ApplyToKey)> OnOccupancyFlagsChanged;

  bool HasInfraredBank() override { return true; }
  bool HasIndicatorBrightness() override { return false; }
  bool HasIndicatorFunctions() override { return false; }
  bool IsStandard() override { return false; }
  bool IsMultisensor() override { return true; }
  std::string SubsetFamilyKey() override { return "MULTISENSOR"; }
  // From firmware 1.9.03 on.
  virtual bool HasCurrentFirmware();
  void SetUpKeys() override;
  void KeyBlocksChanged(TInputKey* key) override;
  void KeyFunctionChanged(TInputKey* key) override;
  // Keys 1 and 2 share their block when key 1 acts on movement in light, key 2 on movement in
  // darkness, and both use block 2.
  void UpdateBlockSharing() override;
  void AfterLoad() override;

  // Bank switches up to the block count, switch i on block i.
  void LinkBankSwitches();
  // Occupancy records up to the key count, record i on key i.
  void LinkOccupancyKeys();
  TZarnLuxScale LuxScale();
  int32_t LuxCodeToLuxOfScale(int32_t code);
  int32_t LuxToLuxCodeOfScale(int32_t lux);

  TZarnMultisensorInfraredBank GetInfraredBankM() {
    return static_cast<TZarnMultisensorInfraredBank>(InfraredBankM->GetValue());
  }
  void SetInfraredBankM(TZarnMultisensorInfraredBank bank) { InfraredBankM->SetValue(bank); }
  TInputKey* GetInfraredKeyOffset();
  void SetInfraredKeyOffset(TInputKey* key) { InfraredKeyOffset->SetObject(key); }
  bool GetInfraredLightLevelActive() { return InfraredLightLevelActive->GetValue(); }
  void SetInfraredLightLevelActive(bool value) { InfraredLightLevelActive->SetValue(value); }
  TInputKey* GetInfraredLightLevelKey();
  void SetInfraredLightLevelKey(TInputKey* key) { InfraredLightLevelKey->SetObject(key); }
  bool GetInfraredOccupancyActive() { return InfraredOccupancyActive->GetValue(); }
  void SetInfraredOccupancyActive(bool value) { InfraredOccupancyActive->SetValue(value); }
  TInputKey* GetInfraredOccupancyKey();
  void SetInfraredOccupancyKey(TInputKey* key) { InfraredOccupancyKey->SetObject(key); }
  TZarnMultisensorIndicatorControl GetIndicatorControl() {
    return static_cast<TZarnMultisensorIndicatorControl>(IndicatorControl->GetValue());
  }
  void SetIndicatorControl(TZarnMultisensorIndicatorControl value) {
    IndicatorControl->SetValue(value);
  }
  int32_t GetLightLevelTargetLux() { return LightLevelTargetLux->GetValue(); }
  void SetLightLevelTargetLux(int32_t value) { LightLevelTargetLux->SetValue(value); }
  int32_t GetLightLevelMarginPerc() { return LightLevelMarginPerc->GetValue(); }
  void SetLightLevelMarginPerc(int32_t value) { LightLevelMarginPerc->SetValue(value); }
  int32_t GetLightLevelScale() { return LightLevelScale->GetValue(); }
  void SetLightLevelScale(int32_t value) { LightLevelScale->SetValue(value); }
  int32_t GetLightLevelAmbientLux() { return LightLevelAmbientLux->GetValue(); }
  bool GetLightLevelMaintActive() { return LightLevelMaintActive->GetValue(); }
  void SetLightLevelMaintActive(bool value) { LightLevelMaintActive->SetValue(value); }
  TInputBlock* GetLightLevelMaintBlock();
  void SetLightLevelMaintBlock(TInputBlock* block) { LightLevelMaintBlock->SetObject(block); }
  TZarnGroup* GetLightLevelMaintEnableGroup();
  void SetLightLevelMaintEnableGroup(TZarnGroup* group) {
    LightLevelMaintEnableGroup->SetObject(group);
  }
  bool GetLightLevelMaintEnableGroupOff() { return LightLevelMaintEnableGroupOff->GetValue(); }
  void SetLightLevelMaintEnableGroupOff(bool value) {
    LightLevelMaintEnableGroupOff->SetValue(value);
  }
  bool GetLightLevelBroadcastActive() { return LightLevelBroadcastActive->GetValue(); }
  void SetLightLevelBroadcastActive(bool value) { LightLevelBroadcastActive->SetValue(value); }
  TInputBlock* GetLightLevelBroadcastBlock();
  void SetLightLevelBroadcastBlock(TInputBlock* block) {
    LightLevelBroadcastBlock->SetObject(block);
  }
  TInputBlock* GetLightLevelBroadcastRaisedBlock();
  TZarnGroup* GetOccupancyEnableGroup();
  void SetOccupancyEnableGroup(TZarnGroup* group) { OccupancyEnableGroup->SetObject(group); }
  bool GetOccupancyEnableGroupOff() { return OccupancyEnableGroupOff->GetValue(); }
  void SetOccupancyEnableGroupOff(bool value) { OccupancyEnableGroupOff->SetValue(value); }
  bool GetOccupancyManualOn() { return OccupancyManualOn->GetValue(); }
  void SetOccupancyManualOn(bool value) { OccupancyManualOn->SetValue(value); }
  TZarnMultisensorPowerUpState GetPowerUpLightLevelState() {
    return static_cast<TZarnMultisensorPowerUpState>(PowerUpLightLevelState->GetValue());
  }
  void SetPowerUpLightLevelState(TZarnMultisensorPowerUpState state) {
    PowerUpLightLevelState->SetValue(state);
  }
  TZarnMultisensorPowerUpState GetPowerUpOccupancyState() {
    return static_cast<TZarnMultisensorPowerUpState>(PowerUpOccupancyState->GetValue());
  }
  void SetPowerUpOccupancyState(TZarnMultisensorPowerUpState state) {
    PowerUpOccupancyState->SetValue(state);
  }
  TZarnPotentiometerFunction GetPotentiometerAFunction() {
    return static_cast<TZarnPotentiometerFunction>(PotentiometerAFunction->GetValue());
  }
  void SetPotentiometerAFunction(TZarnPotentiometerFunction value) {
    PotentiometerAFunction->SetValue(value);
  }
  TInputBlock* GetPotentiometerABlock();
  void SetPotentiometerABlock(TInputBlock* block) { PotentiometerABlock->SetObject(block); }
  int32_t GetPotentiometerAReading() { return PotentiometerAReading->GetValue(); }
  TZarnPotentiometerFunction GetPotentiometerBFunction() {
    return static_cast<TZarnPotentiometerFunction>(PotentiometerBFunction->GetValue());
  }
  void SetPotentiometerBFunction(TZarnPotentiometerFunction value) {
    PotentiometerBFunction->SetValue(value);
  }
  TInputBlock* GetPotentiometerBBlock();
  void SetPotentiometerBBlock(TInputBlock* block) { PotentiometerBBlock->SetObject(block); }
  int32_t GetPotentiometerBReading() { return PotentiometerBReading->GetValue(); }
  bool GetCorridorLinkActive() { return CorridorLinkActive->GetValue(); }
  void SetCorridorLinkActive(bool value) { CorridorLinkActive->SetValue(value); }
  TZarnGroup* GetCorridorLinkGroup();
  void SetCorridorLinkGroup(TZarnGroup* group) { CorridorLinkGroup->SetObject(group); }
  TInputBlock* GetCorridorLinkCorridorBlock();
  void SetCorridorLinkCorridorBlock(TInputBlock* block) {
    CorridorLinkCorridorBlock->SetObject(block);
  }
  TInputBlock* GetCorridorLinkOfficeBlock();
  void SetCorridorLinkOfficeBlock(TInputBlock* block) { CorridorLinkOfficeBlock->SetObject(block); }

  // A read from the unit takes the timers as the unit holds them: none was raised here.
  void ForgetBroadcastRaisedBlock() { LightLevelBroadcastRaisedBlock->SetObject(nullptr); }

 protected:
  void Initialise() override;

 private:
  // The broadcasting block starts on timer expiry and runs at least 30 seconds; the keys on it
  // lose their occupancy functions.
  void BroadcastChanged();
  void ClearBroadcastKeys();
  void MoveBroadcastBlock();
  bool RulesActive();
};

class TMultisensorUnit8 : public TZarnMultisensorUnit {
  KEL_CLASS(TMultisensorUnit8, TZarnMultisensorUnit)
 public:
  using inherited::inherited;
  int KeyCount() override { return 8; }
  int SecondKeyCount() override { return 1; }

 protected:
  void Initialise() override;
};

// 0..3 give the same bank; anything else raises "Invalid TZarnMultisensorInfraredBank index".
TZarnMultisensorInfraredBank ToZarnMultisensorInfraredBank(int32_t value);
// Banks AB and none give 0; raises "Invalid TZarnMultisensorInfraredBank value" outside 0..4.
int32_t ZarnMultisensorInfraredBankToInt(int32_t ordinal);
TZarnPotentiometerFunction ToZarnPotentiometerFunction(int32_t value);
int32_t ZarnPotentiometerFunctionToInt(int32_t ordinal);
TZarnMultisensorIndicatorControl ToZarnMultisensorIndicatorControl(int32_t value);
int32_t ZarnMultisensorIndicatorControlToInt(int32_t ordinal);

// Module start: display texts and the model's registration. The end takes it out.
void InitialiseMultisensorUnits();
void FinaliseMultisensorUnits();
