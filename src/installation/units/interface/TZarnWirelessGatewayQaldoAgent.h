// The agent of the wireless gateway: the wireless unit's parameters, then which applications
// pass, synchronising to the wired side, the forwarding route (the bridge chain with a header
// that says its length) and the status-monitor application.
#pragma once

#include "installation/units/interface/TZarnWirelessGatewayUnit.h"
#include "installation/units/wireless/Kel_TZarnWirelessUnitQaldoAgent.h"

class TZarnWirelessGatewayQaldoAgent : public TZarnWirelessUnitQaldoAgent {
  KEL_CLASS(TZarnWirelessGatewayQaldoAgent, TZarnWirelessUnitQaldoAgent)
 public:
  using inherited::inherited;
  // The route carries the addresses 0..5 after its header.
  static constexpr int RouteLength = 6;

  TBooleanQaldoAttribute* ApplicationConnectEnabled = nullptr;
  TBooleanQaldoAttribute* SynchroniseToWired = nullptr;
  TBooleanQaldoAttribute* ForwardingMode = nullptr;
  TQaldoAttribute* ForwardingRoute = nullptr;  // "27 10 20 255 255 255 255 "
  TStringQaldoAttribute* StatusMonitorApplication = nullptr;

  // The agent's object; an assertion naming TZarnWirelessGatewayUnit fails for any other.
  TZarnWirelessGatewayUnit* GetGatewayUnit();
  // 255 stands for an application that is not set.
  void CopyEntityToGatewayAttributes() override;
  // The lists are rebuilt first; a route item names a network of the project or 255 (none),
  // any other item leaves its address as it was.
  void CopyGatewayAttributesToEntity() override;
  // "<first> <second>", 255 for a missing item.
  void NormaliseApplicationParameter() override;

 protected:
  void Initialise() override;
};

// Module start: the agent bound to the three gateway tiers in the gateway client's agent
// factory, which must exist. The end takes the bindings out again.
void InitialiseWirelessGatewayAgents();
void FinaliseWirelessGatewayAgents();
