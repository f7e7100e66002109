/*
 * Sleeps a fake clock from 0xFFFFFF00 past 2^32 and checks its tick count and sleep total.
 */
#include <gtest/gtest.h>

#include "platform/Clock.h"

TEST(Clock, FakeClockReplacesTheProcessClockForItsScope) {
  plat::TFakeClock fake(0xFFFFFF00u);
  {
    plat::TScopedClock scope(fake);
    plat::Sleep(0x200);
    EXPECT_EQ(plat::GetTickCount(), 0x100u);  // wrapped at 2^32
  }
  EXPECT_EQ(fake.SleptTotal, 0x200u);
}
