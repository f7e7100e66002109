// The DIN-rail output units: the unit-level values every dimmer, relay and marshalling box
// shares, and the dimmer unit with its output channels and four logic groups, sized by the
// concrete model. When the unit moves to another application its channels and logic groups
// follow with their group numbers; groups the new application lacks are made only when the
// user agrees (message 1044), once per reset.
#pragma once

#include <cstdint>
#include <functional>

#include "installation/units/output/TMissingGroups.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/units/input/TZarnLearnUnit.h"
#include "keshxml/Kel_TIntegerAttribute.h"
#include "keshxml/Kel_TKeshObjectCollection.h"

class TZarnDimmerUnit;

// Holds an integer attribute to 0..255 as its setter does.
int32_t ClampToByte(int32_t value);

class TZarnDINRailOutputUnit : public TZarnLearnUnit {
  KEL_CLASS(TZarnDINRailOutputUnit, TZarnLearnUnit)
 public:
  using inherited::inherited;
  TBooleanAttribute* LocalToggleEnable = nullptr;
  TBooleanAttribute* CheckSum = nullptr;
  TBooleanAttribute* LevelStoreEnable = nullptr;
  TBooleanAttribute* NetworkPriority = nullptr;
  // "UnitAddress" of the model's own, never streamed: the unit's address is TZarnUnit's
  // attribute of that name (found first by name), and a second element of the name would
  // overwrite it when the unit is loaded from XML.
  TIntegerAttribute* DinRailUnitAddress = nullptr;
  TIntegerAttribute* RestrikeDelay = nullptr;
  TIntegerAttribute* InterLockingChannel = nullptr;
  TIntegerAttribute* NetworkAddress = nullptr;
  TObjectReferenceAttribute* AreaGroup = nullptr;

  bool GetLocalToggleEnable() { return LocalToggleEnable->GetValue(); }
  void SetLocalToggleEnable(bool value) { LocalToggleEnable->SetValue(value); }
  bool GetCheckSum() { return CheckSum->GetValue(); }
  void SetCheckSum(bool value) { CheckSum->SetValue(value); }
  bool GetLevelStoreEnable() { return LevelStoreEnable->GetValue(); }
  void SetLevelStoreEnable(bool value) { LevelStoreEnable->SetValue(value); }
  bool GetNetworkPriority() { return NetworkPriority->GetValue(); }
  void SetNetworkPriority(bool value) { NetworkPriority->SetValue(value); }
  int32_t GetDinRailUnitAddress() { return DinRailUnitAddress->GetValue(); }
  void SetDinRailUnitAddress(int32_t value) { DinRailUnitAddress->SetValue(ClampToByte(value)); }
  int32_t GetRestrikeDelay() { return RestrikeDelay->GetValue(); }
  void SetRestrikeDelay(int32_t value) { RestrikeDelay->SetValue(value); }
  int32_t GetInterLockingChannel() { return InterLockingChannel->GetValue(); }
  void SetInterLockingChannel(int32_t value) { InterLockingChannel->SetValue(value); }
  int32_t GetNetworkAddress() { return NetworkAddress->GetValue(); }
  void SetNetworkAddress(int32_t value) { NetworkAddress->SetValue(ClampToByte(value)); }
  TZarnGroup* GetAreaGroup() override;
  void SetAreaGroup(TZarnGroup* group) { AreaGroup->SetObject(group); }

  bool SupportsLearn() override { return true; }
  virtual void ResetToDefaults();
  // On application 255 the area group becomes that application's group 255.
  void ApplicationChanged() override;

 protected:
  void Initialise() override;
};

class TDimmerChannel : public TZarnNonPersistantObject {
  KEL_CLASS(TDimmerChannel, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TIntegerAttribute* MinDimmingLevel = nullptr;
  TIntegerAttribute* MaxDimmingLevel = nullptr;
  TObjectReferenceAttribute* Group = nullptr;
  TIntegerAttribute* LightLevel = nullptr;
  TBooleanAttribute* Restrike = nullptr;
  TBooleanAttribute* LogicGA13Associations = nullptr;
  TBooleanAttribute* LogicGA14Associations = nullptr;
  TBooleanAttribute* LogicGA15Associations = nullptr;
  TBooleanAttribute* LogicGA16Associations = nullptr;
  TIntegerAttribute* LogicFunction = nullptr;
  TIntegerAttribute* PowerUpDelay = nullptr;
  TBooleanAttribute* LevelStoreEnable = nullptr;

  int32_t GetMinDimmingLevel() { return MinDimmingLevel->GetValue(); }
  void SetMinDimmingLevel(int32_t value) { MinDimmingLevel->SetValue(ClampToByte(value)); }
  int32_t GetMaxDimmingLevel() { return MaxDimmingLevel->GetValue(); }
  void SetMaxDimmingLevel(int32_t value) { MaxDimmingLevel->SetValue(ClampToByte(value)); }
  TZarnGroup* GetGroup();
  void SetGroup(TZarnGroup* group) { Group->SetObject(group); }
  int32_t GetLightLevel() { return LightLevel->GetValue(); }
  void SetLightLevel(int32_t value) { LightLevel->SetValue(ClampToByte(value)); }
  bool GetRestrike() { return Restrike->GetValue(); }
  void SetRestrike(bool value) { Restrike->SetValue(value); }
  // The four associations with the logic groups, index 0 for logic group 1.
  TBooleanAttribute* LogicAssociation(int index);
  int32_t GetLogicFunction() { return LogicFunction->GetValue(); }
  void SetLogicFunction(int32_t value) { LogicFunction->SetValue(value); }
  int32_t GetPowerUpDelay() { return PowerUpDelay->GetValue(); }
  void SetPowerUpDelay(int32_t value) { PowerUpDelay->SetValue(value); }
  bool GetLevelStoreEnable() { return LevelStoreEnable->GetValue(); }
  void SetLevelStoreEnable(bool value) { LevelStoreEnable->SetValue(value); }
  // The unit whose collection holds the channel; none outside one.
  TZarnDimmerUnit* GetUnit();

 protected:
  void Initialise() override;
  void SetDefaults();
  // Channels on one group share one light level, power-up delay and level store: a channel
  // joining a group takes them over from the last other channel already on it.
  void GroupChanged();
};

class TDimmerChannelCollection : public TKeshObjectCollection {
  KEL_CLASS(TDimmerChannelCollection, TKeshObjectCollection)
 public:
  explicit TDimmerChannelCollection(TCollectionManager* manager = nullptr,
                                    std::string name = "Channels");
  virtual TDimmerChannel* AddChannel();
  TKeshObject* AddNew() override { return AddChannel(); }
  // Whatever the element, so that a unit's XML rebuilds its channels.
  TKeshObject* AddNewForElement(const std::string&) override { return AddChannel(); }
  TDimmerChannel* ChannelAt(int index) { return dynamic_cast<TDimmerChannel*>(GetItem(index)); }

 protected:
  void Construct() override;
};

class TLogicGroup : public TZarnNonPersistantObject {
  KEL_CLASS(TLogicGroup, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TObjectReferenceAttribute* Group = nullptr;
  TIntegerAttribute* LightLevel = nullptr;
  TBooleanAttribute* LogicLevelStoreEnable = nullptr;

  TZarnGroup* GetGroup();
  void SetGroup(TZarnGroup* group) { Group->SetObject(group); }
  int32_t GetLightLevel() { return LightLevel->GetValue(); }
  void SetLightLevel(int32_t value) { LightLevel->SetValue(value); }
  bool GetLogicLevelStoreEnable() { return LogicLevelStoreEnable->GetValue(); }
  void SetLogicLevelStoreEnable(bool value) { LogicLevelStoreEnable->SetValue(value); }

 protected:
  void Initialise() override;
};

class TLogicGroupCollection : public TKeshObjectCollection {
  KEL_CLASS(TLogicGroupCollection, TKeshObjectCollection)
 public:
  explicit TLogicGroupCollection(TCollectionManager* manager = nullptr,
                                 std::string name = "LogicGroups");
  TLogicGroup* AddLogicGroup();
  TKeshObject* AddNew() override { return AddLogicGroup(); }
  TKeshObject* AddNewForElement(const std::string&) override { return AddLogicGroup(); }
  TLogicGroup* LogicGroupAt(int index) { return dynamic_cast<TLogicGroup*>(GetItem(index)); }

 protected:
  void Construct() override;
};

class TZarnDimmerUnit : public TZarnDINRailOutputUnit, public TMissingGroupsFollower {
  KEL_CLASS(TZarnDimmerUnit, TZarnDINRailOutputUnit)
 public:
  using inherited::inherited;
  TDimmerChannelCollection* Channels = nullptr;
  TLogicGroupCollection* LogicGroups = nullptr;
  // Constant per model, set by the model's reset.
  bool IsRelay = false;
  bool IsStandardRelay = false;
  bool IsMarshallingBox = false;
  bool IsDsi = false;
  bool IsProfessional = false;
  bool IsUniversal = false;
  bool IsAnalogue = false;

  virtual int ChannelCount() { return 0; }
  virtual int LogicGroupCount() { return 0; }
  virtual bool HasStandardChannels() { return true; }

  TDimmerChannel* ChannelAt(int index) { return Channels->ChannelAt(index); }
  TLogicGroup* LogicGroupAt(int index) { return LogicGroups->LogicGroupAt(index); }
  // The model's channels and logic groups, all new; the kind flags cleared for the model to
  // set; the question asked again on the next move.
  void ResetToDefaults() override;
  void ApplicationChanged() override;
  bool IsGroupSlotUsed(int slot) override { return slot < ChannelCount(); }

 protected:
  void Initialise() override;
  void Finalise() override;
  // The channel collection of the family.
  virtual TDimmerChannelCollection* MakeChannels();

  TZarnUnit* FollowingUnit() override { return this; }
  // The groups of every channel, then of every logic group.
  std::vector<TObjectReferenceAttribute*> GroupReferences() override;
};
