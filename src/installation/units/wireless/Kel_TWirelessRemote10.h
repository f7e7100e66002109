// The two ten-key remote models, standard and extended, registered with the unit-type
// factory under their own type codes.
#pragma once

#include "installation/units/wireless/Kel_TZarnRemoteControl.h"

class TWirelessRemote10 : public TZarnRemoteControl {
  KEL_CLASS(TWirelessRemote10, TZarnRemoteControl)
 public:
  using inherited::inherited;
  // Positions 0..15 read the remote's code table (only 0..9 are keys); any other position
  // fails an assertion.
  int KeyCodeAt(int position) override;
  int KeyCount() override { return 10; }
};

// The extended model: the same keys under a type of its own.
class TWirelessRemote10Plus : public TWirelessRemote10 {
  KEL_CLASS(TWirelessRemote10Plus, TWirelessRemote10)
 public:
  using inherited::inherited;
};
