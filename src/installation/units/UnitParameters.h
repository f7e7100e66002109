// What the family agents share in copying their units to programming parameters.
#pragma once

#include <vector>

#include "keshxml/Kel_TKeshAttribute.h"

// In a changes-only write to the live unit a parameter goes out only when one of the model
// attributes it is made from has changed.
inline void TakeModifiedFlag(TCustomKeshAttribute* parameter, const std::vector<TCustomKeshAttribute*>& sources) {
  parameter->Modified = false;
  for (TCustomKeshAttribute* source : sources) parameter->Modified = parameter->Modified || source->Modified;
}
