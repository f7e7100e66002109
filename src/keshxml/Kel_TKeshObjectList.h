// The list in which a managed workspace keeps its objects: a slot per object (freed slots
// are reused, last freed first) and hash indexes by OID text and by session ID.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "keshxml/integerlist.h"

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
  IKeshObject* FindByOID(const std::string& oid);
  IKeshObject* FindBySessionID(int32_t sessionID) const;
  // After an OID change: the object's entry moves to its new OID text.
  void Reindex(IKeshObject* object);

  int OIDIndexCount();

 private:
  // OID texts compared with the letters a to z taken as upper case, hashed alike, so that
  // neither a lookup nor an entry needs an upper-case copy of its text.
  struct TOIDHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const;
  };
  struct TOIDEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  // Hash indexes: a workspace that loads tens of thousands of objects registers, re-indexes
  // and later frees each of them, and a sorted array would move half of itself at every one
  // of those steps. The first object under a key keeps it.
  using TOIDIndex = std::unordered_map<std::string, IKeshObject*, TOIDHash, TOIDEqual>;

  void AddOID(const std::string& oid, IKeshObject* object);
  // Takes out the entry of this object, which stands under its index key when it has one.
  void RemoveOIDEntry(IKeshObject* object);
  // Enters the objects that wait, in the order they came.
  void IndexWaiting();

  TOIDIndex OIDIndex;
  // A new object enters the OID index at the next lookup, not at once: a loaded object reads
  // its OID right after it is made, and entering the OID it was made with first would cost
  // every loaded object a second entry, in a table that grows with the load. Slots of the
  // objects that wait, in order; Waiting tells which slots still do.
  std::vector<int32_t> WaitingSlots;
  std::vector<bool> Waiting;
  std::unordered_map<int32_t, IKeshObject*> SessionIndex;
};
