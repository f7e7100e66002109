/*
 * Sets up the marshalling boxes, marks each kind with its flags and registers them by unit code.
 * The emergency lighting group is kept as a reference on the unit, and a change of it is carried
 * over to the emergency channel.
 */
#include "installation/units/output/TMarshallingBoxUnit.h"

#include "installation/units/output/TDinRailModels.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/units/UnitRegistrations.h"
#include "qaldo/QaldoUnitCodes.h"

void TMarshallingBoxUnit::Initialise() {
  inherited::Initialise();
  EmergencyLightingGroup = New<TObjectReferenceAttribute>(Attributes(), "EmergencyLightingGroup");
  EmergencyLightingGroup->OnChange = [this](TKeshAttribute*) { EmergencyLightingGroupChanged(); };
}

void TMarshallingBoxUnit::ResetToDefaults() {
  inherited::ResetToDefaults();
  // Set after the inherited reset, so that the reset cannot overwrite it; the derived boxes add
  // their own flags in the same order.
  IsMarshallingBox = true;
}

TZarnGroup* TMarshallingBoxUnit::GetEmergencyLightingGroup() {
  return dynamic_cast<TZarnGroup*>(EmergencyLightingGroup->GetObject());
}

void TMarshallingBoxUnit::EmergencyLightingGroupChanged() {
  // With no channel at index 8 yet, the group stays on the unit's reference only. Clearing the
  // reference clears the channel's group as well.
  if (TDimmerChannel* channel = ChannelAt(EmergencyChannel))
    channel->SetGroup(GetEmergencyLightingGroup());
}

void TMarshallingBoxDsiUnit::ResetToDefaults() {
  inherited::ResetToDefaults();
  IsDsi = true;
}

void TMarshallingBoxRelayUnit::ResetToDefaults() {
  inherited::ResetToDefaults();
  IsRelay = true;
}

bool TMarshallingBoxRelayUnit::IsGroupSlotUsed(int slot) { return !IsPositionFiller(slot); }

void InitialiseMarshallingBoxUnits() {
  // Must precede the next line, which fetches the factory used for every registration here.
  EnsureUnitTypeFactory();
  TUnitTypeFactory* factory = UnitTypeFactory();
  for (const char* code : UnitCodes::MarshallingBoxAnalogueCodes)
    factory->RegisterUnitType<TMarshallingBoxAnalogueUnit>(code, LowestFirmware, HighestFirmware);
  for (const char* code : UnitCodes::MarshallingBoxDsiCodes)
    factory->RegisterUnitType<TMarshallingBoxDsiUnit>(code, LowestFirmware, HighestFirmware);
  factory->RegisterUnitType<TMarshallingBoxRelayUnit>(UnitCodes::MarshallingBoxRelay,
                                                      LowestFirmware, HighestFirmware);
}

void FinaliseMarshallingBoxUnits() {
  FreeRegistrationsWhere(UnitTypeFactory(), [](TUnitTypeRegistration* registration) {
    // All three boxes derive from TMarshallingBoxUnit, so one test covers every code registered
    // above.
    return registration->UnitClass->InheritsFrom(TMarshallingBoxUnit::StaticClass());
  });
}
