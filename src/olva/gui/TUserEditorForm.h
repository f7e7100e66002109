// The page of the "Users" node: the unit's dial-in users with their IDs, passcodes and
// profiles.
#pragma once

#include "olva/gui/TOlvaPage.h"

class QAction;
class QPushButton;
class TAdvStringGrid;
class TKeshComboBox;
class TKeshEdit;
class TKeshExpressionLink;
class TKeshTMSGridController;
class TdornFirmwareUser;

inline constexpr int MaxUsers = 8;

class TUserEditorForm : public TOlvaPage {
  Q_OBJECT
 public:
  TUserEditorForm(const TOlvaPageLinks& links, QWidget* parent = nullptr);

  TdornFirmwareUser* SelectedUser() const;

  TKeshExpressionLink* UsersLink;
  TKeshTMSGridController* UserGridController;
  TAdvStringGrid* UserGrid;
  QAction* aAdd;
  QAction* aDelete;
  QPushButton* btnAdd;
  QPushButton* btnDelete;
  TKeshEdit* NameEdit;
  TKeshEdit* IDEdit;
  TKeshEdit* PasscodeEdit;
  TKeshComboBox* ProfileComboBox;
};

void InitialiseUserEditorForm();
