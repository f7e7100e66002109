// Subscribers, the subscriptions that link them to a source, and the subscriber that
// dispatches object-state messages to typed handlers.
#pragma once

#include <functional>
#include <vector>

#include "vantex/Kel_TMessage.h"

class TSubscriber;

using TSubscriberMessageEvent =
    std::function<void(TSubscriber* Sender, TMessage* Message, TMessageResult* Result)>;
// Sender, the observed object, the result (may be nil) and the class of the state message.
using TStateChangeEvent = std::function<void(TSubscriber* Sender, TObject* ObservedObject,
                                             TMessageResult* Result, TClass MessageClass)>;

class TSubscriber : public TObject {
  KEL_CLASS(TSubscriber, TObject)
 public:
  TSubscriberMessageEvent OnMessage;

  bool IsActive() const { return Active; }
  void Activate();
  void Deactivate();

  virtual void Unsubscribe() {}
  virtual void Subscribe() {}
  virtual void ReceiveMessage(TMessage* Message, TMessageResult* Result);

  // An active subscriber is deactivated before it goes.
  void BeforeDestruction() override;

 private:
  bool Active = false;
};

class TCustomStateSubscriber : public TSubscriber {
  KEL_CLASS(TCustomStateSubscriber, TSubscriber)
 public:
  TStateChangeEvent OnStateChange;
  TStateChangeEvent OnCreated;
  TStateChangeEvent OnDestroyed;
  TStateChangeEvent OnChanged;

  void ReceiveMessage(TMessage* Message, TMessageResult* Result) override;

  // OnStateChange, then the handler of the message class. Used by the bus and by
  // publishers that notify without message objects.
  void DispatchState(TObject* Observed, TMessageResult* Result, TClass MessageClass);
};

KEL_EXCEPTION(ENoSubscriberError, Exception)

class TSubscription : public TObject {
  KEL_CLASS(TSubscription, TObject)
 public:
  // Raises ENoSubscriberError for a nil subscriber.
  explicit TSubscription(TSubscriber* subscriber);

  TSubscriber* Subscriber = nullptr;  // not owned

  virtual bool Matches(TMessage* Message) { return false; }
  virtual TMessageResult* CreateResult() { return New<TMessageResult>(); }
};

// Owns its subscriptions.
class TSubscriptionList : public TObject {
  KEL_CLASS(TSubscriptionList, TObject)
 public:
  bool Delivering = false;

  int Count() const { return static_cast<int>(Items.size()); }
  TSubscription* Item(int index) const { return Items.at(index).get(); }
  int Add(TSubscription* subscription);
  // Frees it.
  void Remove(TSubscription* subscription);

 private:
  std::vector<TOwned<TSubscription>> Items;
};
