/*
 * Adds the burden and clock generation settings to the unit parameters that the base agent copies,
 * and binds the computer interface models to their agents. Both copy methods call the inherited
 * copy first and then move these two flags. More specialised agents, such as the audio
 * amplifier's, build on this class, so their target must also be a TComputerInterfaceUnit.
 */
#include "installation/units/interface/TZarnComputerInterfaceQaldoAgent.h"

#include "installation/units/UnitRegistrations.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/TQaldoWorkSpace.h"

void TZarnComputerInterfaceQaldoAgent::Initialise() {
  inherited::Initialise();
  Burden = New<TBooleanQaldoAttribute>(Attributes(), "Burden", "", true);
  ClockGenEnable = New<TBooleanQaldoAttribute>(Attributes(), "ClockGenEnable", "", true);
  // Failed reads and timeouts are given the same hint, since an unpowered unit can show up as
  // either.
  AddHint(EQaldoUnitFailedToRead::StaticClass(), UnitPoweredHint);
  AddHint(EQaldoCommandTimeOut::StaticClass(), UnitPoweredHint);
}

TComputerInterfaceUnit* TZarnComputerInterfaceQaldoAgent::GetComputerInterfaceUnit() {
  auto* unit = dynamic_cast<TComputerInterfaceUnit*>(Target);
  KEL_ASSERT(unit, "The agent's object is not a TComputerInterfaceUnit");
  return unit;
}

void TZarnComputerInterfaceQaldoAgent::CopyEntityToGatewayAttributes() {
  TComputerInterfaceUnit* unit = GetComputerInterfaceUnit();
  inherited::CopyEntityToGatewayAttributes();
  Burden->SetValue(unit->GetBurden());
  ClockGenEnable->SetValue(unit->GetClockGenEnable());
  // When only changes are sent to the unit, the model's flags decide whether these two parameters
  // count as changed. Setting the values above is not enough for that.
  if (!DatabaseFlag && ChangesOnly) {
    Burden->Modified = unit->Burden->Modified;
    ClockGenEnable->Modified = unit->ClockGenEnable->Modified;
  }
}

void TZarnComputerInterfaceQaldoAgent::CopyGatewayAttributesToEntity() {
  TComputerInterfaceUnit* unit = GetComputerInterfaceUnit();
  inherited::CopyGatewayAttributesToEntity();
  unit->SetBurden(Burden->GetValue());
  // For a fixed-clock unit the flag is true whatever the parameter says; other units take the
  // value that was read.
  unit->SetClockGenEnable(unit->InheritsFrom(TComputerInterfaceUnitFixedClock::StaticClass()) ||
                          ClockGenEnable->GetValue());
}

void InitialiseComputerInterfaceAgents() {
  TQaldoAgentFactory* factory = QaldoAgentFactory();
  KEL_ASSERT(factory, "The gateway client's agent factory has not been made");
  // This model has an agent class of its own, while the models in the list below share the general
  // one.
  factory->RegisterAgent(TComputerInterfaceUnit2::StaticClass(),
                         TZarnComputerInterface2QaldoAgent::StaticClass());
  for (TClass unitClass :
       {TComputerInterfaceUnit3::StaticClass(), TComputerInterfaceUnit4::StaticClass(),
        TComputerInterfaceUnit4Dali::StaticClass(), TComputerInterfaceUnitFixedClock::StaticClass(),
        TComputerInterfaceUnit4NoStatus::StaticClass(),
        TComputerInterfaceUnit4NoBurden::StaticClass()})
    factory->RegisterAgent(unitClass, TZarnComputerInterfaceQaldoAgent::StaticClass());
}

// The base class test also catches bindings made elsewhere for derived units, so those are removed
// here too if they still exist.
void FinaliseComputerInterfaceAgents() {
  FreeRegistrationsWhere(QaldoAgentFactory(), [](TKeshAgentRegistration* registration) {
    return registration->ObjectClass->InheritsFrom(TComputerInterfaceUnit::StaticClass());
  });
}
