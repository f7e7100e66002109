// The unit dialog of the computer interfaces (the telephone interface unit among them): the
// base unit form with the clock and burden options and the unit's picture. The burden may be
// on only while the unit generates the bus clock, and, below the fourth generation, only at
// address 1.
#pragma once

#include "installation/gui/Kel_TddZarnUnit.h"
#include "installation/gui/Kel_TfTobrinBaseGUI.h"
#include "installation/gui/TnmZarnUnit.h"

class TKeshCheckBox;

class TfrmComputerInterfaceUnit : public TfTobrinBaseGUI {
  Q_OBJECT
 public:
  explicit TfrmComputerInterfaceUnit(QWidget* parent = nullptr);

  QLabel* imgGraphic;
  TKeshCheckBox* chkClockGenEnable;
  TKeshCheckBox* chkBurden;
};

class TddComputerInterfaceUnit : public TddZarnUnit {
  KEL_CLASS(TddComputerInterfaceUnit, TddZarnUnit)
 public:
  void BindControls() override;
  void LoadForm() override;
  void CreateForm() override;
  bool CanRestoreDefaults() override { return false; }
  bool ReportReset() override { return false; }

  // Save without validation or warnings, closing the dialog (OK) or not (Apply).
  void OkClick();
  void ApplyClick();
  void ShowUnitPicture();
  void UpdateBurdenOption();
  TfrmComputerInterfaceUnit* InterfaceForm() const;

 private:
  void SaveWithoutChecks(bool close);
};

class TnmComputerInterfaceUnit : public TnmZarnUnit {
  KEL_CLASS(TnmComputerInterfaceUnit, TnmZarnUnit)
 public:
  TnmComputerInterfaceUnit();
};

// The picture key of a computer-interface type: the Ethernet interfaces share one picture.
std::string ComputerInterfacePictureKey(const std::string& unitType);

// Module start: the fourth-generation interface types open this dialog from their rows.
void InitialiseComputerInterfaceNodes();
void FinaliseComputerInterfaceNodes();
