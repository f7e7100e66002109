// Sizing and numbering shared by the wireless unit's item collections (channels, blocks,
// keys, key sets).
#pragma once

#include <string>

#include "kel_common/Kel_Exception.h"
#include "keshxml/Kel_TKeshObjectCollection.h"
#include "keshxml/Kel_TKeshObject.h"

// Grows with AddNew or deletes the last items until the collection holds count items; a
// collection that will not reach the count fails the assertion rather than looping.
template <class C>
void ResizeCollection(C* collection, int count) {
  while (collection->GetCount() < count) {
    const int before = collection->GetCount();
    collection->AddNew();
    if (collection->GetCount() == before) break;
  }
  while (collection->GetCount() > count && collection->GetCount() > 0)
    collection->Delete(collection->GetCount() - 1);
  KEL_ASSERT(collection->GetCount() == count, "Assertion failure");
}

// An item made in the workspace of the collection's owner, linked to the collection that
// made it, appended.
template <class T, class C>
T* AddLinkedItem(C* collection) {
  auto* item = New<T>(collection->GetKeshObject()->TCustomKeshObject::GetWorkSpace());
  item->Collection = collection;
  collection->Add(item);
  return item;
}

// The item's position in the collection that made it, counted from 1; empty without one.
inline std::string PositionText(TCustomKeshObjectCollection* collection, TKeshObject* item) {
  return collection ? std::to_string(collection->IndexOf(item) + 1) : std::string();
}
