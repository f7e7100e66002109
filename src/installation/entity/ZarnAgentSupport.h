// Small helpers of the unit and network agents: a cleanup that runs on every path, and the
// splitting of the lists units and the server give as text.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

class TKelAttribute;

namespace zarn_agent {

// Runs body, then cleanup, also when body raises; a failure of the cleanup while body's
// failure is on its way is dropped, so that the first failure reaches the caller.
template <class Body, class Cleanup>
void WithCleanup(Body&& body, Cleanup&& cleanup) {
  try {
    body();
  } catch (...) {
    try {
      cleanup();
    } catch (...) {}
    throw;
  }
  cleanup();
}

// Blank-separated words, empty ones skipped: the items of a list parameter (QaldoListItems).
std::vector<std::string> SplitWords(std::string_view text);
// Items separated by commas or blanks; an item in double quotes may hold either.
std::vector<std::string> SplitListItems(std::string_view text);
// A sign (optional) and decimal digits only.
bool IsDecimalItem(std::string_view text);
bool IsHexDigitItem(std::string_view text);
// Every occurrence of from replaced by to, left to right; with ignoreCase the search ignores
// the case of ASCII letters.
std::string ReplaceAllText(std::string text, std::string_view from, std::string_view to,
                           bool ignoreCase);

// Numbers read from a unit. A text that is no number (blank, empty or anything else) or a
// number the unit cannot hold (outside min..max) fails the read with
// EQaldoUnitParameterFormatError naming the parameter and the text: a spoilt value never
// becomes a default. Decimal or the run-time's hexadecimal forms ("$2C"), blanks around.
constexpr int64_t AnyNumberMin = std::numeric_limits<int32_t>::min();
constexpr int64_t AnyNumberMax = std::numeric_limits<int32_t>::max();
int32_t ReadParameterNumber(std::string_view parameter, std::string_view text,
                            int64_t min = AnyNumberMin, int64_t max = AnyNumberMax);
// A blank-separated list, runs of blanks taken as one: an empty text is an empty list, and
// every item is read as above.
std::vector<int32_t> ReadParameterNumbers(std::string_view parameter, std::string_view text,
                                          int64_t min = AnyNumberMin, int64_t max = AnyNumberMax);
// Item index of such a list, def past its end.
int32_t ReadParameterItem(std::string_view parameter, std::string_view text, int index, int32_t def,
                          int64_t min = AnyNumberMin, int64_t max = AnyNumberMax);
// Item index of a list parameter, def past its end.
int32_t ParameterItem(TKelAttribute* list, int index, int32_t def = 0, int64_t min = AnyNumberMin,
                      int64_t max = AnyNumberMax);
// A single number parameter read as above.
int32_t ParameterNumber(TKelAttribute* parameter, int64_t min, int64_t max);
// A byte the unit holds: 0..255.
constexpr int64_t UnitByteMax = 255;
// A number already read (a count, an index, an address) checked against what the model can
// hold before anything is built from it.
int32_t CheckParameterRange(std::string_view parameter, int64_t value, int64_t min, int64_t max);
// An application, group or level number read from a unit: 0..255.
int32_t BusAddress(std::string_view parameter, int64_t value);
// The agent's parameter takes the text the unit sent: the integer, boolean and list kinds
// read it as numbers first (a boolean is 0 or 1; a boolean list holds any integers).
void SetParameterText(TKelAttribute* parameter, const std::string& text);

}  // namespace zarn_agent
