#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kel_common/Kel_SharedText.h"

namespace {

TEST(SharedTextTest, EqualTextsAreOneKeptCopyAndReadAsTheirText) {
  std::string made = std::string("Addr") + "ess";
  TSharedText a("Address"), b(made), c(std::string_view("Level"));
  EXPECT_EQ(a.str(), "Address");
  EXPECT_EQ(&a.str(), &b.str());
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == c);
  const std::string& text = a;
  EXPECT_EQ(text, "Address");
  EXPECT_EQ(std::string_view(c), "Level");

  TSharedText none, empty("");
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(none == empty);
  EXPECT_EQ(none.str(), "");

  b = "Other";
  EXPECT_EQ(a.str(), "Address");
  EXPECT_EQ(b.str(), "Other");
}

// Texts are found again by the place they were met at; another text met at the same place
// is still that other text.
TEST(SharedTextTest, AnotherTextAtTheSamePlaceIsKeptAsItself) {
  char place[8] = "Alpha";
  const char* at = place;
  TSharedText first(at);
  std::strcpy(place, "Alphb");
  TSharedText second(at);
  EXPECT_EQ(first.str(), "Alpha");
  EXPECT_EQ(second.str(), "Alphb");
  std::strcpy(place, "Alpha");
  EXPECT_TRUE(TSharedText(at) == first);
  EXPECT_TRUE(TSharedText("Alphb") == second);
}

// Objects are made on more than one thread: the same text is kept once for all of them.
TEST(SharedTextTest, ThreadsKeepTheSameCopy) {
  std::vector<const std::string*> kept(4);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < kept.size(); ++t)
    threads.emplace_back([&kept, t] {
      for (int i = 0; i < 1000; ++i) {
        TSharedText name("Name " + std::to_string(i % 100));
        if (i == 999) kept[t] = &name.str();
      }
    });
  for (auto& thread : threads) thread.join();
  for (const std::string* text : kept) {
    EXPECT_EQ(text, kept[0]);
    EXPECT_EQ(*text, "Name 99");
  }
}

}  // namespace
