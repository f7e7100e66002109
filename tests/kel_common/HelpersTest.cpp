/*
 * Tables of inputs and expected results for the small shared helpers: splitting, searching and
 * comparing texts, making unique names, number formats, bits and bytes, the ANSI code page, scaled
 * values, a checksum, program switches and files. Almost everything is a direct call of a free
 * function. A few tests touch process-wide state: the collation test needs a German locale, the
 * switch test installs a command line and clears it again, and the file test writes version
 * information for the running executable.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <fstream>

#include <unistd.h>

#include "kel_common/CmdParam.h"
#include "kel_common/Kel_CharClass.h"
#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_Files.h"
#include "kel_common/Kel_Maths.h"
#include "kel_common/Kel_SplitToArray.h"
#include "kel_common/Kel_Strings.h"
#include "kel_common/rsFileVersion.h"
#include "platform/Environment.h"
#include "support/ExpectFailure.h"
#include "support/GermanLocale.h"

using Texts = std::vector<std::string>;

TEST(TextSplitting, SplitOffSkipsLeadingDelimitersAndArraysKeepInnerEmptyParts) {
  // The old entry shows that the list is emptied before it is filled.
  Texts list{"stale"};
  SplitToList("a,,b,", list, ",");
  EXPECT_EQ(list, (Texts{"a", "b"}));
  // Leading delimiters are skipped before each part, which leaves one empty text here rather than
  // an empty list.
  SplitToList(",,,", list, ",");
  EXPECT_EQ(list, Texts{""});
  SplitToList("x::y", list, "::");
  EXPECT_EQ(list, (Texts{"x", "y"}));

  std::string text = ";,a;b";
  // Both leading delimiters are skipped, and the one that ends the part is removed with it, so
  // only "b" remains.
  EXPECT_EQ(SplitOffAtAnyChar(text, ",;"), "a");
  EXPECT_EQ(text, "b");
  text = "abcdef";
  EXPECT_EQ(SplitOffCount(text, 2), "ab");
  EXPECT_EQ(text, "cdef");
  text = "Äbc";  // counts characters, not bytes
  EXPECT_EQ(SplitOffCount(text, 1), "Ä");
  EXPECT_EQ(text, "bc");

  // Here a delimiter closes a part, so the inner empty part counts, while nothing is added after
  // the final comma.
  EXPECT_EQ(SplitToArray("a,,b,", ","), (Texts{"a", "", "b"}));
  EXPECT_EQ(SplitToArray("a,b,c", ","), (Texts{"a", "b", "c"}));
  EXPECT_TRUE(SplitToArray("", ",").empty());
  EXPECT_EQ(SplitToIntArray("1,,3,", ","), (TIntegerArray{1, 0, 3}));
  // "$", "0x" and "x" all introduce hexadecimal. A part that is no number gives 0 instead of
  // raising, so it cannot be told from a real 0.
  EXPECT_EQ(SplitToIntArray("$10;0x1F;x2; 7;abc;-4", ";"), (TIntegerArray{16, 31, 2, 7, 0, -4}));
  EXPECT_EQ(SplitToBoolArray("1,0,,7", ","), (TBooleanArray{true, false, false, true}));
  EXPECT_EQ(IntArrayToText({1, -2, 3}, ", "), "1, -2, 3");
  EXPECT_EQ(BoolArrayToText({true, false}, ";"), "1;0");
}

TEST(TextSplitting, CommaTextQuotesWhatWouldSplitAndReadsBackTheSameList) {
  // Quotes inside an item are doubled. A single empty item is written as a pair of quotes, because
  // plain empty text already means the empty list.
  const std::pair<Texts, std::string> written[] = {
      {{"a", "b c"}, "a,\"b c\""},
      {{"x,y", "say \"hi\"", ""}, "\"x,y\",\"say \"\"hi\"\"\","},
      {{""}, "\"\""},
      {{}, ""},
  };
  for (const auto& [list, text] : written) {
    EXPECT_EQ(ListToCommaText(list), text);
    EXPECT_EQ(CommaTextToList(text), list) << text;
  }
  // Unquoted blanks separate as commas do; blanks around items go.
  EXPECT_EQ(CommaTextToList(" a b , c,,d"), (Texts{"a", "b", "c", "", "d"}));
  // A quote that is never closed runs to the end of the text.
  EXPECT_EQ(CommaTextToList("\"open"), Texts{"open"});
}

TEST(TextSearch, PositionsAndTokens) {
  // Positions count from 1 and 0 means not found. "aa" starts at 1, 2 and 3 in "aaaa", so the last
  // is 3.
  EXPECT_EQ(LastPos("aa", "aaaa"), 3);  // overlapping occurrences
  EXPECT_EQ(LastPos("x", "abc"), 0);
  EXPECT_EQ(FirstPosOfAnyChar(",;", "ab;c,"), 3);
  EXPECT_EQ(FirstPosOfAnyChar(",;", "abc"), 0);
  EXPECT_EQ(CopyFrom("abcdef", 3), "cdef");
  EXPECT_EQ(LeftStr("Größe", 3), "Grö");
  EXPECT_EQ(TokenAfter("name=unit 12;x", "unit ", ";"), "12");
  // With an empty end mark the token runs to the end of the text.
  EXPECT_EQ(TokenAfter("unit 12", "unit ", ""), "12");
  EXPECT_EQ(TokenAfter("no marker here", "unit ", ";"), "");
  EXPECT_EQ(NumberBefore("took 123ms", "ms"), 123);
  EXPECT_EQ(NumberBefore("took ms", "ms"), 0);
  EXPECT_EQ(NumberBefore("took 5s", "ms"), 0);
  EXPECT_TRUE(ContainsAll("alpha beta", {"beta", "alp"}));
  EXPECT_FALSE(ContainsAll("alpha beta", {"beta", "Alp"}));
  EXPECT_TRUE(ContainsAll("", {}));
  EXPECT_EQ(RepeatText("ab", 3, "-"), "ab-ab-ab");
  EXPECT_EQ(RepeatText("ab", 0, "-"), "");
  // The first 2 characters of the first text are compared with the whole second text, so "ABC"
  // fails. A count of 0 gives false, even against empty text.
  EXPECT_TRUE(SameLeadingText("ABCD", "AB", 2));
  EXPECT_FALSE(SameLeadingText("ABCD", "ABC", 2));
  EXPECT_FALSE(SameLeadingText("ABCD", "", 0));
  EXPECT_EQ(StripAngleBrackets(" <abc>\t"), "abc");
  EXPECT_EQ(StripAngleBrackets("<>"), "");
  EXPECT_EQ(StripAngleBrackets("  "), "");
  // Only the text between the marks goes; the marks stay.
  EXPECT_EQ(StripEnclosedText("a(b)c(d)e", "(", ")"), "a()c()e");
  EXPECT_EQ(BoolToText(true), "true");
  // Without regard to case, A to Z only, at byte positions of the text as given.
  EXPECT_EQ(FindNoCase("Qaldo 4.2 (Build 77)", "(build "), 10u);
  EXPECT_EQ(FindNoCase("ÄbcABC", "abc"), 4u);  // "Ä" takes two bytes
  EXPECT_EQ(FindNoCase("abcabc", "ABC", 1), 3u);
  EXPECT_EQ(FindNoCase("abc", "abcd"), std::string::npos);
  EXPECT_EQ(FindNoCase("abc", "", 2), 2u);
  EXPECT_EQ(FindNoCase("abc", "a", 4), std::string::npos);
  EXPECT_EQ(LowerCase("Zarn ÄÖ 200 OK"), "zarn ÄÖ 200 ok");
}

TEST(TextCompare, VersionTextsCompareNumericallyPartByPart) {
  // Parts compare as numbers, so 1.10 is above 1.9. Missing parts and parts that are no number
  // count as 0. The last pair fails if the parts are simply subtracted: 2147483647 minus -5
  // overflows an int.
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"1.2", "1.2.0", 0}, {"1.10", "1.9", 1}, {"1.9", "1.10", -1}, {"2", "1.99", 1},
      {"1.x", "1.0", 0},   {"3.0", "3.0", 0},  {"", "0", 0},        {"2147483647", "-5", 1},
  };
  for (const auto& c : cases) {
    int r = CompareVersionTexts(c.a, c.b);
    // Only the sign of the result is promised, so it is reduced to -1, 0 or 1 first.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  }
  EXPECT_TRUE(SameText("/QALDO", "/qaldo"));
  EXPECT_LT(CompareText("abc", "ABD"), 0);
}

TEST(TextCompare, LocaleCompareFollowsTheUsersCollationWithoutRegardToCase) {
  // The order expected below depends on the collation in force, so the German one must be set
  // before comparing.
  TGermanLocale german(LC_COLLATE);
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"\u00C4rger", "\u00E4rger", 0},
      {"\u00E4pfel", "Zimmer", -1},
      {"\u00C4rger", "Zimmer", -1},
      {"apfel", "\u00C4pfel", -1},
      {"Zimmer", "zimmer", 0},
      {"\u00E4pfel", "\u00C4rger", -1},
      // Letters beyond Latin-1 of the texts installers type (Windows-1252's among them).
      {"\u0152uvre", "\u0153uvre", 0},
      {"\u0160al", "\u0161al", 0},
      {"\u0160al", "Sand", -1},
      {"\u0152uvre", "Paris", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AnsiCompareText(c.a, c.b), c.sign) << c.a << " vs " << c.b;
    // Swapping the texts must turn the sign exactly; a sort relies on that.
    EXPECT_EQ(AnsiCompareText(c.b, c.a), -c.sign) << c.b << " vs " << c.a;
  }
}

TEST(UniqueNames, ShortNumberedAndBracketed) {
  Texts taken{"LIG~01"};
  // "~" and two digits take three of the six characters, leaving "LIG"; 01 is taken, so 02
  // follows. With room for eight, the name fits whole and needs no number.
  EXPECT_EQ(MakeUniqueShortName("LIGHTING", 6, &taken), "LIG~02");
  EXPECT_EQ(MakeUniqueShortName("LIGHTING", 8, &taken), "LIGHTING");
  EXPECT_EQ(MakeUniqueShortName("LIGHTING", 6), "LIG~01");
  EXPECT_EQ(MakeUniqueShortName("Überlicht", 6), "Übe~01");
  try {
    MakeUniqueShortName("LIGHTING", 4);
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message.find("Cannot make unique name shorter than 5 characters (Kel_Strings"),
              std::string::npos)
        << e.Message;
  }

  EXPECT_EQ(MakeUniqueNumberedName("Area", {"Area 01", "Area 02"}), "Area 03");
  // The lowest free number is used, even below one already taken.
  EXPECT_EQ(MakeUniqueNumberedName("Area", {"Area 02"}), "Area 01");

  EXPECT_EQ(NextFreeBracketName("Scene", {"Scene (1)", "Scene (2)"}), "Scene (3)");
  // The name's own number is removed before comparing, and names with another base, such as "Other
  // (3)", do not count. The result is 3, although 1 is not in the list.
  EXPECT_EQ(NextFreeBracketName("Scene (1)", {"Scene (2)", "Other (3)"}), "Scene (3)");
  EXPECT_EQ(NextFreeBracketName("Scene", {"Other (1)"}), "Scene (1)");
  EXPECT_EQ(BaseNameWithoutNumber("Key (2)"), "Key");
  EXPECT_EQ(BaseNameWithoutNumber("Key) (2"), "Key) (2");
  // -1 means brackets without a number in them, 0 no brackets at all.
  EXPECT_EQ(BracketNumber("Key (x)"), -1);
  EXPECT_EQ(BracketNumber("Key"), 0);
  EXPECT_EQ(SetBracketNumber("Key (2) left", 5), "Key (5) left");
  EXPECT_EQ(SetBracketNumber("Key", 5), "Key (5)");
}

TEST(TextEdits, ReplaceWordAtAndHexTokens) {
  std::string text = "10 20 30";
  // Words are numbered from 0.
  ReplaceWordAt(text, "99", 1);
  EXPECT_EQ(text, "10 99 30");
  ReplaceWordAt(text, "7", 0);
  EXPECT_EQ(text, "7 99 30");
  // The last word: replaced like the others, not mangled.
  ReplaceWord(text, "8", 2);
  EXPECT_EQ(text, "7 99 8 ");
  // The text now ends in a blank, but that does not begin a fourth word: 3 is already out of
  // range.
  for (int n : {3, 4}) {
    ExpectFailure<Exception>([&] { ReplaceWordAt(text, "1", n); },
                             "Index " + std::to_string(n) + " is out of range for a string array");
  }
  // A negative index is an assertion failure, unlike one that is too large.
  EXPECT_THROW(ReplaceWordAt(text, "1", -1), EAssertionFailed);

  EXPECT_EQ(HexTokensToDecimal("0x10 abc  0xff "), "16 abc  255");
  // All 32 bits are used and read as signed, so eight F digits give -1.
  EXPECT_EQ(HexTokensToDecimal("0xFFFFFFFF"), "-1");
  EXPECT_THROW(HexTokensToDecimal("1 0xZZ"), EConvertError);
  EXPECT_THROW(HexTokensToDecimal("0x"), EConvertError);
}

TEST(NumberTexts, IntegersAndLocaleFreeReals) {
  // 99 is the default, so it marks a refused text. Hexadecimal fills the 32 bits as they come,
  // making $FFFFFFFF -1, but $100000000 needs a 33rd. Blanks are accepted in front of a number and
  // refused after it.
  struct IntCase {
    const char* text;
    int value;
  } ints[] = {{"12", 12},
              {"  -7", -7},
              {"+3", 3},
              {"$1F", 31},
              {"0x1f", 31},
              {"X10", 16},
              {"-$1", -1},
              {"$FFFFFFFF", -1},
              {"2147483647", INT_MAX},
              {"-2147483648", INT_MIN},
              {"2147483648", 99},
              {"$100000000", 99},
              {"12 ", 99},
              {"", 99},
              {"1.5", 99}};
  for (const auto& c : ints) EXPECT_EQ(StrToIntDef(c.text, 99), c.value) << c.text;
  EXPECT_THROW(StrToInt("abc"), EConvertError);

  // Here blanks may stand on both sides. A decimal comma, "inf" and a value too large for a double
  // all give the default, -1.
  struct RealCase {
    const char* text;
    double value;
  } reals[] = {{"1.5", 1.5}, {" -2.25 ", -2.25}, {"1e3", 1000}, {".5", 0.5}, {"5.", 5},
               {"1,5", -1},  {"abc", -1},        {"", -1},      {"inf", -1}, {"1e999", -1}};
  for (const auto& c : reals) EXPECT_EQ(DotTextToFloatDef(c.text, -1), c.value) << c.text;
  EXPECT_EQ(DotTextToFloat("x"), 0);

  // Fifteen significant digits are written, which hides the binary remainder of 0.1. Exponents
  // carry no plus sign and no leading zeros.
  struct FloatText {
    double value;
    const char* text;
  } floats[] = {{0.1, "0.1"},
                {1e20, "1E20"},
                {1.5e-7, "1.5E-7"},
                {123456.789, "123456.789"},
                {-2.5, "-2.5"},
                {1.0 / 3, "0.333333333333333"},
                {0.0001, "0.0001"},
                {100, "100"},
                {0, "0"}};
  for (const auto& c : floats) EXPECT_EQ(FloatToDotText(c.value), c.text);

  // Only the low byte is written: 300 is 0x12C, which leaves 2C.
  EXPECT_EQ(ByteToHexText(300), "0x2C");
  EXPECT_EQ(ByteToHexText(255), "0xFF");
  EXPECT_EQ(ByteToHexText(10), "0x0A");
  EXPECT_EQ(HexTextToIntDef("1f"), 31);
  EXPECT_EQ(HexTextToIntDef(""), -1);
  EXPECT_EQ(HexTextToIntDef("G1"), -1);
  // Nine digits are more than 32 bits can hold.
  EXPECT_EQ(HexTextToIntDef("123456789"), -1);
  EXPECT_TRUE(IsHexDigits("09afAF"));
  EXPECT_FALSE(IsHexDigits("0x1"));
  EXPECT_FALSE(IsHexDigits(""));
}

TEST(BytesAndBits, Table) {
  EXPECT_EQ(HighByte(0x1234), 0x12);
  EXPECT_EQ(LowByte(0x1234), 0x34);
  EXPECT_EQ(WordHighByte(0xAB12), 0xAB);
  // 1 * 256 + 2; the multiplication is checked, so a huge high part raises instead of wrapping.
  EXPECT_EQ(MakeWord(1, 2), 258);
  EXPECT_THROW(MakeWord(INT_MAX, 0), EIntOverflow);
  EXPECT_EQ(MakeWordFromBytes(0xFF, 0x01), 0xFF01);
  EXPECT_EQ(HighNibble(0xA5), 0xA);
  EXPECT_EQ(LowNibble(0xA5), 0x5);
  EXPECT_EQ(MakeByte(0xA, 0x5), 0xA5);
  EXPECT_EQ(BitValueIf(true, 3), 8);
  EXPECT_EQ(BitValueIf(false, 3), 0);
  // Bit 31 is the sign bit, so the value is negative. Bit 32 must raise, whereas a bare shift by
  // 32 is undefined in C++.
  EXPECT_EQ(BitValueIf(true, 31), INT_MIN);
  EXPECT_THROW(BitValueIf(true, 32), EIntOverflow);
  EXPECT_TRUE(IsBitSet(5, 2));
  EXPECT_FALSE(IsBitSet(5, 1));
  EXPECT_TRUE(IsBitSet(-1, 31));
  EXPECT_FALSE(IsBitSet(-1, 32));

  TBooleanArray bits(33, false);
  bits[0] = bits[2] = bits[31] = bits[32] = true;  // entry 32 is past the mask
  // Entry n sets bit n: entries 0, 2 and 31 give 1 + 4 + 0x80000000.
  EXPECT_EQ(BoolArrayToBitmask(bits), static_cast<int>(0x80000005u));
  EXPECT_EQ(ByteToBoolArray(0x81),
            (TBooleanArray{true, false, false, false, false, false, false, true}));

  EXPECT_EQ(IntArrayItemDef({4, 5}, 1, -1), 5);
  EXPECT_EQ(IntArrayItemDef({4, 5}, 2, -1), -1);
  EXPECT_THROW(IntArrayItemDef({4, 5}, -1, 0), EAssertionFailed);
  EXPECT_EQ(ByteArrayItemDef({7}, 1, 9), 9);
  // Each integer supplies two nibbles, the low one first, and its higher bits are ignored: 0x1234
  // gives 4, then 3. Two integers therefore cover indexes 0 to 3, and index 4 gets the default.
  EXPECT_EQ(NibbleArrayItemDef({0x1234, 0x0F}, 0, -1), 0x4);
  EXPECT_EQ(NibbleArrayItemDef({0x1234, 0x0F}, 1, -1), 0x3);
  EXPECT_EQ(NibbleArrayItemDef({0x1234, 0x0F}, 2, -1), 0xF);
  EXPECT_EQ(NibbleArrayItemDef({0x1234, 0x0F}, 4, -1), -1);
  EXPECT_THROW(NibbleArrayItemDef({1}, -1, 0), EAssertionFailed);

  EXPECT_TRUE(TextToBool("2", false));
  EXPECT_TRUE(TextToBool("x", true));
  EXPECT_FALSE(IntToBool(0, false));
  // The second argument inverts the result, so true becomes 0.
  EXPECT_EQ(BoolToInt(true, true), 0);
  EXPECT_EQ(SafeDivide(1, 0), 0);
  EXPECT_EQ(SafeDivide(1, 4), 0.25);
}

TEST(CodePage, EveryByteReadsAsOneCharacterThatWritesBackAsTheSameByte) {
  // Windows-1252 leaves a few codes, such as 0x81, without a character. They must survive the
  // round trip too, or bytes would be lost when a text is read and saved.
  for (int code = 0; code < 256; ++code) {
    char32_t c = kel::CharOfAnsiCode(static_cast<uint8_t>(code));
    EXPECT_EQ(kel::AnsiCodeOf(c), code) << code;
    std::string text;
    kel::AppendChar(text, c);
    EXPECT_EQ(kel::AnsiText(text), std::string(1, static_cast<char>(code))) << code;
  }
  EXPECT_EQ(kel::CharOfAnsiCode(0x80), U'\u20AC');
  EXPECT_EQ(kel::CharOfAnsiCode(0x92), U'\u2019');
  // Only what the code page lacks becomes "?"; the limit counts characters, not bytes.
  EXPECT_EQ(kel::AnsiText("5\u20AC Zo\u00EB \u2019\u2013\u2026 \u03A9"),
            "5\x80 Zo\xEB \x92\x96\x85 ?");
  EXPECT_EQ(kel::AnsiText("\u20AC\u20ACx", 2), "\x80\x80");
}

TEST(ScaledValues, PercentagesLevelsAndSingles) {
  // A code read as a percentage and written back stays the same code.
  for (int code = 0; code <= 28; ++code)
    EXPECT_EQ(PercentToScale28(Scale28ToPercent(code)), code) << code;
  EXPECT_EQ(Scale28ToPercent(14), 50);
  // One past the top of the scale is limited to 100.
  EXPECT_EQ(Scale28ToPercent(29), 100);
  EXPECT_EQ(PercentToScale28(2), 1);  // 0.56 rounds up
  EXPECT_EQ(PercentToScale28(-1), 0);
  EXPECT_EQ(PercentToScale28(101), 28);

  EXPECT_EQ(PercentToLevelClamped(50.0), 128);  // 127.5: halves go to the even neighbour
  // 2.55 is rounded to 3 here, whereas PercentToLevel(1) truncates to 2; the two are not
  // interchangeable.
  EXPECT_EQ(PercentToLevelClamped(1.0), 3);
  EXPECT_EQ(PercentToLevelClamped(-5), 0);
  // The limit must be applied before converting to an integer, as kel::Round raises on values
  // beyond int.
  EXPECT_EQ(PercentToLevelClamped(1e300), 255);
  // The second argument counts significant digits, not decimals: 50.196 with three digits is 50.2.
  EXPECT_EQ(LevelToPercentDigits(128, 3), 50.2);
  EXPECT_EQ(LevelToPercentDigits(255, 2), 100);
  EXPECT_EQ(kel::Round(2.5), 2);
  EXPECT_EQ(kel::Round(3.5), 4);
  EXPECT_EQ(kel::Round(-2.5), -2);
  EXPECT_THROW(kel::Round(3e9), EIntOverflow);

  // The bytes go from the highest to the lowest: 1.0 is 0x3F800000. Each is followed by a blank,
  // the last one too.
  EXPECT_EQ(SingleToBytesText(1.0f), "$3F $80 $00 $00 ");
  EXPECT_EQ(BytesTextToSingle("$3F $80 $00 $00 ", 7, -1), 1.0);
  // Decimal bytes are read as well. These four are 0x40490FDB, the single nearest to pi, cut to
  // three digits.
  EXPECT_EQ(BytesTextToSingle("64 73 15 219", 3, -1), 3.14);
  // Empty text means 0, not the default; the default is for bit patterns that are no ordinary
  // number.
  EXPECT_EQ(BytesTextToSingle("", 3, -1), 0);
  EXPECT_EQ(BytesTextToSingle("$7F $80 $00 $00", 3, -1), -1);  // infinite
  EXPECT_EQ(BytesTextToSingle("$7F $C0 $00 $00", 3, -1), -1);  // not a number
  EXPECT_EQ(BytesTextToSingle("$00 $00 $00 $01", 3, -1), -1);  // denormal
  EXPECT_THROW(BytesTextToSingle("$3F $80", 3, -1), EConvertError);
}

TEST(Checksum, Crc16FeedLeavesOutTheLastByte) {
  EXPECT_EQ(Crc16Feed({'a', 'b', 'c'}), 0x8571);
  // Only the last byte differs from the line above, so the sum is the same. With one byte or none,
  // nothing is fed and the start value 0xFEED comes back.
  EXPECT_EQ(Crc16Feed({'a', 'b', 'z'}), 0x8571);
  EXPECT_EQ(Crc16Feed({0x41}), 0xFEED);
  EXPECT_EQ(Crc16Feed({}), 0xFEED);
  EXPECT_NE(Crc16Feed({'a', 'c', 'c'}), 0x8571);
}

TEST(CommandLine, SwitchesMatchWithoutRegardToCase) {
  EXPECT_FALSE(HasCommandLineParam("/nosplash"));  // no list before the module starts
  const char* argv[] = {"olva", "/nosplash", "/QALDO=abc", "/loadProject=a=b.xml", "/qaldo=zzz"};
  plat::SetCommandLine(5, argv);
  InitialiseCmdParam();
  EXPECT_TRUE(HasCommandLineParam("/NOSPLASH"));
  // The whole argument is compared, so a switch that carries a value does not count as the bare
  // switch.
  EXPECT_FALSE(HasCommandLineParam("/qaldo"));
  EXPECT_FALSE(HasCommandLineParam("olva"));
  // The first of two matching switches wins, so "zzz" is not seen.
  EXPECT_EQ(GetCommandLineParamValue("/qaldo"), "abc");
  // The value begins after the first "=", and later ones belong to it.
  EXPECT_EQ(GetCommandLineParamValue("/LOADPROJECT"), "a=b.xml");
  EXPECT_EQ(GetCommandLineParamValue("/missing"), "");
  FinaliseCmdParam();
  EXPECT_FALSE(HasCommandLineParam("/nosplash"));
  // The command line is process-wide and argv is local to this test, so it is withdrawn before the
  // array goes away.
  plat::SetCommandLine(0, nullptr);
}

TEST(Files, FoldersDeletionAndVersionInformation) {
  EXPECT_EQ(GetProgramFolder().back(), '/');
  EXPECT_EQ(GetTempFolder().back(), '/');
  EXPECT_TRUE(HasFolderPart("data/Default.TDF"));
  EXPECT_FALSE(HasFolderPart("Default.TDF"));

  // The process number keeps test runs at the same time from sharing a file.
  std::string file = GetTempFolder() + "kel_files_test_" + std::to_string(::getpid());
  // The temporary stream closes at the end of this statement, so the file is written and closed
  // before it is deleted.
  std::ofstream(file) << "x";
  DeleteFileQuiet(file);
  EXPECT_FALSE(std::ifstream(file).good());
  DeleteFileQuiet(file);  // already gone: nothing raised

  TrsFileVersion v;
  // The leftover 9 shows that a failed read clears the fields instead of keeping old values.
  v.Major = 9;
  EXPECT_FALSE(v.ReadFromFile(file));
  EXPECT_EQ(v.Major, 0);
  EXPECT_EQ(v.VersionText, "");

  // 0x22 has two bits set, matching the two flags expected to be true below.
  SetFixedFileVersion(plat::ExecutablePath(), {3, 2, 0, 230, 0x22});
  TProgramVersion pv;
  ASSERT_TRUE(GetProgramVersion(pv));
  EXPECT_EQ(pv.Major, 3);
  EXPECT_EQ(pv.Build, 230);
  EXPECT_TRUE(pv.SpecialBuild);
  EXPECT_TRUE(pv.PreRelease);
  EXPECT_FALSE(pv.PrivateBuild);
  ASSERT_TRUE(v.ReadFromFile(plat::ExecutablePath()));
  // The text holds three parts; build 230 is left out.
  EXPECT_EQ(v.VersionText, "3.2.0");
}
