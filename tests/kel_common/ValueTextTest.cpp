/*
 * Tests three conversions between values and text: Base64, dates and times, and variants. Where
 * possible a text is read back after writing, so the two directions check each other, and
 * unreadable input has to raise the conversion error of its kind.
 */
#include <gtest/gtest.h>

#include <functional>

#include "kel_common/Kel_Base64.h"
#include "kel_common/Kel_DateTime.h"
#include "kel_common/Kel_Variant.h"

TEST(Base64, TheVectorsOfTheStandardBothWays) {
  // The last case reaches both special characters: FB FF 00 splits into the six-bit values 62, 63,
  // 60 and 0, written + / 8 A. Its length is given because a plain literal would end at the zero
  // byte.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xFB\xFF\x00", 3), "+/8A"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(Base64Encode(bytes), text);
    EXPECT_EQ(Base64Decode(text), bytes) << text;
  }
}

TEST(Base64, LineBreaksAndMissingPaddingAreAcceptedDamagedTextIsNot) {
  EXPECT_EQ(Base64Decode("Zm9v\r\nYmFy\r\n"), "foobar");
  EXPECT_EQ(Base64Decode("Zm9vYg"), "foob");
  // A single character left over carries six bits, too few for a byte, so "Z" and "Zm9vY" fail
  // while the two left over in "Zm9vYg" are enough. Padding, when present, has to complete its
  // group exactly, with no data after it.
  for (const char* bad :
       {"Zm9v!", "Z", "Zm9vY", "Zg==Zg==", "=Zg=", "Zg=x", "Zm9v=", "Zm9vY===", "Zm9vYmFy\x80Zm9v"})
    EXPECT_THROW(Base64Decode(bad), EConvertError) << bad;
}

// Whole groups are decoded at one step and anything else a character at a time: a text must
// read the same wherever a line break or a blank interrupts it, at every length.
TEST(Base64, EveryLengthAndEveryBreakReadBack) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += char(255 - i);
  EXPECT_EQ(Base64Decode(Base64Encode(bytes)), bytes);
  for (size_t size = 0; size <= 10; ++size) {
    // Each size starts elsewhere in the bytes, from 250 down to 50. Sizes 0 to 10 cover every
    // remainder of three, and thus every kind of padding; the break is tried before the first
    // character and after the last as well.
    std::string part = bytes.substr(250 - size * 20, size), text = Base64Encode(part);
    for (size_t at = 0; at <= text.size(); ++at)
      for (const char* blank : {"\r\n", " "})
        EXPECT_EQ(Base64Decode(text.substr(0, at) + blank + text.substr(at)), part) << text << at;
    std::string appended = "<a>";
    Base64Append(appended, part);
    EXPECT_EQ(appended, "<a>" + text);
  }
}

TEST(DateTimeText, ReadsWhatItWritesAndTheCommonVariants) {
  struct Case {
    std::string Text;
    TDateTimeParts Parts;
  };
  // A time without a date falls on day zero, 1899-12-30. Single-digit months, days and hours are
  // read, and the fraction .5 means 500 milliseconds.
  const std::vector<Case> cases = {
      {"2024-02-29", {2024, 2, 29}},
      {" 2024-2-3T4:05 ", {2024, 2, 3, 4, 5}},
      {"0001-01-01 00:00:00.5", {1, 1, 1, 0, 0, 0, 500}},
      {"12:30", {1899, 12, 30, 12, 30}},
      {"1899-12-29 18:00:00", {1899, 12, 29, 18}},
  };
  for (const Case& c : cases) {
    TDateTime value;
    ASSERT_TRUE(TryTextToDateTime(c.Text, value)) << c.Text;
    EXPECT_EQ(value, EncodeDateTimeParts(c.Parts)) << c.Text;
    EXPECT_EQ(TextToDateTime(DateTimeToText(value)), value) << c.Text;
  }
  EXPECT_EQ(TextToDateTime("12:30"), 0.5 + 1.0 / 48);
  // Before day zero the whole part counts backwards but the time still adds to the magnitude: day
  // -1 at 18:00 is -1.75, not -0.25.
  EXPECT_EQ(TextToDateTime("1899-12-29 18:00:00"), -1.75);
  for (const char* bad : {"", "2023-02-29", "2024-13-01", "24:00", "2024-01-01 10", "2024-01-01x",
                          "10:5", "10:00:00.1234"})
    EXPECT_THROW(TextToDateTime(bad), EConvertError) << bad;
}

TEST(DateTimeText, AFractionJustBelowMidnightRoundsIntoTheNextDay) {
  // A billionth of a day is about 86 microseconds, less than the text can show, so it rounds up to
  // midnight and no time is written.
  TDateTime almost = EncodeDateTimeParts({2024, 1, 1}) - 1e-9;
  EXPECT_EQ(DateTimeToText(almost), "2024-01-01");
  TDateTime before1900 = EncodeDateTimeParts({1899, 12, 29}) - 0.9999999999;
  EXPECT_EQ(DateTimeToText(before1900), "1899-12-28");
}

TEST(Variant, Conversions) {
  EXPECT_EQ(TVariant(true).AsString(), "True");
  EXPECT_EQ(TVariant(true).AsInteger(), -1);
  EXPECT_EQ(TVariant(-3).AsString(), "-3");
  EXPECT_EQ(TVariant(0.1).AsString(), "0.1");
  // Halves go to the even neighbour: 3.5 gives 4, but -2.5 gives -2 and the text "2.5" gives 2.
  EXPECT_EQ(TVariant(3.5).AsInteger(), 4);
  EXPECT_EQ(TVariant(-2.5).AsInteger(), -2);
  EXPECT_EQ(TVariant::FromDateTime(1.5).AsString(), "1899-12-31 12:00:00");
  EXPECT_EQ(TVariant("$1F").AsInteger(), 31);
  EXPECT_EQ(TVariant("2.5").AsInteger(), 2);
  EXPECT_EQ(TVariant("2000-01-01").AsDateTime(), 36526);
  EXPECT_TRUE(TVariant("TRUE").AsBoolean());
  EXPECT_FALSE(TVariant("0").AsBoolean());
  // An empty variant reads as an empty string or 0, unlike Null, which refuses below.
  EXPECT_EQ(TVariant().AsString(), "");
  EXPECT_EQ(TVariant().AsInteger(), 0);

  struct Refusal {
    std::function<void()> Read;
    std::string Message;
  };
  // 1e10 is a valid number but does not fit 32 bits, so it is refused rather than cut.
  const std::vector<Refusal> refusals = {
      {[] { TVariant::Null().AsString(); },
       "Could not convert variant of type (Null) into type (String)"},
      {[] { TVariant("abc").AsInteger(); },
       "Could not convert variant of type (String) into type (Integer)"},
      {[] { TVariant(1e10).AsInteger(); },
       "Could not convert variant of type (Double) into type (Integer)"},
      {[] { TVariant("yes").AsBoolean(); },
       "Could not convert variant of type (String) into type (Boolean)"},
      {[] { TVariant("soon").AsDateTime(); },
       "Could not convert variant of type (String) into type (Date)"},
  };
  for (const Refusal& r : refusals) {
    try {
      r.Read();
      // Reached only if the read did not throw; unlike FAIL it lets the remaining cases run.
      ADD_FAILURE() << r.Message;
    } catch (const EVariantTypeCastError& e) {
      EXPECT_EQ(e.Message, r.Message);
    }
  }
}
