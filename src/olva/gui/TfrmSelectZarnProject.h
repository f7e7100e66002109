// The question put when a project file names a bus project the gateway server does not hold:
// a one-page wizard listing the data module's bus projects, of which the user picks the one
// whose tag names the project uses instead.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class TKeshListBox;
class TKeshObject;

class TfrmSelectZarnProject : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmSelectZarnProject(QWidget* parent = nullptr);

  QWidget* KWizard1;
  QLabel* HeaderTitle;
  QLabel* HeaderSubtitle;
  TKeshListBox* lbProjects;
  QPushButton* FinishButton;
  QPushButton* CancelButton;

  // The chosen bus project; none until Finish is pressed with a project selected.
  TKeshObject* GetProject() const { return Project; }

  void FormCreate();
  void KWizard1FinishButtonClick();

 private:
  TKeshObject* Project = nullptr;
};

// Shows the form modally: the chosen bus project, or none unless it was closed with OK.
TKeshObject* ExecuteSelectZarnProjectDialog();

// Module start and end: the data module asks through this form for a missing bus project.
void InitialiseSelectZarnProjectDialog();
void FinaliseSelectZarnProjectDialog();
