// The commands of the physical-units panel that bring the units found on a network and the
// units of the project database together: adding found units to the database, readdressing
// units on the bus (by hand, to their database unit, or all by serial number), copying unit
// programming between bus and database, making the network that lies behind a bridge, and
// the snapshot of a whole network into a project. They work on the network and the browser
// context alone; the panel gives them its selection and its list refreshes through hooks.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kel_common/Kel_Exception.h"

class TBrowserContext;
class TBusUnitsRead;
class THeldAddress;
class TZarnNetwork;
class TnmNetwork;
class TZarnUnit;
namespace zarn_agent {
class TRefusals;
}

// A readdress of a found unit that the gateway refused or left unanswered. Answer: the gateway's
// words, and what the road could not read back after them (TBusReaddresses).
class EBusReaddressFailed : public Exception {
  KEL_CLASS(EBusReaddressFailed, Exception)
 public:
  explicit EBusReaddressFailed(std::string answer)
      : Exception("The unit was not readdressed"), Answer(std::move(answer)) {}
  std::string Answer;
};

// The user refused, or the panel could not manage, to clear a readdress's destination.
// Answer: the gateway's words where it refused or left the move unanswered (TBusReaddresses).
class EUnitNotMovedAside : public Exception {
  KEL_CLASS(EUnitNotMovedAside, Exception)
 public:
  explicit EUnitNotMovedAside(std::string answer = {})
      : Exception("The unit at the destination address was not moved aside"),
        Answer(std::move(answer)) {}
  std::string Answer;
};
// Tells it (3069), the gateway's words under its own lines where it answered.
void TellNotMovedAside(const EUnitNotMovedAside& failure);
// Tells a readdress of the panel's roads that failed: 3069 where the destination was not
// cleared, else 3059, each with the gateway's words; false, showing nothing, for a failure that
// is no answer of the gateway (a lost connection).
bool TellPanelReaddressFailure(const std::exception& failure);

// The readdresses of found units that one road makes on the bus. One the gateway refused met a
// bus the road did not know (another program's unit at the address, a unit moved unheard): the
// road reads the found units back (ReadFoundUnitsBack) once it holds none of them any more,
// since the read-back makes them anew, and before it tells the failure. After a readdress the
// gateway left unanswered the road reads nothing back: the read would only wait out a second
// time-out on the silent gateway before the installer is told. What the road tells says so, and
// the road sends nothing more. Each readdress goes only right after the gateway answered a read
// of the network's units on the bus that holds the unit where the road expects it (the unit
// agent's ReAddress): whatever an earlier silence, another program or a reopened project left,
// no readdress moves a unit the road did not mean. The road reads the bus once for its
// readdresses (TBusUnitsRead); a new run of the road (NewRun) reads it again.
class TBusReaddresses {
 public:
  // The gateway's answer to the first readdress it refused or left unanswered, in the words a
  // road's message takes, followed by the silence that ended the road where a refusal came
  // first, with the units left unread where the read-back was not made; empty while there is
  // none.
  std::string Answer;
  // Readdresses the found unit on the bus; a failure passes on. After a readdress the gateway
  // left unanswered, on this road or another, nothing is sent: EBusReaddressFailed, in words
  // that say so and what to do.
  void Run(TZarnUnit* unit, int32_t address);
  // As Run, but sends nothing: whether the gateway's units on the bus, read now, hold the unit
  // where the road expects it (a road that moves the database unit first asks before it does).
  void Check(TZarnUnit* unit);
  // A road that goes on after a readdress the gateway left unanswered (the Match Serials form's
  // next press): the found units are read back first (as ReadFoundUnitsBack, shown with them),
  // and only once the gateway answered that read does the road send again, on the bus it then
  // knows. Whether it may send; a road on a network that met no silence may.
  bool Resume(TZarnNetwork* network, TBrowserContext* browser, const std::function<void()>& shown);
  // Reads the network's found units back where a readdress met such an answer, shown and the
  // browser's unit rows (their match column) redrawn after it; nothing after a silence.
  void ReadBackIfAnswered(TZarnNetwork* network, TBrowserContext* browser,
                          const std::function<void()>& shown);
  // The read-back was due and not made: the gateway left the last readdress unanswered.
  bool NotReadBack() const { return Unread; }
  // The words a road's message takes for its failure: Answer where a readdress failed, else
  // the failure's own (GatewayAnswerWords).
  std::string WordsFor(const std::exception& failure) const;
  // The gateway's words for the first readdress it refused or left unanswered since the last
  // take (a run's row tells its own unit's); empty where there was none.
  std::string TakeFailureWords();
  // The next readdress reads the bus again: the installer's time since the last run may have
  // let another program move units.
  void NewRun() { Bus.reset(); }

 private:
  void Load(TZarnUnit* unit, const char* verb);
  std::shared_ptr<TBusUnitsRead> Bus;
  std::string FailureWords;
  // The gateway left the last readdress it was sent unanswered.
  bool Silent = false;
  bool Unread = false;
};
// The units the gateway's unit tree holds take the place of the network's found units (shown
// runs then, and the browser's unit rows are redrawn, before the refusals of single values are
// told); false where the tree cannot be read: the found units stay as they were. A lost
// connection passes on. No road comes here while a unit dialog edits a found unit of the
// network (ExpectFoundUnitsFree).
bool ReadFoundUnitsBack(TZarnNetwork* network, TBrowserContext* browser,
                        const std::function<void()>& shown);
// One unit action of the program at a time. A readdress, a delete or a reinstall of a unit waits
// on the gateway and pumps the installer's clicks meanwhile: one started inside another would act
// on units the first reads back anew or frees. An action whose scope is not Taken() (another
// runs) is not started; the installer is told so once the action under way has ended, once
// however often he asked meanwhile.
class TUnitActionScope {
 public:
  TUnitActionScope();
  ~TUnitActionScope() {
    if (Own) Running = false;
  }
  TUnitActionScope(const TUnitActionScope&) = delete;
  TUnitActionScope& operator=(const TUnitActionScope&) = delete;
  bool Taken() const { return Own; }

 private:
  static inline bool Running = false;
  static inline bool RefusalTold = false;
  bool Own;
};
// Every unit row of the browser's list drawn again (the match column follows the found units).
void RefreshUnitRows(TBrowserContext* browser);

class TPhysicalUnitsCommands {
 public:
  TZarnNetwork* Network = nullptr;     // not owned
  TBrowserContext* Browser = nullptr;  // not owned
  // The result of the last "All Units to DB" run.
  bool LastTransferDone = false;

  // What the panel supplies: its selected physical units in list order, the rebuild of its
  // list, the position of its selected row (-1: none) and the selection of a position.
  std::function<std::vector<TZarnUnit*>()> SelectedUnits;
  std::function<void()> OnRefreshUnitList;
  std::function<int()> SelectedRowIndex;
  std::function<void(int index)> OnSelectRowIndex;

  // "&Add Unit to DB".
  void AddUnitsToDatabase();
  // Makes the database unit of a found unit; false when the database holds its model there.
  // A value the read-back after the transfer refuses by name is kept in refusals.
  bool AddUnitToDatabase(TZarnUnit* unit, bool transfer, bool& transferred,
                         const std::string& tagName, zarn_agent::TRefusals& refusals);
  bool TransferUnitToDatabaseWithProgress(TZarnUnit* unit, zarn_agent::TRefusals& refusals);
  void TransferProgress(TZarnUnit* unit, int percent);
  // The parameters named in the message, each ended by "|", as the detail lines of 3064.
  static void ShowParameterLoadFailure(const std::string& message, const std::string& unitText);

  // "Readdress" and Shift+F6.
  void SetAddress();
  // "Set Address to DB".
  void SetAddressToDatabase();
  void ReaddressUnit(TZarnUnit* unit, int32_t newAddress);
  bool MoveUnitAside(int32_t address, TBusReaddresses& readdresses);
  void SelectCompatibleUnit(TZarnUnit* unit);
  // The bus unit readdressed to the address the gateway holds its database unit at, read into
  // held first; held stands for what follows, which reads it no more.
  void ReaddressToHeldAddress(TZarnUnit* unit, TZarnUnit* databaseUnit,
                              std::optional<THeldAddress>& held);
  void ChooseProgrammingTransfer(TZarnUnit* unit, TZarnUnit* databaseUnit);
  // The database unit's programming to the bus unit at the address the gateway holds it at;
  // given busUnit, the unit the installer matched it with, only where that unit stands there.
  void TransferDatabaseToNetwork(TZarnUnit* unit, TZarnUnit* busUnit = nullptr);
  void TransferNetworkToDatabase(TZarnUnit* unit);

  // "Match Serials".
  void MatchSerials();

  // "Unit to DB", "All Units to DB", "Make Network", and "Snapshot " (in network-only mode).
  void UnitToDatabase();
  void AllUnitsToDatabase();
  void MakeNetwork();
  void Snapshot();
  bool CopyProject(const std::string& name);

  // Shows 23214 and answers true while a unit dialog edits a unit of the network.
  bool IsNetworkUnitEdited();
  void RefreshUnitList();
  void RefreshBrowserRows();
  void RefreshUnitsNode();

 private:
  TZarnUnit* SelectedUnit();
  // The tree node of a network made behind a bridge, selected, beside the other networks.
  TnmNetwork* AddMadeNetworkNode(TZarnNetwork* made);
  // The body runs with the progress form up and the unit's progress reported in it.
  void WithTransferProgress(TZarnUnit* unit, const std::function<void()>& body);
  // The database unit with the model of the found unit at its address, or none.
  TZarnUnit* DatabaseTwin(TZarnUnit* unit);
  // 3084 when either side of the unit is being programmed.
  bool RefusedAsEdited(TZarnUnit* databaseUnit, TZarnUnit* unit);
};

// A candidate of "Match Serials": a found unit with a serial number whose database unit of
// its type has that serial at another address.
bool IsSerialReaddressCandidate(TZarnNetwork* network, TZarnUnit* unit);
// The database unit with the found unit's serial number, or none; never for a unit without one.
TZarnUnit* SerialTwin(TZarnNetwork* network, TZarnUnit* unit);
// Every found unit at the address is readdressed, each to an address of its own that no found
// unit uses; false when there is none free, no unit stood there, or any readdress failed. A lost
// connection inside a run over several objects passes on: it ends that run.
bool MoveFoundUnitsAside(TZarnNetwork* network, int32_t address, bool reportFull,
                         TBusReaddresses& readdresses);

// The messages of the commands' module.
void InitialisePhysicalUnitsCommandMessages();
void FinalisePhysicalUnitsCommandMessages();
