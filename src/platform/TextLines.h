// A text as lines, however an editor ended them: CR, LF and CR LF each end a line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plat {

std::vector<std::string> SplitLines(const std::string& text);

// The first CR or LF at or after from, or npos. Unlike find_first_of, which looks each
// character up in its set with a call of its own, it keeps up with the writing of long texts.
size_t FindLineBreak(std::string_view text, size_t from = 0);

}  // namespace plat
