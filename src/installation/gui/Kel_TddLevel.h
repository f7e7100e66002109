// Adds a level to a group or edits one. The caller makes the new level (add mode) or passes
// an existing one (edit mode); on OK the director writes the value and name into it and, in
// edit mode only, saves it. Captions and messages use the application's own word for a level.
#pragma once

#include <cstdint>
#include <string>

#include "shell/Kel_TDialogDirector.h"

class QWidget;
class TLevel;
class TZarnGroup;
class TfrmLevelAssign;

class TddLevel : public TddFoundationObject {
  KEL_CLASS(TddLevel, TddFoundationObject)
 public:
  QWidget* Host = nullptr;  // the form's parent; none: a top-level dialog
  bool AddMode = true;
  TLevel* Level = nullptr;      // not owned
  TZarnGroup* Group = nullptr;  // receives a new level
  std::string Noun;
  // Replaces the standard second heading; empty: standard.
  std::string LongDescription;
  // The name the form showed when it was loaded.
  std::string ShownName;

  void CreateForm() override;
  void BindControls() override;
  void LoadForm() override;
  // The selected value; 0 when none is selected.
  int32_t SelectedValue() const;
  // An empty name, or one that starts with the noun in any case, takes the selected value.
  void NameFollows();
  void OkClick();
  int HelpTopic();
  TfrmLevelAssign* LevelForm() const;

 private:
  TZarnGroup* OwnerGroup();
};
