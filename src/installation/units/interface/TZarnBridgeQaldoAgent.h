// The agent of the bridge halves: which applications pass, whether the bridge leads on to
// remote networks, and the chain of bridge addresses, as programming parameters after the
// unit base's, with the burden and clock generation.
#pragma once

#include "installation/units/interface/TBridge.h"
#include "installation/entity/TZarnUnitQaldoAgent.h"

class TZarnBridgeQaldoAgent : public TZarnUnitQaldoAgent {
  KEL_CLASS(TZarnBridgeQaldoAgent, TZarnUnitQaldoAgent)
 public:
  using inherited::inherited;
  // The addresses 0..6 travel; the eighth is the model's alone.
  static constexpr int SentAddressCount = 7;

  TBooleanQaldoAttribute* ApplicationConnectEnabled = nullptr;
  TIntegerQaldoAttribute* BridgeCount = nullptr;
  TQaldoAttribute* BridgeAddress = nullptr;  // "10 20 255 255 255 255 255 "
  TBooleanQaldoAttribute* Burden = nullptr;
  TBooleanQaldoAttribute* ClockGenEnable = nullptr;

  // The agent's object; an assertion naming TBridge fails for any other.
  TBridge* GetBridge();
  // "BridgeCount" is 0 when no address is used.
  void CopyEntityToGatewayAttributes() override;
  // The lists are rebuilt first; the destination is the end of the chain of known networks.
  void CopyGatewayAttributesToEntity() override;
  // "<first> <second>", 255 for a missing item.
  void NormaliseApplicationParameter() override;

 protected:
  void Initialise() override;
};

// Module start: the agent bound to the three bridge classes in the gateway client's agent
// factory, which must exist. The end takes the bindings out again.
void InitialiseBridgeAgents();
void FinaliseBridgeAgents();
