// Links publish a root element to the controllers that follow them: a link tells its
// followers when its value, its list or its item index changes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "keshxml/Kel_TKeshComponent.h"
#include "keshxml/Kel_TKeshHandle.h"

class TKeshLink;

using TKeshLinkChangeEvent = std::function<void(TObject* Sender, TKeshLink* KeshLink)>;

class TKeshLinkFollower : public TPersistent {
  KEL_CLASS(TKeshLinkFollower, TPersistent)
 public:
  explicit TKeshLinkFollower(IKeshComponentOwner* owner);

  TKeshLinkChangeEvent OnLinkChange;
  TKeshLinkChangeEvent OnLinkListChange;
  TKeshLinkChangeEvent OnLinkListItemIndexChange;

  IKeshComponentOwner* GetOwner() const { return Owner; }
  TKeshLink* GetKeshLink() const { return KeshLink; }
  // Leaves the old link's followers and joins the new one's.
  void SetKeshLink(TKeshLink* link);

  void BeforeDestruction() override;

 private:
  friend class TKeshLink;
  void ForgetLink() { KeshLink = nullptr; }

  IKeshComponentOwner* Owner;
  TKeshLink* KeshLink = nullptr;
};

class TKeshLink : public TKeshComponent {
  KEL_CLASS(TKeshLink, TKeshComponent)
 public:
  using inherited::inherited;

  TKeshHandle* GetHandle() const { return Handle; }
  // Added once; removing one that is absent does nothing.
  void AddFollower(TKeshLinkFollower* follower);
  void RemoveFollower(TKeshLinkFollower* follower);
  int FollowerCount() const { return static_cast<int>(Followers.size()); }

  // The handle becomes inactive and its root nothing.
  virtual void Disconnect();
  virtual TKeshHandle* CreateHandle();
  virtual void HandleElementDestroyed(TObject* Sender, TKeshElement* KeshElement) {}
  virtual void HandleListChanged(TKeshHandle* KeshHandle);
  virtual void HandleListItemIndexChanged(TKeshHandle* KeshHandle);
  virtual void HandleRootElementDestroyed(TObject* Sender, TKeshElement* KeshElement);
  virtual void HandleValueChanged(TObject* Sender, TKeshElement* KeshElement,
                                  const std::string& NewValue);
  // Every follower's OnLinkChange.
  virtual void NotifyFollowers();

  // Makes the handle and connects its events.
  void AfterConstruction() override;

 protected:
  // Every follower forgets the link and is told so; then the handle goes.
  void DestroyComponent() override;
  void ForEachFollower(const std::function<void(TKeshLinkFollower*)>& action);

 private:
  TKeshHandle* Handle = nullptr;              // owned
  std::vector<TKeshLinkFollower*> Followers;  // not owned
};
