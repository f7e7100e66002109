// The agent of the universal dimmer: the DIN-rail parameters, four of which carry other
// values for this family ("InterLockingChannel" the channel count, "PowerUpDelay" each
// channel's highest level, "RestrikeChannel" its kickstart, "RestrikeDelay" the kickstart
// time), the two bits of each channel's dimming curve, and the error reporting with its
// groups and action selectors.
#pragma once

#include "installation/units/output/TDinRailOutputQaldoAgent.h"
#include "installation/units/output/TUniversalDimmerUnit.h"
#include "installation/entity/ZarnAgentSupport.h"

class TUniversalDimmerQaldoAgent : public TDinRailOutputQaldoAgent {
  KEL_CLASS(TUniversalDimmerQaldoAgent, TDinRailOutputQaldoAgent)
 public:
  using inherited::inherited;
  TIntegerQaldoAttribute* ErrorMode = nullptr;  // 0 off, 1 reporting, 2 latched
  TIntegerQaldoAttribute* ErrorRefreshTime = nullptr;
  TIntegerQaldoAttribute* EnableErrorGroup = nullptr;
  TIntegerQaldoAttribute* TriggerErrorGroup = nullptr;
  TIntegerQaldoAttribute* TriggerErrorAcSel = nullptr;
  TIntegerQaldoAttribute* TriggerErrorClearAcSel = nullptr;
  // Lighting is 0 0, fan control 0 1; 1 0 reads as lighting, 1 1 fails the read.
  TQaldoAttribute* DimmingCurveBit1 = nullptr;
  TQaldoAttribute* DimmingCurveBit2 = nullptr;

  // The agent's object; an assertion naming TUniversalDimmerUnit fails for any other.
  TUniversalDimmerUnit* GetUniversalDimmerUnit();
  // The channels follow the count the unit reports fitted.
  void CopyGatewayAttributesToEntity() override;
  // Each channel's curve is written as it stands; "MaxDimmingLevel" is not sent.
  void CopyEntityToGatewayAttributes() override;

 protected:
  void Initialise() override;

 private:
  // The trigger group's level of the value, made when missing; "<Unused>" for 255.
  TLevel* ActionSelector(TUniversalDimmerUnit* unit, TZarnGroup* group,
                         zarn_agent::TBusNumber value);
};

// Module start: the agent bound to the four-channel universal dimmer. The end takes it out.
void InitialiseUniversalDimmerAgents();
void FinaliseUniversalDimmerAgents();
