/*
 * Cuts a text at a separator into its parts, and reads a number with 0 as the answer for text that
 * is none.
 */
#include "kel_common/Kel_SplitToArray.h"

#include "kel_common/Kel_Strings.h"

std::vector<std::string> SplitToArray(std::string_view text, std::string_view separator) {
  std::vector<std::string> parts;
  // An empty separator is found at every position without moving start on, so the loop below would
  // not end.
  if (separator.empty()) {
    if (!text.empty()) parts.emplace_back(text);
    return parts;
  }
  size_t start = 0;
  for (auto p = text.find(separator); p != std::string_view::npos;
       p = text.find(separator, start)) {
    parts.emplace_back(text.substr(start, p - start));
    start = p + separator.size();
  }
  if (start < text.size()) parts.emplace_back(text.substr(start));
  return parts;
}

double DotTextToFloat(std::string_view text) { return DotTextToFloatDef(text, 0); }
