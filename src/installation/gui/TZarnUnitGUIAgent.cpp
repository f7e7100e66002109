/*
 * Opens the dialog for a unit, or brings forward the one already open. The dialog class is looked
 * up first for the unit itself and then by its type code, and the application manager opens it.
 * The told flag travels back with the result, so that a caller adds its own message only where
 * none has been shown.
 */
#include "installation/gui/TZarnUnitGUIAgent.h"

#include <QDialog>

#include "installation/entity/TZarnUnit.h"
#include "installation/gui/CurrentApplicationManager.h"
#include "installation/gui/TNodeManager.h"
#include "installation/gui/TnmZarnUnit.h"
#include "kel_common/Kel_Strings.h"
#include "shell/Kel_TApplicationManager.h"
#include "shell/Kel_TDialogDirector.h"

bool TZarnUnitGUIAgent::OpenUnitEditor(TZarnUnit* unit) {
  bool told = false;
  return OpenUnitEditor(unit, told);
}

bool TZarnUnitGUIAgent::OpenUnitEditor(TZarnUnit* unit, bool& told) {
  told = false;
  if (!unit) return false;
  TApplicationManager* manager = CurrentApplicationManager();
  if (manager && manager->IsObjectEdited(unit)) {
    manager->BringDirectorToFront(unit);
    return true;
  }
  const std::string unitType = unit->GetUnitType();
  TUnitNodeManagerFactory* factory = UnitNodeManagerFactory();
  // The unit's own answer takes precedence; the type code alone decides only when that lookup
  // gives nothing.
  TClass directorClass = factory ? factory->DirectorForUnit(unitType, unit) : nullptr;
  if (!directorClass && factory) directorClass = factory->DirectorClassForType(unitType);
  if (!directorClass) {
    // A family this program has no unit dialog for is not supported here; the message of an
    // invalid unit specification would send the installer looking for a fault in the unit.
    if (UpperCase(unitType) == "ERROR")
      ShowNumberedMessage(20045);
    else
      ShowNoUnitDialog(unitType);
    // Only this path sets told; a null unit, a missing manager or EDirectorFailed returns false
    // with told still false.
    told = true;
    return false;
  }
  if (!manager) return false;
  try {
    manager->OpenDirector(unit, directorClass);
  } catch (const EDirectorFailed&) {
    return false;
  }
  return true;
}

bool TZarnUnitGUIAgent::OpenUnitEditorOrTell(TZarnUnit* unit, int32_t missingMessage) {
  if (!unit) {
    ShowNumberedMessage(missingMessage);
    return false;
  }
  bool told = false;
  if (OpenUnitEditor(unit, told)) return true;
  // For an unsupported type the user has just seen a message, so 2064 would be a second one for
  // the same failure.
  if (!told) ShowNumberedMessage(2064);
  return false;
}
