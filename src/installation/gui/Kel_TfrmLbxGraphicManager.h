// The label graphics manager: the master gallery of drawn icons on this machine on the left,
// the open project's gallery on the gateway on the right, and the commands between them.
// Every command takes effect at once; OK and Cancel save nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "installation/gui/Kel_TfrmWhiteBoxForm.h"

class QLabel;
class QToolButton;
class QTreeWidget;
class TPaintImage;
class TProject;
class TfrmLbxGraphicEdit;
class TClientGraphicFactory;

class TfrmLbxGraphicManager : public TfrmWhiteBoxForm {
  Q_OBJECT
 public:
  // The master gallery is the process-wide one unless another is given.
  explicit TfrmLbxGraphicManager(QWidget* parent = nullptr,
                                 TClientGraphicFactory* gallery = nullptr);

  QFrame* pnlMaster;
  QLabel* lblMasterHeader;
  QToolButton* tbiNew;
  QToolButton* tbiCopy;
  QToolButton* tbiEdit;
  QToolButton* tbiDelete;
  QTreeWidget* lvwLeft;
  QLabel* lblLeftPreview;
  QFrame* pnlLeftPreview;
  TPaintImage* imgLeftPreview;
  QFrame* pnlCentre;
  QToolButton* tbiProjectImport2;
  QToolButton* tbiProjectExport2;
  QFrame* pnlProject;
  QLabel* lblProjectHeader;
  QLabel* lblProjectHeaderName;
  QToolButton* tbiProjectImport;
  QToolButton* tbiProjectExport;
  QToolButton* tbiProjectEdit;
  QToolButton* tbiProjectDelete;
  QTreeWidget* lvwRight;
  QLabel* lblRightPreview;
  QFrame* pnlRightPreview;
  TPaintImage* imgRightPreview;

  void SetProject(TProject* project);

  // Number=description lines of the two galleries, in their order.
  const std::vector<std::string>& MasterList() const { return FMasterList; }
  const std::vector<std::string>& ProjectList() const { return FProjectList; }

  // The commands; each returns the number it made, -1 for none.
  int32_t NewGraphic();
  void EditGraphic(int32_t number);
  int32_t CopyGraphic(int32_t number);
  void DeleteProjectGraphic(int32_t number);
  void ImportToProject(int32_t number);
  void ExportToMaster(int32_t number);
  int32_t NextFreeNumber() const;
  void RefreshMasterList();
  void RefreshProjectList();

 protected:
  void Realign() override;

 private:
  void NewClick();
  void CopyClick();
  void EditClick();
  // The command on every selected item of the list, with the hourglass, then the refresh.
  void ForEachSelected(QTreeWidget* list, void (TfrmLbxGraphicManager::*command)(int32_t),
                       void (TfrmLbxGraphicManager::*refresh)());
  void DeleteMasterGraphic(int32_t number);
  // The master list refreshed with the number, when above 0, selected and previewed.
  void SelectMaster(int32_t number);
  void ShowMasterPreview();
  void ShowProjectPreview();
  // OK is refused while another master graphic than the number's has the description.
  void GuardDescription(TfrmLbxGraphicEdit& form, int32_t number);

  TClientGraphicFactory* Gallery;
  TProject* Project = nullptr;
  std::vector<std::string> FMasterList;
  std::vector<std::string> FProjectList;
  bool ShowingMaster = false;
  bool ShowingProject = false;
};

// The number of a list item's caption; -1 when it is none.
int32_t GraphicItemNumber(const std::string& caption);
