// Value and status commands: reading a parameter of a server object ("get") and the queries
// built on it (network voltage, a unit's yes-or-no flags, every unit at once, a status
// byte), writing a parameter, switching, ramping and triggering groups, labels, the port list
// of the server's machine and the free text a person types.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "qaldo/TQaldoCommand.h"

KEL_EXCEPTION(EqdcGet, EQaldoCommandError)
KEL_EXCEPTION(EqdcGetParameterNotFound, EqdcGet)
KEL_EXCEPTION(EqdcGetBadObject, EqdcGet)
KEL_EXCEPTION(EqdcGetUnitNotFound, EqdcGet)
KEL_EXCEPTION(EqdcGetNetworkNotFound, EqdcGet)
KEL_EXCEPTION(EqdcGetApplicationNotFound, EqdcGet)
KEL_EXCEPTION(EqdcGetSyntaxError, EqdcGet)
// getstatus refused; the message is the reply text.
KEL_EXCEPTION(EQaldoGetStatusFail, Exception)
// A 408 line to a query made by class (a voltage or a flag): the query fails as "No Catalog
// Available" whatever the line said, and what the gateway said rides along for the installer.
class EqdcGetCustomRefused : public EQaldoCommandError {
  KEL_CLASS(EqdcGetCustomRefused, EQaldoCommandError)
 public:
  EqdcGetCustomRefused() = default;
  EqdcGetCustomRefused(std::string message, std::string reason)
      : EQaldoCommandError(std::move(message)), Reason(std::move(reason)) {}
  std::string Reason;
};
// The gateway's own words for a failure it answered: a query's refused line, else the
// failure's message.
std::string GatewayReason(const std::exception& failure);

class TqdcGet : public TQaldoCoreCommand {
  KEL_CLASS(TqdcGet, TQaldoCoreCommand)
 public:
  using TQaldoCoreCommand::TQaldoCoreCommand;

  std::string Target;
  std::string Parameter;
  std::string Value;

  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

// The base of the queries that are made by class: any line but a 408 one completes them.
class TqdcGetCustom : public TqdcGet {
  KEL_CLASS(TqdcGetCustom, TqdcGet)
 public:
  explicit TqdcGetCustom(TQaldoCommunicator* communicator = nullptr) : TqdcGet(communicator) {}
  // Makes a command of the class (TqdcGetCustom or a descendant) on the communicator.
  static TOwned<TqdcGetCustom> Create(TClass cls, TQaldoCommunicator* communicator);

  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;

 protected:
  // Every reply line, each followed by CR LF, trimmed.
  std::string JoinedReplies() const;
};

class TqdcGetVoltage : public TqdcGetCustom {
  KEL_CLASS(TqdcGetVoltage, TqdcGetCustom)
 public:
  using TqdcGetCustom::TqdcGetCustom;
  void BuildCommandText() override;
  // -1 without a reply or an equals sign; 0 when the value is not a number.
  double GetVoltage() const;
  // The reply holds a reading (an equals sign): a reply the query completes on without one,
  // a refusal among them, tells no voltage.
  bool HasReading() const;
};

// A yes-or-no flag of a unit, named by the subclass.
class TqdcGetParameterActive : public TqdcGetCustom {
  KEL_CLASS(TqdcGetParameterActive, TqdcGetCustom)
 public:
  using TqdcGetCustom::TqdcGetCustom;
  virtual std::string GetParameterName() const { return std::string(); }
  void BuildCommandText() override;
  bool IsActive() const;
  bool ParameterExists() const;
};

#define QALDO_FLAG_QUERY(Cls, Name)                                \
  class Cls : public TqdcGetParameterActive {                      \
    KEL_CLASS(Cls, TqdcGetParameterActive)                         \
   public:                                                         \
    using TqdcGetParameterActive::TqdcGetParameterActive;          \
    std::string GetParameterName() const override { return Name; } \
  };
QALDO_FLAG_QUERY(TqdcGetLearnActive, "LearnActive")
QALDO_FLAG_QUERY(TqdcGetClockGenActive, "GeneratingClock")
QALDO_FLAG_QUERY(TqdcGetBurdenActive, "BurdenActive")
QALDO_FLAG_QUERY(TqdcGetRestrikeTimingActive, "RestrikeTimingActive")
QALDO_FLAG_QUERY(TqdcGetLocalToggleActive, "LocalToggleActive")
QALDO_FLAG_QUERY(TqdcGetRemoteOnActive, "RemoteOnActive")
QALDO_FLAG_QUERY(TqdcGetRemoteOffActive, "RemoteOffActive")
QALDO_FLAG_QUERY(TqdcGetMainsPresent, "MainsPresent")
#undef QALDO_FLAG_QUERY

class TQaldoObject;

// Runs the flag query of the class on the unit's server path. A time-out, a bad object and
// a unit that is not found count as a missing flag: exists false, result false.
bool QueryParameterActive(TClass queryClass, TQaldoCommunicator* communicator,
                          const std::string& unitPath, bool& exists);
bool QueryLearnActive(TQaldoCommunicator* communicator, const std::string& unitPath, bool& exists);
bool QueryGeneratingClock(TQaldoCommunicator* communicator, const std::string& unitPath,
                          bool& exists);
bool QueryBurdenActive(TQaldoCommunicator* communicator, const std::string& unitPath, bool& exists);
bool QueryRestrikeTimingActive(TQaldoCommunicator* communicator, const std::string& unitPath,
                               bool& exists);
bool QueryLocalToggleActive(TQaldoCommunicator* communicator, const std::string& unitPath,
                            bool& exists);
bool QueryRemoteOnActive(TQaldoCommunicator* communicator, const std::string& unitPath,
                         bool& exists);
bool QueryRemoteOffActive(TQaldoCommunicator* communicator, const std::string& unitPath,
                          bool& exists);
bool QueryMainsPresent(TQaldoCommunicator* communicator, const std::string& unitPath, bool& exists);
// The same for a unit of the gateway workspace: its communicator and its server path.
bool QueryParameterActive(TClass queryClass, TQaldoObject* unit, bool& exists);
bool QueryLearnActive(TQaldoObject* unit, bool& exists);
bool QueryGeneratingClock(TQaldoObject* unit, bool& exists);
bool QueryBurdenActive(TQaldoObject* unit, bool& exists);
bool QueryRestrikeTimingActive(TQaldoObject* unit, bool& exists);
bool QueryLocalToggleActive(TQaldoObject* unit, bool& exists);
bool QueryRemoteOnActive(TQaldoObject* unit, bool& exists);
bool QueryRemoteOffActive(TQaldoObject* unit, bool& exists);
bool QueryMainsPresent(TQaldoObject* unit, bool& exists);

// A parameter of every unit below the target: "get <target>/* <parameter>"; read Replies.
class TqdcGetAsterisk : public TQaldoCoreCommand {
  KEL_CLASS(TqdcGetAsterisk, TQaldoCoreCommand)
 public:
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string Target;
  std::string Parameter;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

class TqdcGetStatus : public TQaldoCoreCommand {
  KEL_CLASS(TqdcGetStatus, TQaldoCoreCommand)
 public:
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string Unit;
  uint8_t StatusIndex = 0;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
  // The number in brackets of the reply; 0 without a reply. A text that is not a number
  // raises EConvertError.
  int GetStatusValue() const;
};

class TqdcSet : public TQaldoCoreCommand {
  KEL_CLASS(TqdcSet, TQaldoCoreCommand)
 public:
  static constexpr uint32_t ValueTimeOut = 8000;
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string Target;
  std::string Value;
  void SetTarget(const std::string& target) { Target = target; }
  void SetValue(const std::string& value) { Value = value; }
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

// Switching a group; every answer the server gives ends the command.
class TqdcRampCustom : public TQaldoCoreCommand {
  KEL_CLASS(TqdcRampCustom, TQaldoCoreCommand)
 public:
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string Group;
  bool Force = false;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;

 protected:
  // "on", "off" or "ramp": the command word, also named by the server's refusal.
  virtual std::string Method() const = 0;
  std::string ForceText() const { return Force ? " force" : ""; }
};

class TqdcOn : public TqdcRampCustom {
  KEL_CLASS(TqdcOn, TqdcRampCustom)
 public:
  using TqdcRampCustom::TqdcRampCustom;
  void BuildCommandText() override;

 protected:
  std::string Method() const override { return "on"; }
};

class TqdcOff : public TqdcRampCustom {
  KEL_CLASS(TqdcOff, TqdcRampCustom)
 public:
  using TqdcRampCustom::TqdcRampCustom;
  void BuildCommandText() override;

 protected:
  std::string Method() const override { return "off"; }
};

class TqdcRamp : public TqdcRampCustom {
  KEL_CLASS(TqdcRamp, TqdcRampCustom)
 public:
  using TqdcRampCustom::TqdcRampCustom;
  int32_t Level = 0;
  int32_t RampSeconds = 0;
  void BuildCommandText() override;

 protected:
  std::string Method() const override { return "ramp"; }
};

class TqdcTriggerEvent : public TQaldoCoreCommand {
  KEL_CLASS(TqdcTriggerEvent, TQaldoCoreCommand)
 public:
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string Group;
  int32_t ActionSelector = 0;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

// "<kind> LABEL <fields> <label kind> <text>": an application's language or a group label.
class TqdcApplicationLabel : public TQaldoCoreCommand {
  KEL_CLASS(TqdcApplicationLabel, TQaldoCoreCommand)
 public:
  static constexpr uint32_t DynamicLabelTimeOut = 30000;
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string Target;
  std::string LabelField1, LabelField2, LabelField3, LabelField4, LabelField5;
  std::string LabelKind;
  std::string LabelText;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

class TqdcPortList : public TQaldoCoreCommand {
  KEL_CLASS(TqdcPortList, TQaldoCoreCommand)
 public:
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::vector<std::string> Ports;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

// Any text typed by a person, sent as it stands; OnReplyLine sees every reply line.
class TqdcGeneric : public TQaldoCoreCommand {
  KEL_CLASS(TqdcGeneric, TQaldoCoreCommand)
 public:
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string GenericText;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};
