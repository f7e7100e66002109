// Names that the platform compares without regard to case (registry keys and values,
// registered message names) are compared through their folded form.
#pragma once

#include <string>

namespace plat {

// Lower case for every letter of UTF-8 text that has one (Ä, Œ, Š, Α alike), whatever the
// user's locale; bytes that are no UTF-8 as they are.
std::string FoldCase(const std::string& s);

}  // namespace plat
