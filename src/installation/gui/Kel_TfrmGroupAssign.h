// The form that adds a group to a bus application or edits one: its address, its name, and
// in edit mode buttons that switch the group on and off at once. The lists of the group's
// inputs and outputs are kept off the visible area and disabled.
#pragma once

#include "installation/gui/Kel_TfrmHint.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class TfrmGroupAssign : public TfrmHint {
  Q_OBJECT
 public:
  explicit TfrmGroupAssign(QWidget* parent = nullptr);

  QLabel* lblHeading1;
  QLabel* lblHeading2;
  QLabel* imgGraphic;
  QLabel* lblAddress;
  QComboBox* cmbGroupAddress;
  QLineEdit* edtGroupAddress;
  QLabel* lblDescription;
  QLineEdit* edtGroupName;
  QPushButton* btnGroupOn;
  QPushButton* btnGroupOff;
  QLabel* lblInputs;
  QTreeWidget* lsvInputs;
  QPushButton* btnAddInput;
  QPushButton* btnRemoveInput;
  QLabel* lblOutputs;
  QTreeWidget* lsvOutputs;
  QPushButton* btnAddOutput;
  QPushButton* btnRemoveOutput;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;

 private:
  void ChooseInput();
};
