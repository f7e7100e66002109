#include "kel_common/Kel_CharClass.h"

#include <array>

#include "platform/Utf8.h"

namespace {

// The classes of the Western European code page, built once: a table lookup keeps the
// hexadecimal test cheap in the parsers that call it per character.
constexpr std::array<uint16_t, 256> BuildTable() {
  std::array<uint16_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    uint16_t f = 0;
    if (c < 32 || c == 127 || (c >= 128 && c < 160)) f |= ccControl;
    if (c == ' ' || c == '\t' || c == 160) f |= ccBlank;
    if (c == ' ' || (c >= 9 && c <= 13) || c == 160) f |= ccSpace;
    if (c >= '0' && c <= '9') f |= ccDigit | ccHexDigit;
    if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) f |= ccHexDigit;
    bool upper = (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
    bool lower = (c >= 'a' && c <= 'z') || (c >= 0xDF && c <= 0xFF && c != 0xF7) || c == 0xAA ||
                 c == 0xB5 || c == 0xBA;
    if (upper) f |= ccUpper | ccAlpha;
    if (lower) f |= ccLower | ccAlpha;
    bool printable = (c > 32 && c < 127) || (c > 160);
    if (printable && !(f & (ccAlpha | ccDigit))) f |= ccPunct;
    t[static_cast<size_t>(c)] = f;
  }
  return t;
}

constexpr std::array<uint16_t, 256> CharClasses = BuildTable();

}  // namespace

uint16_t CharClassOf(char32_t c) { return c < 256 ? CharClasses[c] : 0; }

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

bool IsHexDigitChar(char c) { return CharClasses[static_cast<unsigned char>(c)] & ccHexDigit; }

bool IsHexDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!IsHexDigitChar(c)) return false;
  return true;
}

namespace kel {

char32_t NextChar(std::string_view text, size_t& pos) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char b = byte(pos);
  size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (len <= 1 || pos + len > text.size()) {
    ++pos;
    return b;
  }
  char32_t c = b & (0x7F >> len);
  for (size_t i = 1; i < len; ++i) {
    unsigned char cont = byte(pos + i);
    if ((cont & 0xC0) != 0x80) {
      ++pos;
      return b;
    }
    c = (c << 6) | (cont & 0x3F);
  }
  // Overlong forms and surrogates are not characters: keep the lead byte as it is.
  static constexpr char32_t MinOf[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < MinOf[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++pos;
    return b;
  }
  pos += len;
  return c;
}

void AppendChar(std::string& text, char32_t c) { plat::AppendUtf8(text, c); }

size_t CharCount(std::string_view text) {
  size_t n = 0;
  for (size_t pos = 0; pos < text.size(); ++n) NextChar(text, pos);
  return n;
}

size_t ByteLengthOfChars(std::string_view text, size_t n) {
  size_t pos = 0;
  for (size_t i = 0; i < n && pos < text.size(); ++i) NextChar(text, pos);
  return pos;
}

// Windows-1252 in 0x80..0x9F; its five holes are the Latin-1 controls of those bytes, so that
// every byte reads as a character and every such character writes back as its byte.
static const char32_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

uint8_t AnsiCodeOf(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<uint8_t>(c);
  for (int i = 0; i < 32; ++i)
    if (Cp1252High[i] == c) return static_cast<uint8_t>(0x80 + i);
  return '?';
}

char32_t CharOfAnsiCode(uint8_t code) {
  return code >= 0x80 && code < 0xA0 ? Cp1252High[code - 0x80] : code;
}

std::string AnsiText(std::string_view text, size_t maxChars) {
  std::string bytes;
  for (size_t pos = 0; pos < text.size() && bytes.size() < maxChars;)
    bytes.push_back(static_cast<char>(AnsiCodeOf(NextChar(text, pos))));
  return bytes;
}

}  // namespace kel
