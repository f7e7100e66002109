// A text as lines, however an editor ended them: CR, LF and CR LF each end a line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plat {

std::vector<std::string> SplitLines(const std::string& text);

// The first position at or after from whose byte matches, or npos. Blocks of 32 bytes are
// tested whole, without an exit inside, which the compiler turns into a few vector
// instructions; only the block that holds a match is looked at byte by byte. A project file
// is megabytes of text in which the bytes looked for are rare. The test must combine its
// comparisons with | and &, not || and &&: a branch inside it keeps the block from being
// tested at once.
template <class Matches>
size_t FindByte(std::string_view text, size_t from, Matches matches) {
  constexpr size_t Block = 32;
  for (; from < text.size() && text.size() - from >= Block; from += Block) {
    const char* block = text.data() + from;
    unsigned char found = 0;  // a bool here would not be vectorised
    for (size_t i = 0; i < Block; ++i) found |= matches(static_cast<unsigned char>(block[i]));
    if (found) break;
  }
  for (; from < text.size(); ++from)
    if (matches(static_cast<unsigned char>(text[from]))) return from;
  return std::string_view::npos;
}

// The first CR or LF at or after from, or npos.
inline size_t FindLineBreak(std::string_view text, size_t from = 0) {
  return FindByte(text, from, [](unsigned char c) { return (c == '\r') | (c == '\n'); });
}

}  // namespace plat
