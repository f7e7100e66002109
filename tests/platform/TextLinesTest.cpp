#include <gtest/gtest.h>

#include "platform/TextLines.h"

// The search looks at whole blocks of bytes: a break must be found wherever it falls in or
// across a block, from wherever the search starts, and a start beyond the end finds nothing.
TEST(TextLines, FindLineBreakFindsTheFirstBreakAtEveryPosition) {
  for (char lineBreak : {'\r', '\n'}) {
    for (size_t at = 0; at < 100; ++at) {
      std::string text(100, 'x');
      text[at] = lineBreak;
      EXPECT_EQ(plat::FindLineBreak(text), at) << at;
      EXPECT_EQ(plat::FindLineBreak(text, at), at) << at;
      EXPECT_EQ(plat::FindLineBreak(text, at + 1), std::string::npos) << at;
    }
  }
  EXPECT_EQ(plat::FindLineBreak("ab", 3), std::string::npos);
  EXPECT_EQ(plat::FindLineBreak(""), std::string::npos);
}

TEST(TextLines, SplitLinesEndsLinesAtCROrLFOrBoth) {
  struct {
    std::string Text;
    std::vector<std::string> Lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a\n\nb\r\n", {"a", "", "b"}},
      {"a\n\r", {"a", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::SplitLines(c.Text), c.Lines) << c.Text;
}
