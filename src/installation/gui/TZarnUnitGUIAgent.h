// Opens a unit's programming dialog from wherever the browser shows the unit indirectly: a
// log row's originating unit, a group's last unit or a unit that uses a group.
#pragma once

#include <cstdint>

#include "kel_common/Kel_TBaseObject.h"

class TZarnUnit;

class TZarnUnitGUIAgent : public TObject {
  KEL_CLASS(TZarnUnitGUIAgent, TObject)
 public:
  // Whether a dialog is open for the unit afterwards: an open one comes to the front, else the
  // dialog its type registered opens modeless. Without one the user is told why, and told
  // says so.
  static bool OpenUnitEditor(TZarnUnit* unit);
  static bool OpenUnitEditor(TZarnUnit* unit, bool& told);
  // The unit's dialog; without a unit the missing message, and 2064 when it cannot open and
  // the user has not been told why. Answers whether the dialog is open.
  static bool OpenUnitEditorOrTell(TZarnUnit* unit, int32_t missingMessage);
};
