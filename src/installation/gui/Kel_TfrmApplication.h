// The form that adds a bus application to a network or edits one: its number, tag name and
// description. Its director fills and checks it.
#pragma once

#include "installation/gui/Kel_TfrmHint.h"

class QComboBox;
class QLineEdit;
class QPushButton;

class TfrmApplication : public TfrmHint {
  Q_OBJECT
 public:
  explicit TfrmApplication(QWidget* parent = nullptr);

  QLabel* lblDescription2;
  QLabel* lblLongDescription;
  QLabel* imgGraphic;
  QLabel* lblApplication;
  QComboBox* cmbApplication;
  QLabel* lblName;
  QLineEdit* edtName;
  QLabel* lblDescription;
  QLineEdit* edtDescription;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;
};
