/*
 * Decides at run time which computer interface may carry the burden, and at module start which
 * class stands for each unit type and firmware range. The classes differ mainly in the small
 * virtual answers of the header, which UpdateBurdenOption consults, so a new variant needs an
 * override and a registration here.
 */
#include "installation/units/interface/TComputerInterfaceUnit.h"

#include "installation/units/UnitRegistrations.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "kel_common/Kel_Strings.h"
#include "qaldo/QaldoUnitCodes.h"

std::string TComputerInterfaceUnit::GetApplicationName() { return UnusedText; }

std::string TComputerInterfaceUnit::GetApplication2Name() { return UnusedText; }

bool TComputerInterfaceUnit::UpdateBurdenOption() {
  // A first-generation unit at address 5 is refused even with its clock on; a
  // TComputerInterfaceUnit4 there is allowed. Permission never switches the burden on, but refusal
  // switches it off, so the call is more than a query.
  const bool allowed = GetClockGenEnable() && (GetUnitAddress() == 1 || BurdenAtAnyAddress());
  if (!allowed) SetBurden(false);
  return allowed;
}

std::string TComputerInterfaceUnit4Dali::GetApplicationName() {
  // Named explicitly to step over TComputerInterfaceUnit, whose version gives the unused text; the
  // secondary name still comes from there.
  return TZarnUnit::GetApplicationName();
}

bool TComputerInterfaceUnit4Dali::IsSameModelAs(TZarnUnit* unit) {
  if (!unit) return false;
  const std::string type = UpperCase(unit->GetUnitType());
  for (const char* code : UnitCodes::DaliGatewayCodes)
    if (type == code) return true;
  return false;
}

void InitialiseComputerInterfaceUnits() {
  EnsureUnitTypeFactory();
  TUnitTypeFactory* factory = UnitTypeFactory();
  // Tried in this order: the first generation's firmware decides between its two models, and
  // one type's firmware decides whether it has a burden.
  for (const char* code : UnitCodes::FirstGenerationPcCodes)
    factory->RegisterUnitType<TComputerInterfaceUnit2>(code, "0", "2.9");
  for (const char* code : UnitCodes::FirstGenerationPcCodes)
    factory->RegisterUnitType<TComputerInterfaceUnit3>(code, "3", "9");
  for (const char* code : UnitCodes::FourthGenerationPcCodes)
    factory->RegisterUnitType<TComputerInterfaceUnit4>(code, LowestFirmware, HighestFirmware);
  factory->RegisterUnitType<TComputerInterfaceUnit4NoStatus>(UnitCodes::PcTouchPanel,
                                                             LowestFirmware, HighestFirmware);
  for (const char* code : UnitCodes::FurtherFourthGenerationPcCodes)
    factory->RegisterUnitType<TComputerInterfaceUnit4>(code, LowestFirmware, HighestFirmware);
  // The two ranges of this type must not overlap: the model without burden ends at 4.4.00 and the
  // ordinary one starts at 4.4.01.
  factory->RegisterUnitType<TComputerInterfaceUnit4NoBurden>(UnitCodes::PcCompact, LowestFirmware,
                                                             "4.4.00");
  factory->RegisterUnitType<TComputerInterfaceUnit4>(UnitCodes::PcCompact, "4.4.01",
                                                     HighestFirmware);
  factory->RegisterUnitType<TComputerInterfaceUnitFixedClock>(UnitCodes::PcClockMaster,
                                                              LowestFirmware, HighestFirmware);
  factory->RegisterUnitType<TComputerInterfaceUnit4Dali>(UnitCodes::PcDali, LowestFirmware,
                                                         HighestFirmware);
}

void FinaliseComputerInterfaceUnits() {
  FreeRegistrationsWhere(UnitTypeFactory(), [](TUnitTypeRegistration* registration) {
    // The audio amplifier classes descend from TComputerInterfaceUnit4, so registrations of theirs
    // that are still in the factory go here too.
    return registration->UnitClass->InheritsFrom(TComputerInterfaceUnit::StaticClass());
  });
}
