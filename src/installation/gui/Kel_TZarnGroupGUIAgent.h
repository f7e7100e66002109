// Runs the edit dialog or the label explorer of one group for the browser's nodes and the
// unit dialogs. The agent owns nothing.
#pragma once

#include <string>

#include "kel_common/Kel_Class.h"

class TZarnGroup;

class TZarnGroupGUIAgent : public TObject {
  KEL_CLASS(TZarnGroupGUIAgent, TObject)
 public:
  TZarnGroup* Group = nullptr;  // not owned
  // Given to the dialog as its long description; empty: its standard text.
  std::string LongDescription;

  // True on OK.
  bool EditGroup();
  void EditLabels();
};
