// The table-driven CRC-32 with which the unit checks its data files: most significant bit
// first, polynomial 0x04C11DB7, register started at 0xFFFFFFFF, four zero bytes fed after
// the data and no final inversion ("abc" gives 0xAD13F0CA, no data 0xC704DD7B).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

uint32_t Crc32(const uint8_t* data, size_t size);
inline uint32_t Crc32(std::string_view bytes) {
  return Crc32(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}
