#include "platform/CaseFold.h"

#include <locale.h>
#include <wctype.h>

#include <cstdint>

#include "platform/Utf8.h"

namespace plat {

namespace {

// The lower-case letters of the whole of Unicode, whatever locale the user runs: the C
// library's UTF-8 locale without any language's rules. Null where the C library has none.
locale_t UnicodeCase() {
  static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return unicode;
}

char32_t LowerOf(char32_t c) {
  if (locale_t unicode = UnicodeCase())
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), unicode));
  // Without it, the Latin-1 capitals U+00C0..U+00DE but the multiplication sign.
  return c >= 0xC0 && c <= 0xDE && c != 0xD7 ? c + 0x20 : c;
}

// The character that starts at pos and its length in bytes; length 0 for a byte that starts
// no well-formed UTF-8 sequence.
char32_t Decode(const std::string& s, size_t pos, size_t& length) {
  const auto byte = [&s](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(pos);
  length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (lead >= 0xF5) length = 0;
  if (length == 0 || pos + length > s.size()) {
    length = 0;
    return 0;
  }
  char32_t c = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) {
      length = 0;
      return 0;
    }
    c = (c << 6) | (byte(pos + i) & 0x3F);
  }
  static constexpr char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < Least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) length = 0;
  return c;
}

}  // namespace

std::string FoldCase(const std::string& s) {
  std::string r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      r += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      ++i;
      continue;
    }
    size_t length = 0;
    const char32_t decoded = Decode(s, i, length);
    if (length == 0) {
      r += s[i++];  // not UTF-8: kept as it is
      continue;
    }
    AppendUtf8(r, LowerOf(decoded));
    i += length;
  }
  return r;
}

}  // namespace plat
