/*
 * Checks what plat::GiveBackPages does to a heap block filled with 'x'. The bytes that turned to
 * zero must lie inside the given range and add up to the returned size, and the others must be
 * untouched. A range without a whole page must return 0 and change nothing.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>

#include "platform/Memory.h"

namespace {

TEST(MemoryTest, WholePagesInsideTheRangeReadAsZerosAndTheRestStays) {
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  const size_t size = 8 * page;
  std::unique_ptr<char[]> block(new char[size]);
  for (size_t i = 0; i < size; ++i) block[i] = 'x';
  char* begin = block.get() + page / 2;
  // The range is 7 pages long: 7 whole pages fit if it begins on a page border, otherwise 6.
  char* end = block.get() + size - page / 2;
  size_t given = plat::GiveBackPages(begin, end);
  EXPECT_GE(given, 5 * page);
  EXPECT_LE(given, 7 * page);
  EXPECT_EQ(given % page, 0u);
  size_t zeros = 0;
  for (size_t i = 0; i < size; ++i) {
    if (block[i] == 0) {
      ++zeros;
      // Only inside the range.
      EXPECT_GE(block.get() + i, begin);
      EXPECT_LT(block.get() + i, end);
    } else {
      EXPECT_EQ(block[i], 'x');
    }
  }
  EXPECT_EQ(zeros, given);
  // The pages take writing again.
  block[size / 2] = 'y';
  EXPECT_EQ(block[size / 2], 'y');
}

TEST(MemoryTest, ARangeWithoutAWholePageGivesNothing) {
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  std::unique_ptr<char[]> block(new char[2 * page]);
  for (size_t i = 0; i < 2 * page; ++i) block[i] = 'x';
  EXPECT_EQ(plat::GiveBackPages(block.get() + 1, block.get() + page), 0u);
  // Here the end lies before the beginning.
  EXPECT_EQ(plat::GiveBackPages(block.get() + page, block.get() + 1), 0u);
  for (size_t i = 0; i < 2 * page; ++i) ASSERT_EQ(block[i], 'x');
}

}  // namespace
