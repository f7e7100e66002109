// A reference binds an object directly or by its OID text and falls back to the OID when
// the object is unbound, so that references survive the reloading of their targets. Every
// object keeps the list of the references that point at it and tells them when it changes
// or goes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kel_common/Kel_TBaseObject.h"

class IKeshObject;
class TKeshElement;
class TKeshObject;
class TKeshWorkSpace;

// What makes a deferred target from its load placeholder.
class IKeshObjectSource {
 public:
  virtual TKeshObject* CreateFromSource(IKeshObject* source) = 0;

 protected:
  ~IKeshObjectSource() = default;
};

enum TKeshReferenceState : uint8_t { rsUnbound = 0, rsByOID = 1, rsDeferred = 2, rsBound = 3 };

class TKeshObjectReference;
using TKeshReferenceEvent = TSparseEvent<void(TKeshObjectReference* Sender)>;

class TKeshObjectReference : public TBASEObject {
  KEL_CLASS(TKeshObjectReference, TBASEObject)
  // The small members first, where they leave no gaps: objects hold references by the
  // ten thousand.
  bool Owns : 1;
  bool KeepBound : 1;
  bool KeepUnresolved : 1 = false;
  // The holder is the source of a deferred target.
  bool HolderIsSource : 1 = false;
  TKeshReferenceState RefState = rsUnbound;

 public:
  explicit TKeshObjectReference(bool owns = false, bool keepBound = false)
      : Owns(owns), KeepBound(keepBound || owns) {}

  // The target changed, or the reference fell back to its OID.
  TKeshReferenceEvent OnTargetChanged;
  // Hides the base object's event: the reference was bound or given an OID.
  TKeshReferenceEvent OnChange;
  // The reference was emptied because its target was not found or was given up.
  TKeshReferenceEvent OnReleased;
  // The target is being destroyed.
  TKeshReferenceEvent OnTargetDestroyed;
  // The reference fell back to its OID.
  TKeshReferenceEvent OnUnbound;

  bool GetOwns() const { return Owns; }
  void SetOwns(bool owns) { Owns = owns; }
  bool GetKeepBound() const { return KeepBound; }
  // An OID that names no object when it is read leaves the reference by OID, unresolved,
  // instead of releasing it; it resolves once the object is there.
  bool GetKeepUnresolved() const { return KeepUnresolved; }
  void SetKeepUnresolved(bool keep) { KeepUnresolved = keep; }
  TKeshReferenceState GetRefState() const { return RefState; }
  TKeshObject* GetTarget() const { return Target; }
  TKeshObject* GetParentObject() const { return ParentObject; }
  // What holds the reference, if anything does: the collection whose item it is, or the
  // attribute whose object it is. Handlers shared by all the references of one kind of
  // holder find the holder here instead of each capturing its own.
  TKeshElement* GetHolder() const { return Holder; }
  void SetHolder(TKeshElement* holder) { Holder = holder; }
  // What makes a deferred target: the holder, once it made the reference deferred.
  IKeshObjectSource* GetSource() const;
  TKeshWorkSpace* GetTargetWorkSpace() const { return TargetWorkSpace; }
  int32_t GetTargetSessionID() const { return TargetSessionID; }

  // Resolves, then the target.
  TKeshObject* GetObject();
  // The OID text, or empty while unbound.
  std::string GetOID() const;
  void SetOID(const std::string& text);
  void SetObject(TKeshObject* object);
  // An owned target gets the new parent.
  void SetOwnerObject(TKeshObject* parent);
  // The target will be made from the placeholder with that session ID by the source, which
  // is the collection that holds the reference.
  void SetDeferredSource(IKeshObjectSource* source, TKeshWorkSpace* workSpace, int32_t sessionID);
  // Looks the target up (by OID) or makes it (deferred).
  void Resolve();
  void Release();

  // Run by the target's referrer list.
  void TargetDestroyed();
  void UnbindToOID();

  // Frees an owned target.
  void BeforeDestruction() override;

 private:
  // Finds or makes the target and binds it; answers it. When the answer is nil this
  // reference may have been freed by its OnReleased handler.
  TKeshObject* ResolveTarget();

  TKeshObject* Target = nullptr;
  std::string OIDText;
  TKeshElement* Holder = nullptr;
  TKeshWorkSpace* TargetWorkSpace = nullptr;
  int32_t TargetSessionID = 0;
  TKeshObject* ParentObject = nullptr;
};

// A handler for the references of one kind of holder (H), made once for the process and
// given to all of them: an object made by the thousand then holds no handler of its own.
// It hands on the reference's holder, and does nothing for a reference without one or whose
// holder is of another kind (a reference that moved on keeps the handlers it was given).
template <class H>
TKeshReferenceEvent HolderHandler(void (*handle)(H* holder, TKeshObjectReference* reference)) {
  TKeshReferenceEvent event;
  event = [handle](TKeshObjectReference* reference) {
    if (H* holder = ClassCast<H>(reference->GetHolder())) handle(holder, reference);
  };
  return event;
}

// The referrers of one object, not owned.
class TKeshObjectReferenceList : public TObject {
  KEL_CLASS(TKeshObjectReferenceList, TObject)
 public:
  ~TKeshObjectReferenceList() override;

  int Count() const { return static_cast<int>(Items.size() - (Index ? Index->Holes : 0)); }
  // The index-th listed reference.
  TKeshObjectReference* Item(int index) const;
  bool Contains(TKeshObjectReference* reference) const;
  // A reference is listed once.
  void Add(TKeshObjectReference* reference);
  void Remove(TKeshObjectReference* reference);

  // Every referrer's OnTargetChanged, first to last.
  void NotifyChanged();
  // Last to first: the referrer leaves the list and is told that its target goes.
  void NotifyDestroyed();
  // Last to first: UnbindToOID, then OnTargetChanged (also for those that stay bound).
  void UnbindAll();

 private:
  // A short list is searched. A long one (an object that thousands of references point at)
  // keeps each reference's position, and a removal leaves a hole that is closed up once the
  // holes are many, so that neither a membership test nor a removal walks the list.
  void BuildIndex();
  void CloseHoles();

  struct TIndex {
    std::unordered_map<TKeshObjectReference*, size_t> Positions;
    size_t Holes = 0;
  };

  std::vector<TKeshObjectReference*> Items;  // nullptr: a hole, in an indexed list only
  // Made once the list is long: most objects have a referrer or two.
  std::unique_ptr<TIndex> Index;
  size_t Removals = 0;  // references taken off the list so far, by Remove or as the target goes
};
