// The input blocks of a wireless input unit: the group and application a key drives, two
// memory levels and the event the block's timer runs when it expires. The unit owns its
// blocks; a key's list of the blocks it drives only refers to them.
#pragma once

#include <cstdint>

#include "installation/units/wireless/Kel_TKeyEvent.h"
#include "installation/units/wireless/Kel_TWirelessCommon.h"
#include "installation/entity/TZarnApplication.h"

class TWirelessInputBlockCollection;

class TWirelessInputBlock : public TZarnNonPersistantObject {
  KEL_CLASS(TWirelessInputBlock, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TObjectReferenceAttribute* Group = nullptr;
  TEnumeratedTypeAttribute* ApplicationType = nullptr;
  TIntegerAttribute* Memory2 = nullptr;
  TIntegerAttribute* Memory1 = nullptr;
  TObjectAttribute* ExpiryEvent = nullptr;              // a TKeyEvent, owned
  TWirelessInputBlockCollection* Collection = nullptr;  // the one that made it; not owned

  TZarnGroup* GetGroup() { return dynamic_cast<TZarnGroup*>(Group->GetObject()); }
  void SetGroup(TZarnGroup* group) { Group->SetObject(group); }
  int32_t GetApplicationType() { return ApplicationType->GetValue(); }
  void SetApplicationType(int32_t ordinal) { ApplicationType->SetValue(ordinal); }
  int32_t GetMemory1() { return Memory1->GetValue(); }
  void SetMemory1(int32_t value) { Memory1->SetValue(value); }
  int32_t GetMemory2() { return Memory2->GetValue(); }
  void SetMemory2(int32_t value) { Memory2->SetValue(value); }
  TKeyEvent* GetExpiryEvent() { return dynamic_cast<TKeyEvent*>(ExpiryEvent->GetObject()); }
  // Its number in the unit, from 1.
  std::string DoGetDisplayText() override;

 protected:
  void Initialise() override;
  void Finalise() override;
};

// Blocks a key drives; refers, never owns.
class TWirelessInputBlockReferenceCollection : public TKeshObjectReferenceCollection {
  KEL_CLASS(TWirelessInputBlockReferenceCollection, TKeshObjectReferenceCollection)
 public:
  using inherited::inherited;
  // Set by AddBlock; the agent clears it once it has read the key's block map.
  bool BlocksChanged = false;

  TWirelessInputBlock* BlockAt(int index) {
    return dynamic_cast<TWirelessInputBlock*>(GetItem(index));
  }
  void AddBlock(TWirelessInputBlock* block);

 protected:
  void Construct() override;
};

// The unit's blocks; owns them. An owning collection of its own, so that a unit read from
// XML makes its blocks again.
class TWirelessInputBlockCollection : public TKeshObjectCollection {
  KEL_CLASS(TWirelessInputBlockCollection, TKeshObjectCollection)
 public:
  explicit TWirelessInputBlockCollection(TCollectionManager* manager = nullptr,
                                         std::string name = "InputBlocks");
  bool BlocksChanged = false;

  TWirelessInputBlock* BlockAt(int index) {
    return dynamic_cast<TWirelessInputBlock*>(GetItem(index));
  }
  void AddBlock(TWirelessInputBlock* block);
  // Growing keeps the blocks there are; shrinking frees the last ones with their events.
  virtual void SetCount(int count);
  TKeshObject* AddNew() override;

 protected:
  void Construct() override;
};
