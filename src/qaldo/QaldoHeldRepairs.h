// What a change left half done on the gateway when the connection dropped in its middle (an
// object added without the values that make it what it is, values the model could not read
// back): repairs held for the communicator and run, in order, once it is connected again, so
// that the gateway holds no object the program does not know of and the model what the
// gateway holds.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kel_common/Kel_Exception.h"
#include "keshxml/ModelStep.h"
#include "qaldo/QaldoExceptions.h"

class TKeshObject;
class TKeshWorkSpace;
class TQaldoCommand;
class TQaldoCommunicator;
class TQaldoObject;

// A value this program wrote to an object it added, at a path below the object ("TagName",
// "Interface/InterfaceType"). A write the gateway never answered may or may not have reached
// it: the object holds the value, or what it held before (Before; empty: nothing there). One
// the gateway refused left what it held before.
struct TWrittenValue {
  std::string Path;
  std::string Value;
  bool Stood = false;
  std::string Before;
  bool Refused = false;
};

// The object a held repair is for, as the gateway held it when the repair was held. A gateway
// restarted meanwhile from its saved project gives its OIDs again to whatever is added next,
// so the OID alone names no object: the gateway must still hold an object of this kind under
// this OID below the same parent, at one of the addresses, and, where one is named, without
// the value a half-made object never got.
struct THeldObject {
  std::string Oid;
  // The object's element name below its parent ("Unit", "Application", ...).
  std::string Kind;
  // The parent's path; empty for an object read at its own path.
  std::string Parent;
  // The addresses it may hold; none where the list is empty or holds an empty one, unless any
  // address will do (an object the model knows no address of: a project, an interface).
  std::vector<std::string> Addresses;
  bool AnyAddress = false;
  // A path below the object ("TagName", "Interface/InterfaceType") the gateway must lack.
  std::string Lacks;
  // An object the gateway names by its path, not by an OID (a project, by its name): the
  // gateway must hold an object of the kind there.
  std::string Path;
  // Of an object this program added: what it wrote to it, each path once with its last
  // value, up to the write a lost link cut. Another program's object given the same number
  // after a restart may hold the same: these values show an object not to be this program's
  // (where the gateway holds another), never that it is.
  std::vector<TWrittenValue> Written;
  // Made by an add, which gives an object nothing but its number: what it holds beyond what
  // this program wrote was written by another.
  bool HoldsOnlyWritten = false;
  // The connection of the communicator on which the gateway gave the object its number (the
  // add's answer came on it); none where that is not known (an object read, not added).
  uint32_t Connection = 0;
};

// The object as a repair held for it names it: its OID, kind, parent's path and address as
// the model holds them.
THeldObject HeldObjectOf(TQaldoObject* object);
// Notes a write to the object this program added: a path written again keeps its last value,
// and what the object held before the first write.
void NoteWritten(THeldObject& object, const std::string& path, const std::string& value,
                 bool stood, const std::string& before = {});
// The gateway refused the writes noted as not standing: it answered them, with a refusal.
void NoteRefused(THeldObject& object);

// What a held repair does, on the communicator that runs it.
using THeldRepairStep = std::function<void(TQaldoCommunicator*)>;

// A held repair that found the change it was to take back standing whole after all (another
// program took the old value meanwhile, or the gateway let the deleted object go): told as
// standing (ChangeStoodLaterMessage, the message's words what the gateway holds), and the
// project saved, since the gateway holds the change.
KEL_EXCEPTION(EQaldoChangeStoodLater, Exception)

// The repair runs once the connection stands again, and only while the gateway still holds
// the object it was held for: every held repair passes the same check. A repair of a model
// goes with the communicator's workspace; one of the gateway alone (a half object taken back)
// outlives it, for the next communicator to the same gateway (ParkHeldRepairs). A repair that
// changes the gateway's project names it (savedProject): the gateway's saved project may hold
// what the repair took off (another program saved it meanwhile), and a gateway restarted from
// it would bring that back. told: what the repair puts right, in the installer's words; every
// repair has them, since one that fails or that the program's end leaves undone is told
// (RepairFailedMessage, RepairsLeftMessage): nothing held goes without a word.
// gone: what the repair does where the gateway no longer holds the object at all (none: it is
// told as not put right).
void HoldRepair(TQaldoCommunicator* communicator, const THeldObject& object,
                const std::string& told, THeldRepairStep repair, bool gatewayOnly = false,
                const std::string& savedProject = {}, THeldRepairStep gone = {});
// A read of the model's values from the gateway that the lost connection cut, held as a repair
// of the model alone: it leaves nothing half done on the gateway, so the program's end drops
// it unsaid (the model goes with the program). told: what is read ("the TagName of the group
// \"Porch\""), for when the gateway no longer holds the object as it did
// (ReadBackFailedMessage). gone: what the read does where the gateway holds the object no more
// at all; an EQaldoObjectGone it raises is told as a write's is (ObjectGoneMessage), once for
// each kind in a run, and its object leaves the model.
void HoldReadBack(TQaldoCommunicator* communicator, const THeldObject& object,
                  const std::string& told, THeldRepairStep read, THeldRepairStep gone = {});
inline constexpr int32_t ObjectGoneMessage = 20101;
extern const char* const ObjectGoneText;
// The take-back of an object this program added and left half made. A program deletes an
// object only where it knows the object is its own: within one connection the gateway cannot
// have restarted, so an object number it gave on the connection that still stands names what
// this program made (THeldObject::Connection). Across a lost link, or after a delete the
// gateway left unanswered, a gateway restarted meanwhile from its saved project may have given
// the number to another program's object: once the connection stands again the object is read
// at its number. One the gateway no longer holds is dropped from the model and told
// (HalfObjectGoneMessage); about one it holds the installer is asked once, for every such
// object of the reconnect, whether to delete them (HalfObjectsFoundMessage), each with what
// the gateway holds at the moment of asking beside what this program wrote
// (THeldObject::Written). Until he answers, the model does not hold it: Yes deletes each that
// still holds what he was shown (one another program changed meanwhile is asked about again),
// No (the default) puts each into the model as the gateway holds it then (IsHalfObject).
void HoldTakeBack(TQaldoCommunicator* communicator, const THeldObject& object,
                  const std::string& savedProject, const std::string& told);
// Takes the object off the gateway by its OID at once where the connection that gave its
// number still stands; else, or where the connection is lost or the gateway leaves the delete
// unanswered, holds the take-back (HoldTakeBack) and answers true. A refusal passes on.
bool TakeBackNowOrHold(TQaldoCommunicator* communicator, const THeldObject& object,
                       const std::string& savedProject, const std::string& told);
// The program's model takes in a half object the installer kept, from the XML the gateway gives
// at its number as he answered, below its owner where the model holds that: whoever shows the
// owner's list shows it. Without one the object is only named in the question.
using THalfObjectShower =
    std::function<void(TQaldoCommunicator*, const THeldObject&, const std::string& xml)>;
void SetHalfObjectShower(THalfObjectShower shower);
// The question on the half objects a run of the held repairs found is asked through the
// program's runner, which asks at once where the installer can answer it knowingly and else
// puts it off until no dialog or work waits; without one, at once. A run as the program closes
// asks at once (EndHeldRepairs): no later place comes.
void SetHalfObjectQuestionRunner(std::function<void(std::function<void()>)> runner);
// Asks the installer about the half objects found on the connection that stands, if any still
// wait, each read again first; those found on an earlier one are read again by the next run.
void AskAboutHalfObjects(TQaldoCommunicator* communicator);
// Whether the object is a half object: one the installer kept on the question, or one the
// gateway holds without its address, or an application or network it holds without its name,
// which an add cut after the gateway made it leaves whichever program made it, and which this
// program may read as any other. Nothing the program makes on its own (an expansion's standard
// set) is built on it.
bool IsHalfObject(TQaldoObject* object);
// Whether the gateway holds the object without its address (an add cut before its address was
// written): it reads as 255 but stands at no number. A half object that holds its address
// stands at it: another object made at that number would be a second one.
bool HeldWithoutAddress(TQaldoObject* object);
inline constexpr int32_t HalfObjectsFoundMessage = 20104;
inline constexpr int32_t HalfObjectGoneMessage = 20105;
// What a held repair leaves for the model (an object the gateway let go taken out of it) runs
// through the program's runner, which puts it off until no work or question of the installer
// uses the model, and no dialog edits an object of the branch the step frees; without one, at
// once (THeldModelStep).
// A model step's own free of an object the gateway let go: the nearest gateway object above
// it (a unit's network, a level's group) is told it changed, so that whatever shows what that
// owner holds (the bus units' "Exists in Database") shows it without the object.
void FreeGoneObject(TKeshObject* gone);
void SetHeldRepairModelStepRunner(std::function<void(THeldModelStep)> runner);
void RunHeldRepairModelStep(THeldModelStep step);
// The one way a step of the gateway client acts on the model: it finds the database object
// under the OID afresh when it runs, and nothing once the gateway's workspace has started to
// go, so it never acts on an object the model has freed however long it waits; act runs only on
// an object found. frees: the step takes that object out of the model (a dialog that edits its
// branch holds it back). Whether it may outlive its road is the caller's to say.
THeldModelStep ModelStepOn(TKeshWorkSpace* space, const std::string& oid, bool frees,
                           std::function<void(TQaldoObject*)> act);
// Hands the step to the program's runner, which puts it off until the road under way has ended,
// and answers none. Without a runner nothing puts it off: the step is answered for whoever
// ends the road to run.
THeldModelStep PutOffHeldRepairModelStep(THeldModelStep step);
// Runs the held repairs in order, those a communicator to the same gateway parked first; one
// the connection fails or the gateway leaves unanswered stays held with those after it; one
// whose object check or own read tells nothing (refused, unreadable) stays held alone, and the
// rest run; one the gateway refuses, or whose object the gateway no longer holds as it did, is
// dropped and told (RepairFailedMessage; a read-back, which puts nothing right on the gateway,
// ReadBackFailedMessage). Each project a repair that ran changed is then saved on
// the gateway, once; a save the connection fails is held for the next run, one the gateway
// refuses is told (RepairsNotSavedMessage).
void RunHeldRepairs(TQaldoCommunicator* communicator);
// While one stands, the installer's values are in the model and their save is not answered
// yet: RunHeldRepairs runs nothing (a connection found again under the save among it), and what
// is held waits for the next action of the installer's (HasUnansweredRepairs).
class THeldRepairsWait {
 public:
  THeldRepairsWait();
  ~THeldRepairsWait();
  THeldRepairsWait(const THeldRepairsWait&) = delete;
  THeldRepairsWait& operator=(const THeldRepairsWait&) = delete;
};
// While one stands, the installer's values for the objects named (by OID) may stand in the
// model unsaved: a dialog that puts them in as they are typed holds one from its read to its
// close. RunHeldRepairs keeps every repair of those objects held, runs the others, and the
// kept ones take no action's try meanwhile; once it goes they wait for the next action of the
// installer's, which the dialog's own OK or close is.
class THeldRepairsWaitFor {
 public:
  explicit THeldRepairsWaitFor(std::vector<std::string> oids);
  ~THeldRepairsWaitFor();
  THeldRepairsWaitFor(const THeldRepairsWaitFor&) = delete;
  THeldRepairsWaitFor& operator=(const THeldRepairsWaitFor&) = delete;

 private:
  std::vector<std::string> Oids;
};
// Tells that a value of an object could not be read back from the gateway, which cannot be
// reached: told, what the value is ("the Application of the unit \"PHONE\""); why, a sentence.
void TellNotReadBack(const std::string& told, const std::string& why);
inline constexpr int32_t RepairsNotSavedMessage = 20084;
inline constexpr int32_t RepairFailedMessage = 20085;
inline constexpr int32_t RepairsLeftMessage = 20086;
inline constexpr int32_t ChangeStoodLaterMessage = 20088;
inline constexpr int32_t ReadBackFailedMessage = 20096;
bool HasHeldRepairs(TQaldoCommunicator* communicator);
// Whether a held repair waits on a gateway that left it unanswered while the connection stood:
// it need not wait for a reconnect, and is tried again once in each of the installer's actions.
bool HasUnansweredRepairs(TQaldoCommunicator* communicator);
// The program ends: the communicator's held repairs, those parked for its gateway among them,
// are tried once more, the half objects found asked about, and what stays undone on the gateway
// is told (RepairsLeftMessage), with
// what stays parked for any other gateway, since nothing runs it later; the held read-backs go
// unsaid. What was told is forgotten. Without a communicator, only the parked repairs are told.
void EndHeldRepairs(TQaldoCommunicator* communicator);
// A read whose answer tells nothing of what the gateway holds: refused, or answered with what
// does not parse.
KEL_EXCEPTION(EQaldoNothingTold, EQaldoCommandError)
// The gateway answered that the object a write or a delete addressed is not there: another
// program deleted it. Nothing was written. Kind: the object's, in the installer's words
// ("group"). Deleting: the answer came to a delete, which stands. A write's message says so in
// the installer's words, with the gateway's answer, for every road that tells it as its own
// failure; the object already left the model where the answer came, put off until the road has
// ended (PutOffHeldRepairModelStep). Leaves: what lets it go where nothing puts that off, run
// where the failure is told (none: put off already, no object of the model is known under
// that path, or the road that deletes it lets it go itself).
class EQaldoObjectGone : public EQaldoCommandError {
  KEL_CLASS(EQaldoObjectGone, EQaldoCommandError)
 public:
  EQaldoObjectGone() = default;
  EQaldoObjectGone(std::string message, std::string kind, bool deleting, THeldModelStep leaves)
      : EQaldoCommandError(std::move(message)),
        Kind(std::move(kind)),
        Deleting(deleting),
        Leaves(std::move(leaves)) {}
  std::string Kind;
  bool Deleting = false;
  // The answer came to a read: nothing was asked to change, so nothing is told as unsaved.
  bool Reading = false;
  // What went is above the object the command named (its network, for a unit): a delete of it
  // stands, but nothing that was to follow it in that owner can.
  bool OwnerGone = false;
  THeldModelStep Leaves;
};
// A failure that leaves unknown what the gateway holds: the connection gone or no answer in
// time (it may or may not have taken the command), or a read that told nothing.
bool IsUnknownOutcome(const std::exception& failure);
// The communicator goes: its repairs of a model with it, those of the gateway alone wait for
// the next communicator to the same gateway that runs the held repairs. A gateway is named as
// the installer configured it, its host as given and its port, with TLS or without; the same
// gateway under another name of its machine ("localhost" for "127.0.0.1") takes them too, the
// names looked up only then.
void ParkHeldRepairs(TQaldoCommunicator* communicator);
// What the gateway answered of the object: held as described, held otherwise (another program
// readdressed it, or completed a half object), or held no more at all (none under its OID below
// the parent, or a parent the gateway does not know). A read the gateway refused or answered
// with what does not parse tells nothing: it throws (EQaldoNothingTold), and a lost connection
// or a silence passes.
enum class THeldObjectFinding { Holds, HoldsOtherwise, HoldsNone };
// The one answer to whether the gateway still holds what a read asks for (an object, a value
// of it): runs the read, true where the gateway answered with it, false only where it answered
// that the place is empty (a 401 line: no such object, or no such value). Whatever lets an
// object go on a read's word asks here, so that a refusal or a silence never reads as gone: a
// refusal, or a final line that is no answer of what is held, throws EQaldoNothingTold; a lost
// connection or a silence passes.
bool ReadFindsHeld(TQaldoCommand& read);
THeldObjectFinding FindHeldObject(TQaldoCommunicator* communicator, const THeldObject& object);
// Whether the gateway holds the object as described; a read that tells nothing holds nothing.
// A lost connection passes.
bool GatewayHoldsObject(TQaldoCommunicator* communicator, const THeldObject& object);
// A failure that says the connection to the gateway is gone (a closed socket, a socket error).
bool IsConnectionLoss(const std::exception& failure);
