// Programming-parameter commands: a lock on a network, a named session under the lock,
// loading a unit's parameters into it, reading and writing them, saving them back, ending
// the session and releasing the lock; and the unit operations that resynchronise a unit's
// database copy or reset a wireless unit's statistics.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "qaldo/TQaldoCommand.h"

class TQaldoObject;

KEL_EXCEPTION(EQaldoErrorAddressNotFound, Exception)
KEL_EXCEPTION(EQaldoErrorPSyncUnitNotFound, Exception)
KEL_EXCEPTION(EQaldoErrorResetOpStatsUnitNotFound, Exception)

// What takes the parameters pp get reads, one name and value at a time: the unit agent and
// the unit model.
class IQaldoParameterReceiver {
 public:
  virtual ~IQaldoParameterReceiver() = default;
  virtual void ReceiveParameter(const std::string& name, const std::string& value) = 0;
};

// Percent done of a load or a save.
using TqdcProgressEvent = std::function<void(TObject* sender, int32_t percent)>;

// A parameter line ("[id] 315-Name=Value"): the name and the value after the first equals
// sign; false when the line has no code separator.
bool SplitParameterLine(const std::string& line, std::string& name, std::string& value);

class TqdcPPLock : public TQaldoCoreCommand {
  KEL_CLASS(TqdcPPLock, TQaldoCoreCommand)
 public:
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string LockName;
  std::string Network;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

class TqdcPPStart : public TQaldoCoreCommand {
  KEL_CLASS(TqdcPPStart, TQaldoCoreCommand)
 public:
  static constexpr uint32_t StartTimeOut = 8000;
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string SessionName;
  std::string LockName;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

class TqdcPPLoad : public TQaldoCoreCommand {
  KEL_CLASS(TqdcPPLoad, TQaldoCoreCommand)
 public:
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string SessionName;
  std::string Unit;
  bool AllParameters = false;
  TqdcProgressEvent OnProgress;
  uint8_t ResultCode = qrcNone;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

class TqdcPPGet : public TQaldoCoreCommand {
  KEL_CLASS(TqdcPPGet, TQaldoCoreCommand)
 public:
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string SessionName;
  std::string Parameter;  // empty: every parameter
  // Takes each parameter read; an IQaldoParameterReceiver.
  TObject* Receiver = nullptr;
  std::function<void(TObject* sender, int32_t count)> OnParameterRead;
  std::function<void(const std::string& line)> OnParameterLine;
  std::string Value;
  int32_t ParameterCount = 0;
  std::vector<std::string> FormatErrorParameters;
  std::vector<std::string> NoValueParameters;
  uint8_t ResultCode = qrcNone;
  void SetParameterName(const std::string& name) { Parameter = name; }
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;

 private:
  // The receiver seen as a parameter receiver, for the object and class it was found for.
  IQaldoParameterReceiver* ParameterReceiver();
  TObject* CastObject = nullptr;
  const std::type_info* CastType = nullptr;
  IQaldoParameterReceiver* CastReceiver = nullptr;
};

// One parameter of a unit without a session.
class TqdcppQuickGet : public TQaldoCoreCommand {
  KEL_CLASS(TqdcppQuickGet, TQaldoCoreCommand)
 public:
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string Unit;
  std::string Parameter;
  std::string Value;
  void SetParameter(const std::string& name) { Parameter = name; }
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

class TqdcPPSet : public TQaldoCoreCommand {
  KEL_CLASS(TqdcPPSet, TQaldoCoreCommand)
 public:
  static constexpr uint32_t ValueTimeOut = 8000;
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string SessionName;
  std::string Parameter;
  std::string Value;
  uint8_t ResultCode = qrcNone;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

class TqdcPPSave : public TQaldoCoreCommand {
  KEL_CLASS(TqdcPPSave, TQaldoCoreCommand)
 public:
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string SessionName;
  std::string Unit;
  TqdcProgressEvent OnProgress;
  uint8_t ResultCode = qrcNone;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

class TqdcPPEnd : public TQaldoCoreCommand {
  KEL_CLASS(TqdcPPEnd, TQaldoCoreCommand)
 public:
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string SessionName;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

class TqdcPPUnlock : public TQaldoCoreCommand {
  KEL_CLASS(TqdcPPUnlock, TQaldoCoreCommand)
 public:
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string LockName;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

// The open sessions, one line each ("name=" names the session).
class TqdcPPUnits : public TQaldoCoreCommand {
  KEL_CLASS(TqdcPPUnits, TQaldoCoreCommand)
 public:
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::vector<std::string> SessionLines;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

// Drops every lock on the network, whoever holds it.
class TqdcppCancelLock : public TQaldoCoreCommand {
  KEL_CLASS(TqdcppCancelLock, TQaldoCoreCommand)
 public:
  static constexpr uint32_t CancelTimeOut = 1000;
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string Network;
  uint8_t ResultCode = qrcNone;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

class TqdcPPResetToDefaults : public TQaldoCoreCommand {
  KEL_CLASS(TqdcPPResetToDefaults, TQaldoCoreCommand)
 public:
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string SessionName;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

// The unit operations: "DO <unit> sync", "do <unit> Psync|qsync|ResetOpStats".
class TqdcSync : public TQaldoCoreCommand {
  KEL_CLASS(TqdcSync, TQaldoCoreCommand)
 public:
  static constexpr uint32_t SyncTimeOut = 50000;
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string Unit;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

class TqdcDoPsync : public TQaldoCoreCommand {
  KEL_CLASS(TqdcDoPsync, TQaldoCoreCommand)
 public:
  static constexpr uint32_t PsyncTimeOut = 30000;
  explicit TqdcDoPsync(TQaldoCommunicator* communicator);
  std::string Unit;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

class TqdcDoQSync : public TQaldoCoreCommand {
  KEL_CLASS(TqdcDoQSync, TQaldoCoreCommand)
 public:
  static constexpr uint32_t QSyncTimeOut = 30000;
  explicit TqdcDoQSync(TQaldoCommunicator* communicator);
  std::string Unit;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

class TqdcResetWirelessOpStats : public TQaldoCoreCommand {
  KEL_CLASS(TqdcResetWirelessOpStats, TQaldoCoreCommand)
 public:
  static constexpr uint32_t ResetTimeOut = 8000;
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string Unit;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

// "do <unit> readrawvalues": the unit measures its inputs, which are then read one by one
// ("get <unit>/<n> RawValue"). Done only on "202 Done"; a unit the server does not know fails
// with "Unit not found", a failed or unsupported operation with an empty message.
class TqdcDoReadRawValues : public TQaldoCoreCommand {
  KEL_CLASS(TqdcDoReadRawValues, TQaldoCoreCommand)
 public:
  static constexpr uint32_t ReadTimeOut = 10000;
  static constexpr int32_t ExpectedCode = 200;
  explicit TqdcDoReadRawValues(TQaldoCommunicator* communicator);
  // The unit's address text: "254/p/12".
  std::string Unit;
  // Kept for the record; no reply is tested against it.
  int32_t ExpectedReplyCode = ExpectedCode;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

// Resets the operating statistics of the wireless unit at the server path: true when done,
// false when the server did not answer in time; other failures pass.
bool ResetUnitWirelessStatistics(TQaldoCommunicator* communicator, const std::string& unitPath);
// The same for a unit of the gateway workspace: its communicator and its server path.
bool ResetUnitWirelessStatistics(TQaldoObject* unit);
