// Lists the database units a unit found on the network could become: the user picks one and
// the found unit is readdressed to match it.
#pragma once

#include <QDialog>

class QAction;
class QLabel;
class QPushButton;
class QTreeWidget;
class TZarnUnit;

class TfrmCompatibleUnits : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmCompatibleUnits(QWidget* parent = nullptr);

  QLabel* lblHeading = nullptr;
  QLabel* lblText = nullptr;
  QLabel* imgGraphic = nullptr;
  QTreeWidget* lsvUnits = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnHelp = nullptr;
  QAction* actOK = nullptr;

  // One row: type, tag name, address and primary application; the row carries the unit.
  void AddUnit(TZarnUnit* unit);
  int RowCount() const;
  TZarnUnit* SelectedUnit() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void actOKExecute();
};

void InitialiseCompatibleUnitsMessages();
void FinaliseCompatibleUnitsMessages();
