/*
 * Tests an event that holds at most one handler and shares it with its copies. Copying or
 * assigning an event shares the handler, while giving one event a new handler or nullptr detaches
 * that event alone.
 */
#include <gtest/gtest.h>

#include <memory>

#include "kel_common/Kel_SparseEvent.h"

namespace {

using TIntEvent = TSparseEvent<void(int)>;

TEST(SparseEventTest, AnEmptyEventTestsFalseAndGivesAnEmptyHandler) {
  TIntEvent event;
  EXPECT_FALSE(event);
  EXPECT_FALSE(event.Get());
  event = nullptr;
  EXPECT_FALSE(event);
}

TEST(SparseEventTest, ASetEventCallsItsHandler) {
  int seen = 0;
  TIntEvent event;
  event = [&](int value) { seen = value; };
  ASSERT_TRUE(event);
  event(7);
  EXPECT_EQ(seen, 7);
  event.Get()(9);
  EXPECT_EQ(seen, 9);
}

TEST(SparseEventTest, CopiesCallTheSameHandlerAndOutliveTheOriginal) {
  auto calls = std::make_shared<int>(0);
  auto original = std::make_unique<TIntEvent>();
  *original = [calls](int) { ++*calls; };
  TIntEvent copy(*original);
  TIntEvent assigned;
  assigned = *original;
  original.reset();
  copy(1);
  assigned(2);
  // Two owners remain: the local pointer and the capture inside the one shared handler. A handler
  // cloned for each copy would give three.
  EXPECT_EQ(*calls, 2);
  // The handler (and what it holds) goes with the last event that shares it.
  EXPECT_EQ(calls.use_count(), 2);
  copy = nullptr;
  assigned = nullptr;
  EXPECT_EQ(calls.use_count(), 1);
}

TEST(SparseEventTest, SettingOneSharerAnewLeavesTheOthers) {
  int first = 0, second = 0;
  TIntEvent a;
  a = [&](int) { ++first; };
  TIntEvent b(a);
  b = [&](int) { ++second; };
  a(0);
  b(0);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  b = TIntEvent();
  EXPECT_FALSE(b);
  EXPECT_TRUE(a);
}

TEST(SparseEventTest, AssigningAnEventToItselfKeepsItsHandler) {
  int calls = 0;
  TIntEvent event;
  event = [&](int) { ++calls; };
  TIntEvent& same = event;
  // Releasing the old handler before taking over the source's would leave the event empty here.
  event = same;
  event(0);
  EXPECT_EQ(calls, 1);
}

}  // namespace
