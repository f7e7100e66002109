/*
 * Checks that refresh requests of control elements wait while the shared GUI controller is locked
 * or the bus is delivering, and then run once per element in the order first asked for. Elements
 * owns the control elements and logs their refreshes by name, so a test compares that log before
 * and after the lock ends. The controller is one counted instance, reached through a reference
 * object, a scoped lock or NewInstance. The last test needs the count to be back at zero when it
 * starts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kel_common/Kel_TBaseObject.h"
#include "vantex/Kel_TGuiController.h"
#include "vantex/Kel_TVantex.h"

namespace {

// The refresh handlers keep a pointer to this struct, so it must stay where it is while its
// elements live.
struct Elements {
  std::vector<std::string> Refreshed;
  std::vector<std::unique_ptr<TControlElement>> Items;
  TControlElement* Add(const std::string& name) {
    Items.push_back(std::make_unique<TControlElement>());
    Items.back()->OnRefresh = [this, name](TControlElement*) { Refreshed.push_back(name); };
    return Items.back().get();
  }
};

}  // namespace

TEST(GuiController, DeferredRequestsRunOnceEachInFirstRequestOrder) {
  Elements e;
  TControlElement* a = e.Add("A");
  TControlElement* b = e.Add("B");
  TGuiControllerRef gui;
  gui->Lock();
  a->RequestRefresh();
  b->RequestRefresh();
  // A repeated request neither adds a second entry nor moves A behind B.
  a->RequestRefresh();
  EXPECT_TRUE(e.Refreshed.empty());
  EXPECT_TRUE(gui->IsPending());
  gui->Unlock();
  EXPECT_EQ(e.Refreshed, (std::vector<std::string>{"A", "B"}));
  EXPECT_FALSE(gui->IsPending());

  a->RequestRefresh();  // unlocked and idle: at once
  EXPECT_EQ(e.Refreshed.back(), "A");
  EXPECT_EQ(e.Refreshed.size(), 3u);
}

TEST(GuiController, OnlyTheLastUnlockRefreshesAndExtraUnlocksAreAbsorbed) {
  Elements e;
  TControlElement* a = e.Add("A");
  TGuiControllerRef gui;
  gui->Lock();
  gui->Lock();
  a->RequestRefresh();
  gui->Unlock();
  EXPECT_TRUE(e.Refreshed.empty());
  gui->Unlock();
  EXPECT_EQ(e.Refreshed.size(), 1u);
  // A surplus unlock stops at zero; a negative count would make the next Lock ineffective.
  gui->Unlock();
  EXPECT_EQ(gui->GetLockCount(), 0);
  EXPECT_FALSE(gui->IsLocked());
}

TEST(GuiController, AFreedElementLeavesTheQueue) {
  Elements e;
  TControlElement* a = e.Add("A");
  TControlElement* b = e.Add("B");
  {
    TGuiControllerLock lock;
    a->RequestRefresh();
    b->RequestRefresh();
    // A is freed while still queued. Its entry must go with it, or the unlock at the closing brace
    // would call a freed element.
    e.Items.erase(e.Items.begin());
  }
  EXPECT_EQ(e.Refreshed, (std::vector<std::string>{"B"}));
}

TEST(GuiController, AHandlerThatFreesItsElementDoesNotDropTheNext) {
  Elements e;
  TControlElement* a = e.Add("A");
  TControlElement* b = e.Add("B");
  // The handler removes A while the queue is being worked off; B, waiting behind it, must still
  // get its turn.
  a->OnRefresh = [&](TControlElement*) {
    e.Refreshed.push_back("A");
    e.Items.erase(e.Items.begin());
  };
  {
    TGuiControllerLock lock;
    a->RequestRefresh();
    b->RequestRefresh();
  }
  EXPECT_EQ(e.Refreshed, (std::vector<std::string>{"A", "B"}));
}

TEST(GuiController, ABusThatDeliversDefersUntilItsIdleHook) {
  Elements e;
  TControlElement* a = e.Add("A");
  Vantex()->Subscriptions()->Delivering = true;
  a->RequestRefresh();
  EXPECT_TRUE(e.Refreshed.empty());
  Vantex()->Subscriptions()->Delivering = false;
  ASSERT_TRUE(Vantex()->OnIdle);
  // Clearing the flag alone refreshes nothing; the queue runs when the idle hook is called, which
  // the test does itself.
  Vantex()->OnIdle();
  EXPECT_EQ(e.Refreshed, (std::vector<std::string>{"A"}));
}

TEST(GuiController, TheInstanceIsSharedAndCountedByItsUsers) {
  EXPECT_EQ(TGuiController::SharedInstance(), nullptr);
  TGuiController* first = TGuiController::NewInstance();
  TGuiController* second = TGuiController::NewInstance();
  EXPECT_EQ(first, second);
  EXPECT_EQ(TGuiController::ReferenceCount(), 2);
  EXPECT_TRUE(Vantex()->OnIdle);

  first->Lock();  // a lock taken through one user is released through another
  first->FreeInstance();
  EXPECT_EQ(TGuiController::SharedInstance(), second);
  EXPECT_TRUE(second->IsLocked());
  EXPECT_EQ(CheckGuiControllerLocks(), "Dangling locks for TGuiController class (1)");
  // The module's end shows that report to the developer.
  std::vector<std::string> boxes;
  // The hook takes the place of the message box and answers OK, so the report can be compared
  // without a window.
  SetDebugMessageBoxHook(
      [&](const std::string& caption, const std::string& text, TMsgDlgButtons buttons) {
        boxes.push_back(caption + "|" + text + "|" + std::to_string(buttons));
        return TMsgDlgBtn::OK;
      });
  FinaliseGuiController();
  SetDebugMessageBoxHook(nullptr);
  EXPECT_EQ(boxes, std::vector<std::string>{"Error|Dangling locks for TGuiController class (1)|4"});
  second->Unlock();
  EXPECT_EQ(CheckGuiControllerLocks(), "");

  second->FreeInstance();
  EXPECT_EQ(TGuiController::SharedInstance(), nullptr);
  // The idle hook lives as long as the instance: it is set while users remain and cleared with the
  // last one.
  EXPECT_FALSE(Vantex()->OnIdle);
}
