/*
 * Moves a reference between four states: unbound, known by OID text, deferred behind a session ID,
 * and bound. Reading the object resolves the middle two. Binding enters the reference with its
 * target and releasing or unbinding takes it off again, so that the target's referrer list can
 * pass on changes and destruction. An owning reference also frees its target on release.
 */
#include "keshxml/Kel_TKeshObjectReference.h"

#include <algorithm>
#include <stdexcept>

#include "keshxml/Kel_TKeshObject.h"
#include "keshxml/Kel_TKeshObjectCollection.h"
#include "keshxml/Kel_TKeshStudio.h"
#include "keshxml/Kel_TKeshWorkSpace.h"
#include "kel_common/Kel_Exception.h"

TKeshObject* TKeshObjectReference::GetObject() { return ResolveTarget(); }

IKeshObjectSource* TKeshObjectReference::GetSource() const {
  return HolderIsSource ? dynamic_cast<IKeshObjectSource*>(Holder) : nullptr;
}

std::string TKeshObjectReference::GetOID() const {
  return RefState == rsUnbound ? std::string() : OIDText;
}

void TKeshObjectReference::SetOID(const std::string& text) {
  // Frees an owned target or a deferred placeholder; the new text is not looked up until the
  // object is read.
  Release();
  OIDText = text;
  RefState = rsByOID;
  if (OnChange) OnChange(this);
}

void TKeshObjectReference::SetObject(TKeshObject* object) {
  // Target and state are cleared before the old object is told or freed, so code that comes back
  // here meanwhile finds the reference unbound.
  if (object != Target && RefState == rsBound) {
    TKeshObject* old = Target;
    Target = nullptr;
    RefState = rsUnbound;
    if (old) {
      old->RemoveReferrer(this);
      if (Owns) old->Free();
    }
  }
  if (!object) {
    Release();
    // Last: the handler may free this reference.
    if (OnReleased) OnReleased(this);
    return;
  }
  // Resolving an OID or a deferred target is no change of value, so OnChange stays silent then; it
  // fires when the reference was unbound or bound before.
  bool announce = RefState != rsByOID && RefState != rsDeferred;
  if (Owns) object->SetParent(ParentObject);
  OIDText = ObjectPathOf(object);
  object->AddReferrer(this);
  Target = object;
  TargetSessionID = object->GetSessionID();
  TargetWorkSpace = object->GetWorkSpace();
  RefState = rsBound;
  if (announce && OnChange) OnChange(this);
}

void TKeshObjectReference::SetOwnerObject(TKeshObject* parent) {
  if (parent == ParentObject) return;
  ParentObject = parent;
  if (Owns && RefState == rsBound && Target) Target->SetParent(parent);
}

void TKeshObjectReference::SetDeferredSource(IKeshObjectSource* source, TKeshWorkSpace* workSpace,
                                             int32_t sessionID) {
  KEL_ASSERT(Owns,
             "Cannot assign a KeshObjectSource to a reference unless this reference will own the "
             "resulting object");
  KEL_ASSERT(source, "Must have a valid Source");
  KEL_ASSERT(source == dynamic_cast<IKeshObjectSource*>(Holder),
             "The source of a deferred target must be the collection that holds the reference");
  KEL_ASSERT(workSpace, "Must have a valid WorkSpace");
  // Must precede the assignments below: it finds an earlier placeholder by the old workspace and
  // session ID.
  Release();
  HolderIsSource = true;
  TargetWorkSpace = workSpace;
  TargetSessionID = sessionID;
  RefState = rsDeferred;
}

TKeshObject* TKeshObjectReference::ResolveTarget() {
  switch (RefState) {
    case rsByOID: {
      TKeshObject* found = FindObjectByPath(OIDText);
      // With KeepUnresolved the text and state stay, so the next read tries again. Otherwise the
      // null goes to SetObject, which releases the reference and fires OnReleased.
      if (!found && KeepUnresolved) return nullptr;
      SetObject(found);
      return found;
    }
    case rsDeferred: {
      TKeshObject* made =
          TargetWorkSpace ? TargetWorkSpace->ObjectBySessionID(TargetSessionID) : nullptr;
      // Making the object may already have bound this reference to it.
      if (RefState == rsBound && Target == made) return made;
      SetObject(made);
      return made;
    }
    default: return Target;
  }
}

void TKeshObjectReference::Resolve() { ResolveTarget(); }

void TKeshObjectReference::Release() {
  TKeshObject* target = Target;
  Target = nullptr;
  if (target) target->RemoveReferrer(this);
  if (Owns && RefState == rsDeferred) {
    KEL_ASSERT(TargetWorkSpace, "WorkSpace should have been set");
    KEL_ASSERT(GetSource(), "Source should have been set");
    // Set before the placeholder is freed, so that a nested Release does not enter this branch
    // again.
    RefState = rsUnbound;
    if (IKeshObject* placeholder = TargetWorkSpace->FindBySessionID(TargetSessionID))
      placeholder->Free();
  }
  RefState = rsUnbound;
  // Freed last, when the reference no longer points to it or stands among its referrers.
  if (Owns && target) target->Free();
}

void TKeshObjectReference::TargetDestroyed() {
  // The target has already taken this reference off its list.
  Target = nullptr;
  // This handler replaces OnReleased. It must leave the reference alive, because Release still
  // follows; OnReleased comes last and may free it.
  if (OnTargetDestroyed) {
    OnTargetDestroyed(this);
    Release();
  } else {
    Release();
    if (OnReleased) OnReleased(this);
  }
}

void TKeshObjectReference::UnbindToOID() {
  // OIDText still holds the path stored at binding, so the next read looks the object up again. An
  // owned target is not freed here.
  if (RefState != rsBound || KeepBound) return;
  RefState = rsByOID;
  TKeshObject* target = Target;
  Target = nullptr;
  if (target) target->RemoveReferrer(this);
  if (OnUnbound) OnUnbound(this);
}

void TKeshObjectReference::BeforeDestruction() {
  Release();
  TBASEObject::BeforeDestruction();
}

namespace {
// Lists up to this long are searched rather than indexed.
constexpr size_t SearchedListLength = 32;
}  // namespace

TKeshObjectReferenceList::~TKeshObjectReferenceList() { NotifyDestroyed(); }

// Counts only live entries: with a, null, b in Items, index 1 answers b.
TKeshObjectReference* TKeshObjectReferenceList::Item(int index) const {
  if (index >= 0)
    for (TKeshObjectReference* r : Items)
      if (r && index-- == 0) return r;
  throw std::out_of_range("TKeshObjectReferenceList::Item");
}

bool TKeshObjectReferenceList::Contains(TKeshObjectReference* reference) const {
  if (!reference) return false;
  if (Index) return Index->Positions.count(reference) != 0;
  return std::find(Items.begin(), Items.end(), reference) != Items.end();
}

void TKeshObjectReferenceList::Add(TKeshObjectReference* reference) {
  if (!reference || Contains(reference)) return;
  Items.push_back(reference);
  if (Index)
    Index->Positions.emplace(reference, Items.size() - 1);
  else if (Items.size() > SearchedListLength)
    BuildIndex();
}

void TKeshObjectReferenceList::Remove(TKeshObjectReference* reference) {
  // Counted even if nothing is found; a running NotifyChanged then checks each remaining entry
  // with Contains.
  ++Removals;
  if (!Index) {
    Items.erase(std::remove(Items.begin(), Items.end(), reference), Items.end());
    return;
  }
  auto found = Index->Positions.find(reference);
  if (found == Index->Positions.end()) return;
  // A null keeps the stored positions of later entries valid, where erasing would shift them.
  Items[found->second] = nullptr;
  Index->Positions.erase(found);
  ++Index->Holes;
  // The most recent referrer leaving leaves no hole behind.
  while (!Items.empty() && !Items.back()) {
    Items.pop_back();
    --Index->Holes;
  }
  // 33 holes among 60 entries are closed (66 > 60), but 33 among 70 stay.
  if (Index->Holes > SearchedListLength && Index->Holes * 2 > Items.size()) CloseHoles();
}

void TKeshObjectReferenceList::BuildIndex() {
  if (!Index) Index = std::make_unique<TIndex>();
  Index->Positions.clear();
  Index->Positions.reserve(Items.size() * 2);
  for (size_t i = 0; i < Items.size(); ++i)
    if (Items[i]) Index->Positions.emplace(Items[i], i);
}

void TKeshObjectReferenceList::CloseHoles() {
  Items.erase(std::remove(Items.begin(), Items.end(), nullptr), Items.end());
  Index->Holes = 0;
  BuildIndex();
}

// Handlers may take references off the list while it is walked: the walk goes over a copy
// and skips those that have left.
void TKeshObjectReferenceList::NotifyChanged() {
  // Most objects have a single referrer: nothing is left to walk once its handler has run.
  if (Items.size() == 1) {
    if (TKeshObjectReference* r = Items.front(); r && r->OnTargetChanged) r->OnTargetChanged(r);
    return;
  }
  std::vector<TKeshObjectReference*> snapshot = Items;
  // Until a handler takes one off, every reference of the copy is still listed: a word that
  // hundreds of phrases use would otherwise look each of them up again.
  const size_t removals = Removals;
  // Contains compares addresses only, so an entry that has left the list is skipped without being
  // read.
  for (TKeshObjectReference* r : snapshot)
    if (r && (Removals == removals || Contains(r)) && r->OnTargetChanged) r->OnTargetChanged(r);
}

void TKeshObjectReferenceList::NotifyDestroyed() {
  // The end is read afresh on each pass and an entry leaves before it is told, so handlers may
  // remove others. Nulls come only from the indexed branch of Remove, hence Index exists for them.
  while (!Items.empty()) {
    TKeshObjectReference* r = Items.back();
    Items.pop_back();
    ++Removals;
    if (!r) {
      --Index->Holes;
      continue;
    }
    if (Index) Index->Positions.erase(r);
    r->TargetDestroyed();
  }
}

void TKeshObjectReferenceList::UnbindAll() {
  std::vector<TKeshObjectReference*> snapshot = Items;
  // Latest referrer first. One with KeepBound stays bound but still gets OnTargetChanged.
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
    if (!Contains(*it)) continue;
    (*it)->UnbindToOID();
    if ((*it)->OnTargetChanged) (*it)->OnTargetChanged(*it);
  }
}
