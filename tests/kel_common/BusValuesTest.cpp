/*
 * Pins the arithmetic between raw bus codes and the values shown to people: dimming levels, lux
 * scales, timeout codes, tag names, printable texts and firmware version words. The tests call
 * free functions with literal inputs and share no state, so they can run in any order. Many inputs
 * sit just beside an edge, where truncating, rounding up, clamping or overflowing changes the
 * result.
 */
#include <gtest/gtest.h>

#include <climits>

#include "kel_common/Kel_BusValues.h"
#include "kel_common/Kel_Exception.h"

TEST(BusValues, EveryPercentageSurvivesTheLevelRoundTrip) {
  // Writing truncates (50% is 127.5, sent as 127), so reading has to round up: 127 * 100 / 255 is
  // 49.8 and must come back as 50.
  for (int p = 0; p <= 100; ++p) EXPECT_EQ(LevelToPercent(PercentToLevel(p)), p) << p;
  struct {
    int level, percent;
  } toPercent[] = {{0, 0}, {1, 1}, {4, 2}, {127, 50}, {252, 99}, {253, 100}, {255, 100}};
  for (auto c : toPercent) EXPECT_EQ(LevelToPercent(c.level), c.percent) << c.level;
  EXPECT_EQ(PercentToLevel(50), 127);
  EXPECT_EQ(PercentToLevel(1), 2);
  EXPECT_EQ(PercentToLevel(100), 255);
  EXPECT_THROW(PercentToLevel(INT_MAX), EIntOverflow);
  // 21474836 * 100 still fits an int at 2147483600; adding the 254 of a round-up division by 255
  // no longer does. Overflow must raise, not wrap.
  EXPECT_THROW(LevelToPercent(INT_MAX / 100), EIntOverflow);
}

TEST(BusValues, LightLevelScales) {
  struct Case {
    int in, out;
  };
  // Ten lux a step up to code 127. From 128 (1540) to 255 (4080) it is 2540 lux over 127 steps, so
  // 20 a step.
  for (auto c : {Case{0, 0}, Case{127, 1270}, Case{128, 1540}, Case{255, 4080}, Case{256, 4080},
                 Case{-1, 0}})
    EXPECT_EQ(LuxCodeToLux(c.in), c.out) << c.in;
  // Lux between 1270 and 1540 has no code of its own and falls back to 127; 1540 is the first
  // value to give 128.
  for (auto c : {Case{1269, 126}, Case{1270, 127}, Case{1271, 127}, Case{1300, 127},
                 Case{1539, 127}, Case{1540, 128}, Case{4080, 255}, Case{5000, 255}, Case{-3, 0}})
    EXPECT_EQ(LuxToLuxCode(c.in), c.out) << c.in;

  // Truncated, not rounded: 3 x 18.5 = 55.5 gives 55.
  for (auto c : {Case{1, 18}, Case{3, 55}, Case{255, 4717}, Case{256, 4717}, Case{-1, 0}})
    EXPECT_EQ(LuxCodeToLuxX18_5(c.in), c.out) << c.in;
  EXPECT_EQ(LuxToLuxCodeX18_5(4717.5), 255);
  // The way back rounds up: 19 / 18.5 is 1.03 and gives 2, while 37 is exactly two steps. Hence a
  // truncated 18 still returns to code 1.
  EXPECT_EQ(LuxToLuxCodeX18_5(19), 2);
  EXPECT_EQ(LuxToLuxCodeX18_5(37), 2);
  EXPECT_EQ(LuxToLuxCodeX18_5(4718), 255);
  EXPECT_EQ(LuxToLuxCodeX18_5(-1), 0);

  EXPECT_EQ(LuxCodeToLuxX10(256), 2550);
  EXPECT_EQ(LuxToLuxCodeX10(11), 2);
  EXPECT_EQ(LuxToLuxCodeX10(2550), 255);
  EXPECT_EQ(LuxToLuxCodeX10(2551), 255);
  EXPECT_EQ(LuxToLuxCodeX10(-1), 0);

  // A factor below 1 counts as 1.
  EXPECT_EQ(LuxToLuxCodeScaled(5, 0), 5);
  EXPECT_EQ(LuxCodeToLuxScaled(5, 0), 5);
  EXPECT_EQ(LuxToLuxCodeScaled(21, 10), 3);
  EXPECT_EQ(LuxToLuxCodeScaled(2550, 10), 255);
  EXPECT_EQ(LuxToLuxCodeScaled(2551, 10), 255);
  EXPECT_EQ(LuxToLuxCodeScaled(-4, 10), 0);
  // The code is limited to 255 before scaling, so 300 gives 255 * 10.
  EXPECT_EQ(LuxCodeToLuxScaled(300, 10), 2550);
  EXPECT_EQ(LuxCodeToLuxScaled(-2, 10), 0);
}

TEST(BusValues, WirelessIndicatorTimeout) {
  struct Case {
    int in, out;
  };
  // The two directions are not full inverses: 60 and 61 both read as 5, which writes 61, and 255
  // reads as 11, which writes 244.
  for (auto c : {Case{0, 0}, Case{60, 5}, Case{61, 5}, Case{92, 6}, Case{255, 11}})
    EXPECT_EQ(WirelessTimeoutFromCode(c.in), c.out) << c.in;
  for (auto c : {Case{0, 0}, Case{5, 61}, Case{6, 92}, Case{11, 244}})
    EXPECT_EQ(WirelessTimeoutToCode(c.in), c.out) << c.in;
  // The installation code's names compute the same formulas.
  EXPECT_EQ(TimeToWirelessCode(60), 5);
  EXPECT_EQ(WirelessCodeToTime(6), 92);
  EXPECT_THROW(WirelessTimeoutToCode(INT_MAX), EIntOverflow);
}

TEST(BusValues, TagNamesAndPrintableTexts) {
  // Letters are raised to capitals before the filter, since IsTagNameChar refuses 'a'; refused
  // characters are dropped and do not count towards the eight.
  EXPECT_EQ(MakeTagName("Living room-1"), "LIVINGRO");
  EXPECT_EQ(MakeTagName("a<b>{c}|~d e"), "ABCDE");
  EXPECT_EQ(MakeTagName("x!\"#/:;=?@[\\]^_`"), "X!\"#/:;=");
  EXPECT_EQ(MakeTagName("Straße-Ä12"), "STRAE-Ä1");  // eight characters, not bytes
  for (char32_t c : {U'A', U'Z', U'0', U'!', U'/', U':', U';', U'=', U'?', U'@', U'[', U'`', U'Ä'})
    EXPECT_TRUE(IsTagNameChar(c)) << static_cast<int>(c);
  for (char32_t c : {U' ', U'a', U'<', U'>', U'{', U'|', U'}', U'~', U'ß', U'\x7F'})
    EXPECT_FALSE(IsTagNameChar(c)) << static_cast<int>(c);

  EXPECT_EQ(PrintableText("\x01  AB\x7F C\x80  ", false), "AB\x7F C");
  // With the flag set, character 255 ends the text; without it, the character is just dropped. The
  // literals are split because C and D would otherwise be read as further hex digits of the
  // escape.
  EXPECT_EQ(PrintableText("AB\xC3\xBF"
                          "CD",
                          true),
            "AB");
  EXPECT_EQ(PrintableText("AB\xC3\xBF"
                          "CD",
                          false),
            "ABCD");
  EXPECT_EQ(PrintableText("AB\xFF"
                          "CD",
                          true),
            "AB");
}

TEST(BusValues, FirmwareVersionWords) {
  // The low 12 bits are the part after the dot: 0x1234 is 1 and 0x234, which is 564.
  EXPECT_EQ(VersionWordToText(0x1234), "1.564");
  EXPECT_EQ(VersionWordToText(0xFFFFFFFFu), "1048575.4095");
  EXPECT_EQ(VersionTextToWord("1.564"), 0x1234);
  EXPECT_EQ(VersionTextToWord("3.0"), 3 * 4096);
  EXPECT_THROW(VersionTextToWord("1"), EConvertError);
  EXPECT_THROW(VersionTextToWord("1.x"), EConvertError);
  EXPECT_THROW(VersionTextToWord(".5"), EConvertError);
  // 600000 * 4096 is 2457600000, beyond a signed 32-bit int.
  EXPECT_THROW(VersionTextToWord("600000.0"), EIntOverflow);
}

TEST(BusValues, BusValueTextWithItsExactPercentage) {
  struct {
    int value;
    bool withPercent;
    const char* text;
  } cases[] = {{127, true, "127 (50%)"}, {128, true, "128"},        {5, false, "005"},
               {0, true, "000 (0%)"},    {255, true, "255 (100%)"}, {255, false, "255"},
               {1000, false, "1000"},    {-7, false, "-007"}};
  for (auto c : cases) EXPECT_EQ(FormatBusValue(c.value, c.withPercent), c.text) << c.value;
  // -1 means that no percentage writes this level: 128 reads as 51%, but 51% writes 130.
  EXPECT_EQ(LevelToExactPercent(128), -1);
  EXPECT_EQ(LevelToExactPercent(127), 50);
}
