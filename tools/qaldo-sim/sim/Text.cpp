/*
 * Turns raw text into words, numbers, base64 and escaped XML, and back where a reverse exists. The
 * functions keep no state between calls: they read a string_view and return strings of their own,
 * so a result outlives its input. Parsers that can fail return nullopt instead of a partial
 * result, while the plain splitters accept any input. Blanks in the word functions mean the space
 * character alone, whereas trimming goes by isspace.
 */
#include "sim/Text.h"

#include <cctype>
#include <charconv>

namespace sim {

std::string Lower(std::string_view s) {
  std::string r(s);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char above 0x7F may have.
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

bool IEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

std::vector<std::string> SplitWords(std::string_view s) {
  std::vector<std::string> r;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    size_t b = i;
    while (i < s.size() && s[i] != ' ') ++i;
    // Blanks at the end of the text leave i equal to b, and this test keeps them from adding an
    // empty word.
    if (i > b) r.emplace_back(s.substr(b, i - b));
  }
  return r;
}

// With skipEmpty false there is one part more than there are separators: "a,,b" gives "a", "" and
// "b", and an empty text gives one empty part. With skipEmpty true these give "a", "b" and
// nothing.
std::vector<std::string> Split(std::string_view s, char sep, bool skipEmpty) {
  std::vector<std::string> r;
  size_t b = 0;
  for (;;) {
    size_t e = s.find(sep, b);
    std::string_view part =
        s.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b);
    if (!part.empty() || !skipEmpty) r.emplace_back(part);
    if (e == std::string_view::npos) break;
    b = e + 1;
  }
  return r;
}

// A quote opens a quoted word only at the start of a word; inside an unquoted word it is an
// ordinary character. The closing quote ends the word even without a blank after it, so "a b"c
// gives two words, and "" gives an empty one.
std::optional<std::vector<std::string>> SplitQuoted(std::string_view s) {
  std::vector<std::string> r;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    if (i >= s.size()) break;
    if (s[i] == '"') {
      size_t e = s.find('"', i + 1);
      if (e == std::string_view::npos) return std::nullopt;
      r.emplace_back(s.substr(i + 1, e - i - 1));
      i = e + 1;
    } else {
      size_t b = i;
      while (i < s.size() && s[i] != ' ') ++i;
      r.emplace_back(s.substr(b, i - b));
    }
  }
  return r;
}

// Only the blanks before the rest are dropped; those inside and after it stay, so "say  a  b "
// with count 1 gives "a  b ".
std::string RestAfterWords(std::string_view s, size_t count) {
  size_t i = 0;
  for (size_t w = 0; w < count; ++w) {
    while (i < s.size() && s[i] == ' ') ++i;
    if (i >= s.size()) return {};
    while (i < s.size() && s[i] != ' ') ++i;
  }
  while (i < s.size() && s[i] == ' ') ++i;
  return std::string(s.substr(i));
}

std::optional<long> ToInt(std::string_view s) {
  long v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be the number: from_chars takes a leading minus but no plus or blank,
  // stops at the first other character ("12x" leaves p short of the end) and reports overflow
  // through ec.
  if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

bool IsDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

namespace {
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string r;
  r.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
    r += kAlphabet[(v >> 18) & 63];
    r += kAlphabet[(v >> 12) & 63];
    r += kAlphabet[(v >> 6) & 63];
    r += kAlphabet[v & 63];
  }
  if (i < bytes.size()) {
    // One or two bytes are left, placed at the top of the 24 bits with zeros below. The single
    // byte 0x41 gives sextets 16 and 16, hence "QQ==".
    uint32_t v = uint8_t(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= uint8_t(bytes[i + 1]) << 8;
    r += kAlphabet[(v >> 18) & 63];
    r += kAlphabet[(v >> 12) & 63];
    r += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    r += '=';
  }
  return r;
}

std::optional<std::string> Base64Decode(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  for (char c : text)
    if (c != ' ' && c != '\r' && c != '\n' && c != '\t') clean += c;
  // Counted after the blanks are gone, so line breaks may fall anywhere, even within a group of
  // four.
  if (clean.size() % 4 != 0) return std::nullopt;
  std::string r;
  r.reserve(clean.size() / 4 * 3);
  for (size_t i = 0; i < clean.size(); i += 4) {
    bool last = i + 4 == clean.size();
    int pad = 0;
    uint32_t v = 0;
    for (size_t k = 0; k < 4; ++k) {
      char c = clean[i + k];
      int s;
      // Padding is accepted only in the last two places of the last group; elsewhere '=' reaches
      // Sextet, which refuses it.
      if (c == '=' && last && k >= 2) {
        ++pad;
        s = 0;
      } else {
        if (pad) return std::nullopt;  // data after padding
        s = Sextet(c);
        if (s < 0) return std::nullopt;
      }
      v = (v << 6) | uint32_t(s);
    }
    r += char((v >> 16) & 0xFF);
    // Each '=' stands for one byte less: "QQ==" has pad 2 and yields only the top byte, 0x41.
    if (pad < 2) r += char((v >> 8) & 0xFF);
    if (pad < 1) r += char(v & 0xFF);
  }
  return r;
}

std::string XmlEscape(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  AppendXmlEscaped(r, s);
  return r;
}

// Appends to r without clearing it, so a document can be built up in one string. One pass over s
// means the '&' of an added entity is not escaped again. Apostrophes are copied as they are.
void AppendXmlEscaped(std::string& r, std::string_view s) {
  for (char c : s) {
    switch (c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '"': r += "&quot;"; break;
      default: r += c;
    }
  }
}

}  // namespace sim
