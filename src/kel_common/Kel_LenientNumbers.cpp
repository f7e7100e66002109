/*
 * Filters a text down to digits and one full stop, then lets from_chars convert it; the integer
 * form cuts and clamps that result.
 */
#include "kel_common/Kel_LenientNumbers.h"

#include <charconv>
#include <cmath>
#include <system_error>
#include <limits>

double LenientTextToNumber(const std::string& text, bool commaSeparates) {
  bool negative = false;
  std::string kept;
  size_t lastSeparator = std::string::npos;
  for (char c : text) {
    if (c == '-') {
      negative = true;
    } else if (c >= '0' && c <= '9') {
      kept += c;
    } else if (c == '.' || (c == ',' && commaSeparates)) {
      // Counts kept digits, not text positions: "1,234.5" keeps "12345" with the last separator at
      // 4, giving "1234.5".
      lastSeparator = kept.size();
    }
  }
  // Only the last separator stays; an empty side reads as 0.
  if (lastSeparator != std::string::npos) kept.insert(lastSeparator, ".");
  if (kept.empty() || kept == ".") return 0;
  if (kept.front() == '.') kept.insert(0, "0");
  if (kept.back() == '.') kept += '0';
  double value = 0;
  auto r = std::from_chars(kept.data(), kept.data() + kept.size(), value);
  // from_chars leaves value untouched here, so the digits decide: a nonzero one before the point
  // means too large, giving infinity; otherwise the result is 0.
  if (r.ec == std::errc::result_out_of_range) {
    // Too large, or a fraction too small to hold.
    size_t point = kept.find('.');
    std::string whole = kept.substr(0, point);
    value = whole.find_first_not_of('0') != std::string::npos ? HUGE_VAL : 0;
  }
  return negative ? -value : value;
}

int32_t LenientTextToInteger(const std::string& text) {
  double v = std::trunc(LenientTextToNumber(text));
  // Clamped before the cast, which is undefined outside the int32 range; infinity ends here too.
  if (v >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  if (v <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}
