// Adds a bus application to a network or edits one. The caller makes the application
// beforehand (add mode) or passes an existing one (edit mode); on OK the director writes the
// number, name and description into it and, in edit mode only, saves it. Adding it to the
// network is the caller's task.
#pragma once

#include <cstdint>
#include <string>

#include "shell/Kel_TDialogDirector.h"

class TZarnApplication;
class TfrmApplication;

class TddApplication : public TddFoundationObject {
  KEL_CLASS(TddApplication, TddFoundationObject)
 public:
  TZarnApplication* Application = nullptr;  // not owned
  bool AddMode = true;
  // The name and description the form showed when it was loaded.
  std::string ShownName;
  std::string ShownDescription;

  void CreateForm() override;
  void BindControls() override;
  void LoadForm() override;
  // Whether add mode offers the number, by the preferences as they are now.
  bool IsNumberOffered(int32_t number);
  void OkClick();
  TfrmApplication* ApplicationForm() const;
};
