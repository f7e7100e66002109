// Copies the programming of many units in one run: from the project database to the units
// on the network (direction 0), or from the units on the network into the database, making
// the missing database units (direction 1). "Stop" ends the run between two units.
#pragma once

#include <cstdint>

#include "installation/gui/TfrmUnitsRun.h"
#include "kel_common/Kel_Exception.h"

KEL_EXCEPTION(ECannotAddAddressIsOccupied, Exception)
// The unit is open in a unit dialog: neither a transfer nor a conversion may touch it.
KEL_EXCEPTION(ECannotAddGUIOpen, Exception)

class TfrmUnitsTransfer : public TfrmUnitsRun {
  Q_OBJECT
 public:
  explicit TfrmUnitsTransfer(QWidget* parent = nullptr);

  QPushButton* btnTransfer = nullptr;
  QPushButton* btnStop = nullptr;
  QAction* actTransfer = nullptr;
  QAction* actStop = nullptr;

  int32_t Direction = 0;
  bool StopRequested = false;
  bool AnyTransferred = false;

  void SetDirection(int32_t direction) { Direction = direction; }
  void FillList();
  void actTransferExecute();
  void SetupHelpButton(bool withHelp) override;
  // Escape is "Stop" while a run goes on.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool AcceptCheck(QTreeWidgetItem* row) override;
  bool CheckAllTakes(QTreeWidgetItem* row) override;
  void UpdateRunAction() override;

 private:
  // False when the user declines to go on without a unit giving the bus its burden or clock.
  bool SupplyConfirmed();
  // The row's unit transferred, its outcome in its status; a failure passes on after it.
  // Whether it was transferred.
  bool TransferRow(QTreeWidgetItem* row);
  void TransferToDatabase(TZarnUnit* unit);
  // Takes the database unit the transfer added back off the gateway and out of the model.
  void TakeBackAddedUnit(TZarnUnit* added);
  // The database unit's programming to the bus unit at the address the gateway holds it at,
  // read first (the row shows it where another program moved it).
  void TransferToNetwork(TZarnUnit* unit, QTreeWidgetItem* row);
};

// The messages of the form's module.
void InitialiseUnitsTransferMessages();
void FinaliseUnitsTransferMessages();
