// Picks one network of the project: the source of a copy of tags.
#pragma once

#include "installation/gui/Kel_TfrmHint.h"

class QComboBox;
class QLabel;
class QPushButton;
class TProject;
class TZarnNetwork;

class TfrmSelectNetwork : public TfrmHint {
  Q_OBJECT
 public:
  explicit TfrmSelectNetwork(QWidget* parent = nullptr);

  QLabel* lblDescription2;
  QLabel* lblLongDescription;
  QLabel* imgGraphic;
  QComboBox* cmbNetwork;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;

  TProject* Project = nullptr;
  TZarnNetwork* SelectedNetwork = nullptr;
  // The network the tags go into, which OK refuses as their source; none: any network.
  TZarnNetwork* CopyInto = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
};
