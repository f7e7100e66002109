// The DIN-rail dimmer and relay models of the catalogue: channel and logic-group counts,
// kind flags, the group slots they use and the models they count as compatible with. Each
// is registered under its own type code for any firmware; the universal dimmer is in
// TUniversalDimmerUnit.h, the marshalling boxes in TMarshallingBoxUnit.h.
#pragma once

#include <initializer_list>

#include "installation/units/output/TZarnDINRailOutputUnit.h"

// Whether the other unit's type code is exactly one of the codes.
bool HasTypeCodeIn(TZarnUnit* unit, std::initializer_list<const char*> codes);
// The slots of the position layout that hold no channel: 0, 5, 6 and the logic groups' 12 up
// to 15.
bool IsPositionFiller(int slot);

// Dimmers: compatible with each other and with the universal dimmer.
class TDinRailDimmerUnit4 : public TZarnDimmerUnit {
  KEL_CLASS(TDinRailDimmerUnit4, TZarnDimmerUnit)
 public:
  using inherited::inherited;
  int ChannelCount() override { return 4; }
  int LogicGroupCount() override { return 4; }
  bool IsSameModelAs(TZarnUnit* unit) override;
};

// The twin models add nothing to their parent.
class TDinRailDimmerUnit4Twin : public TDinRailDimmerUnit4 {
  KEL_CLASS(TDinRailDimmerUnit4Twin, TDinRailDimmerUnit4)
 public:
  using inherited::inherited;
};

class TDinRailDimmerUnit8 : public TZarnDimmerUnit {
  KEL_CLASS(TDinRailDimmerUnit8, TZarnDimmerUnit)
 public:
  using inherited::inherited;
  int ChannelCount() override { return 8; }
  int LogicGroupCount() override { return 4; }
  bool IsSameModelAs(TZarnUnit* unit) override;
};

class TDinRailDimmerUnit8Twin : public TDinRailDimmerUnit8 {
  KEL_CLASS(TDinRailDimmerUnit8Twin, TDinRailDimmerUnit8)
 public:
  using inherited::inherited;
};

// Four analogue outputs: no standard channels.
class TDinRailAnalogueUnit4 : public TZarnDimmerUnit {
  KEL_CLASS(TDinRailAnalogueUnit4, TZarnDimmerUnit)
 public:
  using inherited::inherited;
  int ChannelCount() override { return 4; }
  int LogicGroupCount() override { return 4; }
  bool HasStandardChannels() override { return false; }
  void ResetToDefaults() override;
};

class TDinRailDsiDimmerUnit8 : public TZarnDimmerUnit {
  KEL_CLASS(TDinRailDsiDimmerUnit8, TZarnDimmerUnit)
 public:
  using inherited::inherited;
  int ChannelCount() override { return 8; }
  int LogicGroupCount() override { return 4; }
  void ResetToDefaults() override;
};

class TProfessionalDimmerUnit1 : public TZarnDimmerUnit {
  KEL_CLASS(TProfessionalDimmerUnit1, TZarnDimmerUnit)
 public:
  using inherited::inherited;
  int ChannelCount() override { return 1; }
  int LogicGroupCount() override { return 4; }
  void ResetToDefaults() override;
};

class TProfessionalDimmerUnit2 : public TZarnDimmerUnit {
  KEL_CLASS(TProfessionalDimmerUnit2, TZarnDimmerUnit)
 public:
  using inherited::inherited;
  int ChannelCount() override { return 2; }
  int LogicGroupCount() override { return 4; }
  void ResetToDefaults() override;
};

class TProfessionalDimmerUnit4 : public TZarnDimmerUnit {
  KEL_CLASS(TProfessionalDimmerUnit4, TZarnDimmerUnit)
 public:
  using inherited::inherited;
  int ChannelCount() override { return 4; }
  int LogicGroupCount() override { return 4; }
  void ResetToDefaults() override;
};

// Standard relays: compatible with each other.
class TDinRailRelayUnit4 : public TZarnDimmerUnit {
  KEL_CLASS(TDinRailRelayUnit4, TZarnDimmerUnit)
 public:
  using inherited::inherited;
  int ChannelCount() override { return 4; }
  int LogicGroupCount() override { return 4; }
  void ResetToDefaults() override;
  bool IsSameModelAs(TZarnUnit* unit) override;
};

// Eight relays in the position layout (the marshalling-box agent): slots 0, 5, 6 and 11 up
// to 15 hold none.
class TDinRailRelayUnit8 : public TZarnDimmerUnit {
  KEL_CLASS(TDinRailRelayUnit8, TZarnDimmerUnit)
 public:
  using inherited::inherited;
  int ChannelCount() override { return 8; }
  int LogicGroupCount() override { return 4; }
  void ResetToDefaults() override;
  bool IsGroupSlotUsed(int slot) override { return !IsPositionFiller(slot) && slot != 11; }
  bool IsSameModelAs(TZarnUnit* unit) override;
};

// Nine relays in the position layout, the ninth at slot 11.
class TDinRailRelayUnit8Extra : public TDinRailRelayUnit8 {
  KEL_CLASS(TDinRailRelayUnit8Extra, TDinRailRelayUnit8)
 public:
  using inherited::inherited;
  int ChannelCount() override { return 9; }
  bool IsGroupSlotUsed(int slot) override { return !IsPositionFiller(slot); }
  bool IsSameModelAs(TZarnUnit* unit) override;
};

// Eight relays on slots 0 to 7.
class TDinRailRelayUnit8Linear : public TDinRailRelayUnit8 {
  KEL_CLASS(TDinRailRelayUnit8Linear, TDinRailRelayUnit8)
 public:
  using inherited::inherited;
  bool IsGroupSlotUsed(int slot) override { return slot >= 0 && slot < 8; }
  bool IsSameModelAs(TZarnUnit* unit) override;
};

class TDinRailRelayUnit12 : public TZarnDimmerUnit {
  KEL_CLASS(TDinRailRelayUnit12, TZarnDimmerUnit)
 public:
  using inherited::inherited;
  int ChannelCount() override { return 12; }
  int LogicGroupCount() override { return 4; }
  void ResetToDefaults() override;
  bool IsSameModelAs(TZarnUnit* unit) override;
};

// A relay that is no standard relay and matches no other model.
class TDinRailRelayUnit4Variant : public TZarnDimmerUnit {
  KEL_CLASS(TDinRailRelayUnit4Variant, TZarnDimmerUnit)
 public:
  using inherited::inherited;
  int ChannelCount() override { return 4; }
  int LogicGroupCount() override { return 4; }
  void ResetToDefaults() override;
};

// Module start: every model above and the universal dimmer under its code, for any firmware,
// in the unit-type factory (made first when missing). The end takes them out again.
void InitialiseDinRailOutputUnits();
void FinaliseDinRailOutputUnits();
