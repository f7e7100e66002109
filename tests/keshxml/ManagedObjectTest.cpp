/*
 * These tests pin down the life cycle of managed elements and the way changes and destruction
 * reach subscribers. A traced element writes down its construction and destruction hooks, and a
 * recorder turns notifications into short tagged strings, so whole sequences can be compared at
 * once. A change passes from the element to its publisher and on to the subscriptions, held back
 * by update brackets and, for attribute-like elements, until the value has been read. Destruction
 * is told once, after which subscribers no longer point at the element.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keshxml/Kel_TKeshElementStateSubscriber.h"
#include "vantex/Kel_TGuiController.h"
#include "vantex/Kel_TObjectStateMessage.h"

namespace {

// The hooks run inside New and FreeObject, so they write to a shared list. A test that compares it
// must clear it first, or entries from earlier tests remain.
std::vector<std::string> Trace;

// An element with the hooks traced, standing in for an attribute (publishes once until
// read) or an object (publishes every change).
class TTracedElement : public TKeshElement {
  KEL_CLASS(TTracedElement, TKeshElement)
 public:
  bool PublishEveryChange = false;

  void Changed() override {
    // Resetting the flag before the inherited call makes it treat the change as not yet published,
    // so no read is needed between two notifications.
    if (PublishEveryChange) ChangePublished = false;
    inherited::Changed();
  }
  // A value getter acknowledges before it returns.
  std::string Read() {
    AcknowledgeChange();
    return "value";
  }

 protected:
  // The state is written as a number to show when each hook runs: 0 during Initialise, 1 in
  // Constructed and 2 in Destroying.
  void Initialise() override { Trace.push_back("Initialise:" + std::to_string(GetState())); }
  void Constructed() override { Trace.push_back("Constructed:" + std::to_string(GetState())); }
  void ChangeNotified() override { Trace.push_back("ChangeNotified"); }
  void Destroying() override { Trace.push_back("Destroying:" + std::to_string(GetState())); }
  void Finalise() override { Trace.push_back("Finalise"); }
};

struct Recorder {
  std::vector<std::string> Calls;
  TStateChangeEvent Handler(const std::string& tag) {
    // The tag is copied, but the recorder is held by address, so a recorder must be declared
    // before the subscribers that use it.
    return [this, tag](TSubscriber*, TObject* observed, TMessageResult* result, TClass cls) {
      EXPECT_EQ(result, nullptr);
      // The class must match exactly; any other message class is recorded as "?" and makes the
      // comparison fail.
      std::string kind = cls == TObjectChangedMessage::StaticClass()     ? "changed"
                         : cls == TObjectDestroyedMessage::StaticClass() ? "destroyed"
                                                                         : "?";
      Calls.push_back(tag + ":" + kind);
    };
  }
};

}  // namespace

TEST(ManagedObject, ConstructionAndDestructionRoadsRunTheHooksInOrder) {
  Trace.clear();
  auto* e = New<TTracedElement>();
  EXPECT_TRUE(e->IsCreated());
  Recorder rec;
  auto sub = MakeOwned<TKeshElementStateSubscriber>(e, nullptr);
  sub->OnDestroyed = [&](TSubscriber*, TObject*, TMessageResult*, TClass) {
    Trace.push_back("notified");
  };
  FreeObject(e);
  // Subscribers are told between the Destroying and Finalise hooks, so they hear of the end before
  // the element's final clean-up.
  EXPECT_EQ(Trace, (std::vector<std::string>{"Initialise:0", "Constructed:1", "Destroying:2",
                                             "notified", "Finalise"}));
  // Both ends have let go of the freed element, so destroying the subscriber afterwards does not
  // reach into it.
  EXPECT_EQ(sub->Subscription()->GetObserved(), nullptr);
  EXPECT_EQ(sub->GetObserved(), nullptr);
}

TEST(ManagedObject, AnElementPublishesOnceUntilItIsRead) {
  auto e = MakeOwned<TTracedElement>();
  Recorder rec;
  auto sub = MakeOwned<TKeshElementStateSubscriber>(e.get(), rec.Handler("s"));

  e->Changed();  // freshly made: nothing until a reader acknowledged once
  EXPECT_TRUE(rec.Calls.empty());
  e->Read();
  e->Changed();
  e->Changed();
  // The second Changed is swallowed because nobody read the value after the first; the read below
  // arms the next one.
  EXPECT_EQ(rec.Calls, (std::vector<std::string>{"s:changed"}));
  e->Read();
  e->Changed();
  EXPECT_EQ(rec.Calls.size(), 2u);
}

TEST(ManagedObject, AnObjectPublishesEveryChange) {
  auto e = MakeOwned<TTracedElement>();
  e->PublishEveryChange = true;
  Recorder rec;
  auto sub = MakeOwned<TKeshElementStateSubscriber>(e.get(), rec.Handler("s"));
  e->Changed();
  e->Changed();
  EXPECT_EQ(rec.Calls.size(), 2u);
}

TEST(ManagedObject, NestedUpdateBracketsPublishOnceAtTheOutermostEnd) {
  auto e = MakeOwned<TTracedElement>();
  e->PublishEveryChange = true;
  Recorder rec;
  auto sub = MakeOwned<TKeshElementStateSubscriber>(e.get(), rec.Handler("s"));
  int onChange = 0;
  e->OnChange = [&](TObject*) { ++onChange; };
  e->BeginUpdate();
  e->BeginUpdate();
  e->Changed();
  e->EndUpdate();
  // The inner EndUpdate closes just one of two brackets, so the change is still held back.
  EXPECT_TRUE(rec.Calls.empty());
  e->EndUpdate();
  EXPECT_EQ(rec.Calls, (std::vector<std::string>{"s:changed"}));
  // One of the two comes from the explicit Changed, the other from closing the brackets.
  EXPECT_EQ(onChange, 2);  // OnChange fires on every Changed, publishing does not
}

TEST(ManagedObject, SubscriptionsAreToldLastFirstAndForgottenAfterDestroyed) {
  auto* e = New<TTracedElement>();
  e->PublishEveryChange = true;
  Recorder rec;
  auto a = MakeOwned<TKeshElementStateSubscriber>(e, rec.Handler("A"));
  auto b = MakeOwned<TKeshElementStateSubscriber>(e, rec.Handler("B"));
  auto c = MakeOwned<TKeshElementStateSubscriber>(e, rec.Handler("C"));
  e->Changed();
  // The order of subscribing was A, B, C, so the one that came first is told last.
  EXPECT_EQ(rec.Calls, (std::vector<std::string>{"C:changed", "B:changed", "A:changed"}));

  rec.Calls.clear();
  TKeshElementStatePublisher* publisher = e->Publisher();
  int countAfterNotify = -1;
  a->OnDestroyed = [&](TSubscriber*, TObject*, TMessageResult*, TClass) {
    // the last told; the list is emptied right after
    countAfterNotify = publisher->SubscriptionCount();
  };
  c->OnDestroyed = [&](TSubscriber*, TObject*, TMessageResult*, TClass) {
    EXPECT_EQ(e->Publisher()->SubscriptionCount(), 3);
  };
  // This bracket is deliberately left open, since the element is freed inside it; the destroyed
  // notification must get through all the same.
  e->BeginUpdate();  // keep the Destroying hook's own changes out of the way
  FreeObject(e);
  EXPECT_EQ(rec.Calls, (std::vector<std::string>{"C:destroyed", "B:destroyed", "A:destroyed"}));
  EXPECT_EQ(countAfterNotify, 3);
}

TEST(ManagedObject, APublisherHoldsNoSubscriptionAfterTheDestroyedNotification) {
  auto* e = New<TTracedElement>();
  auto a = MakeOwned<TKeshElementStateSubscriber>(e, nullptr);
  auto b = MakeOwned<TKeshElementStateSubscriber>(e, nullptr);
  EXPECT_EQ(e->Publisher()->SubscriptionCount(), 2);
  // The notification is sent by hand while the element is still alive, so the emptied list is the
  // work of this call and not of the destruction.
  e->Publisher()->NotifyDestroyed();
  EXPECT_EQ(e->Publisher()->SubscriptionCount(), 0);
  EXPECT_EQ(a->Subscription()->GetObserved(), nullptr);
  FreeObject(e);
}

TEST(ManagedObject, DestroyingTwiceFailsTheAssertionNamingItsModule) {
  auto* e = New<TTracedElement>();
  std::string message;
  auto sub = MakeOwned<TKeshElementStateSubscriber>(e, nullptr);
  sub->OnDestroyed = [&](TSubscriber*, TObject* observed, TMessageResult*, TClass) {
    try {
      // The element is already in its destroying state when subscribers are told, so freeing it
      // again from here trips the assertion. Catching it inside the handler lets the outer
      // destruction run to its end.
      FreeObject(observed);
    } catch (const EAssertionFailed& ex) {
      message = ex.Message;
    }
  };
  FreeObject(e);
  EXPECT_NE(message.find("A TManagedKeshObject is being destroyed and it's state is already "
                         "fosDestroying (Kel_TManagedKeshObject.cpp"),
            std::string::npos)
      << message;
}

TEST(ManagedObject, RefreshesRequestedDuringDestructionWaitForItsEnd) {
  auto* e = New<TTracedElement>();
  std::vector<std::string> order;
  TControlElement control;
  control.OnRefresh = [&](TControlElement*) { order.push_back("refresh"); };
  auto sub = MakeOwned<TKeshElementStateSubscriber>(e, nullptr);
  sub->OnDestroyed = [&](TSubscriber*, TObject*, TMessageResult*, TClass) {
    // The refresh is requested first but recorded second: it is held until FreeObject has
    // finished, so a control does not redraw from a half-destroyed element.
    control.RequestRefresh();
    order.push_back("destroyed");
  };
  FreeObject(e);
  EXPECT_EQ(order, (std::vector<std::string>{"destroyed", "refresh"}));
}

namespace {
class TFailing : public TTracedElement {
  KEL_CLASS(TFailing, TTracedElement)
 protected:
  // This override replaces the traced one and throws before recording, so no Initialise entry
  // appears in the trace.
  void Initialise() override { throw EKeshError("no parts"); }
};
}  // namespace

TEST(ManagedObject, AFailedConstructionRunsTheDestructionRoad) {
  Trace.clear();
  EXPECT_THROW(New<TFailing>(), EKeshError);
  // Constructed is missing because the failure came before it, yet both destruction hooks run. The
  // caller gets no pointer and has nothing to free.
  EXPECT_EQ(Trace, (std::vector<std::string>{"Destroying:2", "Finalise"}));
}

TEST(Element, NameTextAndPaths) {
  auto e = MakeOwned<TKeshElement>();
  e->SetName("Phone1");
  // An empty path means the element itself; a name that leads nowhere gives null and does not
  // raise.
  EXPECT_EQ(e->FindElement(""), e.get());
  EXPECT_EQ(e->FindElement("Name"), nullptr);
  EXPECT_EQ(e->GetAsString(), "");
  try {
    e->SetAsString("x");
    // Reached when SetAsString does not raise; it fails the test and leaves it.
    FAIL();
  } catch (const Exception& ex) {
    EXPECT_EQ(ex.Message, "Unable to set KeshElement as a string");
  }
  EXPECT_FALSE(e->SupportsQualifier());
  TIntegerQualifier q(1);
  EXPECT_EQ(e->QualifiedElement(&q), nullptr);
}

TEST(ElementSubscriptions, ListWatchesSeveralAndOneDestroyedEndsAll) {
  auto* x = New<TTracedElement>();
  auto* y = New<TTracedElement>();
  auto* z = New<TTracedElement>();
  Recorder rec;
  auto list = MakeOwned<TKeshElementStateSubscriberList>(x, rec.Handler("L"));
  list->AddObserved(y);
  list->AddObserved(z);
  list->AddObserved(y);
  // Adding y a second time has no effect: x, y and z make three, and the change below is told
  // once.
  EXPECT_EQ(list->Subscriptions()->ObservedCount(), 3);

  y->Read();
  // The read above is needed because a fresh element publishes nothing until its value has been
  // acknowledged.
  y->Changed();
  EXPECT_EQ(rec.Calls, (std::vector<std::string>{"L:changed"}));

  FreeObject(y);
  EXPECT_EQ(rec.Calls.back(), "L:destroyed");
  // One destroyed element ends the watch on all of them, so the list also leaves the publishers of
  // x and z, which are still alive.
  EXPECT_EQ(list->Subscriptions()->ObservedCount(), 0);
  EXPECT_EQ(x->Publisher()->SubscriptionCount(), 0);
  EXPECT_EQ(z->Publisher()->SubscriptionCount(), 0);
  FreeObject(x);
  FreeObject(z);
  // Freeing x and z added nothing: the two calls are y's change and y's destruction.
  EXPECT_EQ(rec.Calls.size(), 2u);
}

TEST(ElementSubscriptions, ActivationGovernsReattachingAndDetaching) {
  auto e = MakeOwned<TTracedElement>();
  auto other = MakeOwned<TTracedElement>();
  auto sub = MakeOwned<TKeshElementStateSubscriber>(e.get(), nullptr, /*activate*/ true);
  EXPECT_TRUE(sub->IsActive());
  sub->Deactivate();
  EXPECT_EQ(e->Publisher()->SubscriptionCount(), 0);
  sub->Activate();
  // Deactivating leaves the publisher but keeps the observed element, so Activate can attach to it
  // again without being told which one.
  EXPECT_EQ(e->Publisher()->SubscriptionCount(), 1);

  sub->SetObserved(other.get());
  // Changing the observed element while active moves the subscription at once, leaving the old
  // publisher with none.
  EXPECT_EQ(e->Publisher()->SubscriptionCount(), 0);
  EXPECT_EQ(other->Publisher()->SubscriptionCount(), 1);
  sub.reset();
  EXPECT_EQ(other->Publisher()->SubscriptionCount(), 0);
}

TEST(ElementSubscriptions, MatchingBusMessages) {
  auto* e = New<TTracedElement>();
  auto sub = MakeOwned<TKeshElementStateSubscriber>(e, nullptr);
  auto list = MakeOwned<TKeshElementStateSubscriberList>(e, nullptr);
  auto changed = MakeOwned<TObjectChangedMessage>();
  auto destroyed = MakeOwned<TObjectDestroyedMessage>();
  auto plain = MakeOwned<TMessage>();
  changed->ObservedObject = e;
  destroyed->ObservedObject = e;
  TObject stranger;

  // A message without an observed object does not match, whatever the subscription watches.
  EXPECT_FALSE(sub->Subscription()->Matches(plain.get()));
  EXPECT_TRUE(sub->Subscription()->Matches(changed.get()));
  EXPECT_TRUE(list->Subscriptions()->Matches(changed.get()));
  changed->ObservedObject = &stranger;
  EXPECT_FALSE(sub->Subscription()->Matches(changed.get()));
  EXPECT_FALSE(list->Subscriptions()->Matches(changed.get()));

  // Matches is more than a question here: accepting the destroyed message also clears the observed
  // element. It has to come after the checks that need the subscription still attached.
  EXPECT_TRUE(sub->Subscription()->Matches(destroyed.get()));
  EXPECT_EQ(sub->Subscription()->GetObserved(), nullptr);
  EXPECT_TRUE(sub->Subscription()->Matches(changed.get()));  // watching nothing: every one
  EXPECT_TRUE(list->Subscriptions()->Matches(destroyed.get()));
  // The list reacts in the same way, dropping its watch although the element is in fact still
  // alive and is freed below.
  EXPECT_EQ(list->Subscriptions()->ObservedCount(), 0);
  FreeObject(e);
}
