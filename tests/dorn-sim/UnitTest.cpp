// The simulated unit's answers, without a line.
#include <gtest/gtest.h>

#include "dorn-sim/DornUnit.h"

namespace {

using sim::TBytes;

// The code is sent high byte first, so 0xFF 0xF5 reads as 0xFFF5; an empty reply reads as 0, the
// table's mark for no answer.
uint16_t CodeOf(const TBytes& reply) {
  return reply.size() >= 2 ? uint16_t(reply[0] << 8 | reply[1]) : 0;
}

// Puts the address high byte first before the data: Address(0x5FFFF, {1, 2}) gives 00 05 FF FF 01
// 02.
TBytes Address(uint32_t a, TBytes rest = {}) {
  TBytes b{uint8_t(a >> 24), uint8_t(a >> 16), uint8_t(a >> 8), uint8_t(a)};
  b.insert(b.end(), rest.begin(), rest.end());
  return b;
}

}  // namespace

TEST(DornUnit, PacketsCarryLengthAndOnesComplementChecksum) {
  // The bytes before the checksum sum to 0x80 + 0x10 + 0x00 + 0x06 = 0x96, and 0x10000 - 0x96 =
  // 0xFF6A. The length 6 counts the whole packet, checksum included.
  EXPECT_EQ(sim::MakePacket(0x8010, {}), (TBytes{0x80, 0x10, 0x00, 0x06, 0xFF, 0x6A}));
  EXPECT_EQ(sim::MakePacket(0xFFFF, {}), (TBytes{0xFF, 0xFF, 0x00, 0x06, 0xFD, 0xFC}));
  TBytes wraps(258, 0xFF);
  wraps.back() = 0x01;  // 257 x 0xFF + 1 sums to 0x10000, which folds to 1
  // The folded sum 1 gives 0x10000 - 1 = 0xFFFF; without the fold the low 16 bits would be 0.
  EXPECT_EQ(sim::UnitChecksum(wraps.data(), wraps.size()), 0xFFFF);
}

TEST(DornUnit, AnswersEachCommandAsTheUnitDoes) {
  const auto now = sim::TSimClock::now();
  sim::TDornUnit unit;
  unit.Handle(0x8103, Address(0xFF000000), now);  // an index and a firmware transfer are open
  unit.Handle(0x8001, Address(0xFF000000), now);
  struct Case {
    const char* name;
    uint16_t code;
    TBytes payload;
    uint16_t reply;  // 0: no answer
  };
  // The cases share one unit and run in order: the block at 0x10 needs the index transfer opened
  // above, and the rejected cases before it must not close that transfer.
  const Case cases[] = {
      {"ping", 0x8010, {}, 0xFFFF},
      {"ping with a payload", 0x8010, {1}, 0xFFF5},
      {"unknown command", 0x8777, {}, 0xFFF1},
      {"data without an address", 0x8103, {1, 2}, 0xFFF5},
      {"block past the memory", 0x8103, Address(0xFFFFF0, TBytes(32, 1)), 0xFFF6},
      {"block of another kind without a start marker", 0x8104, Address(0, {1}), 0xFFF3},
      {"firmware block past the firmware area", 0x8001, Address(0x5FFFF, {1, 2}), 0xFFF6},
      {"block", 0x8103, Address(0x10, {1, 2}), 0xFFFF},
      {"end marker", 0x8103, Address(0xFFFFFFFF), 0xFFFF},
      {"configuration read of the wrong size", 0x8201, Address(0), 0xFFF5},
      {"configuration read", 0x8201, Address(0, {0, 16}), 0x8107},
      {"impossible date", 0x8301, {24, 13, 1, 0, 0, 0}, 0xFFF5},
      {"firmware version", 0x8302, {}, 0x8401},
      {"speed high", 0x8000, {}, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CodeOf(unit.Handle(c.code, c.payload, now)), c.reply) << c.name;
  EXPECT_EQ(unit.Baud(), 115200u);
  // Two bytes written at 0x10 leave 16 bytes of 0xFF before them; the rejected blocks left no
  // trace.
  EXPECT_EQ(unit.Memory(sim::memIndex),
            (TBytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                    0xFF, 0xFF, 0xFF, 1, 2}));
}

TEST(DornUnit, ResetGoesThroughSilenceAndTheLoaderToTheApplication) {
  sim::TUnitOptions options;
  options.BootMs = 100;
  options.LoaderMs = 200;
  sim::TDornUnit unit(options);
  const auto t0 = sim::TSimClock::now();
  // The speed is raised first, so that 9600 after the reset shows a real change.
  unit.Handle(0x8000, {}, t0);
  EXPECT_EQ(CodeOf(unit.Handle(0x80F0, {}, t0)), 0xFFFF);
  EXPECT_EQ(unit.Baud(), 9600u);  // the unit starts again at the low speed

  using std::chrono::milliseconds;
  // Time is an argument, so nothing waits: 50, 150 and 350 ms fall into the silence, the loader
  // and the application.
  EXPECT_TRUE(unit.Handle(0x8010, {}, t0 + milliseconds(50)).empty());
  EXPECT_EQ(CodeOf(unit.Handle(0xFE01, {}, t0 + milliseconds(150))), 0xFFFF);
  EXPECT_EQ(CodeOf(unit.Handle(0x8302, {}, t0 + milliseconds(150))), 0xFFF1);
  EXPECT_EQ(CodeOf(unit.Handle(0x8302, {}, t0 + milliseconds(350))), 0x8401);
}
