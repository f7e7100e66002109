/*
 * Defines the behaviour of the classic key models and enters them in the unit type factory. Each
 * model names itself after its class when initialised, and those with siblings answer
 * IsSameModelAs from a list of type codes. InitialiseClassicKeyUnits binds every class to its
 * code, and FinaliseClassicKeyUnits removes the bindings using ClassicKeyUnitClasses, so the
 * registrations and that list must be kept in step.
 */
#include "installation/units/input/TClassicKeyUnits.h"

#include <algorithm>

#include "installation/entity/TUnitTypeFactory.h"
#include "installation/units/UnitRegistrations.h"
#include "installation/units/output/TDinRailModels.h"
#include "qaldo/QaldoUnitCodes.h"

void TZarnKeyAuxInputUnit::SetUpKeys() {
  inherited::SetUpKeys();
  // Runs after the inherited set-up so that the keys it leaves in InputKeys are marked too; an
  // index without a key is skipped.
  for (int i = 0; i < InputKeys->GetCount(); ++i)
    if (TInputKey* key = KeyAt(i)) key->SetAuxiliaryKey(true);
}

void TClassicKeyUnit1::Initialise() {
  inherited::Initialise();
  // Set after the inherited initialisation, so the class name replaces any name given there. The
  // other models do the same.
  SetName(ClassName());
}

bool TClassicKeyUnit1::IsSameModelAs(TZarnUnit* unit) {
  // The one, two and four key models each list the other two. Keep the lists symmetric, or the
  // answer would depend on which of two units is asked.
  return HasTypeCodeIn(unit, {UnitCodes::ClassicKey2, UnitCodes::ClassicKey4});
}

void TClassicKeyUnit2::Initialise() {
  inherited::Initialise();
  SetName(ClassName());
}

bool TClassicKeyUnit2::IsSameModelAs(TZarnUnit* unit) {
  return HasTypeCodeIn(unit, {UnitCodes::ClassicKey1, UnitCodes::ClassicKey4});
}

void TClassicKeyUnit4::Initialise() {
  inherited::Initialise();
  SetName(ClassName());
}

bool TClassicKeyUnit4::IsSameModelAs(TZarnUnit* unit) {
  return HasTypeCodeIn(unit, {UnitCodes::ClassicKey1, UnitCodes::ClassicKey2});
}

void TClassicIRKeyUnit4A::Initialise() {
  inherited::Initialise();
  SetName(ClassName());
}

bool TClassicIRKeyUnit4A::IsSameModelAs(TZarnUnit* unit) {
  // The A and B models match only each other; the plain four-key model is not in the list although
  // its key count is the same.
  return HasTypeCodeIn(unit, {UnitCodes::ClassicInfraredKey4B});
}

void TClassicIRKeyUnit4B::Initialise() {
  inherited::Initialise();
  SetName(ClassName());
}

bool TClassicIRKeyUnit4B::IsSameModelAs(TZarnUnit* unit) {
  return HasTypeCodeIn(unit, {UnitCodes::ClassicInfraredKey4A});
}

void TClassicBroadcastKeyUnit2::Initialise() {
  inherited::Initialise();
  SetName(ClassName());
}

bool TClassicBroadcastKeyUnit2::IsSameModelAs(TZarnUnit* unit) {
  // The broadcast pair matches across key counts, two against four, but not the plain models with
  // the same counts.
  return HasTypeCodeIn(unit, {UnitCodes::ClassicBroadcastKey4});
}

void TClassicBroadcastKeyUnit4::Initialise() {
  inherited::Initialise();
  SetName(ClassName());
}

bool TClassicBroadcastKeyUnit4::IsSameModelAs(TZarnUnit* unit) {
  return HasTypeCodeIn(unit, {UnitCodes::ClassicBroadcastKey2});
}

// This model, the DIN rail one and the clock unit do not override IsSameModelAs, so the inherited
// answer holds for them.
void TAuxInputKeyUnit4::Initialise() {
  inherited::Initialise();
  SetName(ClassName());
}

void TDinRailAuxInputUnit4::Initialise() {
  inherited::Initialise();
  SetName(ClassName());
}

void TClockKeyUnit2::Initialise() {
  inherited::Initialise();
  SetName(ClassName());
}

// A model registered below but absent here would keep its registration after
// FinaliseClassicKeyUnits.
std::vector<TClass> ClassicKeyUnitClasses() {
  return {TClassicKeyUnit1::StaticClass(),          TClassicKeyUnit2::StaticClass(),
          TClassicKeyUnit4::StaticClass(),          TClassicIRKeyUnit4A::StaticClass(),
          TClassicIRKeyUnit4B::StaticClass(),       TClassicBroadcastKeyUnit2::StaticClass(),
          TClassicBroadcastKeyUnit4::StaticClass(), TAuxInputKeyUnit4::StaticClass(),
          TDinRailAuxInputUnit4::StaticClass(),     TClockKeyUnit2::StaticClass()};
}

void InitialiseClassicKeyUnits() {
  // Must precede the fetch of the factory pointer, which all the registrations use.
  EnsureUnitTypeFactory();
  TUnitTypeFactory* factory = UnitTypeFactory();
  RegisterModel<TClassicKeyUnit1>(factory, UnitCodes::ClassicKey1);
  RegisterModel<TClassicKeyUnit2>(factory, UnitCodes::ClassicKey2);
  RegisterModel<TClassicKeyUnit4>(factory, UnitCodes::ClassicKey4);
  RegisterModel<TClassicIRKeyUnit4A>(factory, UnitCodes::ClassicInfraredKey4A);
  RegisterModel<TClassicIRKeyUnit4B>(factory, UnitCodes::ClassicInfraredKey4B);
  RegisterModel<TClassicBroadcastKeyUnit2>(factory, UnitCodes::ClassicBroadcastKey2);
  RegisterModel<TClassicBroadcastKeyUnit4>(factory, UnitCodes::ClassicBroadcastKey4);
  RegisterModel<TAuxInputKeyUnit4>(factory, UnitCodes::AuxInputKey4);
  RegisterModel<TDinRailAuxInputUnit4>(factory, UnitCodes::DinRailAuxInput4);
  RegisterModel<TClockKeyUnit2>(factory, UnitCodes::ClockKey2);
}

void FinaliseClassicKeyUnits() {
  // Removal goes by class, so the type codes need not be repeated here.
  const std::vector<TClass> classes = ClassicKeyUnitClasses();
  FreeUnitTypeRegistrationsOf(UnitTypeFactory(), classes);
}
