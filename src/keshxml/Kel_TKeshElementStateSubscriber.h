// Subscriptions and subscribers that watch one element or several, told directly by the
// elements' publishers rather than through the message bus.
#pragma once

#include <vector>

#include "keshxml/Kel_TKeshElement.h"
#include "vantex/Kel_TSubscriber.h"

class TCustomKeshElementStateSubscription : public TSubscription {
  KEL_CLASS(TCustomKeshElementStateSubscription, TSubscription)
 public:
  using TSubscription::TSubscription;

  virtual void ElementChanged() = 0;
  virtual void ElementDestroyed() = 0;
  // Adds itself to / removes itself from the element's publisher (nothing for none).
  virtual void Attach(TKeshElement* element);
  virtual void Detach(TKeshElement* element);

 protected:
  // OnStateChange, then OnChanged or OnDestroyed of the subscriber, with no result.
  void TellChanged(TObject* observed);
  void TellDestroyed(TObject* observed);
};

class TKeshElementStateSubscription : public TCustomKeshElementStateSubscription {
  KEL_CLASS(TKeshElementStateSubscription, TCustomKeshElementStateSubscription)
 public:
  using TCustomKeshElementStateSubscription::TCustomKeshElementStateSubscription;

  TKeshElement* GetObserved() const { return Observed; }
  void SetObserved(TKeshElement* element);

  void ElementChanged() override;
  void ElementDestroyed() override;
  bool Matches(TMessage* Message) override;

  // Detaches from what it watches.
  void BeforeDestruction() override;

 private:
  void ForgetObserved();

  TKeshElement* Observed = nullptr;
};

class TKeshElementStateSubscriptionList : public TCustomKeshElementStateSubscription {
  KEL_CLASS(TKeshElementStateSubscriptionList, TCustomKeshElementStateSubscription)
 public:
  using TCustomKeshElementStateSubscription::TCustomKeshElementStateSubscription;

  int ObservedCount() const { return static_cast<int>(Observed.size()); }
  TKeshElement* ObservedAt(int index) const { return Observed.at(index); }
  bool IsObserved(TKeshElement* element) const;

  void AddObserved(TKeshElement* element);
  void RemoveObserved(TKeshElement* element);
  void ClearObserved();

  // Handlers get no observed element: the list has none of its own.
  void ElementChanged() override;
  // One destroyed element ends the watch of all.
  void ElementDestroyed() override;
  bool Matches(TMessage* Message) override;

  void BeforeDestruction() override;

 private:
  std::vector<TKeshElement*> Observed;
};

class TKeshElementStateSubscriber : public TCustomStateSubscriber {
  KEL_CLASS(TKeshElementStateSubscriber, TCustomStateSubscriber)
 public:
  // Attaches to the element at once; activates when asked.
  explicit TKeshElementStateSubscriber(TKeshElement* observed = nullptr,
                                       TStateChangeEvent onStateChange = nullptr,
                                       bool activate = false);
  ~TKeshElementStateSubscriber() override;

  TKeshElementStateSubscription* Subscription() const { return FSubscription; }
  TKeshElement* GetObserved() const { return Observed; }
  void SetObserved(TKeshElement* element);

  void Subscribe() override;
  void Unsubscribe() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

 private:
  friend class TKeshElementStateSubscription;
  // The watched element is going: a later activation must not attach to it again.
  void ObservedDestroyed(TKeshElement* element);

  TKeshElementStateSubscription* FSubscription;  // owned
  TKeshElement* Observed;
  bool ActivateOnCreate;
};

class TKeshElementStateSubscriberList : public TCustomStateSubscriber {
  KEL_CLASS(TKeshElementStateSubscriberList, TCustomStateSubscriber)
 public:
  explicit TKeshElementStateSubscriberList(TKeshElement* firstObserved = nullptr,
                                           TStateChangeEvent onStateChange = nullptr,
                                           bool activate = false);
  ~TKeshElementStateSubscriberList() override;

  TKeshElementStateSubscriptionList* Subscriptions() const { return FSubscriptions; }
  void AddObserved(TKeshElement* element) { FSubscriptions->AddObserved(element); }
  void ClearObserved() { FSubscriptions->ClearObserved(); }

  void AfterConstruction() override;
  void BeforeDestruction() override;

 private:
  TKeshElementStateSubscriptionList* FSubscriptions;  // owned
  bool ActivateOnCreate;
};
