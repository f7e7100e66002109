/*
 * Sets up wireless input blocks together with the timer expiry event each one carries, and the two
 * collections that hold blocks. One collection makes blocks through AddNew, the other merely lists
 * blocks that exist already. Both raise BlocksChanged when a block is added, which tells later
 * code that the block map has to be looked at again.
 */
#include "installation/units/wireless/Kel_TWirelessInputBlock.h"

#include "installation/units/wireless/WirelessCollections.h"

void TWirelessInputBlock::Initialise() {
  inherited::Initialise();
  SetName(ClassName());
  Group = New<TObjectReferenceAttribute>(Attributes(), "Group");
  ApplicationType = New<TEnumeratedTypeAttribute>(Attributes(), "ApplicationType",
                                                  &TWirelessUnitApplicationTypeInfo);
  Memory2 = New<TIntegerAttribute>(Attributes(), "Memory2");
  Memory1 = New<TIntegerAttribute>(Attributes(), "Memory1");
  ExpiryEvent = New<TObjectAttribute>(Attributes(), "ExpiryEvent");
  auto* event = New<TKeyEvent>(TCustomKeshObject::GetWorkSpace());
  ExpiryEvent->SetObject(event);
  // The type has to be set before the Modified flag is cleared below; in the other order this
  // assignment could leave the new event looking edited.
  event->SetEventType(ketTimerExpiry);
  // What every block's event is from the start: no change to send.
  event->EventType->Modified = false;
}

void TWirelessInputBlock::Finalise() {
  // The event is let go while the attribute still exists, that is, before the inherited clean-up
  // runs.
  ExpiryEvent->SetObject(nullptr);
  Collection = nullptr;
  inherited::Finalise();
}

std::string TWirelessInputBlock::DoGetDisplayText() {
  // The number comes from the position in the owning collection; a block that only sits in a key's
  // reference list has no Collection from it.
  return Collection ? PositionText(Collection, this) : inherited::DoGetDisplayText();
}

void TWirelessInputBlockReferenceCollection::Construct() {
  inherited::Construct();
  TagText = "WirelessInputBlocks";
}

void TWirelessInputBlockReferenceCollection::AddBlock(TWirelessInputBlock* block) {
  Add(block);
  BlocksChanged = true;
}

TWirelessInputBlockCollection::TWirelessInputBlockCollection(TCollectionManager* manager,
                                                             std::string name)
    : TKeshObjectCollection(manager, std::move(name)) {}

void TWirelessInputBlockCollection::Construct() {
  inherited::Construct();
  TagText = "WirelessInputBlocks";
}

void TWirelessInputBlockCollection::AddBlock(TWirelessInputBlock* block) {
  Add(block);
  BlocksChanged = true;
}

void TWirelessInputBlockCollection::SetCount(int count) { ResizeCollection(this, count); }

TKeshObject* TWirelessInputBlockCollection::AddNew() {
  auto* block = AddLinkedItem<TWirelessInputBlock>(this);
  // AddNew does not go through AddBlock, so it raises the flag itself.
  BlocksChanged = true;
  return block;
}
