// Asks for the address a unit is readdressed to: in mode 0 a database unit, in mode 1 a unit
// on the network. The list offers the addresses free on that side and, while the coupled unit
// on the other side is readdressed too, free on both sides.
#pragma once

#include <cstdint>
#include <string>

#include "installation/gui/Kel_TfrmHint.h"

class QAction;
class QCheckBox;
class QComboBox;
class QPushButton;
class TZarnNetwork;

class TfrmGetNewAddress : public TfrmHint {
  Q_OBJECT
 public:
  explicit TfrmGetNewAddress(QWidget* parent = nullptr);
  ~TfrmGetNewAddress() override;

  QLabel* lblHeading = nullptr;
  QLabel* lblText = nullptr;
  QLabel* imgGraphic = nullptr;
  QLabel* lblNewAddress = nullptr;
  QComboBox* cmbAddress = nullptr;
  QCheckBox* chkEnableReaddressCoupledUnit = nullptr;
  QPushButton* btnHelp = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QAction* actOK = nullptr;

  int32_t Mode = 0;
  bool CoupledUnitExists = false;
  TZarnNetwork* Network = nullptr;  // not owned
  bool Initialising = true;

  bool ReaddressCoupledUnit() const;
  // The chosen address as its decimal text.
  std::string ChosenAddress() const;
  void FillAddressList();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void UpdateOK();
};

// Where the check box's last state is kept: the key and the value name.
std::string GetNewAddressRegistryKey();
inline constexpr const char* EnableReaddressCoupledUnitValue = "EnableReaddressCoupledUnit";
