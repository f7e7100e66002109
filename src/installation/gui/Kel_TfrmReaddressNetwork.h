// Picks a new number for a network among those no network of the project uses.
#pragma once

#include "installation/gui/Kel_TfrmHint.h"

class QComboBox;
class QLabel;
class QPushButton;
class TProject;

class TfrmReaddressNetwork : public TfrmHint {
  Q_OBJECT
 public:
  explicit TfrmReaddressNetwork(QWidget* parent = nullptr);

  QLabel* lblDescription2;
  QLabel* lblLongDescription;
  QLabel* imgGraphic;
  QLabel* lblAddress;
  QComboBox* cmbAddress;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;

  TProject* Project = nullptr;
  int32_t NewAddress = 0;

 protected:
  void showEvent(QShowEvent* event) override;
};
