// The first-generation output units: relays with one, two or four channels, a four-channel
// dimmer and a four-channel analogue output. Each channel may join six relay logic groups;
// the logic groups follow the unit to another application with their group numbers, those the
// application lacks made only when the user agrees (message 1044).
#pragma once

#include <cstdint>
#include <vector>

#include "installation/units/output/TMissingGroups.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnUnit.h"
#include "keshxml/Kel_TIntegerAttribute.h"
#include "keshxml/Kel_TKeshObjectCollection.h"

class TZarn1RelayChannel : public TZarnNonPersistantObject {
  KEL_CLASS(TZarn1RelayChannel, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  static constexpr int LogicGroupAssociations = 6;
  TIntegerAttribute* MinLevelTurnOn = nullptr;
  TBooleanAttribute* LogicGA0Associations = nullptr;
  TBooleanAttribute* LogicGA1Associations = nullptr;
  TBooleanAttribute* LogicGA2Associations = nullptr;
  TBooleanAttribute* LogicGA3Associations = nullptr;
  TBooleanAttribute* LogicGA4Associations = nullptr;
  TBooleanAttribute* LogicGA5Associations = nullptr;
  TBooleanAttribute* LogicFunction = nullptr;
  TIntegerAttribute* PowerUpDelay = nullptr;

  int32_t GetMinLevelTurnOn() { return MinLevelTurnOn->GetValue(); }
  void SetMinLevelTurnOn(int32_t value);
  // The association with relay logic group 0..5.
  TBooleanAttribute* LogicAssociation(int index);
  bool GetLogicFunction() { return LogicFunction->GetValue(); }
  void SetLogicFunction(bool value) { LogicFunction->SetValue(value); }
  // Even: bit 0 of the unit's byte is the logic function.
  int32_t GetPowerUpDelay() { return PowerUpDelay->GetValue() & ~1; }
  void SetPowerUpDelay(int32_t value) { PowerUpDelay->SetValue(value); }

 protected:
  void Initialise() override;
};

class TZarn1RelayChannelCollection : public TKeshObjectCollection {
  KEL_CLASS(TZarn1RelayChannelCollection, TKeshObjectCollection)
 public:
  explicit TZarn1RelayChannelCollection(TCollectionManager* manager = nullptr,
                                        std::string name = "Channels");
  TZarn1RelayChannel* AddChannel() { return AddNewInOwnerWorkSpace<TZarn1RelayChannel>(this); }
  // Whatever the element, so that a unit's XML rebuilds its channels.
  TKeshObject* AddNewForElement(const std::string&) override { return AddChannel(); }
  TZarn1RelayChannel* ChannelAt(int index) {
    return dynamic_cast<TZarn1RelayChannel*>(GetItem(index));
  }

 protected:
  void Construct() override;
};

class TRelayLogicGroup : public TZarnNonPersistantObject {
  KEL_CLASS(TRelayLogicGroup, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TObjectReferenceAttribute* RelayLogicGroup = nullptr;

  TZarnGroup* GetRelayLogicGroup() {
    return dynamic_cast<TZarnGroup*>(RelayLogicGroup->GetObject());
  }
  void SetRelayLogicGroup(TZarnGroup* group) { RelayLogicGroup->SetObject(group); }

 protected:
  void Initialise() override;
};

class TRelayLogicGroupCollection : public TKeshObjectCollection {
  KEL_CLASS(TRelayLogicGroupCollection, TKeshObjectCollection)
 public:
  explicit TRelayLogicGroupCollection(TCollectionManager* manager = nullptr,
                                      std::string name = "RelayLogicGroups");
  TRelayLogicGroup* AddLogicGroup() { return AddNewInOwnerWorkSpace<TRelayLogicGroup>(this); }
  TKeshObject* AddNewForElement(const std::string&) override { return AddLogicGroup(); }
  TRelayLogicGroup* LogicGroupAt(int index) {
    return dynamic_cast<TRelayLogicGroup*>(GetItem(index));
  }

 protected:
  void Construct() override;
};

class TZarn1RelayUnit : public TZarnUnit, public TMissingGroupsFollower {
  KEL_CLASS(TZarn1RelayUnit, TZarnUnit)
 public:
  using inherited::inherited;
  static constexpr int RelayLogicGroupCount = 6;
  TZarn1RelayChannelCollection* Channels = nullptr;
  TRelayLogicGroupCollection* RelayLogicGroups = nullptr;
  TIntegerAttribute* LightLevel = nullptr;
  TObjectReferenceAttribute* AreaGroup = nullptr;
  TBooleanAttribute* CheckSum = nullptr;
  TBooleanAttribute* RestoreToPresetLevel = nullptr;
  TBooleanAttribute* InputUnitsReissueLevel = nullptr;

  virtual int ChannelCount() { return 0; }
  // New channels and six new logic groups, light level 0, the question asked again.
  virtual void BuildChannels();

  TZarn1RelayChannel* ChannelAt(int index) { return Channels->ChannelAt(index); }
  TRelayLogicGroup* LogicGroupAt(int index) { return RelayLogicGroups->LogicGroupAt(index); }
  int32_t GetLightLevel() { return LightLevel->GetValue(); }
  void SetLightLevel(int32_t value);
  TZarnGroup* GetAreaGroup() override { return dynamic_cast<TZarnGroup*>(AreaGroup->GetObject()); }
  void SetAreaGroup(TZarnGroup* group) { AreaGroup->SetObject(group); }
  bool GetCheckSum() { return CheckSum->GetValue(); }
  void SetCheckSum(bool value) { CheckSum->SetValue(value); }
  bool GetRestoreToPresetLevel() { return RestoreToPresetLevel->GetValue(); }
  void SetRestoreToPresetLevel(bool value) { RestoreToPresetLevel->SetValue(value); }
  bool GetInputUnitsReissueLevel() { return InputUnitsReissueLevel->GetValue(); }
  void SetInputUnitsReissueLevel(bool value) { InputUnitsReissueLevel->SetValue(value); }

  // On application 255 the area group and the logic groups go to its group 255; on another
  // group application the logic groups keep their numbers there.
  void ApplicationChanged() override;
  // Slots 0 to 5 are in use on every model: the logic groups.
  bool IsGroupSlotUsed(int slot) override;

 protected:
  void Initialise() override;
  void Finalise() override;
  TZarnUnit* FollowingUnit() override { return this; }
  // The six logic groups' groups.
  std::vector<TObjectReferenceAttribute*> GroupReferences() override;
};

class TFirstGenRelayUnit1 : public TZarn1RelayUnit {
  KEL_CLASS(TFirstGenRelayUnit1, TZarn1RelayUnit)
 public:
  using inherited::inherited;
  int ChannelCount() override { return 1; }
};

class TFirstGenRelayUnit2 : public TZarn1RelayUnit {
  KEL_CLASS(TFirstGenRelayUnit2, TZarn1RelayUnit)
 public:
  using inherited::inherited;
  int ChannelCount() override { return 2; }
};

class TFirstGenRelayUnit4 : public TZarn1RelayUnit {
  KEL_CLASS(TFirstGenRelayUnit4, TZarn1RelayUnit)
 public:
  using inherited::inherited;
  int ChannelCount() override { return 4; }
};

class TFirstGenDimmerUnit4 : public TZarn1RelayUnit {
  KEL_CLASS(TFirstGenDimmerUnit4, TZarn1RelayUnit)
 public:
  using inherited::inherited;
  int ChannelCount() override { return 4; }
};

class TFirstGenAnalogueOutputUnit4 : public TZarn1RelayUnit {
  KEL_CLASS(TFirstGenAnalogueOutputUnit4, TZarn1RelayUnit)
 public:
  using inherited::inherited;
  int ChannelCount() override { return 4; }
};

// Module start: the five models under their codes for any firmware in the unit-type factory
// (made first when missing). The end takes them out again.
void InitialiseFirstGenerationOutputUnits();
void FinaliseFirstGenerationOutputUnits();
