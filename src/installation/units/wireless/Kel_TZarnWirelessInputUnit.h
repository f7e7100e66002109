// The model of every wireless key unit: keys, the blocks they drive, up to two output
// channels, key sets, indicators, scenes, paired remotes and the unit-wide key timing, learn,
// key-mask and indicator settings. The per-model classes fix the counts and flags through the
// virtual operations; the class itself is registered for no unit type.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "installation/units/wireless/Kel_TWirelessChannel.h"
#include "installation/units/wireless/Kel_TWirelessInputBlock.h"
#include "installation/units/wireless/Kel_TWirelessInputKey.h"
#include "installation/units/wireless/Kel_TWirelessMacro.h"
#include "installation/units/wireless/Kel_TWirelessScene.h"
#include "installation/units/wireless/Kel_TZarnRemoteControl.h"
#include "installation/units/wireless/Kel_TZarnWirelessUnit.h"

// Its integer value is an ordinal of TZarnMSecSettingInfo, not a number of milliseconds. The agent
// copies the parameter's number straight into it and back, so it also limits the three short key
// times to this enumeration's range.
class TZarnMSecAttribute : public TEnumeratedTypeAttribute {
  KEL_CLASS(TZarnMSecAttribute, TEnumeratedTypeAttribute)
 public:
  TZarnMSecAttribute(TAttributeManager* manager, std::string name)
      : TEnumeratedTypeAttribute(manager, std::move(name), &TZarnMSecSettingInfo) {}
};

// The ordinal is the number of seconds less 5, and the conversion to the parameter relies on that:
// es8Seconds is ordinal 3 and goes out as (3 + 5) x 61 = 488. Inserting or reordering values would
// change the time sent for the settings behind them.
enum TExtraLongPressSecSetting : uint8_t {
  es5Seconds,
  es6Seconds,
  es7Seconds,
  es8Seconds,
  es9Seconds,
  es10Seconds
};
// Defined elsewhere; the attribute class below hands its address to the base, so that the
// enumeration and this description have to list the same values in the same order.
extern const TEnumTypeInfo TExtraLongPressSecSettingInfo;

// GetValue gives the ordinal 0 to 5 and not seconds, so the value must pass through the two
// conversion functions on its way to or from the unit, unlike the short key times.
class TExtraLongPressSecAttribute : public TEnumeratedTypeAttribute {
  KEL_CLASS(TExtraLongPressSecAttribute, TEnumeratedTypeAttribute)
 public:
  TExtraLongPressSecAttribute(TAttributeManager* manager, std::string name)
      : TEnumeratedTypeAttribute(manager, std::move(name), &TExtraLongPressSecSettingInfo) {}
};

// The unit counts the extra-long press in steps of 1/61 s: (ordinal + 5) x 61.
int32_t ExtraLongPressToParameter(TEnumeratedTypeAttribute* attribute);
// Whole seconds of the value, 5 to 10; below 5 gives 5 seconds, above 10 gives 10.
void ExtraLongPressFromParameter(TEnumeratedTypeAttribute* attribute, int32_t value);

// The attribute and collection pointers start as null, and the accessors use them without a check.
// They may therefore be called only once the pointers have been set.
class TZarnWirelessInputUnit : public TZarnWirelessUnit {
  KEL_CLASS(TZarnWirelessInputUnit, TZarnWirelessUnit)
 public:
  using inherited::inherited;
  // Second dimension of RemoteKeyMaps and also the number of positions the agent writes for each
  // remote, even where the remote has fewer keys.
  static constexpr int RemoteKeyPositions = 16;
  static constexpr int FirstRemoteAddress = 100;
  static constexpr int LastRemoteAddress = 255;

  TIntegerAttribute* Manufacturer = nullptr;
  TStringAttribute* ModelName = nullptr;
  TIntegerAttribute* InstalledKeys = nullptr;
  // The agent limits the value read to 0 up to ChannelCount(), sizes Channels to it, and then
  // handles the smaller of this number and the collection's count.
  TIntegerAttribute* InstalledChannels = nullptr;
  TIntegerAttribute* ChannelRelayDelay = nullptr;
  TBooleanAttribute* AllowFactoryClear = nullptr;
  TIntegerAttribute* FeatureSet = nullptr;
  TIntegerAttribute* KeyControlModifier = nullptr;
  TIntegerAttribute* TemperatureThreshold = nullptr;
  TBooleanAttribute* LearnAllowed = nullptr;
  TBooleanAttribute* LearnMasterMode = nullptr;
  TBooleanAttribute* LearnNetworkAllowed = nullptr;
  TBooleanAttribute* LearnedFlag = nullptr;
  TIntegerAttribute* DefaultDNCYCTimer = nullptr;
  TIntegerAttribute* StatusRequestInterval = nullptr;
  TStringAttribute* Password = nullptr;
  TZarnMSecAttribute* KeyDebounceDuration = nullptr;
  TZarnMSecAttribute* KeyDoubleClickDuration = nullptr;
  TZarnMSecAttribute* KeyLongPressDuration = nullptr;
  TExtraLongPressSecAttribute* KeyExtraLongPressDuration = nullptr;
  TBooleanAttribute* OutputLevelSave = nullptr;
  TBooleanAttribute* OutputLevelRestore = nullptr;
  TBooleanAttribute* KeyMaskAllowed = nullptr;
  TBooleanAttribute* KeyMaskSave = nullptr;
  // Filled from the unit on reading. The agent does not send these values back: on writing it puts
  // 65535 into all four parameters.
  std::array<TIntegerAttribute*, 4> KeyEnableMask{};
  TObjectReferenceAttribute* KeyMaskControlGroup = nullptr;
  // A level belongs to the group in KeyMaskControlGroup. The reference is null when the unit holds
  // 255 for it or when there is no such group.
  std::array<TObjectReferenceAttribute*, 4> KeyMaskControlLevel{};
  TObjectReferenceAttribute* KeySetControlGroup = nullptr;
  // After a read this is the set at the current key offset, unless RestoreKeySetOnPowerup is set:
  // then it is the first set and KeySetOnPowerUp takes the one at the offset.
  TObjectReferenceAttribute* SelectedKeySet = nullptr;
  TObjectReferenceAttribute* KeySetOnPowerUp = nullptr;
  TBooleanAttribute* EnableKeySets = nullptr;
  // Opposite sense to the unit's KeyOffsetSave: true is read from a 0 and written as a 0.
  TBooleanAttribute* RestoreKeySetOnPowerup = nullptr;
  TObjectReferenceAttribute* IndicatorActivityGroup = nullptr;
  TIntegerAttribute* IndicatorActivityLevel = nullptr;
  TIntegerAttribute* IndicatorActivityTimeout = nullptr;
  TObjectReferenceAttribute* IndicatorBackgroundGroup = nullptr;
  TIntegerAttribute* IndicatorBackgroundLevel = nullptr;
  TObjectReferenceAttribute* IndicatorNightlightGroup = nullptr;
  TIntegerAttribute* IndicatorNightlightLevel = nullptr;
  TIntegerAttribute* InstallSWNumber = nullptr;
  TObjectAttribute* SceneDirector = nullptr;  // a TSorrelSceneDirector, owned
  TObjectReferenceAttribute* Remote1 = nullptr;
  TObjectReferenceAttribute* Remote2 = nullptr;

  TZarnReferenceApplicationManager* Applications1 = nullptr;
  TZarnReferenceApplicationManager* Applications2 = nullptr;
  TWirelessChannelCollection* Channels = nullptr;
  TWirelessInputKeyCollection* InputKeys = nullptr;
  TWirelessInputBlockCollection* InputBlocks = nullptr;
  TWirelessKeySetCollection* KeySets = nullptr;
  TSorrelMacrosCollection* Macros = nullptr;
  TZarnReferenceLevelManager* KeySetControlGroupLevelsNoZero = nullptr;
  TZarnRemoteControlCollection* Remotes = nullptr;

  // Set by the agent when the unit's FeatureSet is 1 or more. The default KeySetsEnabled() then
  // answers false, so the answer can change after a read.
  bool HasFeatureSet = false;
  // Kept as the unit reported it and sent back unchanged unless key sets are enabled with
  // restoring on power-up. It falls to 0 when the single read of the offset fails.
  int32_t CurrentKeyOffset = 0;
  // This and the two callbacks below are empty until assigned; calling an empty std::function
  // throws, so test before use.
  std::function<void(TZarnWirelessInputUnit* Unit, TKeshAttribute* Attribute)> OnLearnedFlagChanged;
  std::function<void(TZarnWirelessInputUnit* Unit, TKeshAttribute* Attribute)> OnApplicationChanged;
  std::function<void(TZarnWirelessInputUnit* Unit, TKeshAttribute* Attribute)>
      OnApplication2Changed;

  // Typed access the agent uses.
  int32_t GetFeatureSet() { return FeatureSet->GetValue(); }
  void SetFeatureSet(int32_t value) { FeatureSet->SetValue(value); }
  bool GetLearnAllowed() { return LearnAllowed->GetValue(); }
  void SetLearnAllowed(bool value) { LearnAllowed->SetValue(value); }
  bool GetLearnMasterMode() { return LearnMasterMode->GetValue(); }
  void SetLearnMasterMode(bool value) { LearnMasterMode->SetValue(value); }
  bool GetLearnNetworkAllowed() { return LearnNetworkAllowed->GetValue(); }
  void SetLearnNetworkAllowed(bool value) { LearnNetworkAllowed->SetValue(value); }
  bool GetLearnedFlag() { return LearnedFlag->GetValue(); }
  void SetLearnedFlag(bool value) { LearnedFlag->SetValue(value); }
  // The cast gives null both when no group is referenced and when the object is of another type.
  TZarnGroup* GetKeySetControlGroup() {
    return dynamic_cast<TZarnGroup*>(KeySetControlGroup->GetObject());
  }
  void SetKeySetControlGroup(TZarnGroup* group) { KeySetControlGroup->SetObject(group); }
  TWirelessKeySet* GetSelectedKeySet() {
    return dynamic_cast<TWirelessKeySet*>(SelectedKeySet->GetObject());
  }
  void SelectKeySet(TWirelessKeySet* keySet) { SelectedKeySet->SetObject(keySet); }
  TSorrelSceneDirector* GetSceneDirector() {
    return dynamic_cast<TSorrelSceneDirector*>(SceneDirector->GetObject());
  }
  TZarnRemoteControl* GetRemote1() {
    return dynamic_cast<TZarnRemoteControl*>(Remote1->GetObject());
  }
  void SetRemote1(TZarnRemoteControl* remote) { Remote1->SetObject(remote); }
  TZarnRemoteControl* GetRemote2() {
    return dynamic_cast<TZarnRemoteControl*>(Remote2->GetObject());
  }
  void SetRemote2(TZarnRemoteControl* remote) { Remote2->SetObject(remote); }
  // Remote 1 or 2, position 0..15; none for anything else.
  TObjectReferenceAttribute* RemoteKeyMapAttribute(int remote, int position);
  TWirelessInputKey* GetRemoteKeyMap(int remote, int position);
  void SetRemoteKeyMap(int remote, int position, TWirelessInputKey* key);
  // The result may be null. The agent's group lookup then yields no group instead of failing.
  TZarnApplication* ApplicationOf(bool secondary) {
    return secondary ? GetApplication2() : GetApplication();
  }

  // The agent calls this before it reads channels, blocks and keys, because its readers walk the
  // existing items and add none themselves.
  void ResizeCollections();
  void RebuildApplicationLists();
  // Called by the agent before it searches Remotes for a serial number, so that the search works
  // on a fresh list.
  void RebuildRemotes();
  // None when the remote's type is not in the catalogue or no remote address is free.
  TZarnRemoteControl* CreatePairedRemote();
  // The lowest address from 100 to 255 no unit of the network has; 0 when all are taken.
  int32_t FirstFreeRemoteAddress();
  void RebuildKeySetControlLevels();
  // The unit's own "<Unused>" level: the selector of a key set that no level selects.
  TLevel* GetUnusedLevel() { return UnusedLevel; }

  bool IsWirelessInputUnit() override { return true; }
  std::string DescribeGroupUse(TZarnGroup* group) override { return {}; }
  bool UsesGroup(TZarnGroup* group) override;
  void ApplicationChanged() override;
  void Application2Changed() override;

  virtual int KeyCount() { return 0; }
  virtual int BlockCount() { return 0; }
  virtual int IndicatorCount() { return KeyCount(); }
  virtual int ChannelCount() { return 0; }
  virtual int KeySetCount() { return 0; }
  virtual bool KeySetsEnabled() { return !HasFeatureSet; }
  virtual std::string MacroSubsetName() { return "KAV"; }
  virtual bool PairsWithPlusRemote() { return false; }
  // The default has no key sets. An override must be the inverse of KeyOffsetOfKeySet: the agent
  // writes the offset from the one and finds the set again with the other.
  virtual TWirelessKeySet* KeySetAtKeyOffset(int offset) { return nullptr; }
  virtual int KeyOffsetOfKeySet(TWirelessKeySet* keySet) { return 0; }

 protected:
  void Initialise() override;
  void Finalise() override;
  // The models' key sets: set i starts at key offset i x KeyCount, for i below KeySetCount.
  TWirelessKeySet* KeySetAtWindowOffset(int offset);
  // Counterpart of the function above, in the same unit of keys: with a KeyCount of 4, set 1
  // corresponds to offset 4 and set 2 to offset 8.
  int WindowOffsetOfKeySet(TWirelessKeySet* keySet);

 private:
  void LearnAllowedChanged();
  void LearnModeChanged(TBooleanAttribute* attribute);

  // One row for each of the two remotes, one column for each key position. Use
  // RemoteKeyMapAttribute to reach an entry, as it gives none for a remote or position outside the
  // table.
  std::array<std::array<TObjectReferenceAttribute*, RemoteKeyPositions>, 2> RemoteKeyMaps{};
  TLevel* UnusedLevel = nullptr;  // owned
};
