// A text as lines, however an editor ended them: CR, LF and CR LF each end a line.
#pragma once

#include <string>
#include <vector>

namespace plat {

std::vector<std::string> SplitLines(const std::string& text);

}  // namespace plat
