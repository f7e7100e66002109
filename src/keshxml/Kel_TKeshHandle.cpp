/*
 * Derives a current element from a root element and reports changes to handlers and followers. A
 * tracked handle watches its root and its current element through two subscribers; root, index and
 * sort changes meet in Recalculate, which limits the index, rebuilds the sorted view and reports a
 * different current element. A tracked handle that follows another one answers from that handle
 * instead, and a pass-through handle forwards to its target. Handles and followers hold plain
 * pointers to each other, so each side detaches when it is destroyed.
 */
#include "keshxml/Kel_TKeshHandle.h"

#include <algorithm>

#include "keshxml/Kel_TEnumeratedTypeAttribute.h"
#include "keshxml/Kel_TKeshElementStateSubscriber.h"
#include "keshxml/Kel_TKeshObject.h"
#include "keshxml/Kel_TKeshObjectCollection.h"
#include "keshxml/Kel_TObjectAttribute.h"
#include "kel_common/Kel_Strings.h"

namespace {

int ListCount(TKeshElement* root) {
  if (auto* c = dynamic_cast<TCustomKeshObjectCollection*>(root)) return c->GetCount();
  if (auto* v = dynamic_cast<TEnumeratedValues*>(root)) return v->GetCount();
  return 0;
}

TKeshElement* ListItem(TKeshElement* root, int index) {
  if (auto* c = dynamic_cast<TCustomKeshObjectCollection*>(root)) return c->GetItem(index);
  if (auto* v = dynamic_cast<TEnumeratedValues*>(root)) return v->GetItem(index);
  return nullptr;
}

// A pass-through handle is followed through its target.
TKeshTrackedHandle* TrackedOf(TKeshHandle* handle) {
  // One step is enough, since the target of a pass-through handle is itself a tracked handle.
  if (auto* pass = dynamic_cast<TKeshPassThruHandle*>(handle)) return pass->GetTargetHandle();
  return dynamic_cast<TKeshTrackedHandle*>(handle);
}

}  // namespace

bool IsKeshListRoot(TKeshElement* element) {
  return dynamic_cast<TCustomKeshObjectCollection*>(element) ||
         dynamic_cast<TEnumeratedValues*>(element);
}

// --- follower

TKeshHandleFollower::TKeshHandleFollower(TKeshHandle* owner) : Owner(owner) {
  KEL_ASSERT(owner, "KeshHandleFollowers must have a valid Owner KeshHandle");
}

void TKeshHandleFollower::SetHandle(TKeshHandle* handle) {
  if (handle == Handle) return;
  // The old handle is left before the new one is joined, so a follower is registered with one
  // handle at a time.
  if (Handle) Handle->RemoveFollower(this);
  Handle = handle;
  if (Handle) Handle->AddFollower(this);
}

void TKeshHandleFollower::BeforeDestruction() {
  SetHandle(nullptr);
  TObject::BeforeDestruction();
}

// --- handle

void TKeshHandle::AddFollower(TKeshHandleFollower* follower) {
  // A second entry for the same follower would deliver each event to its owner twice.
  if (follower && std::find(Followers.begin(), Followers.end(), follower) == Followers.end())
    Followers.push_back(follower);
}

void TKeshHandle::RemoveFollower(TKeshHandleFollower* follower) {
  Followers.erase(std::remove(Followers.begin(), Followers.end(), follower), Followers.end());
}

void TKeshHandle::BeforeDestruction() {
  // Calling SetHandle(nullptr) on the followers would erase from the list during this walk, so
  // they only forget the handle and the list is emptied afterwards.
  for (TKeshHandleFollower* f : Followers) f->ForgetHandle();
  Followers.clear();
  TPersistent::BeforeDestruction();
}

// Handlers may make followers come and go: the walk runs over a copy and skips the gone.
void TKeshHandle::ForEachFollower(const std::function<void(TKeshHandleFollower*)>& action) {
  for (TKeshHandleFollower* f : std::vector<TKeshHandleFollower*>(Followers))
    if (std::find(Followers.begin(), Followers.end(), f) != Followers.end()) action(f);
}

void TKeshHandle::NotifyValueChanged(TKeshElement* element) {
  // Only value events are held back while the handle is inactive; list and index events go out
  // regardless.
  if (!Active) return;
  std::string text = element ? element->GetAsString() : std::string();
  if (OnKeshValueChanged) OnKeshValueChanged(this, element, text);
  ForEachFollower([&](TKeshHandleFollower* f) {
    // The owner's handler gets the follower as sender here, while the list and index events pass
    // this handle.
    if (f->GetOwner()->OnKeshValueChanged) f->GetOwner()->OnKeshValueChanged(f, element, text);
  });
}

void TKeshHandle::NotifyListChanged() {
  if (OnKeshListChanged) OnKeshListChanged(this);
  ForEachFollower([&](TKeshHandleFollower* f) {
    if (f->GetOwner()->OnKeshListChanged) f->GetOwner()->OnKeshListChanged(this);
  });
}

void TKeshHandle::NotifyItemIndexChanged() {
  if (OnKeshListItemIndexChanged) OnKeshListItemIndexChanged(this);
  ForEachFollower([&](TKeshHandleFollower* f) {
    if (f->GetOwner()->OnKeshListItemIndexChanged) f->GetOwner()->OnKeshListItemIndexChanged(this);
  });
}

// --- tracked handle

TKeshTrackedHandle::TKeshTrackedHandle()
    : RootSubscriber(New<TKeshElementStateSubscriber>()),
      ElementSubscriber(New<TKeshElementStateSubscriber>()),
      Follower(New<TKeshHandleFollower>(this)) {
  RootSubscriber->OnChanged = [this](TSubscriber*, TObject*, TMessageResult*, TClass) {
    RootChanged();
  };
  RootSubscriber->OnDestroyed = [this](TSubscriber*, TObject*, TMessageResult*, TClass) {
    RootDestroyed();
  };
  ElementSubscriber->OnChanged = [this](TSubscriber*, TObject*, TMessageResult*, TClass) {
    RunValueNotification();
  };
  ElementSubscriber->OnDestroyed = [this](TSubscriber*, TObject* element, TMessageResult*, TClass) {
    ElementDestroyed(static_cast<TKeshElement*>(element));
  };
}

TKeshTrackedHandle::~TKeshTrackedHandle() = default;

void TKeshTrackedHandle::BeforeDestruction() {
  // The base goes first, so followers let go of this handle while its parts still exist. Freeing
  // the follower then takes this handle off the one it follows.
  TKeshHandle::BeforeDestruction();
  FreeAndNil(Follower);
  FreeAndNil(ElementSubscriber);
  FreeAndNil(RootSubscriber);
}

TKeshHandle* TKeshTrackedHandle::GetFollowed() const { return Follower->GetHandle(); }

void TKeshTrackedHandle::FollowHandle(TKeshHandle* handle) {
  if (handle == GetFollowed()) return;
  Follower->SetHandle(handle);
  // Also needed when following ends: the current element is then worked out again from this
  // handle's own root.
  Recalculate();
}

int TKeshTrackedHandle::GetCount() {
  if (TKeshHandle* h = GetFollowed()) return h->GetCount();
  if (!Root) return 0;
  return IsKeshListRoot(Root) ? ListCount(Root) : 1;
}

TKeshElement* TKeshTrackedHandle::GetElement() {
  if (TKeshHandle* h = GetFollowed()) return h->GetElement();
  return Current;
}

int TKeshTrackedHandle::GetItemIndex() {
  if (TKeshHandle* h = GetFollowed()) return h->GetItemIndex();
  return ItemIndex;
}

TKeshElement* TKeshTrackedHandle::GetRootElement() {
  if (TKeshHandle* h = GetFollowed()) return h->GetRootElement();
  return Root;
}

TKeshElement* TKeshTrackedHandle::GetItem(int position) {
  if (TKeshHandle* h = GetFollowed()) return h->GetItem(position);
  int count = static_cast<int>(View.size());
  if (position < 0 || position >= count) return nullptr;
  // The view is kept in ascending order for both directions and read backwards for descending:
  // with three entries, position 0 takes entry 2.
  const TViewEntry& entry =
      View[static_cast<size_t>(SortStyle == fssDescending ? count - 1 - position : position)];
  // The view stores list positions, not elements, so the element is fetched from the list at each
  // call.
  return GetListElement(entry.RawIndex);
}

TKeshElement* TKeshTrackedHandle::GetListElement(int rawIndex) {
  if (TKeshHandle* h = GetFollowed()) {
    TKeshTrackedHandle* tracked = TrackedOf(h);
    return tracked ? tracked->GetListElement(rawIndex) : nullptr;
  }
  if (!Root) return nullptr;
  return IsKeshListRoot(Root) ? ListItem(Root, rawIndex) : Root;
}

TKeshElement* TKeshTrackedHandle::GetTarget(bool AsList) {
  if (TKeshHandle* h = GetFollowed()) return h->GetTarget(AsList);
  // A reference attribute is returned as itself here, whereas GetElement gives the object it
  // refers to.
  if (AsList || !IsKeshListRoot(Root)) return Root;
  return ItemIndex < 0 ? nullptr : GetItem(ItemIndex);
}

// The answer is a position in the list's own order, the kind GetListElement takes, not one in the
// sorted order that GetItem uses. A root that is no list gives 0.
int TKeshTrackedHandle::IndexOfElement(TKeshElement* element) {
  if (TKeshHandle* h = GetFollowed()) return h->IndexOfElement(element);
  if (!Root) return -1;
  if (auto* c = dynamic_cast<TCustomKeshObjectCollection*>(Root))
    return c->IndexOf(dynamic_cast<TKeshObject*>(element));
  if (auto* v = dynamic_cast<TEnumeratedValues*>(Root))
    return v->IndexOf(dynamic_cast<TEnumeratedValue*>(element));
  return 0;
}

void TKeshTrackedHandle::SetItemIndex(int position) {
  if (TKeshHandle* h = GetFollowed()) {
    h->SetItemIndex(position);
    ItemIndex = position;
    return;
  }
  if (position == ItemIndex) return;
  ItemIndex = position;
  // Limits the new index before anyone hears of it: 7 in a list of three becomes 2. A changed
  // element is reported from here, so the value event comes before the index event.
  Recalculate();
  NotifyItemIndexChanged();
  // Built again after the handlers, so item texts they changed are sorted in.
  RebuildView();
}

void TKeshTrackedHandle::InvokeMethod(const std::string& MethodName) {
  throw Exception("Method call not yet implemented");
}

void TKeshTrackedHandle::SetRootElement(TKeshElement* element) {
  // While another handle is followed its root counts, and a root given here is dropped.
  if (GetFollowed() || element == Root) return;
  Root = element;
  RootSubscriber->SetObserved(element);
  // Read before Recalculate replaces Current; a change from null to null raises no event there.
  const bool hadNone = Current == nullptr;
  Recalculate();
  // A new reference that resolves to nothing, as the one before, is news all the same to
  // whoever shows it: it may say what it names and cannot find.
  if (hadNone && !Current && dynamic_cast<TCustomObjectAttribute*>(Root)) RunValueNotification();
}

void TKeshTrackedHandle::SetSortStyle(TKeshHandleSortStyle style) {
  if (style == SortStyle) return;
  SortStyle = style;
  // The index stays and the element under it may change: with items c, a, b and index 0, going
  // from unsorted to ascending moves the current element from c to a and reports it.
  if (GetActive()) Recalculate();
}

void TKeshTrackedHandle::Refresh() {
  if (!GetActive()) return;
  Recalculate();
  if (IsKeshListRoot(GetRootElement())) NotifyListChanged();
}

void TKeshTrackedHandle::RebuildView() {
  View.clear();
  if (GetFollowed()) return;
  int count = GetCount();
  View.reserve(static_cast<size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) {
    TKeshElement* element = GetListElement(i);
    // The text is read once per item, so sorting does not ask the elements again. Items b, a, c
    // sorted give list positions 1, 0, 2; equal texts keep their list order.
    View.push_back({element ? element->GetAsString() : std::string(), i});
  }
  if (SortStyle != fssNone)
    std::stable_sort(View.begin(), View.end(), [](const TViewEntry& a, const TViewEntry& b) {
      return AnsiCompareText(a.Text, b.Text) < 0;
    });
}

void TKeshTrackedHandle::Recalculate() {
  int count = GetCount();
  // An index of 4 in a list cut to three items becomes 2, and an emptied list gives -1. It then
  // stays -1 when items return, until an index is set.
  if (ItemIndex > count - 1) ItemIndex = count - 1;
  if (ItemIndex < -1) ItemIndex = -1;
  if (TKeshHandle* h = GetFollowed()) {
    // The followed handle tells this handle's owner about its changes.
    Current = h->GetElement();
    ElementSubscriber->SetObserved(nullptr);
    return;
  }
  // Must come before the choice below, because GetItem reads the view.
  RebuildView();
  TKeshElement* next = nullptr;
  // A list gives its chosen item, a reference attribute the object it refers to, and any other
  // root stands for itself.
  if (IsKeshListRoot(Root))
    next = ItemIndex < 0 ? nullptr : GetItem(ItemIndex);
  else if (auto* objectAttribute = dynamic_cast<TCustomObjectAttribute*>(Root))
    next = objectAttribute->GetObject();
  else
    next = Root;
  // An element that is being destroyed is never watched again.
  if (next == Dying) next = nullptr;
  // Compared by identity only: the element it was may be going.
  bool changed = next != Current;
  // Current and its subscription are updated before the event, so a handler that calls back into
  // the handle meets the new state.
  Current = next;
  ElementSubscriber->SetObserved(next);
  if (changed) RunValueNotification();
}

void TKeshTrackedHandle::RunValueNotification() { NotifyValueChanged(Current); }

// For a plain root the current element stays the same, so Refresh sends no value event; the
// element's own subscriber reports the changed text.
void TKeshTrackedHandle::RootChanged() { Refresh(); }

void TKeshTrackedHandle::RootDestroyed() {
  Dying = Root;
  // Cleared before Recalculate, so handlers told of the lost element can no longer reach the root.
  // The destroyed event and the followers' owners come after that.
  Root = nullptr;
  RootSubscriber->SetObserved(nullptr);
  Recalculate();
  Dying = nullptr;
  if (OnRootElementDestroyed) OnRootElementDestroyed(this, nullptr);
  ForEachFollower([](TKeshHandleFollower* f) { f->GetOwner()->SetRootElement(nullptr); });
}

void TKeshTrackedHandle::ElementDestroyed(TKeshElement* element) {
  // Runs while the element is still current; the value event about its loss follows from
  // Recalculate.
  if (OnKeshElementDestroyed) OnKeshElementDestroyed(this, element);
  // A list may still hold the element at this point. If it does, Current becomes null and the
  // index stays; if it is already removed, the item that moved up to the index becomes current.
  Dying = element;
  Recalculate();
  Dying = nullptr;
}

// --- pass-through handle

TKeshPassThruHandle::TKeshPassThruHandle(TKeshTrackedHandle* target)
    : Follower(New<TKeshHandleFollower>(this)) {
  if (!target) {
    // A destructor does not run for an object whose constructor throws, so the follower is freed
    // by hand before the assertion.
    FreeObject(Follower);
    KEL_ASSERT(target, "Cannot PassThru to a nil KeshHandle");
  }
  Follower->SetHandle(target);
}

TKeshPassThruHandle::~TKeshPassThruHandle() = default;

void TKeshPassThruHandle::BeforeDestruction() {
  TKeshHandle::BeforeDestruction();
  // Only the follower is freed; the target belongs to someone else and lives on.
  FreeAndNil(Follower);
}

TKeshTrackedHandle* TKeshPassThruHandle::GetTargetHandle() const {
  // The cast holds because the constructor attaches a tracked handle. After the target is gone
  // this gives null, and the readers below answer as an empty handle: count 0, index -1, no
  // element.
  return static_cast<TKeshTrackedHandle*>(Follower->GetHandle());
}

int TKeshPassThruHandle::GetCount() {
  TKeshTrackedHandle* t = GetTargetHandle();
  return t ? t->GetCount() : 0;
}

TKeshElement* TKeshPassThruHandle::GetElement() {
  TKeshTrackedHandle* t = GetTargetHandle();
  return t ? t->GetElement() : nullptr;
}

int TKeshPassThruHandle::GetItemIndex() {
  TKeshTrackedHandle* t = GetTargetHandle();
  return t ? t->GetItemIndex() : -1;
}

TKeshElement* TKeshPassThruHandle::GetItem(int position) {
  TKeshTrackedHandle* t = GetTargetHandle();
  return t ? t->GetItem(position) : nullptr;
}

TKeshElement* TKeshPassThruHandle::GetRootElement() {
  TKeshTrackedHandle* t = GetTargetHandle();
  return t ? t->GetRootElement() : nullptr;
}

void TKeshPassThruHandle::SetItemIndex(int position) {
  if (TKeshTrackedHandle* t = GetTargetHandle()) t->SetItemIndex(position);
}

void TKeshPassThruHandle::InvokeMethod(const std::string& MethodName) {
  TKeshTrackedHandle* t = GetTargetHandle();
  // A missing target is an error here, whereas the other calls quietly do nothing or give an empty
  // answer.
  if (!t) throw Exception("Method call not yet implemented");
  t->InvokeMethod(MethodName);
}

void TKeshPassThruHandle::SetRootElement(TKeshElement* element) {
  // The root is set on the shared target, so everyone who reads that target sees the change.
  if (TKeshTrackedHandle* t = GetTargetHandle()) t->SetRootElement(element);
}

TKeshElement* TKeshPassThruHandle::GetTarget(bool AsList) {
  TKeshTrackedHandle* t = GetTargetHandle();
  return t ? t->GetTarget(AsList) : nullptr;
}

void TKeshPassThruHandle::Refresh() {
  if (TKeshTrackedHandle* t = GetTargetHandle()) t->Refresh();
}

int TKeshPassThruHandle::IndexOfElement(TKeshElement* element) {
  TKeshTrackedHandle* t = GetTargetHandle();
  return t ? t->IndexOfElement(element) : -1;
}
