/*
 * Sets the DIN-rail output models apart from the TZarnDimmerUnit they all build on. A reset marks
 * the kind of unit with a flag after the inherited reset has run, and the compatibility tests look
 * up the other unit's type code in a fixed list. They go by code and not by class, so a model
 * added to one list needs the matching entry on the other side for both to give the same answer.
 * Module start ties each class to its code, and module end removes registrations by ancestor
 * class.
 */
#include "installation/units/output/TDinRailModels.h"

#include "installation/units/output/TUniversalDimmerUnit.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/units/UnitRegistrations.h"
#include "qaldo/QaldoUnitCodes.h"

bool HasTypeCodeIn(TZarnUnit* unit, std::initializer_list<const char*> codes) {
  // A null unit matches nothing, so the IsSameModelAs methods below accept one.
  if (!unit) return false;
  const std::string type = unit->GetUnitType();
  for (const char* code : codes)
    if (type == code) return true;
  return false;
}

// Of slots 0 to 15 this leaves nine: 1 to 4 and 7 to 11. TDinRailRelayUnit8 also drops 11 to get
// its eight; TDinRailRelayUnit8Extra keeps it for the ninth. There is no range check, so slot 16
// gives false just as a channel slot does.
bool IsPositionFiller(int slot) {
  return slot == 0 || slot == 5 || slot == 6 || (slot >= 12 && slot <= 15);
}

// DinRailDimmer4 itself is not listed, so another unit with that code gives false here. The twin
// inherits this list, so a change applies to both.
bool TDinRailDimmerUnit4::IsSameModelAs(TZarnUnit* unit) {
  return HasTypeCodeIn(unit, {UnitCodes::DinRailDimmer8, UnitCodes::DinRailDimmer8Twin,
                              UnitCodes::UniversalDimmer4, UnitCodes::DinRailDimmer4Twin});
}

bool TDinRailDimmerUnit8::IsSameModelAs(TZarnUnit* unit) {
  return HasTypeCodeIn(unit, {UnitCodes::DinRailDimmer4, UnitCodes::DinRailDimmer4Twin,
                              UnitCodes::UniversalDimmer4, UnitCodes::DinRailDimmer8Twin});
}

void TDinRailAnalogueUnit4::ResetToDefaults() {
  inherited::ResetToDefaults();
  // Set after the inherited reset, so the flag holds whatever that reset does to it.
  IsAnalogue = true;
}

void TDinRailDsiDimmerUnit8::ResetToDefaults() {
  inherited::ResetToDefaults();
  IsDsi = true;
}

void TProfessionalDimmerUnit1::ResetToDefaults() {
  inherited::ResetToDefaults();
  IsProfessional = true;
}

void TProfessionalDimmerUnit2::ResetToDefaults() {
  inherited::ResetToDefaults();
  IsProfessional = true;
}

void TProfessionalDimmerUnit4::ResetToDefaults() {
  inherited::ResetToDefaults();
  IsProfessional = true;
}

void TDinRailRelayUnit4::ResetToDefaults() {
  inherited::ResetToDefaults();
  IsRelay = IsStandardRelay = true;
}

bool TDinRailRelayUnit4::IsSameModelAs(TZarnUnit* unit) {
  return HasTypeCodeIn(unit, {UnitCodes::DinRailRelay8, UnitCodes::DinRailRelay8Extra,
                              UnitCodes::DinRailRelay8Linear, UnitCodes::DinRailRelay12});
}

// The Extra and Linear models inherit this reset and so count as standard relays too.
void TDinRailRelayUnit8::ResetToDefaults() {
  inherited::ResetToDefaults();
  IsRelay = IsStandardRelay = true;
}

bool TDinRailRelayUnit8::IsSameModelAs(TZarnUnit* unit) {
  return HasTypeCodeIn(unit, {UnitCodes::DinRailRelay4, UnitCodes::DinRailRelay12,
                              UnitCodes::DinRailRelay8Linear, UnitCodes::DinRailRelay8Extra});
}

bool TDinRailRelayUnit8Extra::IsSameModelAs(TZarnUnit* unit) {
  return HasTypeCodeIn(unit, {UnitCodes::DinRailRelay4, UnitCodes::DinRailRelay8,
                              UnitCodes::DinRailRelay12, UnitCodes::DinRailRelay8Linear});
}

bool TDinRailRelayUnit8Linear::IsSameModelAs(TZarnUnit* unit) {
  return HasTypeCodeIn(unit, {UnitCodes::DinRailRelay4, UnitCodes::DinRailRelay8,
                              UnitCodes::DinRailRelay12, UnitCodes::DinRailRelay8Extra});
}

void TDinRailRelayUnit12::ResetToDefaults() {
  inherited::ResetToDefaults();
  IsRelay = IsStandardRelay = true;
}

bool TDinRailRelayUnit12::IsSameModelAs(TZarnUnit* unit) {
  return HasTypeCodeIn(unit, {UnitCodes::DinRailRelay4, UnitCodes::DinRailRelay8,
                              UnitCodes::DinRailRelay8Extra, UnitCodes::DinRailRelay8Linear});
}

void TDinRailRelayUnit4Variant::ResetToDefaults() {
  inherited::ResetToDefaults();
  // Unlike the other relays, this one leaves IsStandardRelay as the inherited reset left it.
  IsRelay = true;
}

// --- registrations

void InitialiseDinRailOutputUnits() {
  // Has to come first: the pointer fetched next is used for every registration.
  EnsureUnitTypeFactory();
  TUnitTypeFactory* factory = UnitTypeFactory();
  RegisterModel<TUniversalDimmerUnit4>(factory, UnitCodes::UniversalDimmer4);
  RegisterModel<TDinRailDimmerUnit4>(factory, UnitCodes::DinRailDimmer4);
  RegisterModel<TDinRailDimmerUnit4Twin>(factory, UnitCodes::DinRailDimmer4Twin);
  RegisterModel<TDinRailDimmerUnit8>(factory, UnitCodes::DinRailDimmer8);
  RegisterModel<TDinRailDimmerUnit8Twin>(factory, UnitCodes::DinRailDimmer8Twin);
  RegisterModel<TDinRailAnalogueUnit4>(factory, UnitCodes::DinRailAnalogue4);
  RegisterModel<TDinRailDsiDimmerUnit8>(factory, UnitCodes::DinRailDsiDimmer8);
  RegisterModel<TProfessionalDimmerUnit1>(factory, UnitCodes::ProfessionalDimmer1);
  RegisterModel<TProfessionalDimmerUnit2>(factory, UnitCodes::ProfessionalDimmer2);
  RegisterModel<TProfessionalDimmerUnit4>(factory, UnitCodes::ProfessionalDimmer4);
  RegisterModel<TDinRailRelayUnit4>(factory, UnitCodes::DinRailRelay4);
  RegisterModel<TDinRailRelayUnit8>(factory, UnitCodes::DinRailRelay8);
  RegisterModel<TDinRailRelayUnit8Extra>(factory, UnitCodes::DinRailRelay8Extra);
  RegisterModel<TDinRailRelayUnit8Linear>(factory, UnitCodes::DinRailRelay8Linear);
  RegisterModel<TDinRailRelayUnit12>(factory, UnitCodes::DinRailRelay12);
  RegisterModel<TDinRailRelayUnit4Variant>(factory, UnitCodes::DinRailRelay4Variant);
}

void FinaliseDinRailOutputUnits() {
  // The test is on ancestry, so it takes out every registration in this factory whose class
  // descends from TZarnDimmerUnit, including one made elsewhere.
  FreeRegistrationsWhere(UnitTypeFactory(), [](TUnitTypeRegistration* registration) {
    return registration->UnitClass->InheritsFrom(TZarnDimmerUnit::StaticClass());
  });
}
