// The transfer engine: the serial port and protocol, the operations the wizards need (ping,
// speed, erase, firmware version, configuration record, clock) and the transfer plan, a tree
// of steps that sends the firmware, the data files and the modem patch in the order the unit
// needs, with its speed changes, resets and waits for the unit to start again. Every step
// reports its start and end to the transfer window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kel_common/Kel_Class.h"
#include "olva/comms/Kel_CommsActions.h"
#include "olva/comms/Kel_CommsPort.h"

// The files the plan sends, looked for in the program folder: the first four come with the
// program, the other six are the compiler's.
inline constexpr const char* FirmwareImageFileName = "dorn_app.mot";
inline constexpr const char* BaseConfigurationFileName = "base.dat";
inline constexpr const char* ModemPatchStartFileName = "ModemPatchstart.dat";
inline constexpr const char* ModemPatchFileName = "ModemPatch.dat";
inline constexpr const char* UnitConfigFileName = "UnitConfig.dat";
inline constexpr const char* MenuConfigFileName = "MenuConfig.dat";
inline constexpr const char* TextIndexFileName = "TextIndex.dat";
inline constexpr const char* AudioIndexFileName = "AudioIndex.dat";
inline constexpr const char* TextDataFileName = "TextData.dat";
inline constexpr const char* AudioDataFileName = "AudioData.dat";

// The firmware the program carries (its image is FirmwareImageFileName): version 6.3 of
// build 0x00C0FFEE. A unit with a newer 6.x keeps its own; the about box states the range.
inline constexpr uint16_t CurrentFirmwareMajor = 6;
inline constexpr uint16_t CurrentFirmwareMinor = 3;
inline constexpr uint32_t CurrentFirmwareBuild = 0x00C0FFEE;

// What a transfer sends besides the configuration, which always goes.
using TTransferFlags = uint32_t;
constexpr TTransferFlags tfFirmware = 0x01;
constexpr TTransferFlags tfMenu = 0x02;
constexpr TTransferFlags tfText = 0x04;
constexpr TTransferFlags tfAudio = 0x08;
constexpr TTransferFlags tfModemPatch = 0x10;
constexpr TTransferFlags tfAll = 0x1F;

// The speed list of the transfer wizard: fast and medium both run at the high speed.
enum TSpeedSetting : int { ssFast = 0, ssMedium = 1, ssSlow = 2 };

class TdornFirmwareDownloader;

class TdornPortSettings {
 public:
  explicit TdornPortSettings(TSerialCommPort& port) : FPort(port) {}
  int SpeedSetting() const { return FSpeedSetting; }
  void SetSpeedSetting(int value) { FSpeedSetting = value; }
  const std::string& PortName() const { return FPort.PortName(); }
  void SetPortName(const std::string& name) { FPort.SetPortName(name); }
  bool HighSpeed() const { return FSpeedSetting != ssSlow; }

 private:
  TSerialCommPort& FPort;
  int FSpeedSetting = ssFast;
};

// What the unit reported; all 0 or empty until read. The record's program version is not
// kept.
struct TdornUnitConfiguration : TConfigurationRecordDetails {
  uint16_t FirmwareMajor = 0;
  uint16_t FirmwareMinor = 0;
  uint32_t FirmwareBuild = 0;
};

// --- plan steps ---

class TDownloadTask : public TObject {
  KEL_CLASS(TDownloadTask, TObject)
 public:
  explicit TDownloadTask(TdornFirmwareDownloader* owner);
  TDownloadTask(const TDownloadTask&) = delete;
  TDownloadTask& operator=(const TDownloadTask&) = delete;

  virtual void BuildSubtasks() {}
  virtual void ClearSubtasks() {}
  virtual std::string GetCaption() const { return "Unknown Task"; }
  virtual int CurrentPercent() const { return Percent(); }
  virtual int64_t TotalSteps() const { return 1; }
  virtual int64_t DoneSteps() const { return FDone ? 1 : 0; }
  virtual int Percent() const { return FDone ? 100 : 0; }
  virtual void DoExecute() {}

  // Clears what an earlier build made, builds again, and marks the step not done.
  void Build();
  // Builds when not built, runs the step and reports its start and end.
  void Execute();

  bool Built() const { return FBuilt; }
  bool Done() const { return FDone; }
  TdornFirmwareDownloader* Owner() const { return FOwner; }

 protected:
  // Forgets that this step (and what it holds) ran, before a new run.
  virtual void ClearDone() { FDone = false; }

 private:
  friend class TCompositeTask;
  TdornFirmwareDownloader* FOwner;
  bool FBuilt = false;
  bool FDone = false;
};

class TCompositeTask : public TDownloadTask {
  KEL_CLASS(TCompositeTask, TDownloadTask)
 public:
  using TDownloadTask::TDownloadTask;

  void ClearSubtasks() override;
  std::string GetCaption() const override;
  int CurrentPercent() const override;
  int64_t TotalSteps() const override;
  int64_t DoneSteps() const override;
  int Percent() const override;
  void DoExecute() override;
  virtual TDownloadTask* CurrentSubtask() const;

  // Appends the step and builds it.
  TDownloadTask* AddSubtask(TOwned<TDownloadTask> task);
  template <class T, class... Args>
  T* Add(Args&&... args) {
    return static_cast<T*>(AddSubtask(MakeOwned<T>(Owner(), std::forward<Args>(args)...)));
  }
  size_t SubtaskCount() const { return FSubtasks.size(); }
  TDownloadTask* Subtask(size_t index) const { return FSubtasks[index].get(); }

 protected:
  void ClearDone() override;
  void AddWaits(int seconds);

 private:
  std::vector<TOwned<TDownloadTask>> FSubtasks;
  int FCurrent = -1;
};

// A group of steps shown as one: its own caption and its own percent.
class TCompositeExecutingTask : public TCompositeTask {
  KEL_CLASS(TCompositeExecutingTask, TCompositeTask)
 public:
  using TCompositeTask::TCompositeTask;
  int CurrentPercent() const override { return Percent(); }
};

// The whole plan, built from its own copy of the transfer flags.
class TTask_TransferAll : public TCompositeTask {
  KEL_CLASS(TTask_TransferAll, TCompositeTask)
 public:
  TTask_TransferAll(TdornFirmwareDownloader* owner, TTransferFlags flags)
      : TCompositeTask(owner), Flags(flags) {}
  void BuildSubtasks() override;
  TTransferFlags Flags;
};

class TTask_GotoDefaultSpeed : public TCompositeExecutingTask {
  KEL_CLASS(TTask_GotoDefaultSpeed, TCompositeExecutingTask)
 public:
  using TCompositeExecutingTask::TCompositeExecutingTask;
  std::string GetCaption() const override { return "Negotiating communication speed"; }
  void BuildSubtasks() override;
};

class TTask_DoUnitReset : public TCompositeExecutingTask {
  KEL_CLASS(TTask_DoUnitReset, TCompositeExecutingTask)
 public:
  explicit TTask_DoUnitReset(TdornFirmwareDownloader* owner, bool longWait = false)
      : TCompositeExecutingTask(owner), LongWait(longWait) {}
  std::string GetCaption() const override { return "Resetting Unit"; }
  void BuildSubtasks() override;
  bool LongWait;
};

class TTask_DoPatchModem : public TCompositeExecutingTask {
  KEL_CLASS(TTask_DoPatchModem, TCompositeExecutingTask)
 public:
  using TCompositeExecutingTask::TCompositeExecutingTask;
  std::string GetCaption() const override { return "Updating Modem Firmware"; }
  void BuildSubtasks() override;
};

class TTask_WaitForFirmwareToBootCommand : public TCompositeExecutingTask {
  KEL_CLASS(TTask_WaitForFirmwareToBootCommand, TCompositeExecutingTask)
 public:
  using TCompositeExecutingTask::TCompositeExecutingTask;
  std::string GetCaption() const override { return "Waiting for DORN to power up"; }
  void BuildSubtasks() override;
};

class TTask_WaitForApplicationToBootCommand : public TCompositeExecutingTask {
  KEL_CLASS(TTask_WaitForApplicationToBootCommand, TCompositeExecutingTask)
 public:
  using TCompositeExecutingTask::TCompositeExecutingTask;
  std::string GetCaption() const override { return "Waiting for DORN to startup"; }
  void BuildSubtasks() override;
};

// How many checks a boot wait makes, whatever the unit answers.
constexpr int BootChecks = 41;

class TTask_Wait100MilliSeconds : public TDownloadTask {
  KEL_CLASS(TTask_Wait100MilliSeconds, TDownloadTask)
 public:
  using TDownloadTask::TDownloadTask;
  std::string GetCaption() const override { return "Pausing"; }
  void DoExecute() override;
};

// A step that runs one short action.
class TTask_DornCommand : public TDownloadTask {
  KEL_CLASS(TTask_DornCommand, TDownloadTask)
 public:
  explicit TTask_DornCommand(TdornFirmwareDownloader* owner, bool ignoreErrors = false)
      : TDownloadTask(owner), IgnoreErrors(ignoreErrors) {}
  void DoExecute() override;
  // With IgnoreErrors, failures of the link are swallowed; the action's answer is not used.
  bool IgnoreErrors;

 protected:
  virtual TOwned<TProtocolAction> CreateAction() const = 0;
};

class TTask_SetComSpeedCommand : public TTask_DornCommand {
  KEL_CLASS(TTask_SetComSpeedCommand, TTask_DornCommand)
 public:
  TTask_SetComSpeedCommand(TdornFirmwareDownloader* owner, bool high, bool ignoreErrors)
      : TTask_DornCommand(owner, ignoreErrors), High(high) {}
  std::string GetCaption() const override { return "Setting communication speed"; }
  bool High;

 protected:
  TOwned<TProtocolAction> CreateAction() const override;
};

class TTask_SendResetCommand : public TTask_DornCommand {
  KEL_CLASS(TTask_SendResetCommand, TTask_DornCommand)
 public:
  using TTask_DornCommand::TTask_DornCommand;
  std::string GetCaption() const override { return "Sending reset command"; }

 protected:
  TOwned<TProtocolAction> CreateAction() const override;
};

class TTask_CheckForFirmwareCommand : public TTask_DornCommand {
  KEL_CLASS(TTask_CheckForFirmwareCommand, TTask_DornCommand)
 public:
  using TTask_DornCommand::TTask_DornCommand;
  std::string GetCaption() const override { return "Waiting for DORN to power up"; }

 protected:
  TOwned<TProtocolAction> CreateAction() const override;
};

class TTask_CheckForApplicationCommand : public TTask_DornCommand {
  KEL_CLASS(TTask_CheckForApplicationCommand, TTask_DornCommand)
 public:
  using TTask_DornCommand::TTask_DornCommand;
  std::string GetCaption() const override { return "Waiting for DORN to startup"; }

 protected:
  TOwned<TProtocolAction> CreateAction() const override;
};

// A step that sends a file through a prepared action: the file is read and the action
// prepared when the step is built, and the action's commands are the step's steps.
class TTask_DornAction : public TDownloadTask {
  KEL_CLASS(TTask_DornAction, TDownloadTask)
 public:
  using TDownloadTask::TDownloadTask;
  void BuildSubtasks() override;
  void ClearSubtasks() override { FAction.reset(); }
  int64_t TotalSteps() const override;
  int64_t DoneSteps() const override;
  int Percent() const override;
  // Runs the action; an action that did not get through fails the plan.
  void DoExecute() override;
  TProtocolAction* Action() const { return FAction.get(); }

 protected:
  virtual TOwned<TProtocolAction> LoadAction() = 0;
  // The file in the program folder; raises Exception with the text followed by the path
  // when it is not there.
  std::string RequireFile(const char* name, const char* missingText) const;

 private:
  TOwned<TProtocolAction> FAction;
};

class TTask_DornDownloadAction : public TTask_DornAction {
  KEL_CLASS(TTask_DornDownloadAction, TTask_DornAction)
 public:
  using TTask_DornAction::TTask_DornAction;

 protected:
  // An action of class A holding the named data files one after the other.
  template <class A>
  TOwned<TProtocolAction> DataFileAction(
      std::initializer_list<std::pair<const char*, const char*>> files);
};

class TTask_DornModemAction : public TTask_DornAction {
  KEL_CLASS(TTask_DornModemAction, TTask_DornAction)
 public:
  using TTask_DornAction::TTask_DornAction;

 protected:
  // A modem patch action of class A holding the lines of the named file.
  template <class A>
  TOwned<TProtocolAction> PatchFileAction(const char* name);
};

#define OLVA_DOWNLOAD_STEP(Cls, Base, Caption)                  \
  class Cls : public Base {                                     \
    KEL_CLASS(Cls, Base)                                        \
   public:                                                      \
    using Base::Base;                                           \
    std::string GetCaption() const override { return Caption; } \
                                                                \
   protected:                                                   \
    TOwned<TProtocolAction> LoadAction() override;              \
  };

OLVA_DOWNLOAD_STEP(TTask_DownloadFirmware, TTask_DornDownloadAction, "Transfering firmware data")
OLVA_DOWNLOAD_STEP(TTask_WipeConfiguration, TTask_DornDownloadAction,
                   "Preparing for transfer of Project file")
OLVA_DOWNLOAD_STEP(TTask_DownloadMenu, TTask_DornDownloadAction, "Transfering message data")
OLVA_DOWNLOAD_STEP(TTask_DownloadIndex, TTask_DornDownloadAction,
                   "Transfering word definition data")
OLVA_DOWNLOAD_STEP(TTask_DownloadTextData, TTask_DornDownloadAction,
                   "Transfering library text data")
OLVA_DOWNLOAD_STEP(TTask_DownloadAudioData, TTask_DornDownloadAction,
                   "Transfering library audio data")
OLVA_DOWNLOAD_STEP(TTask_DownloadConfiguration, TTask_DornDownloadAction,
                   "Transfering configuration data")
OLVA_DOWNLOAD_STEP(TTask_DownloadPatchStart, TTask_DornModemAction,
                   "Transfering modem patch start file")
OLVA_DOWNLOAD_STEP(TTask_DownloadPatchData, TTask_DornModemAction,
                   "Transfering modem patch data file")
#undef OLVA_DOWNLOAD_STEP

// --- the engine ---

class TdornFirmwareDownloader : public TObject {
  KEL_CLASS(TdornFirmwareDownloader, TObject)
  // First, so that the settings below can refer to the port.
  std::unique_ptr<TSerialCommPort> FPort;
  std::unique_ptr<TdornProtocol> FProtocol;

 public:
  // Without a port given, a termios port is used.
  explicit TdornFirmwareDownloader(std::unique_ptr<plat::ISerialPort> port = nullptr);
  ~TdornFirmwareDownloader() override;
  TdornFirmwareDownloader(const TdornFirmwareDownloader&) = delete;
  TdornFirmwareDownloader& operator=(const TdornFirmwareDownloader&) = delete;

  void SetConnected(bool connected);
  bool IsConnected() const;

  bool Ping();
  bool ChangeSpeed(bool high);
  bool GotoSelectedSpeed();
  bool GotoLowSpeed();
  bool Erase();
  // Into UnitConfiguration.
  bool ReadFirmwareVersion();
  bool ReadUnitConfiguration();
  bool SetUnitDateTime(TDateTime value);

  void BuildTransferPlan();
  // Builds the plan when there is none and runs it; a failure frees the plan and goes on.
  void ExecuteTransferPlan();
  void FreeTransferPlan();
  int PlanPercent() const;
  int PlanCurrentPercent() const;
  std::string PlanCaption() const;
  TTask_TransferAll* Plan() const { return FPlan.get(); }
  // A file of the plan missing (the plain Exception of its text), unreadable or not a
  // firmware image: the installer's to mend, not a fault of the program.
  static bool IsPlanFileFailure(const Exception& e);

  TSerialCommPort& Port() { return *FPort; }
  TdornProtocol& Protocol() { return *FProtocol; }

  // With a trailing separator.
  std::string ProgramFolder;
  TdornPortSettings PortSettings;
  TdornUnitConfiguration UnitConfiguration;
  TTransferFlags TransferFlags = tfAll;
  uint32_t LastActionMs = 0;

 private:
  TOwned<TTask_TransferAll> FPlan;
};
