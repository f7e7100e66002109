#include "keshxml/Kel_TKeshObjectList.h"

#include "keshxml/Kel_TCustomKeshObject.h"
#include "kel_common/Kel_Strings.h"

namespace {
constexpr int PresetCapacity = 10000;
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
  SessionIndex.reserve(PresetCapacity);
}

namespace {
// UpCaseChar, inline: every OID lookup folds each character of the text twice.
inline unsigned char Fold(char ch) {
  return static_cast<unsigned char>(ch >= 'a' && ch <= 'z' ? ch - ('a' - 'A') : ch);
}
}  // namespace

size_t TIndexedKeshObjectList::TOIDHash::operator()(std::string_view text) const {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (char ch : text) hash = (hash ^ Fold(ch)) * 1099511628211ull;
  return static_cast<size_t>(hash);
}

bool TIndexedKeshObjectList::TOIDEqual::operator()(std::string_view a, std::string_view b) const {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

void TIndexedKeshObjectList::AddOID(const std::string& oid, IKeshObject* object) {
  OIDIndex.emplace(oid, object);
}

void TIndexedKeshObjectList::RemoveOIDEntry(IKeshObject* object) {
  // An object is entered only under the text that becomes its index key; one whose text
  // another object held first has no entry of its own.
  auto found = OIDIndex.find(object->GetIndexKey());
  if (found != OIDIndex.end() && found->second == object) OIDIndex.erase(found);
}

void TIndexedKeshObjectList::Add(IKeshObject* object) {
  TKeshObjectList::Add(object);
  SessionIndex.emplace(object->GetSessionID(), object);
  const auto slot = static_cast<size_t>(object->GetListIndex());
  if (Waiting.size() <= slot) Waiting.resize(Slots.size());
  Waiting[slot] = true;
  WaitingSlots.push_back(static_cast<int32_t>(slot));
  // Objects made and freed without a lookup must not grow the list without end.
  if (WaitingSlots.size() > 2 * Slots.size() + 1024) IndexWaiting();
}

bool TIndexedKeshObjectList::Remove(IKeshObject* object) {
  const int32_t slot = object->GetListIndex();
  if (!TKeshObjectList::Remove(object)) return false;
  // Another object may stand under the same OID text (a copy) or, briefly, the same
  // session ID: only this object's own entries go.
  if (Waiting[static_cast<size_t>(slot)])
    Waiting[static_cast<size_t>(slot)] = false;
  else
    RemoveOIDEntry(object);
  auto session = SessionIndex.find(object->GetSessionID());
  if (session != SessionIndex.end() && session->second == object) SessionIndex.erase(session);
  return true;
}

void TIndexedKeshObjectList::IndexWaiting() {
  for (int32_t slot : WaitingSlots) {
    if (!Waiting[static_cast<size_t>(slot)]) continue;
    Waiting[static_cast<size_t>(slot)] = false;
    IKeshObject* object = Slots[static_cast<size_t>(slot)];
    std::string oid = object->GetOID();
    AddOID(oid, object);
    object->SetIndexKey(oid);
  }
  WaitingSlots.clear();
}

IKeshObject* TIndexedKeshObjectList::FindByOID(const std::string& oid) {
  IndexWaiting();
  auto found = OIDIndex.find(std::string_view(oid));
  return found != OIDIndex.end() ? found->second : nullptr;
}

int TIndexedKeshObjectList::OIDIndexCount() {
  IndexWaiting();
  return static_cast<int>(OIDIndex.size());
}

IKeshObject* TIndexedKeshObjectList::FindBySessionID(int32_t sessionID) const {
  auto found = SessionIndex.find(sessionID);
  return found != SessionIndex.end() ? found->second : nullptr;
}

void TIndexedKeshObjectList::Reindex(IKeshObject* object) {
  // An object that this list does not hold (not registered yet) is not indexed; one that
  // waits is entered under the OID it has then.
  if (!Holds(object) || Waiting[static_cast<size_t>(object->GetListIndex())]) return;
  RemoveOIDEntry(object);
  std::string oid = object->GetOID();
  AddOID(oid, object);
  object->SetIndexKey(oid);
}
