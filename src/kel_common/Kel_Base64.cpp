#include "kel_common/Kel_Base64.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "kel_common/Kel_Exception.h"

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two characters of every 12 bits: a group of three bytes is written in two steps.
constexpr std::array<std::array<char, 2>, 4096> MakePairs() {
  std::array<std::array<char, 2>, 4096> pairs{};
  for (int i = 0; i < 4096; ++i) pairs[i] = {Alphabet[i >> 6], Alphabet[i & 63]};
  return pairs;
}

constexpr std::array<std::array<char, 2>, 4096> Pairs = MakePairs();

// What a character of a text to decode is: its sextet (0 to 63), or one of these.
constexpr int8_t NotBase64 = -1, Skipped = -2, Padding = -3;

constexpr std::array<int8_t, 256> MakeSextets() {
  std::array<int8_t, 256> sextets{};
  sextets.fill(NotBase64);
  for (int i = 0; i < 64; ++i) sextets[static_cast<unsigned char>(Alphabet[i])] = int8_t(i);
  for (char c : {' ', '\t', '\r', '\n'}) sextets[static_cast<unsigned char>(c)] = Skipped;
  sextets['='] = Padding;
  return sextets;
}

constexpr std::array<int8_t, 256> Sextets = MakeSextets();

int SextetOf(char c) { return Sextets[static_cast<unsigned char>(c)]; }

[[noreturn]] void InvalidText() { throw EConvertError("Invalid Base64 text"); }

}  // namespace

void Base64Append(std::string& text, std::string_view bytes) {
  const size_t start = text.size();
  text.resize(start + (bytes.size() + 2) / 3 * 4);
  char* out = text.data() + start;
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t whole = bytes.size() / 3 * 3;
  for (size_t i = 0; i < whole; i += 3, out += 4) {
    uint32_t group = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2];
    std::memcpy(out, Pairs[group >> 12].data(), 2);
    std::memcpy(out + 2, Pairs[group & 4095].data(), 2);
  }
  // One or two bytes left make a group padded with one or two "=".
  if (size_t left = bytes.size() - whole) {
    uint32_t group = uint32_t(in[whole]) << 16 | (left > 1 ? uint32_t(in[whole + 1]) << 8 : 0);
    out[0] = Alphabet[group >> 18];
    out[1] = Alphabet[(group >> 12) & 63];
    out[2] = left > 1 ? Alphabet[(group >> 6) & 63] : '=';
    out[3] = '=';
  }
}

std::string Base64Encode(std::string_view bytes) {
  std::string text;
  Base64Append(text, bytes);
  return text;
}

std::string Base64Decode(std::string_view text) {
  // Room for every whole group and for the two bytes of a last partial one.
  std::string bytes(text.size() / 4 * 3 + 2, '\0');
  char* out = bytes.data();
  uint32_t bits = 0;
  int count = 0;  // sextets of the current group
  bool padding = false;
  for (size_t i = 0; i < text.size(); ++i) {
    // Four characters of the alphabet in a row, the bulk of any text, go in at one step.
    while (count == 0 && !padding && text.size() - i >= 4) {
      int a = SextetOf(text[i]), b = SextetOf(text[i + 1]), c = SextetOf(text[i + 2]),
          d = SextetOf(text[i + 3]);
      if ((a | b | c | d) < 0) break;
      uint32_t group = uint32_t(a) << 18 | uint32_t(b) << 12 | uint32_t(c) << 6 | uint32_t(d);
      out[0] = char(group >> 16);
      out[1] = char(group >> 8);
      out[2] = char(group);
      out += 3;
      i += 4;
    }
    if (i == text.size()) break;
    int sextet = SextetOf(text[i]);
    if (sextet == Skipped) continue;
    if (sextet == Padding) {
      // Padding completes a group of two or three sextets.
      if (count < 2 && !padding) InvalidText();
      padding = true;
      continue;
    }
    if (sextet < 0 || padding) InvalidText();
    bits = (bits << 6) | uint32_t(sextet);
    if (++count == 4) {
      out[0] = char(bits >> 16);
      out[1] = char(bits >> 8);
      out[2] = char(bits);
      out += 3;
      bits = 0;
      count = 0;
    }
  }
  switch (count) {
    case 0: break;
    case 2: *out++ = char(bits >> 4); break;
    case 3:
      out[0] = char(bits >> 10);
      out[1] = char(bits >> 2);
      out += 2;
      break;
    default: InvalidText();
  }
  bytes.resize(static_cast<size_t>(out - bytes.data()));
  return bytes;
}
