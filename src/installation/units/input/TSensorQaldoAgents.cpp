/*
 * Translates the settings of the PIR, light-level and temperature sensors between gateway
 * parameters and the unit models, and reads live values on request. A load runs the inherited copy
 * first and then sets the model from the parameters; a save goes the other way, and the two have
 * to use matching conversions or a value would shift on each round trip. A request with a
 * live-read verb bypasses the load, asks the unit for status bytes and stores one reading. The
 * module functions register the agents and verbs with the factory and remove them again.
 */
#include "installation/units/input/TSensorQaldoAgents.h"

#include <algorithm>
#include <cmath>

#include "installation/entity/ZarnAgentSupport.h"
#include "installation/units/input/TUpdateBracket.h"
#include "installation/units/UnitParameters.h"
#include "installation/units/UnitRegistrations.h"
#include "kel_common/Kel_Maths.h"
#include "kel_common/Kel_Strings.h"
#include "qaldo/TQaldoWorkSpace.h"

namespace {

// A parameter the two analogue sensors always send.
constexpr int32_t IndicatorFunctionValue = 2;
// An enable group's logic and a heating offset are on at 0.
constexpr int32_t LogicOn = 0;
// Saves send 255 for off, but loads test only for 0, so any other value reads as off.
constexpr int32_t LogicOff = 255;

TZarnGroup* GroupNumbered(TZarnUnit* unit, TIntegerQaldoAttribute* parameter) {
  return TZarnUnitQaldoAgent::FindPrimaryApplicationGroup(unit, parameter);
}

// The value is set for a null group too, so an address left from an earlier load does not stay in
// the parameter.
void WriteGroup(TIntegerQaldoAttribute* parameter, TZarnGroup* group) {
  parameter->SetValue(TZarnUnitQaldoAgent::GroupAddressOrUnused(group));
}

}  // namespace

int32_t LightCellToLux(int32_t raw) {
  // Only the low byte counts: raw 308 becomes 52, which gives 25 lux. A cell value of 104 gives
  // 164.
  const int32_t cell = raw & 0xFF;
  if (cell == 0) return 0;
  return kel::Round(25 * std::pow(cell / 52.0, 2.718));
}

// --- TZarnPirSensorInputQaldoAgent

void TZarnPirSensorInputQaldoAgent::Initialise() {
  inherited::Initialise();
  EnableGroupAddress = New<TIntegerQaldoAttribute>(Attributes(), "EnableGroupAddress", "", true);
  EnableGroupLogic = New<TIntegerQaldoAttribute>(Attributes(), "EnableGroupLogic", "", true);
}

TZarnPirSensorInputUnit* TZarnPirSensorInputQaldoAgent::GetPirSensorUnit() {
  auto* unit = dynamic_cast<TZarnPirSensorInputUnit*>(Target);
  KEL_ASSERT(unit, "KeshObject is not ZarnSensorInputUnit");
  return unit;
}

void TZarnPirSensorInputQaldoAgent::CopyGatewayAttributesToEntity() {
  inherited::CopyGatewayAttributesToEntity();
  TZarnPirSensorInputUnit* unit = GetPirSensorUnit();
  ReadKeyCommands(unit);
  KEL_ASSERT(unit->InputKeys->GetCount() == unit->EffectiveKeyCount(),
             "ZarnUnit.InputKeys must be initialized prior to loading key information");
  // The unit keeps one indicator: the first key's.
  if (TInputIndicator* indicator = unit->KeyAt(0) ? unit->KeyAt(0)->GetIndicator() : nullptr) {
    // Slot 0 of the per-key parameters belongs to the first key; the indicator slots of the other
    // keys are not used here. The function number passes a 0 to 3 check before it is converted.
    indicator->SetBlockNumber(ReadIndicatorBlockNumber(0));
    indicator->SetLEDFunction(IndicatorFunctionFromValue(zarn_agent::CheckParameterRange(
        IndicatorFunction->GetName(), IndicatorFunction->GetItem(0, 0), 0, 3)));
  }
  unit->SetEnableGroup(GroupNumbered(unit, EnableGroupAddress));
  // The flag runs against the number: a parameter of 0 sets EnableGroupOff and any other value
  // clears it.
  unit->SetEnableGroupOff(EnableGroupLogic->GetValue() == LogicOn);
}

void TZarnPirSensorInputQaldoAgent::CopyEntityToGatewayAttributes() {
  inherited::CopyEntityToGatewayAttributes();
  TZarnPirSensorInputUnit* unit = GetPirSensorUnit();
  WriteKeyCommands(unit);
  // The parameters take one slot per key, but only slot 0 is filled from the model. The other
  // slots go out as 0, and so does slot 0 when the first key has no indicator.
  TIntegerArray blocks(unit->InputKeys->GetCount(), 0);
  TIntegerArray functions(unit->InputKeys->GetCount(), 0);
  // BlockNumber counts from 1 and the parameter from 0, so block 3 is sent as 2.
  if (TInputIndicator* indicator = unit->KeyAt(0) ? unit->KeyAt(0)->GetIndicator() : nullptr) {
    // An indicator not yet given a block shows the first.
    blocks[0] = std::max(indicator->BlockNumber - 1, 0);
    functions[0] = IndicatorFunctionToValue(indicator->GetLEDFunction());
  }
  IndicatorBlockAssignment->SetItems(blocks);
  IndicatorFunction->SetItems(functions);
  WriteGroup(EnableGroupAddress, unit->GetEnableGroup());
  EnableGroupLogic->SetValue(unit->GetEnableGroupOff() ? LogicOn : LogicOff);
}

// --- TLightLevelSensorQaldoAgent

void TLightLevelSensorQaldoAgent::Initialise() {
  inherited::Initialise();
  TargetLUX = New<TIntegerQaldoAttribute>(Attributes(), "TargetLUX", "", true);
  Hystersis = New<TIntegerQaldoAttribute>(Attributes(), "Hystersis", "", true);
  LevelGroupAddress = New<TIntegerQaldoAttribute>(Attributes(), "LevelGroupAddress", "", true);
  OnOffGroupAddress = New<TIntegerQaldoAttribute>(Attributes(), "OnOffGroupAddress", "", true);
  EnableGroupAddress = New<TIntegerQaldoAttribute>(Attributes(), "EnableGroupAddress", "", true);
  LED = New<TIntegerQaldoAttribute>(Attributes(), "LED", "", true);
  IndicatorFunction = New<TIntegerQaldoAttribute>(Attributes(), "IndicatorFunction", "", true);
  SetParameterRange(LED, zarn_agent::ConvertedByte<LightLevelIndicatorOfLED>);
}

TLightLevelSensorUnit* TLightLevelSensorQaldoAgent::GetLightLevelUnit() {
  auto* unit = dynamic_cast<TLightLevelSensorUnit*>(Target);
  KEL_ASSERT(unit, "KeshObject is not TLightLevelSensorUnit");
  return unit;
}

void TLightLevelSensorQaldoAgent::LoadWith(const TRequestList& requests) {
  // The live read takes the place of the load. When the list holds this verb, its other requests
  // are not passed on to the inherited method.
  if (HasRequest(AmbientLightVerb, requests)) {
    ReadAmbientLux();
    return;
  }
  inherited::LoadWith(requests);
}

void TLightLevelSensorQaldoAgent::ReadAmbientLux() {
  TLightLevelSensorUnit* unit = GetLightLevelUnit();
  // Starting from the failure value means that a negative status or a caught exception still
  // stores something, so an older reading does not stay and look current.
  int32_t lux = ReadFailed;
  try {
    const int32_t raw = ReadStatusValue(AmbientLightStatus, -1);
    // Only a negative raw value means no answer. A raw 0 is a real reading and gives 0 lux.
    if (raw >= 0) lux = LightCellToLux(raw);
  } catch (const std::exception&) {}
  SetLiveReading(unit->AmbientLux, lux);
}

void TLightLevelSensorQaldoAgent::CopyGatewayAttributesToEntity() {
  inherited::CopyGatewayAttributesToEntity();
  TLightLevelSensorUnit* unit = GetLightLevelUnit();
  // The bracket lives until the method returns, so it spans all the setters below, the LED step
  // included.
  TUpdateBracket update(unit);
  unit->SetTargetLUXAsByte(TargetLUX->GetValue());
  unit->SetTargetMarginAsByte(Hystersis->GetValue());
  unit->SetLevelGroup(GroupNumbered(unit, LevelGroupAddress));
  unit->SetOnOffGroup(GroupNumbered(unit, OnOffGroupAddress));
  unit->SetEnableGroup(GroupNumbered(unit, EnableGroupAddress));
  // Stored again through the mode, so that the model holds 1, 2 or 3.
  unit->LED->SetValue(LED->GetValue());
  unit->SetIndicator(unit->GetIndicator());
}

void TLightLevelSensorQaldoAgent::CopyEntityToGatewayAttributes() {
  inherited::CopyEntityToGatewayAttributes();
  TLightLevelSensorUnit* unit = GetLightLevelUnit();
  TargetLUX->SetValue(unit->GetTargetLUXAsByte());
  Hystersis->SetValue(unit->GetTargetMarginAsByte());
  WriteGroup(LevelGroupAddress, unit->GetLevelGroup());
  WriteGroup(OnOffGroupAddress, unit->GetOnOffGroup());
  WriteGroup(EnableGroupAddress, unit->GetEnableGroup());
  // The mode counts from 0 and the LED value from 1: mode 0 goes out as 1 and mode 2 as 3.
  LED->SetValue(unit->GetIndicator() + 1);
  // Sent as a constant; the load above does not take it into the model.
  IndicatorFunction->SetValue(IndicatorFunctionValue);
}

// --- TTemperatureSensorQaldoAgent

void TTemperatureSensorQaldoAgent::Initialise() {
  inherited::Initialise();
  ControlGroupAddress = New<TIntegerQaldoAttribute>(Attributes(), "ControlGroupAddress", "", true);
  EnableGroupAddress = New<TIntegerQaldoAttribute>(Attributes(), "EnableGroupAddress", "", true);
  IndicatorIndex = New<TIntegerQaldoAttribute>(Attributes(), "IndicatorIndex", "", true);
  IndicatorFunction = New<TIntegerQaldoAttribute>(Attributes(), "IndicatorFunction", "", true);
  TemperatureHigh = New<TIntegerQaldoAttribute>(Attributes(), "TemperatureHigh", "", true);
  TemperatureLow = New<TIntegerQaldoAttribute>(Attributes(), "TemperatureLow", "", true);
  OffsetMode = New<TIntegerQaldoAttribute>(Attributes(), "OffsetMode", "", true);
  OffsetGroupAddress = New<TIntegerQaldoAttribute>(Attributes(), "OffsetGroupAddress", "", true);
  TemperatureOffset = New<TIntegerQaldoAttribute>(Attributes(), "TemperatureOffset", "", true);
  // Degrees, below freezing too: a signed byte.
  SetParameterRanges({-128, 127}, TemperatureHigh, TemperatureLow, TemperatureOffset);
}

TTemperatureSensorUnit* TTemperatureSensorQaldoAgent::GetTemperatureUnit() {
  auto* unit = dynamic_cast<TTemperatureSensorUnit*>(Target);
  KEL_ASSERT(unit, "KeshObject is not TTemperatureSensorUnit");
  return unit;
}

void TTemperatureSensorQaldoAgent::LoadWith(const TRequestList& requests) {
  // As with the ambient light, this verb alone decides: the live reading is taken and the ordinary
  // load is left out.
  if (HasRequest(AmbientTemperatureVerb, requests)) {
    ReadAmbientTemperature();
    return;
  }
  inherited::LoadWith(requests);
}

void TTemperatureSensorQaldoAgent::ReadAmbientTemperature() {
  TTemperatureSensorUnit* unit = GetTemperatureUnit();
  double degrees = ReadFailed;
  try {
    const int32_t whole = ReadStatusValue(WholeDegreesStatus, -1);
    // The fraction is asked for only once the whole degrees have arrived, since neither byte is
    // used without the other. Here -1 marks a missing byte, so a fraction of 0 is still valid.
    const int32_t fraction = whole != -1 ? ReadStatusValue(FractionStatus, -1) : -1;
    // One step of the fraction is 1/256 degree: 21 and 128 give 21.5. The divisor is a double
    // because integer division would drop the fraction.
    if (fraction != -1) degrees = (whole & 0xFF) + (fraction & 0xFF) / 256.0;
  } catch (const std::exception&) {}
  SetLiveReading(unit->AmbientTemperature, degrees);
}

void TTemperatureSensorQaldoAgent::CopyGatewayAttributesToEntity() {
  inherited::CopyGatewayAttributesToEntity();
  TTemperatureSensorUnit* unit = GetTemperatureUnit();
  TUpdateBracket update(unit);
  unit->SetControlGroup(GroupNumbered(unit, ControlGroupAddress));
  unit->SetEnableGroup(GroupNumbered(unit, EnableGroupAddress));
  // A parameter of 0 becomes index 1 and any other value index 0. The save writes 2 for index 0,
  // so a 1 loaded here goes back as 2.
  unit->SetIndicatorIndex(IndicatorIndex->GetValue() != 0 ? 0 : 1);
  const int32_t high = TemperatureHigh->GetValue();
  const int32_t low = TemperatureLow->GetValue();
  // The two thresholds become a midpoint, rounded up, and their full distance: 22 and 19 give
  // 20.5, so target 21 and margin 3. Dividing by 2.0 matters: integer division would give 20, and
  // the save would then send 21 and 18.
  unit->SetTargetTemperature(static_cast<int32_t>(std::ceil((high + low) / 2.0)));
  unit->SetMarginTemperature(high - low);
  // The number runs against the flag: 0 means heating, and the save sends 255 when heating is off.
  unit->SetModeHeating(OffsetMode->GetValue() == LogicOn);
  unit->SetEconomyGroup(GroupNumbered(unit, OffsetGroupAddress));
  unit->SetEconomyOffset(TemperatureOffset->GetValue());
}

void TTemperatureSensorQaldoAgent::CopyEntityToGatewayAttributes() {
  inherited::CopyEntityToGatewayAttributes();
  TTemperatureSensorUnit* unit = GetTemperatureUnit();
  WriteGroup(ControlGroupAddress, unit->GetControlGroup());
  WriteGroup(EnableGroupAddress, unit->GetEnableGroup());
  IndicatorIndex->SetValue(unit->GetIndicatorIndex() == 1 ? 0 : 2);
  IndicatorFunction->SetValue(IndicatorFunctionValue);
  // An odd margin puts the extra degree below the target, where the read finds it again.
  const int32_t target = unit->GetTargetTemperature();
  const int32_t margin = unit->GetMarginTemperature();
  // Floor above the target and ceiling below it undo the rounding of the load: target 21 and
  // margin 3 give 21 + 1 = 22 and 21 - 2 = 19. The two parts add up to the margin whether it is
  // odd or even, and it works below zero too: target -2 and margin 3 give -1 and -4. Change both
  // lines and the load together.
  TemperatureHigh->SetValue(target + static_cast<int32_t>(std::floor(margin / 2.0)));
  TemperatureLow->SetValue(target - static_cast<int32_t>(std::ceil(margin / 2.0)));
  OffsetMode->SetValue(unit->GetModeHeating() ? LogicOn : LogicOff);
  WriteGroup(OffsetGroupAddress, unit->GetEconomyGroup());
  TemperatureOffset->SetValue(unit->GetEconomyOffset());
}

// --- module

void InitialiseSensorAgents() {
  TQaldoAgentFactory* factory = QaldoAgentFactory();
  // The factory must exist before the sensors are registered; the end function, in contrast,
  // accepts that it is gone.
  KEL_ASSERT(factory, "The gateway client's agent factory has not been made");
  factory->RegisterAgent(TZarnPirSensorInputUnit::StaticClass(),
                         TZarnPirSensorInputQaldoAgent::StaticClass());
  // The listed PIR classes are each bound by themselves, beside the binding of
  // TZarnPirSensorInputUnit above.
  for (TClass unitClass : PirSensorUnitClasses())
    factory->RegisterAgent(unitClass, TZarnPirSensorInputQaldoAgent::StaticClass());
  factory->RegisterAgent(TLightLevelSensorUnit::StaticClass(),
                         TLightLevelSensorQaldoAgent::StaticClass());
  factory->RegisterAgent(TTemperatureSensorUnit::StaticClass(),
                         TTemperatureSensorQaldoAgent::StaticClass());
  // These are the same constants that the LoadWith methods look for, so the registered verb and
  // the handled one cannot drift apart.
  factory->RegisterVerb(TLightLevelSensorQaldoAgent::AmbientLightVerb);
  factory->RegisterVerb(TTemperatureSensorQaldoAgent::AmbientTemperatureVerb);
}

void FinaliseSensorAgents() {
  TQaldoAgentFactory* factory = QaldoAgentFactory();
  // Without a factory there are no registrations or verbs to take out.
  if (!factory) return;
  // Selecting by agent class takes out the PIR bindings in one pass, however many classes were
  // listed, and leaves those of other agents alone.
  FreeRegistrationsWhere(factory, [](TKeshAgentRegistration* registration) {
    return registration->AgentClass == TZarnPirSensorInputQaldoAgent::StaticClass() ||
           registration->AgentClass == TLightLevelSensorQaldoAgent::StaticClass() ||
           registration->AgentClass == TTemperatureSensorQaldoAgent::StaticClass();
  });
  // The verbs sit in a list of their own, so removing the registrations does not remove them.
  // Every match is erased, even if a verb was entered twice.
  std::erase_if(factory->Verbs, [](const std::string& verb) {
    return SameText(verb, TLightLevelSensorQaldoAgent::AmbientLightVerb) ||
           SameText(verb, TTemperatureSensorQaldoAgent::AmbientTemperatureVerb);
  });
}
