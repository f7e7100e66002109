/*
 * Converts between the day-count doubles of TDateTime, broken-down parts and locale-free text.
 * Both directions pass through TDateTimeParts: writing decodes the number and formats the parts,
 * while parsing scans the text into parts, checks them and only then encodes. The parts start out
 * as day 0, which lets a time without a date be encoded like any other value.
 */
#include "kel_common/Kel_DateTime.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>

#include "kel_common/Kel_CharClass.h"
#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_Strings.h"

namespace {

constexpr int64_t kMsPerDay = 86400000;
constexpr int64_t kUnixEpochDay = 25569;  // 1970-01-01 as a day number

// Civil date to days since 1970-01-01 and back (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // The year is counted from March, so the leap day falls at its end and one formula covers the
  // month lengths. 1899-12-30 gives era 4, year 299 of it and day 304, hence -25569, which
  // kUnixEpochDay brings to 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Undoes DaysFromCivil: the leap days come out of the day within the 400-year era before the
// division by 365, and January and February get their calendar year back at the end.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

bool IsLeapYear(int y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

bool ValidParts(const TDateTimeParts& p) {
  // The month must be tested before DaysInMonth, which indexes its table with it.
  return p.Year >= 1 && p.Year <= 9999 && p.Month >= 1 && p.Month <= 12 && p.Day >= 1 &&
         p.Day <= DaysInMonth(p.Year, p.Month) && p.Hour >= 0 && p.Hour < 24 && p.Minute >= 0 &&
         p.Minute < 60 && p.Second >= 0 && p.Second < 60 && p.MilliSecond >= 0 &&
         p.MilliSecond < 1000;
}

// A reader over the text: numbers of a bounded digit count and single separators.
struct TScanner {
  std::string_view Text;
  size_t Pos = 0;

  bool AtEnd() const { return Pos == Text.size(); }
  bool Skip(char c) {
    if (Pos < Text.size() && Text[Pos] == c) return ++Pos, true;
    return false;
  }
  // Stops after maxDigits and leaves further digits for the next check to reject: in "12345-01-01"
  // the year takes 1234, and Skip('-') then meets the 5.
  bool Number(size_t minDigits, size_t maxDigits, int& value) {
    size_t start = Pos;
    value = 0;
    while (Pos < Text.size() && Pos - start < maxDigits && IsDigitChar(Text[Pos]))
      value = value * 10 + (Text[Pos++] - '0');
    return Pos - start >= minDigits;
  }
};

bool ScanTime(TScanner& s, TDateTimeParts& p) {
  if (!s.Number(1, 2, p.Hour) || !s.Skip(':') || !s.Number(2, 2, p.Minute)) return false;
  if (s.Skip(':')) {
    if (!s.Number(2, 2, p.Second)) return false;
    if (s.Skip('.')) {
      size_t start = s.Pos;
      if (!s.Number(1, 3, p.MilliSecond)) return false;
      // The digits are a decimal fraction: ".5" reads as 5 and is scaled to 500, ".05" to 50.
      for (size_t n = s.Pos - start; n < 3; ++n) p.MilliSecond *= 10;
    }
  }
  return true;
}

}  // namespace

TDateTimeParts DecodeDateTimeParts(TDateTime value) {
  double whole = std::trunc(value);
  int64_t day = static_cast<int64_t>(whole);
  // The fraction loses its sign because the time of day runs forward before day 0 too: -1.25 gives
  // day -1 and 21600000 ms, which is 06:00.
  int64_t ms = std::llround(std::fabs(value - whole) * kMsPerDay);
  if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    day += value < 0 ? -1 : 1;
  }
  TDateTimeParts p;
  CivilFromDays(day - kUnixEpochDay, p.Year, p.Month, p.Day);
  p.Hour = static_cast<int>(ms / 3600000);
  p.Minute = static_cast<int>(ms / 60000 % 60);
  p.Second = static_cast<int>(ms / 1000 % 60);
  p.MilliSecond = static_cast<int>(ms % 1000);
  return p;
}

TDateTime EncodeDateTimeParts(const TDateTimeParts& p) {
  if (!ValidParts(p)) throw EConvertError("Invalid argument to date encode");
  double day = static_cast<double>(DaysFromCivil(p.Year, p.Month, p.Day) + kUnixEpochDay);
  double time =
      static_cast<double>(((p.Hour * 60 + p.Minute) * 60 + p.Second) * 1000 + p.MilliSecond) /
      kMsPerDay;
  // Before day 0 the time is subtracted, so day -1 at 06:00 becomes -1.25.
  return day >= 0 ? day + time : day - time;
}

std::string DateTimeToText(TDateTime value) {
  TDateTimeParts p = DecodeDateTimeParts(value);
  std::string text = fmt::format("{:04d}-{:02d}-{:02d}", p.Year, p.Month, p.Day);
  if (p.Hour || p.Minute || p.Second || p.MilliSecond)
    text += fmt::format(" {:02d}:{:02d}:{:02d}", p.Hour, p.Minute, p.Second);
  if (p.MilliSecond) text += fmt::format(".{:03d}", p.MilliSecond);
  return text;
}

bool TryTextToDateTime(std::string_view text, TDateTime& value) {
  std::string trimmed = Trim(text);
  TScanner s{trimmed};
  TDateTimeParts p;
  bool hasDate = trimmed.find('-') != std::string::npos;
  if (hasDate) {
    if (!s.Number(1, 4, p.Year) || !s.Skip('-') || !s.Number(1, 2, p.Month) || !s.Skip('-') ||
        !s.Number(1, 2, p.Day))
      return false;
    if (!s.AtEnd()) {
      if (!s.Skip('T'))
        if (!s.Skip(' ')) return false;
      while (s.Skip(' ')) {}
      if (!ScanTime(s, p)) return false;
    }
  } else if (!ScanTime(s, p)) {
    return false;
  }
  // Leftover text fails here, and checking the parts first keeps EncodeDateTimeParts from
  // throwing, so value stays untouched when the result is false.
  if (!s.AtEnd() || !ValidParts(p)) return false;
  value = EncodeDateTimeParts(p);  // a time alone keeps the parts' day 0
  return true;
}

TDateTime TextToDateTime(std::string_view text) {
  TDateTime value;
  if (!TryTextToDateTime(text, value))
    throw EConvertError("'" + std::string(text) + "' is not a valid date and time");
  return value;
}
