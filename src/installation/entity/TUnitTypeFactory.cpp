/*
 * Holds the registrations that link a type code and a firmware range to a maker, and makes units
 * from them. CreateUnit hands its workspace to CreateUnitIn, which walks the registrations in the
 * order they were added and falls back to TZarnUnitGeneric. EnsureUnitTypeFactory must run before
 * anything registers, and FinaliseUnitTypeFactory frees the table at the end.
 */
#include "installation/entity/TUnitTypeFactory.h"

#include "installation/entity/TStandardZarnApplications.h"
#include "kel_common/Kel_Strings.h"

namespace {

TUnitTypeFactory* TheFactory = nullptr;

}  // namespace

void TZarnUnitGeneric::Initialise() {
  inherited::Initialise();
  SetName("ZarnUnitGeneric");
}

std::string TZarnUnitGeneric::GetApplicationName() { return UnusedText; }

// With bounds "1.2" and "1.10", firmware "1.9" fits, because 9 is below 10 as a number although
// not as text.
bool TUnitTypeRegistration::HoldsFirmware(const std::string& firmware) const {
  return CompareVersionTexts(MinFirmware, firmware) <= 0 &&
         CompareVersionTexts(MaxFirmware, firmware) >= 0;
}

void TUnitTypeFactory::RegisterUnitType(const std::string& typeName, TClass unitClass,
                                        TZarnUnitMaker maker, const std::string& minFirmware,
                                        const std::string& maxFirmware) {
  KEL_ASSERT(unitClass && unitClass->InheritsFrom(TZarnUnit::StaticClass()) && maker,
             "A unit type is registered with a unit model class and its maker");
  auto* registration = New<TUnitTypeRegistration>();
  // CreateUnitIn upper-cases the type it looks for as well, so the case a caller uses does not
  // matter.
  registration->TypeName = UpperCase(typeName);
  registration->UnitClass = unitClass;
  registration->MinFirmware = minFirmware;
  registration->MaxFirmware = maxFirmware;
  registration->Maker = std::move(maker);
  Add(registration);
}

TZarnUnit* TUnitTypeFactory::CreateUnit(const std::string& typeName, const std::string& firmware) {
  KEL_ASSERT(WorkSpace, "The unit type factory has no workspace");
  return CreateUnitIn(WorkSpace, typeName, firmware);
}

TZarnUnit* TUnitTypeFactory::CreateUnitIn(TKeshWorkSpace* workSpace, const std::string& typeName,
                                          const std::string& firmware) {
  KEL_ASSERT(workSpace, "The unit type factory has no workspace");
  const std::string type = UpperCase(typeName);
  // Where ranges overlap the earlier registration wins, so the order of registering matters.
  for (TUnitTypeRegistration* registration : *this)
    if (registration->TypeName == type && registration->HoldsFirmware(firmware))
      return registration->Maker(workSpace);
  TZarnUnit* unit = New<TZarnUnitGeneric>(workSpace);
  // The generic unit keeps the requested code, so its type is not lost for want of a model class.
  unit->SetUnitType(type);
  return unit;
}

TUnitTypeFactory* UnitTypeFactory() { return TheFactory; }

void EnsureUnitTypeFactory() {
  if (!TheFactory) TheFactory = New<TUnitTypeFactory>();
}

void FinaliseUnitTypeFactory() { FreeAndNil(TheFactory); }
