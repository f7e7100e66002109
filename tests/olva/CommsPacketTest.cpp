/*
 * Checks the packet layer without a port: bytes built from commands, the checksum, the validity
 * test and the decoding of replies. Commands go through BuildFromCommand and are compared as raw
 * bytes, while replies are put together by hand, so decoding is tried on bytes the builder did not
 * make. A packet is a two-byte code, a two-byte length, the payload and a two-byte checksum, with
 * the high byte of each number first. Expected bytes are mostly written out, so a change of the
 * wire format fails here.
 */
#include <gtest/gtest.h>

#include <memory>

#include "olva/comms/Kel_Comms.h"

namespace {

TByteBuffer BufferOf(std::initializer_list<int> bytes) {
  TByteBuffer out;
  for (int b : bytes) out.push_back(static_cast<uint8_t>(b));
  return out;
}

TByteBuffer PacketOf(const TDornCommand& command) {
  TPacket p;
  p.BuildFromCommand(&command);
  return p.Bytes;
}

// A packet as the unit would send it: code, length, payload, checksum.
TPacket ReplyPacket(uint16_t code, const TByteBuffer& payload) {
  TPacket p;
  AppendUInt16BE(p.Bytes, code);
  // The length counts the whole packet: 6 bytes of code, length field and checksum plus the
  // payload, so 8 payload bytes give 14.
  AppendUInt16BE(p.Bytes, static_cast<uint16_t>(payload.size() + 6));
  p.Bytes.insert(p.Bytes.end(), payload.begin(), payload.end());
  // The sum is taken before its own two bytes are appended, so it covers code, length and payload
  // but not itself.
  AppendUInt16BE(p.Bytes, TPacket::ComputePacketChecksum(p.Bytes.data(), p.Bytes.size()));
  return p;
}

}  // namespace

TEST(CommsPacket, FixedCommandsAreBuiltByteForByte) {
  // The checksum is the byte sum taken from 0x10000: 0x80 + 0x10 + 0x00 + 0x06 = 0x96, and 0x10000
  // - 0x96 = 0xFF6A.
  EXPECT_EQ(PacketOf(TCommand_Ping()), BufferOf({0x80, 0x10, 0x00, 0x06, 0xFF, 0x6A}));
  EXPECT_EQ(PacketOf(TCommand_StartConfigReprogramming()),
            BufferOf({0xFE, 0x01, 0x00, 0x06, 0xFE, 0xFB}));
  EXPECT_EQ(PacketOf(TCommand_Acknowledgment()), BufferOf({0xFF, 0xFF, 0x00, 0x06, 0xFD, 0xFC}));
}

// A carry out of 16 bits is added back before the sum is negated, so a total of 0x10000 becomes 1
// and gives 0xFFFF, where dropping the carry would give 0.
TEST(CommsPacket, ChecksumFoldsTheCarryBackIntoTheSum) {
  struct Case {
    const char* name;
    TByteBuffer bytes;
    uint16_t expected;
  };
  // 256 x 0xFF = 0xFF00, then 0xFF gives 0xFFFF and 0x01 gives 0x10000, which folds to 1.
  TByteBuffer sumIs10000(256, 0xFF);
  sumIs10000.push_back(0xFF);
  sumIs10000.push_back(0x01);
  // 0xFFFF + 0x06 = 0x10005, folded to 6.
  TByteBuffer above(257, 0xFF);
  above.push_back(0x06);
  const Case cases[] = {
      {"empty", {}, 0x0000},
      {"ping header", BufferOf({0x80, 0x10, 0x00, 0x06}), 0xFF6A},
      {"sum exactly 0x10000", sumIs10000, 0xFFFF},
      {"sum above 0xFFFF", above, 0xFFFA},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TPacket::ComputePacketChecksum(c.bytes.data(), c.bytes.size()), c.expected) << c.name;
}

TEST(CommsPacket, ValidityNeedsTheExactLengthAndChecksum) {
  TPacket good = ReplyPacket(rplAcknowledgment, {});
  EXPECT_TRUE(good.IsValid());

  TPacket longer = good;  // length field one larger than the bytes held, checksum fixed up
  longer.Bytes[3] = 7;
  // Cuts off the old checksum so that a fresh one can follow the changed header. With the old one
  // the packet would fail for its sum, and the length check would go untested.
  longer.Bytes.resize(4);
  AppendUInt16BE(longer.Bytes, TPacket::ComputePacketChecksum(longer.Bytes.data(), 4));
  EXPECT_FALSE(longer.IsValid());

  TPacket badSum = good;
  badSum.Bytes[5] ^= 1;
  EXPECT_FALSE(badSum.IsValid());

  TPacket stub;
  // Three bytes end in the middle of the length field, so there is no length to read, which
  // ReadPacketLength reports as -1.
  stub.Bytes = BufferOf({0xFF, 0xFF, 0x00});
  EXPECT_FALSE(stub.IsValid());
  EXPECT_EQ(TPacket::ReadPacketLength(stub.Bytes.data(), stub.Bytes.size()), -1);
  EXPECT_EQ(TPacket::ReadPacketLength(good.Bytes.data(), good.Bytes.size()), 6);
}

TEST(CommsPacket, RepliesDecodeByCode) {
  // Major and Minor take two bytes each and Build four: 0x000186A0 is 100000. The reply is kept in
  // a local because the pointer from the cast below does not own it.
  auto version =
      ReplyPacket(rplFirmwareVersion, BufferOf({0, 2, 0, 7, 0, 1, 0x86, 0xA0})).DecodeReply();
  auto* v = dynamic_cast<TCommand_ReceiveFirmwareVersion*>(version.get());
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->Major, 2);
  EXPECT_EQ(v->Minor, 7);
  EXPECT_EQ(v->Build, 100000u);

  // Two bytes short of a full version. The reply still decodes to its type, but the 2 and the 7
  // that did arrive are not taken over.
  auto shortVersion = ReplyPacket(rplFirmwareVersion, BufferOf({0, 2, 0, 7, 0, 1})).DecodeReply();
  auto* sv = dynamic_cast<TCommand_ReceiveFirmwareVersion*>(shortVersion.get());
  ASSERT_NE(sv, nullptr);
  EXPECT_EQ(sv->Major + sv->Minor + sv->Build, 0u);

  // The first four payload bytes are the address, 0x000002BC = 700; what follows is the data.
  auto memory =
      ReplyPacket(rplConfigurationData, BufferOf({0, 0, 0x02, 0xBC, 0xDE, 0xAD})).DecodeReply();
  auto* m = dynamic_cast<TCommand_RecieveConfigurationData*>(memory.get());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Address, 700u);
  EXPECT_EQ(m->Data, BufferOf({0xDE, 0xAD}));
  EXPECT_TRUE(
      ReplyPacket(rplHistoryLogData, {}).DecodeReply()->Is<TCommand_RecieveHistoryLogData>());
  EXPECT_TRUE(ReplyPacket(rplAcknowledgment, {}).DecodeReply()->Is<TCommand_Acknowledgment>());
  EXPECT_EQ(ReplyPacket(0x8302, {}).DecodeReply(), nullptr);  // a command, not a reply

  struct Nak {
    uint16_t code;
    const char* text;
  };
  // The codes 0xFFF0 to 0xFFF6 have texts of their own, and the later ones listed share one. The
  // table ends at 0xFFFE because 0xFFFF is the acknowledgement.
  const Nak naks[] = {
      {0xFFF0, "Checksum / Command Length / Timeout Error"},
      {0xFFF1, "Command Type not recognised"},
      {0xFFF2, "Buffer Overflow in DORN"},
      {0xFFF3, "Not Ready"},
      {0xFFF4, "Write Fail"},
      {0xFFF5, "Command Format Error"},
      {0xFFF6, "Illegal Address"},
      {0xFFF7, "Unknown Error"},
      {0xFFF9, "Unknown Error"},
      {0xFFFE, "Unknown Error"},
  };
  for (const Nak& n : naks) {
    auto reply = ReplyPacket(n.code, {}).DecodeReply();
    auto* nak = dynamic_cast<TCommand_NegativeAcknowledgment*>(reply.get());
    ASSERT_NE(nak, nullptr) << std::hex << n.code;
    EXPECT_EQ(nak->GetErrorText(), n.text);
    EXPECT_EQ(nak->GetCommandCode(), n.code);
  }
}

TEST(CommsPacket, DataCommandsCarryKindAddressAndBlock) {
  TByteBuffer block(128);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i);
  TByteBuffer audio = PacketOf(TCommand_Data(dkAudio, false, TDataMarker::Block, 0x1000, block));
  // 128 data bytes, 4 of address and 6 of code, length and checksum make 138. This is asserted
  // first because the slices below would run outside a shorter buffer.
  ASSERT_EQ(audio.size(), 138u);
  EXPECT_EQ(TByteBuffer(audio.begin(), audio.begin() + 8),
            BufferOf({0x81, 0x05, 0x00, 138, 0x00, 0x00, 0x10, 0x00}));
  EXPECT_EQ(TByteBuffer(audio.begin() + 8, audio.end() - 2), block);

  // With the second argument true the high byte of the code is 0x80 instead of 0x81; the low byte
  // still tells the kind.
  TByteBuffer erase = PacketOf(
      TCommand_Data(dkConfiguration, true, TDataMarker::Block, 0x20000, BufferOf({0xFF, 0xFF})));
  EXPECT_EQ(TByteBuffer(erase.begin(), erase.end() - 2),
            BufferOf({0x80, 0x01, 0x00, 0x0C, 0x00, 0x02, 0x00, 0x00, 0xFF, 0xFF}));
  // Markers carry only their address, whatever the block holds.
  TByteBuffer start = PacketOf(TCommand_Data(dkMenu, false, TDataMarker::Start, 0x1234));
  // The address field holds 0xFF000000 for a start and 0xFFFFFFFF for an end, and the 0x1234
  // passed in appears in neither.
  EXPECT_EQ(TByteBuffer(start.begin(), start.end() - 2),
            BufferOf({0x81, 0x02, 0x00, 0x0A, 0xFF, 0x00, 0x00, 0x00}));
  TByteBuffer end = PacketOf(TCommand_Data(dkMenu, false, TDataMarker::End, 0x1234));
  EXPECT_EQ(TByteBuffer(end.begin(), end.end() - 2),
            BufferOf({0x81, 0x02, 0x00, 0x0A, 0xFF, 0xFF, 0xFF, 0xFF}));
}

// Dates count days from 30 December 1899 with the time as a fraction: 0.58829861111 of 86400
// seconds is 50829, or 14:07:09. The year goes out as its last two digits, so 2000 is sent as 0.
TEST(CommsPacket, PayloadsOfTheOtherCommands) {
  auto payloadOf = [](const TDornCommand& c) {
    TByteBuffer p = PacketOf(c);
    return TByteBuffer(p.begin() + 4, p.end() - 2);
  };
  EXPECT_EQ(payloadOf(TCommand_RequestConfigurationData(0x2BC, 16)),
            BufferOf({0, 0, 0x02, 0xBC, 0, 16}));
  EXPECT_EQ(payloadOf(TCommand_ModemPatchSRecord("S00A")), BufferOf({'S', '0', '0', 'A'}));
  // 5 March 2024, 14:07:09
  EXPECT_EQ(payloadOf(TCommand_SetDateTime(45356.58829861111)), BufferOf({24, 3, 5, 14, 7, 9}));
  // 31 December 1999, 23:59:59.9996 rounds into the next century
  EXPECT_EQ(payloadOf(TCommand_SetDateTime(36526.0 - 0.0004 / 86400)),
            BufferOf({0, 1, 1, 0, 0, 0}));
  // Before 30 December 1899 the fraction is subtracted: -1.25 is 29 December 1899, 06:00
  EXPECT_EQ(payloadOf(TCommand_SetDateTime(-1.25)), BufferOf({99, 12, 29, 6, 0, 0}));
}

TEST(CommsPacket, CommandPropertiesFollowTheCommandTable) {
  struct Row {
    std::unique_ptr<TDornCommand> command;
    uint16_t code;
    bool reply, retry, longTimeout;
  };
  // A plain array, since the move-only unique_ptr could not be copied out of the initializer list
  // a vector takes.
  Row rows[] = {
      {std::make_unique<TCommand_SpeedHigh>(), 0x8000, false, false, false},
      {std::make_unique<TCommand_SpeedLow>(), 0x80FF, false, false, false},
      {std::make_unique<TCommand_Reset>(), 0x80F0, true, false, false},
      {std::make_unique<TCommand_Ping>(), 0x8010, true, false, false},
      {std::make_unique<TCommand_FirmwareDownloadStart>(), 0x8011, true, true, true},
      {std::make_unique<TCommand_StartConfigReprogramming>(), 0xFE01, true, true, false},
      {std::make_unique<TCommand_Data>(dkText, false, TDataMarker::Block, 0), 0x8104, true, true,
       true},
      {std::make_unique<TCommand_Data>(dkConfiguration, true, TDataMarker::Block, 0), 0x8001, true,
       true, true},
      {std::make_unique<TCommand_ModemPatchRequest>(), 0x8108, true, true, true},
      {std::make_unique<TCommand_ModemPatchSRecord>("S9"), 0x8109, true, true, true},
      {std::make_unique<TCommand_RequestConfigurationData>(), 0x8201, true, true, true},
      {std::make_unique<TCommand_RequestVersionConfigurationData>(), 0x8201, true, true, true},
      {std::make_unique<TCommand_SetDateTime>(), 0x8301, true, true, true},
      {std::make_unique<TCommand_RequestFirmwareVersion>(), 0x8302, true, true, true},
  };
  for (const Row& r : rows) {
    TPacket p;
    p.BuildFromCommand(r.command.get());
    const std::string name = r.command->ClassName();
    EXPECT_EQ(ReadUInt16BE(p.Bytes.data()), r.code) << name;
    // Whether a reply is expected is read from the command, where it is stored negated; retry and
    // time-out are read from the packet that BuildFromCommand filled in.
    EXPECT_EQ(!r.command->NoReply, r.reply) << name;
    EXPECT_EQ(p.RetryAllowed, r.retry) << name;
    EXPECT_EQ(p.LongTimeout, r.longTimeout) << name;
    EXPECT_TRUE(p.IsValid()) << name;
  }
}

TEST(CommsPacket, DateTimeFieldsOfTheUnitReadBack) {
  const uint8_t swapped[] = {0x9b, 0xe0, 0xd3, 0x57, 0x25, 0x92, 0x40, 0xe6};
  // The same moment as the first SetDateTime payload above, 5 March 2024, 14:07:09.
  EXPECT_DOUBLE_EQ(ReadSwappedDateTime(swapped), 45356.58829861111);
}

TEST(CommsPacket, BuildingFromNoCommandIsAProgrammingError) {
  TPacket p;
  try {
    p.BuildFromCommand(nullptr);
    // Reached only when nothing was thrown; an exception of another type passes the handler and
    // fails the test too.
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(std::string(e.what()).find("Cannot Load from a nil command"), std::string::npos);
  }
}
