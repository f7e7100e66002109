#include "kel_common/Kel_Crc32.h"

#include <array>

namespace {

constexpr uint32_t Polynomial = 0x04C11DB7;

// Tables[0][v]: the register change of byte v; Tables[k][v]: of byte v followed by k more
// bytes, so that sixteen bytes go in at one step.
using TTables = std::array<std::array<uint32_t, 256>, 16>;

constexpr TTables MakeTables() {
  TTables tables{};
  for (uint32_t v = 0; v < 256; ++v) {
    uint32_t r = v << 24;
    for (int step = 0; step < 8; ++step) r = (r & 0x80000000u) ? (r << 1) ^ Polynomial : r << 1;
    tables[0][v] = r;
  }
  for (int k = 1; k < 16; ++k)
    for (uint32_t v = 0; v < 256; ++v)
      tables[k][v] = (tables[k - 1][v] << 8) ^ tables[0][tables[k - 1][v] >> 24];
  return tables;
}

constexpr TTables Tables = MakeTables();

// The check is defined with each byte fed in behind the register and four zero bytes after
// the data. Feeding each byte into the table lookup instead gives the same value when the
// register starts where those four zero bytes would take the defined start.
constexpr uint32_t MakeStart() {
  uint32_t r = 0xFFFFFFFFu;
  for (int i = 0; i < 4; ++i) r = Tables[0][r >> 24] ^ (r << 8);
  return r;
}

constexpr uint32_t Start = MakeStart();

}  // namespace

uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t r = Start;
  size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    r ^= uint32_t(data[i]) << 24 | uint32_t(data[i + 1]) << 16 | uint32_t(data[i + 2]) << 8 |
         data[i + 3];
    uint32_t next = Tables[15][r >> 24] ^ Tables[14][(r >> 16) & 255] ^ Tables[13][(r >> 8) & 255] ^
                    Tables[12][r & 255];
    // The other twelve bytes each through the table of the bytes that follow it.
    for (int k = 4; k < 16; ++k) next ^= Tables[15 - k][data[i + k]];
    r = next;
  }
  for (; i < size; ++i) r = (r << 8) ^ Tables[0][(r >> 24) ^ data[i]];
  return r;
}
