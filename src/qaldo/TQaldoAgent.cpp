#include "qaldo/TQaldoAgent.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kel_common/Kel_Strings.h"
#include "keshxml/Kel_TKeshObject.h"
#include "keshxml/Kel_TKeshObjectList.h"
#include "keshxml/Kel_TManagedKeshObject.h"
#include "keshxml/Kel_TKeshWorkSpace.h"
#include "keshxml/Kel_TOIDAttribute.h"
#include "keshxml/Kel_TPersistableObject.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/TQaldoObject.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "qaldo/commands/QaldoReplyRules.h"
#include "qaldo/commands/TqdcDB.h"
#include "qaldo/commands/TqdcGet.h"

namespace {

// One command, made on the communicator, executed and freed.
template <class C>
TOwned<C> MakeCommand(TQaldoCommunicator* communicator) {
  return TOwned<C>(New<C>(communicator));
}

// One step of an add that writes the new object's identity: a value written, or a child
// added, at a path, and whether the gateway took it.
struct TIdentityStep {
  std::string Path;
  std::string Name;
  // The value written; for a child added, the OID the gateway gave it.
  std::string Value;
  bool Added = false;
  bool Stood = false;
  // The gateway answered it with a refusal: the object holds what it held before.
  bool Refused = false;
};

// The steps of the add that writes its identity on each communicator: every agent's write
// there is one, also an interface's that its network's add writes through its own agent.
// Only the GUI thread changes the gateway's database: no lock.
std::map<TQaldoCommunicator*, std::vector<TIdentityStep>*>& IdentityLogs() {
  static std::map<TQaldoCommunicator*, std::vector<TIdentityStep>*> logs;
  return logs;
}

// The log of an add's identity on the communicator for as long as it lives, however the add
// ends; an add inside another's identity has its own and gives the outer one back.
class TIdentityLog {
 public:
  explicit TIdentityLog(TQaldoCommunicator* communicator) : Communicator(communicator) {
    auto found = IdentityLogs().find(communicator);
    Outer = found == IdentityLogs().end() ? nullptr : found->second;
    IdentityLogs()[communicator] = &Steps;
  }
  ~TIdentityLog() {
    if (Outer)
      IdentityLogs()[Communicator] = Outer;
    else
      IdentityLogs().erase(Communicator);
  }
  TIdentityLog(const TIdentityLog&) = delete;
  TIdentityLog& operator=(const TIdentityLog&) = delete;

  std::vector<TIdentityStep> Steps;

 private:
  TQaldoCommunicator* Communicator;
  std::vector<TIdentityStep>* Outer = nullptr;
};

constexpr size_t NoIdentityStep = static_cast<size_t>(-1);

// The step, logged where an add writes its identity on the communicator: its index there.
size_t BeginIdentityStep(TQaldoCommunicator* communicator, TIdentityStep step) {
  auto found = IdentityLogs().find(communicator);
  if (found == IdentityLogs().end()) return NoIdentityStep;
  found->second->push_back(std::move(step));
  return found->second->size() - 1;
}

// The gateway took the step; a child added, under the OID given.
void IdentityStepStood(TQaldoCommunicator* communicator, size_t index,
                       const std::string& newOid = {}) {
  auto found = IdentityLogs().find(communicator);
  if (index == NoIdentityStep || found == IdentityLogs().end() || index >= found->second->size())
    return;
  TIdentityStep& step = (*found->second)[index];
  step.Stood = true;
  if (step.Added) step.Value = newOid;
}

// The gateway refused the step: it answered, and left the object as it was.
void IdentityStepRefused(TQaldoCommunicator* communicator, size_t index) {
  auto found = IdentityLogs().find(communicator);
  if (index == NoIdentityStep || found == IdentityLogs().end() || index >= found->second->size())
    return;
  (*found->second)[index].Refused = true;
}

// What an add left on the gateway, read from the steps of its identity: its kind below its
// parent, the address it took (none where that write never stood) and the first step below it
// that never stood, which the half object lacks.
THeldObject HalfObjectLeft(const std::string& oid, const std::string& kind,
                           const std::string& parent, const std::vector<TIdentityStep>& steps) {
  THeldObject half{oid, kind, parent, {}, false, {}, {}, {}};
  half.HoldsOnlyWritten = true;
  // The path of each object the add made, and where it stands below the half object.
  std::map<std::string, std::string> below{{"!" + oid, ""}};
  for (const TIdentityStep& step : steps) {
    auto at = below.find(step.Path);
    if (at == below.end()) continue;
    // The add made the object: before a write of it, it held nothing there.
    if (!step.Added) {
      NoteWritten(half, at->second + step.Name, step.Value, step.Stood);
      if (step.Refused) NoteRefused(half);
    }
    if (!step.Stood) {
      half.Lacks = at->second + step.Name;
      break;
    }
    if (step.Added && !step.Value.empty())
      below["!" + step.Value] = at->second + step.Name + "/";
    else if (!step.Added && at->second.empty() && step.Name == "Address")
      half.Addresses = {step.Value};
  }
  return half;
}

// Whether the gateway's last word on a write or a delete is that the element it addresses is
// not there.
bool AnsweredNotFound(const std::vector<std::string>& replies) {
  return !replies.empty() && ReplyContainsAll(replies.back(), {"401", "Bad object", "not found"});
}

// The highest of the object and its owners that the gateway no longer holds: another program
// that deleted an owner deleted what stands below it. Each owner is read in turn up to the
// first one held (what holds it is held too); a read that tells nothing, or a link lost at it,
// ends the walk at what is known gone, so that nothing the gateway may hold leaves. Only the
// answer that names the object not found says it is gone: another 401 ("Object is null") does
// not, as at a write.
TQaldoObject* HighestGone(TQaldoCommunicator* communicator, TQaldoObject* gone) {
  for (auto* owner = dynamic_cast<TQaldoObject*>(gone->GetParent());
       owner && !owner->HasPlaceholderOid();
       owner = dynamic_cast<TQaldoObject*>(owner->GetParent())) {
    auto read = MakeCommand<TqdcDBGetXML>(communicator);
    read->Path = "!" + owner->GetOIDText();
    try {
      if (ReadFindsHeld(*read)) break;
    } catch (const std::exception&) {
      break;
    }
    if (!AnsweredNotFound(read->Replies)) break;
    gone = owner;
  }
  return gone;
}

// What the command the gateway answered as addressed to no object it holds did to it.
enum class TGoneAt { Write, Read, Delete };

// The failure of a write, a read, an add or a delete whose object (for an add, the owner it
// adds to) the gateway answered it does not hold: the highest object gone, as the installer
// knows it, and what lets it go from the model. The step finds its object afresh when it runs,
// so that a road that frees its own object (a delete's) and the step free it once, whichever
// comes first; it finds nothing once the workspace has started to go.
EQaldoObjectGone ObjectGoneAt(TQaldoObject* own, TQaldoCommunicator* communicator,
                              const std::string& path, const std::string& message, TGoneAt at) {
  const bool deleting = at == TGoneAt::Delete;
  auto* space = dynamic_cast<TKeshWorkSpace*>(own->TCustomKeshObject::GetWorkSpace());
  auto* gateways = dynamic_cast<TQaldoWorkSpace*>(space);
  const std::string oid = path.rfind('!', 0) == 0 ? path.substr(1) : std::string();
  TQaldoObject* named = own->GetObjectPath() == path && own->InTheGatewaysDatabase() ? own : nullptr;
  if (!named && space && !oid.empty()) named = DatabaseObjectByOID(space, oid);
  TQaldoObject* highest = named ? HighestGone(communicator, named) : nullptr;
  const std::string kind = highest ? LowerCase(highest->GetGatewayKind()) : "object";
  // Every road that meets the answer lets the highest object gone go here, whoever tells the
  // failure.
  THeldModelStep leaves;
  const std::string leaving = highest ? highest->GetOIDText() : oid;
  if (gateways && !leaving.empty()) {
    THeldModelStep step = ModelStepOn(space, leaving, true, FreeGoneObject);
    step.OutlivesItsRoad = true;
    leaves = PutOffHeldRepairModelStep(std::move(step));
  }
  if (deleting) {
    const bool ownerGone = highest && highest != named;
    EQaldoObjectGone gone(ownerGone ? "the " + kind + " was deleted on the gateway, by another " +
                                          "program (" + message + "), and it is taken out of " +
                                          "the project here too"
                                    : message,
                          kind, true, std::move(leaves));
    gone.OwnerGone = ownerGone;
    return gone;
  }
  const std::string none =
      at == TGoneAt::Read ? "nothing could be read from it" : "nothing was written to it";
  EQaldoObjectGone gone("the " + kind + " was deleted on the gateway, by another program (" +
                            message + "): " + none + ", and it is taken out of the project " +
                            "here too",
                        kind, false, std::move(leaves));
  gone.Reading = at == TGoneAt::Read;
  return gone;
}

EQaldoObjectGone ObjectGoneAt(TQaldoAgent& agent, const std::string& path,
                              const std::string& message, TGoneAt at) {
  return ObjectGoneAt(agent.GetGatewayObject(), agent.GetCommunicator(), path, message, at);
}

}  // namespace

std::function<void(TQaldoCommunicator*)> ReadBackGoneStep(TQaldoObject* object) {
  // The object is found again by its OID: it may have left the model before the gateway answers.
  return [oid = object->GetOIDText(),
          workSpace = object->TCustomKeshObject::GetWorkSpace()](TQaldoCommunicator* communicator) {
    auto* found =
        workSpace ? dynamic_cast<TQaldoObject*>(workSpace->FindObjectByOID(oid)) : nullptr;
    if (found)
      throw ObjectGoneAt(found, communicator, "!" + oid, "it holds no object under its number",
                         TGoneAt::Read);
  };
}

TQaldoCommunicator* TQaldoAgent::GetCommunicator() {
  KEL_ASSERT(Target, "Qaldo agent has no object");
  auto* workSpace = dynamic_cast<TQaldoWorkSpace*>(Target->TCustomKeshObject::GetWorkSpace());
  KEL_ASSERT(workSpace, "Qaldo agent's object is not in a Qaldo workspace");
  return workSpace->Communicator;
}

TQaldoObject* TQaldoAgent::GetGatewayObject() {
  auto* object = dynamic_cast<TQaldoObject*>(Target);
  if (!object) throw EInvalidCast("Invalid class typecast");
  return object;
}

std::string TQaldoAgent::GetDatabasePrefix(bool database) { return database ? "/db/" : ""; }

void TQaldoAgent::SaveWith(const TRequestList& requests) {
  WriteTagName();
  inherited::SaveWith(requests);
}

void TQaldoAgent::Delete() { DbDeleteObject(); }

void TQaldoAgent::WriteTagName() {
  WriteServerValue("TagName", GetGatewayObject()->TagName->GetAsString(), true);
}

void TQaldoAgent::WriteServerValue(const std::string& name, const std::string& value, bool) {
  // Every caller asks for the database; the path is the same either way.
  DbSetValue(GetGatewayObject()->GetObjectPath(), name, value);
}

bool TQaldoAgent::DbSetValue(const std::string& path, const std::string& name,
                             const std::string& value) {
  // A value the installer's edit left alone is the gateway's, whoever wrote it last.
  if (LeaveWriteAlone(path, name, value)) return true;
  auto command = MakeCommand<TqdcDBSet>(GetCommunicator());
  command->Path = path + "/" + name;
  command->Value = value;
  const size_t step = BeginIdentityStep(GetCommunicator(), {path, name, value});
  try {
    if (command->Execute() != TQaldoCommand::erCompleted)
      throw EKeshPersistenceException("Failed to set Value");
  } catch (const EQaldoCommandError& e) {
    if (!IsUnknownOutcome(e)) IdentityStepRefused(GetCommunicator(), step);
    throw;
  }
  // The write completes on a 401 as on a 200; one that says the element is not found wrote
  // nothing: the gateway holds no object under the OID, which another program deleted. Its
  // other 401s name no missing object. A path by address names no stored object (a unit on
  // the bus alone): the gateway's answer there says nothing of one.
  if (path.rfind('!', 0) == 0 && AnsweredNotFound(command->Replies))
    RaiseObjectGone(path, ReasonInSentence(ReplyTextAfter(command->Replies.back(), " ")));
  IdentityStepStood(GetCommunicator(), step);
  return true;
}

std::string TQaldoAgent::DbGetValue(const std::string& path, const std::string& name) {
  auto command = MakeCommand<TqdcDBGet>(GetCommunicator());
  command->Path = path + "/" + name;
  if (command->Execute() != TQaldoCommand::erCompleted || command->ResultCode != qrcDone)
    throw EKeshPersistenceException("Failed to get Value");
  return command->Value;
}

std::string TQaldoAgent::DbGetValueIfPresent(const std::string& path, const std::string& name) {
  try {
    return DbGetValue(path, name);
  } catch (const EKeshPersistenceException&) {
    return {};
  } catch (const EQaldoCommandError&) {
    return {};
  }
}

bool TQaldoAgent::DbValueExists(const std::string& path, const std::string& name) {
  auto command = MakeCommand<TqdcDBGet>(GetCommunicator());
  command->Path = path + "/" + name;
  // A refusal or a silence tells nothing of the value: read as "none there", it would have a
  // road add a second one beside what the gateway may hold.
  return ReadFindsHeld(*command);
}

std::string TQaldoAgent::DbAddObject(const std::string& path, const std::string& item,
                                     bool needsOid, uint32_t* answeredOn) {
  auto command = MakeCommand<TqdcDBAdd>(GetCommunicator());
  command->Path = path;
  command->Item = item;
  const size_t step = BeginIdentityStep(GetCommunicator(), {path, item, {}, true});
  try {
    if (command->Execute() != TQaldoCommand::erCompleted)
      throw EKeshPersistenceException("Failed to Add");
  } catch (const EQaldoCommandError& e) {
    // Added below an owner the gateway answered it does not hold: another program deleted it,
    // and nothing was added.
    if (path.rfind('!', 0) == 0 && path.find('/') == std::string::npos &&
        AnsweredNotFound(command->Replies))
      throw ObjectGoneAt(*this, path, e.Message, TGoneAt::Write);
    throw;
  }
  // An object without an OID could be neither found nor saved again.
  if (needsOid && command->NewOid.empty()) throw EKeshPersistenceException("Failed to Add");
  IdentityStepStood(GetCommunicator(), step, command->NewOid);
  if (answeredOn) *answeredOn = command->AnsweredOn;
  return command->NewOid;
}

void TQaldoAgent::AddToServerAndSetOid(const std::string& path, const std::string& item) {
  uint32_t answeredOn = 0;
  std::string oid = DbAddObject(path, item, true, &answeredOn);
  TQaldoObject* object = GetGatewayObject();
  object->GetOIDAttribute()->SetAsString(oid);
  object->AddedOnConnection = answeredOn;
  KEL_ASSERT(object->GetOIDText() == oid,
             "Newly set OID does not match that with which is was set");
}

void TQaldoAgent::AddToServerAtAddress(const std::string& path, const std::string& item) {
  AddToServerWith(path, item, [this] {
    WriteServerValue("Address", GetGatewayObject()->GetAddressDecimal(), true);
  });
}

void TQaldoAgent::AddToServerWith(const std::string& path, const std::string& item,
                                  const std::function<void()>& identity,
                                  const std::string& savedProject) {
  AddToServerAndSetOid(path, item);
  TQaldoObject* object = GetGatewayObject();
  TQaldoCommunicator* communicator = GetCommunicator();
  const std::string oid = object->GetOIDText();
  const std::string name = object->TagName ? object->GetTagName() : std::string();
  // The gateway may hold the object without what makes it what it is: it is taken off the
  // gateway while the connection that gave its OID stands, and leaves the model now; where
  // that connection is gone, the installer decides once the gateway is found again.
  TIdentityLog log(communicator);
  const uint32_t connection = object->AddedOnConnection;
  auto half = [&] {
    THeldObject left = HalfObjectLeft(oid, item, path, log.Steps);
    left.Connection = connection;
    return left;
  };
  const std::string told = "the " + LowerCase(item) + (name.empty() ? "" : " \"" + name + "\"") +
                           " left half added (gateway object !" + oid + ")";
  // What the delete meets is not the caller's failure: the refusal is. A half object the
  // gateway refuses to delete stays there: the refusal passes on naming it.
  auto takeBack = [&](const std::exception& refusal) {
    bool stays = false;
    std::string lacks;
    try {
      TakeBackNowOrHold(communicator, half(), savedProject, told);
    } catch (const std::exception&) {
      try {
        stays = GatewayHoldsObject(communicator, half());
        lacks = half().Lacks;
      } catch (const std::exception&) {
        // Unknown: told as the refusal alone.
      }
    }
    object->GetOIDAttribute()->SetAsString(NewPlaceholderOid());
    if (stays)
      throw EQaldoHalfObjectStays(refusal.what(), item, oid, lacks,
                                  dynamic_cast<const EQaldoAddressInUse*>(&refusal) != nullptr);
  };
  try {
    identity();
  } catch (const EQaldoHalfObjectStays& e) {
    // What the identity adds is part of the object, beneath it: taken back with ours, the
    // half the identity left goes too. What stays is ours, if anything (takeBack names it).
    takeBack(e);
    throw EQaldoCommandError(e.Message);
  } catch (const EQaldoCommandError& e) {
    takeBack(e);
    throw;
  } catch (const EKeshPersistenceException& e) {
    takeBack(e);
    throw;
  } catch (const std::exception& e) {
    if (!IsConnectionLoss(e)) throw;
    HoldTakeBack(communicator, half(), savedProject, told);
    object->GetOIDAttribute()->SetAsString(NewPlaceholderOid());
    throw;
  }
}

bool TQaldoAgent::DbDeleteObject() {
  return DbDeleteObjectAt("!" + GetGatewayObject()->GetOIDText());
}

void TQaldoAgent::RaiseObjectGone(const std::string& path, const std::string& answer,
                                  bool reading) {
  const std::string database = GetDatabasePrefix(true);
  throw ObjectGoneAt(*this, path.rfind(database, 0) == 0 ? path.substr(database.size()) : path,
                     answer, reading ? TGoneAt::Read : TGoneAt::Write);
}

bool TQaldoAgent::DbDeleteObjectAt(const std::string& path) {
  auto command = MakeCommand<TqdcDBDelete>(GetCommunicator());
  command->Path = path;
  try {
    if (command->Execute() != TQaldoCommand::erCompleted)
      throw EKeshPersistenceException("Failed to Delete");
  } catch (const EQaldoCommandError& e) {
    // Answered as addressed to no object the gateway holds: what was to go is gone already.
    if (AnsweredNotFound(command->Replies)) throw ObjectGoneAt(*this, path, e.Message, TGoneAt::Delete);
    throw;
  }
  return true;
}

std::string TQaldoAgent::GetParameter(const std::string& parameter) {
  auto command = MakeCommand<TqdcGet>(GetCommunicator());
  command->Target = GetGatewayObject()->GetObjectPath();
  command->Parameter = parameter;
  command->Execute();
  return command->Value;
}

std::string TQaldoAgent::GetParameterIfPresent(const std::string& parameter) {
  try {
    return GetParameter(parameter);
  } catch (const EqdcGetParameterNotFound&) {
    return {};
  } catch (const EqdcGetBadObject&) {
    return {};
  } catch (const EqdcGetNetworkNotFound&) {
    return {};
  }
}
