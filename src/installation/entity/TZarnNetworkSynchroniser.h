// The network scan: the gateway server walks the live network and reads every unit it finds,
// which can take minutes. Each network holds one synchroniser; its agent runs the scan
// command, reports progress as messages to one handler (the scan dialog's), can be asked to
// stop, and afterwards hands the handler each database unit of the network in turn, turning
// the unit failures of that work into messages instead of ending the scan.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "installation/entity/TZarnNetwork.h"
#include "qaldo/TQaldoAgent.h"

class TQaldoCommunicator;
class TqdcNetSync;
class TZarnNetworkSynchroniser;

// Progress of the scan; keeps the values of the last scan until the next overwrites them.
class TZarnNetworkSynchroniserStatus : public TObject {
  KEL_CLASS(TZarnNetworkSynchroniserStatus, TObject)
 public:
  // Units the server reported, then the number of database units for the second pass.
  int32_t UnitCount = 0;
  // 1-based index of the database unit reported in the second pass.
  int32_t UnitIndex = 0;
  std::string UnitType;
  std::string SerialNumber;  // the server's "{none}" is kept as empty
  std::string Address;
  std::string FirmwareVersion;
  // The server has begun synchronising units.
  bool Synchronising = false;

  void SetSynchronising(bool value) { Synchronising = value; }
};

// Message kinds, in the order a scan produces them.
enum : uint8_t {
  smUnitCount = 0,           // UnitCount set
  smUnitFound = 2,           // UnitType, SerialNumber, Address, FirmwareVersion set
  smDatabasePass = 3,        // UnitCount = database units, UnitIndex cleared
  smDatabaseUnit = 4,        // UnitIndex, Address, UnitType of the database unit set
  smDatabaseUnitFailed = 5,  // the handler's work on that unit failed; Text says how
  smFinished = 6,
  smTimedOut = 7,
  smSynchronising = 8,  // a unit being synchronised, or units in error
};

struct TZarnNetworkSynchroniserMessage {
  uint8_t Kind = 0;
  std::string Text;
};

using TZarnNetworkSyncMessageEvent =
    std::function<void(TZarnNetworkSynchroniser* Sender, TZarnNetworkSynchroniserMessage Message)>;

class TZarnNetworkSynchroniser : public TQaldoObject, public IZarnNetworkSynchroniser {
  KEL_CLASS(TZarnNetworkSynchroniser, TQaldoObject)
 public:
  TZarnNetworkSynchroniser(TZarnNetwork* ownerNetwork, TKeshWorkSpace* workSpace);

  TZarnNetwork* const OwnerNetwork;  // not owned; the network owns this object
  // The running scan command's communicator, the command and its sequence number (0 when
  // none runs); set by the agent.
  TQaldoCommunicator* Communicator = nullptr;
  TqdcNetSync* RunningCommand = nullptr;
  int32_t RunningSequenceNumber = 0;
  // Set while "SynchroniseCancel" is being sent.
  bool CancelFlag = false;
  // The running scan was told to stop: its wait ends at the next hand-over of lines, however
  // long after the cancel request that comes.
  bool StopRequested = false;
  // Receives every message of the scan; none drops them.
  TZarnNetworkSyncMessageEvent OnSyncMessage;

  TZarnNetworkSynchroniserStatus* GetStatus() { return Status; }
  // Runs the scan; the caller blocks until it ends. Raises ENetSyncAlreadyInProgress when the
  // server runs a scan already, else EQaldoNetworkSyncFailed when the server's pass did not
  // complete.
  bool Synchronise() override;
  // Stops the running scan; nothing is sent while none runs.
  bool SynchroniseCancel() override;
  void SendMessage(uint8_t kind, const std::string& text = std::string());

 protected:
  void Initialise() override;
  void Finalise() override;

 private:
  // Sends the request with the cancel flag set as given, and clears the flag afterwards.
  void SaveWithCancelFlag(const std::string& request, bool flag);
  TZarnNetworkSynchroniserStatus* Status = nullptr;  // owned
};

class TZarnNetworkSynchroniserQaldoAgent : public TQaldoAgent {
  KEL_CLASS(TZarnNetworkSynchroniserQaldoAgent, TQaldoAgent)
 public:
  using inherited::inherited;
  // "Synchronise", then "SynchroniseCancel", when requested.
  void SaveWith(const TRequestList& requests) override;
  std::string ErrorText;

 private:
  TZarnNetworkSynchroniser* GetSynchroniser();
  void RunSynchronise();
  void WalkDatabaseUnits(TZarnNetworkSynchroniser* synchroniser);
  void Cancel();
};

// Module start: the synchroniser's agent and its verbs.
void InitialiseNetworkSynchroniser();
