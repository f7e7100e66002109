// Numbers and bits: bytes, nibbles, bit masks, integer and boolean arrays held as separated
// texts, percentages on the 0..28 scale, single-precision values as byte texts and the
// 16-bit checksum of unit parameters. Integer results that do not fit raise EIntOverflow.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using TIntegerArray = std::vector<int32_t>;
using TBooleanArray = std::vector<bool>;
using TByteArray = std::vector<uint8_t>;

namespace kel {
// Nearest integer, halves to the even neighbour.
int Round(double value);
// Drops the fraction.
int Trunc(double value);
}  // namespace kel

uint8_t LowByte(int value);
uint8_t HighByte(int value);
// Bits 8 to 15 (the value's upper byte when it is a 16-bit word).
uint8_t WordHighByte(int value);
uint8_t WordLowByte(uint8_t value);
int MakeWord(int high, int low);
int MakeWordFromBytes(uint8_t high, uint8_t low);
int HighNibble(uint8_t value);
int LowNibble(uint8_t value);
int MakeByte(int highNibble, int lowNibble);
int IntegerIdentity(int value);

// 2 to the power n when flag is set, else 0; n = 31 gives the sign bit.
int BitValueIf(bool flag, int n);
bool IsBitSet(int value, int n);
int BoolArrayToBitmask(const TBooleanArray& bits);
TBooleanArray ByteToBoolArray(uint8_t value);

// Item index, or def past the end; a negative index is an assertion failure.
int IntArrayItemDef(const TIntegerArray& items, int index, int def);
int ByteArrayItemDef(const TByteArray& items, int index, int def);
// Nibble n of the items' low bytes: the low nibble for even n, the high one for odd n.
int NibbleArrayItemDef(const TIntegerArray& items, int n, int def);

TIntegerArray SplitToIntArray(std::string_view text, std::string_view separator);
std::string IntArrayToText(const TIntegerArray& items, std::string_view separator);
TBooleanArray SplitToBoolArray(std::string_view text, std::string_view separator);
std::string BoolArrayToText(const TBooleanArray& items, std::string_view separator);
bool TextToBool(std::string_view text, bool invert);
bool IntToBool(int value, bool invert);
int BoolToInt(bool value, bool invert);

double SafeDivide(double numerator, double denominator);
// The text read as hexadecimal; -1 when it is not.
int HexTextToIntDef(std::string_view text);

int Scale28ToPercent(int value);
// Rounded, so that a code read as a percentage and written back stays the same code.
int PercentToScale28(int percent);
int PercentToLevelClamped(double percent);
// level x 100 / 255 to the given number of significant digits.
double LevelToPercentDigits(int level, int digits);

// Four blank-separated byte values, most significant first, as an IEEE single to the given
// number of significant digits; 0 for an empty text, def when not a finite normal number.
double BytesTextToSingle(std::string_view text, int digits, double def);
// "$3F $80 $00 $00 " for 1.0.
std::string SingleToBytesText(float value);

// Checksum of unit parameters: every byte but the last, from 0xFEED.
uint16_t Crc16Feed(const TByteArray& bytes);
