#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "keshxml/Kel_XMLText.h"

TEST(XMLText, EscapesMarkupAndTheControlsThatParsersWouldNormalise) {
  struct {
    std::string In, Out;
  } cases[] = {
      {"A<B>&\"C", "A&lt;B&gt;&amp;&quot;C"},
      {"it's", "it's"},
      {"", ""},
      {"line 1\r\nline 2\tend", "line 1&#13;&#10;line 2&#9;end"},
      {std::string("a\x01"
                   "b\x1f"
                   "c",
                   5),
       "abc"},  // XML 1.0 cannot carry these at all
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"\"&<>\t\n\r", "&quot;&amp;&lt;&gt;&#9;&#10;&#13;"},
      {"ends with a run <<", "ends with a run &lt;&lt;"},
      {"ends with a control\x7F\x1B", "ends with a control\x7F"},
      {"\xC3\xA9&\xC3\xA9", "\xC3\xA9&amp;\xC3\xA9"},
      // Past the first block of bytes, beside the characters one bit away from the special ones.
      {std::string(40, '.') + "!\"#$%&'; <=>?\xA2\xA6\xBC\xBE" + std::string(40, '.'),
       std::string(40, '.') + "!&quot;#$%&amp;'; &lt;=&gt;?\xA2\xA6\xBC\xBE" +
           std::string(40, '.')},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeXMLText(c.In), c.Out) << c.In;
}

TEST(XMLText, WideToUTF8) {
  EXPECT_EQ(WideToUTF8(u"\u20AC"), "\xE2\x82\xAC");
  EXPECT_EQ(WideToUTF8(u"\u00E9"), "\xC3\xA9");
  EXPECT_EQ(WideToUTF8(u""), "");
  // A surrogate pair is one character of four bytes, not two of three.
  EXPECT_EQ(WideToUTF8(u"\U0001F600"), "\xF0\x9F\x98\x80");

  const char16_t e = u'\u00E9';
  char buffer[3] = {1, 1, 1};
  EXPECT_EQ(WideToUTF8Buffer(buffer, 3, &e, 1), 3);
  EXPECT_EQ(std::string(buffer, 3), std::string("\xC3\xA9\0", 3));
  // A character that would not fit is left out; the zero still ends the text.
  const char16_t ae[] = {u'a', u'\u00E9'};
  EXPECT_EQ(WideToUTF8Buffer(buffer, 3, ae, 2), 2);
  EXPECT_EQ(std::string(buffer, 2), std::string("a\0", 2));
  EXPECT_EQ(WideToUTF8Buffer(nullptr, 0, ae, 2), 4);
  EXPECT_EQ(WideToUTF8Buffer(buffer, 3, nullptr, 2), 0);
}

TEST(XMLText, AnsiToUTF8KeepsUTF8AndReadsOtherBytesAsWindows1252) {
  EXPECT_EQ(AnsiToUTF8("caf\xC3\xA9"), "caf\xC3\xA9");
  EXPECT_EQ(AnsiToUTF8("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC");
}

TEST(XMLText, Latin1FileBytesRoundTripEveryCharacter) {
  // e acute and the Latin-1 letters stay single bytes; 0x80..0x9F and everything beyond
  // Latin-1 travel as character references, so that reading 0x80..0x9F as Windows-1252
  // cannot change them.
  std::string text = "\xC3\xA9\xC3\xBF \xE2\x82\xAC \xC2\x80 \xF0\x9F\x98\x80 \xEF\xBF\xBF.";
  EXPECT_EQ(XMLTextToLatin1(text), "\xE9\xFF &#8364; &#128; &#128512; .");
  // Bytes that are not UTF-8 are read as Windows-1252 first.
  EXPECT_EQ(XMLTextToLatin1("\x80\xE9"), "&#8364;\xE9");
  EXPECT_EQ(Latin1ToXMLText("\xE9\x80\x81\x9F"), "\xC3\xA9\xE2\x82\xAC\xC2\x81\xC5\xB8");
}

// Runs of ASCII are passed over a block of bytes at a time: a character that needs work must
// be found wherever it falls in or across a block.
TEST(XMLText, ACharacterThatNeedsWorkIsFoundAtEveryPosition) {
  for (size_t at = 0; at < 100; ++at) {
    std::string before(at, 'x'), after(99 - at, 'y');
    std::string latin1 = before + "\xE9" + after, utf8 = before + "\xC3\xA9" + after;
    EXPECT_EQ(XMLTextToLatin1(utf8), latin1) << at;
    EXPECT_EQ(XMLTextToLatin1(before + "\x80" + after), before + "&#8364;" + after) << at;
    EXPECT_EQ(Latin1ToXMLText(latin1), utf8) << at;
    EXPECT_EQ(XMLFileBytesToText(latin1), utf8) << at;
    EXPECT_EQ(XMLFileBytesToText(utf8), utf8) << at;
    std::string repaired;
    EXPECT_FALSE(RepairReadXMLText(utf8, repaired)) << at;
    ASSERT_TRUE(RepairReadXMLText(before + "\x01" + after, repaired)) << at;
    EXPECT_EQ(repaired, before + after) << at;
    ASSERT_TRUE(RepairReadXMLText(latin1, repaired)) << at;
    EXPECT_EQ(repaired, utf8) << at;
  }
}

TEST(XMLText, FileBytesAreReadByTheirDeclaredEncoding) {
  struct {
    std::string In, Out;
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xC3\xA9</a>"},
      {"<?xml version='1.0' encoding='utf-8'?><a>\xC3\xA9</a>",
       "<?xml version='1.0' encoding='utf-8'?><a>\xC3\xA9</a>"},
      {"\xEF\xBB\xBF<a>\xC3\xA9</a>", "<a>\xC3\xA9</a>"},
      {"<a>\xC3\xA9</a>", "<a>\xC3\xA9</a>"},
      {"<a>\xE9</a>", "<a>\xC3\xA9</a>"},
  };
  for (const auto& c : cases) EXPECT_EQ(XMLFileBytesToText(c.In), c.Out) << c.In;

  // UTF-16 of either byte order, by its mark or without one: a surrogate pair is one
  // character, a lone surrogate the replacement character.
  using namespace std::string_literals;
  auto littleEndian = [](std::string_view latin1) {
    std::string bytes;
    for (char c : latin1) bytes += std::string{c, '\0'};
    return bytes;
  };
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>";
  const struct {
    std::string In, Out;
  } wide[] = {
      {"\xFF\xFE" + littleEndian(declaration + "<a>\xE9</a>"), declaration + "<a>\xC3\xA9</a>"},
      {littleEndian(declaration + "<a/>"), declaration + "<a/>"},
      {"\xFE\xFF\0<\0a\0>\x20\xAC\xD8\x3D\xDE\x00\0<\0/\0a\0>"s,
       "<a>\xE2\x82\xAC\xF0\x9F\x98\x80</a>"},
      {littleEndian("<?x>") + "\x00\xDC"s, "<?x>\xEF\xBF\xBD"},
  };
  for (const auto& c : wide) EXPECT_EQ(XMLFileBytesToText(c.In), c.Out) << c.Out;
}

TEST(XMLText, LinesWithCRLFEndsEveryLineWithCRLF) {
  struct {
    std::string In, Out;
  } cases[] = {
      {"", ""},
      {"a", "a\r\n"},
      {"a\r\nb\r\n", "a\r\nb\r\n"},
      {"a\nb", "a\r\nb\r\n"},
      {"a\rb\r\n\n", "a\r\nb\r\n\r\n"},
      {"a\r\n\r\nb", "a\r\n\r\nb\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(LinesWithCRLF(c.In), c.Out) << c.In;
  // In place from a start: what stands before it is left as it is.
  for (const auto& c : cases) {
    std::string text = "x\ny" + c.In;
    EndLinesWithCRLF(text, 3);
    EXPECT_EQ(text, "x\ny" + c.Out) << c.In;
  }
}
