// Asks for the project a snapshot of a network is saved as: an existing project to overwrite
// or a new name.
#pragma once

#include <QDialog>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TZarnNetwork;

class TfrmConfirmProject : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmConfirmProject(QWidget* parent = nullptr);

  QLabel* lblHeading = nullptr;
  QLabel* lblText = nullptr;
  QRadioButton* rdbExisting = nullptr;
  QLabel* lblExisting = nullptr;
  QComboBox* cmbExisting = nullptr;
  QRadioButton* rdbNew = nullptr;
  QLabel* lblNew = nullptr;
  QLineEdit* edtProject = nullptr;
  QPushButton* btnHelp = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

  std::string ProposedName;
  std::string ChosenName;

  void SetNetwork(TZarnNetwork* network) { Network = network; }
  void btnOKClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ChoiceChanged();

  TZarnNetwork* Network = nullptr;  // not owned
};
