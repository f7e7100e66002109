/*
 * Gives a group combo its add and edit buttons and two menu entries that switch the selected
 * group. Nothing about the selection is cached: the combo's controllers are resolved again on each
 * call, the list controller leading to the application and the combo's own controller to the
 * selected group. The button actions and the availability check share these lookups, so they
 * follow the combo's current binding.
 */
#include "installation/gui/TcdGroupComboMicroButtons.h"

#include <QAction>
#include <QMenu>

#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/ZarnCollections.h"
#include "installation/gui/Kel_TZarnApplicationGUIAgent.h"
#include "installation/gui/Kel_TZarnGroupGUIAgent.h"
#include "keshgui/Kel_TKeshComboBox.h"
#include "keshxml/Kel_TKeshExpression.h"
#include "keshxml/Kel_TObjectAttribute.h"
#include "keshgui/ReportingApplication.h"

namespace {

// The element the controller's expression resolved.
TKeshElement* ComboElementOf(TKeshElementController* controller) {
  return controller && controller->GetKeshExpression()
             ? controller->GetKeshExpression()->GetElement()
             : nullptr;
}

}  // namespace

TcdGroupComboMicroButtons::TcdGroupComboMicroButtons(TKeshComboBox* combo,
                                                     TZarnApplication* application)
    : TcdComboMicroButtons("Group", false, combo), Application(application) {
  // The entries join the combo's own popup menu where it has one; PopupMenu is the fallback.
  QMenu* menu = ControlPopupMenu(combo);
  if (!menu) menu = PopupMenu;
  QObject::connect(menu->addAction("Group On"), &QAction::triggered, this,
                   Reporting([this] { GroupOn(); }));
  QObject::connect(menu->addAction("Group Off"), &QAction::triggered, this,
                   Reporting([this] { GroupOff(); }));
}

TZarnApplication* TcdGroupComboMicroButtons::GetApplication() const {
  // An application given to the constructor wins; otherwise it is the owner of the group manager
  // that the combo lists. A failed cast at either step gives nullptr.
  if (Application) return Application;
  auto* groups =
      Combo ? dynamic_cast<TZarnGroupManager*>(ComboElementOf(Combo->GetKeshListController()))
            : nullptr;
  return groups ? dynamic_cast<TZarnApplication*>(groups->GetOwner()) : nullptr;
}

TZarnGroup* TcdGroupComboMicroButtons::GetGroup() const {
  auto* reference =
      Combo ? dynamic_cast<TCustomObjectAttribute*>(ComboElementOf(Combo->GetKeshController()))
            : nullptr;
  return reference ? dynamic_cast<TZarnGroup*>(reference->GetObject()) : nullptr;
}

bool TcdGroupComboMicroButtons::DoAdd() {
  TZarnApplication* application = GetApplication();
  if (!application) return false;
  TZarnGroup* group = TZarnApplicationGUIAgent::AddGroupTo(application, {});
  if (!group) return false;
  // Selects the new group by writing it to the attribute behind the combo. Without such an
  // attribute the group has still been added, so the answer remains true.
  if (auto* reference =
          dynamic_cast<TCustomObjectAttribute*>(ComboElementOf(Combo->GetKeshController())))
    reference->SetObject(group);
  return true;
}

bool TcdGroupComboMicroButtons::DoEdit() {
  TZarnGroup* group = GetGroup();
  if (!group) return false;
  TOwned<TZarnGroupGUIAgent> agent(New<TZarnGroupGUIAgent>());
  agent->Group = group;
  return agent->EditGroup();
}

bool TcdGroupComboMicroButtons::ButtonAvailable(int button) {
  // Button 1 follows what DoAdd needs, an application, which must also be a group application;
  // button 2 needs a selected group that is not the unused object. Another number, such as 3,
  // starts as available.
  bool available = true;
  if (button == 1) {
    TZarnApplication* application = GetApplication();
    available = application && application->IsGroupApplication();
  } else if (button == 2) {
    TZarnGroup* group = GetGroup();
    available = group && !IsUnusedObject(group);
  }
  // The handler runs after the built-in rule, and for every button number.
  if (OnButtonAvailable) OnButtonAvailable(this, button, available);
  return available;
}

void TcdGroupComboMicroButtons::GroupOn() {
  // The level is set and saved in one call: 255 here, 0 in GroupOff. With no group selected, both
  // do nothing.
  if (TZarnGroup* group = GetGroup()) group->GetTargetLevel()->SetAndSaveNow(255);
}

void TcdGroupComboMicroButtons::GroupOff() {
  if (TZarnGroup* group = GetGroup()) group->GetTargetLevel()->SetAndSaveNow(0);
}
