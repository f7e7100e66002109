/*
 * Builds the logic-group tier of the twelve-channel dimmer and registers both tiers under one unit
 * code, so that the firmware version alone decides which class stands for a unit. The shared
 * dimmer setup runs before the registrations, and its teardown after they are taken out.
 */
#include "installation/units/output/TDimoraTwelveChannelUnit.h"

#include "installation/entity/TUnitTypeFactory.h"
#include "installation/units/UnitRegistrations.h"
#include "qaldo/QaldoUnitCodes.h"

void TDimoraTwelveChannelLogicUnit::Initialise() {
  inherited::Initialise();
  LogicGroups = New<TGOCLogicGroupCollection>(Collections(), "LogicGroups");
}

void TDimoraTwelveChannelLogicUnit::ResetToDefaults() {
  inherited::ResetToDefaults();
  // Without the clear, a second reset would add to the groups of the first.
  LogicGroups->Clear();
  for (int n = 0; n < LogicGroupCount(); ++n) LogicGroups->AddLogicGroup(ChannelCount());
}

void InitialiseDimoraTwelveChannelUnits() {
  InitialiseDimoraUnits();
  EnsureUnitTypeFactory();
  TUnitTypeFactory* factory = UnitTypeFactory();
  factory->RegisterUnitType<TDimoraTwelveChannelUnit>(UnitCodes::DmxDimmer12, LowestFirmware,
                                                      "1.9.02");
  factory->RegisterUnitType<TDimoraTwelveChannelLogicUnit>(UnitCodes::DmxDimmer12, "1.9.03",
                                                           HighestFirmware);
}

void FinaliseDimoraTwelveChannelUnits() {
  // The test goes by ancestry, so it picks the registrations of any TDimoraUnit descendant, not
  // just the two tiers above.
  FreeRegistrationsWhere(UnitTypeFactory(), [](TUnitTypeRegistration* registration) {
    return registration->UnitClass->InheritsFrom(TDimoraUnit::StaticClass());
  });
  FinaliseDimoraUnits();
}
