/*
 * Cuts text at its line breaks; a final break adds no empty line.
 */
#include "platform/TextLines.h"

namespace plat {

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = FindLineBreak(text, start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
    // In "a\r\nb" end is 1, so start becomes 3, not 2.
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++start;
  }
  return lines;
}

}  // namespace plat
