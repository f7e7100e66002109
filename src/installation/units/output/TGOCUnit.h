// The generic output-channel base: a lean output unit whose channels carry the model's own
// settings, with logic groups made of one logic attribute per channel. The families built on
// it add the channels and logic groups; this base fixes the texts in which they are written
// to the unit's parameters: decimal entries, each followed by one blank.
#pragma once

#include <cstdint>
#include <string>

#include "installation/entity/TZarnApplication.h"
#include "installation/units/input/TZarnLearnUnit.h"
#include "keshxml/Kel_TIntegerAttribute.h"
#include "keshxml/Kel_TKeshObjectCollection.h"

class TGOCUnit : public TZarnLearnUnit {
  KEL_CLASS(TGOCUnit, TZarnLearnUnit)
 public:
  using inherited::inherited;
  TBooleanAttribute* LocalToggleEnable = nullptr;
  TBooleanAttribute* NetworkPriority = nullptr;
  TBooleanAttribute* CheckSum = nullptr;
  // A "Burden" and a "UnitAddress" of the model's own, never streamed: the unit's are
  // TZarnUnit's attributes of those names (found first by name), and a second element of the
  // name would overwrite them when the unit is loaded from XML.
  TBooleanAttribute* GOCBurden = nullptr;
  TIntegerAttribute* NetworkAddress = nullptr;
  TObjectReferenceAttribute* AreaGroup = nullptr;
  TIntegerAttribute* GOCUnitAddress = nullptr;

  bool GetLocalToggleEnable() { return LocalToggleEnable->GetValue(); }
  void SetLocalToggleEnable(bool value) { LocalToggleEnable->SetValue(value); }
  bool GetNetworkPriority() { return NetworkPriority->GetValue(); }
  void SetNetworkPriority(bool value) { NetworkPriority->SetValue(value); }
  bool GetCheckSum() { return CheckSum->GetValue(); }
  void SetCheckSum(bool value) { CheckSum->SetValue(value); }
  int32_t GetNetworkAddress() { return NetworkAddress->GetValue(); }
  void SetNetworkAddress(int32_t value);
  int32_t GetGOCUnitAddress() { return GOCUnitAddress->GetValue(); }
  void SetGOCUnitAddress(int32_t value);
  TZarnGroup* GetAreaGroup() override;
  void SetAreaGroup(TZarnGroup* group) { AreaGroup->SetObject(group); }

  bool SupportsLearn() override { return true; }
  virtual int ChannelCount() { return 0; }
  virtual int LogicGroupCount() { return 0; }
  // NetworkAddress and the model's UnitAddress back to 255.
  void ResetAddresses();

 protected:
  void Initialise() override;
};

class TOutputChannel : public TZarnNonPersistantObject {
  KEL_CLASS(TOutputChannel, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TObjectReferenceAttribute* Group = nullptr;

  TZarnGroup* GetGroup();
  void SetGroup(TZarnGroup* group) { Group->SetObject(group); }

 protected:
  void Initialise() override;
  // After every change of the group.
  virtual void GroupChanged() {}

 private:
  // A reference tells its change again when its own update closes: the hook runs once.
  void TellGroupChange();
  // The session ID of the group last told; 0 for none.
  int32_t ToldGroup = 0;
};

class TGOCChannel : public TOutputChannel {
  KEL_CLASS(TGOCChannel, TOutputChannel)
 public:
  using inherited::inherited;
  TIntegerAttribute* LightLevelOnPowerUp = nullptr;

  int32_t GetLightLevelOnPowerUp() { return LightLevelOnPowerUp->GetValue(); }
  void SetLightLevelOnPowerUp(int32_t value);

 protected:
  void Initialise() override;
};

class TOutputChannelCollection : public TKeshObjectCollection {
  KEL_CLASS(TOutputChannelCollection, TKeshObjectCollection)
 public:
  explicit TOutputChannelCollection(TCollectionManager* manager = nullptr,
                                    std::string name = "Channels");
  virtual TOutputChannel* AddChannel();
  TKeshObject* AddNew() override { return AddChannel(); }
  // Whatever the element, so that a unit's XML rebuilds its channels.
  TKeshObject* AddNewForElement(const std::string&) override { return AddChannel(); }
  TOutputChannel* ChannelAt(int index) { return dynamic_cast<TOutputChannel*>(GetItem(index)); }
  // Each channel's group number, 255 without group.
  std::string GetGroupAddressText();

 protected:
  void Construct() override;
  // The text of one decimal entry per channel.
  template <class Channel, class Value>
  std::string EntryText(Value value) {
    std::string text;
    for (int i = 0; i < GetCount(); ++i)
      if (auto* channel = dynamic_cast<Channel*>(GetItem(i)))
        text += std::to_string(value(channel)) + " ";
    return text;
  }
};

class TGOCChannelCollection : public TOutputChannelCollection {
  KEL_CLASS(TGOCChannelCollection, TOutputChannelCollection)
 public:
  using inherited::inherited;
  TOutputChannel* AddChannel() override;
  std::string GetLightLevelOnPowerUpText();
};

// One output channel's part in a logic group.
class TGOCLogicAttribute : public TZarnNonPersistantObject {
  KEL_CLASS(TGOCLogicAttribute, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TBooleanAttribute* UseLogic = nullptr;
  TBooleanAttribute* LogicOR = nullptr;

  bool GetUseLogic() { return UseLogic->GetValue(); }
  void SetUseLogic(bool value) { UseLogic->SetValue(value); }
  bool GetLogicOR() { return LogicOR->GetValue(); }
  void SetLogicOR(bool value) { LogicOR->SetValue(value); }

 protected:
  void Initialise() override;
};

class TGOCLogicAttributesCollection : public TKeshObjectCollection {
  KEL_CLASS(TGOCLogicAttributesCollection, TKeshObjectCollection)
 public:
  explicit TGOCLogicAttributesCollection(TCollectionManager* manager = nullptr,
                                         std::string name = "LogicAttributes");
  virtual TGOCLogicAttribute* AddAttribute();
  TKeshObject* AddNew() override { return AddAttribute(); }
  TKeshObject* AddNewForElement(const std::string&) override { return AddAttribute(); }
  TGOCLogicAttribute* AttributeAt(int index) {
    return dynamic_cast<TGOCLogicAttribute*>(GetItem(index));
  }
  // 1 for UseLogic plus 128 for LogicOR, per logic attribute.
  std::string GetLogicAttributesText();
};

class TGOCLogicGroup : public TZarnNonPersistantObject {
  KEL_CLASS(TGOCLogicGroup, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TObjectReferenceAttribute* Group = nullptr;
  TGOCLogicAttributesCollection* LogicAttributes = nullptr;

  TZarnGroup* GetGroup();
  void SetGroup(TZarnGroup* group) { Group->SetObject(group); }

 protected:
  void Initialise() override;
};

class TGOCLogicGroupCollection : public TKeshObjectCollection {
  KEL_CLASS(TGOCLogicGroupCollection, TKeshObjectCollection)
 public:
  // The unit's logic groups: four places on the unit.
  static constexpr int LogicGroupPlaces = 4;

  explicit TGOCLogicGroupCollection(TCollectionManager* manager = nullptr,
                                    std::string name = "LogicGroups");
  // A logic group with that many logic attributes, fixed from then on.
  TGOCLogicGroup* AddLogicGroup(int attributeCount);
  // Read from XML: the logic attributes come with it.
  TKeshObject* AddNewForElement(const std::string&) override { return AddLogicGroup(0); }
  TGOCLogicGroup* LogicGroupAt(int index) { return dynamic_cast<TGOCLogicGroup*>(GetItem(index)); }
  // Each logic group's number (255 without group), then 0 up to the four places.
  std::string GetLogicGroupAddressText();

 protected:
  void Construct() override;
};
