// Asked after a unit on the network took the address of its database unit: copy the
// programming one way, the other way, or not at all.
#pragma once

#include "installation/gui/Kel_TfrmHint.h"

class QPushButton;
class QRadioButton;

class TfrmChooseProgrammingTransfer : public TfrmHint {
  Q_OBJECT
 public:
  explicit TfrmChooseProgrammingTransfer(QWidget* parent = nullptr);

  QLabel* lblHeading = nullptr;
  QLabel* lblText = nullptr;
  QLabel* imgGraphic = nullptr;
  QRadioButton* rdbNetwork = nullptr;
  QRadioButton* rdbDatabase = nullptr;
  QRadioButton* rdbNothing = nullptr;
  QPushButton* btnHelp = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
};
