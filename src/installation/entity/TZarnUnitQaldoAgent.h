// The agent of a bus unit and the base of every unit family's agent. It holds the unit's
// programming parameters as gateway attributes of its own (the attribute name is the
// parameter name on the server), reads them from the unit on the bus or from the unit's copy
// in the project database, writes them back, and keeps the server's programming locks (one
// per network and kind, counted in the network) and sessions (one per unit and kind, named in
// the unit) around every access. Beside that it skips reads by checksum, attaches hints to
// failed loads, re-addresses, clones and aligns units, transfers a unit between bus and
// database, runs the synchronise commands and reads single live values.
//
// What holds between programs on one gateway, whatever drops or restarts: no installer's saved
// change is written over unknowingly. By construction:
//   - a session's name carries its holder (the unit's name, then the program run's and the
//     connection's mark), so a program sets, saves or ends by name only sessions it started;
//   - any other session of the unit is another's: a writing session that meets it asks the
//     installer (20080), who ends it knowingly or leaves it;
//   - a write through a session started afresh (the unit's went with another's end, a restart
//     or a lost link) first reads the unit whole and compares with what the unit's session
//     read; a difference is told by name, and nothing is written until the installer takes
//     what the unit holds now as read.
//
// How a unit family builds on it:
//   - Initialise (call the inherited one first) creates one gateway attribute per programming
//     parameter, in the order they are sent; AddHint and RemoveHint adjust the hints.
//   - CopyEntityToGatewayAttributes (call the inherited one first) fills the parameters from
//     the unit model before a write.
//   - CopyGatewayAttributesToEntity (call the inherited one first) sets the unit model from the
//     parameters after a read; it runs inside the unit's update bracket.
//   - ChecksumFlag (set for a read or write of "ProgrammingParameters") with
//     ChecksumParameterName and IsExcludedFromChecksum enable the checksum skip.
//   - ParameterReadTimeoutSeconds, NormaliseApplicationParameter, ReadGroupAddressList,
//     ReadPhysicalGroups, TransferNetworkToDatabase and IsProgrammable may be replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "installation/entity/ZarnAgentSupport.h"
#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_TObjectManager.h"
#include "qaldo/TQaldoAgent.h"
#include "qaldo/TQaldoAttribute.h"
#include "qaldo/commands/TqdcPP.h"

class TProject;
class TSaveRoad;
class TZarnApplication;
class TZarnGroup;
class TQaldoCommunicator;
class TZarnNetwork;
class TZarnUnit;
struct TZarnNetworkLock;

// One hint: failed parameter loads whose exception is of the class (or a subclass) carry it.
// A readdress not sent: by default, the road's earlier readdress the gateway left unanswered
// left the units on the bus unknown; else the gateway's units, read right before, do not hold the
// unit the readdress means where the road expects it. The message is the installer's: why, and
// what to do.
class EReaddressNotSent : public Exception {
  KEL_CLASS(EReaddressNotSent, Exception)
 public:
  EReaddressNotSent()
      : Exception(
            "Not sent: the gateway left an earlier readdress unanswered, so the units on the bus "
            "are not known. Scan the network to read them, then readdress again.") {}
  explicit EReaddressNotSent(const std::string& why) : Exception("Not sent: " + why) {}
};

// The units on a network's bus as a road read them, kept while the road checks its units: the
// checks of a road share one read, and each readdress reads the bus again right before its set
// (a set moves whatever unit stands at the address, another program's too). The read stands only for its network and the connection it came
// on (a lost link, a restarted gateway: read again); a readdress the gateway refused or left
// unanswered leaves the bus unknown, and the next check reads it again. Where no road holds
// one in use (TInUse), every check reads the bus afresh.
class TBusUnitsRead {
 public:
  // While it stands, the unit agent's checks and readdresses use and keep the read up to date.
  class TInUse {
   public:
    explicit TInUse(TBusUnitsRead& read) : Outer(Current) { Current = &read; }
    ~TInUse() { Current = Outer; }
    TInUse(const TInUse&) = delete;
    TInUse& operator=(const TInUse&) = delete;

   private:
    TBusUnitsRead* Outer;
  };
  static TBusUnitsRead* InUse() { return Current; }
  // Whether it holds a read of that network on that connection.
  bool Holds(const std::string& networkOid, int32_t network, uint32_t connection) const {
    return Read && NetworkOid == networkOid && Network == network && Connection == connection;
  }
  void Forget() { Read = false; }
  struct TUnit {
    int32_t Address = -1;  // -1: an address no bus can have, never matched
    std::string Type;
    std::string Serial;  // empty: the gateway told none
  };
  std::vector<TUnit> Units;

 private:
  friend class TZarnUnitQaldoAgent;
  static inline TBusUnitsRead* Current = nullptr;
  bool Read = false;
  std::string NetworkOid;
  int32_t Network = -1;
  uint32_t Connection = 0;
};

class TUnitHintItem : public TBASEObject {
  KEL_CLASS(TUnitHintItem, TBASEObject)
 public:
  TClass ExceptionClass = nullptr;
  std::string Hint;
};

class TUnitHintsCollection : public TTypedObjectManager<TUnitHintItem> {
  KEL_CLASS(TUnitHintsCollection, TObjectManager)
 public:
  void AddHint(TClass exceptionClass, const std::string& hint);
  // The first hint of the class with exactly that text; false when there is none.
  bool RemoveHint(TClass exceptionClass, const std::string& hint);
  // The texts of the hints the exception matches, each followed by "|", in hint order.
  std::string HintsFor(const TObject& exception) const;
};

// The hint the base agent gives to unit read failures and time-outs.
inline constexpr const char* UnitConnectedHint = "Is unit connected to Zarn?";
// The refusal of a live write (and a transfer to the bus) to a unit that cannot be programmed.
inline constexpr const char* UnitProgrammingNotAllowedText =
    "This unit cannot be programmed or have programming\r\ntransferred from database to Network";

// Progress of a long unit operation: a position (percent) and a text.
using TUnitProgressHandler = std::function<void(int Position, const std::string& Text)>;

class TZarnUnitQaldoAgent : public TQaldoAgent, public IQaldoParameterReceiver {
  KEL_CLASS(TZarnUnitQaldoAgent, TQaldoAgent)
 public:
  using inherited::inherited;
  static constexpr uint32_t DefaultReadTimeOut = 8000;
  static constexpr uint32_t SaveTimeOut = 30000;
  static constexpr uint32_t DefaultParameterSyncTimeOut = 15000;
  static constexpr uint32_t ShortReadTimeOut = 2000;

  // The programming parameters of the base; families add theirs after them.
  TStringQaldoAttribute* Application = nullptr;  // primary and secondary numbers
  TQaldoAttribute* FirmwareVersion = nullptr;    // inactive
  TQaldoAttribute* Project = nullptr;
  TStringQaldoAttribute* SerialNo = nullptr;  // inactive
  TQaldoAttribute* State = nullptr;           // inactive
  TIntegerQaldoAttribute* UnitAddress = nullptr;
  TQaldoAttribute* UnitName = nullptr;  // at most 8 characters, upper-cased
  TQaldoAttribute* UnitType = nullptr;  // inactive

  TUnitProgressHandler ReadProgress;
  TUnitProgressHandler LoadProgress;
  TUnitProgressHandler SaveProgress;
  int32_t LoadProgressCount = 0;
  // The current write goes to the database copy; it sends only changed parameters.
  bool DatabaseFlag = false;
  bool ChangesOnly = false;
  // A family sets it for a read or write of "ProgrammingParameters" to use the checksum skip.
  bool ChecksumFlag = false;
  TUnitHintsCollection Hints;

  void LoadWith(const TRequestList& requests) override;
  void SaveWith(const TRequestList& requests) override;

  // IQaldoParameterReceiver: pp get hands each parameter read to SetParameterByName. A value
  // the parameter cannot hold is kept until the whole reply is read, then fails the read.
  void ReceiveParameter(const std::string& name, const std::string& value) override;

  // --- the unit, its network and its names on the server
  TZarnUnit* GetUnit();
  TZarnNetwork* GetNetwork();
  // The project's tag name; empty without a project.
  std::string ProjectName();
  // "TheLock_Db<project>Net<n>" or "TheLock_Net<n>".
  std::string LockName(bool database);
  // The unit's name for a session: "TheLockSession_Db<project>Net<n>_Unit<u>" or
  // "TheLockSession_Net<n>_Unit<u>".
  std::string SessionFamily(bool database);
  // The mark of the session's holder: this program run and connection (see
  // TQaldoCommunicator::SessionMark).
  std::string HolderMark();
  // The unit's name, the holder's mark, and "_RO" after it for a read-only session. The
  // network's lock key (from "_Db" or "_Net" on) stays in it, so sessions count under locks.
  std::string SessionName(bool database, bool readOnly);
  // Any session of the unit of the kind: the unit's name alone or followed by "_" and more.
  bool IsSessionOfUnit(const std::string& name, bool database);
  // "//<project>/p/<n>/<u>", or "p/<n>/<u>" without a project name.
  std::string ProgrammingPath();
  // The object path once the unit has a server OID, else the programming path.
  std::string UnitPath();
  // "<n>/p/<u>": the unit on the bus for get-type reads.
  std::string AddressText();

  // --- locks and sessions (TProgrammingGuard takes and gives back a request's share)
  bool AcquireNetworkLock(bool database);
  bool StartProgrammingSession(bool database, const std::string& name, bool readOnly);
  void ProgrammingLock(const TRequestList& requests);
  // Ends the session; a live one whose save stood brings the database copy up to the unit,
  // unless cancelling.
  void EndProgrammingSession(bool database, const std::string& name, bool cancelling);
  // The database copy saved what the live session read: its end may bring over the rest.
  void DatabaseTookLiveValues();
  void ReleaseNetworkLock(bool database);
  void ProgrammingUnlock(bool database, bool cancelling);
  // Sessions on the server whose names carry the lock's network key; 0 when the list fails.
  int32_t CountSessionsUnderLock(const std::string& lockName);
  bool SessionExists(const std::string& name);
  // The names "pp units" lists; none when the list fails.
  std::vector<std::string> SessionsOnServer();
  // The same; a list that fails raises its failure.
  std::vector<std::string> ListSessionsOnServer();

  // --- parameters
  void LoadProgrammingParameters(bool database, bool all);
  void ReadAllParameters(bool database);
  std::string ReadParameter(bool database, const std::string& name);
  void SetParameter(bool database, const std::string& name, const std::string& value);
  // An active, modified attribute of a copied gateway kind goes to the session the database
  // flag selects.
  void WriteParameter(TKelAttribute* attribute);
  // Into the session alone: what the database holds of the unit beside its programming is
  // written by WriteNamesBesideProgramming once the session's save stood.
  void WriteAllParameters(bool database);
  // The unit's names on the gateway beside its programming (its tag name where asked, and on
  // the database its unit name), written only after the programming's save stood: a save
  // refused leaves them as they were.
  void WriteNamesBesideProgramming(bool database, bool tagName);
  void SaveProgrammingParameters(bool database, bool progress);
  // A programming session's load or save of the database copy under its OID that the gateway
  // answered as addressed to no unit: another program deleted the copy (EQaldoObjectGone);
  // reading: the session's load met it, which wrote nothing.
  void RaiseIfDatabaseUnitGone(bool database, const std::string& path, const TQaldoCommand& session,
                               bool reading);
  void ReadProgrammingParameters(const TRequestList& requests);
  void WriteProgrammingParameters(const TRequestList& requests);
  // The active parameters of the gateway kinds that make the unit's programming (not those
  // the checksum leaves out), as texts; receivedOnly: those the last "pp get" delivered.
  std::map<std::string, std::string> ParametersAsHeld(bool receivedOnly);
  // Runs what follows a save the unit (or the database) answered, a family's own steps after
  // the write among them: their failure raises EQaldoUnitSavedThenFailed.
  void AfterSaveStood(bool database, const std::function<void()>& steps);
  void ResycParameters();
  void CopyEntityToGatewayAttributes() override;
  void CopyGatewayAttributesToEntity() override;
  void ReadApplications();
  void ReadGroups();
  void ReadApplicationsAndGroups();
  void ReadGroupList();
  // Empty where the gateway says it has no such value for the unit; a read that could not be
  // made fails.
  std::string QuickGetParameter(const std::string& name, bool projectRelative);
  // The parameter whose name matches without regard to case; unknown names are ignored. A
  // value the parameter cannot hold raises EQaldoUnitParameterFormatError.
  void SetParameterByName(const std::string& name, const std::string& value);
  // What a read takes of the parameter: its own range, else its kind's; none for a text.
  const zarn_agent::TUnitRange* ParameterRange(TKelAttribute* parameter) const;
  bool IsBurdenEnabled();
  bool IsClockGeneratorEnabled();
  void ReadUnitAttributes(bool database);
  // The database copy's address as the gateway holds it, into the unit; a refusal keeps the
  // model's. Where confirm (the "DatabaseAddress" verb: a road about to act on the address),
  // only the gateway's answer stands: a refusal or a silence raises (EQaldoCommandError), a
  // unit it no longer holds raises EQaldoObjectGone and leaves the model, a lost link passes.
  void ReadDatabaseAddress(bool confirm = false);
  void EnsureTagName();
  void ReadState();

  // --- lookups shared with the family agents
  // Group n of the unit's primary application, made when missing; none without an application.
  static TZarnGroup* FindPrimaryApplicationGroup(TZarnUnit* unit, zarn_agent::TBusNumber n);
  // The group's number text; "255" for none (WrittenNumber).
  static std::string GroupAddressText(TZarnGroup* group);
  // The project's network n, else the unit's own network.
  static TZarnNetwork* FindNetworkByAddress(TZarnUnit* unit, int32_t n);
  // Application n of the unit's network, made when missing.
  static TZarnApplication* FindApplicationByAddress(TZarnUnit* unit, zarn_agent::TBusNumber n);
  // "get <target> <name>": false, and value untouched, when the server has no such parameter
  // (parameterMissing, when given, then set) or object; a time-out of 0 keeps the command's own.
  bool ReadLiveValue(const std::string& target, const std::string& name, std::string& value,
                     uint32_t timeOut = 0, bool* parameterMissing = nullptr);
  // The group's or application's number, 255 for none (WrittenNumber).
  static int32_t GroupAddressOrUnused(TQaldoObject* object);
  // A level's address, 255 for none: a unit's own <Unused> level placeholder has none.
  static int32_t ObjectAddressOrUnused(TQaldoObject* object);

  // --- checksum, hints, re-addressing, cloning, alignment
  uint16_t ComputeParameterChecksum();
  void UpdateChecksumParameter();
  void StoreChecksumParameter(const TRequestList& requests, int32_t number);
  void AddHint(TClass exceptionClass, const std::string& hint) {
    Hints.AddHint(exceptionClass, hint);
  }
  void RemoveHint(TClass exceptionClass, const std::string& hint) {
    Hints.RemoveHint(exceptionClass, hint);
  }
  // Reads the network's units on the bus (one command, or the road's read: TBusUnitsRead) and
  // raises EReaddressNotSent unless the unit stands at its address there, of its type and its
  // serial number, none where the model holds none ("BusUnitCheck"). A silence or a lost
  // connection passes on. The index of the unit in the read.
  size_t CheckBusUnit(TBusUnitsRead& bus);
  void CheckBusUnit();
  // Sends the readdress only right after CheckBusUnit found the unit: a readdress moves whatever
  // stands at the address, and the bus may have changed since the found units were read (a
  // readdress left unanswered, another program, the project opened again).
  void ReAddress();
  void ReadPartName();
  void CloneUnit();
  void AlignUnit();
  void CopyToDatabaseUnit();

  // --- transfers, synchronise commands and live reads
  void TransferDatabaseToNetwork();
  void UpdateSingleParameter(const TRequestList& requests);
  void ResyncUnit();
  void ParameterSync(uint32_t ms);
  void ResyncUnitQuick();
  void ParameterSyncAndSync();
  // "MoveToLightingApplication", "RestoreApplication" or "MoveToIdentificationApplication".
  void MoveToApplication(const std::string& verb, const TRequestList& requests);
  void ResetToDefaults();
  void ReloadUnit();
  void ReadPhysicalSerialNumber();
  void ReadPhysicalApplication();
  void SetCachedPhysicalApplication(const std::string& text);
  void SetCachedPhysicalGroups(const std::string& text);
  void ReadNetVoltage();
  void SaveBurden();
  // The status byte at the index; def when the unit refuses or the reply holds no number.
  int32_t ReadStatusValue(uint8_t index, int32_t def);

  // --- what the families replace
  virtual void TransferNetworkToDatabase();
  virtual void ReadPhysicalGroups();
  // The group a physical slot list names at the item's position: group n of the primary
  // application.
  virtual TZarnGroup* PhysicalSlotGroup(int position, zarn_agent::TBusNumber n);
  // Empty: the family keeps no checksum parameter.
  virtual std::string ChecksumParameterName() { return {}; }
  // "OID", "SerialNo" and "FirmwareVersion".
  virtual bool IsExcludedFromChecksum(const std::string& name);
  // Blank-separated group numbers and flags (a non-zero flag: the group is of the secondary
  // application).
  virtual void ReadGroupAddressList(std::string& groups, std::string& flags);
  // 0 for the default of 8 seconds.
  virtual int32_t ParameterReadTimeoutSeconds() { return 0; }
  // Nothing calls it.
  virtual int32_t ReservedValue() { return 15; }
  // "Application" as "<primary> <secondary>", 56 and 255 where one is missing.
  virtual void NormaliseApplicationParameter();
  virtual bool IsProgrammable() { return true; }

 protected:
  void Initialise() override;
  // The group a slot list names at an item's position.
  using TSlotGroup = std::function<TZarnGroup*(int position, zarn_agent::TBusNumber n)>;
  // The unit's group list takes the groups the slot list names, read as the unit's list of that
  // name: each item of hexadecimal digits (with hexadecimalCheck; else of decimal ones) is a
  // group number, and groupAt (PhysicalSlotGroup when none) gives its group. An item no group
  // can have is refused by the list's name into refusals and skipped: a unit that reports one
  // must not stop the reading of its other groups, nor of the units after it.
  void AddGroupNumbers(zarn_agent::TRefusals& refusals, std::string_view list,
                       const std::string& text, bool hexadecimalCheck,
                       const TSlotGroup& groupAt = nullptr);
  // The name of the unit's parameter that holds item index of ReadGroupAddressList's groups;
  // with "Secondary" after it, the name of the one that holds the item's flag.
  virtual std::string GroupListItemName(size_t index);
  // What the unit holds of the parameter (of each item of a list), when it is not what the
  // parameter's kind holds (KindRange); a text parameter given a range is read as a list of
  // numbers. A read refuses, naming the parameter, whatever lies outside.
  void SetParameterRange(TKelAttribute* parameter, zarn_agent::TUnitRange range);
  template <class... Parameters>
  void SetParameterRanges(zarn_agent::TUnitRange range, Parameters*... parameters) {
    (SetParameterRange(parameters, range), ...);
  }

 private:
  friend class TProgrammingGuard;
  std::map<const TKelAttribute*, zarn_agent::TUnitRange> Ranges;
  // "pp end" of a session whose start failed without a refusal: silence, garbage or a late
  // answer may have opened it on the server all the same.
  void EndUncertainSession(const std::string& session);
  // "Unit <u> (<tag>) of network <n>", or "The database copy of unit ...".
  std::string SessionHolderText(bool database);
  // Runs a "pp get" into the parameters, then raises once with every value of it refused:
  // those the parameters could not hold and those the gateway could not read.
  void ExecuteParameterGet(TqdcPPGet& command);
  zarn_agent::TRefusals ReceiveRefusals;
  // The parameter names (upper-cased) the last "pp get" delivered.
  std::set<std::string> Received;
  // One write through the unit's session, or one it starts (then compared with what was read).
  void WriteThroughSession(const TRequestList& requests);
  void EndSessionOfUnsavedWrite(bool database);
  TZarnNetworkLock& Lock(bool database);
  std::string& SessionOf(bool database);
  bool HasSession(bool database);
  void StoreLockName(bool database, const std::string& name);
  void ActivateProject();
  void SaveProject();
  // The network's database unit of the same model at this address, or none.
  TZarnUnit* FindDatabaseCopy();
  // The unit's ReportProgress.
  TUnitProgressHandler UnitProgress();
  // The catalogue number the installation's unit catalogue gives the unit's type; empty when
  // it gives none.
  static std::string CatalogNumberOfType(TZarnUnit* unit);
  // Primary and secondary applications of the unit from "Application". holdMissing: an
  // application the project lacks is held by its number, never made (the reads of the units'
  // applications and groups that show them); else made, as a whole read of the unit makes it.
  void ApplyApplicationParameter(bool holdMissing);
  // The unit's attributes lose their Modified flags; the burden as read is taken.
  void FinishRead();
  // The checksum skip; true when it read the database copy.
  bool RunChecksumTest(const TRequestList& requests);
  uint32_t ReadTimeOut();
  void ReportLoadProgress(int32_t percent);
  void ReportReadProgress(int32_t count);
  // The database copy takes the unit's firmware; the road's save must have stood.
  void SyncFirmwareToDatabaseUnit(const TSaveRoad& road);
  void CopyGroupsToDatabaseUnit();
  void FullSync();
};

// What a request on a unit's parameters takes before its work: the communicator's event port
// down, the network's programming lock, the unit's session and the parameters loaded into it.
struct TProgrammingNeeds {
  bool Database = false;  // the database copy's lock and session, else the live unit's
  bool ReadOnly = false;  // a read-only session ("_RO")
  bool Load = false;      // "pp load" (not all) once the session is open
  bool Session = true;    // false: the event port only
  // A session the unit holds already is used, and left open; false: a session of its own.
  bool ReuseOpen = true;
  std::string SessionName = {};  // empty: the unit's own name
  bool Cancelling = false;       // the session's end skips the quick resync
  bool QuietEventPort = false;   // the event port is down for the guard's life
};

// Takes what a request needs in its constructor and gives back what it took, in reverse order
// and each step whatever the one before did, on every path: success, refusal, time-out and
// lost connection. A constructor that fails gives back what it had taken before it raises.
// Release gives back on the way out of a request that went through and reports a failure (an
// end of session that fails is no success); the destructor gives back on a failure's way out
// and drops its own failures, so that the first one reaches the caller. Keep leaves the lock
// and the session with the unit for a later ProgrammingUnlock and gives back the event port.
class TProgrammingGuard {
 public:
  TProgrammingGuard(TZarnUnitQaldoAgent& agent, TProgrammingNeeds needs);
  ~TProgrammingGuard();
  TProgrammingGuard(const TProgrammingGuard&) = delete;
  TProgrammingGuard& operator=(const TProgrammingGuard&) = delete;
  void Release();
  void Keep();

 private:
  void Take();
  void GiveBack();
  TZarnUnitQaldoAgent& Agent;
  TProgrammingNeeds Needs;
  TQaldoCommunicator* PortDown = nullptr;
  bool Locked = false;
  std::string Started;   // the session this guard started
  std::string Previous;  // the unit's session of the kind before, given back after the end
  bool Kept = false;
  bool Done = false;
};

// Runs the body with what it needs taken, and gives it back afterwards.
template <class Body>
void WithProgramming(TZarnUnitQaldoAgent& agent, TProgrammingNeeds needs, Body&& body) {
  TProgrammingGuard guard(agent, std::move(needs));
  body();
  guard.Release();
}

// The agent of a unit whose type no registration covers: the base agent as it stands.
class TZarnUnitGenericQaldoAgent : public TZarnUnitQaldoAgent {
  KEL_CLASS(TZarnUnitGenericQaldoAgent, TZarnUnitQaldoAgent)
 public:
  using inherited::inherited;
  void CopyEntityToGatewayAttributes() override { inherited::CopyEntityToGatewayAttributes(); }
  void CopyGatewayAttributesToEntity() override { inherited::CopyGatewayAttributesToEntity(); }

 protected:
  void Initialise() override { inherited::Initialise(); }
};

// Module start: the unit and generic unit bindings and the unit agent's verbs.
// One line for each parameter read and now found otherwise: name, value read, value now.
std::string ChangesSinceRead(const std::map<std::string, std::string>& asRead,
                             const std::map<std::string, std::string>& now);

void InitialiseZarnUnitAgents();
