// Small helpers of the unit and network agents: a cleanup that runs on every path, and the
// splitting of the lists units and the server give as text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

// Blank-separated words, empty ones skipped.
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

}  // namespace zarn_agent
