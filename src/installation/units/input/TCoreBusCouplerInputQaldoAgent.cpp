/*
 * Moves the couplers' latching-switch and power-up settings between two integer masks on the
 * gateway side and the unit's records, one per input and one per block. A load spreads each mask
 * over the records and a save gathers the records into a fresh mask, so bit i has to mean record i
 * in both directions. The module functions bind the agent classes to the unit classes and take
 * those bindings out again.
 */
#include "installation/units/input/TCoreBusCouplerInputQaldoAgent.h"

#include "installation/units/UnitRegistrations.h"
#include "qaldo/TQaldoWorkSpace.h"

namespace {

// Bit 31 is the sign bit and larger shifts are undefined, so an index from 31 up reads as clear.
// Mask 5 sets records 0 and 2 only.
bool Bit(int32_t mask, int i) { return i < 31 && (mask & (1 << i)) != 0; }

}  // namespace

void TCoreBusCouplerInputQaldoAgent::Initialise() {
  inherited::Initialise();
  BistableSwitchBlock = New<TIntegerQaldoAttribute>(Attributes(), "BistableSwitchBlock", "", true);
  GroupAssertOnPowerup =
      New<TIntegerQaldoAttribute>(Attributes(), "GroupAssertOnPowerup", "", true);
}

TCoreBusCouplerInputUnit* TCoreBusCouplerInputQaldoAgent::GetCouplerUnit() {
  auto* unit = dynamic_cast<TCoreBusCouplerInputUnit*>(Target);
  KEL_ASSERT(unit, "KeshObject is not TCoreBusCouplerInputUnit");
  return unit;
}

void TCoreBusCouplerInputQaldoAgent::CopyGatewayAttributesToEntity() {
  inherited::CopyGatewayAttributesToEntity();
  TCoreBusCouplerInputUnit* unit = GetCouplerUnit();
  const int32_t bistable = BistableSwitchBlock->GetValue();
  for (int i = 0; i < unit->KeyCouplers->GetCount(); ++i)
    unit->KeyCouplerAt(i)->SetBistableSwitch(Bit(bistable, i));
  const int32_t assert = GroupAssertOnPowerup->GetValue();
  for (int i = 0; i < unit->BlockCouplers->GetCount(); ++i)
    unit->BlockCouplerAt(i)->SetGroupAssertOnPowerup(Bit(assert, i));
}

void TCoreBusCouplerInputQaldoAgent::CopyEntityToGatewayAttributes() {
  inherited::CopyEntityToGatewayAttributes();
  TCoreBusCouplerInputUnit* unit = GetCouplerUnit();
  // Starting from 0 clears the bit of an input without a record. Latching switches on inputs 0 and
  // 3 give 1 + 8 = 9.
  int32_t bistable = 0;
  for (int i = 0; i < unit->KeyCouplers->GetCount() && i < 31; ++i)
    if (unit->KeyCouplerAt(i)->GetBistableSwitch()) bistable |= 1 << i;
  BistableSwitchBlock->SetValue(bistable);
  int32_t assert = 0;
  for (int i = 0; i < unit->BlockCouplers->GetCount() && i < 31; ++i)
    if (unit->BlockCouplerAt(i)->GetGroupAssertOnPowerup()) assert |= 1 << i;
  GroupAssertOnPowerup->SetValue(assert);
}

void InitialiseBusCouplerAgents() {
  TQaldoAgentFactory* factory = QaldoAgentFactory();
  KEL_ASSERT(factory, "The gateway client's agent factory has not been made");
  factory->RegisterAgent(TCouplerUnit8::StaticClass(),
                         TZarnCouplerProInputQaldoAgent::StaticClass());
  for (TClass unitClass : PexaCouplerUnitClasses())
    factory->RegisterAgent(unitClass, TZarnCouplerPexaInputQaldoAgent::StaticClass());
}

void FinaliseBusCouplerAgents() {
  // The match is on the agent class, so a binding goes whichever unit class it was made for.
  FreeRegistrationsWhere(QaldoAgentFactory(), [](TKeshAgentRegistration* registration) {
    return registration->AgentClass == TZarnCouplerProInputQaldoAgent::StaticClass() ||
           registration->AgentClass == TZarnCouplerPexaInputQaldoAgent::StaticClass();
  });
}
