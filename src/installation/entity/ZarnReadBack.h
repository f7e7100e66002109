// What the gateway's database holds, read back into the model where a change of this program
// met another program's work: the model shows what the gateway holds.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

class TNetworkInterface;
class TProject;
class TQaldoAgent;
class TQaldoObject;

// The object the gateway holds at the address below the owner's path (a network's unit or
// application, an application's group, a group's level, a project's network), read into the
// owner's list of its kind as a new object of the model, unless the owner holds one the
// gateway gave there already; that list tells its change, so whoever shows it hears of the
// object. None when the gateway holds none there. Read where an add at the address was
// refused ("Address 20 in use"): the object another program put there. An object, or one
// below it, at a number no bus can have is left out, as a project's load leaves it out: once
// the rest is in, the read fails with EQaldoUnitParameterFormatError naming each.
TQaldoObject* ReadServerObjectAt(TQaldoObject* owner, const std::string& ownerPath,
                                 const std::string& kind, int32_t address);
// As ReadServerObjectAt; where the connection is gone, the object is read once it stands
// again (QaldoHeldRepairs.h), the owner found again by its OID.
void ReadServerObjectAtOnceAnswered(TQaldoObject* owner, const std::string& ownerPath,
                                    const std::string& kind, int32_t address);
// Where the project that holds the object was read on an earlier connection than the one that
// stands, the networks, applications, groups and levels are read again: the values the gateway
// holds replace the model's, what another program added joins its owner's list, and what it
// deleted leaves the model once no road or dialog uses it. Nothing happens while the link is
// down or on the connection the project was read on. The model's reader of TQaldoObjectChange
// (SetModelReadAgain): every save of a change reads so before its values go in.
void ReadProjectAgainIfOlder(TQaldoObject* object);
// A half object a held take-back finds on the gateway after a lost link is shown in the model
// below its owner, as the gateway holds it (SetHalfObjectShower).
void InitialiseZarnReadBack();
void FinaliseZarnReadBack();
// An add refused part way whose half-made object the gateway refused to take back: which
// object stays on the gateway, in the installer's words, and what to do.
inline constexpr int32_t HalfObjectStaysMessage = 20083;
// Adds the agent's object whole below the owner's path (TQaldoAgent::AddToServerWith), the one
// road of every add of a unit, application, group, level or network. Where the gateway refuses
// its address, another program's object holds it: the model takes that one in below the owner
// (ReadServerObjectAtOnceAnswered; none without an owner), or, for an object made on demand,
// useTheirs reads it into the agent's object, true when it did. Where half of ours stays on the
// gateway, the installer is told so here, once (HalfObjectStaysMessage); the add then passes on
// as told (EAbort), unless the object became theirs. Every other refusal passes on. The answer:
// the object became the one another program holds.
bool AddWholeOrTakeInTheirs(TQaldoAgent& agent, TQaldoObject* owner, const std::string& ownerPath,
                            const std::string& kind, const std::function<void()>& identity,
                            const std::function<bool()>& useTheirs = {});
// Whether the gateway left the command unanswered (it may or may not have taken it). A road
// reads nothing back from the gateway after such a command to show what it holds: that read
// would wait out a second time-out on the silent gateway before the installer is told. What
// closes what the road opened (a session, a lock) is still sent.
bool LeftUnanswered(const std::exception& failure);
// While one stands, a network's status read that the gateway leaves unanswered ends the road
// that put it up: the silence passes on to the road, which tells it as its failure and sends
// nothing more, where elsewhere the read is told as a read of its own and the road goes on.
class TSilenceEndsRoad {
 public:
  TSilenceEndsRoad();
  ~TSilenceEndsRoad();
  TSilenceEndsRoad(const TSilenceEndsRoad&) = delete;
  TSilenceEndsRoad& operator=(const TSilenceEndsRoad&) = delete;
};
// Whether the failure of a status read ends the road under way (TSilenceEndsRoad).
bool EndsTheRoadAsSilence(const std::exception& failure);

// Makes the change to a network's interface (its type, address or log-in values) and saves the
// interface: where the gateway refuses a value or the link drops, the interface and the log-in
// values it held are read back, so that the model holds what the gateway holds (a log-in value
// the change added stands on the gateway whole or leaves the model), and the failure passes
// on. Where it stood, a log-in value the save does not carry is read back, or leaves the
// model where the gateway has none. Every change of an interface saves so.
void SaveInterfaceChange(TNetworkInterface* link, const std::function<void()>& change);
// Whether the interface's save writes the log-in value of that name: the telephone
// interface's number, user and password; no other.
bool InterfaceSaveCarries(TNetworkInterface* link, const std::string& name);

// A command over several objects the installer chose does every one it can and tells at the
// end, once, what was done and what was not. Each step's failure is its object's outcome (a
// refusal, or the half object it left, noted against that object; a failure after the object's
// save stood noted beside it as done), but for a lost connection, which ends the run wherever
// it came (at the object's save or after it): nothing more reaches the gateway, and the objects
// not reached are noted with it. The project's save is the run's last step, and its outcome is
// the run's: the end tells whether it went through. While a run is under way, the half object
// an add leaves is noted for the run's end, not told where the add meets it. An object the
// gateway answered as deleted by another program is read as every single road reads it
// (EQaldoObjectGone): it leaves the model once the run has ended, is not done, and the end
// names it as gone, a delete as done already; the rest of the run goes on, but where the network
// the run works in went: that ends the run, told once with the object that met it.
class TEachObject {
 public:
  TEachObject();
  ~TEachObject();
  TEachObject(const TEachObject&) = delete;
  TEachObject& operator=(const TEachObject&) = delete;

  // Runs the step of one object, named in the installer's words; whether it stood. The step
  // answers whether it did its object: one it left as it was, having told why, is not done.
  // A delete answered as deleted already stands, though it is named as gone, not as done.
  // After a lost connection no step runs: the object is noted as not reached.
  bool Do(const std::string& words, const std::function<bool()>& step);
  bool Lost() const { return !LostAt.empty(); }
  // Every object done, nothing failed after any, and the project's save, where one was due,
  // went through.
  bool Whole() const {
    return NotDone.empty() && ThenFailed.empty() && Gone.empty() && ProjectFailure.empty();
  }
  bool AnyDone() const { return !Done.empty(); }
  // What the run asked for stands on the gateway: every object done, or deleted already by
  // another program where the run deleted it, and the project's save went through. A road
  // that goes on after the run (a copy over what it deleted) may go on, though the run's end
  // still names what was gone.
  bool Stands() const;
  // The command tells each object's refusal in its own words as it meets it (a question, its
  // list, a row's status): the run's end need not tell them again.
  void RefusalsToldByCommand() { RefusalsTold = true; }
  // Nothing is left for the run's end to tell: whole, or not whole only by refusals the
  // command told.
  bool AllTold() const;
  // Ends the project's save batch, which saves the project when an object asked for it; a
  // failure of that save is the run's (a lost connection ends it there).
  void EndWithProjectSave(TProject* project);
  // Where the run's one object failed and no other was done (the connection lost at the first
  // object, which leaves the others untried, among it), that failure passes on (a half object
  // told as it would be for that object alone, projectLost saying whether the project's save
  // is owed): the command reports it as a command of one object does. So does a failure after
  // the one object's save that no road put in words. Nothing happens otherwise: an object
  // done is named by the run's end, however many the run holds.
  void PassOnLoneFailure(bool projectLost) const;
  // What was done and what not, in the installer's words: done names what happened to the
  // objects done ("added to the database"); projectLost: the project's save on the gateway
  // never went through, for the reason its save gave where the run tried it, else for
  // projectFailure (none where empty).
  std::string Summary(const std::string& done, bool projectLost,
                      const std::string& projectFailure = {}) const;

  // An add of the run left half an object on the gateway: noted with the installer's words
  // for it, and how to tell it for that object alone.
  void NoteHalfObject(const std::string& words, const std::function<void(bool)>& tell);

 private:
  friend std::string UntoldHalfObject();
  struct TFailure {
    std::string Words;
    std::string Reason;
    std::exception_ptr Failure;
    std::function<void(bool projectLost)> TellHalf;
    // A save that stood and what failed after it, told without the project's debt.
    bool Stood = false;
  };
  std::vector<std::string> Done;
  std::vector<TFailure> NotDone;
  // Objects done whose road failed after their save.
  std::vector<TFailure> ThenFailed;
  // Objects the gateway answered another program had deleted.
  std::vector<TFailure> Gone;
  std::string LostAt;
  std::string ProjectFailure;
  std::string PendingHalf;
  std::function<void(bool)> PendingTell;
  bool RefusalsTold = false;
  // The gateway answered that the run's network is gone: no step runs after it.
  bool NetworkGone = false;
  TEachObject* Outer = nullptr;
};
// Whether a failure of one object's step ends a run over several objects: the connection lost,
// before the object's save, at it (its outcome unknown) or at a step after it stood. Every
// other failure is that object's own.
bool EndsTheRun(const std::exception& failure);
// Whether a failure is the gateway's or the unit's refusal of one object (a command, a unit's
// programming session or its save refused, the object changed meanwhile, or a save that stood
// and a step after it that failed), which leaves every other object of a run to go on. A lost
// connection is none, nor is a fault of this program.
bool IsRefusalOfItsObject(const std::exception& failure);
// Whether a run over several objects is under way: what fails in it is told at its end.
bool EachObjectRunUnderWay();
// The half object the run under way has noted and not told yet, in the installer's words
// naming it; empty where there is none.
std::string UntoldHalfObject();
// Runs the step of one object as a part of the command over several objects under way
// (TEachObject::Do), whether it stood; with none under way the step runs alone and its
// failure passes on.
bool DoEachObject(const std::string& words, const std::function<void()>& step);
