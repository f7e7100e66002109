// Text helpers: splitting, comparing, unique names, locale-free decimal texts and integer
// reading. Positions are byte positions from 1, as the searches return them; helpers that
// cut a text to a length (LeftStr, SplitOffCount, the short and tag names) count
// characters and never split one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The line break of the files and messages the Windows programs read.
inline constexpr const char* CRLF = "\r\n";

using TStringArray = std::vector<std::string>;

// Integer reading of the run-time: leading blanks, an optional sign, then decimal digits or
// hexadecimal digits after "$", "x", "X", "0x" or "0X" (up to 32 bits, taken as signed).
bool TryStrToInt(std::string_view text, int& value);
// Raises EConvertError "'<text>' is not a valid integer value".
int StrToInt(std::string_view text);
int StrToIntDef(std::string_view text, int def);

// Real reading without regard to the user's locale: a full stop is the decimal separator.
bool TryStrToFloat(std::string_view text, double& value);
double StrToFloatDef(std::string_view text, double def);
double DotTextToFloatDef(std::string_view text, double def);
// The general format with 15 significant digits and a full stop ("0.1", "1E20", "1.5E-7").
std::string FloatToDotText(double value);
// The same form with the fewest significant digits that read back (TryStrToFloat) to exactly
// the same value, negative zero included: a value written to a file and read again is unchanged.
std::string FloatToExactDotText(double value);

// Upper case of the letters a to z; other characters stay.
std::string UpperCase(std::string_view text);
// Lower case of the letters A to Z; other characters (and so byte positions) stay.
std::string LowerCase(std::string_view text);
// Byte position of the first needle in text at or after from, the letters A to Z matched
// without regard to case; npos when there is none (an empty needle is found at from).
size_t FindNoCase(std::string_view text, std::string_view needle, size_t from = 0);
// Compares with the letters a to z taken as upper case: negative, 0 or positive.
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
// Compares as the user's locale orders texts (its collation), without regard to case of any
// letter: "Ärger" and "ärger" are equal and sort among the A's in a German locale. Every
// sorted list of names the user reads is ordered by it.
int AnsiCompareText(std::string_view a, std::string_view b);

// Removes characters of 32 and below from both ends.
std::string Trim(std::string_view text);
// The same, in place.
void TrimInPlace(std::string& text);

// "0x" and two upper-case hexadecimal digits of the low byte.
std::string ByteToHexText(int value);

std::string LeftStr(std::string_view text, int n);
// The rest of the text from position (1-based).
std::string CopyFrom(std::string_view text, int position);
// Position of the last occurrence of needle (occurrences may overlap), 0 when none.
int LastPos(std::string_view needle, std::string_view text);
// Position of the first character of text that is one of chars, 0 when none.
int FirstPosOfAnyChar(std::string_view chars, std::string_view text);

// Cut the head off text at the first delimiter; leading delimiters are skipped first and
// the whole text is the head when no delimiter follows. Answers the head.
std::string SplitOff(std::string& text, std::string_view delimiter);
std::string SplitOffAtAnyChar(std::string& text, std::string_view chars);
// The first n characters; text keeps the rest.
std::string SplitOffCount(std::string& text, int n);
// Clears list and adds the heads of repeated SplitOff until the text is empty.
void SplitToList(std::string text, TStringArray& list, std::string_view delimiter);
// A list as comma text: items separated by commas; an item holding a blank, a control
// character, a comma or a double quote is enclosed in double quotes with its inner double
// quotes doubled; a list of one empty item is two double quotes.
std::string ListToCommaText(const TStringArray& list);
// Comma text read back: commas and blanks outside double quotes separate items, a quoted
// item keeps its blanks and commas, a doubled double quote inside quotes is one.
TStringArray CommaTextToList(std::string_view text);

using TTextCompare = std::function<int(const std::string&, const std::string&)>;
int CompareDelimited(std::string a, std::string b, std::string_view delimiters,
                     const TTextCompare& compare);
// Integer value of a minus that of b (each 0 when not a number).
int CompareAsIntegers(const std::string& a, const std::string& b);
// Dotted versions part by part: "1.10" > "1.9", "1.2" = "1.2.0".
int CompareVersionTexts(const std::string& a, const std::string& b);

// The text after the first marker, up to the next delimiter; empty when the marker is absent.
std::string TokenAfter(std::string_view text, std::string_view marker, std::string_view delimiters);
// The digits just before the first marker as an integer; 0 when there are none.
int NumberBefore(std::string_view text, std::string_view marker);
bool ContainsAll(std::string_view text, const TStringArray& parts);
std::string RepeatText(std::string_view text, int n, std::string_view separator);
std::string BoolToText(bool value);
// b has exactly n characters and a begins with it; false for n = 0.
bool SameLeadingText(std::string_view a, std::string_view b, int n);

// Replaces blank-separated word n (from 0) and the blank after it by word and one blank.
// Raises "Index <n> is out of range for a string array" when there is no word n.
void ReplaceWordAt(std::string& text, std::string_view word, int n);
inline constexpr auto& ReplaceWord = ReplaceWordAt;

// Empties what lies between each opening and closing text: "a(b)c(d)e" gives "a()c()e".
std::string StripEnclosedText(std::string_view text, std::string_view opening,
                              std::string_view closing);
// The name when it fits maximum characters; otherwise its first maximum - 3 characters, a
// tilde and the first two-digit number whose result is not taken (taken may be null).
std::string MakeUniqueShortName(const std::string& name, int maximum,
                                const TStringArray* taken = nullptr);
// name + " 01", or the first free " 02", " 03", ...
std::string MakeUniqueNumberedName(const std::string& name, const TStringArray& taken);
// Every blank-separated token "0x..." becomes its decimal value; raises EConvertError for a
// token that is not hexadecimal.
std::string HexTokensToDecimal(std::string_view text);

// Names numbered as "Scene (2)": the last " (" before the last ")".
std::string BaseNameWithoutNumber(const std::string& name);
// The number in brackets; -1 when it is not a number, 0 without brackets.
int BracketNumber(const std::string& name);
std::string SetBracketNumber(const std::string& name, int n);
// The name with the first bracket number above its own that no namesake in list uses.
std::string NextFreeBracketName(const std::string& name, const TStringArray& list);
// Trimmed, then one trailing ">" and one leading "<" removed.
std::string StripAngleBrackets(std::string_view text);
