// Root of the object model: a life cycle (constructing, alive, destroying) with a hook at
// each step, and a per-object publisher that tells its subscriptions when the object
// changed or goes.
//
// The hooks are virtual, so they never run from C++ constructors or destructors: New<T>
// runs the construction road (AfterConstruction) and FreeObject the destruction road
// (BeforeDestruction).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kel_common/Kel_TBaseObject.h"
#include "vantex/Kel_TPublisher.h"

class TManagedKeshObject;
class TCustomKeshElementStateSubscription;

enum TKeshObjectState : uint8_t { fosConstructing = 0, fosAlive = 1, fosDestroying = 2 };

class TKeshElementStatePublisher : public TPublisher {
  KEL_CLASS(TKeshElementStatePublisher, TPublisher)
 public:
  explicit TKeshElementStatePublisher(TManagedKeshObject* owner) : Owner(owner) {}

  TManagedKeshObject* GetOwner() const { return Owner; }
  int SubscriptionCount() const { return static_cast<int>(Subscriptions.size()); }
  TCustomKeshElementStateSubscription* Subscription(int index) const {
    return Subscriptions.at(index);
  }

  // Every subscription, the most recently added first.
  void NotifyChanged();
  // Every subscription, the most recently added first; then none is kept.
  void NotifyDestroyed();
  void AddSubscription(TCustomKeshElementStateSubscription* subscription);
  void RemoveSubscription(TCustomKeshElementStateSubscription* subscription);

 private:
  bool Holds(TCustomKeshElementStateSubscription* subscription) const;

  TManagedKeshObject* Owner;
  std::vector<TCustomKeshElementStateSubscription*> Subscriptions;  // not owned
};

class TManagedKeshObject : public TBASEObject {
  KEL_CLASS(TManagedKeshObject, TBASEObject)
 public:
  // Made when first asked for (a subscription attaching): most elements are never watched.
  // Nil once the destruction road has passed.
  TKeshElementStatePublisher* Publisher();
  TKeshObjectState GetState() const { return State; }
  bool IsCreated() const { return State != fosConstructing; }
  bool IsChangePublished() const { return ChangePublished; }

  // Publishes once until acknowledged, outside update brackets, while alive.
  void Changed() override;
  // The next change is published again.
  virtual void AcknowledgeChange();
  virtual void Activate() {}

  void AfterConstruction() override;
  void BeforeDestruction() final;

 protected:
  // Descendants create their parts here.
  virtual void Initialise() {}
  // Descendants free their parts here; also runs for an object whose construction failed,
  // so it must cope with parts that were never made.
  virtual void Finalise() {}
  // After construction has finished.
  virtual void Constructed() {}
  // Right after a changed notification went out.
  virtual void ChangeNotified() {}
  // First step of destruction.
  virtual void Destroying() {}
  // The body of the constructor, run after the C++ constructors. A descendant whose
  // constructor has work after the inherited one overrides this, calling the inherited
  // version first (or last, for work that must precede it).
  virtual void Construct();

  TKeshObjectState State = fosConstructing;
  bool ChangePublished = false;

 private:
  // The publisher of an element that is watched is kept aside, by element: most elements
  // never are, and a member for it would take a word in every one.
  TKeshElementStatePublisher* FindPublisher() const;

  bool PublisherClosed = false;
  bool HasPublisher = false;
};
