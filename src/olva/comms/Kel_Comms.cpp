/*
 * Builds the packets sent to the unit and decodes its replies. A packet is a 16-bit code, a 16-bit
 * length, the payload and a 16-bit checksum, all high byte first. BuildFromCommand frames what a
 * command's WritePayload appends; DecodeReply picks a command type by the code and hands it the
 * payload through ReadFromPacket. IsValid tests the framing and IsAnswerToOther compares a reply
 * with the packet sent.
 */
#include "olva/comms/Kel_Comms.h"

#include <cmath>
#include <cstring>

#include "kel_common/Kel_DateTime.h"

TKelError* EOlvaComsException::CreateKelError() const {
  TKelError* e = New<TKelError>();
  e->Number = 16101;
  e->HelpContext = 16101;
  e->DialogType = dtError;
  e->Title = "Error communicating to unit";
  e->MessageText = "%1";
  return e;
}

void RaiseComsError(const std::string& text) {
  throw MakeDialogException<EOlvaComsException>(text);
}

uint16_t SwapUInt16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }
uint32_t SwapUInt32(uint32_t v) { return __builtin_bswap32(v); }

// Needs eight readable bytes: a little-endian double in which the two bytes of each 16-bit word
// are swapped. For 1.0 the input ends in 3F F0; swapping gives F0 3F, and assembling from le[7]
// down yields 0x3FF0000000000000.
TDateTime ReadSwappedDateTime(const uint8_t* bytes) {
  uint8_t le[8];
  for (int i = 0; i < 8; i += 2) {
    le[i] = bytes[i + 1];
    le[i + 1] = bytes[i];
  }
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | le[i];
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

uint16_t ReadUInt16BE(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t ReadUInt32BE(const uint8_t* p) {
  // The casts come before the shifts because a byte promoted to int could overflow when shifted
  // left by 24.
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
void AppendUInt16BE(TByteBuffer& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}
void AppendUInt32BE(TByteBuffer& out, uint32_t v) {
  AppendUInt16BE(out, static_cast<uint16_t>(v >> 16));
  AppendUInt16BE(out, static_cast<uint16_t>(v));
}

// --- commands ---

void TCommand::WritePayload(TByteBuffer& out) const {
  out.insert(out.end(), Payload.begin(), Payload.end());
}

void TCommand::ReadFromPacket(const uint8_t* payload, size_t count) {
  Payload.clear();
  ReadPayload(payload, count);
}

TCommand_Data::TCommand_Data(TDataKind kind, bool firmware, TDataMarker marker, uint32_t address,
                             TByteBuffer bytes)
    : TLongCommand(static_cast<uint16_t>((firmware ? cmdFirmwareData : cmdConfigData) + kind)),
      Kind(kind),
      Firmware(firmware),
      Marker(marker),
      Address(address) {
  // Holds the data bytes only; WritePayload puts the address in front of them.
  Payload = std::move(bytes);
}

// A start or end marker travels in the address field as a reserved address, and the Address member
// is then not used.
uint32_t TCommand_Data::GetAddress() const {
  switch (Marker) {
    case TDataMarker::Start: return StartMarkerAddress;
    case TDataMarker::End: return EndMarkerAddress;
    case TDataMarker::Block: break;
  }
  return Address;
}

void TCommand_Data::WritePayload(TByteBuffer& out) const {
  AppendUInt32BE(out, GetAddress());
  TLongCommand::WritePayload(out);
}

void TCommand_ModemPatchSRecord::WritePayload(TByteBuffer& out) const {
  TLongCommand::WritePayload(out);
  out.insert(out.end(), Text.begin(), Text.end());
}

void TCommand_RequestData::WritePayload(TByteBuffer& out) const {
  TLongCommand::WritePayload(out);
  AppendUInt32BE(out, Address);
  AppendUInt16BE(out, Length);
}

void TCommand_SetDateTime::WritePayload(TByteBuffer& out) const {
  TLongCommand::WritePayload(out);
  const TDateTimeParts p = DecodeDateTimeParts(Value);
  // The year goes out as its last two digits: 2024 - 100 * 20 gives 24.
  for (int v : {p.Year - 100 * (p.Year / 100), p.Month, p.Day, p.Hour, p.Minute, p.Second})
    out.push_back(static_cast<uint8_t>(v));
}

void TCommand_ReceiveFirmwareVersion::ReadPayload(const uint8_t* payload, size_t count) {
  // A payload of another size leaves the version fields as they were.
  if (count != 8) return;
  Major = ReadUInt16BE(payload);
  Minor = ReadUInt16BE(payload + 2);
  Build = ReadUInt32BE(payload + 4);
}

void TCommand_RecieveConfigurationData::ReadPayload(const uint8_t* payload, size_t count) {
  // Four bytes would be an address without data, so Address and Data change only when at least one
  // data byte follows.
  if (count <= 4) return;
  Address = ReadUInt32BE(payload);
  Data.assign(payload + 4, payload + count);
}

// --- packets ---

void TPacket::BuildFromCommand(const TDornCommand* command) {
  KEL_ASSERT(command != nullptr, "Cannot Load from a nil command");
  // The six bytes are code, length and checksum. The length field counts the whole packet, itself
  // included, so a command without payload has length 6.
  const size_t length = command->PayloadLength() + 6;
  KEL_ASSERT(length <= 0xFFFF, "Command too long for one packet");
  Bytes.clear();
  Bytes.reserve(length);
  AppendUInt16BE(Bytes, command->GetCommandCode());
  AppendUInt16BE(Bytes, static_cast<uint16_t>(length));
  command->WritePayload(Bytes);
  // PayloadLength and WritePayload must agree for every command, since the length is already
  // written before the payload. The 2 stands for the checksum still to be appended.
  KEL_ASSERT(Bytes.size() + 2 == length, "Command payload differs from its length");
  AppendUInt16BE(Bytes, ComputePacketChecksum(Bytes.data(), Bytes.size()));
  RetryAllowed = command->RetryAllowed;
  LongTimeout = command->LongTimeout;
}

bool TPacket::IsValid() const {
  const size_t n = Bytes.size();
  // The size test comes first, so that the checksum at n - 2 is never read from a packet too short
  // to hold one.
  if (n < 6 || ReadPacketLength(Bytes.data(), n) != static_cast<int>(n)) return false;
  return ComputePacketChecksum(Bytes.data(), n - 2) == ReadUInt16BE(Bytes.data() + n - 2);
}

namespace {

TOwned<TDornCommand> NewReplyFor(uint16_t code) {
  switch (code) {
    case rplAcknowledgment: return MakeOwned<TCommand_Acknowledgment>();
    case rplFirmwareVersion: return MakeOwned<TCommand_ReceiveFirmwareVersion>();
    case rplConfigurationData: return MakeOwned<TCommand_RecieveConfigurationData>();
    case rplHistoryLogData: return MakeOwned<TCommand_RecieveHistoryLogData>();
    case 0xFFF0: return MakeOwned<TCommand_NAK_PacketError>();
    case 0xFFF1: return MakeOwned<TCommand_NAK_BadCommand>();
    case 0xFFF2: return MakeOwned<TCommand_NAK_BufferOverflow>();
    case 0xFFF3: return MakeOwned<TCommand_NAK_NotReady>();
    case 0xFFF4: return MakeOwned<TCommand_NAK_WriteFail>();
    case 0xFFF5: return MakeOwned<TCommand_NAK_CommandFormatError>();
    case 0xFFF6: return MakeOwned<TCommand_NAK_IllegalAddress>();
    default: break;
  }
  // Codes in the negative range without a type of their own keep their number in the general type;
  // any other unknown code gives null.
  if (code >= rplFirstNak && code <= rplLastNak)
    return MakeOwned<TCommand_NegativeAcknowledgment>(code);
  return nullptr;
}

}  // namespace

TOwned<TDornCommand> TPacket::DecodeReply() const {
  // Also keeps size - 6 from wrapping round below. The length field and the checksum are not
  // tested here; IsValid does that.
  if (Bytes.size() < 6) return nullptr;
  TOwned<TDornCommand> reply = NewReplyFor(ReadUInt16BE(Bytes.data()));
  if (reply) reply->ReadFromPacket(Bytes.data() + 4, Bytes.size() - 6);
  return reply;
}

// RetryAllowed and LongTimeout stay as they are.
void TPacket::ClearReceived() {
  Bytes.clear();
  Error = false;
  TimedOut = false;
  ErrorText.clear();
}

// True when the reply cannot belong to the sent packet, judged by code and, for configuration
// data, by address and length. Negative and unknown codes answer false, as do packets too short to
// compare.
bool TPacket::IsAnswerToOther(const TPacket& sent) const {
  if (Bytes.size() < 6 || sent.Bytes.size() < 6) return false;
  const uint16_t asked = ReadUInt16BE(sent.Bytes.data());
  switch (ReadUInt16BE(Bytes.data())) {
    case rplAcknowledgment:
      // These two requests are answered with data, so a bare acknowledgment belongs to some other
      // command.
      return asked == cmdRequestFirmwareVersion || asked == cmdRequestConfigurationData;
    case rplFirmwareVersion: return asked != cmdRequestFirmwareVersion;
    case rplConfigurationData: {
      // The request: address u32 and length u16 after code and length, then the checksum.
      if (asked != cmdRequestConfigurationData || sent.Bytes.size() != 12) return true;
      const uint32_t address = ReadUInt32BE(sent.Bytes.data() + 4);
      const size_t length = ReadUInt16BE(sent.Bytes.data() + 8);
      // The 10 bytes are code, length, address and checksum: a request for 16 bytes is matched
      // only by a 26-byte reply with the same address.
      return Bytes.size() != length + 10 || ReadUInt32BE(Bytes.data() + 4) != address;
    }
    case rplHistoryLogData: return true;
    default: return false;
  }
}

int TPacket::ReadPacketLength(const uint8_t* bytes, size_t count) {
  if (count < 4) return -1;
  return ReadUInt16BE(bytes + 2);
}

// Adds the bytes with each carry out of 16 bits added back in, then negates the sum. For 00 01 00
// 06 the sum is 7 and the result 0xFFF9; a sum of 0x10000 becomes 1.
uint16_t TPacket::ComputePacketChecksum(const uint8_t* bytes, size_t count) {
  uint32_t sum = 0;
  for (size_t i = 0; i < count; ++i) {
    sum += bytes[i];
    if (sum > 0xFFFF) sum = (sum & 0xFFFF) + 1;
  }
  return static_cast<uint16_t>(0u - sum);
}
