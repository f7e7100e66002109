/*
 * These tests drive tracked handles, path expressions and the controllers built on them against
 * one small unit of devices, and check both the resulting state and what was notified. The handle
 * fixture stores the text of each value change, while the controller fixture puts an object link
 * on the unit, so that a controller resolves its expression from that unit and reports what it
 * would show. Most tests change the model or the selection first and then look at the last
 * recorded text. Several empty a recording just before the step under test, so that notifications
 * from the setup are not counted.
 */
#include <gtest/gtest.h>

#include "BindingFixtures.h"
#include "keshxml/Kel_TKeshExpression.h"
#include "keshxml/Kel_TKeshExpressionController.h"
#include "keshxml/Kel_TKeshHandle.h"
#include "keshxml/Kel_TKeshObjectLink.h"
#include "vantex/Kel_TGuiController.h"

namespace {

// A null element gives "-", so a missing item cannot be mistaken for one whose text is empty.
std::string TextOf(TKeshElement* element) { return element ? element->GetAsString() : "-"; }

// A tracked handle that records the texts of its value notifications.
struct THandleFixture : TUnitFixture {
  TOwned<TKeshTrackedHandle> H = MakeOwned<TKeshTrackedHandle>();
  std::vector<std::string> Values;
  THandleFixture() {
    // The handler captures the fixture's address, so a fixture must stay where it was made and
    // must not be copied or moved.
    H->OnKeshValueChanged = [this](TObject*, TKeshElement*, const std::string& text) {
      Values.push_back(text);
    };
  }
  std::string View(TKeshHandle* handle) {
    // Texts are joined in view order, so with one-letter names the whole order compares as one
    // string, such as "BaC".
    std::string text;
    for (int i = 0; i < handle->GetCount(); ++i) text += TextOf(handle->GetItem(i));
    return text;
  }
};

// Controllers under an object link on the unit; every shown text is recorded.
struct TControllerFixture : TUnitFixture {
  // Owner is declared ahead of Link because the link is constructed with its address and has to be
  // destroyed before it.
  TTestOwner Owner;
  TOwned<TKeshObjectLink> Link = MakeOwned<TKeshObjectLink>(&Owner);
  std::vector<std::string> Shown;

  TControllerFixture() { Link->SetKeshObject(Unit.get()); }

  template <class C>
  TOwned<C> Make(const std::string& expression, TKeshControllerUpdateMode mode = umExit) {
    TOwned<C> c = MakeOwned<C>(&Owner);
    c->UpdateMode = mode;
    // Mode and handler are set before the root link, the expression and the activation, so the
    // texts shown while the controller starts up are recorded too.
    c->OnValueChange = [this](TObject*, TKeshElement*, const std::string& text) {
      Shown.push_back(text);
    };
    c->SetRootLink(Link.get());
    c->SetExpression(expression);
    c->SetActive(true);
    return c;
  }
};

}  // namespace

TEST(TrackedHandle, ItemIndexIsHeldToTheList) {
  THandleFixture f;
  f.H->SetRootElement(f.Unit->Devices);
  EXPECT_EQ(f.H->GetCount(), 3);
  EXPECT_EQ(f.H->GetItemIndex(), 0);  // a fresh handle shows the first item
  EXPECT_EQ(f.H->GetElement(), f.A);
  EXPECT_EQ(f.H->GetTarget(false), f.A);
  // With true the target is the list itself; with false it is the current item of that list.
  EXPECT_EQ(f.H->GetTarget(true), f.Unit->Devices);

  int itemIndexChanges = 0;
  f.H->OnKeshListItemIndexChanged = [&](TKeshHandle*) { ++itemIndexChanges; };
  // The index is clamped, not refused: with three items the last valid index is 2, so asking for 5
  // selects C and tells the index change once.
  f.H->SetItemIndex(5);
  EXPECT_EQ(f.H->GetItemIndex(), 2);
  EXPECT_EQ(f.H->GetElement(), f.C);
  EXPECT_EQ(itemIndexChanges, 1);
  EXPECT_EQ(f.Values.back(), "C");

  // Emptying the list leaves no current item.
  f.Unit->Devices->Clear();
  EXPECT_EQ(f.H->GetItemIndex(), -1);
  EXPECT_EQ(f.H->GetElement(), nullptr);
  EXPECT_EQ(f.H->GetTarget(false), nullptr);
  // Losing the current item is told as well, as a value change with empty text.
  EXPECT_EQ(f.Values.back(), "");

  // Without a root there is nothing at all.
  TKeshTrackedHandle* h = f.H.get();
  h->SetRootElement(nullptr);
  EXPECT_EQ(h->GetCount(), 0);
  EXPECT_EQ(h->IndexOfElement(f.Unit.get()), -1);
  EXPECT_EQ(RaisedMessage<Exception>([&] { h->InvokeMethod("Sort"); }),
            "Method call not yet implemented");
}

TEST(TrackedHandle, SortStylesOrderTheViewByTextIgnoringCase) {
  struct Case {
    TKeshHandleSortStyle Style;
    std::string View;
  };
  // The names stand at raw positions B, a, C. Comparing by character code would sort them
  // ascending as "BCa"; ignoring case gives "aBC", and descending is its exact reverse.
  for (const Case& c :
       std::vector<Case>{{fssNone, "BaC"}, {fssAscending, "aBC"}, {fssDescending, "CBa"}}) {
    THandleFixture f;
    f.A->Name->SetAsString("B");
    f.B->Name->SetAsString("a");
    f.H->SetRootElement(f.Unit->Devices);
    // The root is set before the style here, so the handle already has item index 0. Sorting keeps
    // that position and not the element: under fssAscending the current item goes from B to a.
    f.H->SetSortStyle(c.Style);
    EXPECT_EQ(f.View(f.H.get()), c.View) << int(c.Style);
    // The current item is the first of the view; IndexOfElement gives raw positions.
    EXPECT_EQ(TextOf(f.H->GetElement()), c.View.substr(0, 1)) << int(c.Style);
    EXPECT_EQ(TextOf(f.H->GetTarget(false)), c.View.substr(0, 1)) << int(c.Style);
    // In the descending view C stands at 0, yet its index is still 2, so this result must not be
    // passed to GetItem on a sorted handle.
    EXPECT_EQ(f.H->IndexOfElement(f.C), 2);
  }
  // A handle that was recalculated while it had no root keeps no item index.
  THandleFixture f;
  // These are the loop's two calls in the opposite order. The view is still sorted when the root
  // arrives, but the index stays at -1 although there are three items.
  f.H->SetSortStyle(fssDescending);
  f.H->SetRootElement(f.Unit->Devices);
  EXPECT_EQ(f.View(f.H.get()), "CBA");
  EXPECT_EQ(f.H->GetItemIndex(), -1);
  EXPECT_EQ(f.H->GetElement(), nullptr);
}

TEST(TrackedHandle, AReferenceRootShowsItsObjectAndFollowsItsChanges) {
  THandleFixture f;
  f.Unit->Device->SetObject(f.B);
  f.H->SetRootElement(f.Unit->Device);
  // The root is the reference attribute, but the list holds the object it refers to, hence a count
  // of 1.
  EXPECT_EQ(f.H->GetCount(), 1);
  EXPECT_EQ(f.H->GetElement(), f.B);
  EXPECT_EQ(f.H->IndexOfElement(f.B), 0);

  f.Unit->Device->SetObject(f.C);
  EXPECT_EQ(f.H->GetElement(), f.C);
  // The assertion ends the test here if nothing was recorded, because back() on an empty vector is
  // undefined.
  ASSERT_FALSE(f.Values.empty());
  EXPECT_EQ(f.Values.back(), "C");

  // A change inside the shown object is a value change.
  f.Values.clear();
  f.C->Name->SetAsString("C2");
  ASSERT_FALSE(f.Values.empty());
  EXPECT_EQ(f.Values.back(), "C2");

  // An inactive handle stays quiet.
  f.Values.clear();
  f.H->SetActive(false);
  f.Unit->Device->SetObject(f.A);
  EXPECT_TRUE(f.Values.empty());
}

TEST(TrackedHandle, FollowersAndPassThruHandlesAnswerFromTheFollowedHandle) {
  THandleFixture f;
  f.H->SetRootElement(f.Unit->Devices);

  auto follower = MakeOwned<TKeshTrackedHandle>();
  std::vector<TObject*> senders;
  follower->OnKeshValueChanged = [&](TObject* sender, TKeshElement*, const std::string&) {
    senders.push_back(sender);
  };
  // The follower first gets a root of its own, B, so the answers below can come from the followed
  // handle alone.
  follower->SetRootElement(f.B);
  follower->FollowHandle(f.H.get());
  senders.clear();
  EXPECT_EQ(follower->GetElement(), f.A);
  EXPECT_EQ(follower->GetRootElement(), f.Unit->Devices);
  follower->SetRootElement(f.C);  // ignored while following
  EXPECT_EQ(follower->GetRootElement(), f.Unit->Devices);

  // Selecting in the follower selects in the followed handle, which tells the follower.
  follower->SetItemIndex(1);
  EXPECT_EQ(f.H->GetElement(), f.B);
  EXPECT_EQ(follower->GetElement(), f.B);
  // One selection gives one notification: the follower passes the index on and reports when the
  // followed handle tells it, without a second report of its own.
  ASSERT_EQ(senders.size(), 1u);
  EXPECT_NE(senders[0], follower.get());  // the follower object is the Sender

  auto pass = MakeOwned<TKeshPassThruHandle>(f.H.get());
  int passValues = 0;
  pass->OnKeshValueChanged = [&](TObject*, TKeshElement*, const std::string&) { ++passValues; };
  pass->SetItemIndex(2);
  EXPECT_EQ(f.H->GetElement(), f.C);
  EXPECT_EQ(pass->GetElement(), f.C);
  EXPECT_EQ(pass->GetCount(), 3);
  EXPECT_EQ(passValues, 1);
  // The assertion comes out of the construction itself. A fragment is searched for, so other text
  // in the message does not matter.
  EXPECT_NE(RaisedMessage<EAssertionFailed>([] {
              New<TKeshPassThruHandle>(nullptr);
            }).find("Cannot PassThru to a nil KeshHandle"),
            std::string::npos);

  // A followed handle that goes leaves its followers on their own.
  f.H.reset();
  EXPECT_EQ(follower->GetFollowed(), nullptr);
  EXPECT_EQ(pass->GetElement(), nullptr);
}

TEST(TrackedHandle, TheRootGoingLeavesNothing) {
  THandleFixture f;
  // Starting from a non-null element makes the later null check meaningful: the handler must have
  // run and been given null in place of the vanished root.
  TKeshElement* told = f.B;
  int rootGone = 0;
  f.H->OnRootElementDestroyed = [&](TObject*, TKeshElement* element) {
    ++rootGone;
    told = element;
  };
  f.H->SetRootElement(f.B);
  EXPECT_EQ(f.H->GetElement(), f.B);
  // Index 1 is B, the handle's root, so this removes the root from under the handle.
  f.Unit->Devices->Delete(1);
  EXPECT_EQ(rootGone, 1);
  EXPECT_EQ(told, nullptr);
  EXPECT_EQ(f.H->GetRootElement(), nullptr);
  EXPECT_EQ(f.H->GetElement(), nullptr);
  EXPECT_EQ(f.Values.back(), "");
}

TEST(KeshExpression, ResolvesAgainWhenThePathChangesAndTellsValueChanges) {
  TUnitFixture f;
  auto e = MakeOwned<TKeshExpression>();
  std::vector<TKeshElement*> resolved;
  std::vector<std::string> values;
  e->OnElementChange = [&](TObject*, TKeshElement* element) { resolved.push_back(element); };
  e->OnValueChange = [&](TObject*, TKeshElement*, const std::string& text) {
    values.push_back(text);
  };
  f.Unit->Device->SetObject(f.B);
  // The path is set while there is no root; resolving has to wait for SetRoot below.
  e->SetExpression("Device.Name");
  e->SetRoot(f.Unit.get());
  ASSERT_FALSE(resolved.empty());
  EXPECT_EQ(resolved.back(), f.B->Name);

  // The path changes in its middle, not at its end: Device now leads to C, so the expression must
  // let go of B's name and resolve to C's.
  f.Unit->Device->SetObject(f.C);
  EXPECT_EQ(resolved.back(), f.C->Name);

  f.C->Name->GetAsString();  // read, so that the next change is published
  f.C->Name->SetAsString("C2");
  ASSERT_FALSE(values.empty());
  EXPECT_EQ(values.back(), "C2");

  // While suspended nothing is resolved; leaving suspension resolves at once.
  e->SetSuspended(true);
  resolved.clear();
  f.Unit->Device->SetObject(f.A);
  EXPECT_TRUE(resolved.empty());
  e->SetSuspended(false);
  ASSERT_EQ(resolved.size(), 1u);
  EXPECT_EQ(resolved.back(), f.A->Name);

  // Under the refresh lock several requests resolve once, when the lock goes.
  resolved.clear();
  {
    TGuiControllerLock lock;
    f.Unit->Device->SetObject(f.B);
    // The reference is read between the two changes so that the second one is published as well.
    // Without the read, the lock might have just one request to hold back.
    f.Unit->Device->GetObject();
    f.Unit->Device->SetObject(f.C);
    EXPECT_TRUE(resolved.empty());
  }
  ASSERT_EQ(resolved.size(), 1u);
  EXPECT_EQ(resolved.back(), f.C->Name);

  // The root going resolves to nothing.
  e->SetSuspended(true);
  // Path and root are replaced together under suspension, so no half-changed pair, such as "Name"
  // on the unit, is resolved in between.
  e->SetExpression("Name");
  e->SetRoot(f.A);
  e->SetSuspended(false);
  EXPECT_EQ(e->GetElement(), f.A->Name);
  f.Unit->Devices->Delete(0);
  EXPECT_EQ(e->GetRoot(), nullptr);
  EXPECT_EQ(e->GetElement(), nullptr);
}

TEST(ExpressionController, UpdateModesDecideWhenInputIsWritten) {
  struct Case {
    TKeshControllerUpdateMode Mode;
    bool WrittenAtInput, WrittenAtDestruction;
  };
  // Each row gives the mode, then whether the element holds the input right after SetText, then
  // whether it does once the controller is gone. With umManual and no commit the input is lost.
  for (const Case& c :
       std::vector<Case>{{umExit, false, true}, {umChange, true, true}, {umManual, false, false}}) {
    TControllerFixture f;
    auto ctl = f.Make<TKeshStringController>("Company", c.Mode);
    ctl->SetText("Quarvelco");
    EXPECT_EQ(f.Unit->Company->GetAsString() == "Quarvelco", c.WrittenAtInput) << int(c.Mode);
    // GetText answers with the pending input, even in the modes where the element does not have it
    // yet.
    EXPECT_EQ(ctl->GetText(), "Quarvelco");
    ctl.reset();
    EXPECT_EQ(f.Unit->Company->GetAsString() == "Quarvelco", c.WrittenAtDestruction) << int(c.Mode);
  }
  // An explicit commit writes in every mode, and the control is shown the written value.
  for (auto mode : {umExit, umManual}) {
    // In both of these modes SetText leaves the input pending, so the write seen below comes from
    // Commit.
    TControllerFixture f;
    auto ctl = f.Make<TKeshStringController>("Company", mode);
    ctl->SetText("Olva");
    ctl->Commit();
    EXPECT_EQ(f.Unit->Company->GetAsString(), "Olva");
    EXPECT_FALSE(ctl->IsDirty());
    EXPECT_EQ(f.Shown.back(), "Olva");
  }
  // A controller whose owner is going writes nothing.
  TControllerFixture f;
  auto ctl = f.Make<TKeshStringController>("Company");
  ctl->SetText("Lost");
  // The mode is umExit, which otherwise writes on destruction. With the owner's flag set, both the
  // explicit commit and the one at destruction are skipped.
  f.Owner.Destroying = true;
  ctl->Commit();
  ctl.reset();
  EXPECT_EQ(f.Unit->Company->GetAsString(), "");
}

TEST(ExpressionController, ReadOnlyAndInputDuringNotificationsAreNotWritten) {
  TControllerFixture f;
  f.Unit->Company->SetAsString("Stored");
  auto ctl = f.Make<TKeshStringController>("Company", umChange);
  ctl->ReadOnly = true;
  // Input to a read-only controller is dropped at once and not kept as pending, so a later commit
  // has nothing to write.
  ctl->SetText("Typed");
  EXPECT_FALSE(ctl->IsDirty());
  EXPECT_EQ(ctl->GetText(), "Stored");
  EXPECT_EQ(f.Unit->Company->GetAsString(), "Stored");

  // A control that writes back what it is shown does not write it into the element.
  ctl->ReadOnly = false;
  TKeshStringController* c = ctl.get();
  c->OnValueChange = [c](TObject*, TKeshElement*, const std::string& text) {
    // This runs inside the controller's own notification. In umChange mode SetText normally writes
    // at once, which would turn "New" into "New (echo)" and could then notify again.
    c->SetText(text + " (echo)");
  };
  f.Unit->Company->SetAsString("New");
  EXPECT_EQ(f.Unit->Company->GetAsString(), "New");
  EXPECT_FALSE(c->IsDirty());
}

TEST(ExpressionController, ARejectedCommitShowsTheStoredValueAndRaises) {
  TControllerFixture f;
  f.Unit->Company->SetAsString("Qua");
  // The limit is set after "Qua" is stored. Those 3 characters fit, while the 9 of "Quarvelco" do
  // not.
  f.Unit->Company->MaxLength = 4;
  auto ctl = f.Make<TKeshStringController>("Company");
  ctl->SetText("Quarvelco");
  f.Shown.clear();
  EXPECT_EQ(RaisedMessage<EKeshAttributeValidationException>([&] { ctl->Commit(); }),
            "Length of \"Company\" exceeded MaxLength of 4");
  ASSERT_FALSE(f.Shown.empty());
  EXPECT_EQ(f.Shown.back(), "Qua");
  EXPECT_EQ(ctl->GetText(), "Qua");
  // The rejected input is discarded, so the controller's destruction at the end of the test does
  // not try to write it a second time.
  EXPECT_FALSE(ctl->IsDirty());
  EXPECT_EQ(f.Unit->Company->GetAsString(), "Qua");
}

TEST(ExpressionController, NothingResolvedShowsTheNilRepresentation) {
  TControllerFixture f;
  // Device refers to nothing yet, so the path breaks off before Name and no element is resolved.
  auto ctl = f.Make<TKeshStringController>("Device.Name");
  EXPECT_EQ(ctl->GetText(), "");
  EXPECT_FALSE(ctl->IsEnabled());
  ctl->SetNilRepresentation("<none>");
  EXPECT_EQ(f.Shown.back(), "<none>");
  EXPECT_EQ(ctl->GetText(), "<none>");

  f.Unit->Device->SetObject(f.B);
  EXPECT_EQ(f.Shown.back(), "B");
  EXPECT_EQ(ctl->GetText(), "B");
  EXPECT_TRUE(ctl->IsEnabled());

  // A reference can be chosen while it is empty.
  f.Unit->Device->SetObject(nullptr);
  auto chooser = f.Make<TKeshElementController>("Device");
  EXPECT_EQ(chooser->GetHandle()->GetElement(), nullptr);
  // Unlike "Device.Name", the path "Device" ends at the reference attribute itself, which exists
  // even when it refers to nothing.
  EXPECT_TRUE(chooser->IsEnabled());
}

TEST(ExpressionController, ElementAndBooleanControllersWriteChoicesAndFlags) {
  TControllerFixture f;
  auto chooser = f.Make<TKeshElementController>("Device", umChange);
  chooser->SetElement(f.C);
  EXPECT_EQ(f.Unit->Device->GetObject(), f.C);
  EXPECT_EQ(chooser->GetHandle()->GetElement(), f.C);

  auto mode = f.Make<TKeshElementController>("Devices[1].Mode", umChange);
  // A choice is passed as an element taken from the attribute's own value list; item 2 of that
  // list stores the value 2.
  mode->SetElement(f.B->Mode->GetEnumValues()->GetItem(2));
  EXPECT_EQ(f.B->Mode->GetValue(), 2);

  auto flag = f.Make<TKeshBooleanController>("Devices[0].Enabled");
  EXPECT_FALSE(flag->GetValue());
  flag->SetValue(true);
  EXPECT_TRUE(flag->GetValue());
  // The default umExit mode holds the flag back, so controller and element disagree until the
  // commit.
  EXPECT_FALSE(f.A->Enabled->GetValue());
  flag->Commit();
  EXPECT_TRUE(f.A->Enabled->GetValue());
  f.A->Enabled->TrueText = "Yes";
  // The element is already true after the commit, so it goes through false to change again. The
  // controller must read true although the text for true is now another word.
  f.A->Enabled->SetValue(false);
  f.A->Enabled->SetValue(true);
  EXPECT_TRUE(flag->GetValue());
}

TEST(ExpressionController, SortOrdersTheControllersList) {
  TControllerFixture f;
  auto list = f.Make<TKeshElementController>("Devices");
  int listChanges = 0;
  list->OnListChange = [&](TKeshHandle*) { ++listChanges; };
  list->SetSort(fssDescending);
  EXPECT_GT(listChanges, 0);
  TKeshHandle* h = list->GetHandle();
  EXPECT_EQ(h->GetItem(0), f.C);
  EXPECT_EQ(h->GetItem(2), f.A);
  // The handle fetched earlier stays in use: a new sort style reorders it in place and does not
  // replace it.
  list->SetSort(fssAscending);
  EXPECT_EQ(h->GetItem(0), f.A);
}
