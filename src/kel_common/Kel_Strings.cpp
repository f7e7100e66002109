/*
 * Turns text into numbers and back, compares texts, and cuts, joins and renames them, working on
 * bytes except where a count of characters goes through the kel helpers. The Try readers hold the
 * parsing rules and leave their output untouched on failure; the other readers wrap them with an
 * exception or a default. SplitOff and SplitOffAtAnyChar consume the text they are given from the
 * front, and the list splitting, the version comparison, the token search and the stripping of
 * enclosed text are loops or single steps over them. The bracket functions at the end share
 * BracketPair, so they agree on where the number of a name stands. Nothing here keeps state
 * between calls.
 */
#include "kel_common/Kel_Strings.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>
#include <unordered_set>

#include "kel_common/Kel_CharClass.h"
#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_Maths.h"
#include "platform/CaseFold.h"

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Up to 32 bits of hexadecimal digits; leading zeros do not count against the limit.
bool ReadHex(std::string_view digits, uint32_t& value) {
  if (digits.empty()) return false;
  uint64_t v = 0;
  for (char c : digits) {
    int h = HexValue(c);
    if (h < 0) return false;
    v = v * 16 + static_cast<uint64_t>(h);
    // Checked after each digit, so v stays far below the 64-bit limit however long the text is.
    if (v > 0xFFFFFFFFull) return false;
  }
  value = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

// Leading blanks, one sign, then decimal digits or hexadecimal ones after $, x or 0x. A trailing
// blank is refused, as it is no digit.
bool TryStrToInt(std::string_view text, int& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::string_view rest = text.substr(i);
  if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')) {
    rest.remove_prefix(1);
  } else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    rest.remove_prefix(2);
  } else {
    if (rest.empty()) return false;
    int64_t v = 0;
    for (char c : rest) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
      // One more than the largest int is let through here because -2147483648 is valid; the test
      // after the sign is applied refuses it as a positive number.
      if (v > 2147483648LL) return false;
    }
    if (negative) v = -v;
    if (v > std::numeric_limits<int>::max()) return false;
    value = static_cast<int>(v);
    return true;
  }
  uint32_t u;
  if (!ReadHex(rest, u)) return false;
  // Hexadecimal digits give a bit pattern, so "$FFFFFFFF" is -1, and so is "-$1". Negating while
  // unsigned wraps by definition, where a signed negation could overflow.
  if (negative) u = 0u - u;
  value = static_cast<int>(u);
  return true;
}

int StrToInt(std::string_view text) {
  int v;
  if (!TryStrToInt(text, v))
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  return v;
}

int StrToIntDef(std::string_view text, int def) {
  int v;
  return TryStrToInt(text, v) ? v : def;
}

// Checks the form by hand first and leaves only the conversion to from_chars, which by itself
// would also take "inf", "nan" and a second minus sign. Blanks on both sides are allowed, unlike
// in TryStrToInt.
bool TryStrToFloat(std::string_view text, double& value) {
  std::string_view s = text;
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  bool negative = false;
  // The sign is taken off here because from_chars does not accept a leading plus.
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  // Digits with at most one full stop, then an optional exponent; nothing else.
  size_t i = 0, digits = 0;
  while (i < s.size() && IsDigitChar(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigitChar(s[i])) ++i, ++digits;
  }
  // At least one digit is needed on either side of the full stop: "5." and ".5" pass, "." does
  // not.
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < s.size() && IsDigitChar(s[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != s.size()) return false;
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // A number out of the range of a double, such as "1e999", fails here and is not turned into
  // infinity.
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return false;
  value = negative ? -v : v;
  return true;
}

double StrToFloatDef(std::string_view text, double def) {
  double v;
  return TryStrToFloat(text, v) ? v : def;
}

// Our decimal separator is the full stop already, so the dot text needs no translation.
double DotTextToFloatDef(std::string_view text, double def) { return StrToFloatDef(text, def); }

namespace {

// The general format of the significant digits of a value (no full stop, no sign) whose first
// digit stands at the power exponent of ten: fixed notation while the exponent lies in -4..14,
// else "d.dddE<exponent>" without a plus sign or leading zeros, trailing zeros dropped.
std::string GeneralDotText(bool negative, std::string_view digits, int exponent) {
  while (digits.size() > 1 && digits.back() == '0') digits.remove_suffix(1);
  std::string text = negative ? "-" : "";
  // With digits "125", exponent 15 gives "1.25E15" and exponent -7 gives "1.25E-7".
  if (exponent < -4 || exponent >= 15) {
    text += digits[0];
    if (digits.size() > 1) text.append(".").append(digits.substr(1));
    return text + "E" + std::to_string(exponent);
  }
  // One zero fewer than the size of the exponent follows the full stop: digits "125" at exponent
  // -2 give "0.0125".
  if (exponent < 0) return text.append("0.").append(size_t(-exponent - 1), '0').append(digits);
  // The digits that belong before the full stop: for "125", exponent 1 gives "12.5", and exponent
  // 3 needs four, so a zero is added for "1250".
  size_t whole = static_cast<size_t>(exponent) + 1;
  if (digits.size() <= whole) return text.append(digits).append(whole - digits.size(), '0');
  return text.append(digits.substr(0, whole)).append(".").append(digits.substr(whole));
}

// The value in scientific notation by to_chars ("-1.25e-07"), taken apart for GeneralDotText;
// precision < 0 asks for the shortest digits that read back to the same value.
std::string DotText(double value, int precision) {
  char buffer[64];
  auto result = precision < 0 ? std::to_chars(buffer, buffer + sizeof buffer, value,
                                              std::chars_format::scientific)
                              : std::to_chars(buffer, buffer + sizeof buffer, value,
                                              std::chars_format::scientific, precision);
  std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
  bool negative = text[0] == '-';
  if (negative) text.remove_prefix(1);
  size_t e = text.find('e');
  std::string digits;
  for (char ch : text.substr(0, e))
    if (ch != '.') digits += ch;
  int exponent = 0;
  std::string_view exp = text.substr(e + 1);
  // from_chars would stop at a plus sign and leave the exponent at 0; a minus sign and leading
  // zeros it reads itself.
  if (exp[0] == '+') exp.remove_prefix(1);
  std::from_chars(exp.data(), exp.data() + exp.size(), exponent);
  return GeneralDotText(negative, digits, exponent);
}

}  // namespace

std::string FloatToDotText(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  // Negative zero equals 0 too and loses its sign here; FloatToExactDotText keeps it.
  if (value == 0) return "0";
  // Fourteen digits after the first make fifteen significant ones, which hides binary rounding:
  // 0.1 + 0.2 gives "0.3", where FloatToExactDotText gives "0.30000000000000004".
  return DotText(value, 14);
}

std::string FloatToExactDotText(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0) return std::signbit(value) ? "-0" : "0";
  return DotText(value, -1);
}

std::string UpperCase(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = UpCaseChar(c);
  return s;
}

// Changes the letters A to Z only; the bytes of other UTF-8 characters pass through as they are.
std::string LowerCase(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The result is a zero-based byte position in the whole text, not counted from the start of the
// search.
size_t FindNoCase(std::string_view text, std::string_view needle, size_t from) {
  if (from > text.size()) return std::string::npos;
  auto it = std::search(text.begin() + from, text.end(), needle.begin(), needle.end(),
                        [](char a, char b) { return UpCaseChar(a) == UpCaseChar(b); });
  // An empty needle matches where the search starts, even at the very end of the text, so reaching
  // the end means "not found" only for a needle with content.
  return it == text.end() && !needle.empty() ? std::string::npos
                                             : static_cast<size_t>(it - text.begin());
}

// Orders byte by byte without regard to the locale; when one text is the beginning of the other,
// the shorter comes first.
int CompareText(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Compared as unsigned, so that bytes above 127 sort after the ASCII ones whether or not char
    // is signed.
    auto ca = static_cast<unsigned char>(UpCaseChar(a[i]));
    auto cb = static_cast<unsigned char>(UpCaseChar(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Folds the case of both texts, then orders them by the collation of the current C locale, so the
// order can differ from CompareText and from one locale to another.
int AnsiCompareText(std::string_view a, std::string_view b) {
  const std::string foldedA = plat::FoldCase(std::string(a));
  const std::string foldedB = plat::FoldCase(std::string(b));
  const int c = std::strcoll(foldedA.c_str(), foldedB.c_str());
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareText(a, b) == 0;
}

// Drops every byte up to the blank at both ends. The cast keeps bytes above 127, parts of UTF-8
// characters, from counting as negative and being cut.
std::string Trim(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  return std::string(text.substr(b, e - b));
}

void TrimInPlace(std::string& text) {
  size_t end = text.size();
  while (end > 0 && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  // The end is cut before the front, so that the erase below has no trailing blanks to move.
  text.resize(end);
  size_t begin = 0;
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  text.erase(0, begin);
}

// Uses the low eight bits only: -1 and 511 both give "0xFF".
std::string ByteToHexText(int value) { return fmt::format("0x{:02X}", value & 0xFF); }

std::string LeftStr(std::string_view text, int n) {
  if (n <= 0) return {};
  return std::string(text.substr(0, kel::ByteLengthOfChars(text, static_cast<size_t>(n))));
}

// The position counts bytes from 1; anything below 1 takes the whole text, and one past the end
// gives an empty text.
std::string CopyFrom(std::string_view text, int position) {
  if (position < 1) position = 1;
  if (static_cast<size_t>(position) > text.size()) return {};
  return std::string(text.substr(static_cast<size_t>(position) - 1));
}

// Positions count from 1, so that 0 can mean "not found"; BracketPair relies on this.
int LastPos(std::string_view needle, std::string_view text) {
  if (needle.empty() || needle.size() > text.size()) return 0;
  auto p = text.rfind(needle);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

int FirstPosOfAnyChar(std::string_view chars, std::string_view text) {
  auto p = text.find_first_of(chars);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

// Takes the first part off the front of text and leaves what follows its delimiter. Delimiters
// before the part are skipped: ",,a,,b" cut at "," gives "a" and leaves ",b", and the next call
// gives "b" and leaves nothing.
std::string SplitOff(std::string& text, std::string_view delimiter) {
  std::string head;
  // An empty delimiter matches everywhere, so the skipping loop below would not end; the whole
  // text is the part instead.
  if (delimiter.empty()) {
    head.swap(text);
    return head;
  }
  size_t start = 0;
  while (text.compare(start, delimiter.size(), delimiter) == 0) start += delimiter.size();
  auto p = text.find(delimiter, start);
  if (p == std::string::npos) {
    head = text.substr(start);
    text.clear();
  } else {
    head = text.substr(start, p - start);
    text.erase(0, p + delimiter.size());
  }
  return head;
}

// Works as SplitOff does, but each byte of chars is a delimiter by itself. With no chars the whole
// text is taken.
std::string SplitOffAtAnyChar(std::string& text, std::string_view chars) {
  std::string head;
  size_t start = 0;
  while (start < text.size() && chars.find(text[start]) != std::string_view::npos) ++start;
  auto p = chars.empty() ? std::string::npos : text.find_first_of(chars, start);
  if (p == std::string::npos) {
    head = text.substr(start);
    text.clear();
  } else {
    head = text.substr(start, p - start);
    text.erase(0, p + 1);
  }
  return head;
}

std::string SplitOffCount(std::string& text, int n) {
  std::string head = LeftStr(text, n);
  // The head is the unchanged beginning of the text, so its size in bytes is what must go,
  // whatever n was in characters.
  text.erase(0, head.size());
  return head;
}

// The text is taken by value because SplitOff eats it up. Each call removes at least one byte from
// a text that is not empty, so the loop ends.
void SplitToList(std::string text, TStringArray& list, std::string_view delimiter) {
  list.clear();
  while (!text.empty()) list.push_back(SplitOff(text, delimiter));
}

namespace {

// The zero byte does not count, which is why ListToCommaText tests for it separately. Bytes above
// 127 do not count either, whether char is signed or not.
bool IsBlankOrControl(char c) { return c > 0 && static_cast<unsigned char>(c) <= ' '; }

}  // namespace

std::string ListToCommaText(const TStringArray& list) {
  // A list of one empty item must differ from an empty list, which gives an empty text.
  if (list.size() == 1 && list[0].empty()) return "\"\"";
  std::string text;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i > 0) text += ',';
    const std::string& item = list[i];
    // An item is quoted when it holds something CommaTextToList would read as an end or a quote. A
    // quote inside is doubled: the items a b and x"y become "a b","x""y".
    const bool quote = std::any_of(item.begin(), item.end(), [](char c) {
      return c == '\0' || IsBlankOrControl(c) || c == '"' || c == ',';
    });
    if (!quote) {
      text += item;
      continue;
    }
    text += '"';
    for (char c : item) {
      if (c == '"') text += '"';
      text += c;
    }
    text += '"';
  }
  return text;
}

// Reads what ListToCommaText writes, and also takes blanks alone as separators: the text a b, c
// gives three items. A quoted item without its closing quote runs to the end of the text.
TStringArray CommaTextToList(std::string_view text) {
  TStringArray list;
  size_t p = 0;
  auto skipBlanks = [&] {
    while (p < text.size() && IsBlankOrControl(text[p])) ++p;
  };
  skipBlanks();
  while (p < text.size()) {
    std::string item;
    if (text[p] == '"') {
      for (++p; p < text.size(); ++p) {
        if (text[p] == '"') {
          // Two quotes in a row stand for one quote within the item; a single one closes it.
          if (p + 1 < text.size() && text[p + 1] == '"') {
            item += '"';
            ++p;
            continue;
          }
          ++p;
          break;
        }
        item += text[p];
      }
    } else {
      while (p < text.size() && !IsBlankOrControl(text[p]) && text[p] != ',') item += text[p++];
    }
    list.push_back(item);
    skipBlanks();
    if (p < text.size() && text[p] == ',') {
      // A comma as the last character is followed by one more, empty item, so "a," gives "a" and
      // "" and a list ending in an empty item survives the round trip.
      if (p + 1 == text.size()) list.emplace_back();
      ++p;
      skipBlanks();
    }
  }
  return list;
}

// Compares part by part and stops at the first difference. The texts are taken by value because
// they are consumed on the way.
int CompareDelimited(std::string a, std::string b, std::string_view delimiters,
                     const TTextCompare& compare) {
  for (;;) {
    std::string headA = SplitOffAtAnyChar(a, delimiters);
    std::string headB = SplitOffAtAnyChar(b, delimiters);
    int r = compare(headA, headB);
    if (r != 0) return r;
    // Goes on until both are used up; the shorter text gives empty parts meanwhile, and compare
    // decides what these are worth.
    if (a.empty() && b.empty()) return 0;
  }
}

// The difference is kept within the integer range so that far-apart numbers still compare.
int CompareAsIntegers(const std::string& a, const std::string& b) {
  // Text that is no integer counts as 0, and so does the empty part of a shorter version. The
  // subtraction is done in 64 bits, as two far-apart ints can differ by more than an int holds.
  int64_t d = static_cast<int64_t>(StrToIntDef(a, 0)) - StrToIntDef(b, 0);
  if (d > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (d < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(d);
}

// Parts compare as numbers, so "1.10" comes after "1.9", and "1.2" equals "1.2.0" because the part
// it lacks counts as 0.
int CompareVersionTexts(const std::string& a, const std::string& b) {
  return CompareDelimited(a, b, ".", CompareAsIntegers);
}

std::string TokenAfter(std::string_view text, std::string_view marker,
                       std::string_view delimiters) {
  auto p = text.find(marker);
  if (p == std::string_view::npos) return {};
  std::string rest(text.substr(p + marker.size()));
  // Delimiters right after the marker are skipped: in "id: 42;" with marker "id:" and delimiters "
  // ;" the token is "42".
  return SplitOffAtAnyChar(rest, delimiters);
}

// Reads the digits that touch the first occurrence of the marker: "12 of 30px" with "px" gives 30.
// It gives 0 when the marker is absent or no digit stands before it.
int NumberBefore(std::string_view text, std::string_view marker) {
  auto p = text.find(marker);
  if (p == std::string_view::npos) return 0;
  size_t b = p;
  while (b > 0 && IsDigitChar(text[b - 1])) --b;
  int v = 0;
  for (size_t i = b; i < p; ++i) v = kel::CheckedAdd(kel::CheckedMul(v, 10), text[i] - '0');
  return v;
}

// An empty list of parts is contained in any text.
bool ContainsAll(std::string_view text, const TStringArray& parts) {
  for (const auto& part : parts)
    if (text.find(part) == std::string_view::npos) return false;
  return true;
}

std::string RepeatText(std::string_view text, int n, std::string_view separator) {
  std::string result;
  for (int i = 0; i < n; ++i) {
    if (i > 0) result += separator;
    result += text;
  }
  return result;
}

std::string BoolToText(bool value) { return value ? "true" : "false"; }

// True only when b is exactly n characters long and a begins with the same bytes, case included.
bool SameLeadingText(std::string_view a, std::string_view b, int n) {
  if (n <= 0 || kel::CharCount(b) != static_cast<size_t>(n)) return false;
  return a.substr(0, b.size()) == b;
}

// Words count from 0 and every single blank ends one, so two blanks in a row enclose an empty
// word. With "a b c", word "X" and n 1 the result is "a X c". An index past the last word raises
// before the text is changed.
void ReplaceWordAt(std::string& text, std::string_view word, int n) {
  KEL_ASSERT(n >= 0, "Word index must not be negative");
  auto outOfRange = [n] {
    return Exception(fmt::format("Index {} is out of range for a string array", n));
  };
  size_t pos = 0;
  for (int blanks = 0; blanks < n; ++pos) {
    if (pos >= text.size()) throw outOfRange();
    if (text[pos] == ' ') ++blanks;
  }
  if (pos >= text.size()) throw outOfRange();
  auto end = text.find(' ', pos);
  // The last word has no blank after it: it is replaced all the same, and the word keeps
  // the blank that every replaced word gets.
  std::string after = end == std::string::npos ? std::string() : text.substr(end + 1);
  text = text.substr(0, pos) + std::string(word) + " " + after;
}

// Empties the enclosed stretches but keeps their marks: "a(b)c(d)e" becomes "a()c()e". A stretch
// left open to the end still gets its closing mark, so "a(b" becomes "a()".
std::string StripEnclosedText(std::string_view text, std::string_view opening,
                              std::string_view closing) {
  std::string rest(text);
  std::string result = SplitOff(rest, opening);
  while (!rest.empty()) {
    result += opening;
    SplitOff(rest, closing);
    result += closing;
    result += SplitOff(rest, opening);
  }
  return result;
}

std::string MakeUniqueShortName(const std::string& name, int maximum, const TStringArray* taken) {
  size_t length = kel::CharCount(name);
  if (maximum <= 4 && length > 4)
    KEL_ASSERT(false, "Cannot make unique name shorter than 5 characters");
  if (length <= static_cast<size_t>(std::max(maximum, 0))) return name;
  std::unordered_set<std::string> used;
  if (taken) used.insert(taken->begin(), taken->end());
  // Three characters are set aside for the tilde and two digits: "Temperature" with a maximum of 8
  // becomes "Tempe~01".
  std::string stem = LeftStr(name, maximum - 3) + "~";
  for (int i = 1;; ++i) {
    std::string candidate = stem + fmt::format("{:02d}", i);
    if (!used.count(candidate)) return candidate;
  }
}

// A number is added even when the name itself is free; the first try is " 01".
std::string MakeUniqueNumberedName(const std::string& name, const TStringArray& taken) {
  std::unordered_set<std::string> used(taken.begin(), taken.end());
  for (int i = 1;; ++i) {
    std::string candidate = name + fmt::format(" {:02d}", i);
    if (!used.count(candidate)) return candidate;
  }
}

std::string HexTokensToDecimal(std::string_view text) {
  std::string result;
  size_t start = 0;
  for (;;) {
    auto blank = text.find(' ', start);
    std::string_view token = text.substr(
        start, blank == std::string_view::npos ? std::string_view::npos : blank - start);
    // Only tokens starting with a lower-case "0x" are converted, so "0x1F 7" becomes "31 7"; bad
    // digits after it raise EConvertError from StrToInt. Values from 0x80000000 up come out
    // negative.
    if (token.substr(0, 2) == "0x")
      result += std::to_string(StrToInt("$" + std::string(token.substr(2, 255))));
    else
      result += token;
    result += ' ';
    if (blank == std::string_view::npos) break;
    start = blank + 1;
  }
  // Takes off the blank added after the last token.
  return Trim(result);
}

namespace {
// Positions of the last " (" and the last ")" when the first comes before the second.
bool BracketPair(const std::string& name, size_t& open, size_t& close) {
  int o = LastPos(" (", name);
  int c = LastPos(")", name);
  if (o <= 0 || o >= c) return false;
  // The index is that of the blank before the bracket, so the content starts two further on: in
  // "Pump (3)" open is 4, close is 7 and the digit stands at 6.
  open = static_cast<size_t>(o) - 1;
  close = static_cast<size_t>(c) - 1;
  return true;
}
}  // namespace

std::string BaseNameWithoutNumber(const std::string& name) {
  size_t open, close;
  return BracketPair(name, open, close) ? name.substr(0, open) : name;
}

// A name without brackets counts as number 0, and one whose brackets hold no integer as -1.
int BracketNumber(const std::string& name) {
  size_t open, close;
  if (!BracketPair(name, open, close)) return 0;
  return StrToIntDef(std::string_view(name).substr(open + 2, close - open - 2), -1);
}

std::string SetBracketNumber(const std::string& name, int n) {
  size_t open, close;
  if (!BracketPair(name, open, close)) return name + " (" + std::to_string(n) + ")";
  // Replaces only what stands between the brackets; text after the closing one is kept.
  return name.substr(0, open + 2) + std::to_string(n) + name.substr(close);
}

// Looks upward from the name's own number and does not fill lower gaps: "Pump (2)" with "Pump (3)"
// in the list gives "Pump (4)". A plain "Pump" in the list takes up number 0.
std::string NextFreeBracketName(const std::string& name, const TStringArray& list) {
  std::string base = BaseNameWithoutNumber(name);
  std::unordered_set<int> used;
  for (const auto& entry : list)
    if (BaseNameWithoutNumber(entry) == base) used.insert(BracketNumber(entry));
  int n = BracketNumber(name);
  while (used.count(kel::CheckedAdd(n, 1))) ++n;
  return SetBracketNumber(name, n + 1);
}

// Each bracket is removed on its own, so a lone one goes too, and at most one from each end.
// Blanks inside the brackets stay.
std::string StripAngleBrackets(std::string_view text) {
  std::string s = Trim(text);
  if (!s.empty() && s.back() == '>') s.pop_back();
  // Tested for emptiness again, since the text may have been just ">".
  if (!s.empty() && s.front() == '<') s.erase(0, 1);
  return s;
}
