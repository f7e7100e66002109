#include "keshxml/Kel_TManagedKeshObject.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "keshxml/Kel_TKeshElementStateSubscriber.h"
#include "kel_common/Kel_Exception.h"
#include "vantex/Kel_TGuiController.h"

bool TKeshElementStatePublisher::Holds(TCustomKeshElementStateSubscription* subscription) const {
  return std::find(Subscriptions.begin(), Subscriptions.end(), subscription) != Subscriptions.end();
}

// A handler may detach subscriptions (its own or others) while the list is walked: the walk
// goes over a copy and skips those that have left.
void TKeshElementStatePublisher::NotifyChanged() {
  std::vector<TCustomKeshElementStateSubscription*> snapshot = Subscriptions;
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it)
    if (Holds(*it)) (*it)->ElementChanged();
}

void TKeshElementStatePublisher::NotifyDestroyed() {
  std::vector<TCustomKeshElementStateSubscription*> snapshot = Subscriptions;
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it)
    if (Holds(*it)) (*it)->ElementDestroyed();
  Subscriptions.clear();
}

void TKeshElementStatePublisher::AddSubscription(
    TCustomKeshElementStateSubscription* subscription) {
  if (subscription && !Holds(subscription)) Subscriptions.push_back(subscription);
}

void TKeshElementStatePublisher::RemoveSubscription(
    TCustomKeshElementStateSubscription* subscription) {
  Subscriptions.erase(std::remove(Subscriptions.begin(), Subscriptions.end(), subscription),
                      Subscriptions.end());
}

namespace {

// Elements are made and freed on more than one thread (the gateway's worker too). Never
// freed: elements freed during the program's exit still look here.
struct TPublishers {
  std::mutex Lock;
  std::unordered_map<const TManagedKeshObject*, std::unique_ptr<TKeshElementStatePublisher>>
      ByElement;
};

TPublishers& Publishers() {
  static TPublishers* publishers = new TPublishers;
  return *publishers;
}

}  // namespace

TKeshElementStatePublisher* TManagedKeshObject::FindPublisher() const {
  if (!HasPublisher) return nullptr;
  TPublishers& publishers = Publishers();
  std::lock_guard<std::mutex> lock(publishers.Lock);
  auto found = publishers.ByElement.find(this);
  return found != publishers.ByElement.end() ? found->second.get() : nullptr;
}

TKeshElementStatePublisher* TManagedKeshObject::Publisher() {
  if (HasPublisher || PublisherClosed) return FindPublisher();
  auto made = std::make_unique<TKeshElementStatePublisher>(this);
  TKeshElementStatePublisher* publisher = made.get();
  TPublishers& publishers = Publishers();
  std::lock_guard<std::mutex> lock(publishers.Lock);
  publishers.ByElement[this] = std::move(made);
  HasPublisher = true;
  return publisher;
}

void TManagedKeshObject::Construct() {
  Initialise();
  State = fosAlive;
  // Nothing is published until a reader has acknowledged once.
  ChangePublished = true;
}

void TManagedKeshObject::AfterConstruction() {
  TBASEObject::AfterConstruction();
  try {
    Construct();
    Constructed();
  } catch (...) {
    // As a failed constructor does: the destruction road runs before the memory goes.
    try {
      if (State != fosDestroying) BeforeDestruction();
    } catch (...) {}
    throw;
  }
}

void TManagedKeshObject::BeforeDestruction() {
  KEL_ASSERT(State != fosDestroying,
             "A TManagedKeshObject is being destroyed and it's state is already fosDestroying");
  {
    // Refreshes that the teardown requests wait until it is complete.
    TGuiControllerLock lock;
    State = fosDestroying;
    Destroying();
    if (TKeshElementStatePublisher* publisher = FindPublisher()) publisher->NotifyDestroyed();
    Finalise();
    if (HasPublisher) {
      std::unique_ptr<TKeshElementStatePublisher> publisher;
      TPublishers& publishers = Publishers();
      {
        std::lock_guard<std::mutex> lock(publishers.Lock);
        auto found = publishers.ByElement.find(this);
        publisher = std::move(found->second);
        publishers.ByElement.erase(found);
      }
      HasPublisher = false;
    }
    PublisherClosed = true;
  }
  TBASEObject::BeforeDestruction();
}

void TManagedKeshObject::Changed() {
  if (!IsUpdating() && !PublisherClosed && State == fosAlive && !ChangePublished) {
    ChangePublished = true;
    if (TKeshElementStatePublisher* publisher = FindPublisher()) publisher->NotifyChanged();
    ChangeNotified();
  }
  TBASEObject::Changed();
}

void TManagedKeshObject::AcknowledgeChange() { ChangePublished = false; }
