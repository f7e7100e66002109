#include "installation/entity/TSaveRoad.h"

#include <exception>

#include "installation/entity/TZarnInstallation.h"
#include "qaldo/QaldoExceptions.h"

TSaveRoad::TSaveRoad(bool database, TProject* project) : Database(database), Project(project) {}

void TSaveRoad::Save(const std::function<void()>& save) {
  // From here the gateway may hold what its project file has not taken: a project save is
  // owed until one goes through.
  if (Project) Project->SaveOwed = true;
  try {
    save();
  } catch (const EQaldoUnitSavedThenFailed&) {
    HasStood = true;
    throw;
  }
  HasStood = true;
}

void TSaveRoad::SaveStood() {
  if (Project) Project->SaveOwed = true;
  HasStood = true;
}

void TSaveRoad::Run(const std::function<void()>& steps) {
  try {
    steps();
  } catch (const EQaldoUnitSavedThenFailed&) {
    throw;
  } catch (const std::exception& e) {
    if (!HasStood) throw;
    throw EQaldoUnitSavedThenFailed(
        SavedThenFailedText(Database, e.what(), Project && Project->SaveOwed));
  }
}

std::string SavedThenFailedText(bool database, const std::string& failure, bool projectLost) {
  std::string text = std::string(database ? "The project database" : "The unit") +
                     " has saved the new values. What follows the save failed: " + failure;
  if (projectLost)
    text +=
        "\r\n\r\nThe project was not saved on the gateway: the new values live in the "
        "gateway's memory only. Save again once the gateway can be reached.";
  return text;
}
