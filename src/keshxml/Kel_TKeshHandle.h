// Handles present a root element to the binding layer: the element itself or, for a list
// root (a collection or the value list of an enumerated attribute), a current item chosen
// by an item index over a view that may be sorted by display text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "keshxml/Kel_TKeshElement.h"
#include "kel_common/Kel_TPersistent.h"

class TKeshElementStateSubscriber;
class TKeshHandle;

enum TKeshHandleSortStyle : uint8_t { fssNone = 0, fssAscending = 1, fssDescending = 2 };

using TKeshElementEvent = std::function<void(TObject* Sender, TKeshElement* KeshElement)>;
using TKeshHandleChangeEvent = std::function<void(TKeshHandle* KeshHandle)>;
using TExpressionValueChangeEvent =
    std::function<void(TObject* Sender, TKeshElement* KeshElement, const std::string& NewValue)>;

// Lists as handles see them: collections and enumerated value lists.
bool IsKeshListRoot(TKeshElement* element);

// Ties an owner handle to the handle it follows; the followed handle tells the owner's
// events about its changes.
class TKeshHandleFollower : public TObject {
  KEL_CLASS(TKeshHandleFollower, TObject)
 public:
  explicit TKeshHandleFollower(TKeshHandle* owner);

  TKeshHandle* GetOwner() const { return Owner; }
  TKeshHandle* GetHandle() const { return Handle; }
  // Leaves the old handle's followers and joins the new one's.
  void SetHandle(TKeshHandle* handle);

  void BeforeDestruction() override;

 private:
  friend class TKeshHandle;
  void ForgetHandle() { Handle = nullptr; }

  TKeshHandle* Owner;
  TKeshHandle* Handle = nullptr;
};

class TKeshHandle : public TPersistent {
  KEL_CLASS(TKeshHandle, TPersistent)
 public:
  TKeshElementEvent OnKeshElementDestroyed;
  TKeshHandleChangeEvent OnKeshListChanged;
  TKeshHandleChangeEvent OnKeshListItemIndexChanged;
  TExpressionValueChangeEvent OnKeshValueChanged;
  TKeshElementEvent OnRootElementDestroyed;

  // While inactive the handle sends no value notifications and ignores Refresh.
  bool GetActive() const { return Active; }
  void SetActive(bool value) { Active = value; }

  void AddFollower(TKeshHandleFollower* follower);
  void RemoveFollower(TKeshHandleFollower* follower);
  int FollowerCount() const { return static_cast<int>(Followers.size()); }

  virtual int GetCount() = 0;
  virtual TKeshElement* GetElement() = 0;
  virtual int GetItemIndex() = 0;
  // The item at a position of the (sorted) view.
  virtual TKeshElement* GetItem(int position) = 0;
  virtual TKeshElement* GetRootElement() = 0;
  virtual void SetItemIndex(int position) = 0;
  virtual void InvokeMethod(const std::string& MethodName) = 0;
  virtual void SetRootElement(TKeshElement* element) = 0;
  virtual TKeshElement* GetTarget(bool AsList) = 0;
  virtual void Refresh() = 0;
  virtual int IndexOfElement(TKeshElement* element) = 0;

  // Every follower forgets the handle.
  void BeforeDestruction() override;

 protected:
  // The handle's own event, then each follower's owner with the follower as Sender.
  void NotifyValueChanged(TKeshElement* element);
  void NotifyListChanged();
  void NotifyItemIndexChanged();
  void ForEachFollower(const std::function<void(TKeshHandleFollower*)>& action);

 private:
  bool Active = true;
  std::vector<TKeshHandleFollower*> Followers;  // not owned
};

class TKeshTrackedHandle : public TKeshHandle {
  KEL_CLASS(TKeshTrackedHandle, TKeshHandle)
 public:
  TKeshTrackedHandle();
  ~TKeshTrackedHandle() override;

  int GetCount() override;
  TKeshElement* GetElement() override;
  int GetItemIndex() override;
  TKeshElement* GetItem(int position) override;
  TKeshElement* GetRootElement() override;
  void SetItemIndex(int position) override;
  // Raises "Method call not yet implemented".
  void InvokeMethod(const std::string& MethodName) override;
  void SetRootElement(TKeshElement* element) override;
  TKeshElement* GetTarget(bool AsList) override;
  void Refresh() override;
  int IndexOfElement(TKeshElement* element) override;
  // The item at a raw index of a list root; the root itself for other roots.
  virtual TKeshElement* GetListElement(int rawIndex);

  TKeshHandleSortStyle GetSortStyle() const { return SortStyle; }
  void SetSortStyle(TKeshHandleSortStyle style);
  // While it follows another handle every query answers from that one; nothing stops it.
  void FollowHandle(TKeshHandle* handle);
  TKeshHandle* GetFollowed() const;

  void BeforeDestruction() override;

 private:
  struct TViewEntry {
    std::string Text;
    int RawIndex;
  };

  void Recalculate();
  void RebuildView();
  void RootChanged();
  void RootDestroyed();
  void ElementDestroyed(TKeshElement* element);
  void RunValueNotification();

  TKeshElement* Root = nullptr;     // not owned
  TKeshElement* Current = nullptr;  // not owned
  TKeshElement* Dying = nullptr;    // the root or element whose destruction is being told
  int32_t ItemIndex = 0;
  TKeshHandleSortStyle SortStyle = fssNone;
  std::vector<TViewEntry> View;
  TKeshElementStateSubscriber* RootSubscriber;     // owned
  TKeshElementStateSubscriber* ElementSubscriber;  // owned
  TKeshHandleFollower* Follower;                   // owned
};

// Passes every operation to a tracked handle and fires its own events when that handle
// tells its followers; it sends nothing of its own.
class TKeshPassThruHandle : public TKeshHandle {
  KEL_CLASS(TKeshPassThruHandle, TKeshHandle)
 public:
  explicit TKeshPassThruHandle(TKeshTrackedHandle* target);
  ~TKeshPassThruHandle() override;

  // Nothing once the target has gone.
  TKeshTrackedHandle* GetTargetHandle() const;

  int GetCount() override;
  TKeshElement* GetElement() override;
  int GetItemIndex() override;
  TKeshElement* GetItem(int position) override;
  TKeshElement* GetRootElement() override;
  void SetItemIndex(int position) override;
  void InvokeMethod(const std::string& MethodName) override;
  void SetRootElement(TKeshElement* element) override;
  TKeshElement* GetTarget(bool AsList) override;
  void Refresh() override;
  int IndexOfElement(TKeshElement* element) override;

  void BeforeDestruction() override;

 private:
  TKeshHandleFollower* Follower;  // owned
};
