/*
 * Carries out operations on the unit as short sequences of commands sent through a TProtocol, and
 * judges each step by the type of the reply that the sent command then owns. Run fills the command
 * list once through Prepare, then times Execute. Execute does not prepare by itself, so the image
 * and modem patch senders depend on Run or EnsurePrepared having come first. Senders walk the
 * prepared list, while readers reuse one request and collect the replies' bytes. An unexpected
 * reply gives false; link exceptions pass to the caller, except where the speed change and the
 * boot checks catch them.
 */
#include "olva/comms/Kel_CommsActions.h"

#include <algorithm>

#include "keshxml/Kel_XMLText.h"
#include "olva/comms/Kel_CommsMessages.h"
#include "olva/model/OlvaPreferences.h"
#include "platform/Clock.h"

namespace {

constexpr int32_t DefaultModemPatchDelayMs = 50;

// The pause after each acknowledged modem patch command. Loading a setting does not hold it
// to its range, so a stray registry value could stall the transfer for minutes per line.
uint32_t ModemPatchDelayMs() {
  const TIntegerPreference* p = OlvaPreferences().ModemPatchTransferDelay;
  if (!p) return DefaultModemPatchDelayMs;
  // std::clamp needs Minimum not above Maximum, and the cast needs a Minimum of zero or more, as a
  // negative result would become a huge unsigned pause.
  return static_cast<uint32_t>(std::clamp(p->Value, p->Minimum, p->Maximum));
}

// Rounds down, so 1 of 3 gives 33. The total must not be zero; the callers here only ask from
// inside loops that run when there is something to count.
int PercentOf(size_t done, size_t total) { return static_cast<int>(done * 100 / total); }

// A text of the record: its bytes up to the first 0x00 (or the record's end).
std::string RecordText(const uint8_t* record, size_t offset) {
  const uint8_t* first = record + offset;
  const uint8_t* last = record + ConfigurationRecordSize;
  const uint8_t* end = std::find(first, last, uint8_t{0});
  return Latin1ToXMLText(std::string_view(reinterpret_cast<const char*>(first), end - first));
}

uint32_t ReadUInt32LE(const uint8_t* p) {
  // Each byte is widened before its shift, so the top byte cannot run into the sign bit of an int.
  // The bytes 78 56 34 12 give 0x12345678.
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

// --- the action base ---

TProtocolAction::TProtocolAction(TProtocol* protocol, int progressId)
    : FProtocol(protocol), FProgressId(progressId) {
  KEL_ASSERT(protocol != nullptr, "Protocol actions need a protocol");
}

// Later calls keep the first list, so changes made to an image or to patch lines after that are
// not picked up. If Prepare throws, the flag stays unset and the next call starts again from an
// empty list.
void TProtocolAction::EnsurePrepared() {
  if (FPrepared) return;
  FCommands.clear();
  Prepare();
  FPrepared = true;
}

bool TProtocolAction::Run() {
  EnsurePrepared();
  const uint32_t start = plat::GetTickCount();
  const bool result = Execute();
  // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is 32
  // ms. If Execute throws, the previous value remains.
  FElapsedMs = plat::GetTickCount() - start;
  return result;
}

void TProtocolAction::PostProgress(int percent) {
  // FLastPercent starts at 0, so the opening 0 of a first run posts nothing; after a run that
  // ended at 100 it is posted.
  if (FProgressId == piNone || percent == FLastPercent) return;
  FLastPercent = percent;
  PostTransferMessage(WM_DORN_PROGRESS, static_cast<plat::WPARAM>(FProgressId), percent);
}

void TProtocolAction::Send(TCommand& command) { FProtocol->SendCommand(&command); }

bool TProtocolAction::SendAcknowledged(TCommand& command) {
  Send(command);
  // The cast of a missing reply is null too, so no answer and a negative acknowledgement both
  // count as false.
  return dynamic_cast<TCommand_Acknowledgment*>(command.Reply()) != nullptr;
}

bool TProtocolAction::StartConfigReprogramming() {
  TCommand_StartConfigReprogramming command;
  return SendAcknowledged(command);
}

bool TPingAction::Execute() {
  TCommand_Ping ping;
  return SendAcknowledged(ping);
}

bool TResetAction::Execute() {
  TCommand_Reset reset;
  return SendAcknowledged(reset);
}

bool TChangeSpeedAction::Execute() {
  auto* port = dynamic_cast<TSerialCommPort*>(Protocol()->Port());
  // The command has to go out at the speed the unit is leaving, so the port is first set to the
  // opposite of the target. A port that is not a serial one keeps its settings, but the command
  // and the pings are still sent.
  if (port) port->SetHighSpeed(!High);
  try {
    if (High) {
      TCommand_SpeedHigh command;
      Send(command);
    } else {
      TCommand_SpeedLow command;
      Send(command);
    }
  } catch (const std::exception&) {
    // No answer is awaited: whether the unit took the command shows in the pings below.
  }
  plat::Sleep(2000);
  if (port) port->SetHighSpeed(High);
  bool answered = false;
  for (int attempt = 1; attempt <= 3 && !answered; ++attempt) {
    try {
      TPingAction ping(Protocol());
      answered = ping.Execute();
    } catch (const std::exception&) {
      // Failures of the first two pings are swallowed; one in the third reaches the caller. Pings
      // answered without an acknowledgement end in false instead.
      if (attempt == 3) throw;
    }
  }
  return answered;
}

// --- sending memory images ---

void TFileDownloadAction::Prepare() {
  // Rounds up: 300 bytes in blocks of 128 give 3 blocks, the last with 44 image bytes and 84 of
  // filling, addressed at StartAddress + 256. An empty image gives no blocks. BlockSize must not
  // be zero.
  const size_t count = (Image.size() + BlockSize - 1) / BlockSize;
  FCommands.reserve(count);
  for (size_t k = 0; k < count; ++k) {
    const size_t from = k * BlockSize;
    const size_t n = std::min(BlockSize, Image.size() - from);
    TByteBuffer block(BlockSize, 0xFF);
    std::copy_n(Image.begin() + static_cast<std::ptrdiff_t>(from), n, block.begin());
    FCommands.push_back(MakeOwned<TCommand_Data>(Kind, Firmware, TDataMarker::Block,
                                                 static_cast<uint32_t>(StartAddress + from),
                                                 std::move(block)));
  }
}

// The end marker goes out only after every block was acknowledged.
bool TFileDownloadAction::Execute() { return SendStartMarker() && SendBlocks() && SendEndMarker(); }

bool TFileDownloadAction::SendMarker(TDataMarker marker) {
  TCommand_Data command(Kind, Firmware, marker, 0);
  return SendAcknowledged(command);
}

bool TFileDownloadAction::SendStartMarker() { return SendMarker(TDataMarker::Start); }
bool TFileDownloadAction::SendEndMarker() { return SendMarker(TDataMarker::End); }

bool TDownloadAction::SendPrepared(uint32_t pauseMs) {
  const size_t count = FCommands.size();
  for (size_t i = 0; i < count; ++i) {
    // Counts the command being sent, even if it is then refused, while the percent covers only
    // those finished: at the third of 4 commands the count is 3 and the progress 50.
    FDoneCount = i + 1;
    PostProgress(PercentOf(i, count));
    if (!SendAcknowledged(*FCommands[i])) {
      // 100 is posted on refusal as well, so it marks the end of the sending and not its success.
      PostProgress(100);
      return false;
    }
    if (pauseMs) plat::Sleep(pauseMs);
  }
  PostProgress(100);
  return true;
}

bool TFileDownloadAction::SendBlocks() {
  FDoneCount = 0;
  PostProgress(0);
  return SendPrepared(0);  // the line stays busy: the next block goes as soon as one is taken
}

bool TGeneralConfigFileDownloadAction::SendStartMarker() {
  // A unit that answers the reprogramming command with anything but an acknowledgement is
  // not ready for the data: give up, as the firmware transfer does.
  return StartConfigReprogramming() && TFileDownloadAction::SendStartMarker();
}

bool TFirmwareFileDownloadAction::SendStartMarker() {
  TCommand_FirmwareDownloadStart command;
  return SendAcknowledged(command) && TFileDownloadAction::SendStartMarker();
}

// Builds its commands on the spot and uses neither Image nor the prepared list. Addresses advance
// by BlockSize although each block carries two bytes: with 128 the last is 0x20F00. The percent
// includes the command about to go, from 3 at the first to 100 at the last.
bool TEraseAction::SendBlocks() {
  for (int i = 1; i <= EraseCommands; ++i) {
    PostProgress(static_cast<int>(100.0 - (EraseCommands - i) * 100.0 / EraseCommands));
    TCommand_Data command(Kind, Firmware, TDataMarker::Block,
                          EraseAddress + BlockSize * static_cast<uint32_t>(i - 1), {0xFF, 0xFF});
    if (!SendAcknowledged(command)) {
      PostProgress(100);
      return false;
    }
  }
  PostProgress(100);
  return true;
}

// --- the modem patch ---

void TModemPatchAction::Prepare() {
  // This command must stay first, with the patch request, if wanted, before the lines. Ten lines
  // with a request make 12 commands.
  FCommands.push_back(MakeOwned<TCommand_StartConfigReprogramming>());
  if (WithPatchRequest) AddPatchRequest();
  for (const std::string& line : Lines)
    FCommands.push_back(MakeOwned<TCommand_ModemPatchSRecord>(line));
}

void TModemPatchAction::AddPatchRequest() {
  FCommands.push_back(MakeOwned<TCommand_ModemPatchRequest>());
}

bool TModemPatchAction::Execute() {
  FDoneCount = 0;
  PostProgress(0);
  if (WithPatchRequest) {
    TCommand_StartConfigReprogramming wake;
    // A link exception raised here still ends the action. The same command opens the prepared
    // list, and there it must be acknowledged.
    Send(wake);  // only to wake the unit: its answer does not matter
  }
  // The modem needs the time to take each line.
  return SendPrepared(ModemPatchDelayMs());
}

// --- reading memory back ---

bool TFileUploadAction::Execute() { return Start() && ReceiveBlocks(); }

bool TFileUploadAction::Start() { return StartConfigReprogramming(); }

bool TFileUploadAction::ReceiveBlocks() {
  uint32_t total = 0;
  TOwned<TCommand_RequestData> request = CreateRequest(total);
  Received.clear();
  Received.reserve(total + RequestSize);
  PostProgress(0);
  // Every request asks for the full RequestSize, which must not be zero, so the last may reach
  // past the total: 700 bytes take 44 requests, the last at 688, and Received can end with 704
  // bytes.
  for (uint32_t address = 0; address < total; address += RequestSize) {
    request->Address = address;
    request->Length = RequestSize;
    Send(*request);
    auto* data = dynamic_cast<TCommand_RecieveConfigurationData*>(request->Reply());
    if (!data) return false;
    Received.insert(Received.end(), data->Data.begin(), data->Data.end());
    PostProgress(PercentOf(address, total));
  }
  PostProgress(100);
  return true;
}

TOwned<TCommand_RequestData> TConfigurationFileUploadAction::CreateRequest(uint32_t& total) {
  total = UploadSize;
  return MakeOwned<TCommand_RequestConfigurationData>();
}

TOwned<TCommand_RequestData> TCurrentConfigurationInfoAction::CreateRequest(uint32_t& total) {
  total = ConfigurationRecordSize;
  return MakeOwned<TCommand_RequestVersionConfigurationData>();
}

// The caller must supply a whole record. Byte order differs by field: the marker and versions are
// big-endian, the CRCs little-endian, and the time has its own swapped form.
TConfigurationRecord DecodeConfigurationRecord(const uint8_t* r) {
  TConfigurationRecord c;
  c.Marker = ReadUInt32BE(r);
  c.Format = ReadUInt16BE(r + 4);
  c.FormatRevision = ReadUInt16BE(r + 6);
  c.ProgramMajor = ReadUInt16BE(r + 8);
  c.ProgramMinor = r[10];
  c.ProgramRelease = r[11];
  c.AudioCRC = ReadUInt32LE(r + 12);
  c.MenuCRC = ReadUInt32LE(r + 16);
  c.TextCRC = ReadUInt32LE(r + 20);
  c.TransferTime = ReadSwappedDateTime(r + 24);
  c.ZarnProjectName = RecordText(r, 32);
  c.ConfigurationProjectName = RecordText(r, 44);
  c.ProjectDetails = RecordText(r, 76);
  c.Reference = RecordText(r, 332);
  c.InstallerDetails = RecordText(r, 364);
  // Stored in 32 bits, of which only the low 16 are kept.
  c.PatchVersionMajor = static_cast<uint16_t>(ReadUInt32BE(r + 622));
  c.PatchVersionMinor = static_cast<uint16_t>(ReadUInt32BE(r + 626));
  return c;
}

bool TCurrentConfigurationInfoAction::Execute() {
  // The inherited run calls this class's CreateRequest, so only the record is read and not the
  // whole upload size. Record is left untouched on failure.
  if (!TConfigurationFileUploadAction::Execute()) return false;
  // Replies that carried less than they were asked for leave no whole record to read.
  if (Received.size() < ConfigurationRecordSize) return false;
  Record = DecodeConfigurationRecord(Received.data());
  return true;
}

// --- version, clock and boot checks ---

bool TCurrentFirmwareVersionAction::Execute() {
  if (!StartConfigReprogramming()) return false;
  TCommand_RequestFirmwareVersion request;
  Send(request);
  auto* version = dynamic_cast<TCommand_ReceiveFirmwareVersion*>(request.Reply());
  if (!version) return false;
  Major = version->Major;
  Minor = version->Minor;
  Build = version->Build;
  return true;
}

bool TSetDateTimeAction::Execute() {
  if (!StartConfigReprogramming()) return false;
  TCommand_SetDateTime command(Value);
  return SendAcknowledged(command);
}

namespace {

// A boot check that fails costs a further second, with the window kept alive.
bool BootCheckFailed() {
  plat::Sleep(1000);
  plat::ProcessMessages();
  return false;
}

}  // namespace

bool TWaitForFirmwareToBootAction::Execute() {
  try {
    // An answer other than an acknowledgement gives false at once; only an exception costs the
    // extra second.
    return StartConfigReprogramming();
  } catch (const std::exception&) {
    return BootCheckFailed();
  }
}

bool TWaitForApplicationToBootAction::Execute() {
  try {
    // Sent without the reprogramming command that the firmware version action sends first. Only a
    // version reply counts, not an acknowledgement.
    TCommand_RequestFirmwareVersion request;
    Send(request);
    return dynamic_cast<TCommand_ReceiveFirmwareVersion*>(request.Reply()) != nullptr;
  } catch (const std::exception&) {
    return BootCheckFailed();
  }
}
