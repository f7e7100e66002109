/*
 * Checks the bus's building blocks: messages and how they match, the message stack, result lists,
 * subscribers, subscriptions and the idle state. Matching is the rule the others lean on, since
 * the stack refuses a message that matches one it holds. A subscriber passes a received message
 * from its general handler to the more specific ones and marks the result handled. The tests use
 * these objects directly and send nothing through the bus; only the last one touches the shared
 * bus, and it puts the delivering flag back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/ExpectFailure.h"
#include "vantex/Kel_TObjectStateMessage.h"
#include "vantex/Kel_TSubscriber.h"
#include "vantex/Kel_TVantex.h"

namespace {

// Builds a message about an object it merely points to: the tests pass stack objects, which have
// to outlive the message, or null for no object.
template <class T>
TOwned<T> Make(TObject* observed) {
  auto msg = MakeOwned<T>();
  msg->ObservedObject = observed;
  return msg;
}

}  // namespace

TEST(Message, StateMessagesMatchByClassAndObservedObject) {
  TObject a, b;
  auto changedA = Make<TObjectChangedMessage>(&a);
  auto changedA2 = Make<TObjectChangedMessage>(&a);
  auto destroyedA = Make<TObjectDestroyedMessage>(&a);
  changedA->Value = 1;
  changedA2->Value = 2;  // different values: the observed object decides
  EXPECT_TRUE(changedA->Matches(changedA2.get()));
  // The observed object is the same, but a message of another class does not match.
  EXPECT_FALSE(changedA->Matches(destroyedA.get()));

  auto changedB = Make<TObjectChangedMessage>(&b);
  changedB->Value = 3;
  EXPECT_FALSE(changedA->Matches(changedB.get()));
}

// Matches answers false for a message of another class, while InternalMatch called directly treats
// it as a broken precondition and raises.
TEST(Message, InternalMatchWithAnotherClassIsAnAssertion) {
  auto state = Make<TObjectChangedMessage>(nullptr);
  auto plain = MakeOwned<TMessage>();
  try {
    state->InternalMatch(plain.get());
    FAIL();
  } catch (const EAssertionFailed& e) {
    // Only the beginning of the text is compared, because the message goes on after the class
    // name.
    EXPECT_NE(
        e.Message.find("InternalMatch called with an incorrect class of Message (Kel_TMessage"),
        std::string::npos)
        << e.Message;
  }
}

TEST(Message, AssignCopiesValueAndObservedObjectAndRefusesStrangers) {
  TObject a;
  auto source = Make<TObjectChangedMessage>(&a);
  source->Value = 42;
  auto dest = Make<TObjectDestroyedMessage>(nullptr);
  // Assign works between different state message classes and copies the pointer, so both messages
  // then refer to the same object.
  dest->Assign(source.get());
  EXPECT_EQ(dest->Value, 42);
  EXPECT_EQ(dest->ObservedObject, &a);

  // A class that cannot take the message refuses it, naming the source class first and its own
  // second.
  auto stranger = MakeOwned<TPersistent>();
  ExpectFailure<EConvertError>([&] { stranger->Assign(source.get()); },
                               "Cannot assign a TObjectChangedMessage to a TPersistent");
}

TEST(Message, StateDescriptionNamesTheObservedObject) {
  auto msg = Make<TObjectChangedMessage>(nullptr);
  EXPECT_EQ(msg->GetDescription(), "Observed Object = nil");
  // The observed object is of a derived class, to show that the description gives its actual class
  // and its address in decimal.
  TMessageResult observed;
  msg->ObservedObject = &observed;
  EXPECT_EQ(msg->GetDescription(), "Observed Object = [" +
                                       std::to_string(reinterpret_cast<uintptr_t>(&observed)) +
                                       "] TMessageResult");
  EXPECT_EQ(MakeOwned<TMessage>()->GetDescription(), "");
}

TEST(MessageStack, CapacityIsExceededAtThe502ndPush) {
  TMessageStack stack;
  std::vector<TOwned<TMessage>> messages;
  for (int i = 0; i < 502; ++i) {
    messages.push_back(MakeOwned<TMessage>());
    // The values must differ: uniqueness is in force by default, and messages of equal value would
    // be refused as duplicates before the stack is full.
    messages.back()->Value = i;
  }
  // Push returns the index of the new entry, so 501 messages take 0 to 500. The one after them
  // raises and leaves the count at 501.
  for (int i = 0; i < 501; ++i) EXPECT_EQ(stack.Push(messages[i].get()), i);
  ExpectFailure<EMessageStackError>([&] { stack.Push(messages[501].get()); },
                                    "Message Stack overflow, maximum allowed messages exceeded");
  EXPECT_EQ(stack.Count(), 501);
}

TEST(MessageStack, UniquenessRefusesAMatchingMessage) {
  TMessageStack stack;
  auto first = MakeOwned<TMessage>();
  // Two fresh messages have the same class and the same default value, so they match although they
  // are separate objects.
  auto same = MakeOwned<TMessage>();
  stack.Push(first.get());
  try {
    stack.Push(same.get());
    FAIL();
  } catch (const EMessageStackDuplicateMessageError& e) {
    // The double blank belongs to the expected text.
    EXPECT_EQ(e.Message, "Message matches an existing  message on Stack: Uniqueness in Force");
  }
  EXPECT_EQ(stack.Count(), 1);

  stack.Unique = false;
  EXPECT_EQ(stack.Push(same.get()), 1);
}

TEST(MessageResult, HandledBitAndListRules) {
  TMessageResultList list;
  // An empty list counts as handled, as no result in it is open.
  EXPECT_TRUE(list.AllHandled());
  auto* r = New<TMessageResult>();
  EXPECT_EQ(list.Add(r), 0);
  // Adding the same result again returns its existing index and leaves the count at 1.
  EXPECT_EQ(list.Add(r), 0);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_FALSE(list.AllHandled());
  r->SetHandled(true);
  EXPECT_TRUE(list.AllHandled());
  r->SetHandled(false);
  EXPECT_FALSE(r->GetHandled());
}

namespace {

// Counts the calls of both hooks. The extra pointer leads to a counter outside the object, which
// can still be read once the subscriber is freed.
class TCountingSubscriber : public TSubscriber {
  KEL_CLASS(TCountingSubscriber, TSubscriber)
 public:
  int Subscribes = 0, Unsubscribes = 0;
  int* UnsubscribesAfterFree = nullptr;
  void Subscribe() override { ++Subscribes; }
  void Unsubscribe() override {
    ++Unsubscribes;
    if (UnsubscribesAfterFree) ++*UnsubscribesAfterFree;
  }
};

}  // namespace

TEST(Subscriber, ActivationRunsEachHookOncePerChangeOfState) {
  auto s = MakeOwned<TCountingSubscriber>();
  // Deactivating a subscriber that was never active does not call the hook.
  s->Deactivate();
  EXPECT_EQ(s->Unsubscribes, 0);
  s->Activate();
  s->Activate();
  EXPECT_EQ(s->Subscribes, 1);
  EXPECT_TRUE(s->IsActive());
  s->Deactivate();
  s->Deactivate();
  EXPECT_EQ(s->Unsubscribes, 1);

  int afterFree = 0;
  s->UnsubscribesAfterFree = &afterFree;
  s->Activate();
  // Freeing an active subscriber deactivates it first. A virtual call from the base destructor
  // would no longer reach this override, so the count of 1 shows that it happens earlier.
  s.reset();
  EXPECT_EQ(afterFree, 1);
}

TEST(Subscriber, StateSubscriberDispatchesByMessageClass) {
  struct Case {
    TClass MessageClass;
    std::vector<std::string> Expected;
  };
  // Handlers run from general to specific: message, state, then the one for the kind. A plain
  // message stops after the first.
  const std::vector<Case> cases = {
      {TObjectChangedMessage::StaticClass(), {"message", "state", "changed"}},
      {TObjectCreatedMessage::StaticClass(), {"message", "state", "created"}},
      {TObjectDestroyedMessage::StaticClass(), {"message", "state", "destroyed"}},
      {TMessage::StaticClass(), {"message"}},
  };
  TObject observed;
  for (const Case& c : cases) {
    std::vector<std::string> calls;
    auto s = MakeOwned<TCustomStateSubscriber>();
    s->OnMessage = [&](TSubscriber*, TMessage*, TMessageResult*) { calls.push_back("message"); };
    // Makes a handler that logs its label and checks its arguments. It refers to variables of this
    // loop pass, so it must not outlive the pass.
    auto record = [&](const char* what) {
      return
          [&calls, what, &observed, &c](TSubscriber*, TObject* o, TMessageResult* r, TClass cls) {
            EXPECT_EQ(o, &observed);
            EXPECT_NE(r, nullptr);
            EXPECT_EQ(cls, c.MessageClass);
            calls.push_back(what);
          };
    };
    s->OnStateChange = record("state");
    s->OnChanged = record("changed");
    s->OnCreated = record("created");
    s->OnDestroyed = record("destroyed");

    // The class reference creates the object as a TObject; the static cast holds because the table
    // lists message classes only.
    TOwned<TObject> created(c.MessageClass->Create());
    auto* msg = static_cast<TMessage*>(created.get());
    // The cast gives null for the plain message, which has no observed object to set.
    if (auto* state = dynamic_cast<TObjectStateMessage*>(msg)) state->ObservedObject = &observed;
    TMessageResult result;
    s->ReceiveMessage(msg, &result);
    // No handler here sets this, so ReceiveMessage itself marks the result handled.
    EXPECT_TRUE(result.GetHandled());
    EXPECT_EQ(calls, c.Expected) << c.MessageClass->ClassName();
  }
}

TEST(Subscription, NilSubscriberIsRefused) {
  ExpectFailure<ENoSubscriberError>([&] { New<TSubscription>(nullptr); },
                                    "Nil pointer passed to TSubscription.Create");
  auto s = MakeOwned<TSubscriber>();
  auto sub = MakeOwned<TSubscription>(s.get());
  // The caller owns the result that CreateResult returns, and it starts out unhandled.
  TOwned<TMessageResult> result(sub->CreateResult());
  EXPECT_FALSE(result->GetHandled());
  EXPECT_FALSE(sub->Matches(nullptr));
}

TEST(Vantex, AFreshBusIsIdle) {
  ASSERT_NE(Vantex(), nullptr);
  EXPECT_TRUE(Vantex()->IsIdle());
  Vantex()->Subscriptions()->Delivering = true;
  EXPECT_FALSE(Vantex()->IsIdle());
  // The bus is shared by the tests of this program, so a flag left set would make it look busy to
  // whatever runs next.
  Vantex()->Subscriptions()->Delivering = false;
}
