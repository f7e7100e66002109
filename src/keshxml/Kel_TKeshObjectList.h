// The list in which a managed workspace keeps its objects: a slot per object (freed slots
// are reused, last freed first) and sorted indexes by OID text and by session ID.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "integerlist.h"

class IKeshObject;

class TKeshObjectList : public TObject {
  KEL_CLASS(TKeshObjectList, TObject)
 public:
  TKeshObjectList();

  virtual void Add(IKeshObject* object);
  // False when the object holds no slot of this list.
  virtual bool Remove(IKeshObject* object);
  // Slots, empty ones included.
  int32_t GetCount() const { return static_cast<int32_t>(Slots.size()); }
  IKeshObject* Item(int index) const { return Slots.at(static_cast<size_t>(index)); }
  // The object stands in its slot of this list.
  bool Holds(IKeshObject* object) const;
  // Every listed object is removed and freed.
  void FreeAll();

 protected:
  std::vector<IKeshObject*> Slots;
  TIntList FreeSlots;
};

class TIndexedKeshObjectList : public TKeshObjectList {
  KEL_CLASS(TIndexedKeshObjectList, TKeshObjectList)
 public:
  TIndexedKeshObjectList();

  void Add(IKeshObject* object) override;
  // Removes only the index entries that belong to this object.
  bool Remove(IKeshObject* object) override;
  // Without regard to case.
  IKeshObject* FindByOID(const std::string& oid) const;
  IKeshObject* FindBySessionID(int32_t sessionID) const;
  // After an OID change: the object's entry moves to its new OID text.
  void Reindex(IKeshObject* object);

  int OIDIndexCount() const { return static_cast<int>(OIDIndex.size()); }

 private:
  // Keyed by the upper case (letters a to z) of the OID text. A hash index: a workspace that
  // loads tens of thousands of objects registers and re-indexes each of them, and a sorted
  // array would move half of itself at every one of those steps.
  using TOIDIndex = std::unordered_map<std::string, IKeshObject*>;

  void AddOID(const std::string& oid, IKeshObject* object);
  // The entry of this object: the one under its index key when it is there, else the first
  // that holds it. OIDIndex.end() when none.
  TOIDIndex::const_iterator OIDEntryOf(IKeshObject* object) const;

  TOIDIndex OIDIndex;
  TIntList SessionIndex;
};
