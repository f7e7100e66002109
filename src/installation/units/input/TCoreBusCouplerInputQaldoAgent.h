// The bus couplers' agents: the extended switch-range parameters and two bit masks, one bit
// per coupling input for a latching switch and one per block for sending its group at power
// up. Each family has an agent of its own so that it is bound on its own.
#pragma once

#include "installation/units/input/TCoreBusCouplerInputUnit.h"
#include "installation/units/input/TTevKeyInputQaldoAgent.h"

class TCoreBusCouplerInputQaldoAgent : public TCoreTevProInputQaldoAgent {
  KEL_CLASS(TCoreBusCouplerInputQaldoAgent, TCoreTevProInputQaldoAgent)
 public:
  using inherited::inherited;
  TIntegerQaldoAttribute* BistableSwitchBlock = nullptr;
  TIntegerQaldoAttribute* GroupAssertOnPowerup = nullptr;

  TCoreBusCouplerInputUnit* GetCouplerUnit();
  void CopyGatewayAttributesToEntity() override;
  void CopyEntityToGatewayAttributes() override;

 protected:
  void Initialise() override;
};

class TZarnCouplerProInputQaldoAgent : public TCoreBusCouplerInputQaldoAgent {
  KEL_CLASS(TZarnCouplerProInputQaldoAgent, TCoreBusCouplerInputQaldoAgent)
 public:
  using inherited::inherited;
};

class TZarnCouplerPexaInputQaldoAgent : public TCoreBusCouplerInputQaldoAgent {
  KEL_CLASS(TZarnCouplerPexaInputQaldoAgent, TCoreBusCouplerInputQaldoAgent)
 public:
  using inherited::inherited;
};

// Module start: the general coupler and the Pexa models bound to their family's agent. The
// end takes them out.
void InitialiseBusCouplerAgents();
void FinaliseBusCouplerAgents();
