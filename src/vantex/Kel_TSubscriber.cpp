/*
 * Subscribers switch on and off through the virtual Subscribe and Unsubscribe and take messages in
 * ReceiveMessage. The state subscriber also passes an object-state message to DispatchState, which
 * picks a typed handler by class. A subscription list owns the links, not the subscribers.
 */
#include "vantex/Kel_TSubscriber.h"

#include <algorithm>

#include "vantex/Kel_TObjectStateMessage.h"

void TSubscriber::Activate() {
  if (Active) return;
  Subscribe();
  // Set after Subscribe, so a Subscribe that throws leaves the subscriber inactive.
  Active = true;
}

void TSubscriber::Deactivate() {
  if (!Active) return;
  Unsubscribe();
  Active = false;
}

void TSubscriber::ReceiveMessage(TMessage* Message, TMessageResult* Result) {
  // Marked before the handler runs, so OnMessage can still take it back.
  if (Result) Result->SetHandled(true);
  if (OnMessage) OnMessage(this, Message, Result);
}

void TSubscriber::BeforeDestruction() {
  // Unsubscribe is virtual; called from this class's destructor it would no longer reach a
  // descendant's override.
  Deactivate();
  TObject::BeforeDestruction();
}

void TCustomStateSubscriber::ReceiveMessage(TMessage* Message, TMessageResult* Result) {
  TSubscriber::ReceiveMessage(Message, Result);
  if (auto* state = dynamic_cast<TObjectStateMessage*>(Message))
    DispatchState(state->ObservedObject, Result, state->ClassType());
}

void TCustomStateSubscriber::DispatchState(TObject* Observed, TMessageResult* Result,
                                           TClass MessageClass) {
  if (OnStateChange) OnStateChange(this, Observed, Result, MessageClass);
  const TStateChangeEvent* handler = nullptr;
  // A descendant of one of the three classes counts as that kind; a plain TObjectStateMessage
  // reaches OnStateChange alone.
  if (MessageClass->InheritsFrom(TObjectChangedMessage::StaticClass()))
    handler = &OnChanged;
  else if (MessageClass->InheritsFrom(TObjectCreatedMessage::StaticClass()))
    handler = &OnCreated;
  else if (MessageClass->InheritsFrom(TObjectDestroyedMessage::StaticClass()))
    handler = &OnDestroyed;
  if (handler && *handler) (*handler)(this, Observed, Result, MessageClass);
}

TSubscription::TSubscription(TSubscriber* subscriber) : Subscriber(subscriber) {
  if (!subscriber) throw ENoSubscriberError("Nil pointer passed to TSubscription.Create");
}

int TSubscriptionList::Add(TSubscription* subscription) {
  Items.emplace_back(subscription);
  return static_cast<int>(Items.size()) - 1;
}

void TSubscriptionList::Remove(TSubscription* subscription) {
  auto it = std::find_if(Items.begin(), Items.end(),
                         [&](const TOwned<TSubscription>& s) { return s.get() == subscription; });
  if (it != Items.end()) Items.erase(it);
}
