// The packets of the serial link to the telephone interface unit and the commands they
// carry. A command is written into a packet (code, length, payload, checksum, big-endian);
// the unit's answer packet is decoded into a reply command that the sent command owns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kel_common/Kel_Class.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Exception.h"

// Days since 30 December 1899, the fraction being the time of day.
using TDateTime = double;

// Every failure of the link to the unit: time-outs, refused and damaged packets, port errors.
// Shown to the user as error 16101 "Error communicating to unit" with the text as %1.
class EOlvaComsException : public EKelCustomDialogException {
  KEL_CLASS(EOlvaComsException, EKelCustomDialogException)
 public:
  explicit EOlvaComsException(const std::string& text)
      : EKelCustomDialogException(TContentStrings{text}) {}
  int32_t GetErrorID() const override { return 16101; }
  TKelError* CreateKelError() const override;
};
// Raises EOlvaComsException with the text.
[[noreturn]] void RaiseComsError(const std::string& text);

using TByteBuffer = std::vector<uint8_t>;

// Memory kinds of the unit's data commands.
enum TDataKind : uint8_t {
  dkConfiguration = 1,  // UnitConfig.dat and base.dat; also the firmware, with the firmware code
  dkMenu = 2,
  dkIndex = 3,
  dkText = 4,
  dkAudio = 5,
};

// What a data command carries after its address.
enum class TDataMarker { Block, Start, End };

constexpr uint32_t StartMarkerAddress = 0xFF000000u;
constexpr uint32_t EndMarkerAddress = 0xFFFFFFFFu;

// Command codes.
constexpr uint16_t cmdSpeedHigh = 0x8000;
constexpr uint16_t cmdSpeedLow = 0x80FF;
constexpr uint16_t cmdReset = 0x80F0;
constexpr uint16_t cmdPing = 0x8010;
constexpr uint16_t cmdFirmwareDownloadStart = 0x8011;
constexpr uint16_t cmdStartConfigReprogramming = 0xFE01;
constexpr uint16_t cmdFirmwareData = 0x8000;  // + kind
constexpr uint16_t cmdConfigData = 0x8100;    // + kind
constexpr uint16_t cmdModemPatchRequest = 0x8108;
constexpr uint16_t cmdModemPatchSRecord = 0x8109;
constexpr uint16_t cmdRequestConfigurationData = 0x8201;
constexpr uint16_t cmdSetDateTime = 0x8301;
constexpr uint16_t cmdRequestFirmwareVersion = 0x8302;
// Reply codes.
constexpr uint16_t rplAcknowledgment = 0xFFFF;
constexpr uint16_t rplFirmwareVersion = 0x8401;
constexpr uint16_t rplConfigurationData = 0x8107;
constexpr uint16_t rplHistoryLogData = 0x8106;
constexpr uint16_t rplFirstNak = 0xFFF0;
constexpr uint16_t rplLastNak = 0xFFFE;

uint16_t SwapUInt16(uint16_t v);
uint32_t SwapUInt32(uint32_t v);
// The unit's date-time form: the little-endian double with the bytes of each pair exchanged.
TDateTime ReadSwappedDateTime(const uint8_t* bytes);

// Big-endian readers and writers of the packet fields.
uint16_t ReadUInt16BE(const uint8_t* p);
uint32_t ReadUInt32BE(const uint8_t* p);
void AppendUInt16BE(TByteBuffer& out, uint16_t v);
void AppendUInt32BE(TByteBuffer& out, uint32_t v);

class TCommand : public TObject {
  KEL_CLASS(TCommand, TObject)
 public:
  TCommand() = default;
  TCommand(const TCommand&) = delete;
  TCommand& operator=(const TCommand&) = delete;

  virtual size_t PayloadLength() const { return Payload.size(); }
  virtual void WritePayload(TByteBuffer& out) const;
  // Takes a received payload (the bytes between the length and the checksum fields).
  void ReadFromPacket(const uint8_t* payload, size_t count);
  virtual void ReadPayload(const uint8_t* payload, size_t count) {}

  // The answer the unit gave to this command (owned), or none.
  TCommand* Reply() const { return FReply.get(); }
  void SetReply(TOwned<TCommand> reply) { FReply = std::move(reply); }

  TByteBuffer Payload;
  bool RetryAllowed = true;
  bool NoReply = false;
  bool LongTimeout = false;

 private:
  TOwned<TCommand> FReply;
};

class TDornCommand : public TCommand {
  KEL_CLASS(TDornCommand, TCommand)
 public:
  explicit TDornCommand(uint16_t code = 0) : Code(code) {}
  virtual uint16_t GetCommandCode() const { return Code; }
  uint16_t Code;
};

class TLongCommand : public TDornCommand {
  KEL_CLASS(TLongCommand, TDornCommand)
 public:
  explicit TLongCommand(uint16_t code = 0) : TDornCommand(code) { LongTimeout = true; }
};

// --- commands the application sends ---

// The two speed commands: the unit switches its line speed and gives no answer.
class TCommand_SpeedHigh : public TDornCommand {
  KEL_CLASS(TCommand_SpeedHigh, TDornCommand)
 public:
  TCommand_SpeedHigh() : TDornCommand(cmdSpeedHigh) {
    NoReply = true;
    RetryAllowed = false;
  }
};
class TCommand_SpeedLow : public TDornCommand {
  KEL_CLASS(TCommand_SpeedLow, TDornCommand)
 public:
  TCommand_SpeedLow() : TDornCommand(cmdSpeedLow) {
    NoReply = true;
    RetryAllowed = false;
  }
};
class TCommand_Reset : public TDornCommand {
  KEL_CLASS(TCommand_Reset, TDornCommand)
 public:
  TCommand_Reset() : TDornCommand(cmdReset) { RetryAllowed = false; }
};
class TCommand_Ping : public TDornCommand {
  KEL_CLASS(TCommand_Ping, TDornCommand)
 public:
  TCommand_Ping() : TDornCommand(cmdPing) { RetryAllowed = false; }
};
class TCommand_FirmwareDownloadStart : public TLongCommand {
  KEL_CLASS(TCommand_FirmwareDownloadStart, TLongCommand)
 public:
  TCommand_FirmwareDownloadStart() : TLongCommand(cmdFirmwareDownloadStart) {}
};
class TCommand_StartConfigReprogramming : public TDornCommand {
  KEL_CLASS(TCommand_StartConfigReprogramming, TDornCommand)
 public:
  TCommand_StartConfigReprogramming() : TDornCommand(cmdStartConfigReprogramming) {}
};

// A block of a memory image, or the start or end marker of a transfer. The block's bytes are
// the payload stream; the address goes before them.
class TCommand_Data : public TLongCommand {
  KEL_CLASS(TCommand_Data, TLongCommand)
 public:
  TCommand_Data() : TCommand_Data(dkConfiguration, false, TDataMarker::Block, 0) {}
  TCommand_Data(TDataKind kind, bool firmware, TDataMarker marker, uint32_t address,
                TByteBuffer bytes = {});
  size_t PayloadLength() const override { return Payload.size() + 4; }
  void WritePayload(TByteBuffer& out) const override;
  uint32_t GetAddress() const;

  TDataKind Kind;
  bool Firmware;
  TDataMarker Marker;
  uint32_t Address;
};

class TCommand_ModemPatchRequest : public TLongCommand {
  KEL_CLASS(TCommand_ModemPatchRequest, TLongCommand)
 public:
  TCommand_ModemPatchRequest() : TLongCommand(cmdModemPatchRequest) {}
};

// One line of a modem patch file, its characters as bytes, no line end.
class TCommand_ModemPatchSRecord : public TLongCommand {
  KEL_CLASS(TCommand_ModemPatchSRecord, TLongCommand)
 public:
  explicit TCommand_ModemPatchSRecord(std::string text = {})
      : TLongCommand(cmdModemPatchSRecord), Text(std::move(text)) {}
  size_t PayloadLength() const override { return Payload.size() + Text.size(); }
  void WritePayload(TByteBuffer& out) const override;
  std::string Text;
};

// Asks for Length bytes of the configuration memory from Address.
class TCommand_RequestData : public TLongCommand {
  KEL_CLASS(TCommand_RequestData, TLongCommand)
 public:
  explicit TCommand_RequestData(uint32_t address = 0, uint16_t length = 16)
      : TLongCommand(cmdRequestConfigurationData), Address(address), Length(length) {}
  size_t PayloadLength() const override { return Payload.size() + 6; }
  void WritePayload(TByteBuffer& out) const override;
  uint32_t Address;
  uint16_t Length;
};
class TCommand_RequestConfigurationData : public TCommand_RequestData {
  KEL_CLASS(TCommand_RequestConfigurationData, TCommand_RequestData)
 public:
  using TCommand_RequestData::TCommand_RequestData;
};
// The same command; the uploading action asks for a different total with it.
class TCommand_RequestVersionConfigurationData : public TCommand_RequestData {
  KEL_CLASS(TCommand_RequestVersionConfigurationData, TCommand_RequestData)
 public:
  using TCommand_RequestData::TCommand_RequestData;
};

class TCommand_SetDateTime : public TLongCommand {
  KEL_CLASS(TCommand_SetDateTime, TLongCommand)
 public:
  explicit TCommand_SetDateTime(TDateTime value = 0) : TLongCommand(cmdSetDateTime), Value(value) {}
  size_t PayloadLength() const override { return Payload.size() + 6; }
  void WritePayload(TByteBuffer& out) const override;
  TDateTime Value;
};

class TCommand_RequestFirmwareVersion : public TLongCommand {
  KEL_CLASS(TCommand_RequestFirmwareVersion, TLongCommand)
 public:
  TCommand_RequestFirmwareVersion() : TLongCommand(cmdRequestFirmwareVersion) {}
};

// --- replies of the unit ---

class TCommand_Acknowledgment : public TDornCommand {
  KEL_CLASS(TCommand_Acknowledgment, TDornCommand)
 public:
  TCommand_Acknowledgment() : TDornCommand(rplAcknowledgment) {}
};

class TCommand_ReceiveFirmwareVersion : public TDornCommand {
  KEL_CLASS(TCommand_ReceiveFirmwareVersion, TDornCommand)
 public:
  TCommand_ReceiveFirmwareVersion() : TDornCommand(rplFirmwareVersion) {}
  void ReadPayload(const uint8_t* payload, size_t count) override;
  uint16_t Major = 0;
  uint16_t Minor = 0;
  uint32_t Build = 0;
};

class TCommand_RecieveConfigurationData : public TDornCommand {
  KEL_CLASS(TCommand_RecieveConfigurationData, TDornCommand)
 public:
  explicit TCommand_RecieveConfigurationData(uint16_t code = rplConfigurationData)
      : TDornCommand(code) {}
  void ReadPayload(const uint8_t* payload, size_t count) override;
  uint32_t Address = 0;
  TByteBuffer Data;
};
class TCommand_RecieveHistoryLogData : public TCommand_RecieveConfigurationData {
  KEL_CLASS(TCommand_RecieveHistoryLogData, TCommand_RecieveConfigurationData)
 public:
  TCommand_RecieveHistoryLogData() : TCommand_RecieveConfigurationData(rplHistoryLogData) {}
};

class TCommand_NegativeAcknowledgment : public TDornCommand {
  KEL_CLASS(TCommand_NegativeAcknowledgment, TDornCommand)
 public:
  explicit TCommand_NegativeAcknowledgment(uint16_t code = rplLastNak) : TDornCommand(code) {}
  virtual std::string GetErrorText() const { return "Unknown Error"; }
};

#define OLVA_NAK_CLASS(Cls, CodeValue, TextValue)                   \
  class Cls : public TCommand_NegativeAcknowledgment {              \
    KEL_CLASS(Cls, TCommand_NegativeAcknowledgment)                 \
   public:                                                          \
    Cls() : TCommand_NegativeAcknowledgment(CodeValue) {}           \
    std::string GetErrorText() const override { return TextValue; } \
  };

OLVA_NAK_CLASS(TCommand_NAK_PacketError, 0xFFF0, "Checksum / Command Length / Timeout Error")
OLVA_NAK_CLASS(TCommand_NAK_BadCommand, 0xFFF1, "Command Type not recognised")
OLVA_NAK_CLASS(TCommand_NAK_BufferOverflow, 0xFFF2, "Buffer Overflow in DORN")
OLVA_NAK_CLASS(TCommand_NAK_NotReady, 0xFFF3, "Not Ready")
OLVA_NAK_CLASS(TCommand_NAK_WriteFail, 0xFFF4, "Write Fail")
OLVA_NAK_CLASS(TCommand_NAK_CommandFormatError, 0xFFF5, "Command Format Error")
OLVA_NAK_CLASS(TCommand_NAK_IllegalAddress, 0xFFF6, "Illegal Address")
#undef OLVA_NAK_CLASS

// --- packets ---

// One packet on the line, as sent or as received, with what the receiver found wrong.
class TPacket {
 public:
  TByteBuffer Bytes;
  bool Error = false;
  bool TimedOut = false;
  std::string ErrorText;
  bool RetryAllowed = true;
  bool LongTimeout = false;

  void BuildFromCommand(const TDornCommand* command);
  // The length field counts exactly the bytes held and the checksum matches.
  bool IsValid() const;
  // A new reply for the packet's code with its payload read, or none for a code that is no
  // reply.
  TOwned<TDornCommand> DecodeReply() const;
  // Forgets the bytes and the outcome of the last receive.
  void ClearReceived();
  // A reply of the unit that cannot answer the sent packet, as the late answer to an earlier
  // command is: an acknowledgement of a request for data, a version reply to anything but the
  // version request, memory data of another address or length than asked, history data
  // (never asked for). A negative acknowledgement may answer any command; a code that is no
  // reply is not judged here.
  bool IsAnswerToOther(const TPacket& sent) const;

  // The length field, -1 while fewer than 4 bytes are present.
  static int ReadPacketLength(const uint8_t* bytes, size_t count);
  // Byte sum with end-around carry, negated to 16 bits.
  static uint16_t ComputePacketChecksum(const uint8_t* bytes, size_t count);
};
