// The label explorers' form: the tree of what is labelled on the left, the label rows under
// "Tags" on the right, with the save choices and the way to the graphics manager.
#pragma once

#include "Kel_TfrmWhiteBoxForm.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

// The labelling feature as the installer sees it named.
inline constexpr const char* LabellingFeatureName = "LBX Labels";

class TfrmLanguageTagLbxExplorer : public TfrmContextExplorer {
  Q_OBJECT
 public:
  explicit TfrmLanguageTagLbxExplorer(QWidget* parent = nullptr);

  QLabel* lblShowLbxGroups;
  QCheckBox* chkShowLbxGroups;
  QFrame* pnlContextFooter;
  QPushButton* btnContext1;
  QPushButton* btnContext2;
  QFrame* pnlContainerFooter;
  QGroupBox* grpContainerSave;
  QCheckBox* chkContainerDatabase;
  QCheckBox* chkContainerNetwork;
  QPushButton* btnContainerSave;
  QGroupBox* grpFooterSave;
  QCheckBox* chkFooterSaveDatabase;
  QCheckBox* chkFooterSaveNetwork;
  QPushButton* btnGraphics;
  QLabel* lblWidthWarning;

 protected:
  void Realign() override;
};
