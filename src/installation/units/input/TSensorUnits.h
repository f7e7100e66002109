// The wired sensors. The occupancy (PIR) sensor is a key unit whose four logical keys carry
// the PIR key functions over four blocks, with an enable group; the light-level sensor drives
// a level group, an on/off group and an enable group from a target illuminance; the
// temperature sensor switches a control group between two thresholds, with an economy offset.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "installation/units/input/Kel_TCoreKeyInputUnit.h"
#include "installation/units/input/TZarnInputUnit.h"
#include "keshxml/Kel_TFloatAttribute.h"

class TZarnPirSensorInputUnit : public TCoreKeyInputUnit {
  KEL_CLASS(TZarnPirSensorInputUnit, TCoreKeyInputUnit)
 public:
  using inherited::inherited;
  TObjectReferenceAttribute* EnableGroup = nullptr;
  TBooleanAttribute* EnableGroupOff = nullptr;

  int BlockCount() override { return 4; }
  std::string SubsetFamilyKey() override { return "PIRSENSOR"; }
  bool HasLightLevels() override { return false; }
  bool HasLightLevelStores() override { return true; }
  bool HasIndicatorBrightness() override { return false; }
  bool SupportsLearn() override { return false; }

  TZarnGroup* GetEnableGroup();
  void SetEnableGroup(TZarnGroup* group) { EnableGroup->SetObject(group); }
  bool GetEnableGroupOff() { return EnableGroupOff->GetValue(); }
  void SetEnableGroupOff(bool value) { EnableGroupOff->SetValue(value); }

 protected:
  void Initialise() override;
};

class TPirSensorUnit4A : public TZarnPirSensorInputUnit {
  KEL_CLASS(TPirSensorUnit4A, TZarnPirSensorInputUnit)
 public:
  using inherited::inherited;
  int KeyCount() override { return 4; }
  int SecondKeyCount() override { return 1; }
  // The firmware version text is not lower than "1.2.63", compared as text.
  bool SupportsLearn() override;
  bool IsSameModelAs(TZarnUnit* unit) override;
  void SetUpKeys() override;
  // Keys 1 and 2 share their block when key 1 moves by day, key 2 by night, and both use
  // block 2.
  void UpdateBlockSharing() override;

 protected:
  void Initialise() override;
};

class TPirSensorUnit4B : public TPirSensorUnit4A {
  KEL_CLASS(TPirSensorUnit4B, TPirSensorUnit4A)
 public:
  using inherited::inherited;
  bool SupportsLearn() override { return false; }
};

// The base of the two analogue sensors.
class TZarnSensorInputUnit : public TZarnInputUnit {
  KEL_CLASS(TZarnSensorInputUnit, TZarnInputUnit)
 public:
  using inherited::inherited;
  // The firmware version text is not lower than "1.2.63", compared as text.
  bool SupportsLearn() override;
};

enum TLightLevelSensorIndicator : uint8_t { lliLevel, lliOnOff, lliEnable };
extern const TEnumTypeInfo TLightLevelSensorIndicatorInfo;
// The mode of an LED code: 0 and 1 the level, 2 on/off, 3 enable; anything else raises
// "Invalid TLightLevelSensorIndicator index".
TLightLevelSensorIndicator LightLevelIndicatorOfLED(int32_t led);

class TLightLevelSensorUnit : public TZarnSensorInputUnit {
  KEL_CLASS(TLightLevelSensorUnit, TZarnSensorInputUnit)
 public:
  using inherited::inherited;
  TIntegerAttribute* TargetLUXAsByte = nullptr;
  TIntegerAttribute* TargetMarginAsByte = nullptr;
  TObjectReferenceAttribute* LevelGroupAddress = nullptr;
  TObjectReferenceAttribute* OnOffGroupAddress = nullptr;
  TObjectReferenceAttribute* EnableGroupAddress = nullptr;
  // The last live reading in lux: -1 not read, -3 the read failed.
  TIntegerAttribute* AmbientLux = nullptr;
  // The indicator mode as its parameter code 1, 2 or 3.
  TIntegerAttribute* LED = nullptr;

  int32_t GetTargetLUXAsByte() { return TargetLUXAsByte->GetValue(); }
  void SetTargetLUXAsByte(int32_t value) { TargetLUXAsByte->SetValue(value); }
  int32_t GetTargetMarginAsByte() { return TargetMarginAsByte->GetValue(); }
  void SetTargetMarginAsByte(int32_t value) { TargetMarginAsByte->SetValue(value); }
  TZarnGroup* GetLevelGroup();
  void SetLevelGroup(TZarnGroup* group) { LevelGroupAddress->SetObject(group); }
  TZarnGroup* GetOnOffGroup();
  void SetOnOffGroup(TZarnGroup* group) { OnOffGroupAddress->SetObject(group); }
  TZarnGroup* GetEnableGroup();
  void SetEnableGroup(TZarnGroup* group) { EnableGroupAddress->SetObject(group); }
  int32_t GetAmbientLux() { return AmbientLux->GetValue(); }
  // The mode of the LED code (LightLevelIndicatorOfLED).
  TLightLevelSensorIndicator GetIndicator();
  // Stores the code of the mode; outside the three raises "Invalid TLightLevelSensorIndicator value".
  void SetIndicator(int32_t ordinal);

 protected:
  void Initialise() override;
};

class TTemperatureSensorUnit : public TZarnSensorInputUnit {
  KEL_CLASS(TTemperatureSensorUnit, TZarnSensorInputUnit)
 public:
  using inherited::inherited;
  TObjectReferenceAttribute* ControlGroup = nullptr;
  TObjectReferenceAttribute* EnableGroup = nullptr;
  TIntegerAttribute* IndicatorIndex = nullptr;
  TIntegerAttribute* TargetTemperature = nullptr;
  TIntegerAttribute* MarginTemperature = nullptr;
  TBooleanAttribute* ModeHeating = nullptr;
  TObjectReferenceAttribute* EconomyGroup = nullptr;
  TIntegerAttribute* EconomyOffset = nullptr;
  // The last live reading in degrees: -1 not read, -99999 the read failed.
  TFloatAttribute* AmbientTemperature = nullptr;

  TZarnGroup* GetControlGroup();
  void SetControlGroup(TZarnGroup* group) { ControlGroup->SetObject(group); }
  TZarnGroup* GetEnableGroup();
  void SetEnableGroup(TZarnGroup* group) { EnableGroup->SetObject(group); }
  int32_t GetIndicatorIndex() { return IndicatorIndex->GetValue(); }
  void SetIndicatorIndex(int32_t value) { IndicatorIndex->SetValue(value); }
  int32_t GetTargetTemperature() { return TargetTemperature->GetValue(); }
  void SetTargetTemperature(int32_t value) { TargetTemperature->SetValue(value); }
  int32_t GetMarginTemperature() { return MarginTemperature->GetValue(); }
  void SetMarginTemperature(int32_t value) { MarginTemperature->SetValue(value); }
  bool GetModeHeating() { return ModeHeating->GetValue(); }
  void SetModeHeating(bool value) { ModeHeating->SetValue(value); }
  TZarnGroup* GetEconomyGroup();
  void SetEconomyGroup(TZarnGroup* group) { EconomyGroup->SetObject(group); }
  int32_t GetEconomyOffset() { return EconomyOffset->GetValue(); }
  void SetEconomyOffset(int32_t value) { EconomyOffset->SetValue(value); }
  double GetAmbientTemperature() { return AmbientTemperature->GetValue(); }

 protected:
  void Initialise() override;
};

// The two PIR models.
std::vector<TClass> PirSensorUnitClasses();

// Module start: display texts and the registrations under the sensors' codes. The end takes
// them out.
void InitialiseSensorUnits();
void FinaliseSensorUnits();
