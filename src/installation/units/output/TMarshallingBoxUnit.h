// Marshalling boxes: DIN-rail output units with nine channels, the ninth on the emergency
// lighting group, and four logic groups; analogue, DSI and relay outputs.
#pragma once

#include "installation/units/output/TZarnDINRailOutputUnit.h"

class TMarshallingBoxUnit : public TZarnDimmerUnit {
  KEL_CLASS(TMarshallingBoxUnit, TZarnDimmerUnit)
 public:
  using inherited::inherited;
  // The channel that serves emergency lighting.
  static constexpr int EmergencyChannel = 8;
  TObjectReferenceAttribute* EmergencyLightingGroup = nullptr;

  int ChannelCount() override { return 9; }
  int LogicGroupCount() override { return 4; }
  bool HasStandardChannels() override { return false; }
  void ResetToDefaults() override;
  TZarnGroup* GetEmergencyLightingGroup();
  // Moves the emergency channel to the group.
  void SetEmergencyLightingGroup(TZarnGroup* group) { EmergencyLightingGroup->SetObject(group); }

 protected:
  void Initialise() override;

 private:
  void EmergencyLightingGroupChanged();
};

class TMarshallingBoxAnalogueUnit : public TMarshallingBoxUnit {
  KEL_CLASS(TMarshallingBoxAnalogueUnit, TMarshallingBoxUnit)
 public:
  using inherited::inherited;
};

class TMarshallingBoxDsiUnit : public TMarshallingBoxUnit {
  KEL_CLASS(TMarshallingBoxDsiUnit, TMarshallingBoxUnit)
 public:
  using inherited::inherited;
  void ResetToDefaults() override;
};

// Its channels in the position layout: slots 0, 5, 6 and 12 up to 15 hold none.
class TMarshallingBoxRelayUnit : public TMarshallingBoxUnit {
  KEL_CLASS(TMarshallingBoxRelayUnit, TMarshallingBoxUnit)
 public:
  using inherited::inherited;
  void ResetToDefaults() override;
  bool IsGroupSlotUsed(int slot) override;
};

// Module start: the three boxes under their codes, for any firmware, in the unit-type
// factory (made first when missing). The end takes them out again.
void InitialiseMarshallingBoxUnits();
void FinaliseMarshallingBoxUnits();
