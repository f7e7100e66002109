// The input selection form that the group dialog's unit buttons open; those buttons are
// never enabled, and the form has no behaviour of its own.
#pragma once

#include "installation/gui/Kel_TfrmHint.h"

class QComboBox;
class QPushButton;
class QTreeWidget;

class TfrmChooseInput : public TfrmHint {
  Q_OBJECT
 public:
  explicit TfrmChooseInput(QWidget* parent = nullptr);

  QLabel* lblFunction;
  QTreeWidget* trvInputs;
  QComboBox* cmbFunction;
  QPushButton* btnOK;
  QPushButton* btnCancel;
};
