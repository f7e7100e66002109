// The process-wide bus object. Nothing posts on it in this system; it is the idle signal
// and hook point for the GUI refresh controller and the bus debugger.
#pragma once

#include <functional>

#include "vantex/Kel_TMessage.h"
#include "vantex/Kel_TSubscriber.h"

using TMessagePostedEvent = std::function<void(TMessage* Message, TMessageResultList* Results)>;
using TMessageCompletedEvent =
    std::function<void(TMessage* Message, TMessageResultList* Results, long double ElapsedMs)>;
using TBusIdleEvent = std::function<void()>;

class TVantex : public TObject {
  KEL_CLASS(TVantex, TObject)
 public:
  TVantex();

  TSubscriptionList* Subscriptions() const { return FSubscriptions.get(); }
  TMessageStack* MessageStack() const { return FMessageStack.get(); }

  TMessagePostedEvent OnMessagePosted;
  TMessageCompletedEvent OnMessageCompleted;
  TBusIdleEvent OnIdle;

  bool IsIdle() const { return !FSubscriptions->Delivering; }

 private:
  TOwned<TSubscriptionList> FSubscriptions;
  TOwned<TMessageStack> FMessageStack;
};

// The bus of this process, or nil outside InitialiseVantex .. FinaliseVantex.
TVantex* Vantex();

void InitialiseVantex();
void FinaliseVantex();
