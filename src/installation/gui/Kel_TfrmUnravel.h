// Lists the addresses that several units answer at and has the gateway give each unit found
// at a chosen address an address of its own, showing the gateway's progress in the row.
#pragma once

#include <string>

#include "installation/gui/Kel_TfrmHint.h"

class QAction;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TZarnNetwork;

class TfrmUnravel : public TfrmHint {
  Q_OBJECT
 public:
  explicit TfrmUnravel(QWidget* parent = nullptr);

  QLabel* lblDescription2;
  QLabel* lblLongDescription;
  QLabel* imgGraphic;
  QTreeWidget* lsvUnits;
  QPushButton* btnHelp;
  QPushButton* btnClose;
  QPushButton* btnUnravel;
  QPushButton* btnCheckAll;
  QPushButton* btnUncheckAll;
  QAction* actUnravel;

  void SetNetwork(TZarnNetwork* network) { Network = network; }
  void SetAddresses(const std::string& text) { Addresses = text; }
  bool UnravelRan = false;
  // An unravel run is going on.
  bool Running = false;

  void FormShow();
  void actUnravelExecute();
  void UnravelAddress(int32_t address);
  void SetStatus(int32_t address, const std::string& text);
  void SetupHelpButton(bool withHelp) override;
  // The cancel key and the close box close the form as "&Close" does, but never during a run.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void UpdateActions();
  QTreeWidgetItem* RowOf(int32_t address);
  TZarnNetwork* Network = nullptr;
  std::string Addresses;
};

void InitialiseUnravelMessages();
void FinaliseUnravelMessages();
