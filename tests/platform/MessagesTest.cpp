/*
 * Tests the message queue: handlers are registered as targets, messages are posted to them, and
 * ProcessMessages delivers what is queued. The handlers record what they get, and the tests
 * compare order and number. Log and the other records have no lock, so the tests rely on handlers
 * running in the thread that calls ProcessMessages, even when other threads post.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/Messages.h"

namespace {

using plat::HWND;
using plat::TMessage;

// Targets that record what they receive, unregistered at the end of the test.
class Messages : public ::testing::Test {
 protected:
  HWND Recorder(std::string name) {
    // The name is captured by value because the parameter is gone when the handler runs.
    HWND h = plat::RegisterTarget(
        [this, name](const TMessage& m) { Log.push_back(name + std::to_string(m.Msg)); });
    Owned.push_back(h);
    return h;
  }
  void TearDown() override {
    // A test may have unregistered a target itself, so this can pass an id that is no longer
    // registered.
    for (HWND h : Owned) plat::UnregisterTarget(h);
    // A hook may refer to locals of the test that set it, so it must not stay for the next one.
    plat::SetPostHook(nullptr);
  }
  std::vector<std::string> Log;
  std::vector<HWND> Owned;
};

TEST_F(Messages, DeliveredInPostingOrderAcrossTargetsWithPostsFromHandlersLast) {
  HWND a = Recorder("a");
  HWND b = plat::RegisterTarget([&](const TMessage& m) {
    Log.push_back("b" + std::to_string(m.Msg));
    if (m.Msg == 1) plat::PostMessage(a, 99);  // goes behind what is already queued
  });
  Owned.push_back(b);
  plat::PostMessage(a, 1);
  plat::PostMessage(b, 1);
  plat::PostMessage(a, 2);
  plat::PostMessage(b, 2);
  EXPECT_EQ(plat::PendingMessageCount(), 4u);
  plat::ProcessMessages();
  // The handler of b1 posts a99 while a2 and b2 still wait, so it comes last, yet within the same
  // ProcessMessages call.
  EXPECT_EQ(Log, (std::vector<std::string>{"a1", "b1", "a2", "b2", "a99"}));
  EXPECT_EQ(plat::PendingMessageCount(), 0u);
}

TEST_F(Messages, PostsFromSeveralThreadsAreAllDeliveredInEachThreadsOrder) {
  constexpr int kThreads = 4, kEach = 2000;
  std::vector<std::vector<plat::LPARAM>> seen(kThreads);
  // WParam carries the number of the posting thread, so each list shows the order of one thread
  // alone.
  HWND h = plat::RegisterTarget([&](const TMessage& m) { seen[m.WParam].push_back(m.LParam); });
  Owned.push_back(h);
  std::atomic<int> hooks{0};
  plat::SetPostHook([&] { ++hooks; });

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([=] {
      for (int i = 0; i < kEach; ++i) plat::PostMessage(h, plat::WM_USER, t, i);
    });
  // The pump runs while the others post, as the GUI thread would.
  size_t delivered = 0;
  while (delivered < size_t(kThreads) * kEach) {
    // A wait that runs out is no failure: the loop counts again and goes on until all 8000
    // messages are in.
    if (plat::WaitForMessage(10000)) plat::ProcessMessages();
    delivered = 0;
    for (auto& s : seen) delivered += s.size();
  }
  // A message can be delivered before its PostMessage call has returned, so the threads must end
  // before the hook count is read.
  for (auto& th : threads) th.join();

  EXPECT_EQ(hooks.load(), kThreads * kEach);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), size_t(kEach));
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(seen[t][i], i) << "thread " << t;
  }
}

TEST_F(Messages, WaitForMessageWakesWhenAnotherThreadPosts) {
  HWND h = Recorder("h");
  EXPECT_FALSE(plat::WaitForMessage(0));
  std::thread poster([h] { plat::PostMessage(h, 5); });
  EXPECT_TRUE(plat::WaitForMessage(60000));
  poster.join();
  plat::ProcessMessages();
  EXPECT_EQ(Log, (std::vector<std::string>{"h5"}));
}

TEST_F(Messages, AnUnregisteredTargetLosesItsQueuedMessages) {
  HWND a = Recorder("a");
  HWND b = Recorder("b");
  plat::PostMessage(a, 1);
  plat::PostMessage(b, 2);
  plat::PostMessage(a, 3);
  plat::UnregisterTarget(a);
  EXPECT_EQ(plat::PendingMessageCount(), 1u);
  EXPECT_FALSE(plat::PostMessage(a, 4));
  EXPECT_FALSE(plat::PostMessage(0, 4));
  plat::ProcessMessages();
  EXPECT_EQ(Log, (std::vector<std::string>{"b2"}));
}

TEST_F(Messages, AHandlerMayUnregisterItsOwnTarget) {
  HWND self = 0;
  // The captured text would be freed under the running handler if unregistering destroyed it.
  std::string tag(100, 'x');
  // self is captured by reference because the id is known only after registration; tag is a copy
  // that lives inside the handler.
  self = plat::RegisterTarget([&, tag](const TMessage& m) {
    plat::UnregisterTarget(self);
    Log.push_back(tag.substr(0, 1) + std::to_string(m.Msg));
  });
  HWND other = Recorder("o");
  plat::PostMessage(self, 1);
  plat::PostMessage(self, 2);
  plat::PostMessage(other, 3);
  plat::ProcessMessages();
  // Message 2 was already queued for the target when its handler unregistered it, so it is
  // dropped, while the other target still gets its own.
  EXPECT_EQ(Log, (std::vector<std::string>{"x1", "o3"}));
}

TEST(RegisterWindowMessage, SameNameSameNumberWithoutRegardToCase) {
  uint32_t tree = plat::RegisterWindowMessage("OLVA_TREE_UPDATE_MSG");
  // Windows gives registered messages numbers from 0xC000 up, clear of the WM_USER range.
  EXPECT_GE(tree, 0xC000u);
  EXPECT_EQ(plat::RegisterWindowMessage("olva_tree_update_msg"), tree);
  uint32_t other = plat::RegisterWindowMessage("OLVA_OTHER_MSG");
  EXPECT_GE(other, 0xC000u);
  EXPECT_NE(other, tree);
  EXPECT_EQ(plat::RegisterWindowMessage("Olva_Tree_Update_Msg"), tree);
}

}  // namespace
