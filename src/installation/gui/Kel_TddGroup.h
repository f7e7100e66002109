// Adds a group to a bus application or edits one. The caller makes the new group (add mode)
// or passes an existing one (edit mode); on OK the director writes the address and name into
// it and, in edit mode only, saves it. Captions and messages use the application's own word
// for a group.
#pragma once

#include <cstdint>
#include <string>

#include "shell/Kel_TDialogDirector.h"

class QWidget;
class TZarnApplication;
class TZarnGroup;
class TfrmGroupAssign;

class TddGroup : public TddFoundationObject {
  KEL_CLASS(TddGroup, TddFoundationObject)
 public:
  QWidget* Host = nullptr;  // the form's parent; none: a top-level dialog
  bool AddMode = true;
  TZarnGroup* Group = nullptr;              // not owned
  TZarnApplication* Application = nullptr;  // receives a new group; none: the group's own
  std::string Noun;
  // Replaces the standard second heading; empty: standard.
  std::string LongDescription;
  // The name the form showed when it was loaded.
  std::string ShownName;

  void CreateForm() override;
  void BindControls() override;
  void LoadForm() override;
  // The number of the selected address; 0 when none is selected.
  int32_t SelectedValue() const;
  // A name that starts with exactly "Group" takes the selected number.
  void NameFollows();
  void OkClick();
  int HelpTopic();
  TfrmGroupAssign* GroupForm() const;

 private:
  TZarnApplication* OwnerApplication();
};
