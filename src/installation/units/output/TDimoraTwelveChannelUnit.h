// The twelve-channel DMX dimmer in its two firmware tiers: without logic groups up to firmware
// 1.9.02, with one logic group of twelve logic attributes (attribute n for channel n) from
// 1.9.03 on. Both keep 33 scenes.
#pragma once

#include "installation/units/output/TDimoraUnit.h"

class TDimoraTwelveChannelUnit : public TDimoraUnit {
  KEL_CLASS(TDimoraTwelveChannelUnit, TDimoraUnit)
 public:
  using inherited::inherited;
  static constexpr int TwelveChannels = 12;
  static constexpr int StoredScenes = 33;
  int ChannelCount() override { return TwelveChannels; }
  int SceneCount() override { return StoredScenes; }
};

class TDimoraTwelveChannelLogicUnit : public TDimoraTwelveChannelUnit {
  KEL_CLASS(TDimoraTwelveChannelLogicUnit, TDimoraTwelveChannelUnit)
 public:
  using inherited::inherited;
  TGOCLogicGroupCollection* LogicGroups = nullptr;

  int LogicGroupCount() override { return 1; }
  TGOCLogicGroupCollection* GetLogicGroups() override { return LogicGroups; }
  void ResetToDefaults() override;

 protected:
  void Initialise() override;
};

// Module start: both tiers under the DMX code in the unit-type factory (made first when
// missing) and the enumerations' display texts. The end takes them out again.
void InitialiseDimoraTwelveChannelUnits();
void FinaliseDimoraTwelveChannelUnits();
