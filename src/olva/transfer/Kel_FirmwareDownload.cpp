/*
 * Plans and runs a transfer to the unit as a tree of steps, and offers single exchanges such as
 * ping, erase and reading the version. Building the plan creates the steps and loads the data
 * files into protocol actions, so a missing or damaged file is found before the plan sends
 * anything. Executing walks the tree in order until a step throws. The steps that talk to the unit
 * share the owner's one protocol object, and so its one port.
 */
#include "olva/transfer/Kel_FirmwareDownload.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "kel_common/Kel_Files.h"
#include "kel_common/Kel_TextLines.h"
#include "olva/comms/Kel_CommsMessages.h"
#include "olva/transfer/FirmwareImage.h"
#include "platform/Clock.h"

namespace {

constexpr const char* MissingDataFileText = "Cannot find configuration data file: ";

TByteBuffer ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EInOutError("Unable to read " + path);
  TByteBuffer bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A read error ends the iterators just as the end of the file does; only the stream's bad state
  // tells them apart.
  if (in.bad()) throw EInOutError("Unable to read " + path);
  return bytes;
}

// Rounds down: 1 of 3 steps gives 33. The finished flag counts only when there are no steps to
// divide by, where the answer jumps from 0 to 100.
int PercentOf(int64_t done, int64_t total, bool finished) {
  if (total <= 0) return finished ? 100 : 0;
  return static_cast<int>(done * 100 / total);
}

}  // namespace

// --- steps ---

TDownloadTask::TDownloadTask(TdornFirmwareDownloader* owner) : FOwner(owner) {
  KEL_ASSERT(owner != nullptr, "TDownloadTasks must be created with a valid Owner (not nil)");
}

// Building again throws the old steps away first, so they are not doubled. The built flag is set
// last: a build that throws does not count as built.
void TDownloadTask::Build() {
  if (FBuilt) ClearSubtasks();
  BuildSubtasks();
  FBuilt = true;
  FDone = false;
}

// Posts one message with zero before the step and one with the elapsed milliseconds after it. A
// step that throws posts no second message and is not marked done.
void TDownloadTask::Execute() {
  if (!FBuilt) Build();
  // A plan that ran before starts its progress from nothing again.
  ClearDone();
  PostTransferMessage(WM_DORN_TASK, 0, 0);
  const uint32_t start = plat::GetTickCount();
  DoExecute();
  FDone = true;
  PostTransferMessage(WM_DORN_TASK, plat::GetTickCount() - start, 0);
}

void TCompositeTask::ClearSubtasks() {
  FSubtasks.clear();
  // The index must not outlive the list it points into; CurrentSubtask checks only for -1.
  FCurrent = -1;
}

void TCompositeTask::ClearDone() {
  TDownloadTask::ClearDone();
  for (auto& task : FSubtasks) task->ClearDone();
}

// The step is built as soon as it is added, so building the root builds the whole tree, file
// loading included.
TDownloadTask* TCompositeTask::AddSubtask(TOwned<TDownloadTask> task) {
  FSubtasks.push_back(std::move(task));
  TDownloadTask* added = FSubtasks.back().get();
  added->Build();
  return added;
}

// Waits are cut into steps of 100 ms, so that progress keeps moving: 3 seconds become 30 steps.
void TCompositeTask::AddWaits(int seconds) {
  for (int i = 0; i < 10 * seconds; ++i) Add<TTask_Wait100MilliSeconds>();
}

TDownloadTask* TCompositeTask::CurrentSubtask() const {
  return FCurrent >= 0 ? FSubtasks[static_cast<size_t>(FCurrent)].get() : nullptr;
}

std::string TCompositeTask::GetCaption() const {
  const TDownloadTask* current = CurrentSubtask();
  return current ? current->GetCaption() : "Waiting...";
}

int TCompositeTask::CurrentPercent() const {
  const TDownloadTask* current = CurrentSubtask();
  return current ? current->Percent() : 0;
}

// Steps are summed over the whole subtree rather than averaging percentages, so a file of many
// commands weighs more than a short one.
int64_t TCompositeTask::TotalSteps() const {
  int64_t total = 0;
  for (const auto& task : FSubtasks) total += task->TotalSteps();
  return total;
}

int64_t TCompositeTask::DoneSteps() const {
  int64_t done = 0;
  for (const auto& task : FSubtasks) done += task->DoneSteps();
  return done;
}

int TCompositeTask::Percent() const { return PercentOf(DoneSteps(), TotalSteps(), Done()); }

void TCompositeTask::DoExecute() {
  try {
    for (size_t i = 0; i < FSubtasks.size(); ++i) {
      FCurrent = static_cast<int>(i);
      FSubtasks[i]->Execute();
    }
  } catch (...) {
    // Without this the caption and the current percentage would go on naming the failed step.
    FCurrent = -1;
    throw;
  }
  FCurrent = -1;
}

// The order of the blocks is the order of sending. Configuration and the closing reset depend on
// no flag, so with no flags set the plan is just these two.
void TTask_TransferAll::BuildSubtasks() {
  if (Flags & tfFirmware) {
    Add<TTask_GotoDefaultSpeed>();
    Add<TTask_DownloadFirmware>();
    Add<TTask_DoUnitReset>();
    Add<TTask_WaitForFirmwareToBootCommand>();
  }
  if (Flags & tfAll) {
    Add<TTask_GotoDefaultSpeed>();
    Add<TTask_WipeConfiguration>();
  }
  if (Flags & tfMenu) Add<TTask_DownloadMenu>();
  if (Flags & (tfText | tfAudio)) {
    // The word index describes text and audio alike, so it goes with either.
    Add<TTask_DownloadIndex>();
    if (Flags & tfText) Add<TTask_DownloadTextData>();
    if (Flags & tfAudio) Add<TTask_DownloadAudioData>();
  }
  Add<TTask_DownloadConfiguration>();
  if (Flags & tfModemPatch) {
    Add<TTask_DoUnitReset>();
    Add<TTask_WaitForFirmwareToBootCommand>();
    Add<TTask_WaitForApplicationToBootCommand>();
    Add<TTask_DoPatchModem>();
  }
  Add<TTask_DoUnitReset>(true);
}

void TTask_GotoDefaultSpeed::BuildSubtasks() {
  // The unit may still be at either speed: the first change only makes sure it listens.
  Add<TTask_SetComSpeedCommand>(false, true);
  Add<TTask_SetComSpeedCommand>(true, false);
  // The step before leaves the link at high speed, so a third change is needed when the port
  // settings ask for the low one.
  if (!Owner()->PortSettings.HighSpeed()) Add<TTask_SetComSpeedCommand>(false, false);
}

void TTask_DoUnitReset::BuildSubtasks() {
  Add<TTask_SetComSpeedCommand>(false, true);
  Add<TTask_SendResetCommand>(true);
  // The pause gives the unit time to restart: 50 steps of 100 ms for the long wait, otherwise 30.
  AddWaits(LongWait ? 5 : 3);
}

// The start file goes first, then a second's pause, then the patch itself, followed by 15 seconds
// (150 steps) before the plan goes on.
void TTask_DoPatchModem::BuildSubtasks() {
  Add<TTask_GotoDefaultSpeed>();
  Add<TTask_DownloadPatchStart>();
  AddWaits(1);
  Add<TTask_DownloadPatchData>();
  AddWaits(15);
}

void TTask_WaitForFirmwareToBootCommand::BuildSubtasks() {
  for (int i = 0; i < BootChecks; ++i) Add<TTask_CheckForFirmwareCommand>();
}

void TTask_WaitForApplicationToBootCommand::BuildSubtasks() {
  for (int i = 0; i < BootChecks; ++i) Add<TTask_CheckForApplicationCommand>();
}

void TTask_Wait100MilliSeconds::DoExecute() { plat::Sleep(100); }

// The action is made afresh at each run, so a plan can be executed again. With IgnoreErrors only
// communication exceptions are swallowed; any other still ends the plan.
void TTask_DornCommand::DoExecute() {
  TOwned<TProtocolAction> action = CreateAction();
  try {
    action->Run();
  } catch (const EOlvaComsException&) {
    if (!IgnoreErrors) throw;
  }
}

TOwned<TProtocolAction> TTask_SetComSpeedCommand::CreateAction() const {
  return MakeOwned<TChangeSpeedAction>(&Owner()->Protocol(), High);
}

TOwned<TProtocolAction> TTask_SendResetCommand::CreateAction() const {
  return MakeOwned<TResetAction>(&Owner()->Protocol());
}

TOwned<TProtocolAction> TTask_CheckForFirmwareCommand::CreateAction() const {
  return MakeOwned<TWaitForFirmwareToBootAction>(&Owner()->Protocol());
}

TOwned<TProtocolAction> TTask_CheckForApplicationCommand::CreateAction() const {
  return MakeOwned<TWaitForApplicationToBootAction>(&Owner()->Protocol());
}

// Loads the file while the plan is being built, not when it runs. The action is prepared at once
// so that its command count is known for the progress total.
void TTask_DornAction::BuildSubtasks() {
  FAction = LoadAction();
  FAction->EnsurePrepared();
}

int64_t TTask_DornAction::TotalSteps() const {
  // Before the action is loaded there is nothing to count.
  return FAction ? static_cast<int64_t>(FAction->CommandCount()) : 0;
}

int64_t TTask_DornAction::DoneSteps() const {
  return FAction ? static_cast<int64_t>(FAction->DoneCount()) : 0;
}

// An empty file has no commands: the step is then all or nothing, like a leaf.
int TTask_DornAction::Percent() const { return PercentOf(DoneSteps(), TotalSteps(), Done()); }

void TTask_DornAction::DoExecute() {
  // The unit answered with something other than an acknowledgement: the file did not get
  // through, and the transfer must not carry on as if it had.
  if (!FAction->Run()) RaiseComsError("Unexepected Command Received");
}

std::string TTask_DornAction::RequireFile(const char* name, const char* missingText) const {
  const std::string path = FindFileInFolder(Owner()->ProgramFolder, name);
  std::error_code ec;
  // The error code form makes a path that cannot be examined answer false instead of throwing a
  // filesystem error, so it is reported with the caller's text too.
  if (!std::filesystem::is_regular_file(path, ec)) throw Exception(missingText + path);
  return path;
}

template <class A>
TOwned<TProtocolAction> TTask_DornDownloadAction::DataFileAction(
    std::initializer_list<std::pair<const char*, const char*>> files) {
  TOwned<A> action = MakeOwned<A>(&Owner()->Protocol());
  for (const auto& [name, missingText] : files) {
    const TByteBuffer bytes = ReadFileBytes(RequireFile(name, missingText));
    // Several files are joined into one image in the order listed, with nothing put between them.
    action->Image.insert(action->Image.end(), bytes.begin(), bytes.end());
  }
  return action;
}

template <class A>
TOwned<TProtocolAction> TTask_DornModemAction::PatchFileAction(const char* name) {
  TOwned<A> action = MakeOwned<A>(&Owner()->Protocol());
  action->Lines = ReadTextFileLines(RequireFile(name, MissingDataFileText));
  return action;
}

TOwned<TProtocolAction> TTask_DownloadFirmware::LoadAction() {
  auto action = MakeOwned<TFirmwareFileDownloadAction>(&Owner()->Protocol());
  const std::string path = RequireFile(FirmwareImageFileName, "Cannot find Firmware image file: ");
  // The image starts at the lowest written address, not at 0, so the action must be given that
  // address along with the bytes.
  action->StartAddress = LoadFirmwareImage(path, action->Image);
  return action;
}

// No erase command is involved: a base configuration file is sent by the same kind of action that
// later sends the unit's own configuration.
TOwned<TProtocolAction> TTask_WipeConfiguration::LoadAction() {
  return DataFileAction<TConfigurationFileDownloadAction>(
      {{BaseConfigurationFileName, MissingDataFileText}});
}

TOwned<TProtocolAction> TTask_DownloadMenu::LoadAction() {
  return DataFileAction<TMenuFileDownloadAction>({{MenuConfigFileName, MissingDataFileText}});
}

// Text index first, audio index right behind it in the same image. Both files must exist, even
// when only text or only audio is sent.
TOwned<TProtocolAction> TTask_DownloadIndex::LoadAction() {
  return DataFileAction<TIndexFileDownloadAction>(
      {{TextIndexFileName, "Cannot find text index file: "},
       {AudioIndexFileName, "Cannot find audio index file: "}});
}

TOwned<TProtocolAction> TTask_DownloadTextData::LoadAction() {
  return DataFileAction<TtextFileDownloadAction>({{TextDataFileName, MissingDataFileText}});
}

TOwned<TProtocolAction> TTask_DownloadAudioData::LoadAction() {
  return DataFileAction<TAudioFileDownloadAction>({{AudioDataFileName, MissingDataFileText}});
}

TOwned<TProtocolAction> TTask_DownloadConfiguration::LoadAction() {
  return DataFileAction<TConfigurationFileDownloadAction>(
      {{UnitConfigFileName, MissingDataFileText}});
}

TOwned<TProtocolAction> TTask_DownloadPatchStart::LoadAction() {
  return PatchFileAction<TModemPatchStartAction>(ModemPatchStartFileName);
}

TOwned<TProtocolAction> TTask_DownloadPatchData::LoadAction() {
  return PatchFileAction<TModemPatchAction>(ModemPatchFileName);
}

// --- the engine ---

TdornFirmwareDownloader::TdornFirmwareDownloader(std::unique_ptr<plat::ISerialPort> port)
    : FPort(std::make_unique<TSerialCommPort>(std::move(port))),
      FProtocol(std::make_unique<TdornProtocol>()),
      ProgramFolder(GetProgramFolder()),
      PortSettings(*FPort) {
  // The protocol gets a plain pointer; FPort remains the owner and must outlive its use.
  FProtocol->SetPort(FPort.get());
}

// Runs before the members are destroyed, so the plan's actions go while the protocol they point to
// still exists.
TdornFirmwareDownloader::~TdornFirmwareDownloader() { FreeTransferPlan(); }

void TdornFirmwareDownloader::SetConnected(bool connected) {
  if (connected != IsConnected()) FPort->SetConnected(connected);
}

bool TdornFirmwareDownloader::IsConnected() const { return FPort->IsConnected(); }

// Leaves the speed and LastActionMs as they are.
bool TdornFirmwareDownloader::Ping() { return TPingAction(FProtocol.get()).Run(); }

bool TdornFirmwareDownloader::ChangeSpeed(bool high) {
  TChangeSpeedAction action(FProtocol.get(), high);
  const bool result = action.Run();
  LastActionMs = action.ElapsedMs();
  return result;
}

bool TdornFirmwareDownloader::GotoSelectedSpeed() { return ChangeSpeed(PortSettings.HighSpeed()); }

bool TdornFirmwareDownloader::GotoLowSpeed() { return ChangeSpeed(false); }

// Changes to the selected speed first. That change sets LastActionMs too, but the erase's own time
// then replaces it.
bool TdornFirmwareDownloader::Erase() {
  GotoSelectedSpeed();
  TEraseAction action(FProtocol.get());
  const bool result = action.Run();
  LastActionMs = action.ElapsedMs();
  return result;
}

// Always asks at low speed, whatever the port settings say. The version fields are copied whatever
// the answer was, so look at the result before using them.
bool TdornFirmwareDownloader::ReadFirmwareVersion() {
  GotoLowSpeed();
  TCurrentFirmwareVersionAction action(FProtocol.get());
  const bool result = action.Run();
  LastActionMs = action.ElapsedMs();
  UnitConfiguration.FirmwareMajor = action.Major;
  UnitConfiguration.FirmwareMinor = action.Minor;
  UnitConfiguration.FirmwareBuild = action.Build;
  return result;
}

bool TdornFirmwareDownloader::ReadUnitConfiguration() {
  GotoSelectedSpeed();
  TCurrentConfigurationInfoAction action(FProtocol.get());
  const bool result = action.Run();
  LastActionMs = action.ElapsedMs();
  // Assigns only the base part: members that UnitConfiguration adds to the record keep their
  // values.
  static_cast<TConfigurationRecordDetails&>(UnitConfiguration) = action.Record;
  return result;
}

bool TdornFirmwareDownloader::SetUnitDateTime(TDateTime value) {
  GotoSelectedSpeed();
  return TSetDateTimeAction(FProtocol.get(), value).Run();
}

// The old plan goes first, and the flags are taken as they are now. Changing TransferFlags later
// does not alter a plan already built.
void TdornFirmwareDownloader::BuildTransferPlan() {
  FreeTransferPlan();
  FPlan = MakeOwned<TTask_TransferAll>(this, TransferFlags);
  try {
    FPlan->Build();
  } catch (...) {
    FreeTransferPlan();  // a plan that could not read its files is no plan
    throw;
  }
}

// Builds a plan only when there is none. After a failure the plan is dropped, so the next call
// reads the files again; after success it stays, and its progress can still be asked for.
void TdornFirmwareDownloader::ExecuteTransferPlan() {
  try {
    if (!FPlan) BuildTransferPlan();
    FPlan->Execute();
  } catch (...) {
    FreeTransferPlan();
    throw;
  }
}

void TdornFirmwareDownloader::FreeTransferPlan() { FPlan.reset(); }

// Tells a failure to load the plan's files from one in talking to the unit. RequireFile throws a
// plain Exception, so that class is compared exactly; accepting its descendants would let every
// derived exception through.
bool TdornFirmwareDownloader::IsPlanFileFailure(const Exception& e) {
  return e.ClassType() == Exception::StaticClass() || e.InheritsFrom(EInOutError::StaticClass()) ||
         e.InheritsFrom(EFirmwareImageError::StaticClass());
}

// Without a plan, before the first build or after a failure, progress reads 0 and the caption is
// empty.
int TdornFirmwareDownloader::PlanPercent() const { return FPlan ? FPlan->Percent() : 0; }

int TdornFirmwareDownloader::PlanCurrentPercent() const {
  return FPlan ? FPlan->CurrentPercent() : 0;
}

std::string TdornFirmwareDownloader::PlanCaption() const {
  return FPlan ? FPlan->GetCaption() : "";
}
