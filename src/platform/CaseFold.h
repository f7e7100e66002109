// Names that the platform compares without regard to case (registry keys and values,
// registered message names) are compared through their folded form.
#pragma once

#include <string>

namespace plat {

// Lower case for ASCII letters and the Latin-1 letters of UTF-8 text; other bytes as they are.
std::string FoldCase(const std::string& s);

}  // namespace plat
