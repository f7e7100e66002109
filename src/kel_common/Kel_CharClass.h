// Character classes and the smallest text helpers. Texts are UTF-8; these helpers look at
// single characters of the Latin-1 range, where the classes of the system code page apply.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum TCharClassFlag : uint16_t {
  ccUpper = 0x0001,
  ccLower = 0x0002,
  ccDigit = 0x0004,
  ccSpace = 0x0008,
  ccPunct = 0x0010,
  ccControl = 0x0020,
  ccBlank = 0x0040,
  ccHexDigit = 0x0080,
  ccAlpha = 0x0100,
};

// The class flags of a Latin-1 character (code points above 255 have none).
uint16_t CharClassOf(char32_t c);

// Upper case of one character, letters a to z only. Inline: the case-blind searches call it
// for every character they compare.
inline char UpCaseChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
bool IsDigitChar(char c);
bool IsHexDigitChar(char c);
// Not empty, and every character a hexadecimal digit.
bool IsHexDigits(std::string_view text);

namespace kel {
// Reads the character at pos of a UTF-8 text and advances pos past it. A byte that does not
// start a well-formed sequence reads as its own Latin-1 value, so no input is lost.
char32_t NextChar(std::string_view text, size_t& pos);
void AppendChar(std::string& text, char32_t c);
// Number of characters (not bytes).
size_t CharCount(std::string_view text);
// Byte length of the first n characters.
size_t ByteLengthOfChars(std::string_view text, size_t n);
// The program's 8-bit code page is Windows-1252, one table both ways.
// The character's code; "?" for a character the code page lacks.
uint8_t AnsiCodeOf(char32_t c);
// The character of a code.
char32_t CharOfAnsiCode(uint8_t code);
// A UTF-8 text in the code page, one byte a character, cut to maxChars characters.
std::string AnsiText(std::string_view text, size_t maxChars = std::string_view::npos);
}  // namespace kel
