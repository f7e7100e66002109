// The reply line as the server writes it: "[id] code text" or "[id] code-text".
#include <gtest/gtest.h>

#include "support/QaldoTestSupport.h"
#include "qaldo/TQaldoCommand.h"

namespace {

// Feeds fixed lines to ParseResponseLine and checks its three outcomes: true with the id and
// response filled in, false for a line that is no reply, and an exception for a broken id. Each
// table row pairs a line with the values expected from it.
struct TParseCase {
  const char* Line;
  int32_t Id;
  int32_t Code;
  bool IsFinal;
  const char* Message;
  const char* Text;
};

// A hyphen right after the code marks a line with more to follow: "[7] 200-first" gives code 200,
// IsFinal false and Message "first", while Text keeps "200-first". Later hyphens stay in Message.
// A word in place of the code gives code 0 and survives only in Text.
const TParseCase ParseCases[] = {
    {"[7]", 7, 0, true, "", ""},
    {"[7] ", 7, 0, true, "", ""},
    {"[7] 200-first", 7, 200, false, "first", "200-first"},
    {"[7] 200 OK", 7, 200, true, "OK", "200 OK"},
    {"[12] 300 version=v2.7.0 (build 2301)", 12, 300, true, "version=v2.7.0 (build 2301)",
     "300 version=v2.7.0 (build 2301)"},
    {"[3] 138-legacy-olva=1.0", 3, 138, false, "legacy-olva=1.0", "138-legacy-olva=1.0"},
    {"[3] OK done", 3, 0, true, "done", "OK done"},
    {"[3] 250", 3, 250, true, "", "250"},
    {"[-4] 200 OK", -4, 200, true, "OK", "200 OK"},
};

TEST(ReplyParsing, TableOfWellFormedLines) {
  for (const TParseCase& c : ParseCases) {
    SCOPED_TRACE(c.Line);
    // No row expects id 0, so a match proves the parser set it.
    int32_t id = 0;
    TCommandResponse r;
    ASSERT_TRUE(ParseResponseLine(c.Line, id, r));
    EXPECT_EQ(id, c.Id);
    EXPECT_EQ(r.Code, c.Code);
    EXPECT_EQ(r.IsFinal, c.IsFinal);
    EXPECT_EQ(r.Message, c.Message);
    EXPECT_EQ(r.Text, c.Text);
  }
}

TEST(ReplyParsing, LineWithoutOpeningBracketIsIgnored) {
  int32_t id = 0;
  TCommandResponse r;
  EXPECT_FALSE(ParseResponseLine("200 OK", id, r));
  EXPECT_FALSE(ParseResponseLine(" [7] 200 OK", id, r));
}

TEST(ReplyParsing, MalformedIdsRaiseWithTheWholeLine) {
  // Text after the closing bracket needs a space before it, and its absence has a message of its
  // own.
  const std::pair<const char*, const char*> cases[] = {
      {"[] 200 OK", "Invalid reponse from server [Bad Command ID] = [] 200 OK"},
      {"[7a] 200 OK", "Invalid reponse from server [Bad Command ID] = [7a] 200 OK"},
      {"[7 200 OK", "Invalid reponse from server [Bad Command ID] = [7 200 OK"},
      {"[7]200 OK", "Invalid reponse from server [Incorrectly terminated command ID] = [7]200 OK"},
  };
  for (auto [line, message] : cases) {
    SCOPED_TRACE(line);
    int32_t id = 0;
    TCommandResponse r;
    qtest::ExpectFailure<EThreadedSocketException>([&] { ParseResponseLine(line, id, r); },
                                                   message);
  }
}

}  // namespace
