#include "installation/entity/TSaveRoad.h"

#include <exception>
#include <string>
#include <vector>

#include "installation/entity/TZarnInstallation.h"
#include "kel_common/Kel_TextLines.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/QaldoHeldRepairs.h"

namespace {

// A save of a road that has not answered yet, the project's debt as it stood before it.
struct TSaveUnderWay {
  const TProject* Project;
  bool OwedBefore;
  TSaveUnderWay* Outer;
};
thread_local TSaveUnderWay* SavesUnderWay = nullptr;

}  // namespace

TSaveRoad::TSaveRoad(bool database, TProject* project) : Database(database), Project(project) {}

void TSaveRoad::Save(const std::function<void()>& save) {
  TSaveUnderWay underWay{Project, Project && Project->SaveOwed, SavesUnderWay};
  SavesUnderWay = &underWay;
  // From here the gateway may hold what its project file has not taken: a project save is
  // owed until one goes through.
  if (Project) Project->SaveOwed = true;
  try {
    save();
  } catch (const EQaldoUnitSavedThenFailed&) {
    SavesUnderWay = underWay.Outer;
    HasStood = true;
    throw;
  } catch (const std::exception& e) {
    SavesUnderWay = underWay.Outer;
    // A save refused left the gateway as it was; one the link cut may have been taken.
    if (Project && !IsConnectionLoss(e)) Project->SaveOwed = underWay.OwedBefore;
    throw;
  } catch (...) {
    SavesUnderWay = underWay.Outer;
    throw;
  }
  SavesUnderWay = underWay.Outer;
  HasStood = true;
}

bool ProjectSaveOwedForWhatStood(const TProject* project) {
  if (!project) return false;
  // The outermost save under way knows what the project owed before any of them.
  const TSaveUnderWay* outermost = nullptr;
  for (const TSaveUnderWay* save = SavesUnderWay; save; save = save->Outer)
    if (save->Project == project) outermost = save;
  return outermost ? outermost->OwedBefore : project->SaveOwed;
}

void TSaveRoad::SaveStood() {
  if (Project) Project->SaveOwed = true;
  HasStood = true;
}

void TSaveRoad::Run(const std::function<void()>& steps, const std::string& undone) {
  try {
    steps();
  } catch (const EQaldoUnitSavedThenFailed&) {
    throw;
  } catch (const EQaldoHalfObjectTold&) {
    throw;
  } catch (const std::exception& e) {
    if (!HasStood) throw;
    const std::string failure = undone.empty() ? e.what() : undone + ": " + e.what();
    throw EQaldoUnitSavedThenFailed(
        SavedThenFailedText(Database, failure, Project && Project->SaveOwed));
  }
}

void TSaveRoad::SaveValues(const std::vector<TValue>& values) {
  std::vector<std::string> stood;
  for (size_t i = 0; i < values.size(); ++i) {
    try {
      Save(values[i].Write);
    } catch (const EQaldoUnitSavedThenFailed&) {
      throw;
    } catch (const EQaldoHalfObjectTold&) {
      throw;
    } catch (const std::exception& e) {
      if (stood.empty()) throw;
      std::vector<std::string> names, captions;
      for (size_t j = i; j < values.size(); ++j) {
        names.push_back(values[j].Name);
        captions.push_back(values[j].Caption);
      }
      throw EQaldoChangeStoodInPart(
          SavedInPartText(Database, stood, captions, e.what(), IsConnectionLoss(e),
                          Project && Project->SaveOwed),
          names);
    }
    stood.push_back(values[i].Caption);
  }
}

namespace {

const char* const ProjectLostText =
    "\r\n\r\nThe project was not saved on the gateway: the new values live in the gateway's "
    "memory only. Save again once the gateway can be reached.";

std::string SavedBy(bool database) { return database ? "The project database" : "The unit"; }

}  // namespace

std::string ProjectNotSavedText() { return ProjectLostText; }

std::string SavedInPartText(bool database, const std::vector<std::string>& stood,
                            const std::vector<std::string>& notStood, const std::string& failure,
                            bool lost, bool projectLost) {
  const std::string rest = "the new " + JoinTextLines(notStood, ", ");
  std::string text = SavedBy(database) + " has saved the new " + JoinTextLines(stood, ", ") + ". ";
  if (lost)
    text += "The connection was lost before it saved " + rest + ": " + failure +
            ". What the gateway holds is read back once it can be reached.";
  else
    text += "It did not save " + rest + ": " + failure;
  if (projectLost) text += ProjectLostText;
  return text;
}

std::string SavedThenFailedText(bool database, const std::string& failure, bool projectLost) {
  std::string text =
      SavedBy(database) + " has saved the new values. What follows the save failed: " + failure;
  if (projectLost) text += ProjectLostText;
  return text;
}
