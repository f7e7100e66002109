// Units that keep a few scenes in their own memory: the scene key unit (four scenes, each
// recalled by a key) and the scene controller (five scenes recalled through trigger levels of
// a control application, with a master-off function). A scene is a row of commands, each a
// group with a level and a ramp rate. On the controller the first three commands of every
// scene share one group per place: the places of the later scenes follow the first scene's
// through slave references.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "installation/units/input/TZarnInputUnit.h"
#include "installation/entity/TZarnApplication.h"
#include "keshxml/Kel_TEnumeratedTypeAttribute.h"
#include "keshxml/Kel_TKeshObjectCollection.h"
#include "keshxml/Kel_TObjectAttribute.h"
#include "qaldo/TQaldoObject.h"

class TSceneCollection;
class TSceneCommandCollection;

enum TBrenakRampRate : uint8_t {
  brrNone,
  brr4Seconds,
  brr12Seconds,
  brr60Seconds,
  brr600Seconds,
  brrCustom
};
enum TIndicatorFallback : uint8_t { ifDisabled, ifZero, ifQuarter, ifHalf };
extern const TEnumTypeInfo TBrenakRampRateInfo;
extern const TEnumTypeInfo TIndicatorFallbackInfo;

// A reference that follows the object of another one, its master, while the master's own
// change handler keeps running. Followers are kept by the master itself, so that a master
// that goes first lets its followers go, and a follower that goes first leaves the others
// following whatever the order.
class TObjectReferenceSlaveAttribute : public TObjectReferenceAttribute {
  KEL_CLASS(TObjectReferenceSlaveAttribute, TObjectReferenceAttribute)
 public:
  using inherited::inherited;
  // None lets the current master go; the same master again changes nothing.
  void SetMaster(TObjectReferenceSlaveAttribute* master);
  TObjectReferenceSlaveAttribute* GetMaster() { return Master; }
  // Takes the master's object.
  void MasterChanged(TKeshAttribute* sender);

 protected:
  void Finalise() override;

 private:
  void AddFollower(TObjectReferenceSlaveAttribute* follower);
  void RemoveFollower(TObjectReferenceSlaveAttribute* follower);

  TObjectReferenceSlaveAttribute* Master = nullptr;
  std::vector<TObjectReferenceSlaveAttribute*> Followers;
  // The handler this attribute had before its first follower came.
  std::function<void(TKeshAttribute*)> KeptHandler;
};

class TSceneCommand : public TZarnNonPersistantObject {
  KEL_CLASS(TSceneCommand, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TObjectReferenceSlaveAttribute* Group = nullptr;
  TIntegerAttribute* Level = nullptr;
  TIntegerAttribute* LevelAsPercent = nullptr;
  TEnumeratedTypeAttribute* RampRate = nullptr;
  TEnumeratedTypeAttribute* BrenakRampRate = nullptr;
  TBooleanAttribute* BrenakRampRateActive = nullptr;
  TBooleanAttribute* MasterOffAllowed = nullptr;
  TSceneCommandCollection* Collection = nullptr;  // the owner; not owned

  TZarnGroup* GetGroup();
  void SetGroup(TZarnGroup* group) { Group->SetObject(group); }
  int32_t GetLevel() { return Level->GetValue(); }
  void SetLevel(int32_t level) { Level->SetValue(level); }
  int32_t GetLevelAsPercent() { return LevelAsPercent->GetValue(); }
  void SetLevelAsPercent(int32_t percent) { LevelAsPercent->SetValue(percent); }
  TZarnRampRate GetRampRate() { return static_cast<TZarnRampRate>(RampRate->GetValue()); }
  void SetRampRate(int32_t ordinal) { RampRate->SetValue(ordinal); }
  TBrenakRampRate GetBrenakRampRate() {
    return static_cast<TBrenakRampRate>(BrenakRampRate->GetValue());
  }
  void SetBrenakRampRate(int32_t ordinal) { BrenakRampRate->SetValue(ordinal); }
  bool GetBrenakRampRateActive() { return BrenakRampRateActive->GetValue(); }
  void SetBrenakRampRateActive(bool value) { BrenakRampRateActive->SetValue(value); }
  bool GetMasterOffAllowed() { return MasterOffAllowed->GetValue(); }
  void SetMasterOffAllowed(bool value) { MasterOffAllowed->SetValue(value); }
  // The owner of the collection; none outside one.
  TKeshObject* GetScene();

 protected:
  void Initialise() override;

 private:
  void OnLevelChanged();
  void OnLevelAsPercentChanged();
  bool InLevelUpdate = false;
  bool InPercentUpdate = false;
};

class TSceneCommandCollection : public TKeshObjectCollection {
  KEL_CLASS(TSceneCommandCollection, TKeshObjectCollection)
 public:
  explicit TSceneCommandCollection(TCollectionManager* manager = nullptr,
                                   std::string name = "Commands");
  TKeshObject* AddNew() override { return AddCommand(); }
  TSceneCommand* AddCommand();
  TSceneCommand* GetCommand(int index) { return dynamic_cast<TSceneCommand*>(GetItem(index)); }
  // Appends commands until there are count; never removes.
  void AddUntilCount(int count);
};

class TScene : public TZarnNonPersistantObject {
  KEL_CLASS(TScene, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TObjectReferenceAttribute* TriggerLevel = nullptr;
  TSceneCommandCollection* Commands = nullptr;
  TSceneCollection* Collection = nullptr;  // the owner; not owned

  TLevel* GetTriggerLevel();
  void SetTriggerLevel(TLevel* level);
  // "Scene %d" with the 1-based position.
  std::string DoGetDisplayText() override;

 protected:
  void Initialise() override;
};

class TSceneCollection : public TKeshObjectCollection {
  KEL_CLASS(TSceneCollection, TKeshObjectCollection)
 public:
  explicit TSceneCollection(TCollectionManager* manager = nullptr, std::string name = "Scenes");
  TKeshObject* AddNew() override { return AddScene(); }
  TScene* AddScene();
  TScene* GetScene(int index) { return dynamic_cast<TScene*>(GetItem(index)); }
  // Appends scenes until there are count; never removes.
  void AddUntilCount(int count);
};

class TCustomSceneUnit : public TZarnInputUnit {
  KEL_CLASS(TCustomSceneUnit, TZarnInputUnit)
 public:
  using inherited::inherited;
  TSceneCollection* Scenes = nullptr;
  TEnumeratedTypeAttribute* DebounceTime = nullptr;
  TEnumeratedTypeAttribute* LongPressTime = nullptr;

  virtual int SceneCount() { return -1; }
  virtual int CommandsPerScene() { return -1; }
  // At least the model's scenes and commands, adding to what there is and never removing.
  virtual void BuildScenes();

  TScene* SceneAt(int index) { return Scenes->GetScene(index); }
  TZarnMSecSetting GetDebounceTime() {
    return static_cast<TZarnMSecSetting>(DebounceTime->GetValue());
  }
  void SetDebounceTime(int32_t ordinal) { DebounceTime->SetValue(ordinal); }
  TZarnMSecSetting GetLongPressTime() {
    return static_cast<TZarnMSecSetting>(LongPressTime->GetValue());
  }
  void SetLongPressTime(int32_t ordinal) { LongPressTime->SetValue(ordinal); }
  void AfterLoad() override;
  // Every command's group moves to the group of its number in the new primary application.
  void ApplicationChanged() override;

 protected:
  void Initialise() override;

 private:
  // The application the commands' groups were last moved to.
  int32_t GroupsApplicationId = 0;
};

class TCustomSceneKeyUnit : public TCustomSceneUnit {
  KEL_CLASS(TCustomSceneKeyUnit, TCustomSceneUnit)
 public:
  using inherited::inherited;
  // Instant, and fully on or off.
  bool IsSimpleOnOffCommand(TSceneCommand* command);
};

class TCustomSceneControllerUnit : public TCustomSceneUnit {
  KEL_CLASS(TCustomSceneControllerUnit, TCustomSceneUnit)
 public:
  using inherited::inherited;
  // Places 0..2 of every scene: one group each, shared by all scenes.
  static constexpr int PrimaryCommands = 3;
  TObjectReferenceAttribute* ControlAppGroup = nullptr;
  TIntegerAttribute* ControlAppStatusReportInterval = nullptr;
  TObjectReferenceAttribute* MasterOffTriggerLevel = nullptr;
  TEnumeratedTypeAttribute* MasterOffRampRate = nullptr;
  TEnumeratedTypeAttribute* CustomRampRate = nullptr;
  TBooleanAttribute* NightlightEnabled = nullptr;
  TBooleanAttribute* InfraredControlEnabled = nullptr;
  TBooleanAttribute* EEPROMChecksumAlarmEnabled = nullptr;
  TBooleanAttribute* SetupModeEnabled = nullptr;
  TBooleanAttribute* LearnOptionEnabled = nullptr;
  TEnumeratedTypeAttribute* IndicatorFallback = nullptr;
  TEnumeratedTypeAttribute* LongPressTimeStore = nullptr;
  TBooleanAttribute* EEPROMLevelStore = nullptr;

  bool SupportsLearn() override { return true; }
  void BuildScenes() override;

  TZarnGroup* GetControlAppGroup();
  void SetControlAppGroup(TZarnGroup* group) { ControlAppGroup->SetObject(group); }
  int32_t GetControlAppStatusReportInterval() { return ControlAppStatusReportInterval->GetValue(); }
  void SetControlAppStatusReportInterval(int32_t value) {
    ControlAppStatusReportInterval->SetValue(value);
  }
  TLevel* GetMasterOffTriggerLevel();
  void SetMasterOffTriggerLevel(TLevel* level);
  TZarnRampRate GetMasterOffRampRate() {
    return static_cast<TZarnRampRate>(MasterOffRampRate->GetValue());
  }
  void SetMasterOffRampRate(int32_t ordinal) { MasterOffRampRate->SetValue(ordinal); }
  TZarnRampRate GetCustomRampRate() {
    return static_cast<TZarnRampRate>(CustomRampRate->GetValue());
  }
  void SetCustomRampRate(int32_t ordinal) { CustomRampRate->SetValue(ordinal); }
  bool GetNightlightEnabled() { return NightlightEnabled->GetValue(); }
  void SetNightlightEnabled(bool value) { NightlightEnabled->SetValue(value); }
  bool GetInfraredControlEnabled() { return InfraredControlEnabled->GetValue(); }
  void SetInfraredControlEnabled(bool value) { InfraredControlEnabled->SetValue(value); }
  bool GetEEPROMChecksumAlarmEnabled() { return EEPROMChecksumAlarmEnabled->GetValue(); }
  void SetEEPROMChecksumAlarmEnabled(bool value) { EEPROMChecksumAlarmEnabled->SetValue(value); }
  bool GetSetupModeEnabled() { return SetupModeEnabled->GetValue(); }
  void SetSetupModeEnabled(bool value) { SetupModeEnabled->SetValue(value); }
  bool GetLearnOptionEnabled() { return LearnOptionEnabled->GetValue(); }
  void SetLearnOptionEnabled(bool value) { LearnOptionEnabled->SetValue(value); }
  TIndicatorFallback GetIndicatorFallback() {
    return static_cast<TIndicatorFallback>(IndicatorFallback->GetValue());
  }
  void SetIndicatorFallback(int32_t ordinal) { IndicatorFallback->SetValue(ordinal); }
  TZarnMSecSetting GetLongPressTimeStore() {
    return static_cast<TZarnMSecSetting>(LongPressTimeStore->GetValue());
  }
  void SetLongPressTimeStore(int32_t ordinal) { LongPressTimeStore->SetValue(ordinal); }
  bool GetEEPROMLevelStore() { return EEPROMLevelStore->GetValue(); }
  void SetEEPROMLevelStore(bool value) { EEPROMLevelStore->SetValue(value); }

 protected:
  void Initialise() override;

 private:
  // A new control group: every scene is recalled by its level 255.
  void OnControlAppGroupChanged();
};

class TSceneKeyUnit4 : public TCustomSceneKeyUnit {
  KEL_CLASS(TSceneKeyUnit4, TCustomSceneKeyUnit)
 public:
  using inherited::inherited;
  int SceneCount() override { return 4; }
  int CommandsPerScene() override { return 9; }

 protected:
  void Initialise() override;
};

class TSceneControllerUnit5 : public TCustomSceneControllerUnit {
  KEL_CLASS(TSceneControllerUnit5, TCustomSceneControllerUnit)
 public:
  using inherited::inherited;
  int SceneCount() override { return 5; }
  int CommandsPerScene() override { return 9; }

 protected:
  void Initialise() override;
};

// 0..5 as they are, 255 brr4Seconds; anything else raises "Invalid BrenakRampRate value".
TBrenakRampRate ToBrenakRampRate(int32_t value);
inline int32_t BrenakRampRateToInt(TBrenakRampRate value) { return value & 0x7F; }
// The fixed rates as their bus ramp rates; Custom (or anything else) the custom rate.
TZarnRampRate BrenakRampRateToZarnRampRate(TBrenakRampRate value, TZarnRampRate custom);
// The parameter values 0, 1, 2, 3 (note 2 is half and 3 a quarter); anything else raises
// "Invalid IndicatorFallback index".
TIndicatorFallback ToIndicatorFallback(int32_t value);
// Anything but the four raises "Invalid IndicatorFallback value".
int32_t IndicatorFallbackToInt(int32_t ordinal);

// Module start (display texts, the two models under their type codes) and end.
void InitialiseSceneUnits();
void FinaliseSceneUnits();
