// One road that saves to the gateway: the steps before its save, the save itself (the unit or
// the project database answers it), and the steps after it, cleanups among them. Once the
// save stood, a failure of any later step is told as EQaldoUnitSavedThenFailed, in words that
// say what was saved and, when the project's own save never went through, that the project
// was not saved on the gateway: a road never reads as a save that did not happen. Every road
// that saves a unit's programming runs so.
//
// Each save of a road is one change the gateway takes or refuses whole: one command that
// changes it, or an add that is whole or taken back, or a unit's save whose later steps fail as
// EQaldoUnitSavedThenFailed. A change of several commands is several saves (SaveValues, one
// value a command), so that whatever stood of it is told and owes the project's save.
//
// Roads run inside each other (a bridge added by an edit of its network): whatever fails on an
// inner one is told with what stood on every road under way, outermost first.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kel_common/Kel_Exception.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/QaldoHeldRepairs.h"

class TProject;
class TQaldoCommunicator;

// A save that stood whose following step failed, as a road tells it. Told says what stood and
// what failed after it, without the project's debt: a command that saves the project after
// more objects tells that as it went. Lost: the step lost the connection, so nothing more
// reaches the gateway. Failure: what failed after the save, in words.
class ERoadSavedThenFailed : public EQaldoUnitSavedThenFailed {
  KEL_CLASS(ERoadSavedThenFailed, EQaldoUnitSavedThenFailed)
 public:
  ERoadSavedThenFailed() = default;
  ERoadSavedThenFailed(std::string message, std::string told, bool lost, std::string failure = {})
      : EQaldoUnitSavedThenFailed(std::move(message)),
        Told(std::move(told)),
        Lost(lost),
        Failure(std::move(failure)) {}
  std::string Told;
  bool Lost = false;
  std::string Failure;
};

// A change the gateway did not take whole, taken back (or held to be once the gateway answers),
// told with what the gateway holds; nothing of it stood. Lost: the connection was lost at it.
class EChangeTakenBack : public Exception {
  KEL_CLASS(EChangeTakenBack, Exception)
 public:
  EChangeTakenBack() = default;
  EChangeTakenBack(std::string message, bool lost) : Exception(std::move(message)), Lost(lost) {}
  bool Lost = false;
};

class TSaveRoad {
 public:
  // database: the save is the project database's, else the unit's. The project is the one
  // whose save follows the road's (none: no project save is owed).
  TSaveRoad(bool database, TProject* project);
  // subject: who saved, in the installer's words ("The gateway").
  TSaveRoad(std::string subject, TProject* project);
  TSaveRoad(const char* subject, TProject* project) : TSaveRoad(std::string(subject), project) {}
  ~TSaveRoad();
  TSaveRoad(const TSaveRoad&) = delete;
  TSaveRoad& operator=(const TSaveRoad&) = delete;

  // Runs the save itself. It stood when it returns, or when it raises
  // EQaldoUnitSavedThenFailed (saved, and a step inside it failed); one that sent no command and
  // left a write alone as the installer left it changed nothing, and did not stand. caption: what it saves, in
  // the installer's words (none: "values"); a road inside the save that failed after its own
  // save is told with the caption in place of its own words for what it saved.
  void Save(const std::function<void()>& save, const std::string& caption = {});
  // A save that stood already, outside this road.
  void SaveStood(const std::string& caption = {});
  // Runs steps of the road; after a save that stood their failure passes on as
  // ERoadSavedThenFailed, before it unchanged. undone: what the steps leave undone when they
  // fail, told before the failure. A failure told already (EQaldoHalfObjectTold) passes on as
  // it is; a half object a run over several objects has noted and not told yet is a failure
  // after the save like any other.
  void Run(const std::function<void()>& steps, const std::string& undone = {});
  // One value of a change written on its own: its attribute's name, its caption in the
  // installer's words, and its write.
  struct TValue {
    std::string Name;
    std::string Caption;
    std::function<void()> Write;
  };
  // Saves a change value by value, each write a save. Once one stood (on this road), a refusal
  // or a lost connection at a later one raises EQaldoChangeStoodInPart, telling what stood and
  // what not.
  void SaveValues(const std::vector<TValue>& values);
  // A change the gateway makes on its running side first and in its project database after
  // (a network's new number: the running network renamed, then the database's network).
  struct TTwoSided {
    TQaldoCommunicator* Communicator = nullptr;
    // The running side's command, then the database's writes, in order.
    TValue Running;
    std::vector<TValue> Database;
    // Puts both sides back as they were before the change, reading first what each side holds
    // and putting back only what holds the change: true where it could not, and made the
    // change whole on both sides instead. It raises where it could do neither.
    std::function<bool(TQaldoCommunicator*)> TakeBack;
    // What the take-back is for, should it wait for the link to stand again.
    THeldObject Object;
    std::string SavedProject;
    // The installer's words before a command's caption where the change is told as not
    // taken ("the new ").
    std::string Lead;
    // The installer's words for what each side holds: both as before the change, both with
    // the change, and both as far as the change may have gone (a take-back refused).
    std::string AsWas;
    std::string Whole;
    std::string Apart;
    // The model takes the change: once every write of both sides stood, and never before.
    std::function<void()> Stood;
    // The model reads again what a take-back left of what the road changed in it.
    std::function<void()> ReadBack;
    // The model takes the change a take-back that waited for the gateway made whole: it finds
    // its objects anew, since they may have gone meanwhile.
    std::function<void()> StoodLater;
    // Where a take-back that waited finds the object gone from the gateway, what brings both
    // sides to agree that the change stands (none: told as not put right).
    std::function<void(TQaldoCommunicator*)> Gone;
  };
  // Saves such a change so that both sides agree wherever the road stops: a command whose
  // outcome is unknown (its link lost, its gateway silent), or a database write the gateway
  // refuses, has the change taken back on both sides, at once where the gateway answers, else
  // once it answers again, and the failure is told with what each side holds. The model keeps
  // what it held, unless the take-back made the change whole: then the road goes on as if it
  // had stood. A running side's command the gateway refuses changed nothing, and passes on.
  void SaveOnBothSides(const TTwoSided& change);
  bool Stood() const { return HasStood; }

 private:
  friend std::string WhatStoodText();
  std::string Subject;
  TProject* Project;
  bool HasStood = false;
  // What stood, in the installer's words; a save told by none is "values".
  std::vector<std::string> StoodCaptions;
  TSaveRoad* Outer;
};

// What stood on the roads under way, in the installer's words ("The project database has saved
// the new Network Name."); empty where nothing did.
std::string WhatStoodText();

// Whether the project's own save on the gateway is owed for a save that stood: a save still
// under way on a road of the project owes nothing yet.
bool ProjectSaveOwedForWhatStood(const TProject* project);
// The installer's words for a project whose own save on the gateway never went through.
std::string ProjectNotSavedText();
// The installer's words for a save that stood whose following step failed; projectLost: the
// project's own save on the gateway never went through.
std::string SavedThenFailedText(bool database, const std::string& failure, bool projectLost);
// The installer's words for a change of which what stood on the roads under way stood and the
// values named did not; lost: the connection was lost at the first that did not.
std::string NotStoodText(const std::vector<std::string>& notStood, const std::string& failure,
                         bool lost, bool projectLost);
