#include "kel_common/Kel_Crc32.h"

#include <array>

namespace {

constexpr uint32_t Polynomial = 0x04C11DB7;

constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t v = 0; v < 256; ++v) {
    uint32_t r = v << 24;
    for (int step = 0; step < 8; ++step) r = (r & 0x80000000u) ? (r << 1) ^ Polynomial : r << 1;
    table[v] = r;
  }
  return table;
}

constexpr std::array<uint32_t, 256> Table = MakeTable();

inline uint32_t Feed(uint32_t r, uint8_t b) { return Table[r >> 24] ^ (r << 8) ^ b; }

}  // namespace

uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t r = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) r = Feed(r, data[i]);
  for (int i = 0; i < 4; ++i) r = Feed(r, 0);
  return r;
}
