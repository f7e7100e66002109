#include "installation/entity/TZarnUnitQaldoAgent.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "installation/entity/TSaveRoad.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/entity/ZarnAgentCommands.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "installation/entity/ZarnCollections.h"
#include "installation/entity/ZarnReadBack.h"
#include "kel_common/Kel_BusValues.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Maths.h"
#include "kel_common/Kel_Strings.h"
#include "keshxml/Kel_TKeshAgent.h"
#include "keshxml/Kel_TKeshEntityManager.h"
#include "keshxml/Kel_TOIDAttribute.h"
#include "platform/Clock.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/TQaldoUnitCatalog.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "qaldo/commands/QaldoReplyRules.h"
#include "qaldo/commands/TqdcDB.h"
#include "qaldo/commands/TqdcGet.h"

using namespace zarn_agent;

namespace {

const char* const NoSessionAssertion = "Attempt to load parameters without programming session";

// Asked of the installer who meets a session that no record of this connection makes ours.
constexpr int32_t ForeignSessionQuestion = 20080;
const char* const ForeignSessionText =
    "%1 is open for programming through another connection: another installer may be "
    "programming it now, or a program lost its connection, or ended, while programming it."
    "\r\n\r\nEnding that session discards whatever was changed in it and not saved yet. End "
    "it and go on?";

// True when the installer chooses to end the session; the question defaults to No. Without
// an error manager nobody can be asked, and the session is left to its holder.
bool AskToEndForeignSession(const std::string& what) {
  TErrorManager* manager = ErrorManager();
  if (!manager) return false;
  if (!manager->FindError(ForeignSessionQuestion, false))
    manager->RegisterErrorEx(ForeignSessionQuestion, ForeignSessionQuestion, ForeignSessionText,
                             false, 2, -1, {"Yes", "No"}, dtWarning);
  return manager->ShowError(ForeignSessionQuestion, {what}) == 1;
}

// A read of the unit's applications or of its groups keeps what it refused by name, so that
// what only shows the unit again knows it was told; a read that went through keeps nothing.
// The two are kept apart: one still refused never hides a refusal new to the other. A read
// of the applications that got no answer read nothing: what they refused stands.
void KeepingRefused(std::vector<std::string>& refused, const std::function<void()>& read,
                    const bool& wentThrough = true) {
  try {
    read();
  } catch (const EQaldoUnitParameterFormatError& refusal) {
    refused = RefusalLines(refusal);
    throw;
  }
  if (wentThrough) refused.clear();
}

void KeepingApplicationsRefused(TZarnUnit* unit, const std::function<void()>& read) {
  KeepingRefused(unit->ApplicationsRefused, read, unit->ApplicationsRead);
}

void KeepingGroupsRefused(TZarnUnit* unit, const std::function<void()>& read) {
  KeepingRefused(unit->GroupsRefused, read);
}

}  // namespace

// --- hints

void TUnitHintsCollection::AddHint(TClass exceptionClass, const std::string& hint) {
  auto* item = New<TUnitHintItem>();
  item->ExceptionClass = exceptionClass;
  item->Hint = hint;
  Add(item);
}

bool TUnitHintsCollection::RemoveHint(TClass exceptionClass, const std::string& hint) {
  for (TUnitHintItem* item : *this)
    if (item->ExceptionClass == exceptionClass && item->Hint == hint) {
      Delete(item);
      return true;
    }
  return false;
}

std::string TUnitHintsCollection::HintsFor(const TObject& exception) const {
  std::string text;
  for (TUnitHintItem* item : *this)
    if (exception.InheritsFrom(item->ExceptionClass)) text += item->Hint + "|";
  return text;
}

// --- set-up

void TZarnUnitQaldoAgent::Initialise() {
  inherited::Initialise();
  SetName("ZarnUnitQaldoAgent");
  Application = New<TStringQaldoAttribute>(Attributes(), "Application", "", true);
  FirmwareVersion = New<TQaldoAttribute>(Attributes(), "FirmwareVersion", "", false);
  Project = New<TQaldoAttribute>(Attributes(), "Project", "", true);
  SerialNo = New<TStringQaldoAttribute>(Attributes(), "SerialNo", "", false);
  State = New<TQaldoAttribute>(Attributes(), "State", "", false);
  UnitAddress = New<TIntegerQaldoAttribute>(Attributes(), "UnitAddress", "", true);
  UnitName = New<TQaldoAttribute>(Attributes(), "UnitName", "", true);
  UnitName->MaxLength = 8;
  UnitName->OnChanging = [](TKeshAttribute*, const std::string& old, std::string& value,
                            bool& allow) {
    value = UpperCase(value);
    allow = value != old;
  };
  UnitType = New<TQaldoAttribute>(Attributes(), "UnitType", "", false);
  AddHint(EQaldoUnitFailedToRead::StaticClass(), UnitConnectedHint);
  AddHint(EQaldoCommandTimeOut::StaticClass(), UnitConnectedHint);
}

void TZarnUnitQaldoAgent::ReceiveParameter(const std::string& name, const std::string& value) {
  Received.insert(UpperCase(name));
  ReceiveRefusals.Take([&] { SetParameterByName(name, value); });
}

void TZarnUnitQaldoAgent::ExecuteParameterGet(TqdcPPGet& command) {
  ReceiveRefusals = {};
  Received.clear();
  command.Receiver = this;
  command.Execute();
  // The gateway read no number the parameter can hold: the model holds none either, and
  // nothing is written to the unit for it.
  for (const std::string& name : command.FormatErrorParameters)
    ReceiveRefusals.Take([&] {
      RefuseParameter(name, "Number format error", "a value the gateway could not read");
    });
  std::exchange(ReceiveRefusals, {}).RaiseAny();
}

// --- the unit and its names

TZarnUnit* TZarnUnitQaldoAgent::GetUnit() {
  auto* unit = ClassCast<TZarnUnit>(Target);
  KEL_ASSERT(unit, "The unit agent serves units");
  return unit;
}

TZarnNetwork* TZarnUnitQaldoAgent::GetNetwork() {
  TZarnNetwork* network = GetUnit()->GetNetwork();
  KEL_ASSERT(network, "The unit has no network");
  return network;
}

std::string TZarnUnitQaldoAgent::ProjectName() {
  TProject* project = GetNetwork()->GetProject();
  return project ? project->GetTagName() : std::string();
}

std::string TZarnUnitQaldoAgent::LockName(bool database) {
  const std::string n = std::to_string(GetNetwork()->GetNetworkNumber());
  return database ? "TheLock_Db" + ProjectName() + "Net" + n : "TheLock_Net" + n;
}

std::string TZarnUnitQaldoAgent::SessionFamily(bool database) {
  const std::string n = std::to_string(GetNetwork()->GetNetworkNumber());
  const std::string u = GetUnit()->GetAddressDecimal();
  return database ? "TheLockSession_Db" + ProjectName() + "Net" + n + "_Unit" + u
                  : "TheLockSession_Net" + n + "_Unit" + u;
}

std::string TZarnUnitQaldoAgent::HolderMark() {
  TQaldoCommunicator* communicator = GetCommunicator();
  return communicator ? communicator->SessionMark() : std::string();
}

std::string TZarnUnitQaldoAgent::SessionName(bool database, bool readOnly) {
  return SessionFamily(database) + HolderMark() + (readOnly ? "_RO" : "");
}

bool TZarnUnitQaldoAgent::IsSessionOfUnit(const std::string& name, bool database) {
  // "_Unit12" is no session of unit 120.
  const std::string family = SessionFamily(database);
  return name == family || name.rfind(family + "_", 0) == 0;
}

std::string TZarnUnitQaldoAgent::ProgrammingPath() {
  const std::string project = ProjectName();
  const std::string tail = "p/" + std::to_string(GetNetwork()->GetNetworkNumber()) + "/" +
                           GetUnit()->GetAddressDecimal();
  return project.empty() ? tail : "//" + project + "/" + tail;
}

std::string TZarnUnitQaldoAgent::UnitPath() {
  TZarnUnit* unit = GetUnit();
  return unit->HasPlaceholderOid() ? ProgrammingPath() : unit->GetObjectPath();
}

std::string TZarnUnitQaldoAgent::AddressText() { return GetUnit()->GetQualifiedAddress(); }

TZarnNetworkLock& TZarnUnitQaldoAgent::Lock(bool database) {
  TZarnNetwork* network = GetNetwork();
  return database ? network->DatabaseLock : network->LiveLock;
}

std::string& TZarnUnitQaldoAgent::SessionOf(bool database) {
  TZarnUnit* unit = GetUnit();
  return database ? unit->DatabaseSessionName : unit->LiveSessionName;
}

bool TZarnUnitQaldoAgent::HasSession(bool database) {
  std::string& session = SessionOf(database);
  // A session opened through a connection lost since is no longer in use (the server may have
  // restarted, another installer may have ended it and changed the unit): the unit holds
  // none, the next request starts its own, and a write finds first that the unit still holds
  // what was read. The old one, ours by its name, is ended as left open.
  if (TQaldoCommunicator* communicator = GetCommunicator();
      !session.empty() && communicator && !communicator->IsSessionInUse(session)) {
    communicator->NoteSessionLeftOpen(session);
    session.clear();
  }
  return !session.empty();
}

void TZarnUnitQaldoAgent::StoreLockName(bool database, const std::string& name) {
  if (database)
    GetNetwork()->SetDatabaseLockName(name);
  else
    GetNetwork()->SetLiveLockName(name);
}

void TZarnUnitQaldoAgent::ActivateProject() {
  if (TProject* project = GetNetwork()->GetProject()) project->LoadWith({"SetActive"});
}

void TZarnUnitQaldoAgent::SaveProject() { SaveProjectOfNetwork(GetNetwork()); }

TZarnUnit* TZarnUnitQaldoAgent::FindDatabaseCopy() {
  TZarnUnit* unit = GetUnit();
  TZarnUnitManager* units = GetNetwork()->Units;
  for (int i = 0; i < units->GetCount(); ++i)
    if (TZarnUnit* item = units->UnitAt(i);
        item && item->GetAddress() == unit->GetAddress() && item->IsSameUnitType(unit))
      return item;
  return nullptr;
}

TUnitProgressHandler TZarnUnitQaldoAgent::UnitProgress() {
  TZarnUnit* unit = GetUnit();
  return [unit](int position, const std::string& text) { unit->ReportProgress(position, text); };
}

std::string TZarnUnitQaldoAgent::CatalogNumberOfType(TZarnUnit* unit) {
  TZarnInstallation* installation = InstallationOf(unit);
  TQaldoUnitCatalog* catalog = installation ? installation->GetUnitCatalog() : nullptr;
  if (!catalog) return {};
  const int index = catalog->IndexOfUnitType(unit->GetUnitType());
  return index >= 0 ? catalog->Units->GetItem(index)->CatalogNumber->GetAsString() : std::string();
}

// --- dispatchers

void TZarnUnitQaldoAgent::LoadWith(const TRequestList& requests) {
  WithProgramming(*this,
                  {.Session = false,
                   .QuietEventPort = HasRequest("DisableEventPortDuringOperation", requests) &&
                                     !HasRequest("Database", requests)},
                  [&] {
                    TZarnUnit* unit = GetUnit();
                    const bool database = HasRequest("Database", requests);
                    if (HasRequest("ResetToDefaults", requests)) ResetToDefaults();
                    if (HasRequest("GetAll", requests)) ReadAllParameters(!unit->Physical);
                    if (HasRequest("Groups", requests)) ReadGroups();
                    if (HasRequest("LiveAgentMode", requests)) KeepAgent = true;
                    if (HasRequest("DefaultAgentMode", requests)) KeepAgent = false;
                    if (HasRequest("PhysicalSerialNumber", requests)) ReadPhysicalSerialNumber();
                    if (HasRequest("PhysicalApplication", requests))
                      KeepingApplicationsRefused(unit, [this] { ReadPhysicalApplication(); });
                    if (HasRequest("PhysicalGroups", requests))
                      KeepingGroupsRefused(unit, [this] { ReadPhysicalGroups(); });
                    if (HasRequest("CachedPhysicalApplication", requests))
                      SetCachedPhysicalApplication(requests.back());
                    if (HasRequest("CachedPhysicalGroups", requests))
                      KeepingGroupsRefused(unit, [&] { SetCachedPhysicalGroups(requests.back()); });
                    for (const char* move : {"MoveToLightingApplication", "RestoreApplication",
                                             "MoveToIdentificationApplication"})
                      if (HasRequest(move, requests)) MoveToApplication(move, requests);
                    if (HasRequest("ResyncUnit", requests)) ResyncUnit();
                    if (HasRequest("ParameterSync", requests)) {
                      std::string text;
                      double ms = DefaultParameterSyncTimeOut;
                      if (GetRequestValue("TimeOut", requests, text) &&
                          (!TryStrToFloat(Trim(text), ms) || ms < 1 || ms > 4.0e9))
                        ms = DefaultParameterSyncTimeOut;
                      ParameterSync(static_cast<uint32_t>(ms));
                    }
                    if (HasRequest("ResyncUnitQuick", requests)) ResyncUnitQuick();
                    if (HasRequest("ParameterSyncAndSync", requests)) ParameterSyncAndSync();
                    if (HasRequest("BusUnitCheck", requests)) CheckBusUnit();
                    if (HasRequest("ReAddress", requests)) ReAddress();
                    if (HasRequest("UnitAttributes", requests)) ReadUnitAttributes(database);
                    if (HasRequest("DatabaseAddress", requests)) ReadDatabaseAddress(true);
                    if (HasRequest("ProgrammingParameters", requests)) {
                      const bool readOnly = HasRequest("ReadOnly", requests) || unit->ReadOnly;
                      const bool foundOpen = HasSession(database);
                      try {
                        ReadProgrammingParameters(requests);
                      } catch (...) {
                        // A look leaves no session of its own behind, whatever failed after
                        // the gateway answered (a value refused, a reference made in vain):
                        // else the unit stays "being edited" for every later action.
                        if (readOnly && !foundOpen && HasSession(database)) try {
                            ProgrammingUnlock(database, true);
                          } catch (...) {}
                        throw;
                      }
                      if (readOnly)
                        ProgrammingUnlock(database, HasRequest("CancellingChanges", requests));
                    }
                    if (HasRequest("LoadState", requests)) unit->NeedsStateRefresh();
                    if (HasRequest("TransferNetworkToDatabase", requests))
                      TransferNetworkToDatabase();
                    if (HasRequest("TransferDatabaseToNEtwork", requests))
                      TransferDatabaseToNetwork();
                    if (HasRequest("UpdateSingleParameter", requests))
                      UpdateSingleParameter(requests);
                    if (HasRequest("ProgrammingLock", requests)) ProgrammingLock(requests);
                    if (HasRequest("ProgrammingLoad", requests))
                      LoadProgrammingParameters(false, false);
                    if (HasRequest("NetVoltage", requests)) ReadNetVoltage();
                    if (HasRequest("Partname", requests)) ReadPartName();
                    if (HasRequest("CloneUnit", requests)) CloneUnit();
                    if (HasRequest("ProgrammingUnlock", requests))
                      ProgrammingUnlock(database, HasRequest("CancellingChanges", requests));
                    if (HasRequest("ReloadUnit", requests)) ReloadUnit();
                  });
}

void TZarnUnitQaldoAgent::SaveWith(const TRequestList& requests) {
  if (HasRequest("ResycParameters", requests)) {
    ResycParameters();
    return;
  }
  TZarnUnit* unit = GetUnit();
  TZarnNetwork* network = GetNetwork();
  const bool database = HasRequest("Database", requests);
  if (HasRequest("LiveAgentMode", requests)) KeepAgent = true;
  if (HasRequest("DefaultAgentMode", requests)) KeepAgent = false;
  // What describes a database unit beside its identity.
  auto describe = [&] {
    WriteServerValue("SerialNumber", unit->GetSerialNumber(), true);
    WriteServerValue("Description", unit->GetDescription(), true);
    if (unit->CatalogNumber->GetAsString().empty())
      unit->CatalogNumber->SetAsString(CatalogNumberOfType(unit));
    WriteServerValue("CatalogNumber", unit->CatalogNumber->GetAsString(), true);
  };
  bool added = false;
  if (!HasRequest("ProgrammingParameters", requests) && !HasRequest("Burden", requests) &&
      unit->HasPlaceholderOid()) {
    // Another program's unit may hold the address: then no unit of ours stays on the server
    // without one, and the model shows the other program's unit there. A database unit is
    // added whole, what describes it with its identity, or taken back: the model never holds
    // a value of it the gateway lacks.
    AddWholeOrTakeInTheirs(*this, unit->Physical ? nullptr : network, network->GetObjectPath(),
                           "Unit", [&] {
                             WriteServerValue("UnitType", unit->GetUnitType(), true);
                             WriteServerValue("FirmwareVersion", unit->GetFirmwareVersion(), true);
                             std::string name = unit->GetUnitName();
                             if (name.empty()) {
                               EnsureTagName();
                               name = MakeTagName(unit->GetTagName());
                             }
                             WriteServerValue("UnitName", name, true);
                             WriteServerValue("Address", unit->GetAddressDecimal(), true);
                             WriteServerValue("TagName", unit->GetTagName(), true);
                             if (database) describe();
                           });
    added = true;
  }
  const bool parameters = HasRequest("ProgrammingParameters", requests);
  // A save of the programming writes the names beside it once it stood.
  if (!added && !parameters) TQaldoAgent::SaveWith(requests);
  if (unit->Physical && !database) {
    unit->GetOIDAttribute()->SetAsString(NewPlaceholderOid());
  } else if (unit->HasPlaceholderOid()) {
    if (TZarnUnit* copy = network->Units->FindByAddress(unit->GetAddress()); copy && copy != unit)
      unit->GetOIDAttribute()->SetAsString(copy->GetOIDText());
  }
  if (parameters) WriteProgrammingParameters(requests);
  if (database) {
    // After the parameters' save or the add the database holds the new values: what fails
    // here follows it.
    if (added) {
      AfterSaveStood(true, [&] { SaveProject(); });
    } else if (parameters) {
      AfterSaveStood(true, [&] {
        describe();
        SaveProject();
      });
    } else {
      describe();
      SaveProject();
    }
  }
  if (HasRequest("Burden", requests)) SaveBurden();
  // A value the database took stands: the project's save that follows it fails after a save.
  if (HasRequest("UpdateSerial", requests)) {
    WriteServerValue("SerialNumber", unit->GetSerialNumber(), true);
    AfterSaveStood(true, [&] { SaveProject(); });
  }
  if (HasRequest("SaveTagSerial", requests)) {
    WriteServerValue("TagName", unit->GetTagName(), true);
    WriteServerValue("SerialNumber", unit->GetSerialNumber(), true);
    AfterSaveStood(true, [&] { SaveProject(); });
  }
  if (HasRequest("DBReaddress", requests)) {
    WriteServerValue("Address", unit->GetAddressDecimal(), true);
    // The database holds the unit at its new address: what fails here follows that.
    AfterSaveStood(true, [&] { SaveProject(); });
  }
  if (HasRequest("FirmwareVersion", requests)) {
    WriteServerValue("FirmwareVersion", unit->GetFirmwareVersion(), true);
    AfterSaveStood(true, [&] { SaveProject(); });
  }
  if (HasRequest("AlignUnit", requests)) AlignUnit();
}

// --- locks and sessions

bool TZarnUnitQaldoAgent::AcquireNetworkLock(bool database) {
  ActivateProject();
  TZarnNetworkLock& lock = Lock(database);
  if (lock.UseCount > 0) {
    lock.UseCount = kel::CheckedAdd(lock.UseCount, 1);
    return false;
  }
  const std::string name = LockName(database);
  auto command = MakeCommand<TqdcPPLock>(GetCommunicator());
  command->LockName = name;
  command->Network = GetDatabasePrefix(database) + GetNetwork()->GetObjectPath();
  // Both locks name the network by its database OID: a network not found under it is one
  // another program deleted, with every unit of it, whichever side the lock was for.
  const bool namedByOid = GetNetwork()->GetObjectPath().rfind('!', 0) == 0;
  const auto raiseIfGone = [&] {
    if (namedByOid && !command->Replies.empty() &&
        ReplyContainsAll(command->Replies.back(), {"401", "Bad object", "not found"}))
      RaiseObjectGone(command->Network,
                      ReasonInSentence(ReplyTextAfter(command->Replies.back(), " ")), true);
  };
  try {
    if (command->Execute() != TQaldoCommand::erCompleted) {
      raiseIfGone();
      return false;
    }
  } catch (const EQaldoNetworkLockFailed&) {
    // Held by another client: ours counts beside its sessions.
    StoreLockName(database, name);
    Lock(database).UseCount = kel::CheckedAdd(CountSessionsUnderLock(name), 1);
    return true;
  } catch (const EQaldoCommandError&) {
    raiseIfGone();
    throw;
  }
  StoreLockName(database, name);
  Lock(database).UseCount = 1;
  return true;
}

namespace {

// The session names of "pp units" lines: the text after "name=" up to an equals sign or blank.
std::vector<std::string> SessionNamesOf(const std::vector<std::string>& lines) {
  std::vector<std::string> names;
  for (const std::string& line : lines) {
    size_t at = line.find("name=");
    if (at == std::string::npos) continue;
    std::string name = line.substr(at + 5);
    names.push_back(name.substr(0, name.find_first_of("= ")));
  }
  return names;
}

}  // namespace

int32_t TZarnUnitQaldoAgent::CountSessionsUnderLock(const std::string& lockName) {
  size_t at = lockName.find("_Db");
  if (at == std::string::npos) at = lockName.find("_Net");
  if (at == std::string::npos) return 0;
  // The key is followed by "_Unit" in a session name: network 25 must not count the sessions
  // of network 254.
  const std::string key = lockName.substr(at) + "_";
  auto command = MakeCommand<TqdcPPUnits>(GetCommunicator());
  try {
    command->Execute();
  } catch (const Exception&) {
    return 0;
  }
  int32_t count = 0;
  for (const std::string& name : SessionNamesOf(command->SessionLines))
    if (name.find(key) != std::string::npos) ++count;
  return count;
}

std::vector<std::string> TZarnUnitQaldoAgent::ListSessionsOnServer() {
  auto command = MakeCommand<TqdcPPUnits>(GetCommunicator());
  command->Execute();
  return SessionNamesOf(command->SessionLines);
}

std::vector<std::string> TZarnUnitQaldoAgent::SessionsOnServer() {
  try {
    return ListSessionsOnServer();
  } catch (const Exception&) {
    return {};
  }
}

bool TZarnUnitQaldoAgent::SessionExists(const std::string& name) {
  const std::vector<std::string> names = SessionsOnServer();
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::string TZarnUnitQaldoAgent::SessionHolderText(bool database) {
  TZarnUnit* unit = GetUnit();
  const std::string which = "unit " + unit->GetAddressDecimal() + " (" + unit->GetTagName() +
                            ") of network " + std::to_string(GetNetwork()->GetNetworkNumber());
  return database ? "The database copy of " + which
                  : UpperCase(which.substr(0, 1)) + which.substr(1);
}

void TZarnUnitQaldoAgent::EndUncertainSession(const std::string& session) {
  TQaldoCommunicator* communicator = GetCommunicator();
  auto command = MakeCommand<TqdcPPEnd>(communicator);
  command->SessionName = session;
  try {
    command->Execute();
  } catch (const EQaldoObjectException&) {
    // Refused: the start had opened nothing.
  } catch (const std::exception&) {
    communicator->NoteSessionLeftOpen(session);
  }
}

bool TZarnUnitQaldoAgent::StartProgrammingSession(bool database, const std::string& name,
                                                  bool readOnly) {
  // The name carries its holder (this program run and connection), so no other program holds
  // one of the same name, and this program never acts by name on a session it did not start.
  // Any other session of the unit's name (the bare name of a program that marks none among
  // them) is another's: a writing session meets it and the installer decides, knowing that
  // ending it loses its holder's unsaved changes. One of ours from an earlier connection, or
  // left open, is ended unasked. Reads of their own (read-only, or under a name of their own)
  // change nothing and leave the others alone.
  const std::string session = name.empty() ? SessionName(database, readOnly)
                                           : name + HolderMark() + (readOnly ? "_RO" : "");
  TQaldoCommunicator* communicator = GetCommunicator();
  communicator->EndSessionsLeftOpen();
  // A writing session starts only once the unit's other sessions are known: one started
  // without the list (silence, garbage) would stand beside another installer's session of the
  // unit unasked, and either one's save would write over the other's unknowingly.
  const bool writing = name.empty() && !readOnly;
  for (const std::string& open : writing ? ListSessionsOnServer() : SessionsOnServer()) {
    const bool ours = communicator->IsOwnSessionName(open);
    if (open == session) {
      if (communicator->IsSessionInUse(open))
        throw EQaldoSessionAlreadyOpen("Programming session " + open + " is already open");
      EndUncertainSession(open);
      continue;
    }
    if (!writing || !IsSessionOfUnit(open, database) || open.ends_with("_RO")) continue;
    if (ours) {
      if (!communicator->IsSessionInUse(open)) EndUncertainSession(open);
      continue;
    }
    if (!AskToEndForeignSession(SessionHolderText(database)))
      throw EQaldoSessionLeftToItsHolder("Programming session " + open + " is left to its holder");
    auto end = MakeCommand<TqdcPPEnd>(communicator);
    end->SessionName = open;
    try {
      end->Execute();
    } catch (const EQaldoObjectException&) {
      // Refused: its holder ended it meanwhile.
    }
  }
  auto command = MakeCommand<TqdcPPStart>(communicator);
  command->SessionName = session;
  command->LockName = Lock(database).Name;
  uint8_t result = TQaldoCommand::erOther;
  try {
    result = command->Execute();
  } catch (const EQaldoFailedToStartProgrammingSesssion&) {
    throw;
  } catch (...) {
    EndUncertainSession(session);
    throw;
  }
  if (result != TQaldoCommand::erCompleted) {
    EndUncertainSession(session);
    return false;
  }
  SessionOf(database) = session;
  // A session of the name that met its end unended held nothing this one saved.
  if (!database && GetUnit()->LiveSessionSaved == session) GetUnit()->LiveSessionSaved.clear();
  communicator->NoteSessionStarted(session);
  return true;
}

void TZarnUnitQaldoAgent::ProgrammingLock(const TRequestList& requests) {
  TProgrammingGuard guard(*this, {.Database = HasRequest("Database", requests),
                                  .ReadOnly = HasRequest("ReadOnly", requests),
                                  .ReuseOpen = false});
  guard.Keep();
}

void TZarnUnitQaldoAgent::EndProgrammingSession(bool database, const std::string& name,
                                                bool cancelling) {
  const std::string session = name.empty() ? SessionOf(database) : name;
  // Without a session there is nothing to end, and "pp end" without a name is no command.
  if (session.empty()) return;
  TQaldoCommunicator* communicator = GetCommunicator();
  SessionOf(database).clear();
  TZarnUnit* unit = GetUnit();
  const bool saved = !database && unit->LiveSessionSaved == session;
  if (saved) unit->LiveSessionSaved.clear();
  // Another's session is never ended by its name; one of ours from an earlier connection is
  // ended as one left open.
  if (!communicator->IsOwnSessionName(session)) return;
  if (!communicator->IsSessionInUse(session)) {
    EndUncertainSession(session);
    return;
  }
  try {
    auto command = MakeCommand<TqdcPPEnd>(communicator);
    command->SessionName = session;
    command->Execute();
  } catch (const EQaldoProgrammingSessionNotFound&) {
    // Ours by its name, so gone by another's knowing end or a restart: ended, nothing failed.
    communicator->NoteSessionEnded(session);
    return;
  } catch (...) {
    // The caller hears of it; the session is ended before the program's next work.
    communicator->NoteSessionLeftOpen(session);
    throw;
  }
  communicator->NoteSessionEnded(session);
  if (saved && !cancelling) try {
      auto quick = MakeCommand<TqdcDoQSync>(GetCommunicator());
      quick->Unit = UnitPath();
      quick->Execute();
    } catch (const EQaldoCommandError&) {}
}

void TZarnUnitQaldoAgent::ReleaseNetworkLock(bool database) {
  TZarnNetworkLock& lock = Lock(database);
  // A session this program left open holds the lock as long as it stands on the server: it is
  // ended first, and counted when it stays.
  GetCommunicator()->EndSessionsLeftOpen();
  lock.UseCount = CountSessionsUnderLock(lock.Name);
  if (lock.UseCount > 0 || lock.Name.empty()) return;
  // The lock counts as given back whatever the unlock meets: a lock the server still holds
  // is taken again by the next "pp lock", or counted as another's. A refused unlock (no such
  // lock after a restart, or a session another program started under it meanwhile) cancels
  // nothing: cancelling drops every lock of the network with every session under it, other
  // installers' among them, and their unsaved work with them.
  WithCleanup(
      [&] {
        auto command = MakeCommand<TqdcPPUnlock>(GetCommunicator());
        command->LockName = lock.Name;
        try {
          command->Execute();
        } catch (const EQaldoParameterUnlockFailed&) {}
      },
      [&] { StoreLockName(database, ""); });
}

void TZarnUnitQaldoAgent::DatabaseTookLiveValues() {
  TZarnUnit* unit = GetUnit();
  if (unit->HasNetworkSession()) unit->LiveSessionSaved = unit->LiveSessionName;
}

void TZarnUnitQaldoAgent::ProgrammingUnlock(bool database, bool cancelling) {
  // The unit's session of the kind ends: what it read is no longer the unit's to compare with.
  GetUnit()->ParametersRead(database) = {};
  if (!Lock(database).Held) return;
  WithCleanup([&] { EndProgrammingSession(database, "", cancelling); },
              [&] { ReleaseNetworkLock(database); });
}

// --- TProgrammingGuard

TProgrammingGuard::TProgrammingGuard(TZarnUnitQaldoAgent& agent, TProgrammingNeeds needs)
    : Agent(agent), Needs(std::move(needs)) {
  try {
    Take();
  } catch (...) {
    try {
      GiveBack();
    } catch (...) {}
    throw;
  }
}

TProgrammingGuard::~TProgrammingGuard() {
  try {
    GiveBack();
  } catch (...) {}
}

void TProgrammingGuard::Take() {
  if (Needs.QuietEventPort)
    if (TQaldoCommunicator* communicator = Agent.GetCommunicator();
        communicator && communicator->IsEventPortConnected()) {
      communicator->DisconnectEventPort();
      PortDown = communicator;
    }
  const bool database = Needs.Database;
  if (!Needs.Session || (Needs.ReuseOpen && Agent.HasSession(database))) return;
  Previous = Agent.SessionOf(database);
  Agent.AcquireNetworkLock(database);
  Locked = true;
  bool started = false;
  try {
    started = Agent.StartProgrammingSession(database, Needs.SessionName, Needs.ReadOnly);
  } catch (const EQaldoFailedToStartProgrammingSesssion&) {
    // The lock the count stood for has gone from the server: take it afresh, once.
    Agent.Lock(database).UseCount = 0;
    Agent.AcquireNetworkLock(database);
    started = Agent.StartProgrammingSession(database, Needs.SessionName, Needs.ReadOnly);
  }
  // Only a session this guard started is its own to end: the unit's earlier one is not.
  if (started) Started = Agent.SessionOf(database);
  if (Needs.Load) Agent.LoadProgrammingParameters(database, false);
}

void TProgrammingGuard::GiveBack() {
  if (Done) return;
  Done = true;
  const bool database = Needs.Database;
  WithCleanup(
      [&] {
        if (Kept) return;
        WithCleanup(
            [&] {
              if (Started.empty()) return;
              // The unit's earlier session (a dialog's, under a read of its own) is the unit's
              // again whatever the end met, so that the dialog's close ends it.
              WithCleanup([&] { Agent.EndProgrammingSession(database, Started, Needs.Cancelling); },
                          [&] {
                            std::string& session = Agent.SessionOf(database);
                            if (session.empty() && Previous != Started) session = Previous;
                          });
            },
            [&] {
              if (Locked) Agent.ReleaseNetworkLock(database);
            });
      },
      [&] {
        // A lost connection takes the port down with it.
        if (PortDown && PortDown->IsConnected()) PortDown->ConnectEventPort();
      });
}

void TProgrammingGuard::Release() { GiveBack(); }

void TProgrammingGuard::Keep() {
  Kept = true;
  GiveBack();
}

// --- parameters

void TZarnUnitQaldoAgent::ReportLoadProgress(int32_t percent) {
  if (LoadProgress) LoadProgress(kel::Round(percent * 0.9), {});
  ++LoadProgressCount;
}

void TZarnUnitQaldoAgent::ReportReadProgress(int32_t count) {
  const int32_t attributes = GetUnit()->Attributes()->GetCount();
  if (attributes == 0 || !ReadProgress) return;
  const int tens = kel::Round(kel::Round(count * 100.0 / attributes) * 0.1);
  int step = LoadProgressCount == 0 ? 1 : kel::Round(90.0 / LoadProgressCount);
  if (step == 0) step = 1;
  if (tens % step == 0 || tens == 10) ReadProgress(90 + tens, {});
}

uint32_t TZarnUnitQaldoAgent::ReadTimeOut() {
  const int32_t seconds = ParameterReadTimeoutSeconds();
  return seconds > 0 ? static_cast<uint32_t>(kel::CheckedMul(seconds, 1000)) : DefaultReadTimeOut;
}

void TZarnUnitQaldoAgent::LoadProgrammingParameters(bool database, bool all) {
  KEL_ASSERT(HasSession(database), NoSessionAssertion);
  TZarnUnit* unit = GetUnit();
  std::string path = ProgrammingPath();
  if (database)
    if (TZarnUnit* copy = GetNetwork()->Units->FindByAddress(unit->GetAddress())) {
      if (copy != unit) unit->GetOIDAttribute()->SetAsString(copy->GetOIDText());
      path = "/db/!" + copy->GetOIDText();
    }
  auto command = MakeCommand<TqdcPPLoad>(GetCommunicator());
  command->SessionName = SessionOf(database);
  command->Unit = path;
  command->AllParameters = all;
  LoadProgressCount = 0;
  command->OnProgress = [this](TObject*, int32_t percent) { ReportLoadProgress(percent); };
  try {
    command->Execute();
  } catch (const EQaldoUnitAddressNotFound&) {
    RaiseIfDatabaseUnitGone(database, path, *command, true);
    throw;
  }
}

void TZarnUnitQaldoAgent::RaiseIfDatabaseUnitGone(bool database, const std::string& path,
                                                  const TQaldoCommand& session, bool reading) {
  // The database names its unit by OID: no unit under it is one another program deleted.
  if (database && path.rfind("/db/!", 0) == 0 && !session.Replies.empty() &&
      ReplyContainsAnyCase(session.Replies.back(), "no such address"))
    RaiseObjectGone(path, ReasonInSentence(ReplyTextAfter(session.Replies.back(), " ")), reading);
}

void TZarnUnitQaldoAgent::ReadAllParameters(bool database) {
  auto command = MakeCommand<TqdcPPGet>(GetCommunicator());
  command->SessionName = SessionOf(database);
  command->TimeOut = ReadTimeOut();
  command->OnParameterRead = [this](TObject*, int32_t count) { ReportReadProgress(count); };
  try {
    ExecuteParameterGet(*command);
  } catch (const EQaldoUnitParametersEmpty& e) {
    throw EQaldoUnitParametersEmpty(e.Message);
  } catch (const EQaldoCommandTimeOut&) {
    throw EQaldoUnitParameterLoadTimeout("");
  } catch (const EQaldoReadFailed&) {
    throw EQaldoUnitParameterLoadTimeout("");
  }
}

std::string TZarnUnitQaldoAgent::ReadParameter(bool database, const std::string& name) {
  auto command = MakeCommand<TqdcPPGet>(GetCommunicator());
  command->SessionName = SessionOf(database);
  command->SetParameterName(name);
  command->TimeOut = ReadTimeOut();
  ExecuteParameterGet(*command);
  return command->Value;
}

void TZarnUnitQaldoAgent::SetParameter(bool database, const std::string& name,
                                       const std::string& value) {
  auto command = MakeCommand<TqdcPPSet>(GetCommunicator());
  command->SessionName = SessionOf(database);
  command->Parameter = Trim(name);
  command->Value = value;
  try {
    command->Execute();
  } catch (const EQaldoBadSixbitString&) {}
}

void TZarnUnitQaldoAgent::WriteParameter(TKelAttribute* attribute) {
  auto* parameter = dynamic_cast<TKeshAttribute*>(attribute);
  if (!parameter || !IsCopiedQaldoAttribute(parameter) || !parameter->Active ||
      !parameter->Modified)
    return;
  SetParameter(DatabaseFlag, parameter->GetName(), parameter->GetAsString());
}

void TZarnUnitQaldoAgent::WriteAllParameters(bool database) {
  const bool previous = DatabaseFlag;
  DatabaseFlag = database;
  WithCleanup(
      [&] {
        for (int i = 0; i < Attributes()->GetCount(); ++i)
          WriteParameter(Attributes()->GetAttribute(i));
      },
      [&] { DatabaseFlag = previous; });
}

void TZarnUnitQaldoAgent::WriteNamesBesideProgramming(bool database, bool tagName) {
  if (tagName) WriteTagName();
  if (database) WriteServerValue("UnitName", GetUnit()->GetUnitName(), true);
}

void TZarnUnitQaldoAgent::SaveProgrammingParameters(bool database, bool progress) {
  KEL_ASSERT(HasSession(database), NoSessionAssertion);
  TZarnUnit* unit = GetUnit();
  std::string path;
  if (!unit->HasPlaceholderOid()) {
    path = GetDatabasePrefix(database) + unit->GetObjectPath();
  } else if (database) {
    TZarnUnit* copy = GetNetwork()->Units->FindByAddress(unit->GetAddress());
    // A database save needs the copy's OID; without one the server has nothing to name.
    if (!copy || copy->HasPlaceholderOid())
      throw EQaldoUnitFailedToSave("The project database holds no unit at address " +
                                   unit->GetAddressDecimal() + " to save the parameters to");
    path = "/db/!" + copy->GetOIDText();
  } else {
    path = ProgrammingPath();
  }
  auto command = MakeCommand<TqdcPPSave>(GetCommunicator());
  command->SessionName = SessionOf(database);
  command->Unit = path;
  command->TimeOut = SaveTimeOut;
  if (progress)
    command->OnProgress = [this](TObject*, int32_t percent) {
      if (SaveProgress) SaveProgress(percent, {});
    };
  try {
    command->Execute();
    if (!database) unit->LiveSessionSaved = command->SessionName;
  } catch (const EQaldoUnitFailedToSave&) {
    RaiseIfDatabaseUnitGone(database, path, *command, false);
    throw;
  } catch (const EQaldoCommandTimeOut&) {
    // The save went out and may have been carried out: a retry on the strength of a time-out
    // would start from values the unit may no longer hold.
    throw EQaldoUnitSaveOutcomeUnknown(
        "The outcome of the unit's save is unknown: no answer to it was understood, and the unit "
        "may hold the new values. Read the unit before saving again.");
  } catch (const EThreadedSocketException& e) {
    // Refused before the line went out (no connection): nothing was saved.
    if (command->IdFresh) throw;
    throw EQaldoUnitSaveCutOff(
        "The outcome of the unit's save is unknown: the connection failed before it was answered "
        "(" +
        e.Message + "), and the unit may hold the new values. Read the unit before saving again.");
  }
}

void TZarnUnitQaldoAgent::FinishRead() {
  TZarnUnit* unit = GetUnit();
  for (int i = 0; i < unit->Attributes()->GetCount(); ++i)
    unit->Attributes()->GetAttribute(i)->Modified = false;
  unit->BurdenAsRead = unit->GetBurden();
}

void TZarnUnitQaldoAgent::ReadProgrammingParameters(const TRequestList& requests) {
  TZarnUnit* unit = GetUnit();
  const bool database = HasRequest("Database", requests);
  const bool readOnly = HasRequest("ReadOnly", requests) || unit->ReadOnly;
  unit->ParametersMatch = false;
  unit->BeginUpdate();
  WithCleanup(
      [&] {
        // A failure while the checksum test reads the database copy reaches the caller as it is.
        const bool databaseRead = ChecksumFlag && !readOnly && RunChecksumTest(requests);
        try {
          if (readOnly ||
              ((!ChecksumFlag || !unit->ParametersMatch) && !(database && databaseRead))) {
            // The session is the caller's once the read went through; a read that fails
            // ends what it opened.
            TProgrammingGuard guard(*this, {.Database = database,
                                            .ReadOnly = HasRequest("ReadOnly", requests),
                                            .ReuseOpen = false,
                                            .Cancelling = true});
            if (!database) LoadProgress = UnitProgress();
            LoadProgrammingParameters(database, true);
            if (!database) ReadProgress = UnitProgress();
            ReadAllParameters(database);
            unit->ParametersRead(database) = {ParametersAsHeld(true), {}};
            guard.Keep();
          }
          CopyGatewayAttributesToEntity();
          EnsureTagName();
          FinishRead();
          GetNetwork()->LoadWith({"LoadStatus"});
        } catch (const Exception& e) {
          const std::string hints = Hints.HintsFor(e);
          if (!hints.empty()) throw EQaldoUnitParameterLoadFailed(hints);
          throw;
        }
      },
      [&] { unit->EndUpdate(); });
}

void TZarnUnitQaldoAgent::WriteProgrammingParameters(const TRequestList& requests) {
  TZarnUnit* unit = GetUnit();
  unit->BeginUpdate();
  WithCleanup(
      [&] {
        DatabaseFlag = HasRequest("Database", requests);
        ChangesOnly = unit->ParametersMatch || HasRequest("ChangesOnly", requests);
        // The session the write used went with another's end or a restart: the write starts
        // one of its own, once, and finds the unit as it was read first.
        try {
          WriteThroughSession(requests);
        } catch (const EQaldoProgrammingSessionNotFound&) {
          std::string& session = SessionOf(DatabaseFlag);
          if (session.empty()) throw;
          GetCommunicator()->NoteSessionEnded(session);
          session.clear();
          WriteThroughSession(requests);
        }
      },
      [&] { unit->EndUpdate(); });
}

void TZarnUnitQaldoAgent::WriteThroughSession(const TRequestList& requests) {
  TZarnUnit* unit = GetUnit();
  // Every value is taken before anything is sent: a refused binding leaves the unit untouched.
  auto fill = [&] {
    for (int i = 0; i < Attributes()->GetCount(); ++i)
      Attributes()->GetAttribute(i)->Modified = true;
    try {
      CopyEntityToGatewayAttributes();
    } catch (const EHeldWithoutNumber& e) {
      throw EHeldWithoutNumber("Unit " + unit->GetAddressDecimal() + " \"" + unit->GetTagName() +
                               "\": " + e.Message + ". Nothing of the unit was written.");
    }
  };
  fill();
  ReadState();
  // No write loses another's update unknowingly: a session started afresh where the unit's
  // own had read it is loaded whole and compared with what was read; what differs is told,
  // and nothing is written until the installer takes what the unit holds now as read.
  TZarnUnit::TParametersRead& read = unit->ParametersRead(DatabaseFlag);
  const bool compare = !HasSession(DatabaseFlag) && !read.AsRead.empty();
  // The session (the checksum's store opens it first for a live write) stays for the
  // caller once the write went through; a write that fails ends what it opened.
  const bool foundOpen = HasSession(DatabaseFlag);
  TProgrammingGuard guard(*this, {.Database = DatabaseFlag,
                                  .ReadOnly = HasRequest("ReadOnly", requests),
                                  .Load = !compare,
                                  .Cancelling = true});
  if (compare) {
    LoadProgrammingParameters(DatabaseFlag, true);
    ReadAllParameters(DatabaseFlag);
    read.FoundSince = ParametersAsHeld(true);
    const std::string changes = ChangesSinceRead(read.AsRead, read.FoundSince);
    if (!changes.empty()) throw EQaldoUnitChangedSinceRead(changes);
    read.FoundSince.clear();
    // A changes-only write counts on the unit holding what was read; what it holds now may
    // have been taken knowingly in its place, and the installer chose the dialog's values over
    // it: they go out whole.
    ChangesOnly = false;
    fill();
  }
  // The checksum the unit stores, as the model holds it: the store of 0 ahead of the values
  // stands on the unit even where the values' save is refused after it.
  const int32_t checksumBefore = unit->ChecksumValue;
  bool checksumStored = false;
  try {
    if (ChecksumFlag && !DatabaseFlag) {
      StoreChecksumParameter(requests, 0);
      checksumStored = true;
    }
    if (!DatabaseFlag && !IsProgrammable())
      throw EUnitProgrammingNotAllowed(UnitProgrammingNotAllowedText);
    UpdateChecksumParameter();
    WriteAllParameters(DatabaseFlag);
    SaveProgress = UnitProgress();
    SaveProgrammingParameters(DatabaseFlag, true);
  } catch (const EQaldoProgrammingSessionNotFound&) {
    // Gone from the gateway with what it held: the write starts one of its own.
    throw;
  } catch (const EQaldoUnitSaveOutcomeUnknown&) {
    // The unit may hold the values: the installer reads it before saving again, and the read
    // loads the session afresh.
    throw;
  } catch (const std::exception& e) {
    // Refused: the unit keeps the checksum it held, or the 0 stored ahead of the values.
    if (!IsUnknownOutcome(e)) unit->ChecksumValue = checksumStored ? 0 : checksumBefore;
    // A session found open (a dialog's) now holds values its unit refused or never got: a
    // later save through it (the checksum's own store first) would carry them to the unit.
    // It ends with the lock it held; the next write starts a session of its own and compares
    // it with what was read. A lost connection takes the session with it.
    if (foundOpen && !IsConnectionLoss(e)) EndSessionOfUnsavedWrite(DatabaseFlag);
    throw;
  }
  guard.Keep();
  // What the session now holds is what a later fresh session must find.
  read = {ParametersAsHeld(false), {}};
  AfterSaveStood(DatabaseFlag, [&] {
    // The model's copy takes what the save stood for first: a failure of the names' write
    // leaves it as the gateway's programming holds it.
    if (DatabaseFlag) CopyToDatabaseUnit();
    WriteNamesBesideProgramming(DatabaseFlag, true);
    SaveProject();
    GetNetwork()->LoadWith({"LoadStatus"});
  });
}

void TZarnUnitQaldoAgent::EndSessionOfUnsavedWrite(bool database) {
  // The write's own failure is the one to report; a session whose end fails is ended before the
  // program's next work.
  try {
    WithCleanup([&] { EndProgrammingSession(database, "", false); },
                [&] { ReleaseNetworkLock(database); });
  } catch (...) {}
}

std::map<std::string, std::string> TZarnUnitQaldoAgent::ParametersAsHeld(bool receivedOnly) {
  std::map<std::string, std::string> held;
  const std::string checksum = ChecksumParameterName();
  for (int i = 0; i < Attributes()->GetCount(); ++i) {
    auto* parameter = dynamic_cast<TKeshAttribute*>(Attributes()->GetAttribute(i));
    if (!parameter || !IsCopiedQaldoAttribute(parameter) || !parameter->Active) continue;
    const std::string name = parameter->GetName();
    if (IsExcludedFromChecksum(name) || SameText(name, checksum)) continue;
    if (receivedOnly && !Received.count(UpperCase(name))) continue;
    held[name] = parameter->GetAsString();
  }
  return held;
}

std::string ChangesSinceRead(const std::map<std::string, std::string>& asRead,
                             const std::map<std::string, std::string>& now) {
  std::string text;
  for (const auto& [name, value] : asRead)
    if (const auto found = now.find(name); found != now.end() && found->second != value)
      text += name + ": \"" + value + "\" when read, \"" + found->second + "\" now\r\n";
  return text;
}

void TZarnUnitQaldoAgent::AfterSaveStood(bool database, const std::function<void()>& steps) {
  TZarnNetwork* network = GetNetwork();
  TSaveRoad road(database, network ? network->GetProject() : nullptr);
  road.SaveStood();
  road.Run(steps);
}

void TZarnUnitQaldoAgent::ResycParameters() {
  // The live read opens a live session of its own; it is ended with the database's.
  const bool hadLiveSession = HasSession(false);
  WithCleanup(
      [&] {
        ReadProgrammingParameters({""});
        SaveProgress = UnitProgress();
        SaveProgrammingParameters(true, true);
        DatabaseTookLiveValues();
      },
      [&] {
        ProgrammingUnlock(true, false);
        if (!hadLiveSession && HasSession(false)) ProgrammingUnlock(false, false);
      });
  SaveProject();
}

void TZarnUnitQaldoAgent::CopyEntityToGatewayAttributes() {
  TZarnUnit* unit = GetUnit();
  TZarnApplication* primary = unit->GetApplication();
  TZarnApplication* secondary = unit->GetApplication2();
  std::string applications = primary ? std::to_string(WrittenNumber(primary)) : std::string();
  if (secondary) applications += " " + std::to_string(WrittenNumber(secondary));
  Application->SetAsString(applications);
  TProject* project = GetNetwork()->GetProject();
  Project->SetAsString(UpperCase(project ? project->GetTagName() : std::string()));
  UnitAddress->SetValue(unit->GetUnitAddress());
  UnitName->SetAsString(UpperCase(unit->GetUnitName()));
  SerialNo->SetAsString(UpperCase(unit->GetSerialNumber()));
  EnsureTagName();
  if (!DatabaseFlag && ChangesOnly) {
    Application->Modified =
        unit->ApplicationObject->Modified || (secondary && unit->Application2Object->Modified);
    UnitName->Modified = unit->UnitName->Modified;
  }
}

void TZarnUnitQaldoAgent::ApplyApplicationParameter(bool holdMissing) {
  TZarnUnit* unit = GetUnit();
  TZarnNetwork* network = GetNetwork();
  std::string text = Application->GetAsString();
  if (Trim(text).empty()) text = "255";
  const std::vector<std::string> words = SplitWords(text);
  auto number = [&](size_t index, int32_t def) {
    return index < words.size() ? ReadParameterNumber(Application->GetName(), words[index]) : def;
  };
  // Both are read before either is set: a refused secondary leaves the unit as it was.
  const int32_t primary = number(0, 255);
  const int32_t secondary = number(1, -1);
  auto application = [&](int32_t number) {
    return holdMissing ? network->ApplicationOrHeld(number) : network->GetApplication(number);
  };
  unit->SetApplication(application(primary));
  unit->SetApplication2(secondary >= 0 ? application(secondary) : nullptr);
}

void TZarnUnitQaldoAgent::CopyGatewayAttributesToEntity() {
  TZarnUnit* unit = GetUnit();
  KEL_ASSERT(unit->GetNetwork(), "The unit has no network");
  // The model is built of nothing a parameter cannot hold, whatever put it there: the rule a
  // read takes each value by is the model's own, so its conversions and setters never meet a
  // value they raise on without the parameter's name.
  TRefusals refusals;
  for (int i = 0; i < Attributes()->GetCount(); ++i) {
    TKelAttribute* parameter = Attributes()->GetAttribute(i);
    if (const zarn_agent::TUnitRange* range = ParameterRange(parameter))
      refusals.Take([&] { zarn_agent::CheckParameterHeld(parameter, *range); });
  }
  refusals.RaiseAny();
  unit->BeginUpdate();
  WithCleanup(
      [&] {
        ApplyApplicationParameter(false);
        unit->SetProjectName(UpperCase(Project->GetAsString()));
        // The unit stands where the gateway finds it: a readdress in the database moves the
        // copy's address and leaves its "UnitAddress" parameter as it was, so the parameter
        // never takes the unit back to a number it left.
        if (int32_t held = 0; !unit->HeldAddress(held))
          unit->UnitAddress->SetValue(UnitAddress->GetValue());
      },
      [&] { unit->EndUpdate(); });
}

void TZarnUnitQaldoAgent::NormaliseApplicationParameter() {
  // A missing item is the default; one that is no number fails the read rather than moving
  // the unit to the default application with its next write.
  const std::string text = Trim(Application->GetAsString());
  const std::string& name = Application->GetName();
  const int32_t primary = ReadParameterItem(name, text, 0, 56, AnyNumberMin, AnyNumberMax);
  const int32_t secondary = text.find(' ') != std::string::npos
                                ? ReadParameterItem(name, text, 1, 255, AnyNumberMin, AnyNumberMax)
                                : 255;
  Application->SetAsString(std::to_string(primary) + " " + std::to_string(secondary));
}

void TZarnUnitQaldoAgent::ReadApplications() {
  TZarnUnit* unit = GetUnit();
  if (unit->ApplicationsRead) return;
  Application->SetAsString(QuickGetParameter("Application", false));
  NormaliseApplicationParameter();
  // Read only once the unit holds what was read: a refused value is asked for again.
  ApplyApplicationParameter(true);
  unit->ApplicationsRead = true;
}

void TZarnUnitQaldoAgent::ReadGroupAddressList(std::string& groups, std::string& flags) {
  groups = QuickGetParameter("GroupAddress", false);
  flags.clear();
}

void TZarnUnitQaldoAgent::ReadGroups() {
  if (GetUnit()->NotFound) return;
  ReadApplicationsAndGroups();
}

// The groups are read whatever became of the applications, so that neither refusal hides the
// other; under applications not read they are read again next time.
void TZarnUnitQaldoAgent::ReadApplicationsAndGroups() {
  TZarnUnit* unit = GetUnit();
  TRefusals refusals;
  refusals.Take([&] { KeepingApplicationsRefused(unit, [this] { ReadApplications(); }); });
  if (!unit->GroupsRead)
    refusals.Take([&] { KeepingGroupsRefused(unit, [this] { ReadGroupList(); }); });
  refusals.RaiseAny();
}

void TZarnUnitQaldoAgent::ReadGroupList() {
  TZarnUnit* unit = GetUnit();
  unit->Groups->Clear();
  std::string groupText, flagText;
  try {
    ReadGroupAddressList(groupText, flagText);
  } catch (const EQaldoNoUnitSpecAvailable&) {
    groupText.clear();
    flagText.clear();
  }
  const std::vector<std::string> groups = SplitWords(groupText);
  const std::vector<std::string> flags = SplitWords(flagText);
  // A number no group can have is told by its parameter's name once every group that stands
  // is in; the list is asked for again by the next read.
  TRefusals refusals;
  for (size_t i = 0; i < groups.size(); ++i) {
    int32_t number = 0;
    if (!refusals.Take([&] { number = ReadUnitNumber(GroupListItemName(i), groups[i], UnitByte); }))
      continue;
    // Each group's flag of the second application is a flag of its list's own parameter: one
    // that is no flag leaves the group out rather than put it on either application.
    bool secondary = false;
    if (flags.size() == groups.size() && !refusals.Take([&] {
          secondary = ReadUnitNumber(GroupListItemName(i) + "Secondary", flags[i], UnitFlag) != 0;
        }))
      continue;
    TZarnApplication* application = secondary ? unit->GetApplication2() : unit->GetApplication();
    // A group the project lacks stays in the list by its number, so that the unit's next write
    // gives it back.
    if (TZarnGroup* group =
            application ? application->GetNetwork()->GroupOrHeld(application, number) : nullptr)
      unit->Groups->Add(group);
  }
  refusals.RaiseAny();
  unit->GroupsRead = unit->ApplicationsRead;
}

std::string TZarnUnitQaldoAgent::GroupListItemName(size_t) { return "GroupAddress"; }

std::string TZarnUnitQaldoAgent::QuickGetParameter(const std::string& name, bool projectRelative) {
  TZarnUnit* unit = GetUnit();
  auto command = MakeCommand<TqdcppQuickGet>(GetCommunicator());
  if (!unit->HasPlaceholderOid())
    command->Unit = unit->GetObjectPath();
  else
    command->Unit = projectRelative ? "p/" + std::to_string(GetNetwork()->GetNetworkNumber()) +
                                          "/" + unit->GetAddressDecimal()
                                    : AddressText();
  command->SetParameter(name);
  // Only the gateway's word that it has no such value reads as none (a unit of the database
  // with none on the bus at its address included): a read that could not be made (the link
  // lost, the command refused) is no value, and what would be built of it (defaults, a read
  // marked done) is not.
  command->Execute();
  return command->Value;
}

void TZarnUnitQaldoAgent::SetParameterByName(const std::string& name, const std::string& value) {
  for (int i = 0; i < Attributes()->GetCount(); ++i)
    if (TKelAttribute* attribute = Attributes()->GetAttribute(i);
        SameText(attribute->GetName(), name)) {
      SetParameterText(attribute, value, ParameterRange(attribute));
      return;
    }
}

void TZarnUnitQaldoAgent::SetParameterRange(TKelAttribute* parameter,
                                            zarn_agent::TUnitRange range) {
  Ranges[parameter] = range;
}

const zarn_agent::TUnitRange* TZarnUnitQaldoAgent::ParameterRange(TKelAttribute* parameter) const {
  const auto found = Ranges.find(parameter);
  return found != Ranges.end() ? &found->second : zarn_agent::KindRange(parameter);
}

bool TZarnUnitQaldoAgent::IsBurdenEnabled() {
  return Trim(QuickGetParameter("Burden", false)) == "1";
}

bool TZarnUnitQaldoAgent::IsClockGeneratorEnabled() {
  return Trim(QuickGetParameter("ClockGenEnable", false)) == "1";
}

void TZarnUnitQaldoAgent::ReadUnitAttributes(bool database) {
  TZarnUnit* unit = GetUnit();
  if (database) {
    const std::string path = unit->GetObjectPath();
    ReadDatabaseAddress();
    unit->TagName->SetAsString(DbGetValueIfPresent(path, "TagName"));
    EnsureTagName();
    unit->SetUnitName(DbGetValueIfPresent(path, "UnitName"));
    unit->SetDescription(DbGetValueIfPresent(path, "Description"));
    unit->SetSerialNumber(DbGetValueIfPresent(path, "SerialNumber"));
    unit->CatalogNumber->SetAsString(DbGetValueIfPresent(path, "CatalogNumber"));
    return;
  }
  const bool hasCopy = FindDatabaseCopy() != nullptr;
  if (!hasCopy && !unit->HasPlaceholderOid())
    unit->GetOIDAttribute()->SetAsString(NewPlaceholderOid());
  const std::string path = unit->GetObjectPath();
  // A value the unit does not give leaves the one read before (a scan's serial) in place.
  auto readUnitValue = [this](const char* name, const std::function<void(std::string)>& take) {
    try {
      take(GetParameter(name));
    } catch (const EqdcGetParameterNotFound&) {
    } catch (const EqdcGetBadObject&) {
    } catch (const EqdcGetNetworkNotFound&) {}
  };
  unit->TagName->SetAsString(DbGetValueIfPresent(path, "TagName"));
  EnsureTagName();
  readUnitValue("PartName", [unit](std::string value) { unit->SetUnitName(value); });
  unit->SetDescription(DbGetValueIfPresent(path, "Description"));
  readUnitValue("Serial", [unit](std::string value) { unit->SetSerialNumber(value); });
  if (hasCopy) unit->CatalogNumber->SetAsString(DbGetValueIfPresent(path, "CatalogNumber"));
}

void TZarnUnitQaldoAgent::ReadDatabaseAddress(bool confirm) {
  TZarnUnit* unit = GetUnit();
  // Another program may have moved the unit: what this one acts on by address (the bus unit
  // beside it, a readdress, the questions) is the address the gateway holds. A copy not given
  // an address yet ("NA", or no Address at all) keeps the one the model holds.
  const std::string path = unit->GetObjectPath();
  std::string text;
  if (confirm) {
    // An action goes on only from what the gateway answered: a refusal or a silence raises, a
    // lost link passes on, and a unit the gateway no longer holds leaves the model.
    auto read = MakeCommand<TqdcDBGet>(GetCommunicator());
    read->Path = path + "/Address";
    if (!ReadFindsHeld(*read)) {
      if (read->ResultCode == qrcNull) return;
      RaiseObjectGone(path,
                      ReasonInSentence(ReplyTextAfter(read->Replies.empty() ? std::string()
                                                                            : read->Replies.back(),
                                                      " ")),
                      true);
    }
    text = read->Value;
  } else {
    // The unit's read of its values keeps the model's address where the gateway tells none.
    try {
      text = DbGetValue(path, "Address");
    } catch (const EQaldoCommandTimeOut&) {
    } catch (const EKeshPersistenceException&) {
    } catch (const EQaldoCommandError&) {
    }
  }
  if (int held = 0; TryStrToInt(Trim(text), held) &&
      held >= 0 && held <= UnitByteMax && held != unit->GetAddress())
    unit->SetAddress(held);
}

void TZarnUnitQaldoAgent::EnsureTagName() {
  TZarnUnit* unit = GetUnit();
  if (!unit->GetTagName().empty()) return;
  const std::string name = unit->GetUnitName();
  unit->TagName->SetAsString(name.empty() ? "NEWUNIT" : name);
}

void TZarnUnitQaldoAgent::ReadState() {
  TZarnUnit* unit = GetUnit();
  unit->NotFound = false;
  WithCleanup(
      [&] {
        auto command = MakeCommand<TqdcGet>(GetCommunicator());
        command->Target = UnitPath();
        command->Parameter = "state";
        try {
          command->Execute();
          unit->SetState(command->Value.empty() ? "Not Found" : command->Value);
        } catch (const EqdcGetParameterNotFound&) {
          unit->SetState("N/A");
        } catch (const EqdcGetBadObject&) {
          unit->NotFound = true;
          unit->SetState("Not Found");
        } catch (const EqdcGetNetworkNotFound&) {}
      },
      [&] {
        unit->StateRead = true;
        unit->StateReadTick = plat::GetTickCount();
      });
}

// --- lookups

TZarnGroup* TZarnUnitQaldoAgent::FindPrimaryApplicationGroup(TZarnUnit* unit, TBusNumber n) {
  TZarnApplication* application = unit->GetApplication();
  return application ? application->Groups->GetGroup(n.Value(), true) : nullptr;
}

std::string TZarnUnitQaldoAgent::GroupAddressText(TZarnGroup* group) {
  return std::to_string(WrittenNumber(group));
}

TZarnNetwork* TZarnUnitQaldoAgent::FindNetworkByAddress(TZarnUnit* unit, int32_t n) {
  TZarnNetwork* own = unit->GetNetwork();
  TProject* project = own ? own->GetProject() : nullptr;
  TZarnNetwork* found = project ? project->Networks->FindByNumber(n) : nullptr;
  return found ? found : own;
}

TZarnApplication* TZarnUnitQaldoAgent::FindApplicationByAddress(TZarnUnit* unit, TBusNumber n) {
  TZarnNetwork* network = unit->GetNetwork();
  KEL_ASSERT(network, "The unit has no network");
  return network->GetApplication(n.Value());
}

int32_t TZarnUnitQaldoAgent::GroupAddressOrUnused(TQaldoObject* object) {
  return WrittenNumber(object);
}

int32_t TZarnUnitQaldoAgent::ObjectAddressOrUnused(TQaldoObject* object) {
  return object ? object->GetAddress() : 255;
}

bool TZarnUnitQaldoAgent::IsExcludedFromChecksum(const std::string& name) {
  return name == "OID" || name == "SerialNo" || name == "FirmwareVersion";
}

// --- module start

void InitialiseZarnUnitAgents() {
  TQaldoAgentFactory* factory = QaldoAgentFactory();
  KEL_ASSERT(factory, "The bus model's agent factory has not been made");
  factory->RegisterAgent(TZarnUnit::StaticClass(), TZarnUnitQaldoAgent::StaticClass());
  for (const char* verb :
       {"Groups", "ProgrammingParameters", "UnitAttributes", "LoadState", "ProgrammingUnlock",
        "ResycParameters", "ResyncUnit", "ParameterSync", "ParameterSyncAndSync"})
    factory->RegisterVerb(verb);
  factory->RegisterAgent(TZarnUnitGeneric::StaticClass(),
                         TZarnUnitGenericQaldoAgent::StaticClass());
}
