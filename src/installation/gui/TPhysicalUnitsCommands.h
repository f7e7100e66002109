// The commands of the physical-units panel that bring the units found on a network and the
// units of the project database together: adding found units to the database, readdressing
// units on the bus (by hand, to their database unit, or all by serial number), copying unit
// programming between bus and database, making the network that lies behind a bridge, and
// the snapshot of a whole network into a project. They work on the network and the browser
// context alone; the panel gives them its selection and its list refreshes through hooks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kel_common/Kel_Exception.h"

class TBrowserContext;
class TZarnNetwork;
class TnmNetwork;
class TZarnUnit;
namespace zarn_agent {
class TRefusals;
}

// A readdress on the bus that failed, told in the road's message (Number) with the words the
// installer reads under its own lines (Answer: the gateway's, and whether the units on the bus
// were read back after it; empty: the message as it stands).
class EBusReaddressFailed : public Exception {
  KEL_CLASS(EBusReaddressFailed, Exception)
 public:
  EBusReaddressFailed(int32_t number, std::string answer,
                      const std::string& message = "The unit was not readdressed")
      : Exception(message), Number(number), Answer(std::move(answer)) {}
  int32_t Number;
  std::string Answer;
};
// The user refused, or the panel could not manage, to clear a readdress's destination (3069).
class EUnitNotMovedAside : public EBusReaddressFailed {
  KEL_CLASS(EUnitNotMovedAside, EBusReaddressFailed)
 public:
  explicit EUnitNotMovedAside(std::string answer = {})
      : EBusReaddressFailed(3069, std::move(answer),
                            "The unit at the destination address was not moved aside") {}
};
// Tells it in its message, the words under its own lines where there are any.
void TellBusReaddressFailure(const EBusReaddressFailed& failure);

// Whether the units the gateway's unit tree holds took the place of the network's found units.
enum class TReadBack {
  Read,
  // A unit dialog edits a found unit of the network: the found units stay as they were.
  KeptForDialog,
  // The gateway refused the tree or did not answer: the found units stay as they were.
  NotRead,
};

// The readdresses of found units that one road makes on the bus. One the gateway refused or
// left unanswered met a bus the road did not know (another program's unit at the address, a
// unit moved unheard): the road reads the found units back (ReadFoundUnitsBack) once it holds
// none of them any more, since the read-back makes them anew, and before it tells the failure.
struct TBusReaddresses {
  // The gateway's answer to the first readdress it refused or left unanswered, in the words a
  // road's message takes, and after the read-back whether the units were read back; empty
  // while there is none.
  std::string Answer;
  // A read-back was owed and the gateway refused or did not answer it.
  bool NotReadBack = false;
  // Readdresses the found unit on the bus; a failure passes on.
  void Run(TZarnUnit* unit, int32_t address);
  // Reads the network's found units back where a readdress met such an answer; shown as
  // ReadFoundUnitsBack shows them.
  void ReadBackIfAnswered(TZarnNetwork* network, TBrowserContext* browser,
                          const std::function<void()>& shown);
};
// The units the gateway's unit tree holds take the place of the network's found units, and
// are shown: in the panel (shown), then in the match column of the browser's rows, before the
// refusals of single values are told. A lost connection passes on.
TReadBack ReadFoundUnitsBack(TZarnNetwork* network, TBrowserContext* browser,
                             const std::function<void()>& shown);
// The browser's rows drawn again: a unit row's match column reads the found units anew.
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
  void ChooseProgrammingTransfer(TZarnUnit* unit, TZarnUnit* databaseUnit);
  void TransferDatabaseToNetwork(TZarnUnit* unit);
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
