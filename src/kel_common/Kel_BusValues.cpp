/*
 * Converts unit byte values to percentages, lux, timeouts, names and version texts, and back. The
 * functions hold no state, and most come in pairs whose rounding is matched, so changing one
 * direction means checking the other. The lux functions clamp what is out of range, while the
 * level functions do not.
 */
#include "kel_common/Kel_BusValues.h"

#include <cmath>

#include "kel_common/Kel_CharClass.h"
#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_Maths.h"
#include "kel_common/Kel_Strings.h"

using kel::CheckedAdd;
using kel::CheckedMul;
using kel::CheckedSub;

// Truncates: 50 gives 12750 / 100 = 127.
int PercentToLevel(int percent) { return CheckedMul(percent, 255) / 100; }

// The added 200 makes up for that truncation: 127 gives 12900 / 255 = 50, where 12700 / 255 would
// give 49.
int LevelToPercent(int level) { return CheckedAdd(CheckedMul(level, 100), 200) / 255; }

int LevelToExactPercent(int level) {
  int percent = LevelToPercent(level);
  // Level 128 also gives 50 percent, but 50 converts back to 127, so the result is -1.
  return PercentToLevel(percent) == level ? percent : -1;
}

std::string FormatBusValue(int value, bool withPercent) {
  // "%3.3d": at least three digits, the sign before them.
  std::string digits = std::to_string(value < 0 ? -static_cast<int64_t>(value) : value);
  // Zeros go in before the sign is added, so -7 becomes "-007".
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  std::string text = (value < 0 ? "-" : "") + digits;
  if (withPercent) {
    int percent = LevelToExactPercent(value);
    if (percent >= 0) text += " (" + std::to_string(percent) + "%)";
  }
  return text;
}

int LuxCodeToLux(int code) {
  if (code < 0) return 0;
  if (code > 255) return 4080;
  if (code <= 127) return code * 10;
  // Joins the lower range one step of 20 on: code 128 gives 77 * 20 = 1540, and code 255 gives
  // 4080.
  return (code - 51) * 20;
}

int LuxToLuxCode(int lux) {
  if (lux < 0) return 0;
  if (lux > 4080) return 255;
  if (lux <= 1270) return lux / 10;
  // Values between code 127 (1270 lux) and code 128 (1540 lux) stay at the lower code.
  if (lux <= 1539) return 127;
  return lux / 20 + 51;
}

int LuxCodeToLuxX18_5(int code) {
  if (code < 0) return 0;
  if (code > 255) return 4717;
  return kel::Trunc(code * 18.5);
}

int LuxToLuxCodeX18_5(double lux) {
  if (lux < 0) return 0;
  if (lux > 4717.5) return 255;
  // Rounding up undoes the truncation of the other direction: code 3 gives 55 lux, and 55 / 18.5 =
  // 2.97 gives 3 again.
  return static_cast<int>(std::ceil(lux / 18.5));
}

int LuxCodeToLuxX10(int code) {
  if (code < 0) return 0;
  if (code > 255) return 2550;
  return code * 10;
}

namespace {
// Ceiling of a / b for a >= 0, b > 0.
int CeilDiv(int a, int b) { return a / b + (a % b != 0 ? 1 : 0); }
}  // namespace

int LuxToLuxCodeX10(int lux) {
  if (lux < 0) return 0;
  if (lux > 2550) return 255;
  return CeilDiv(lux, 10);
}

int LuxCodeToLuxScaled(int code, int factor) {
  if (factor < 1) factor = 1;
  if (code < 0) return 0;
  if (code > 255) code = 255;
  return CheckedMul(code, factor);
}

int LuxToLuxCodeScaled(int lux, int factor) {
  if (factor < 1) factor = 1;
  if (lux < 0) return 0;
  // The product is taken in 64 bits because 255 times a large factor would not fit an int.
  if (static_cast<int64_t>(lux) > 255LL * factor) return 255;
  return CeilDiv(lux, factor);
}

int WirelessTimeoutFromCode(int code) {
  // The two branches meet at 5: code 60 gives 4.9, rounded to 5, and code 61 gives 0 + 5.
  if (code <= 60) return kel::Round(code * 16.384 / 200);
  return CheckedAdd(kel::Round((code - 61.0) * 16.384 / 500), 5);
}

int WirelessTimeoutToCode(int timeout) {
  if (timeout <= 5) return kel::Round(timeout * 200 / 16.384);
  return CheckedAdd(kel::Round((timeout - 5.0) * 500 / 16.384), 61);
}

bool IsTagNameChar(char32_t c) {
  if (c > 0xFF) {
    // Upper-case letters of the Western European code page beyond Latin-1.
    return c == 0x0160 || c == 0x0152 || c == 0x017D || c == 0x0178;
  }
  if (CharClassOf(c) & (ccUpper | ccDigit)) return true;
  return (c >= 33 && c <= 47) || c == 58 || c == 59 || c == 61 || c == 63 || c == 64 ||
         (c >= 91 && c <= 96);
}

std::string MakeTagName(std::string_view text) {
  std::string name;
  size_t count = 0;
  for (size_t pos = 0; pos < text.size() && count < 8;) {
    char32_t c = kel::NextChar(text, pos);
    // Only a to z are folded. "Hall <2> lamp" becomes "HALL2LAM": blanks and angle brackets are
    // dropped without counting towards the eight.
    if (c >= 'a' && c <= 'z') c -= 32;
    if (!IsTagNameChar(c)) continue;
    kel::AppendChar(name, c);
    ++count;
  }
  return name;
}

std::string PrintableText(std::string_view text, bool stopAtFF) {
  std::string result;
  for (size_t pos = 0; pos < text.size();) {
    char32_t c = kel::NextChar(text, pos);
    if (stopAtFF && c == 0xFF) break;
    if (c >= 32 && c <= 127) result += static_cast<char>(c);
  }
  auto b = result.find_first_not_of(' ');
  // Without this return a text of blanks alone would make substr throw.
  if (b == std::string::npos) return {};
  auto e = result.find_last_not_of(' ');
  return result.substr(b, e - b + 1);
}

std::string VersionWordToText(uint32_t word) {
  return std::to_string(word >> 12) + "." + std::to_string(word & 4095);
}

int VersionTextToWord(std::string_view text) {
  auto dot = text.find('.');
  if (dot == std::string_view::npos)
    throw EConvertError("'" + std::string(text) + "' is not a valid version");
  int major = StrToInt(text.substr(0, dot));
  // A second full stop stays in this part, so "1.4.50" fails as a number; "1.4" gives 4096 + 4 =
  // 4100.
  int minor = StrToInt(text.substr(dot + 1, 255));
  return CheckedAdd(CheckedMul(major, 4096), minor);
}
