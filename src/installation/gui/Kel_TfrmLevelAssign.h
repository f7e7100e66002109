// The form that adds a level to a group or edits one: its value and its name.
#pragma once

#include "installation/gui/Kel_TfrmHint.h"

class QComboBox;
class QLineEdit;
class QPushButton;

class TfrmLevelAssign : public TfrmHint {
  Q_OBJECT
 public:
  explicit TfrmLevelAssign(QWidget* parent = nullptr);

  QLabel* lblHeading1;
  QLabel* lblHeading2;
  QLabel* imgGraphic;
  QLabel* lblLevel;
  QComboBox* cmbLevelAddress;
  QLabel* lblName;
  QLineEdit* edtName;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;

 protected:
  void showEvent(QShowEvent* event) override;
};
