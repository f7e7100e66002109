// Two quick checks of a scanned network: which unit addresses answer (with the bus voltage
// at each unit, when asked), and a copyable list of every unit's voltage.
#pragma once

#include "Kel_TfrmHint.h"
#include "Kel_TfrmWhiteBoxForm.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TZarnNetwork;
class TZarnUnit;

class TfrmPingUnits : public TfrmHint {
  Q_OBJECT
 public:
  explicit TfrmPingUnits(QWidget* parent = nullptr);

  QLabel* lblDescription2;
  QLabel* lblLongDescription;
  QLabel* imgGraphic;
  QCheckBox* chkVoltage;
  QTreeWidget* lsvUnits;
  QPushButton* btnHelp;
  QPushButton* btnClose;
  QPushButton* btnPing;

  void SetNetwork(TZarnNetwork* network) { Network = network; }
  void FormActivate();
  void btnPingClick();
  void SetupHelpButton(bool withHelp) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FillList();
  static TZarnUnit* UnitOf(QTreeWidgetItem* row);
  TZarnNetwork* Network = nullptr;
  bool Filled = false;
};

class TfrmVolts : public TfrmWhiteBoxForm {
  Q_OBJECT
 public:
  explicit TfrmVolts(QWidget* parent = nullptr);

  QPlainTextEdit* memVolts = nullptr;

  void SetNetwork(TZarnNetwork* network) { Network = network; }
  void FormActivate();

 protected:
  void showEvent(QShowEvent* event) override;
  void Realign() override;

 private:
  TZarnNetwork* Network = nullptr;
  bool Filled = false;
};

// "24.7V"
std::string UnitVoltageText(double voltage);
// "005,NAME,TYPE,24.7V"; "N/A" in place of the voltage when the unit has none measured.
std::string UnitVoltageLine(TZarnUnit* unit);

void InitialisePingUnitsMessages();
void FinalisePingUnitsMessages();
