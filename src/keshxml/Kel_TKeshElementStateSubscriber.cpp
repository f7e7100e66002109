/*
 * Links a subscriber's handlers to the publishers of the elements it watches. Observing an element
 * puts the subscription on that element's publisher, and letting go of it takes the subscription
 * off again. Events arrive through ElementChanged and ElementDestroyed and leave through
 * DispatchState on the subscriber. The single form holds its element twice, in the subscription
 * and in the subscriber, so that the watch can be dropped on Unsubscribe and restored on
 * Subscribe; the list form keeps its elements in the subscription alone. Element pointers are not
 * owned and are dropped before the destroyed handlers run.
 */
#include "keshxml/Kel_TKeshElementStateSubscriber.h"

#include <algorithm>

#include "vantex/Kel_TObjectStateMessage.h"

namespace {

// Accepts null, so that SetObserved can hand its old and new element to Detach and Attach without
// testing either.
TKeshElementStatePublisher* PublisherOf(TKeshElement* element) {
  return element ? element->Publisher() : nullptr;
}

}  // namespace

void TCustomKeshElementStateSubscription::TellChanged(TObject* observed) {
  // A Subscriber that is null or of another class is passed over silently.
  if (auto* s = dynamic_cast<TCustomStateSubscriber*>(Subscriber))
    s->DispatchState(observed, nullptr, TObjectChangedMessage::StaticClass());
}

void TCustomKeshElementStateSubscription::TellDestroyed(TObject* observed) {
  if (auto* s = dynamic_cast<TCustomStateSubscriber*>(Subscriber))
    s->DispatchState(observed, nullptr, TObjectDestroyedMessage::StaticClass());
}

void TCustomKeshElementStateSubscription::Attach(TKeshElement* element) {
  if (auto* p = PublisherOf(element)) p->AddSubscription(this);
}

void TCustomKeshElementStateSubscription::Detach(TKeshElement* element) {
  if (auto* p = PublisherOf(element)) p->RemoveSubscription(this);
}

// --- one element

void TKeshElementStateSubscription::SetObserved(TKeshElement* element) {
  if (element == Observed) return;
  // Must come before the pointer is replaced, because Detach finds the publisher through the old
  // element.
  Detach(Observed);
  Observed = element;
  Attach(element);
}

// Clears the pointer here and in the subscriber without calling Detach. If the subscriber kept its
// copy, the next Subscribe would see a difference from null and attach to the dead element.
void TKeshElementStateSubscription::ForgetObserved() {
  TKeshElement* dying = Observed;
  Observed = nullptr;
  if (auto* s = dynamic_cast<TKeshElementStateSubscriber*>(Subscriber)) s->ObservedDestroyed(dying);
}

void TKeshElementStateSubscription::ElementChanged() { TellChanged(Observed); }

void TKeshElementStateSubscription::ElementDestroyed() {
  // Kept aside because ForgetObserved clears Observed, while the handlers are still to be told
  // which element went.
  TKeshElement* dying = Observed;
  ForgetObserved();
  TellDestroyed(dying);
}

// More than a test: a matching destroyed message also ends the watch. With nothing observed, every
// state message matches.
bool TKeshElementStateSubscription::Matches(TMessage* Message) {
  auto* state = dynamic_cast<TObjectStateMessage*>(Message);
  if (!state) return false;
  if (!Observed) return true;
  if (state->ObservedObject != Observed) return false;
  if (dynamic_cast<TObjectDestroyedMessage*>(Message)) ForgetObserved();
  return true;
}

void TKeshElementStateSubscription::BeforeDestruction() {
  // Leaves the publisher before the base step, so that it does not keep a pointer to a
  // subscription that is going away.
  Detach(Observed);
  Observed = nullptr;
  TCustomKeshElementStateSubscription::BeforeDestruction();
}

// --- several elements

bool TKeshElementStateSubscriptionList::IsObserved(TKeshElement* element) const {
  return std::find(Observed.begin(), Observed.end(), element) != Observed.end();
}

void TKeshElementStateSubscriptionList::AddObserved(TKeshElement* element) {
  // Refusing duplicates keeps one attachment for each entry, which a single RemoveObserved then
  // undoes.
  if (!element || IsObserved(element)) return;
  Observed.push_back(element);
  Attach(element);
}

void TKeshElementStateSubscriptionList::RemoveObserved(TKeshElement* element) {
  if (!element) return;
  Observed.erase(std::remove(Observed.begin(), Observed.end(), element), Observed.end());
  Detach(element);
}

void TKeshElementStateSubscriptionList::ClearObserved() {
  for (auto it = Observed.rbegin(); it != Observed.rend(); ++it) Detach(*it);
  Observed.clear();
}

void TKeshElementStateSubscriptionList::ElementChanged() { TellChanged(nullptr); }

// The call does not say which element went, so none can be singled out. With A, B and C watched
// and B destroyed, all three are dropped and one notification with a null element follows.
void TKeshElementStateSubscriptionList::ElementDestroyed() {
  ClearObserved();
  TellDestroyed(nullptr);
}

// Unlike the single form, an empty list matches nothing.
bool TKeshElementStateSubscriptionList::Matches(TMessage* Message) {
  auto* state = dynamic_cast<TObjectStateMessage*>(Message);
  if (!state) return false;
  auto* element = dynamic_cast<TKeshElement*>(state->ObservedObject);
  if (!element || !IsObserved(element)) return false;
  // Here the message names the element, so the others stay watched.
  if (dynamic_cast<TObjectDestroyedMessage*>(Message)) RemoveObserved(element);
  return true;
}

void TKeshElementStateSubscriptionList::BeforeDestruction() {
  ClearObserved();
  TCustomKeshElementStateSubscription::BeforeDestruction();
}

// --- subscribers

TKeshElementStateSubscriber::TKeshElementStateSubscriber(TKeshElement* observed,
                                                         TStateChangeEvent onStateChange,
                                                         bool activate)
    : FSubscription(New<TKeshElementStateSubscription>(this)),
      Observed(observed),
      ActivateOnCreate(activate) {
  // Goes straight to the subscription: this class's own SetObserved would return early, since
  // Observed already holds the element.
  FSubscription->SetObserved(observed);
  OnStateChange = std::move(onStateChange);
}

TKeshElementStateSubscriber::~TKeshElementStateSubscriber() { FreeObject(FSubscription); }

void TKeshElementStateSubscriber::AfterConstruction() {
  TCustomStateSubscriber::AfterConstruction();
  // Waits until the constructor is done, so that virtual calls made during activation reach the
  // overrides of the finished object.
  if (ActivateOnCreate) Activate();
}

void TKeshElementStateSubscriber::BeforeDestruction() {
  TCustomStateSubscriber::BeforeDestruction();  // deactivates
  // Unsubscribe uses FSubscription, so it has to outlive the deactivation above.
  FreeAndNil(FSubscription);
}

void TKeshElementStateSubscriber::SetObserved(TKeshElement* element) {
  if (element == Observed) return;
  Observed = element;
  FSubscription->SetObserved(element);
}

void TKeshElementStateSubscriber::Subscribe() {
  TCustomStateSubscriber::Subscribe();
  // After construction both pointers agree and nothing happens. After an Unsubscribe the
  // subscription holds null while Observed still names the element, so it is attached again.
  if (FSubscription->GetObserved() != Observed) FSubscription->SetObserved(Observed);
}

void TKeshElementStateSubscriber::Unsubscribe() {
  // Only the subscription lets go; Observed stays as the memory for the next Subscribe.
  FSubscription->SetObserved(nullptr);
  TCustomStateSubscriber::Unsubscribe();
}

void TKeshElementStateSubscriber::ObservedDestroyed(TKeshElement* element) {
  if (Observed == element) Observed = nullptr;
}

TKeshElementStateSubscriberList::TKeshElementStateSubscriberList(TKeshElement* firstObserved,
                                                                 TStateChangeEvent onStateChange,
                                                                 bool activate)
    : FSubscriptions(New<TKeshElementStateSubscriptionList>(this)), ActivateOnCreate(activate) {
  // A null first element is ignored by AddObserved, so the default arguments give an empty watch.
  FSubscriptions->AddObserved(firstObserved);
  OnStateChange = std::move(onStateChange);
}

TKeshElementStateSubscriberList::~TKeshElementStateSubscriberList() { FreeObject(FSubscriptions); }

void TKeshElementStateSubscriberList::AfterConstruction() {
  TCustomStateSubscriber::AfterConstruction();
  if (ActivateOnCreate) Activate();
}

void TKeshElementStateSubscriberList::BeforeDestruction() {
  TCustomStateSubscriber::BeforeDestruction();
  FreeAndNil(FSubscriptions);
}
