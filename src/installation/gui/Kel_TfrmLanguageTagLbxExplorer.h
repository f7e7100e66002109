// The label explorers' form: the tree of what is labelled on the left, the label rows under
// "Tags" on the right, with the save choices and the way to the graphics manager.
#pragma once

#include <functional>

#include "installation/gui/Kel_TfrmWhiteBoxForm.h"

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

  QLabel* lblShowLbxGroups = nullptr;
  QCheckBox* chkShowLbxGroups = nullptr;
  QFrame* pnlContextFooter = nullptr;
  QPushButton* btnContext1 = nullptr;
  QPushButton* btnContext2 = nullptr;
  QFrame* pnlContainerFooter = nullptr;
  QGroupBox* grpContainerSave = nullptr;
  QCheckBox* chkContainerDatabase = nullptr;
  QCheckBox* chkContainerNetwork = nullptr;
  QPushButton* btnContainerSave = nullptr;
  QGroupBox* grpFooterSave = nullptr;
  QCheckBox* chkFooterSaveDatabase = nullptr;
  QCheckBox* chkFooterSaveNetwork = nullptr;
  QPushButton* btnGraphics = nullptr;
  QLabel* lblWidthWarning = nullptr;

  // Asked before the form closes without OK (Escape, Cancel, the close box): false keeps it open.
  std::function<bool()> MayClose;
  void reject() override;

 protected:
  void Realign() override;
};
