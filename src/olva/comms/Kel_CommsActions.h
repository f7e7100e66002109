// Operations on the unit made of one or more commands: ping, reset, speed change, a memory
// image sent in blocks, the firmware erase, the modem patch, a memory area read back, the
// firmware version, the configuration record, the clock and the two boot checks. Each action
// times its run and reports its progress to the transfer window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kel_common/Kel_Class.h"
#include "olva/comms/Kel_Comms.h"
#include "olva/comms/Kel_CommsPort.h"

// Progress ids of the actions (wParam of the progress message).
enum TProgressId : int {
  piNone = -1,
  piFirmware = 0,
  piConfiguration = 1,
  piMenu = 2,
  piIndex = 3,
  piText = 4,
  piAudio = 5,
  piErase = 6,
  piModemPatchStart = 7,
  piModemPatchData = 8,
  piConfigurationRead = 9,
};

class TProtocolAction : public TObject {
  KEL_CLASS(TProtocolAction, TObject)
 public:
  explicit TProtocolAction(TProtocol* protocol, int progressId = piNone);
  TProtocolAction(const TProtocolAction&) = delete;
  TProtocolAction& operator=(const TProtocolAction&) = delete;

  // True for success. Failures of the link raise EOlvaComsException.
  virtual bool Execute() { return false; }
  // Fills the command list.
  virtual void Prepare() {}
  // Commands done so far.
  virtual size_t DoneCount() const { return 0; }
  // Clears the command list and prepares it, once.
  void EnsurePrepared();

  // Prepares, executes and notes how long the execution took.
  bool Run();
  // Posts the progress message when the percent differs from the last one posted.
  void PostProgress(int percent);
  // Sends the start-configuration-reprogramming command: true when acknowledged.
  bool StartConfigReprogramming();

  TProtocol* Protocol() const { return FProtocol; }
  size_t CommandCount() const { return FCommands.size(); }
  const TCommand* Command(size_t index) const { return FCommands[index].get(); }
  bool Prepared() const { return FPrepared; }
  uint32_t ElapsedMs() const { return FElapsedMs; }
  int ProgressId() const { return FProgressId; }

 protected:
  void Send(TCommand& command);
  // Sends and answers whether the unit acknowledged.
  bool SendAcknowledged(TCommand& command);

  std::vector<TOwned<TCommand>> FCommands;

 private:
  TProtocol* FProtocol;
  bool FPrepared = false;
  uint32_t FElapsedMs = 0;
  int FProgressId;
  int FLastPercent = 0;
};

class TPingAction : public TProtocolAction {
  KEL_CLASS(TPingAction, TProtocolAction)
 public:
  using TProtocolAction::TProtocolAction;
  bool Execute() override;
};

class TResetAction : public TProtocolAction {
  KEL_CLASS(TResetAction, TProtocolAction)
 public:
  using TProtocolAction::TProtocolAction;
  bool Execute() override;
};

// Switches the unit and then the port to the high or the low speed, and checks with pings
// that the unit answers at the new speed.
class TChangeSpeedAction : public TProtocolAction {
  KEL_CLASS(TChangeSpeedAction, TProtocolAction)
 public:
  TChangeSpeedAction(TProtocol* protocol, bool high) : TProtocolAction(protocol), High(high) {}
  bool Execute() override;
  bool High;
};

// The common base of the actions that send data.
class TDownloadAction : public TProtocolAction {
  KEL_CLASS(TDownloadAction, TProtocolAction)
 public:
  using TProtocolAction::TProtocolAction;
  size_t DoneCount() const override { return FDoneCount; }

 protected:
  // Sends the prepared commands in order with their progress, pausing pauseMs after each
  // acknowledged one; stops with false at the first that is not acknowledged.
  bool SendPrepared(uint32_t pauseMs);

  size_t FDoneCount = 0;
};

// A memory image sent in blocks between a start and an end marker.
class TFileDownloadAction : public TDownloadAction {
  KEL_CLASS(TFileDownloadAction, TDownloadAction)
 public:
  TFileDownloadAction(TProtocol* protocol, TDataKind kind, bool firmware, int progressId)
      : TDownloadAction(protocol, progressId), Kind(kind), Firmware(firmware) {}

  // The image cut into blocks; a short last block is filled up with 0xFF.
  void Prepare() override;
  bool Execute() override;
  virtual bool SendStartMarker();
  virtual bool SendBlocks();
  virtual bool SendEndMarker();

  TByteBuffer Image;
  size_t BlockSize = 128;
  uint32_t StartAddress = 0;
  TDataKind Kind;
  bool Firmware;

 protected:
  bool SendMarker(TDataMarker marker);
};

// A data file: the unit is first told that its configuration is about to be reprogrammed.
class TGeneralConfigFileDownloadAction : public TFileDownloadAction {
  KEL_CLASS(TGeneralConfigFileDownloadAction, TFileDownloadAction)
 public:
  TGeneralConfigFileDownloadAction(TProtocol* protocol, TDataKind kind, int progressId)
      : TFileDownloadAction(protocol, kind, false, progressId) {}
  bool SendStartMarker() override;
};

#define OLVA_DATA_FILE_ACTION(Cls, KindValue, ProgressValue)                      \
  class Cls : public TGeneralConfigFileDownloadAction {                           \
    KEL_CLASS(Cls, TGeneralConfigFileDownloadAction)                              \
   public:                                                                        \
    explicit Cls(TProtocol* protocol)                                             \
        : TGeneralConfigFileDownloadAction(protocol, KindValue, ProgressValue) {} \
  };

// UnitConfig.dat and base.dat
OLVA_DATA_FILE_ACTION(TConfigurationFileDownloadAction, dkConfiguration, piConfiguration)
// MenuConfig.dat
OLVA_DATA_FILE_ACTION(TMenuFileDownloadAction, dkMenu, piMenu)
// TextIndex.dat followed by AudioIndex.dat
OLVA_DATA_FILE_ACTION(TIndexFileDownloadAction, dkIndex, piIndex)
// TextData.dat
OLVA_DATA_FILE_ACTION(TtextFileDownloadAction, dkText, piText)
// AudioData.dat
OLVA_DATA_FILE_ACTION(TAudioFileDownloadAction, dkAudio, piAudio)
#undef OLVA_DATA_FILE_ACTION

// The application firmware, after the firmware download start command.
class TFirmwareFileDownloadAction : public TFileDownloadAction {
  KEL_CLASS(TFirmwareFileDownloadAction, TFileDownloadAction)
 public:
  explicit TFirmwareFileDownloadAction(TProtocol* protocol, int progressId = piFirmware)
      : TFileDownloadAction(protocol, dkConfiguration, true, progressId) {}
  bool SendStartMarker() override;
};

// Clears the firmware area: 31 two-byte blocks of FF FF from 0x20000.
class TEraseAction : public TFirmwareFileDownloadAction {
  KEL_CLASS(TEraseAction, TFirmwareFileDownloadAction)
 public:
  explicit TEraseAction(TProtocol* protocol) : TFirmwareFileDownloadAction(protocol, piErase) {}
  bool SendBlocks() override;

  static constexpr int EraseCommands = 31;
  static constexpr uint32_t EraseAddress = 0x20000;
};

// A modem patch file, one command per line, with a pause after each acknowledged command.
class TModemPatchAction : public TDownloadAction {
  KEL_CLASS(TModemPatchAction, TDownloadAction)
 public:
  explicit TModemPatchAction(TProtocol* protocol, int progressId = piModemPatchData)
      : TDownloadAction(protocol, progressId) {}
  void Prepare() override;
  bool Execute() override;
  virtual void AddPatchRequest();

  std::vector<std::string> Lines;
  bool WithPatchRequest = false;
};

// The modem patch start file, sent after a patch request.
class TModemPatchStartAction : public TModemPatchAction {
  KEL_CLASS(TModemPatchStartAction, TModemPatchAction)
 public:
  explicit TModemPatchStartAction(TProtocol* protocol)
      : TModemPatchAction(protocol, piModemPatchStart) {
    WithPatchRequest = true;
  }
};

// Reads a memory area in requests of 16 bytes.
class TFileUploadAction : public TProtocolAction {
  KEL_CLASS(TFileUploadAction, TProtocolAction)
 public:
  explicit TFileUploadAction(TProtocol* protocol)
      : TProtocolAction(protocol, piConfigurationRead) {}
  bool Execute() override;
  virtual bool Start();
  virtual bool ReceiveBlocks();
  // The request to send, and the total number of bytes to ask for with it.
  virtual TOwned<TCommand_RequestData> CreateRequest(uint32_t& total) = 0;

  TByteBuffer Received;
  uint16_t RequestSize = 16;
};

class TConfigurationFileUploadAction : public TFileUploadAction {
  KEL_CLASS(TConfigurationFileUploadAction, TFileUploadAction)
 public:
  using TFileUploadAction::TFileUploadAction;
  TOwned<TCommand_RequestData> CreateRequest(uint32_t& total) override;
  static constexpr uint32_t UploadSize = 5169;
};

constexpr size_t ConfigurationRecordSize = 700;

// What the configuration information record at the head of UnitConfig.dat tells of the
// transfer that wrote it.
struct TConfigurationRecordDetails {
  uint32_t Marker = 0;  // 0xDEADBEEF for a record written by this application
  uint16_t Format = 0;
  uint16_t FormatRevision = 0;
  uint32_t AudioCRC = 0;
  uint32_t MenuCRC = 0;
  uint32_t TextCRC = 0;
  TDateTime TransferTime = 0;
  std::string ZarnProjectName;
  std::string ConfigurationProjectName;
  std::string ProjectDetails;
  std::string Reference;
  std::string InstallerDetails;
  uint16_t PatchVersionMajor = 0;
  uint16_t PatchVersionMinor = 0;
};

// The whole record, with the version of the program that wrote it.
struct TConfigurationRecord : TConfigurationRecordDetails {
  uint16_t ProgramMajor = 0;
  uint8_t ProgramMinor = 0;
  uint8_t ProgramRelease = 0;
};
constexpr uint32_t ConfigurationRecordMarker = 0xDEADBEEF;

// Decodes the first ConfigurationRecordSize bytes.
TConfigurationRecord DecodeConfigurationRecord(const uint8_t* record);

// The unit's configuration record, read and decoded.
class TCurrentConfigurationInfoAction : public TConfigurationFileUploadAction {
  KEL_CLASS(TCurrentConfigurationInfoAction, TConfigurationFileUploadAction)
 public:
  using TConfigurationFileUploadAction::TConfigurationFileUploadAction;
  TOwned<TCommand_RequestData> CreateRequest(uint32_t& total) override;
  bool Execute() override;
  TConfigurationRecord Record;
};

class TCurrentFirmwareVersionAction : public TProtocolAction {
  KEL_CLASS(TCurrentFirmwareVersionAction, TProtocolAction)
 public:
  using TProtocolAction::TProtocolAction;
  bool Execute() override;
  uint16_t Major = 0;
  uint16_t Minor = 0;
  uint32_t Build = 0;
};

class TSetDateTimeAction : public TProtocolAction {
  KEL_CLASS(TSetDateTimeAction, TProtocolAction)
 public:
  TSetDateTimeAction(TProtocol* protocol, TDateTime value)
      : TProtocolAction(protocol), Value(value) {}
  bool Execute() override;
  TDateTime Value;
};

// One check that the unit's loader answers; a unit that does not costs a further second.
class TWaitForFirmwareToBootAction : public TProtocolAction {
  KEL_CLASS(TWaitForFirmwareToBootAction, TProtocolAction)
 public:
  using TProtocolAction::TProtocolAction;
  bool Execute() override;
};

// One check that the unit's application answers.
class TWaitForApplicationToBootAction : public TProtocolAction {
  KEL_CLASS(TWaitForApplicationToBootAction, TProtocolAction)
 public:
  using TProtocolAction::TProtocolAction;
  bool Execute() override;
};
