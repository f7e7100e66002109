// The DMX dimmer family: units that drive their channels from the bus or from a DMX line.
// Each channel carries its DMX patch, dimmer curve, limits and the switch-over between DMX and
// bus control; the unit stores a fixed number of scenes, each with an on and an off preset
// per channel. Channels on one group share their scene presets, and a channel that comes into
// or goes out of use switches its presets with it. A unit has no channels and no scenes until
// its first reset; every read of its parameters begins with one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "installation/units/output/TGOCUnit.h"
#include "installation/units/output/TMissingGroups.h"
#include "keshxml/Kel_TEnumeratedTypeAttribute.h"
#include "keshxml/Kel_TStringAttribute.h"

class TDimoraUnit;
class TDimoraScene;
class TDimoraSceneOnOffChannel;

enum TDimoraDimmerCurves { bdcLite1, bdcLite2, bdcLite3, bdcNonDim, bdcLinRMS, bdc1to1 };
enum TDimoraFadeTimes {
  bftInstantaneous,
  bft4s,
  bft8s,
  bft12s,
  bft20s,
  bft30s,
  bft40s,
  bft1min,
  bft1point5min,
  bft2min,
  bft3min,
  bft5min,
  bft7min,
  bft10min,
  bft15min,
  bft17min
};
extern const TEnumTypeInfo TDimoraDimmerCurvesInfo;
extern const TEnumTypeInfo TDimoraFadeTimesInfo;

class TDimoraChannel : public TGOCChannel {
  KEL_CLASS(TDimoraChannel, TGOCChannel)
 public:
  using inherited::inherited;
  TIntegerAttribute* DMXPatchInfo = nullptr;
  TEnumeratedTypeAttribute* ChannelDimmerCurve = nullptr;
  TBooleanAttribute* DMXZarnSwitchOverAction = nullptr;
  TEnumeratedTypeAttribute* DMXZarnSwitchOverFadeTime = nullptr;
  TEnumeratedTypeAttribute* ZarnDMXSwitchOverFadeTime = nullptr;
  TIntegerAttribute* MaxChannelVoltage = nullptr;
  TIntegerAttribute* ChannelMaxLevel = nullptr;
  TIntegerAttribute* ChannelMinLevel = nullptr;
  TBooleanAttribute* ZarnDisable = nullptr;
  TBooleanAttribute* DMXAlwaysChannelMode = nullptr;

  int32_t GetDMXPatchInfo() { return DMXPatchInfo->GetValue(); }
  void SetDMXPatchInfo(int32_t value) { DMXPatchInfo->SetValue(value); }
  int32_t GetChannelDimmerCurve() { return ChannelDimmerCurve->GetValue(); }
  void SetChannelDimmerCurve(int32_t value) { ChannelDimmerCurve->SetValue(value); }
  bool GetDMXZarnSwitchOverAction() { return DMXZarnSwitchOverAction->GetValue(); }
  void SetDMXZarnSwitchOverAction(bool value) { DMXZarnSwitchOverAction->SetValue(value); }
  int32_t GetDMXZarnSwitchOverFadeTime() { return DMXZarnSwitchOverFadeTime->GetValue(); }
  void SetDMXZarnSwitchOverFadeTime(int32_t value) { DMXZarnSwitchOverFadeTime->SetValue(value); }
  int32_t GetZarnDMXSwitchOverFadeTime() { return ZarnDMXSwitchOverFadeTime->GetValue(); }
  void SetZarnDMXSwitchOverFadeTime(int32_t value) { ZarnDMXSwitchOverFadeTime->SetValue(value); }
  int32_t GetMaxChannelVoltage() { return MaxChannelVoltage->GetValue(); }
  // 0 is no limit: it stores 255.
  void SetMaxChannelVoltage(int32_t value) {
    MaxChannelVoltage->SetValue(value == 0 ? 255 : value);
  }
  int32_t GetChannelMaxLevel() { return ChannelMaxLevel->GetValue(); }
  void SetChannelMaxLevel(int32_t value) { ChannelMaxLevel->SetValue(value); }
  int32_t GetChannelMinLevel() { return ChannelMinLevel->GetValue(); }
  void SetChannelMinLevel(int32_t value) { ChannelMinLevel->SetValue(value); }
  bool GetZarnDisable() { return ZarnDisable->GetValue(); }
  void SetZarnDisable(bool value) { ZarnDisable->SetValue(value); }
  bool GetDMXAlwaysChannelMode() { return DMXAlwaysChannelMode->GetValue(); }
  void SetDMXAlwaysChannelMode(bool value) { DMXAlwaysChannelMode->SetValue(value); }

  // The unit whose channels hold it; none outside one.
  TDimoraUnit* GetUnit();
  // The group the channel had before its last change is taken as the current one: a read
  // sets the group as it was, not as a change of use.
  void TakeGroupAsPrevious();
  void SetDefaults();

 protected:
  void Initialise() override;
  void GroupChanged() override;
  // The other channels on the same group take this channel's presets in every scene.
  void PropagateSceneEntries();
  // A channel coming into use turns on its presets that have a level; going out of use, off.
  void AdjustSceneEntries();

 private:
  // The number of the previous group; none before the first.
  static constexpr int32_t NoGroup = -1;
  int32_t PreviousGroupNumber = NoGroup;
};

class TDimoraChannelCollection : public TGOCChannelCollection {
  KEL_CLASS(TDimoraChannelCollection, TGOCChannelCollection)
 public:
  using inherited::inherited;
  TOutputChannel* AddChannel() override;
  TDimoraChannel* DimoraChannelAt(int index) {
    return dynamic_cast<TDimoraChannel*>(GetItem(index));
  }
  int IndexOfChannel(TDimoraChannel* channel) { return IndexOf(channel); }
  // Two entries per channel: the patch's high byte, then its low byte.
  std::string GetPatchText();
  std::string GetMinLevelText();
  std::string GetMaxLevelText();
  std::string GetMaxVoltageText();
  std::string GetSwitchOverActionText();
  std::string GetZarnDisableText();
  // Two channels per "$" entry, the odd channel's digit first; an odd last channel is left out.
  std::string GetDimmerCurveText();
  std::string GetDmxToZarnFadeText();
  std::string GetZarnToDmxFadeText();

 private:
  std::string PackedText(TEnumeratedTypeAttribute* TDimoraChannel::*attribute);
};

// One channel's presets in one scene.
class TDimoraSceneOnOffChannel : public TZarnNonPersistantObject {
  KEL_CLASS(TDimoraSceneOnOffChannel, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TBooleanAttribute* PresetOnChannel = nullptr;
  TBooleanAttribute* PresetOffChannel = nullptr;
  TIntegerAttribute* PresetOnChannelLevel = nullptr;
  TIntegerAttribute* PresetOffChannelLevel = nullptr;

  bool GetPresetOnChannel() { return PresetOnChannel->GetValue(); }
  void SetPresetOnChannel(bool value) { PresetOnChannel->SetValue(value); }
  bool GetPresetOffChannel() { return PresetOffChannel->GetValue(); }
  void SetPresetOffChannel(bool value) { PresetOffChannel->SetValue(value); }
  int32_t GetPresetOnChannelLevel() { return PresetOnChannelLevel->GetValue(); }
  void SetPresetOnChannelLevel(int32_t value) { PresetOnChannelLevel->SetValue(value); }
  int32_t GetPresetOffChannelLevel() { return PresetOffChannelLevel->GetValue(); }
  void SetPresetOffChannelLevel(int32_t value) { PresetOffChannelLevel->SetValue(value); }
  // Takes the other entry's presets.
  void Assign(TDimoraSceneOnOffChannel* other);

 protected:
  void Initialise() override;
};

class TDimoraSceneOnOffChannelCollection : public TKeshObjectCollection {
  KEL_CLASS(TDimoraSceneOnOffChannelCollection, TKeshObjectCollection)
 public:
  explicit TDimoraSceneOnOffChannelCollection(TCollectionManager* manager = nullptr,
                                              std::string name = "SceneOnOffChannels");
  TDimoraSceneOnOffChannel* AddOnOffChannel() {
    return AddNewInOwnerWorkSpace<TDimoraSceneOnOffChannel>(this);
  }
  TKeshObject* AddNew() override { return AddOnOffChannel(); }
  TKeshObject* AddNewForElement(const std::string&) override { return AddOnOffChannel(); }
  TDimoraSceneOnOffChannel* EntryAt(int index) {
    return dynamic_cast<TDimoraSceneOnOffChannel*>(GetItem(index));
  }

 protected:
  void Construct() override;
};

// The choices of a scene's recall group: groups of the Trigger Control application.
class TDimoraSceneRecallGroupReferenceCollection : public TKeshObjectReferenceCollection {
  KEL_CLASS(TDimoraSceneRecallGroupReferenceCollection, TKeshObjectReferenceCollection)
 public:
  explicit TDimoraSceneRecallGroupReferenceCollection(TCollectionManager* manager = nullptr,
                                                      std::string name = "ZarnRecallGroups");

 protected:
  void Construct() override;
};

class TDimoraScene : public TZarnNonPersistantObject {
  KEL_CLASS(TDimoraScene, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TBooleanAttribute* ScenePresetMode = nullptr;
  TObjectReferenceAttribute* ZarnRecallGroup = nullptr;
  TDimoraSceneRecallGroupReferenceCollection* ZarnRecallGroups = nullptr;
  TObjectReferenceAttribute* ZarnRecallLevel = nullptr;
  TIntegerAttribute* ZarnLinkGroup = nullptr;
  TDimoraSceneOnOffChannelCollection* SceneOnOffChannels = nullptr;
  TEnumeratedTypeAttribute* RampRateOn = nullptr;
  TEnumeratedTypeAttribute* RampRateOff = nullptr;
  TIntegerAttribute* RecallOffLevel = nullptr;
  // The scene's place in the unit's scenes, given when it is made.
  int SceneIndex = 0;

  bool GetScenePresetMode() { return ScenePresetMode->GetValue(); }
  void SetScenePresetMode(bool value) { ScenePresetMode->SetValue(value); }
  TZarnGroup* GetZarnRecallGroup() {
    return dynamic_cast<TZarnGroup*>(ZarnRecallGroup->GetObject());
  }
  void SetZarnRecallGroup(TZarnGroup* group) { ZarnRecallGroup->SetObject(group); }
  TLevel* GetZarnRecallLevel() { return dynamic_cast<TLevel*>(ZarnRecallLevel->GetObject()); }
  void SetZarnRecallLevel(TLevel* level) { ZarnRecallLevel->SetObject(level); }
  int32_t GetZarnLinkGroup() { return ZarnLinkGroup->GetValue(); }
  void SetZarnLinkGroup(int32_t value) { ZarnLinkGroup->SetValue(value); }
  int32_t GetRampRateOn() { return RampRateOn->GetValue(); }
  void SetRampRateOn(int32_t value) { RampRateOn->SetValue(value); }
  int32_t GetRampRateOff() { return RampRateOff->GetValue(); }
  void SetRampRateOff(int32_t value) { RampRateOff->SetValue(value); }
  int32_t GetRecallOffLevel() { return RecallOffLevel->GetValue(); }
  void SetRecallOffLevel(int32_t value) { RecallOffLevel->SetValue(value); }
  TDimoraSceneOnOffChannel* EntryAt(int channel) { return SceneOnOffChannels->EntryAt(channel); }

  // The unit whose scenes hold it; none outside one.
  TDimoraUnit* GetUnit();
  // Defaults with one on/off entry per channel; the scene must belong to a unit.
  void SetDefaults(int channelCount);
  // The recall-group choices: every group of the unit's Trigger Control application.
  void FillRecallGroups();

 protected:
  void Initialise() override;
  void RecallGroupChanged();
};

class TDimoraSceneCollection : public TKeshObjectCollection {
  KEL_CLASS(TDimoraSceneCollection, TKeshObjectCollection)
 public:
  explicit TDimoraSceneCollection(TCollectionManager* manager = nullptr,
                                  std::string name = "Scenes");
  // A scene of the unit with the next index and one on/off entry per channel.
  TDimoraScene* AddScene(int channelCount);
  // Read from XML: the entries and choices come with it.
  TKeshObject* AddNewForElement(const std::string&) override { return NewScene(); }
  TDimoraScene* SceneAt(int index) { return dynamic_cast<TDimoraScene*>(GetItem(index)); }

 protected:
  void Construct() override;

 private:
  TDimoraScene* NewScene();
};

class TDimoraUnit : public TGOCUnit, public TMissingGroupsFollower {
  KEL_CLASS(TDimoraUnit, TGOCUnit)
 public:
  using inherited::inherited;
  TBooleanAttribute* RestoreMode = nullptr;
  TStringAttribute* CodeVersion = nullptr;
  TStringAttribute* CompileDate = nullptr;
  TStringAttribute* CompileTime = nullptr;
  TObjectReferenceAttribute* ZarnDisableGroupAddress = nullptr;
  TObjectReferenceAttribute* DMXZarnSwitchAddress = nullptr;
  TDimoraChannelCollection* Channels = nullptr;
  TDimoraSceneCollection* Scenes = nullptr;

  bool GetRestoreMode() { return RestoreMode->GetValue(); }
  void SetRestoreMode(bool value) { RestoreMode->SetValue(value); }
  TZarnGroup* GetZarnDisableGroupAddress() {
    return dynamic_cast<TZarnGroup*>(ZarnDisableGroupAddress->GetObject());
  }
  void SetZarnDisableGroupAddress(TZarnGroup* group) { ZarnDisableGroupAddress->SetObject(group); }
  TZarnGroup* GetDMXZarnSwitchAddress() {
    return dynamic_cast<TZarnGroup*>(DMXZarnSwitchAddress->GetObject());
  }
  void SetDMXZarnSwitchAddress(TZarnGroup* group) { DMXZarnSwitchAddress->SetObject(group); }
  TDimoraChannel* ChannelAt(int index) { return Channels->DimoraChannelAt(index); }
  TDimoraScene* SceneAt(int index) { return Scenes->SceneAt(index); }

  virtual int SceneCount() { return 0; }
  // The unit's logic groups; none here.
  virtual TGOCLogicGroupCollection* GetLogicGroups() { return nullptr; }
  // New channels and scenes, addresses 255, the question asked again on the next move.
  virtual void ResetToDefaults();
  void ApplicationChanged() override;

  void BuildChannels();
  void BuildScenes();

 protected:
  void Initialise() override;
  void Finalise() override;
  TZarnUnit* FollowingUnit() override { return this; }
  // The groups of every channel, then of every logic group.
  std::vector<TObjectReferenceAttribute*> GroupReferences() override;
};

// Module start: the display texts of the two enumerations.
void InitialiseDimoraUnits();
void FinaliseDimoraUnits();
