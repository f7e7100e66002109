// The UTF-8 form of a character, which every text of the program is in.
#pragma once

#include <string>

namespace plat {

// Appends the one to four bytes of a code point to text.
void AppendUtf8(std::string& text, char32_t c);

}  // namespace plat
