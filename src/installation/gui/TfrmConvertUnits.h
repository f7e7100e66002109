// Lists every database unit of a network whose type differs from, but is compatible with,
// the unit at its address on the network, and converts the checked ones to the network
// unit's type and firmware.
#pragma once

#include "installation/gui/TfrmUnitsRun.h"

class TfrmConvertUnits : public TfrmUnitsRun {
  Q_OBJECT
 public:
  explicit TfrmConvertUnits(QWidget* parent = nullptr);

  QPushButton* btnConvertUnits = nullptr;
  QAction* actConvertUnits = nullptr;
  bool AnyConverted = false;

  void FillList();
  void actConvertUnitsExecute();
  void SetupHelpButton(bool withHelp) override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool AcceptCheck(QTreeWidgetItem* row) override;
  bool CheckAllTakes(QTreeWidgetItem* row) override;
  void UpdateRunAction() override;

 private:
  // The row's unit converted, its outcome in its status; a failure of the gateway or the link
  // passes on after it. Whether it was converted.
  bool ConvertRow(QTreeWidgetItem* row);
};

// The messages of the form's module.
void InitialiseConvertUnitsMessages();
void FinaliseConvertUnitsMessages();
