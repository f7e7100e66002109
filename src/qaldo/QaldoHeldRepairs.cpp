#include "qaldo/QaldoHeldRepairs.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

#include "kel_common/Kel_Class.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_ScopeEnd.h"
#include "kel_common/Kel_Strings.h"
#include "kel_common/Kel_TextLines.h"
#include "keshxml/Kel_TKeshObject.h"
#include "keshxml/Kel_TKeshWorkSpace.h"
#include "qaldo/QaldoAwaitedAnswers.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/TQaldoCommand.h"
#include "qaldo/TQaldoLook.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/TQaldoObject.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "qaldo/TThreadCommandSocket.h"
#include "qaldo/TqdCommandProcessor.h"
#include "qaldo/commands/QaldoReplyRules.h"
#include "qaldo/commands/TqdcDB.h"
#include "qaldo/commands/TqdcProject.h"

namespace {

struct THeldRepair {
  THeldObject Object;
  THeldRepairStep Repair;
  bool GatewayOnly = false;
  // The project the repair changes, saved after it.
  std::string SavedProject;
  // No repair: the save of the project owed by repairs that ran before the connection failed.
  bool SaveOnly = false;
  std::string Told;
  // Held while the connection stood: the gateway left it unanswered.
  bool Unanswered = false;
  THeldRepairStep Gone;
  // A take-back of a half object this program added (HoldTakeBack): no repair step, and no
  // check of the object's values; what the gateway holds at its number is found below.
  bool TakeBack = false;
  // A read of the model's values alone: it leaves nothing half done on the gateway.
  bool ReadBack = false;
  // A take-back whose object the gateway was found to hold on connection FoundOn: it waits for
  // the installer's answer, asked where he can give it (AskAboutHalfObjects), with what the
  // gateway holds then.
  bool AwaitsAnswer = false;
  uint32_t FoundOn = 0;
  // A take-back's object stays out of every read into the model while the take-back is held.
  std::shared_ptr<TAwaitedAnswer> Awaited = nullptr;
};

// While the program closes: the installer can answer no later, so what a run finds is asked
// about at once, and nothing enters the model, which closes.
bool Closing = false;

// The half objects the installer kept (No to the question): the model shows them, and no road
// of the program completes them unasked. They go with their communicator.
struct TKeptHalfObject {
  TQaldoCommunicator* Communicator = nullptr;
  std::string Oid;
};

std::vector<TKeptHalfObject>& KeptHalfObjects() {
  static std::vector<TKeptHalfObject> kept;
  return kept;
}

void ForgetKeptHalfObjects(TQaldoCommunicator* communicator) {
  std::erase_if(KeptHalfObjects(), [communicator](const TKeptHalfObject& kept) {
    return kept.Communicator == communicator;
  });
}

// Only the GUI thread changes the gateway's database: no lock.
std::map<TQaldoCommunicator*, std::vector<THeldRepair>>& HeldRepairs() {
  static std::map<TQaldoCommunicator*, std::vector<THeldRepair>> held;
  return held;
}

// The repairs of the gateway alone whose communicator went, for the gateway it spoke to, as the
// installer configured it: the host as given and the port. Its connection with TLS or without
// is the same gateway. No name is looked up when they are parked: a communicator goes in a
// destructor, often with the link (and the name service) lost.
struct TParkedRepairs {
  std::string Host;
  int Port = 0;
  std::vector<THeldRepair> Repairs;
};

std::vector<TParkedRepairs>& ParkedRepairs() {
  static std::vector<TParkedRepairs> parked;
  return parked;
}

bool NamesOneGateway(const std::vector<std::string>& one, const std::vector<std::string>& other) {
  return std::any_of(one.begin(), one.end(), [&other](const std::string& address) {
    return std::find(other.begin(), other.end(), address) != other.end();
  });
}

bool ParkedUnderItsName(const TParkedRepairs& those, TQaldoCommunicator* communicator) {
  return those.Port == communicator->Port && SameText(Trim(those.Host), Trim(communicator->Host));
}

// The same host as given; or another name of the same machine ("localhost" for "127.0.0.1"),
// looked up only when the repairs are to be taken. A name that does not resolve then is its own.
bool ParkedFor(const TParkedRepairs& those, TQaldoCommunicator* communicator) {
  if (those.Port != communicator->Port) return false;
  return ParkedUnderItsName(those, communicator) ||
         NamesOneGateway(ResolvedAddresses(those.Host, those.Port),
                         ResolvedAddresses(communicator->Host, communicator->Port));
}

// The repairs parked for the communicator's gateway, held first on it, in the order parked.
void TakeParkedRepairs(TQaldoCommunicator* communicator) {
  std::vector<TParkedRepairs>& parked = ParkedRepairs();
  if (parked.empty()) return;
  std::vector<THeldRepair> taken;
  std::erase_if(parked, [&](TParkedRepairs& those) {
    if (!ParkedFor(those, communicator)) return false;
    taken.insert(taken.end(), those.Repairs.begin(), those.Repairs.end());
    return true;
  });
  if (taken.empty()) return;
  for (THeldRepair& repair : taken)
    if (repair.TakeBack)
      repair.Awaited =
          std::make_shared<TAwaitedAnswer>(communicator, repair.Object.Oid, repair.Object.Kind);
  std::vector<THeldRepair>& held = HeldRepairs()[communicator];
  held.insert(held.begin(), taken.begin(), taken.end());
}

// The text of the value or child at the path below the element; none where it lacks any step
// of the path.
std::optional<std::string> ValueAt(pugi::xml_node node, const std::string& path) {
  size_t start = 0;
  while (true) {
    const size_t slash = path.find('/', start);
    const std::string name = path.substr(start, slash - start);
    if (slash == std::string::npos) {
      if (pugi::xml_node child = node.child(name.c_str())) return child.child_value();
      if (pugi::xml_attribute attribute = node.attribute(name.c_str())) return attribute.value();
      return std::nullopt;
    }
    node = node.child(name.c_str());
    if (!node) return std::nullopt;
    start = slash + 1;
  }
}

bool IsHeldObject(pugi::xml_node node, const THeldObject& object) {
  if (Trim(node.child_value("OID")) != object.Oid) return false;
  if (!object.AnyAddress) {
    pugi::xml_node address = node.child("Address");
    const auto& addresses = object.Addresses;
    const std::string held = address ? Trim(address.child_value()) : std::string();
    if (addresses.empty() ? bool(address)
                          : std::find(addresses.begin(), addresses.end(), held) == addresses.end())
      return false;
  }
  if (!object.Lacks.empty() && ValueAt(node, object.Lacks)) return false;
  return true;
}

const char* const RepairsNotSavedText =
    "The connection to the gateway stands again, and what the lost connection had left half "
    "done on it was put right, but the gateway refused to save the project \"%1\": %2\r\n\r\n"
    "The project was not saved on the gateway: what was put right lives in the gateway's memory "
    "only. Save the project again.";

// Told once, for the save it refused: the save is not tried again.
void TellRepairsNotSaved(const std::string& project, const std::string& failure) {
  TErrorManager* manager = ErrorManager();
  if (!manager) return;
  if (!manager->FindError(RepairsNotSavedMessage, false))
    manager->RegisterError(RepairsNotSavedMessage, RepairsNotSavedMessage, RepairsNotSavedText,
                           dtError);
  manager->ShowError(RepairsNotSavedMessage, {project, failure});
}

const char* const RepairFailedText =
    "What was left half done on the gateway could not be put right: %1. %2\r\n\r\n"
    "Check what the gateway holds, and make the change again where it is not as wanted.";

const char* const RepairsLeftText =
    "The program closes while what was left half done on the gateway is not put right yet: "
    "%1.\r\n\r\nThe gateway may hold it half done. Check it once the gateway can be reached.";

const char* const ChangeStoodLaterText = "The change that was to be taken back stands on the "
                                         "gateway after all. %1";

void TellHeld(int32_t number, const char* text, const std::vector<std::string>& params,
              uint8_t type = dtError) {
  TErrorManager* manager = ErrorManager();
  if (!manager) return;
  if (!manager->FindError(number, false)) manager->RegisterError(number, number, text, type);
  manager->ShowError(number, params);
}

const char* const ReadBackFailedText =
    "The program could not read back from the gateway %1, which the lost connection had left "
    "unread. %2\r\n\r\nWhat the program shows of it may not be what the gateway holds: check "
    "it, and make the change again where it is not as wanted.";

// A read-back put nothing right on the gateway: it is told as what the program shows.
void TellRepairFailed(const THeldRepair& repair, const std::string& why) {
  if (repair.ReadBack)
    TellHeld(ReadBackFailedMessage, ReadBackFailedText, {repair.Told, ReasonInSentence(why) + "."},
             dtWarning);
  else
    TellHeld(RepairFailedMessage, RepairFailedText, {repair.Told, ReasonInSentence(why) + "."});
}

bool GatewayAnswersPing(TQaldoCommunicator* communicator) {
  try {
    return PingAnswered(communicator);
  } catch (const std::exception&) {
    return false;
  }
}

std::function<void(THeldModelStep)>& ModelStepRunner() {
  static std::function<void(THeldModelStep)> runner;
  return runner;
}

void Hold(TQaldoCommunicator* communicator, THeldRepair repair) {
  KEL_ASSERT(!repair.Told.empty(), "A held repair must say what it puts right");
  if (!communicator || !repair.Repair) return;
  repair.Unanswered = communicator->IsConnected();
  HeldRepairs()[communicator].push_back(std::move(repair));
}

// False where the gateway answered that it holds nothing under the OID.
bool DeleteByOid(TQaldoCommunicator* on, const std::string& oid) {
  TOwned<TqdcDBDelete> command(New<TqdcDBDelete>(on));
  command->Path = "!" + oid;
  const auto notFound = [&command] {
    return !command->Replies.empty() &&
           ReplyContainsAll(command->Replies.back(), {"401", "not found"});
  };
  try {
    if (command->Execute() == TQaldoCommand::erCompleted) return !notFound();
  } catch (const EQaldoCommandError&) {
    if (notFound()) return false;
    throw;
  }
  if (notFound()) return false;
  throw EQaldoCommandError("The gateway refused to delete !" + oid);
}

THalfObjectShower& HalfObjectShower() {
  static THalfObjectShower shower;
  return shower;
}

// Whether the take-back's object number was given on the connection that stands now: the
// gateway cannot have restarted since, so what it holds there is this program's half object.
bool GivenOnThisConnection(TQaldoCommunicator* communicator, const THeldObject& object) {
  return object.Connection != 0 && communicator->IsConnected() &&
         communicator->ConnectionNumber() == object.Connection;
}

// The model's object under the OID leaves it, once no road or dialog uses it.
void DropFromModel(TQaldoCommunicator* communicator, const std::string& oid) {
  TKeshWorkSpace* space = communicator->GetWorkSpace();
  if (!space || oid.empty()) return;
  if (!DatabaseObjectByOID(space, oid)) return;
  RunHeldRepairModelStep(ModelStepOn(space, oid, true, FreeGoneObject));
}

// What the gateway holds where a take-back's half object was made: the object's own XML
// under its number, where that object is of the kind the add made and stands below the owner
// it was added to; none otherwise, since whatever else holds the number now is no object this
// program made. A read that tells nothing throws EQaldoNothingTold; a lost link or a silence
// passes.
std::optional<std::string> HeldWhereAdded(TQaldoCommunicator* communicator,
                                          const THeldObject& object) {
  if (object.Oid.empty() || object.Kind.empty()) return std::nullopt;
  if (!object.Parent.empty()) {
    TOwned<TqdcDBGetXML> owner(New<TqdcDBGetXML>(communicator));
    owner->Path = object.Parent;
    if (!ReadFindsHeld(*owner)) return std::nullopt;
    pugi::xml_document document;
    if (!document.load_string(owner->Xml.c_str()))
      throw EQaldoNothingTold("The gateway did not say what it holds: " + owner->Xml);
    bool below = false;
    for (pugi::xml_node child : document.document_element().children(object.Kind.c_str()))
      below = below || Trim(child.child_value("OID")) == object.Oid;
    if (!below) return std::nullopt;
  }
  TOwned<TqdcDBGetXML> read(New<TqdcDBGetXML>(communicator));
  read->Path = "!" + object.Oid;
  if (!ReadFindsHeld(*read)) return std::nullopt;
  pugi::xml_document document;
  if (!document.load_string(read->Xml.c_str()))
    throw EQaldoNothingTold("The gateway did not say what it holds: " + read->Xml);
  if (std::string(document.document_element().name()) != object.Kind) return std::nullopt;
  return read->Xml;
}

// An object of the gateway's XML in the installer's words: its kind, name (named by), address,
// and a unit's type and serial number.
std::string GatewayObjectInWords(const std::string& element, pugi::xml_node node,
                                 const std::string& named) {
  const auto value = [&node](const char* name) { return Trim(node.child_value(name)); };
  const std::string kind = LowerCase(element);
  std::string words = (kind.find_first_of("aeio") == 0 ? "an " : "a ") + kind;
  if (!value(named.c_str()).empty()) words += " named \"" + value(named.c_str()) + "\"";
  words += value("Address").empty() ? ", with no address" : " at address " + value("Address");
  if (!value("UnitType").empty()) words += ", of type " + value("UnitType");
  if (!value("SerialNumber").empty()) words += ", serial number " + value("SerialNumber");
  return words;
}

// The object as the gateway holds it, in the installer's words (the road's words name its
// number).
std::string HeldInWords(const THeldObject& object, const std::string& xml) {
  pugi::xml_document document;
  document.load_string(xml.c_str());
  return GatewayObjectInWords(object.Kind, document.document_element(), "TagName");
}

// Every object the gateway holds below the one of the XML, at any depth, in the installer's
// words: a delete takes them all with it. An object is an element with an OID; an element
// without one that holds elements is a folder, whose objects count as the owner's. One without
// a TagName goes by its Name, as an interface's log-in values do.
void ObjectsBelowInWords(pugi::xml_node node, std::vector<std::string>& words) {
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element || !child.first_child() ||
        child.first_child().type() != pugi::node_element)
      continue;
    if (child.child("OID"))
      words.push_back(GatewayObjectInWords(
          child.name(), child, Trim(child.child_value("TagName")).empty() ? "Name" : "TagName"));
    ObjectsBelowInWords(child, words);
  }
}

// A path this program wrote, in the installer's words.
std::string WrittenPathInWords(const std::string& path) {
  if (path == "TagName") return "name";
  if (path == "Address") return "address";
  if (path == "UnitType") return "type";
  return path;
}

// What this program wrote to the half object beside what the gateway holds under its number:
// a value the gateway holds otherwise than this program left it (another than the one written
// and answered; for a write the link cut, another than the one written or held before) shows
// the object not to be as this program left it. Nothing shows it to be this program's.
std::string WrittenBesideHeld(const THeldObject& object, const std::string& xml) {
  pugi::xml_document document;
  document.load_string(xml.c_str());
  pugi::xml_node top = document.document_element();
  std::string written;
  std::string differs;
  // A cut write the gateway never took: the object holds what it held before it.
  std::string notTaken;
  for (const TWrittenValue& value : object.Written) {
    const std::string words = WrittenPathInWords(value.Path);
    written += (written.empty() ? "" : ", ") + words + " \"" + value.Value + "\"" +
               (value.Stood     ? ""
                : value.Refused ? " (the gateway refused it)"
                                : " (the link was lost before the gateway answered)");
    const std::string held = Trim(ValueAt(top, value.Path).value_or(""));
    if (SameText(held, Trim(value.Value))) continue;
    if (!value.Stood && SameText(held, Trim(value.Before)))
      notTaken += (notTaken.empty() ? "" : ", ") + words;
    else
      differs += (differs.empty() ? "" : ", ") + words;
  }
  for (pugi::xml_node child = top.first_child(); child && object.HoldsOnlyWritten;
       child = child.next_sibling()) {
    const std::string name = child.name();
    if (name.empty() || name == "OID" || child.first_child().type() == pugi::node_element ||
        Trim(child.child_value()).empty() ||
        std::any_of(object.Written.begin(), object.Written.end(),
                    [&name](const TWrittenValue& value) { return value.Path == name; }))
      continue;
    differs += (differs.empty() ? "" : ", ") + WrittenPathInWords(name);
  }
  std::string words = written.empty() ? "this program wrote nothing to it before the link was lost"
                                      : "this program wrote its " + written;
  if (!differs.empty())
    return words + ". What the gateway holds differs from what this program wrote (the " +
           differs + "): it may be another program's object";
  if (!notTaken.empty())
    return words + ". It holds what this program wrote, but not its " + notTaken +
           ". That does not show it to be this program's: another program's object may hold "
           "the same";
  return words + ". It holds what this program wrote, which does not show it to be this "
                 "program's: another program's object may hold the same";
}

const char* const HalfObjectsFoundText =
    "The connection to the gateway was lost while this program was adding what is listed below, "
    "or the gateway left the program's take-back of it unanswered. Under the number the gateway "
    "gave each, it now holds what is listed, beside what this program wrote to it:\r\n%1\r\n\r\n"
    "If the gateway was restarted meanwhile, another program's object may have been given the "
    "same number, with the same values: the program cannot tell it from what it left half made. "
    "Delete only what you know to be this program's. Those you keep, the program shows as the "
    "gateway holds them then.\r\n\r\nDelete these objects from the gateway?";

const char* const HalfObjectGoneText =
    "The connection to the gateway was lost while this program was adding %1. The gateway no "
    "longer holds it: nothing of it is left to take back, and it is no longer shown.";

// The installer's answer, once for every half object a reconnect found.
bool InstallerDeletesFound(const std::vector<std::string>& lines) {
  TErrorManager* manager = ErrorManager();
  if (!manager) return false;
  if (!manager->FindError(HalfObjectsFoundMessage, false))
    manager->RegisterErrorEx(HalfObjectsFoundMessage, HalfObjectsFoundMessage,
                             HalfObjectsFoundText, false, 2, -1, {"Yes", "No"}, dtConfirmation);
  std::string list;
  for (const std::string& line : lines) list += (list.empty() ? "- " : "\r\n- ") + line;
  return manager->ShowError(HalfObjectsFoundMessage, {list}) == 1;
}

}  // namespace

void HoldRepair(TQaldoCommunicator* communicator, const THeldObject& object,
                const std::string& told, THeldRepairStep repair, bool gatewayOnly,
                const std::string& savedProject, THeldRepairStep gone) {
  Hold(communicator, {object, std::move(repair), gatewayOnly, savedProject, false, told, false,
                      std::move(gone), false});
}

void HoldReadBack(TQaldoCommunicator* communicator, const THeldObject& object,
                  const std::string& told, THeldRepairStep read, THeldRepairStep gone) {
  Hold(communicator,
       {object, std::move(read), false, {}, false, told, false, std::move(gone), false, true});
}

const char* const ObjectGoneText =
    "The %1 was deleted on the gateway, by another program: your change was not saved. It "
    "is taken out of the project here too.";

void HoldTakeBack(TQaldoCommunicator* communicator, const THeldObject& object,
                  const std::string& savedProject, const std::string& told) {
  THeldRepair takeBack{
      object, [](TQaldoCommunicator*) {}, true, savedProject, false, told, false, {}, true};
  takeBack.Awaited = std::make_shared<TAwaitedAnswer>(communicator, object.Oid, object.Kind);
  Hold(communicator, std::move(takeBack));
}

void SetHalfObjectShower(THalfObjectShower shower) { HalfObjectShower() = std::move(shower); }

void NoteWritten(THeldObject& object, const std::string& path, const std::string& value,
                 bool stood, const std::string& before) {
  for (TWrittenValue& written : object.Written)
    if (written.Path == path) {
      written.Value = value;
      written.Stood = stood;
      written.Refused = false;
      return;
    }
  object.Written.push_back({path, value, stood, before});
}

void NoteRefused(THeldObject& object) {
  for (TWrittenValue& written : object.Written)
    if (!written.Stood) written.Refused = true;
}

void FreeGoneObject(TKeshObject* gone) {
  if (!gone) return;
  TQaldoObject* owner = nullptr;
  for (TKeshObject* above = gone->GetParent(); above && !owner; above = above->GetParent())
    owner = dynamic_cast<TQaldoObject*>(above);
  gone->Free();
  if (owner) owner->Changed();
}

void SetHeldRepairModelStepRunner(std::function<void(THeldModelStep)> runner) {
  ModelStepRunner() = std::move(runner);
}

THeldModelStep PutOffHeldRepairModelStep(THeldModelStep step) {
  if (!ModelStepRunner() || !step.Run) return step;
  ModelStepRunner()(std::move(step));
  return {};
}

THeldModelStep ModelStepOn(TKeshWorkSpace* space, const std::string& oid, bool frees,
                           std::function<void(TQaldoObject*)> act) {
  auto* gateways = dynamic_cast<TQaldoWorkSpace*>(space);
  // Without the gateway's workspace nothing tells when the space goes.
  std::weak_ptr<const bool> living;
  if (gateways) living = gateways->Lifetime();
  auto find = [space, oid, living, bounded = gateways != nullptr]() -> TQaldoObject* {
    if (!space || (bounded && living.expired())) return nullptr;
    return DatabaseObjectByOID(space, oid);
  };
  THeldModelStep step;
  if (frees) step.Frees = find;
  step.Run = [find, act = std::move(act)] {
    if (TQaldoObject* found = find()) act(found);
  };
  return step;
}

void RunHeldRepairModelStep(THeldModelStep step) {
  if (ModelStepRunner())
    ModelStepRunner()(std::move(step));
  else
    step.Run();
}

namespace {

THeldRepair SaveOwed(const std::string& project, bool unanswered) {
  return {{},
          [](TQaldoCommunicator*) {},
          true,
          project,
          true,
          "the project \"" + project + "\" saved on the gateway after what was put right",
          unanswered,
          {},
          false};
}

// Saves each project the repairs changed, once; a save the connection fails is held with those
// after it for the next run, one the gateway refuses is told.
void SaveRepairedProjects(TQaldoCommunicator* communicator, const std::vector<std::string>& saves) {
  for (size_t i = 0; i < saves.size(); ++i) {
    try {
      TOwned<TqdcProjectSave> save(New<TqdcProjectSave>(communicator));
      save->ProjectName = saves[i];
      ExecuteTellingReply(*save);
    } catch (const std::exception& e) {
      if (!IsUnknownOutcome(e)) {
        // The gateway's saved project still holds what the repairs put right.
        TellRepairsNotSaved(saves[i], e.what());
        continue;
      }
      std::vector<THeldRepair>& held = HeldRepairs()[communicator];
      for (size_t k = i; k < saves.size(); ++k)
        held.push_back(SaveOwed(saves[k], communicator->IsConnected()));
      return;
    }
  }
}

std::function<void(std::function<void()>)>& HalfObjectQuestionRunner() {
  static std::function<void(std::function<void()>)> runner;
  return runner;
}

// Whether the object a take-back waits on was found on the connection that stands now: found
// on an earlier one, the gateway may have restarted since, and it is read again.
bool FoundOnThisConnection(TQaldoCommunicator* communicator, const THeldRepair& repair) {
  return repair.AwaitsAnswer && communicator->IsConnected() &&
         repair.FoundOn == communicator->ConnectionNumber();
}

// Values the installer gave stand in the model while the gateway has not answered their save.
thread_local int ValuesAwaitingSave = 0;

// A half object's take-back held again for the next run: one the installer answered Yes to
// whose delete the link cut is finished by the same connection unasked; any other is read and
// asked about again.
void HoldHalfObjectAgain(TQaldoCommunicator* communicator, THeldRepair half, bool deleting) {
  half.AwaitsAnswer = false;
  if (deleting) half.Object.Connection = communicator->ConnectionNumber();
  half.Unanswered = communicator->IsConnected();
  HeldRepairs()[communicator].push_back(std::move(half));
}

// What the gateway holds of each half object now, in the order asked (shown); one it no
// longer holds leaves the question, told; one the read tells nothing of, or whose read the
// gateway refuses, leaves it as a failed repair would. False where the link failed: every one
// asked is held again, to be read and asked about once it stands.
bool ReadWhatHalfObjectsHold(TQaldoCommunicator* communicator, std::vector<THeldRepair>& asked,
                             std::vector<std::string>& shown) {
  shown.clear();
  std::vector<THeldRepair> held;
  for (size_t n = 0; n < asked.size(); ++n) {
    THeldRepair& half = asked[n];
    std::optional<std::string> xml;
    try {
      xml = HeldWhereAdded(communicator, half.Object);
    } catch (const EQaldoNothingTold&) {
      HoldHalfObjectAgain(communicator, std::move(half), false);
      continue;
    } catch (const std::exception& e) {
      if (!IsUnknownOutcome(e)) {
        TellRepairFailed(half, e.what());
        continue;
      }
      for (THeldRepair& again : held) HoldHalfObjectAgain(communicator, std::move(again), false);
      for (size_t k = n; k < asked.size(); ++k)
        HoldHalfObjectAgain(communicator, std::move(asked[k]), false);
      asked.clear();
      shown.clear();
      return false;
    }
    if (!xml) {
      DropFromModel(communicator, half.Object.Oid);
      TellHeld(HalfObjectGoneMessage, HalfObjectGoneText, {half.Told}, dtInformation);
      continue;
    }
    held.push_back(std::move(half));
    shown.push_back(*xml);
  }
  asked = std::move(held);
  return true;
}

// A half object the installer keeps enters the model as the gateway holds it, marked as one no
// road of the program completes unasked.
void KeepHalfObject(TQaldoCommunicator* communicator, const THeldRepair& half,
                    const std::string& xml) {
  KeptHalfObjects().push_back({communicator, half.Object.Oid});
  // His answer is the one road by which it enters the model.
  if (half.Awaited) half.Awaited->Answered();
  if (!HalfObjectShower()) return;
  try {
    HalfObjectShower()(communicator, half.Object, xml);
  } catch (const std::exception&) {
    // Not shown in the model: the question named it.
  }
}

// One half object's line of the question, from what the gateway holds of it: every object
// below it is named too, since the Yes deletes them with it, so one another program puts there
// while he reads brings the question back in other words.
std::string HalfObjectLine(const THeldRepair& half, const std::string& xml) {
  std::string line = half.Told + ": the gateway holds " + HeldInWords(half.Object, xml) + "; " +
                     WrittenBesideHeld(half.Object, xml) + ".";
  pugi::xml_document document;
  document.load_string(xml.c_str());
  std::vector<std::string> below;
  ObjectsBelowInWords(document.document_element(), below);
  if (!below.empty())
    line += " Deleting it deletes what the gateway holds below it: " + JoinTextLines(below, ", ") +
            ".";
  return line;
}

// The installer's Yes: each half object that still holds what he was shown is deleted; one
// another program deleted meanwhile is told gone; one another program changed is answered
// again (returned), with what it holds then. Any change counts, an object another program put
// below it too: a Yes is never taken for more than the gateway held when he was asked, and
// the line he was asked with named every object below (HalfObjectLine).
std::vector<THeldRepair> DeleteAsShown(TQaldoCommunicator* communicator,
                                       std::vector<THeldRepair> asked,
                                       const std::vector<std::string>& shown,
                                       std::vector<std::string>& saves) {
  std::vector<THeldRepair> changed;
  for (size_t n = 0; n < asked.size(); ++n) {
    THeldRepair& half = asked[n];
    bool reading = true;
    try {
      const std::optional<std::string> xml = HeldWhereAdded(communicator, half.Object);
      if (xml && *xml != shown[n]) {
        changed.push_back(std::move(half));
        continue;
      }
      reading = false;
      const bool deleted = xml && DeleteByOid(communicator, half.Object.Oid);
      DropFromModel(communicator, half.Object.Oid);
      if (!deleted) {
        // Someone deleted it meanwhile: gone, as the installer wanted.
        TellHeld(HalfObjectGoneMessage, HalfObjectGoneText, {half.Told}, dtInformation);
        continue;
      }
      if (!half.SavedProject.empty() &&
          std::find(saves.begin(), saves.end(), half.SavedProject) == saves.end())
        saves.push_back(half.SavedProject);
    } catch (const EQaldoNothingTold&) {
      HoldHalfObjectAgain(communicator, std::move(half), false);
    } catch (const std::exception& e) {
      if (!IsUnknownOutcome(e)) {
        TellRepairFailed(half, e.what());
        continue;
      }
      HoldHalfObjectAgain(communicator, std::move(half), !reading);
      for (size_t k = n + 1; k < asked.size(); ++k)
        HoldHalfObjectAgain(communicator, std::move(asked[k]), false);
      for (THeldRepair& again : changed) HoldHalfObjectAgain(communicator, std::move(again), false);
      return {};
    }
  }
  return changed;
}

}  // namespace

void SetHalfObjectQuestionRunner(std::function<void(std::function<void()>)> runner) {
  HalfObjectQuestionRunner() = std::move(runner);
}

THeldRepairsWait::THeldRepairsWait() { ++ValuesAwaitingSave; }

THeldRepairsWait::~THeldRepairsWait() { --ValuesAwaitingSave; }

namespace {

// The objects whose values a dialog holds in the model unsaved, once for each wait.
std::vector<std::string>& EditedOids() {
  static thread_local std::vector<std::string> oids;
  return oids;
}

bool WaitsForAnEdit(const THeldRepair& repair) {
  // The program's end drops every unsaved value with the model: what was held back for them
  // runs with the rest where the gateway answers, rather than being told as left undone.
  if (Closing) return false;
  const std::vector<std::string>& edited = EditedOids();
  return !repair.SaveOnly &&
         std::find(edited.begin(), edited.end(), repair.Object.Oid) != edited.end();
}

}  // namespace

THeldRepairsWaitFor::THeldRepairsWaitFor(std::vector<std::string> oids) : Oids(std::move(oids)) {
  std::erase(Oids, std::string());
  EditedOids().insert(EditedOids().end(), Oids.begin(), Oids.end());
}

THeldRepairsWaitFor::~THeldRepairsWaitFor() {
  for (const std::string& oid : Oids)
    if (auto at = std::find(EditedOids().begin(), EditedOids().end(), oid);
        at != EditedOids().end())
      EditedOids().erase(at);
  // What waited for the edit is tried by the next action while the connection stands.
  for (auto& [communicator, repairs] : HeldRepairs())
    for (THeldRepair& repair : repairs)
      if (!repair.AwaitsAnswer &&
          std::find(Oids.begin(), Oids.end(), repair.Object.Oid) != Oids.end() &&
          !WaitsForAnEdit(repair))
        repair.Unanswered = repair.Unanswered || communicator->IsConnected();
}

void TellNotReadBack(const std::string& told, const std::string& why) {
  TellHeld(ReadBackFailedMessage, ReadBackFailedText, {told, why});
}

void RunHeldRepairs(TQaldoCommunicator* communicator) {
  // Whatever road meets the reconnect, the repairs finish what the installer's own earlier
  // commands began, or take back what he answered Yes to: his writes, never a look's.
  TInstallerWrites earlierCommands;
  TakeParkedRepairs(communicator);
  if (ValuesAwaitingSave > 0) {
    // A connection found again under the save runs nothing held: a read-back would read the
    // gateway's old values over the installer's and the save would send them. What is held
    // waits for the next action of the installer's, which tries it while the connection stands.
    if (auto found = HeldRepairs().find(communicator); found != HeldRepairs().end())
      for (THeldRepair& repair : found->second) repair.Unanswered = true;
    return;
  }
  auto found = HeldRepairs().find(communicator);
  if (found == HeldRepairs().end()) return;
  std::vector<THeldRepair> repairs = std::move(found->second);
  HeldRepairs().erase(found);
  // What waits for the installer's answer on this connection waits on; what was found on an
  // earlier one is read again.
  for (THeldRepair& repair : repairs)
    if (repair.AwaitsAnswer && !FoundOnThisConnection(communicator, repair))
      repair.AwaitsAnswer = false;
  std::vector<THeldRepair>& waiting = HeldRepairs()[communicator];
  for (THeldRepair& repair : repairs)
    if (repair.AwaitsAnswer) waiting.push_back(std::move(repair));
  std::erase_if(repairs, [](const THeldRepair& repair) { return repair.AwaitsAnswer; });
  // The projects the repairs changed, in the order first changed, each saved once after them.
  std::vector<std::string> saves;
  auto owe = [&](const std::string& project) {
    if (!project.empty() && std::find(saves.begin(), saves.end(), project) == saves.end())
      saves.push_back(project);
  };
  // The half objects found held where they were added across a lost link: shown once the rest
  // has run, then left for the installer's answer.
  std::vector<THeldRepair> foundHalf;
  // The kinds of object a read-back found gone, each told once.
  std::vector<std::string> goneTold;
  // The connection failed again: what is left, the half objects found among it, and the saves
  // owed, wait for the next run.
  auto holdFrom = [&](size_t first, size_t firstSave) {
    std::vector<THeldRepair>& held = HeldRepairs()[communicator];
    const bool unanswered = communicator->IsConnected();
    for (THeldRepair& half : foundHalf) {
      half.AwaitsAnswer = false;
      half.Unanswered = unanswered;
      held.push_back(std::move(half));
    }
    foundHalf.clear();
    for (size_t k = first; k < repairs.size(); ++k) {
      held.push_back(repairs[k]);
      held.back().Unanswered = unanswered;
    }
    for (size_t k = firstSave; k < saves.size(); ++k) held.push_back(SaveOwed(saves[k], unanswered));
  };
  // A read that told nothing of the repair's object (refused, unreadable) leaves that repair,
  // and the model, as they are: the gateway may hold the object still, or again under another
  // program's hand. It holds back no other object's repair, nor the saves owed by those that
  // ran: the gateway answers.
  auto holdAlone = [&](size_t i) {
    HeldRepairs()[communicator].push_back(repairs[i]);
    HeldRepairs()[communicator].back().Unanswered = communicator->IsConnected();
  };
  for (size_t i = 0; i < repairs.size(); ++i) {
    if (repairs[i].SaveOnly) {
      owe(repairs[i].SavedProject);
      continue;
    }
    if (WaitsForAnEdit(repairs[i])) {
      // Its object holds the installer's unsaved values: the repair runs once the dialog lets
      // them go (its OK gives them back first, its close leaves them).
      HeldRepairs()[communicator].push_back(repairs[i]);
      continue;
    }
    if (repairs[i].TakeBack) {
      const THeldRepair& takeBack = repairs[i];
      std::optional<std::string> xml;
      try {
        xml = HeldWhereAdded(communicator, takeBack.Object);
        if (xml && GivenOnThisConnection(communicator, takeBack.Object)) {
          DeleteByOid(communicator, takeBack.Object.Oid);
          DropFromModel(communicator, takeBack.Object.Oid);
          owe(takeBack.SavedProject);
          continue;
        }
      } catch (const EQaldoNothingTold&) {
        holdAlone(i);
        continue;
      } catch (const std::exception& e) {
        if (!IsUnknownOutcome(e)) {
          TellRepairFailed(takeBack, e.what());
          continue;
        }
        holdFrom(i, 0);
        return;
      }
      if (!xml) {
        DropFromModel(communicator, takeBack.Object.Oid);
        TellHeld(HalfObjectGoneMessage, HalfObjectGoneText, {takeBack.Told}, dtInformation);
        continue;
      }
      THeldRepair half = takeBack;
      half.AwaitsAnswer = true;
      half.FoundOn = communicator->ConnectionNumber();
      half.Unanswered = false;
      foundHalf.push_back(std::move(half));
      continue;
    }
    THeldObjectFinding held = THeldObjectFinding::HoldsNone;
    try {
      held = FindHeldObject(communicator, repairs[i].Object);
    } catch (const EQaldoNothingTold&) {
      holdAlone(i);
      continue;
    } catch (const std::exception&) {
      holdFrom(i, 0);
      return;
    }
    try {
      if (held == THeldObjectFinding::Holds) {
        repairs[i].Repair(communicator);
        owe(repairs[i].SavedProject);
      } else if (held == THeldObjectFinding::HoldsNone && repairs[i].Gone) {
        repairs[i].Gone(communicator);
        owe(repairs[i].SavedProject);
      } else {
        TellRepairFailed(repairs[i], "The gateway no longer holds it as it did.");
      }
    } catch (const EQaldoChangeStoodLater& e) {
      // What the installer asked for stands: no repair failed.
      if (!repairs[i].Told.empty())
        TellHeld(ChangeStoodLaterMessage, ChangeStoodLaterText, {e.what()}, dtInformation);
      owe(repairs[i].SavedProject);
    } catch (const EQaldoNothingTold&) {
      holdAlone(i);
    } catch (const EQaldoObjectGone& e) {
      // Gone as a write finds it gone: it leaves the model, and is told so.
      if (e.Leaves.Run) RunHeldRepairModelStep(e.Leaves);
      if (std::find(goneTold.begin(), goneTold.end(), e.Kind) == goneTold.end()) {
        goneTold.push_back(e.Kind);
        TellHeld(ObjectGoneMessage, ObjectGoneText, {e.Kind}, dtWarning);
      }
    } catch (const std::exception& e) {
      if (!IsUnknownOutcome(e)) {
        TellRepairFailed(repairs[i], e.what());
        continue;
      }
      holdFrom(i, 0);
      return;
    }
  }
  // A half object found enters the model only with the installer's answer: until then no road
  // of the program meets it, builds on it or writes to it.
  std::vector<THeldRepair>& held = HeldRepairs()[communicator];
  for (THeldRepair& half : foundHalf) held.push_back(std::move(half));
  // Also what waited from before, in case its question went with a window: a question asked
  // twice finds nothing the second time.
  const bool ask =
      std::any_of(held.begin(), held.end(), [](const THeldRepair& r) { return r.AwaitsAnswer; });
  SaveRepairedProjects(communicator, saves);
  if (!ask) return;
  // The question waits for a place where the installer can answer it knowingly: not inside
  // another dialog's or work's wait; as the program closes, at once, since no later place
  // comes. It finds what still waits, on this connection, then.
  if (HalfObjectQuestionRunner() && !Closing)
    HalfObjectQuestionRunner()([communicator] { AskAboutHalfObjects(communicator); });
  else
    AskAboutHalfObjects(communicator);
}

void AskAboutHalfObjects(TQaldoCommunicator* communicator) {
  auto found = HeldRepairs().find(communicator);
  if (found == HeldRepairs().end()) return;
  std::vector<THeldRepair> asked;
  for (THeldRepair& repair : found->second)
    if (FoundOnThisConnection(communicator, repair))
      asked.push_back(std::move(repair));
    else
      // Found before the link was lost again: read again once it stands.
      repair.AwaitsAnswer = false;
  std::erase_if(found->second, [](const THeldRepair& repair) { return repair.AwaitsAnswer; });
  if (found->second.empty()) HeldRepairs().erase(found);
  std::vector<std::string> saves;
  // Each round asks with what the gateway holds at that moment; a Yes deletes only what still
  // holds what the installer was shown, and what another program changed meanwhile is asked
  // about again with its new values.
  while (!asked.empty()) {
    std::vector<std::string> shown;
    if (!ReadWhatHalfObjectsHold(communicator, asked, shown)) break;
    if (asked.empty()) break;
    std::vector<std::string> lines;
    for (size_t n = 0; n < asked.size(); ++n) lines.push_back(HalfObjectLine(asked[n], shown[n]));
    // No (the default), Esc or the close box keep each: it enters the model as the gateway
    // holds it now.
    if (!InstallerDeletesFound(lines)) {
      std::vector<std::string> now;
      if (Closing || !ReadWhatHalfObjectsHold(communicator, asked, now)) break;
      for (size_t n = 0; n < asked.size(); ++n) KeepHalfObject(communicator, asked[n], now[n]);
      break;
    }
    asked = DeleteAsShown(communicator, std::move(asked), shown, saves);
  }
  SaveRepairedProjects(communicator, saves);
}

void EndHeldRepairs(TQaldoCommunicator* communicator) {
  std::string list;
  // A read-back held while the repairs ran is left out as well.
  const auto tell = [&list](const std::vector<THeldRepair>& repairs, const std::string& where) {
    for (const THeldRepair& repair : repairs)
      if (!repair.ReadBack) list += (list.empty() ? "" : "; ") + repair.Told + where;
  };
  if (communicator) {
    TakeParkedRepairs(communicator);
    // A read-back only feeds the model, which closes with the program.
    if (auto found = HeldRepairs().find(communicator); found != HeldRepairs().end())
      std::erase_if(found->second, [](const THeldRepair& repair) { return repair.ReadBack; });
    // A repair waits on a gateway that left it unanswered: whether the gateway answers at all
    // is asked first, in the time a ping is given, so that a silent one holds the close that
    // long, once, rather than for the time-out of a repair's command. A half object found, or
    // found before and not asked about yet, is asked about now: no later run knows of it.
    if (HasHeldRepairs(communicator) && communicator->IsConnected() &&
        GatewayAnswersPing(communicator)) {
      Closing = true;
      TScopeEnd closed([] { Closing = false; });
      RunHeldRepairs(communicator);
    }
    if (auto found = HeldRepairs().find(communicator); found != HeldRepairs().end()) {
      tell(found->second, "");
      HeldRepairs().erase(found);
    }
    ForgetKeptHalfObjects(communicator);
  }
  // Those parked for a gateway this program no longer speaks to (its host changed) stay undone
  // there as well.
  for (const TParkedRepairs& parked : ParkedRepairs())
    tell(parked.Repairs, " on the gateway at \"" + parked.Host + "\"");
  ParkedRepairs().clear();
  if (!list.empty()) TellHeld(RepairsLeftMessage, RepairsLeftText, {list});
}

bool HasUnansweredRepairs(TQaldoCommunicator* communicator) {
  auto found = HeldRepairs().find(communicator);
  return found != HeldRepairs().end() &&
         std::any_of(found->second.begin(), found->second.end(), [](const THeldRepair& repair) {
           return repair.Unanswered && !WaitsForAnEdit(repair);
         });
}

bool HasHeldRepairs(TQaldoCommunicator* communicator) {
  auto found = HeldRepairs().find(communicator);
  return found != HeldRepairs().end() && !found->second.empty();
}

namespace {

// Whether the gateway holds an application or a network without its name: no road makes one
// nameless (their dialogs refuse an empty name, the standard set is named by number), and the
// add writes the name after the address, so one without it is an add that did not finish,
// whichever program made it.
bool HeldWithoutName(TQaldoObject* object) {
  if (object->HasPlaceholderOid()) return false;
  const std::string kind = object->GetGatewayKind();
  return (kind == "Application" || kind == "Network") && Trim(object->GetTagName()).empty();
}

}  // namespace

bool IsHalfObject(TQaldoObject* object) {
  if (!object) return false;
  if (HeldWithoutAddress(object) || HeldWithoutName(object)) return true;
  TQaldoCommunicator* communicator = object->GetCommunicator();
  const std::string oid = object->GetOIDText();
  return std::any_of(KeptHalfObjects().begin(), KeptHalfObjects().end(),
                     [&](const TKeptHalfObject& kept) {
                       return kept.Communicator == communicator && kept.Oid == oid;
                     });
}

bool HeldWithoutAddress(TQaldoObject* object) {
  return object && Trim(object->Address->GetAsString()).empty();
}

void ParkHeldRepairs(TQaldoCommunicator* communicator) {
  ForgetKeptHalfObjects(communicator);
  auto found = HeldRepairs().find(communicator);
  if (found == HeldRepairs().end()) return;
  std::vector<THeldRepair> repairs = std::move(found->second);
  HeldRepairs().erase(found);
  std::erase_if(repairs, [](const THeldRepair& repair) { return !repair.GatewayOnly; });
  if (repairs.empty()) return;
  // Another communicator's connection gave no object number of this one's.
  for (THeldRepair& repair : repairs) {
    repair.Object.Connection = 0;
    repair.AwaitsAnswer = false;
    repair.Awaited.reset();
  }
  std::vector<TParkedRepairs>& parked = ParkedRepairs();
  auto same =
      std::find_if(parked.begin(), parked.end(), [communicator](const TParkedRepairs& those) {
        return ParkedUnderItsName(those, communicator);
      });
  if (same == parked.end()) {
    parked.push_back({communicator->Host, communicator->Port, std::move(repairs)});
    return;
  }
  std::move(repairs.begin(), repairs.end(), std::back_inserter(same->Repairs));
}

namespace {

std::string LastReply(const TQaldoCommand& read) {
  return read.Replies.empty() ? std::string() : read.Replies.back();
}

}  // namespace

bool ReadFindsHeld(TQaldoCommand& read) {
  bool completed = false;
  try {
    completed = read.Execute() == TQaldoCommand::erCompleted;
  } catch (const EQaldoCommandTimeOut&) {
    throw;
  } catch (const EQaldoCommandError& e) {
    if (ReplyBeginsWith(LastReply(read), "401")) return false;
    throw EQaldoNothingTold(e.Message);
  }
  // Some reads end on whatever final line the gateway gave: only a not-found says the place is
  // empty, and only an answer says what is there.
  const std::string last = LastReply(read);
  if (ReplyBeginsWith(last, "401")) return false;
  if (!completed || !(ReplyBeginsWith(last, "2") || ReplyBeginsWith(last, "3")))
    throw EQaldoNothingTold("The gateway did not say what it holds: " + last);
  return true;
}

THeldObjectFinding FindHeldObject(TQaldoCommunicator* communicator, const THeldObject& object) {
  if ((object.Oid.empty() && object.Path.empty()) || object.Kind.empty())
    return THeldObjectFinding::HoldsNone;
  TOwned<TqdcDBGetXML> read(New<TqdcDBGetXML>(communicator));
  read->Path = !object.Path.empty()    ? object.Path
               : object.Parent.empty() ? "!" + object.Oid
                                       : object.Parent;
  if (!ReadFindsHeld(*read)) return THeldObjectFinding::HoldsNone;
  pugi::xml_document document;
  if (!document.load_string(read->Xml.c_str()))
    throw EQaldoNothingTold("The gateway did not say what it holds: " + LastReply(*read));
  const auto held = [](bool as) {
    return as ? THeldObjectFinding::Holds : THeldObjectFinding::HoldsOtherwise;
  };
  pugi::xml_node top = document.document_element();
  if (!object.Path.empty())
    return top.name() == object.Kind ? THeldObjectFinding::Holds : THeldObjectFinding::HoldsNone;
  if (object.Parent.empty()) return held(top.name() == object.Kind && IsHeldObject(top, object));
  for (pugi::xml_node child : top.children(object.Kind.c_str()))
    if (Trim(child.child_value("OID")) == object.Oid) return held(IsHeldObject(child, object));
  return THeldObjectFinding::HoldsNone;
}

bool GatewayHoldsObject(TQaldoCommunicator* communicator, const THeldObject& object) {
  try {
    return FindHeldObject(communicator, object) == THeldObjectFinding::Holds;
  } catch (const EQaldoCommandTimeOut&) {
    // A silent gateway says nothing of the object: the repair waits.
    throw;
  } catch (const EQaldoCommandError&) {
    return false;
  }
}

bool IsUnknownOutcome(const std::exception& failure) {
  return IsConnectionLoss(failure) || dynamic_cast<const EQaldoCommandTimeOut*>(&failure) ||
         dynamic_cast<const EQaldoNothingTold*>(&failure);
}

bool TakeBackNowOrHold(TQaldoCommunicator* communicator, const THeldObject& object,
                       const std::string& savedProject, const std::string& told) {
  if (GivenOnThisConnection(communicator, object)) try {
      DeleteByOid(communicator, object.Oid);
      return false;
    } catch (const std::exception& e) {
      if (!IsConnectionLoss(e) && !dynamic_cast<const EQaldoCommandTimeOut*>(&e)) throw;
    }
  HoldTakeBack(communicator, object, savedProject, told);
  return true;
}

bool IsConnectionLoss(const std::exception& failure) {
  return dynamic_cast<const EThreadedSocketException*>(&failure) ||
         dynamic_cast<const ESocketError*>(&failure);
}
