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
