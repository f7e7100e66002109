/*
 * Converts between numbers, bits, separated texts and percentages, keeping no state between calls.
 * Doubles become integers through kel::Round and kel::Trunc, whose shared range check raises an
 * exception instead of letting the value wrap; the percentage scales build on Round. Array texts
 * are split and then parsed item by item, an item that is no number counting as 0 or false.
 * Single-precision values travel as four byte texts, most significant first, in both directions.
 */
#include "kel_common/Kel_Maths.h"

#include <fmt/format.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "kel_common/Kel_CharClass.h"
#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_SplitToArray.h"
#include "kel_common/Kel_Strings.h"

namespace kel {

namespace {
// The test is written as a negated "inside the range" so that NaN, which fails both comparisons,
// raises too. Converting an out-of-range double to int is undefined in C++, so the check must come
// before the cast.
int ToInt(double v) {
  if (!(v >= -2147483648.0 && v <= 2147483647.0)) throw EIntOverflow("Integer overflow");
  return static_cast<int>(v);
}
}  // namespace

int Round(double value) { return ToInt(std::nearbyint(value)); }
int Trunc(double value) { return ToInt(std::trunc(value)); }

}  // namespace kel

uint8_t LowByte(int value) { return static_cast<uint8_t>(value & 0xFF); }
// Bits above 15 are dropped: 0x12345 gives 0x23.
uint8_t HighByte(int value) { return static_cast<uint8_t>((value >> 8) & 0xFF); }
uint8_t WordHighByte(int value) { return static_cast<uint8_t>((value & 0xFF00) >> 8); }
uint8_t WordLowByte(uint8_t value) { return value; }

// Neither part is masked, so a low part above 255 carries into the high one: MakeWord(1, 300) is
// 556.
int MakeWord(int high, int low) { return kel::CheckedAdd(kel::CheckedMul(high, 256), low); }
// Needs no overflow check: two bytes give at most 255 * 256 + 255 = 65535.
int MakeWordFromBytes(uint8_t high, uint8_t low) { return high * 256 + low; }
int HighNibble(uint8_t value) { return value >> 4; }
int LowNibble(uint8_t value) { return value & 15; }
int MakeByte(int highNibble, int lowNibble) {
  return kel::CheckedAdd(kel::CheckedMul(highNibble, 16), lowNibble);
}
int IntegerIdentity(int value) { return value; }

int BitValueIf(bool flag, int n) {
  if (!flag) return 0;
  if (n < 0 || n > 31) throw EIntOverflow("Integer overflow");
  // The shift is done unsigned so that n = 31 is well defined; the cast then gives -2147483648.
  return static_cast<int>(uint32_t{1} << n);
}

bool IsBitSet(int value, int n) {
  // A bit outside the int counts as not set, whereas BitValueIf raises for the same n. The check
  // also keeps the shift below 32, beyond which it is undefined.
  if (n < 0 || n > 31) return false;
  return (static_cast<uint32_t>(value) >> n) & 1u;
}

int BoolArrayToBitmask(const TBooleanArray& bits) {
  uint32_t mask = 0;
  // Item 0 is the lowest bit, so {true, false, true} gives 5. Items from the 33rd on are ignored.
  for (size_t i = 0; i < bits.size() && i < 32; ++i)
    if (bits[i]) mask |= uint32_t{1} << i;
  return static_cast<int>(mask);
}

TBooleanArray ByteToBoolArray(uint8_t value) {
  TBooleanArray bits(8);
  // Same order as BoolArrayToBitmask, lowest bit first, so that function turns the eight items
  // back into the byte.
  for (int i = 0; i < 8; ++i) bits[static_cast<size_t>(i)] = (value >> i) & 1;
  return bits;
}

int IntArrayItemDef(const TIntegerArray& items, int index, int def) {
  KEL_ASSERT(index >= 0, "Negative index into an integer array");
  return static_cast<size_t>(index) < items.size() ? items[static_cast<size_t>(index)] : def;
}

int ByteArrayItemDef(const TByteArray& items, int index, int def) {
  KEL_ASSERT(index >= 0, "Negative index into a byte array");
  return static_cast<size_t>(index) < items.size() ? items[static_cast<size_t>(index)] : def;
}

int NibbleArrayItemDef(const TIntegerArray& items, int n, int def) {
  KEL_ASSERT(n >= 0, "Negative index into a nibble array");
  // Each item counts for two nibbles. The assertion above must come first, because a negative n
  // cast to size_t would be huge and quietly give def.
  if (static_cast<size_t>(n) >= 2 * items.size()) return def;
  // For {0x12, 0x34} and n = 3 this takes item 1, and the odd n picks its high nibble, 3.
  uint8_t low = LowByte(items[static_cast<size_t>(n / 2)]);
  return n % 2 ? HighNibble(low) : LowNibble(low);
}

TIntegerArray SplitToIntArray(std::string_view text, std::string_view separator) {
  TIntegerArray items;
  // An item that does not parse becomes 0 rather than being skipped, so the later items keep their
  // positions.
  for (const auto& part : SplitToArray(text, separator)) items.push_back(StrToIntDef(part, 0));
  return items;
}

std::string IntArrayToText(const TIntegerArray& items, std::string_view separator) {
  return fmt::format("{}", fmt::join(items, separator));
}

TBooleanArray SplitToBoolArray(std::string_view text, std::string_view separator) {
  TBooleanArray items;
  for (const auto& part : SplitToArray(text, separator)) items.push_back(TextToBool(part, false));
  return items;
}

std::string BoolArrayToText(const TBooleanArray& items, std::string_view separator) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += separator;
    text += items[i] ? '1' : '0';
  }
  return text;
}

bool TextToBool(std::string_view text, bool invert) {
  return IntToBool(StrToIntDef(text, 0), invert);
}
// Comparing with invert flips the result when invert is set: 5 gives true, or false when inverted.
bool IntToBool(int value, bool invert) { return (value != 0) != invert; }
int BoolToInt(bool value, bool invert) { return value != invert ? 1 : 0; }

double SafeDivide(double numerator, double denominator) {
  // A zero denominator gives 0, even for 0 / 0, so no infinity or NaN arises from it.
  return denominator == 0 ? 0 : numerator / denominator;
}

int HexTextToIntDef(std::string_view text) {
  if (!IsHexDigits(text)) return -1;
  // The "$" prefix makes the integer parser read the digits as hexadecimal. The digit check before
  // it keeps out signs and prefixes of the text's own.
  return StrToIntDef("$" + std::string(text), -1);
}

int Scale28ToPercent(int value) {
  if (value > 28) return 100;
  // 15 gives 53.57, rounded to 54; PercentToScale28(54) gives 15.12 and so 15 again.
  return kel::Round(value / 28.0 * 100);
}

int PercentToScale28(int percent) {
  if (percent < 0) return 0;
  if (percent > 100) return 28;
  return kel::Round(percent * 28 / 100.0);
}

int PercentToLevelClamped(double percent) {
  double level = percent / 100 * 255;
  // Written as a negation so that NaN also gives 0 instead of reaching Round, which would raise.
  // 50 percent is level 127.5, which rounds to 128.
  if (!(level > 0)) return 0;
  if (level > 255) return 255;
  return kel::Round(level);
}

namespace {
// Formats with the given number of significant digits and reads the text back, which is
// how the value is rounded for display and for the models.
double ToSignificantDigits(double value, int digits) {
  // Fewer than one digit is treated as one. Level 128 at three digits is 50.196..., formatted as
  // "50.2" and read back as 50.2.
  std::string text = fmt::format("{:.{}g}", value, digits < 1 ? 1 : digits);
  return StrToFloatDef(text, value);
}
}  // namespace

double LevelToPercentDigits(int level, int digits) {
  return ToSignificantDigits(level * 100 / 255.0, digits);
}

double BytesTextToSingle(std::string_view text, int digits, double def) {
  std::vector<std::string> tokens;
  size_t pos = 0;
  while (pos < text.size()) {
    auto blank = text.find(' ', pos);
    if (blank == std::string_view::npos) blank = text.size();
    // Empty stretches between blanks are skipped, so doubled blanks and the trailing blank that
    // SingleToBytesText leaves do no harm.
    if (blank > pos) tokens.emplace_back(text.substr(pos, blank - pos));
    pos = blank + 1;
  }
  if (tokens.empty()) return 0;
  if (tokens.size() != 4)
    throw EConvertError("'" + std::string(text) + "' is not four byte values");
  uint32_t bits = 0;
  // Each new byte pushes the earlier ones up, so the first token ends in bits 24 to 31. Only the
  // low byte of a token counts; one that is no integer raises.
  for (const auto& t : tokens) bits = (bits << 8) | LowByte(StrToInt(t));
  float value = std::bit_cast<float>(bits);
  int kind = std::fpclassify(value);
  // Zero is a class of its own in fpclassify and passes, so four zero bytes give 0 and not def.
  if (kind == FP_SUBNORMAL || kind == FP_INFINITE || kind == FP_NAN) return def;
  return ToSignificantDigits(value, digits);
}

std::string SingleToBytesText(float value) {
  uint32_t bits = std::bit_cast<uint32_t>(value);
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8)
    text += fmt::format("${:02X} ", (bits >> shift) & 0xFF);
  return text;
}

uint16_t Crc16Feed(const TByteArray& bytes) {
  uint16_t reg = 0xFEED;
  // The last byte is not fed: the stored checksums of units were made this way.
  for (size_t i = 0; i + 1 < bytes.size(); ++i) {
    uint8_t b = bytes[i];
    for (int bit = 0; bit < 8; ++bit) {
      // Bits enter lowest first while the register shifts left. The polynomial is applied when the
      // incoming bit differs from the bit shifted out, so top must be read before the shift.
      // Changing either order changes the checksum.
      bool in = (b >> bit) & 1;
      bool top = reg & 0x8000;
      reg = static_cast<uint16_t>(reg << 1);
      if (in != top) reg ^= 0x1021;
    }
  }
  return reg;
}
