// The agent of the marshalling boxes and of the eight- and nine-channel relays that share
// their position layout: the DIN-rail parameters with the channels, the emergency lighting
// group and the area group at other places of "GroupAddress" and the per-channel lists.
// "MaxDimmingLevel" and "LogicLevelStoreEnable" keep one entry per channel or logic group
// in order, both ways.
#pragma once

#include "installation/units/output/TDinRailOutputQaldoAgent.h"

class TMarshallingBoxQaldoAgent : public TDinRailOutputQaldoAgent {
  KEL_CLASS(TMarshallingBoxQaldoAgent, TDinRailOutputQaldoAgent)
 public:
  using inherited::inherited;
  // The place of the relay box's area group; that of the analogue and DSI boxes.
  static constexpr int RelayAreaPlace = 0;
  static constexpr int BoxAreaPlace = 9;

  void CopyGatewayAttributesToEntity() override;
  void CopyEntityToGatewayAttributes() override;

 private:
  // The relay box and the eight-channel relay models: filler at 0, channels 1 to 4 at
  // places 1 to 4, fillers at 5 and 6, the others from 7.
  bool HasPositionLayout();
};

// Module start: the agent bound to the three boxes and the two position-layout relays. The
// end takes the bindings out.
void InitialiseMarshallingBoxAgents();
void FinaliseMarshallingBoxAgents();
