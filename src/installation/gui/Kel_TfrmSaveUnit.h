// Where a unit dialog saves: to the physical unit, to the project database or both, and for
// the unit whether all parameters or only the changed ones.
#pragma once

#include <functional>

#include "installation/gui/Kel_TfrmHint.h"

class QCheckBox;
class QPushButton;
class QRadioButton;

class TfrmSaveUnit : public TfrmHint {
  Q_OBJECT
 public:
  explicit TfrmSaveUnit(QWidget* parent = nullptr);

  QLabel* lblTitle;
  QLabel* imgGraphic;
  QCheckBox* chkUnit;
  QCheckBox* chkDatabase;
  QRadioButton* rbSaveChangesOnly;
  QRadioButton* rbSaveEntireUnit;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;
  bool ChangesOnlyOffered = false;
  // Asked at OK; false keeps the form open. None: OK closes it.
  std::function<bool()> OnConfirm;

  void chkAnyOptionClick();
  void SetChangesOnlyOption(bool offered);

 protected:
  void showEvent(QShowEvent* event) override;
};
