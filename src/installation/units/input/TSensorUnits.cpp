/*
 * Defines the wired sensor unit classes and registers them with the unit type factory. Each
 * Initialise first runs the base class's and then creates the attributes that the accessors read,
 * so no getter or setter may be used before it. Group getters resolve a stored object reference to
 * a TZarnGroup, while the light-level indicator is kept as a numeric LED code and translated on
 * the way in and out. InitialiseSensorUnits and FinaliseSensorUnits share a counter, so the
 * registrations are made by the first start and removed by the matching last end.
 */
#include "installation/units/input/TSensorUnits.h"

#include <algorithm>

#include "installation/entity/TUnitTypeFactory.h"
#include "installation/units/UnitParameters.h"
#include "installation/units/UnitRegistrations.h"
#include "qaldo/QaldoUnitCodes.h"

namespace {

// Counts the starts not yet matched by an end. Two starts followed by one end leave it at 1, and
// the registrations stay.
int SensorUnitsInitCount = 0;

// The learn parameters came with this firmware; versions are compared as text here.
bool FirmwareTextSupportsLearn(TZarnUnit* unit) {
  // An equal text gives 0 and passes, so "1.2.63" itself supports learning.
  return unit->GetFirmwareVersion().compare("1.2.63") >= 0;
}

template <class T>
void Register(TUnitTypeFactory* factory, const char* code) {
  // A code is bound to the class over the whole span from LowestFirmware to HighestFirmware, so
  // the firmware version plays no part in choosing among these classes.
  factory->RegisterUnitType<T>(code, LowestFirmware, HighestFirmware);
}

}  // namespace

// The names stand in the order of the enumerators, as do the display texts set in
// InitialiseSensorUnits; a new mode needs an entry at the same position in both.
const TEnumTypeInfo TLightLevelSensorIndicatorInfo{{"lliLevel", "lliOnOff", "lliEnable"}};

// --- TZarnPirSensorInputUnit

void TZarnPirSensorInputUnit::Initialise() {
  inherited::Initialise();
  SetName("TZarnPirSensorInputUnit");
  EnableGroup = New<TObjectReferenceAttribute>(Attributes(), "EnableGroup", "", false);
  EnableGroupOff = New<TBooleanAttribute>(Attributes(), "EnableGroupOff", "", false);
}

TZarnGroup* TZarnPirSensorInputUnit::GetEnableGroup() {
  return ReferenceTo<TZarnGroup>(EnableGroup);
}

// --- TPirSensorUnit4A

void TPirSensorUnit4A::Initialise() {
  inherited::Initialise();
  SetName(ClassName());
}

bool TPirSensorUnit4A::SupportsLearn() { return FirmwareTextSupportsLearn(this); }

bool TPirSensorUnit4A::IsSameModelAs(TZarnUnit* unit) {
  // StaticClass() is resolved in this class even when the method runs on a TPirSensorUnit4B, which
  // inherits it. The test is therefore against the 4A class from either side, and a null unit is
  // no match.
  return unit && unit->InheritsFrom(StaticClass());
}

void TPirSensorUnit4A::SetUpKeys() {
  // The inherited call comes first because the loop marks the keys it finds in InputKeys; a place
  // without a key is skipped.
  inherited::SetUpKeys();
  for (int i = 0; i < InputKeys->GetCount(); ++i)
    if (TInputKey* key = KeyAt(i)) key->SetPirSensorKey(true);
}

void TPirSensorUnit4A::UpdateBlockSharing() {
  ShareMovementBlock(this, TKeyMacroFunctionType::kfPIRDayMove,
                     TKeyMacroFunctionType::kfPIRNightMove);
}

// --- TZarnSensorInputUnit

bool TZarnSensorInputUnit::SupportsLearn() { return FirmwareTextSupportsLearn(this); }

// --- TLightLevelSensorUnit

void TLightLevelSensorUnit::Initialise() {
  inherited::Initialise();
  TargetLUXAsByte = New<TIntegerAttribute>(Attributes(), "TargetLUXAsByte", "", false);
  TargetMarginAsByte = New<TIntegerAttribute>(Attributes(), "TargetMarginAsByte", "", false);
  LevelGroupAddress = New<TObjectReferenceAttribute>(Attributes(), "LevelGroupAddress", "", false);
  OnOffGroupAddress = New<TObjectReferenceAttribute>(Attributes(), "OnOffGroupAddress", "", false);
  EnableGroupAddress =
      New<TObjectReferenceAttribute>(Attributes(), "EnableGroupAddress", "", false);
  AmbientLux = New<TIntegerAttribute>(Attributes(), "AmbientLux", "", false);
  // Starts at the "not read" mark, so that a unit never read is not taken for one that measured 0
  // lux.
  AmbientLux->SetValue(-1);
  KeepOnReset(AmbientLux);
  LED = New<TIntegerAttribute>(Attributes(), "LED", "", false);
}

TZarnGroup* TLightLevelSensorUnit::GetLevelGroup() {
  return ReferenceTo<TZarnGroup>(LevelGroupAddress);
}
TZarnGroup* TLightLevelSensorUnit::GetOnOffGroup() {
  return ReferenceTo<TZarnGroup>(OnOffGroupAddress);
}
TZarnGroup* TLightLevelSensorUnit::GetEnableGroup() {
  return ReferenceTo<TZarnGroup>(EnableGroupAddress);
}

TLightLevelSensorIndicator LightLevelIndicatorOfLED(int32_t led) {
  // Codes 0 and 1 both mean the level mode, but SetIndicator stores 1 for it, so a loaded 0
  // becomes 1 once the mode is set again.
  switch (led) {
    case 0:
    case 1: return lliLevel;
    case 2: return lliOnOff;
    case 3: return lliEnable;
    default: throw Exception("Invalid TLightLevelSensorIndicator index");
  }
}

TLightLevelSensorIndicator TLightLevelSensorUnit::GetIndicator() {
  return LightLevelIndicatorOfLED(LED->GetValue());
}

void TLightLevelSensorUnit::SetIndicator(int32_t ordinal) {
  // Checked before storing: an ordinal of 3 would be kept as code 4, and the next GetIndicator
  // would then throw.
  if (ordinal < lliLevel || ordinal > lliEnable)
    throw Exception("Invalid TLightLevelSensorIndicator value");
  // Codes run one above the ordinals: lliOnOff is ordinal 1, is stored as 2, and
  // LightLevelIndicatorOfLED turns 2 back into lliOnOff.
  LED->SetValue(ordinal + 1);
}

// --- TTemperatureSensorUnit

void TTemperatureSensorUnit::Initialise() {
  inherited::Initialise();
  ControlGroup = New<TObjectReferenceAttribute>(Attributes(), "ControlGroup", "", false);
  EnableGroup = New<TObjectReferenceAttribute>(Attributes(), "EnableGroup", "", false);
  IndicatorIndex = New<TIntegerAttribute>(Attributes(), "IndicatorIndex", "", false);
  TargetTemperature = New<TIntegerAttribute>(Attributes(), "TargetTemperature", "", false);
  MarginTemperature = New<TIntegerAttribute>(Attributes(), "MarginTemperature", "", false);
  ModeHeating = New<TBooleanAttribute>(Attributes(), "ModeHeating", "", false);
  EconomyGroup = New<TObjectReferenceAttribute>(Attributes(), "EconomyGroup", "", false);
  EconomyOffset = New<TIntegerAttribute>(Attributes(), "EconomyOffset", "", false);
  AmbientTemperature = New<TFloatAttribute>(Attributes(), "AmbientTemperature", "", false);
  AmbientTemperature->SetValue(-1);
  KeepOnReset(AmbientTemperature);
}

TZarnGroup* TTemperatureSensorUnit::GetControlGroup() {
  return ReferenceTo<TZarnGroup>(ControlGroup);
}
TZarnGroup* TTemperatureSensorUnit::GetEnableGroup() {
  return ReferenceTo<TZarnGroup>(EnableGroup);
}
TZarnGroup* TTemperatureSensorUnit::GetEconomyGroup() {
  return ReferenceTo<TZarnGroup>(EconomyGroup);
}

// --- module

std::vector<TClass> PirSensorUnitClasses() {
  return {TPirSensorUnit4A::StaticClass(), TPirSensorUnit4B::StaticClass()};
}

void InitialiseSensorUnits() {
  // Later starts only raise the counter, so the codes are not registered twice.
  if (SensorUnitsInitCount++ > 0) return;
  SetEnumDisplayTexts(&TLightLevelSensorIndicatorInfo, {"Level", "OnOff", "Enable"});
  // The factory has to be ensured before UnitTypeFactory() is asked for it on the next line.
  EnsureUnitTypeFactory();
  TUnitTypeFactory* factory = UnitTypeFactory();
  using namespace UnitCodes;
  for (const char* code : PirSensor4ACodes) Register<TPirSensorUnit4A>(factory, code);
  for (const char* code : PirSensor4BCodes) Register<TPirSensorUnit4B>(factory, code);
  for (const char* code : LightLevelSensorCodes) Register<TLightLevelSensorUnit>(factory, code);
  Register<TTemperatureSensorUnit>(factory, TemperatureSensor);
}

void FinaliseSensorUnits() {
  // An end without a start leaves the counter at 0 instead of driving it negative, which would
  // make a later start skip its work or count wrongly.
  if (SensorUnitsInitCount == 0 || --SensorUnitsInitCount > 0) return;
  // Has to name the same classes that InitialiseSensorUnits registers; a class left out here would
  // keep its registrations after the module has ended.
  const std::vector<TClass> classes = {
      TPirSensorUnit4A::StaticClass(), TPirSensorUnit4B::StaticClass(),
      TLightLevelSensorUnit::StaticClass(), TTemperatureSensorUnit::StaticClass()};
  FreeRegistrationsWhere(UnitTypeFactory(), [&](TUnitTypeRegistration* registration) {
    // Matching by class rather than by code removes a class's registrations under all its codes in
    // one pass.
    return std::find(classes.begin(), classes.end(), registration->UnitClass) != classes.end();
  });
}
