// What the family agents share in copying their units to programming parameters.
#pragma once

#include <vector>

#include "installation/entity/TZarnUnitQaldoAgent.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "keshxml/Kel_TKeshAttribute.h"
#include "qaldo/TQaldoCommunicator.h"

// In a changes-only write to the live unit a parameter goes out only when one of the model
// attributes it is made from has changed.
inline void TakeModifiedFlag(TCustomKeshAttribute* parameter,
                             const std::vector<TCustomKeshAttribute*>& sources) {
  parameter->Modified = false;
  for (TCustomKeshAttribute* source : sources)
    parameter->Modified = parameter->Modified || source->Modified;
}

// A request that talks to the live unit runs with the communicator's event port down, and the
// port comes up again after it, also when the request fails. Other requests run as they are.
template <class Body>
void RunWithEventPortDown(TZarnUnitQaldoAgent& agent, bool liveRequest, Body body) {
  WithProgramming(agent, {.Session = false, .QuietEventPort = liveRequest}, body);
}

// A live reading is told even when it repeats the value held: whoever shows it learns that the
// unit was asked again.
template <class Attribute, class Value>
void SetLiveReading(Attribute* attribute, Value value) {
  if (attribute->GetValue() != value) {
    attribute->SetValue(value);
    return;
  }
  attribute->AcknowledgeChange();
  attribute->Changed();
}

// A live reading is not cleared when the unit is filled again from XML that lacks it (as the
// server's copy of a unit does): it stays "not read" or the last value read.
inline void KeepOnReset(TCustomKeshAttribute* reading) { reading->ResetMode = 1; }
