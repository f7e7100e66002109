// Network commands within the project in use: opening and closing a network's interface,
// scans, searches for new units, learning, unravel, pings, the project mark, the unit tree,
// the power calculator, and listing, loading, saving, renaming, flushing and deleting a
// network's database. Scans and unravel report through events while Execute waits.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "qaldo/TQaldoCommand.h"

// Derives from EQaldoCommandError, so a handler for that type catches it too and one for this type
// must stand before it. The exception declared next derives from Exception directly and slips past
// such a handler.
KEL_EXCEPTION(ENetSyncAlreadyInProgress, EQaldoCommandError)
KEL_EXCEPTION(EQaldoErrorNoUnitToSetProjectName, Exception)

using TqdcLineEvent = std::function<void(const std::string& text)>;

// Opens a network's interface. Network must be set before Execute, as it goes into the command
// text unchanged. The many ways an open can fail each raise their own exception type, so callers
// should tell them apart by type, not by ResultCode.
class TqdcNetOpen : public TQaldoCoreCommand {
  KEL_CLASS(TqdcNetOpen, TQaldoCoreCommand)
 public:
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string Network;
  // Optional; receives each reply line before it is interpreted.
  TqdcLineEvent OnOpenLine;
  // Stays qrcNone until a reply sets it: qrcDone on "200 ok", qrcError on a syntax error, an
  // unknown object or a missing port. Other refusals leave it alone.
  uint8_t ResultCode = qrcNone;
  void SetLineCallback(TqdcLineEvent callback) { OnOpenLine = std::move(callback); }
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

// Closing a network the server does not know succeeds, so it can be called without first asking
// whether the network is open.
class TqdcNetClose : public TQaldoCoreCommand {
  KEL_CLASS(TqdcNetClose, TQaldoCoreCommand)
 public:
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string Network;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

// An unknown network counts as flushed. A scan in progress blocks the flush and raises
// EFlushFailedSyncInProgress, which the caller may answer by trying again later.
class TqdcNetFlush : public TQaldoCoreCommand {
  KEL_CLASS(TqdcNetFlush, TQaldoCoreCommand)
 public:
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string Network;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

// Completes when the network was deleted and also when there was none, so a caller cannot learn
// from it whether the network existed.
class TqdcNetDelete : public TQaldoCoreCommand {
  KEL_CLASS(TqdcNetDelete, TQaldoCoreCommand)
 public:
  // Assigned to TimeOut whenever the command text is built.
  static constexpr uint32_t DeleteTimeOut = 1000;
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string Network;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

// Takes two names instead of a Network; both must be set before Execute.
class TqdcNetRename : public TQaldoCoreCommand {
  KEL_CLASS(TqdcNetRename, TQaldoCoreCommand)
 public:
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string OldName;
  std::string NewName;
  void SetOldName(const std::string& name) { OldName = name; }
  void SetNewName(const std::string& name) { NewName = name; }
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

// The networks of the project in use, one line each.
class TqdcNetList : public TQaldoCoreCommand {
  KEL_CLASS(TqdcNetList, TQaldoCoreCommand)
 public:
  using TQaldoCoreCommand::TQaldoCoreCommand;
  // Whole reply lines, with the leading code still on them. The handler only appends, so empty the
  // list before running the same object again.
  std::vector<std::string> NetworkLines;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;

 protected:
  // The reply code that marks a list line. A derived list overrides it and inherits the reading,
  // including the rule that the code followed by a blank ends the list.
  virtual std::string ListCode() const { return "131"; }
};

// The networks of every project, one line each.
class TqdcNetListAll : public TqdcNetList {
  KEL_CLASS(TqdcNetListAll, TqdcNetList)
 public:
  using TqdcNetList::TqdcNetList;
  void BuildCommandText() override;

 protected:
  // Must agree with the command text this class sends: with the wrong code no line would be
  // stored.
  std::string ListCode() const override { return "135"; }
};

// Takes no Network: the command names none.
class TqdcNetLoadDB : public TQaldoCoreCommand {
  KEL_CLASS(TqdcNetLoadDB, TQaldoCoreCommand)
 public:
  using TQaldoCoreCommand::TQaldoCoreCommand;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

// Completes without saving when the project has no network controller, so completion alone does
// not prove that anything was written.
class TqdcNetworkSave : public TQaldoCoreCommand {
  KEL_CLASS(TqdcNetworkSave, TQaldoCoreCommand)
 public:
  using TQaldoCoreCommand::TQaldoCoreCommand;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

// The network scan ("NET SYNC"): the silence between lines is what may time out.
class TqdcNetSync : public TQaldoCoreCommand {
  KEL_CLASS(TqdcNetSync, TQaldoCoreCommand)
 public:
  // The longest silence allowed, not the length of a scan: the handler restarts the clock at each
  // reply line.
  static constexpr uint32_t SyncTimeOut = 65000;
  explicit TqdcNetSync(TQaldoCommunicator* communicator);
  std::string Network;
  bool Fast = false;
  // qrcDone once the scan ends, qrcError when it is refused; the error is set before the failure
  // is raised.
  uint8_t ResultCode = qrcNone;
  // A count that could not be read arrives as 0.
  std::function<void(TObject* sender, int32_t count)> OnUnitCount;
  // Index and total come from "unit 3 of 20" as 3 and 20; either is 0 when unreadable.
  std::function<void(TObject* sender, int32_t index, int32_t total)> OnProgress;
  // Texts from the lower-cased reply line.
  std::function<void(TObject* sender, const std::string& unitType, const std::string& address,
                     const std::string& version, const std::string& serial)>
      OnUnitFound;
  // Fired only for an error count above 0, without the count itself.
  std::function<void(TObject* sender)> OnUnitErrors;
  // Fired when the reply says "finished", before the command is marked completed.
  std::function<void(TObject* sender)> OnFinished;
  void SetFast(bool fast) { Fast = fast; }
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

// Units on the bus that the project does not hold yet, or the one at UnitAddress.
class TqdcNetSyncNew : public TQaldoCoreCommand {
  KEL_CLASS(TqdcNetSyncNew, TQaldoCoreCommand)
 public:
  using TQaldoCoreCommand::TQaldoCoreCommand;
  // The address as the gateway wrote it, as the scan's: the reader refuses what is no number.
  using TNewUnitEvent =
      std::function<void(TObject* sender, const std::string& address, const std::string& unitType,
                         const std::string& version, const std::string& serial)>;
  std::string Network;
  int32_t UnitAddress = -1;  // -1 sends none
  TNewUnitEvent OnNewUnit;
  void SetNewUnitCallback(TNewUnitEvent callback) { OnNewUnit = std::move(callback); }
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

// Sends a network, a start address, a count and an option in that order. The three numbers start
// at 0 and are sent even when left unset.
class TqdcNetLearn : public TQaldoCoreCommand {
  KEL_CLASS(TqdcNetLearn, TQaldoCoreCommand)
 public:
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string Network;
  int32_t StartAddress = 0;
  int32_t Count = 0;
  int32_t Option = 0;
  void SetStartAddress(int32_t value) { StartAddress = value; }
  void SetCount(int32_t value) { Count = value; }
  void SetOption(int32_t value) { Option = value; }
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

// Completes on failure as well as on success, so the caller has to read Units for the outcome.
class TqdcNetPingU : public TQaldoCoreCommand {
  KEL_CLASS(TqdcNetPingU, TQaldoCoreCommand)
 public:
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string Network;
  // The text after "Units=", unparsed; untouched when the reply brings none.
  std::string Units;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

// Asks for units in error on a network. Errors found are a result, kept in HasErrors and
// ErrorUnits, while too few lines of MMI response raise EMMIFailed.
class TqdcNetCheckUnravel : public TQaldoCoreCommand {
  KEL_CLASS(TqdcNetCheckUnravel, TQaldoCoreCommand)
 public:
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string Network;
  int32_t MmiCount = 0;
  // True exactly when the last "Unit errors at:" line had text after its heading; false if no such
  // line came.
  bool HasErrors = false;
  std::string ErrorUnits;
  TqdcLineEvent OnProgressLine;
  void SetMmiCount(int32_t count) { MmiCount = count; }
  void SetProgressCallback(TqdcLineEvent callback) { OnProgressLine = std::move(callback); }
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

class TqdcDoSingleUnravel : public TQaldoCoreCommand {
  KEL_CLASS(TqdcDoSingleUnravel, TQaldoCoreCommand)
 public:
  // Far above the other limits here, and not extended by the handler, which leaves the clock
  // alone.
  static constexpr uint32_t UnravelTimeOut = 360000;
  using TQaldoCoreCommand::TQaldoCoreCommand;
  using TUnitLineEvent = std::function<void(int32_t address, const std::string& text)>;
  std::string Network;
  int32_t Address = 0;
  // Called for each reply line, with empty text when the line has no hyphen.
  TUnitLineEvent OnUnitLine;
  void SetAddress(int32_t address) { Address = address; }
  void SetLineCallback(TUnitLineEvent callback) { OnUnitLine = std::move(callback); }
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

// Stores the project name on a unit of the network. If the server finds no unit to hold it,
// EQaldoErrorNoUnitToSetProjectName is raised.
class TqdcNetProjectIdentifySet : public TQaldoCoreCommand {
  KEL_CLASS(TqdcNetProjectIdentifySet, TQaldoCoreCommand)
 public:
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string Network;
  std::string ProjectName;
  void SetNetwork(const std::string& network) { Network = network; }
  void SetProjectName(const std::string& name) { ProjectName = name; }
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

// The unit tree of a network; the XML of every execution is appended to the last.
class TqdcTreeXML : public TQaldoCoreCommand {
  KEL_CLASS(TqdcTreeXML, TQaldoCoreCommand)
 public:
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string Network;
  // Only messages with code 347 are added. For a fresh tree from the same object, empty it first.
  std::string Xml;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

// Fills its figures one by one as the labelled lines arrive, so they are complete only after
// Execute has ended.
class TqdcCalculator : public TQaldoCoreCommand {
  KEL_CLASS(TqdcCalculator, TQaldoCoreCommand)
 public:
  static constexpr uint32_t CalculatorTimeOut = 8000;
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string Network;
  std::string ResultText;
  // Figures whose line did not come keep their earlier value, 0 on a new object.
  int32_t SupplyMilliAmps = 0;
  int32_t ConsumptionMilliAmps = 0;
  double Impedance = 0;
  int32_t UnitsCalculated = 0;
  int32_t UnitsNotCalculated = 0;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};
