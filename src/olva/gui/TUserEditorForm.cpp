/*
 * Shows the unit's users in a grid, together with fields for the selected one. The grid, the
 * fields and the actions share UsersLink, whose current item is the selected user, so a change of
 * that item changes what the fields edit and what Delete removes. A value change on the link calls
 * UpdateActions, so that Add and Delete can follow the new state.
 */
#include "olva/gui/TUserEditorForm.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "olva/gui/OlvaEditFilters.h"
#include "olva/gui/PageControls.h"
#include "olva/gui/TEditorPageRegistry.h"
#include "keshgui/Kel_TAdvStringGrid.h"
#include "keshgui/Kel_TKeshComboBox.h"
#include "keshgui/Kel_TKeshEdit.h"
#include "keshgui/Kel_TKeshTMSGridController.h"
#include "keshxml/Kel_TKeshExpressionLink.h"
#include "olva/model/TdornFirmwareUnit.h"

TUserEditorForm::TUserEditorForm(const TOlvaPageLinks& links, QWidget* parent)
    : TOlvaPage(links, parent) {
  setObjectName("UserEditorForm");
  SetHelpContext(3);
  UsersLink = Parts.MakeExpressionLink("UsersLink", links.FirmwareUnitLink, "Users");
  UsersLink->OnValueChange = [this](TObject*, TKeshElement*, const std::string&) {
    UpdateActions();
  };
  UserGrid = new TAdvStringGrid(this);
  UserGrid->setObjectName("UserGrid");
  UserGridController =
      MakeGridController(Parts, "UserGridController", UserGrid, UsersLink,
                         {{"Name", "UserName"}, {"ID", "ID"}, {"Profile", "Profile"}});
  KeepColumnSizes(UserGrid);

  // The first function tells whether the action is available, the second carries it out and relies
  // on the first having found a unit. With seven users Add is available and makes the eighth; at
  // eight it no longer is.
  aAdd = Parts.MakeAction(
      "aAdd", "Add",
      [this] {
        TdornFirmwareUnit* unit = GetFirmwareUnit();
        return unit && unit->Users->GetCount() < MaxUsers;
      },
      [this] {
        TdornFirmwareUnit* unit = GetFirmwareUnit();
        TdornFirmwareUser* user = unit->Users->AddItem();
        // Makes the new user the current item, so the fields are ready to edit it.
        UsersLink->GetHandle()->SetItemIndex(unit->Users->IndexOf(user));
      });
  aDelete = Parts.MakeAction(
      "aDelete", "Delete", [this] { return SelectedUser() != nullptr; },
      [this] {
        TdornFirmwareUnit* unit = GetFirmwareUnit();
        // Relies on the condition above: there is a selected user, and so an index to delete.
        unit->Users->Delete(unit->Users->IndexOf(SelectedUser()));
      });
  btnDelete = TFormParts::MakeActionButton(aDelete, "btnDelete", this);
  btnAdd = TFormParts::MakeActionButton(aAdd, "btnAdd", this);

  auto* details = new QWidget(this);
  NameEdit = MakeBoundEdit(details, "NameEdit", UsersLink, "UserName");
  IDEdit = MakeBoundEdit(details, "IDEdit", UsersLink, "ID");
  PasscodeEdit = MakeBoundEdit(details, "PasscodeEdit", UsersLink, "Password");
  ProfileComboBox =
      MakeBoundComboBox(details, "ProfileComboBox", UsersLink, "Profile", "Profile->EnumValues");
  // These two hold numerals, so they get the digit filter; the name does not. The lengths allowed
  // are told in the labels beside them.
  InstallDigitFilter(IDEdit);
  InstallDigitFilter(PasscodeEdit);
  auto* detailLayout = new QGridLayout(details);
  AddLabeledRow(detailLayout, 0, "Name", NameEdit);
  AddLabeledRow(detailLayout, 1, "ID", IDEdit, 0,
                new QLabel("User ID must contain between 1 and 8 numerals", details));
  AddLabeledRow(detailLayout, 2, "Passcode", PasscodeEdit, 0,
                new QLabel("Passcode must contain between 4 and 8 numerals", details));
  AddLabeledRow(detailLayout, 3, "Profile", ProfileComboBox);
  detailLayout->setColumnStretch(1, 1);

  LayOutListPage(this, UserGrid, {btnDelete, btnAdd}, details);
}

TdornFirmwareUser* TUserEditorForm::SelectedUser() const {
  // The cast gives null when the link has no element or one of another type, and that makes Delete
  // unavailable.
  return dynamic_cast<TdornFirmwareUser*>(UsersLink->GetHandle()->GetElement());
}

void InitialiseUserEditorForm() { RegisterEditorPage<TUserEditorForm>(); }
