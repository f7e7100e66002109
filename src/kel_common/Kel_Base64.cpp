#include "kel_common/Kel_Base64.h"

#include <cstdint>

#include "kel_common/Kel_Exception.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int SextetOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool IsSkipped(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

[[noreturn]] void InvalidText() { throw EConvertError("Invalid Base64 text"); }

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string text((bytes.size() + 2) / 3 * 4, '=');
  char* out = text.data();
  for (size_t i = 0; i < bytes.size(); i += 3, out += 4) {
    size_t n = bytes.size() - i;
    uint32_t group = uint32_t(uint8_t(bytes[i])) << 16;
    if (n > 1) group |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    if (n > 2) group |= uint8_t(bytes[i + 2]);
    out[0] = kAlphabet[(group >> 18) & 63];
    out[1] = kAlphabet[(group >> 12) & 63];
    if (n > 1) out[2] = kAlphabet[(group >> 6) & 63];
    if (n > 2) out[3] = kAlphabet[group & 63];
  }
  return text;
}

std::string Base64Decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  uint32_t bits = 0;
  int count = 0;  // sextets of the current group
  bool padding = false;
  for (char c : text) {
    if (IsSkipped(c)) continue;
    if (c == '=') {
      // Padding completes a group of two or three sextets.
      if (count < 2 && !padding) InvalidText();
      padding = true;
      continue;
    }
    int sextet = SextetOf(c);
    if (sextet < 0 || padding) InvalidText();
    bits = (bits << 6) | uint32_t(sextet);
    if (++count == 4) {
      bytes += char(bits >> 16);
      bytes += char(bits >> 8);
      bytes += char(bits);
      bits = 0;
      count = 0;
    }
  }
  switch (count) {
    case 0: break;
    case 2: bytes += char(bits >> 4); break;
    case 3:
      bytes += char(bits >> 10);
      bytes += char(bits >> 2);
      break;
    default: InvalidText();
  }
  return bytes;
}
