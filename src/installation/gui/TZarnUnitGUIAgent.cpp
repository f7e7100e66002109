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
  if (!unit) return false;
  TApplicationManager* manager = CurrentApplicationManager();
  if (manager && manager->IsObjectEdited(unit)) {
    manager->BringDirectorToFront(unit);
    return true;
  }
  const std::string unitType = unit->GetUnitType();
  TUnitNodeManagerFactory* factory = UnitNodeManagerFactory();
  TClass directorClass = factory ? factory->DirectorForUnit(unitType, unit) : nullptr;
  if (!directorClass && factory) directorClass = factory->DirectorClassForType(unitType);
  if (!directorClass) {
    ShowNumberedMessage(UpperCase(unitType) == "ERROR" ? 20045 : 20036);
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

void TZarnUnitGUIAgent::OpenUnitEditorOrTell(TZarnUnit* unit, int32_t missingMessage) {
  if (!unit)
    ShowNumberedMessage(missingMessage);
  else if (!OpenUnitEditor(unit))
    ShowNumberedMessage(2064);
}
