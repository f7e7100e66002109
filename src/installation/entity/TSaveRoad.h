// One road that saves to the gateway: the steps before its save, the save itself (the unit or
// the project database answers it), and the steps after it, cleanups among them. Once the
// save stood, a failure of any later step is told as EQaldoUnitSavedThenFailed, in words that
// say what was saved and, when the project's own save never went through, that the project
// was not saved on the gateway: a road never reads as a save that did not happen. Every road
// that saves a unit's programming runs so.
#pragma once

#include <functional>
#include <string>
#include <vector>

class TProject;

class TSaveRoad {
 public:
  // database: the save is the project database's, else the unit's. The project is the one
  // whose save follows the road's (none: no project save is owed).
  TSaveRoad(bool database, TProject* project);

  // Runs the save itself. It stood when it returns, or when it raises
  // EQaldoUnitSavedThenFailed (saved, and a step inside it failed).
  void Save(const std::function<void()>& save);
  // A save that stood already, outside this road.
  void SaveStood();
  // Runs steps of the road; after a save that stood their failure passes on as
  // EQaldoUnitSavedThenFailed, before it unchanged. undone: what the steps leave undone when
  // they fail, told before the failure. A failure told already (EQaldoHalfObjectTold) passes on
  // as it is.
  void Run(const std::function<void()>& steps, const std::string& undone = {});
  // One value of a change written on its own: its attribute's name, its caption in the
  // installer's words, and its write.
  struct TValue {
    std::string Name;
    std::string Caption;
    std::function<void()> Write;
  };
  // Saves a change value by value, each write a save. Once one stood, a refusal or a lost
  // connection at a later one raises EQaldoChangeStoodInPart, telling what stood and what not.
  void SaveValues(const std::vector<TValue>& values);
  bool Stood() const { return HasStood; }

 private:
  bool Database;
  TProject* Project;
  bool HasStood = false;
};

// Whether the project's own save on the gateway is owed for a save that stood: a save still
// under way on a road of the project owes nothing yet.
bool ProjectSaveOwedForWhatStood(const TProject* project);
// The installer's words for a project whose own save on the gateway never went through.
std::string ProjectNotSavedText();
// The installer's words for a save that stood whose following step failed; projectLost: the
// project's own save on the gateway never went through.
std::string SavedThenFailedText(bool database, const std::string& failure, bool projectLost);
// The installer's words for a change of which the values named stood and the others did not;
// lost: the connection was lost at the first that did not.
std::string SavedInPartText(bool database, const std::vector<std::string>& stood,
                            const std::vector<std::string>& notStood, const std::string& failure,
                            bool lost, bool projectLost);
