#include "Kel_TKeshObjectList.h"

#include "Kel_TCustomKeshObject.h"
#include "kel_common/Kel_Strings.h"

namespace {
constexpr int PresetCapacity = 10000;

// The index lists hold objects through TObject; a slot holds the interface.
TObject* AsTObject(IKeshObject* object) { return object->GetInstance(); }
}  // namespace

TKeshObjectList::TKeshObjectList() { Slots.reserve(PresetCapacity); }

void TKeshObjectList::Add(IKeshObject* object) {
  KEL_ASSERT(object, "Can't add a nil object to the list");
  KEL_ASSERT(object->GetListIndex() == -1, "KeshObject is already being tracked by a list");
  int32_t slot;
  if (FreeSlots.Count() == 0) {
    Slots.push_back(object);
    slot = static_cast<int32_t>(Slots.size()) - 1;
  } else {
    int last = FreeSlots.Count() - 1;
    slot = FreeSlots.GetItem(last);
    KEL_ASSERT(Slots[static_cast<size_t>(slot)] == nullptr, "List and pool out of sync");
    Slots[static_cast<size_t>(slot)] = object;
    FreeSlots.Delete(last);
  }
  object->SetListIndex(slot);
}

bool TKeshObjectList::Holds(IKeshObject* object) const {
  int32_t slot = object->GetListIndex();
  return slot >= 0 && slot < GetCount() && Slots[static_cast<size_t>(slot)] == object;
}

bool TKeshObjectList::Remove(IKeshObject* object) {
  if (!Holds(object)) return false;
  int32_t slot = object->GetListIndex();
  Slots[static_cast<size_t>(slot)] = nullptr;
  FreeSlots.Add(slot);
  object->SetListIndex(-1);
  return true;
}

void TKeshObjectList::FreeAll() {
  for (size_t i = 0; i < Slots.size(); ++i) {
    if (IKeshObject* object = Slots[i]) {
      Remove(object);
      object->Free();
    }
  }
}

TIndexedKeshObjectList::TIndexedKeshObjectList() {
  OIDIndex.reserve(PresetCapacity);
  SessionIndex.SetSorted(true);
  SessionIndex.SetCapacity(PresetCapacity);
}

void TIndexedKeshObjectList::AddOID(const std::string& oid, IKeshObject* object) {
  // The first object under a text keeps it.
  OIDIndex.emplace(UpperCase(oid), object);
}

TIndexedKeshObjectList::TOIDIndex::const_iterator TIndexedKeshObjectList::OIDEntryOf(
    IKeshObject* object) const {
  auto found = OIDIndex.find(UpperCase(object->GetIndexKey()));
  if (found != OIDIndex.end() && found->second == object) return found;
  for (auto it = OIDIndex.begin(); it != OIDIndex.end(); ++it)
    if (it->second == object) return it;
  return OIDIndex.end();
}

void TIndexedKeshObjectList::Add(IKeshObject* object) {
  TKeshObjectList::Add(object);
  SessionIndex.AddObject(object->GetSessionID(), AsTObject(object));
  std::string oid = object->GetOID();
  AddOID(oid, object);
  object->SetIndexKey(oid);
}

bool TIndexedKeshObjectList::Remove(IKeshObject* object) {
  if (!TKeshObjectList::Remove(object)) return false;
  // Another object may stand under the same OID text (a copy) or, briefly, the same
  // session ID: only this object's own entries go.
  auto entry = OIDEntryOf(object);
  if (entry != OIDIndex.end()) OIDIndex.erase(entry);
  int index;
  if (SessionIndex.Find(object->GetSessionID(), index) &&
      SessionIndex.GetObject(index) == AsTObject(object))
    SessionIndex.Delete(index);
  return true;
}

IKeshObject* TIndexedKeshObjectList::FindByOID(const std::string& oid) const {
  auto found = OIDIndex.find(UpperCase(oid));
  return found != OIDIndex.end() ? found->second : nullptr;
}

IKeshObject* TIndexedKeshObjectList::FindBySessionID(int32_t sessionID) const {
  int index;
  if (!SessionIndex.Find(sessionID, index)) return nullptr;
  // The entry holds the implementing instance, which answers the interface.
  return dynamic_cast<IKeshObject*>(SessionIndex.GetObject(index));
}

void TIndexedKeshObjectList::Reindex(IKeshObject* object) {
  // An object that this list does not hold (not registered yet) is not indexed.
  if (!Holds(object)) return;
  auto entry = OIDEntryOf(object);
  if (entry != OIDIndex.end()) OIDIndex.erase(entry);
  std::string oid = object->GetOID();
  AddOID(oid, object);
  object->SetIndexKey(oid);
}
