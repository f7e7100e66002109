#include <gtest/gtest.h>

#include "kel_common/Kel_Crc32.h"

TEST(Crc32, TheUnitsChecksumOfKnownTexts) {
  struct TCase {
    std::string Data;
    uint32_t Crc;
  };
  for (const TCase& c : std::vector<TCase>{{"abc", 0xAD13F0CA},
                                           {"123456789", 0x373C5870},
                                           {"", 0xC704DD7B},
                                           {std::string("\x00\xFF", 2), 0x8B8DFCC6}})
    EXPECT_EQ(Crc32(c.Data), c.Crc) << c.Data;
}

// Sixteen bytes go in at one step and the rest one at a time: every length, and every place of
// a changed byte within a step, must give what feeding the bits one by one gives.
TEST(Crc32, EqualsTheBitByBitDefinitionAtEveryLength) {
  auto bitByBit = [](const std::string& data) {
    uint32_t r = 0xFFFFFFFF;
    auto feed = [&r](uint8_t byte) {
      for (int bit = 7; bit >= 0; --bit) {
        bool top = r & 0x80000000u;
        r = (r << 1) | ((byte >> bit) & 1);
        if (top) r ^= 0x04C11DB7;
      }
    };
    for (char c : data) feed(uint8_t(c));
    for (int i = 0; i < 4; ++i) feed(0);
    return r;
  };
  std::string data;
  for (int i = 0; i < 40; ++i) data += char(i * 37 + 11);
  for (size_t size = 0; size <= data.size(); ++size)
    EXPECT_EQ(Crc32(data.substr(0, size)), bitByBit(data.substr(0, size))) << size;
}
