// The add and edit micro buttons beside a combo box bound to a group reference, with Group On
// and Group Off in the combo's popup menu.
#pragma once

#include <functional>

#include "installation/gui/Kel_TcdComboMicroButtons.h"

class TZarnApplication;
class TZarnGroup;

class TcdGroupComboMicroButtons : public TcdComboMicroButtons {
  Q_OBJECT
 public:
  // The application receives added groups; none: the owner of the combo's group list.
  explicit TcdGroupComboMicroButtons(TKeshComboBox* combo, TZarnApplication* application = nullptr);

  TZarnApplication* Application = nullptr;  // not owned
  // May change whether a button (1 add, 2 edit) is offered.
  std::function<void(TcdGroupComboMicroButtons* Sender, int button, bool& available)>
      OnButtonAvailable;

  // The given application, else the owner of the combo's list when it is a group list.
  TZarnApplication* GetApplication() const;
  // The group the combo's reference holds; none.
  TZarnGroup* GetGroup() const;

  bool DoAdd() override;
  bool DoEdit() override;
  bool ButtonAvailable(int button) override;

  void GroupOn();
  void GroupOff();
};
