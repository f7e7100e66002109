// The browser node "Units" of one network: the units the project database holds for it, one
// row per unit with the node manager its type gets. Its actions add units, move all unit
// programming to the network, copy serial numbers from the network, write the unit list as a
// comma-separated file and convert unit types.
#pragma once

#include <string>

#include "installation/gui/TNodeManager.h"

class TddPhysicalUnitsDisplay;
class TZarnNetwork;
class TZarnUnit;

class TnmUnits : public TnmBASE {
  KEL_CLASS(TnmUnits, TnmBASE)
 public:
  TnmUnits();

  // Set while the list selection changes on behalf of the physical-units panel.
  bool SelectionSyncing = false;

  TZarnNetwork* Network() const;

  // The node's text and caption; while the list shows this node, a database unit the list
  // does not show yet gets its row: one the model took from the gateway's database (another
  // program's unit, read where an add of ours at its address was refused).
  void UpdateTreeNode() override;
  void UpdatedOutsideWork() override;
  TShownObjects ShownObjects() override;
  void UpdateListItem() override {}
  void ShowContent() override;
  void Add() override;
  void BuildPopupMenu(QMenu* menu) override;
  void KeyDown(int& key, Qt::KeyboardModifiers shift) override;
  // Leaving the node keeps the panel height of the node left, as "%2.2f".
  void Deselected(TTreeNode* node) override;
  // The physical-units panel, once the node was shown with its network running.
  TddPhysicalUnitsDisplay* Display() const;
  // Showing the node leaves the toolbar's Add item disabled: the node's own Add takes it.
  void UpdateSelectionState() override;
  TPersistableObject* ActiveTarget() override;

  void AllToNetwork();
  void GetSerials();
  void Document();
  void ConvertUnits();

  bool TransferNetworkToDatabase();
  void RefreshPhysicalUnitsDisplay();
  void SelectUnitRows(TZarnUnit* unit);
  void DeselectUnitRow();
  void HighlightPhysicalUnit(TZarnUnit* unit);
  void RescanNetwork();

  void BuildColumns();
  // The columns on the list's header, when the node is the one shown.
  void ShowColumns();
  void SortByAddress();
  // Shows 23214 and answers true while a unit dialog edits a unit of this network.
  bool UnitDialogsOpen();
  void ReadUnitApplications();
  void AddUnits();
  // "Units (3)", or "Units (3/2)" with two units found on the network.
  std::string NodeText();

  // The stored panel height as a percentage: empty counts as 50, clamped to 20 ... 95.
  static double PanelPercentage(const std::string& stored);

 private:
  // The transfer form in the direction, modal; whether it transferred anything and no lost
  // connection cut its run short.
  bool RunTransferForm(int direction);

  // The panel holds the units the gateway's tree reported for the network.
  bool FoundUnitsRead = false;
};

// The messages of the units node's module.
void InitialiseUnitsNodeMessages();
void FinaliseUnitsNodeMessages();
