// The agents of the computer interface units: the second generation is read and written with
// the unit parameters alone; every later model adds its burden and clock generation.
#pragma once

#include "installation/units/interface/TComputerInterfaceUnit.h"
#include "installation/entity/TZarnUnitQaldoAgent.h"

// Added to the base agent's hints for failed reads and time-outs.
inline constexpr const char* UnitPoweredHint = "Is unit powered?";

class TZarnComputerInterface2QaldoAgent : public TZarnUnitQaldoAgent {
  KEL_CLASS(TZarnComputerInterface2QaldoAgent, TZarnUnitQaldoAgent)
 public:
  using inherited::inherited;
};

class TZarnComputerInterfaceQaldoAgent : public TZarnUnitQaldoAgent {
  KEL_CLASS(TZarnComputerInterfaceQaldoAgent, TZarnUnitQaldoAgent)
 public:
  using inherited::inherited;
  TBooleanQaldoAttribute* Burden = nullptr;
  TBooleanQaldoAttribute* ClockGenEnable = nullptr;

  // The agent's object; an assertion fails when it is no computer interface unit.
  TComputerInterfaceUnit* GetComputerInterfaceUnit();
  void CopyEntityToGatewayAttributes() override;
  // A fixed-clock unit generates the clock whatever its parameter says.
  void CopyGatewayAttributesToEntity() override;

 protected:
  void Initialise() override;
};

// Module start: each computer interface class bound to its agent in the gateway client's
// agent factory, which must exist. The end takes the bindings out again.
void InitialiseComputerInterfaceAgents();
void FinaliseComputerInterfaceAgents();
