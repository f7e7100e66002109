// The agent of a network: its number, its place in the project database, opening and closing
// it on the server, its status, the power calculator, reloading its content from the
// database, cancelling its programming locks, searching it for new units, renaming and
// re-numbering it. The installation tools call a few operations directly on an agent they make
// for a network (delete, learn, the units' applications and groups, the units on the bus read
// from the server's unit tree through a temporary scan cache).
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "kel_common/Kel_Class.h"
#include "kel_common/Kel_Exception.h"
#include "keshxml/Kel_TFloatAttribute.h"
#include "qaldo/TQaldoAgent.h"
#include "qaldo/TQaldoObject.h"

class TZarnNetwork;
namespace zarn_agent {
class TRefusals;
}

// One unit of the server's unit tree.
class TCachedPhysicalUnit : public TQaldoObject {
  KEL_CLASS(TCachedPhysicalUnit, TQaldoObject)
 public:
  using inherited::inherited;
  TStringAttribute* SerialNo = nullptr;
  TStringAttribute* Application = nullptr;  // "<primary>[,<secondary>]"
  TStringAttribute* Groups = nullptr;       // group numbers separated by commas
  TFloatAttribute* Voltage = nullptr;
  TStringAttribute* Burden = nullptr;  // "yes" or "no"
  TStringAttribute* Clock = nullptr;   // "yes" or "no"
  TStringAttribute* Version = nullptr;
  TStringAttribute* Type = nullptr;

 protected:
  void Initialise() override;
};

class TCachedPhysicalUnitManager : public TKelCollection {
  KEL_CLASS(TCachedPhysicalUnitManager, TKelCollection)
 public:
  using TKelCollection::TKelCollection;
  TKeshObject* AddNew() override { return AddNewInOwnerWorkSpace<TCachedPhysicalUnit>(this); }
  TCachedPhysicalUnit* UnitAt(int index) {
    return dynamic_cast<TCachedPhysicalUnit*>(GetItem(index));
  }
};

// The unit tree of a network as the server gives it; made for one read and freed after it.
class TCachedNetwork : public TQaldoObject {
  KEL_CLASS(TCachedNetwork, TQaldoObject)
 public:
  using inherited::inherited;
  TCachedPhysicalUnitManager* Units = nullptr;

 protected:
  void Initialise() override;
};

class TZarnNetworkQaldoAgent;
// Each reply line of "net open", for the installation tools that show it.
using TNetworkOpenProgressEvent = std::function<void(
    TZarnNetworkQaldoAgent* Agent, TZarnNetwork* Network, const std::string& Line)>;

class TZarnNetworkQaldoAgent : public TQaldoAgent {
  KEL_CLASS(TZarnNetworkQaldoAgent, TQaldoAgent)
 public:
  using inherited::inherited;
  static constexpr uint32_t StatusTimeOut = 2000;
  static constexpr uint32_t OpenTimeOut = 40000;
  static constexpr uint32_t ModemOpenTimeOut = 90000;
  static constexpr uint32_t CloseTimeOut = 20000;
  static constexpr uint32_t SyncNewTimeOut = 40000;
  static constexpr uint32_t TreeTimeOut = 20000;

  // The network numbers the server knows, in its order (LoadNetworkList).
  std::vector<int32_t> NetworkNumbers;
  TNetworkOpenProgressEvent OnOpenProgress;

  void LoadWith(const TRequestList& requests) override;
  void SaveWith(const TRequestList& requests) override;
  void Delete() override;

  TZarnNetwork* GetNetwork();
  void LoadNetworkList();
  void GenerateAddress();
  void CreateNetwork();
  // A read the gateway refused, left unanswered or answered unreadably leaves the network's
  // state as it was and goes to the status-not-read notice, or raises where the road tells it
  // itself (roadTells) or no notice is set; a lost connection raises.
  void LoadStatus(bool roadTells = false);
  // A network whose open the gateway took runs.
  void NetworkOpen();
  void NetworkClose();
  // Never raises for the server's refusals; the network's locks are forgotten afterwards.
  void CancelLock();
  void CalculatorTest();
  // An application or group the database holds at a number no bus can have is left out, and
  // once the rest is in the reload fails with EQaldoUnitParameterFormatError naming its Address.
  void XMLReload();
  void SetNetworkLanguage();
  void UpdateNetProjectName();
  void ReaddressNetwork();
  // Units on the bus the project does not hold yet; at one address when address is not -1. A
  // unit reported at an address no unit can have is left out, and the search then fails with
  // EQaldoUnitParameterFormatError naming its UnitAddress.
  void SyncNew(int32_t address);

  // --- called directly by the installation tools
  void DeleteNetwork();
  void ReadUnitApplications();
  // Every unit's groups: one refused by name, or whose read could not be made, is left out
  // into the refusals and the units after it are read all the same.
  void LoadAllUnitGroups(zarn_agent::TRefusals& refusals);
  void LoadNetworkDatabase();
  // Every failure swallowed.
  void LearnUnitRange(int32_t address);
  void LearnSingleUnit(int32_t address);

 private:
  void ActivateProject();
  void SaveProject();
  // The project's name as the server's paths use it.
  std::string ProjectAddress();
  // The interface state or state read for LoadStatus.
  std::string ReadStatusValue(const std::string& name);
  void NewUnitFound(const std::string& address, const std::string& type, const std::string& version,
                    const std::string& serial);
  void Learn(int32_t address, int32_t count);
};

// What the database holds at a number no bus can have cannot be addressed on the bus or named
// by a reference: each unit, application or group there, and each language entry whose
// language no label can have, is left out of the network and refused by name in refusals, the
// rest of the network kept.
void LeaveOutBeyondBus(TZarnNetwork* network, zarn_agent::TRefusals& refusals);
// The network's number as the database wrote it, refused by name when no bus can have it.
void ReadNetworkNumber(TZarnNetwork* network);
// The object the gateway's database gave (a network, unit, application, group or level, a label
// tag or flavour, a network's language entry) read as the bus names it: false, and refused by
// name in refusals, when its own number is none the bus can have; otherwise true, with each
// object below it whose number is none left out of it and refused.
bool TakeBusObject(TQaldoObject* object, zarn_agent::TRefusals& refusals);
// Whether a dialog edits a found unit of the network: the program's dialogs answer (none
// without them).
void SetFoundUnitEditedCheck(std::function<bool(TZarnNetwork*)> check);
// Every step that frees the network's found units asks this before it sends anything. The
// road that leads there was refused up front while a dialog edits one of them, so one edited
// here is a fault of that road: raised before a unit goes, so that no dialog holds a freed one.
void ExpectFoundUnitsFree(TZarnNetwork* network);
// The gateway answered its unit tree of a network with text that is no unit tree.
class EUnitTreeUnreadable : public Exception {
  KEL_CLASS(EUnitTreeUnreadable, Exception)
 public:
  EUnitTreeUnreadable()
      : Exception("The gateway's list of the units on the bus could not be read.") {}
};
// The network's unit tree as the gateway holds it now, in one command (TreeXML); an answer that
// is no unit tree raises EUnitTreeUnreadable. A silence or a lost connection passes on.
TOwned<TCachedNetwork> ReadUnitTree(TZarnNetworkQaldoAgent* agent);
// The network's PhysicalUnits filled from the server's unit tree; a unit at an address no unit
// can have is left out, and once the others are in the load fails with
// EQaldoUnitParameterFormatError naming its UnitAddress. A tree that cannot be read leaves the found
// units as they were (ReadUnitTree).
void LoadPhysicalUnitsFromTree(TZarnNetworkQaldoAgent* agent);
// What a network whose calculator result failed needs: power supplies for the current it lacks
// (one per 200 mA, rounded up past a whole one) and a burden above 1000 ohms.
std::string CalculatorAdvice(int32_t supply, int32_t consumption, double impedance);
// The server's network XML as object XML of a network.
std::string ConvertNetworkXML(const std::string& reply);
// The server's XML of one object of a network (an application, a group) as its object XML.
std::string ConvertNetworkItemXML(const std::string& reply);
// Where a search for new units shows "New Unit Found at <address>": the application's wait
// form, which lies above this library; set by the program, none by default.
void SetNewUnitFoundNotice(std::function<void(const std::string& text)> notice);
// Where a network status read that failed by the gateway's answer (refused, silent, unreadable)
// is told, with the network and the failure: a numbered message, which lies above this
// library; set by the program, none by default.
using TStatusNotReadNotice =
    std::function<void(TZarnNetwork* network, const std::exception& failure)>;
void SetStatusNotReadNotice(TStatusNotReadNotice notice);

// Module start: the network binding and its verbs.
void InitialiseZarnNetworkAgent();
