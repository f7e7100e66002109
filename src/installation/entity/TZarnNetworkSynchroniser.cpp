/*
 * Runs a scan of the live network as one blocking gateway command, then takes the message handler
 * through the network's database units. A request made on the synchroniser goes to its agent,
 * which wires the command's callbacks to put what they learn into the shared status and send a
 * message; the handler reads the values from that status. While the command executes it is
 * recorded in the synchroniser, which is how a cancel request arriving meanwhile finds it. The
 * database pass starts only once the command has completed. InitialiseNetworkSynchroniser must run
 * first, after the agent factory has been made.
 */
#include "installation/entity/TZarnNetworkSynchroniser.h"

#include "installation/entity/TZarnUnit.h"
#include "installation/entity/ZarnAgentCommands.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "qaldo/commands/QaldoReplyRules.h"
#include "qaldo/commands/TqdcNet.h"

namespace {

const char* const CancelReason = "User cancelled Network Scan";
const char* const ServerNoSerialText = "{none}";

// The failures of the handler's work on one database unit that become a message.
template <class F>
void ReportUnitFailures(TZarnNetworkSynchroniser* synchroniser, F work) {
  // Only the failures listed here let the pass go on; another exception type leaves this function
  // and ends the walk. So does one the handler raises while it is being told of a failure.
  try {
    work();
  } catch (const EQaldoUnitAddressNotFound&) {
    synchroniser->SendMessage(smDatabaseUnitFailed, "Unit not found.");
  } catch (const EQaldoNoUnitSpecAvailable&) {
    synchroniser->SendMessage(smDatabaseUnitFailed, "No unit spec.");
  } catch (const EQaldoBadUnitSpec&) {
    synchroniser->SendMessage(smDatabaseUnitFailed, "Bad unit spec.");
  } catch (const EQaldoCommandTimeOut&) {
    synchroniser->SendMessage(smDatabaseUnitFailed, "Failed to communicate with Unit.");
  } catch (const EQaldoCommandError& e) {
    // The gateway refused the unit: told in its words, and the pass goes on to the next unit.
    synchroniser->SendMessage(smDatabaseUnitFailed, GatewayRefusedSentence(e.Message));
  }
}

// The scan command is recorded in the synchroniser while it runs, and only then.
class TRunningScan {
 public:
  // StopRequested starts cleared, so a stop meant for an earlier scan cannot end this one at its
  // first wait.
  TRunningScan(TZarnNetworkSynchroniser* synchroniser, TqdcNetSync* command) : S(synchroniser) {
    S->Communicator = command->Communicator;
    S->RunningCommand = command;
    S->RunningSequenceNumber = command->Id;
    S->StopRequested = false;
  }
  ~TRunningScan() {
    S->RunningSequenceNumber = 0;
    S->RunningCommand = nullptr;
    S->StopRequested = false;
  }
  // A copy's destructor would clear the record while the scan still runs, and Cancel would then
  // find nothing to stop.
  TRunningScan(const TRunningScan&) = delete;
  TRunningScan& operator=(const TRunningScan&) = delete;

 private:
  TZarnNetworkSynchroniser* S;
};

}  // namespace

// --- TZarnNetworkSynchroniser

TZarnNetworkSynchroniser::TZarnNetworkSynchroniser(TZarnNetwork* ownerNetwork,
                                                   TKeshWorkSpace* workSpace)
    : TQaldoObject(workSpace), OwnerNetwork(ownerNetwork) {}

void TZarnNetworkSynchroniser::Initialise() {
  inherited::Initialise();
  Status = New<TZarnNetworkSynchroniserStatus>();
}

void TZarnNetworkSynchroniser::Finalise() {
  FreeAndNil(Status);
  inherited::Finalise();
}

void TZarnNetworkSynchroniser::SaveWithCancelFlag(const std::string& request, bool flag) {
  // The flag lasts only as long as the request. A cancel made during a scan has cleared it again
  // by the time it returns, so the scan's wait may never see it; StopRequested carries the stop
  // further.
  CancelFlag = flag;
  try {
    SaveWith({request});
  } catch (...) {
    CancelFlag = false;
    throw;
  }
  CancelFlag = false;
}

bool TZarnNetworkSynchroniser::Synchronise() {
  SaveWithCancelFlag("Synchronise", false);
  // Failure comes as an exception, never as false.
  return true;
}

bool TZarnNetworkSynchroniser::SynchroniseCancel() {
  SaveWithCancelFlag("SynchroniseCancel", true);
  return true;
}

void TZarnNetworkSynchroniser::SendMessage(uint8_t kind, const std::string& text) {
  if (OnSyncMessage) OnSyncMessage(this, TZarnNetworkSynchroniserMessage{kind, text});
}

// --- TZarnNetworkSynchroniserQaldoAgent

TZarnNetworkSynchroniser* TZarnNetworkSynchroniserQaldoAgent::GetSynchroniser() {
  auto* synchroniser = dynamic_cast<TZarnNetworkSynchroniser*>(Target);
  KEL_ASSERT(synchroniser, "The synchroniser agent serves network synchronisers");
  return synchroniser;
}

void TZarnNetworkSynchroniserQaldoAgent::SaveWith(const TRequestList& requests) {
  // The scan blocks here, so with both verbs in one list the cancel comes after it has ended and
  // finds nothing running.
  if (HasRequest("Synchronise", requests)) RunSynchronise();
  if (HasRequest("SynchroniseCancel", requests)) Cancel();
}

void TZarnNetworkSynchroniserQaldoAgent::RunSynchronise() {
  TZarnNetworkSynchroniser* synchroniser = GetSynchroniser();
  TZarnNetwork* network = synchroniser->OwnerNetwork;
  KEL_ASSERT(network, "The synchroniser has no network");
  TZarnNetworkSynchroniserStatus* status = synchroniser->GetStatus();
  ErrorText.clear();

  auto command = MakeCommand<TqdcNetSync>(GetCommunicator());
  command->SetFast(true);
  command->Network = network->GetObjectPath();
  // The status is written before the message goes out, because the message itself carries only its
  // kind.
  command->OnUnitCount = [=](TObject*, int32_t count) {
    status->UnitCount = count;
    synchroniser->SendMessage(smUnitCount);
  };
  command->OnUnitFound = [=](TObject*, const std::string& unitType, const std::string& address,
                             const std::string& version, const std::string& serial) {
    status->UnitType = unitType;
    // A serial of "{none}" becomes empty, while "1234" is kept as it is.
    status->SerialNumber = serial == ServerNoSerialText ? std::string() : serial;
    status->Address = address;
    status->FirmwareVersion = version;
    synchroniser->SendMessage(smUnitFound);
  };
  command->OnProgress = [=](TObject*, int32_t, int32_t) {
    status->SetSynchronising(true);
    synchroniser->SendMessage(smSynchronising);
  };
  command->OnUnitErrors = [=](TObject*) { synchroniser->SendMessage(smSynchronising); };
  command->OnFinished = [=](TObject*) { synchroniser->SendMessage(smFinished); };
  // Clearing goOn ends the command's wait; either flag is enough.
  command->OnWait = [=](TQaldoCommand*, bool& goOn) {
    goOn = !synchroniser->CancelFlag && !synchroniser->StopRequested;
  };

  {
    // This block ends before the command is freed, also when an exception passes through, so
    // RunningCommand does not outlive its object.
    TRunningScan running(synchroniser, command.get());
    try {
      command->Execute();
    } catch (const EQaldoCommandTimeOut&) {
      // The time-out is only told here; whether the scan failed is still decided by the command's
      // state below.
      synchroniser->SendMessage(smTimedOut);
    } catch (const ENetSyncAlreadyInProgress&) {
      // The scan dialog tells the installer that another scan runs; a plain failed scan
      // would send them to the interface setup instead.
      throw;
    } catch (const EQaldoCommandError&) {
      // Refusals leave the command incomplete; the failure below reports them.
    }
  }
  if (command->State != TQaldoCommand::csCompleted) {
    ErrorText = command->ErrorText;
    throw EQaldoNetworkSyncFailed("Synchronise failed : " + ErrorText);
  }
  // The scan is no longer recorded by now, so a cancel during the database pass sends nothing and
  // does not shorten it.
  WalkDatabaseUnits(synchroniser);
}

void TZarnNetworkSynchroniserQaldoAgent::WalkDatabaseUnits(TZarnNetworkSynchroniser* synchroniser) {
  TZarnNetworkSynchroniserStatus* status = synchroniser->GetStatus();
  TZarnUnitManager* units = synchroniser->OwnerNetwork->Units;
  status->UnitIndex = 0;
  // Replaces the server's count. It is taken once, while the loop asks for the count at each step.
  status->UnitCount = units->GetCount();
  synchroniser->SendMessage(smDatabasePass);
  // The handler may change the units; each step reads the list afresh.
  for (int i = 0; i < units->GetCount(); ++i) {
    TZarnUnit* unit = units->UnitAt(i);
    status->UnitIndex = i + 1;
    // SerialNumber and FirmwareVersion are not set in this pass and still hold the last unit found
    // by the scan.
    status->Address = unit->Address->GetAsString();
    status->UnitType = unit->GetUnitType();
    // Only the handler's work is covered; a failure in reading the unit's own values above ends
    // the pass.
    ReportUnitFailures(synchroniser, [&] { synchroniser->SendMessage(smDatabaseUnit); });
  }
}

void TZarnNetworkSynchroniserQaldoAgent::Cancel() {
  TZarnNetworkSynchroniser* synchroniser = GetSynchroniser();
  TqdcNetSync* running = synchroniser->RunningCommand;
  if (synchroniser->RunningSequenceNumber == 0 || !running) return;
  // Set before the stop is sent and the wait is woken, since the wait checks it on waking and
  // would otherwise carry on.
  synchroniser->StopRequested = true;
  running->SendStop(CancelReason);
  // The server drops a stopped command's lines without a word, so no line would wake the
  // scan's wait before its time-out: an empty hand-over lets it see the stop now.
  running->Synchroniser.AddResponse(TCommandResponse{});
}

void InitialiseNetworkSynchroniser() {
  TQaldoAgentFactory* factory = QaldoAgentFactory();
  KEL_ASSERT(factory, "The bus model's agent factory has not been made");
  factory->RegisterAgent(TZarnNetworkSynchroniser::StaticClass(),
                         TZarnNetworkSynchroniserQaldoAgent::StaticClass());
  // These names must match the strings SaveWith tests for and the synchroniser sends.
  factory->RegisterVerb("Synchronise");
  factory->RegisterVerb("SynchroniseCancel");
}
