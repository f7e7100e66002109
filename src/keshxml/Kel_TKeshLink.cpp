/*
 * Passes the changes of one handle on to any number of followers. AfterConstruction makes the
 * handle and hooks its five events to virtual handlers, which walk the follower list and fire the
 * matching event of each follower. Follower and link hold plain pointers to each other, so
 * whichever goes first must undo the tie: the follower through SetKeshLink, the link in
 * DestroyComponent.
 */
#include "keshxml/Kel_TKeshLink.h"

#include <algorithm>

#include "kel_common/Kel_Exception.h"

// --- follower

TKeshLinkFollower::TKeshLinkFollower(IKeshComponentOwner* owner) : Owner(owner) {
  KEL_ASSERT(owner, "Owner must be assigned");
}

void TKeshLinkFollower::SetKeshLink(TKeshLink* link) {
  // Setting the same link again keeps the follower's place in the notification order.
  if (link == KeshLink) return;
  if (KeshLink) KeshLink->RemoveFollower(this);
  KeshLink = link;
  if (KeshLink) KeshLink->AddFollower(this);
}

void TKeshLinkFollower::BeforeDestruction() {
  // Without this the link would keep a pointer to a destroyed follower and call it at the next
  // change.
  SetKeshLink(nullptr);
  TPersistent::BeforeDestruction();
}

// --- link

void TKeshLink::AfterConstruction() {
  TKeshComponent::AfterConstruction();
  // CreateHandle is virtual, so a descendant can supply another kind of handle; the events below
  // are connected to whatever it returns.
  Handle = CreateHandle();
  Handle->OnKeshValueChanged = [this](TObject* sender, TKeshElement* element,
                                      const std::string& text) {
    HandleValueChanged(sender, element, text);
  };
  Handle->OnKeshListChanged = [this](TKeshHandle* handle) { HandleListChanged(handle); };
  Handle->OnKeshElementDestroyed = [this](TObject* sender, TKeshElement* element) {
    HandleElementDestroyed(sender, element);
  };
  Handle->OnKeshListItemIndexChanged = [this](TKeshHandle* handle) {
    HandleListItemIndexChanged(handle);
  };
  Handle->OnRootElementDestroyed = [this](TObject* sender, TKeshElement* element) {
    HandleRootElementDestroyed(sender, element);
  };
}

void TKeshLink::DestroyComponent() {
  std::vector<TKeshLinkFollower*> followers;
  // Emptying the list first and clearing every back pointer before the first event means that a
  // handler finds no follower still tied to the dying link. The null link in the event says that
  // the link has gone.
  followers.swap(Followers);
  for (TKeshLinkFollower* f : followers) f->ForgetLink();
  for (TKeshLinkFollower* f : followers)
    if (f->OnLinkChange) f->OnLinkChange(f, nullptr);
  FreeAndNil(Handle);
  TKeshComponent::DestroyComponent();
}

void TKeshLink::AddFollower(TKeshLinkFollower* follower) {
  if (follower && std::find(Followers.begin(), Followers.end(), follower) == Followers.end())
    Followers.push_back(follower);
}

void TKeshLink::RemoveFollower(TKeshLinkFollower* follower) {
  Followers.erase(std::remove(Followers.begin(), Followers.end(), follower), Followers.end());
}

// Handlers may make followers come and go: the walk runs over a copy and skips the gone.
void TKeshLink::ForEachFollower(const std::function<void(TKeshLinkFollower*)>& action) {
  // A follower added by a handler is not in the copy and is first called at the next notification.
  for (TKeshLinkFollower* f : std::vector<TKeshLinkFollower*>(Followers))
    if (std::find(Followers.begin(), Followers.end(), f) != Followers.end()) action(f);
}

void TKeshLink::Disconnect() {
  // Going inactive first keeps the loss of the root from being told as a value change. Nothing
  // here makes the handle active again.
  Handle->SetActive(false);
  Handle->SetRootElement(nullptr);
}

TKeshHandle* TKeshLink::CreateHandle() { return New<TKeshTrackedHandle>(); }

void TKeshLink::HandleListChanged(TKeshHandle* KeshHandle) {
  ForEachFollower([this](TKeshLinkFollower* f) {
    if (f->OnLinkListChange) f->OnLinkListChange(f, this);
  });
}

void TKeshLink::HandleListItemIndexChanged(TKeshHandle* KeshHandle) {
  ForEachFollower([this](TKeshLinkFollower* f) {
    if (f->OnLinkListItemIndexChange) f->OnLinkListItemIndexChange(f, this);
  });
}

// Followers get the same OnLinkChange as for a new value, with the link still given; the destroyed
// element is not passed on.
void TKeshLink::HandleRootElementDestroyed(TObject* Sender, TKeshElement* KeshElement) {
  NotifyFollowers();
}

void TKeshLink::HandleValueChanged(TObject* Sender, TKeshElement* KeshElement,
                                   const std::string& NewValue) {
  NotifyFollowers();
}

void TKeshLink::NotifyFollowers() {
  ForEachFollower([this](TKeshLinkFollower* f) {
    if (f->OnLinkChange) f->OnLinkChange(f, this);
  });
}
