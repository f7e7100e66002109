// The agent of the paired remotes: they carry the unit base's parameters and nothing more.
#pragma once

#include "installation/entity/TZarnUnitQaldoAgent.h"

class TZarnRemoteControlQaldoAgent : public TZarnUnitQaldoAgent {
  KEL_CLASS(TZarnRemoteControlQaldoAgent, TZarnUnitQaldoAgent)
 public:
  using inherited::inherited;
};
