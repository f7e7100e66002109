// The identity of one new unit before it joins the project database: serial number, name,
// address and firmware version, asked in the unit identity form and handed on as a TUnitData.
#pragma once

#include <string>

#include "installation/gui/Kel_TfrmHint.h"
#include "kel_common/Kel_Class.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

class TUnitData : public TObject {
  KEL_CLASS(TUnitData, TObject)
 public:
  std::string SerialNumber;
  std::string Name;
  int32_t Address = 0;
  std::string FirmwareVersion;

  std::string GetSerialNumber() const { return SerialNumber; }
  void SetSerialNumber(const std::string& text) { SerialNumber = text; }
  void SetName(const std::string& text) { Name = text; }
  void SetAddress(int32_t value) { Address = value; }
  void SetFirmwareVersion(const std::string& text) { FirmwareVersion = text; }
};

class TfrmGetSerial : public TfrmHint {
  Q_OBJECT
 public:
  explicit TfrmGetSerial(QWidget* parent = nullptr);

  QLabel* lblHeading;
  QLabel* lblText;
  QLabel* imgGraphic;
  QLabel* lblSerial;
  QLineEdit* edtSerial;
  QLabel* lblTag;
  QLineEdit* edtTag;
  QLabel* lblAddress;
  QComboBox* cmbAddress;
  QLabel* lblFirmware;
  QLineEdit* edtFirmware;
  QComboBox* cmbFirmware;
  QMenu* pmFirmware;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;

  // Set by the caller from the unit type.
  bool SerialRequired = false;

  void EditFirmwareVersion1Click();
  void btnOKClick();
  // A required serial is neither empty nor "0" (3096); the firmware is one of the listed
  // versions or digits and dots with at least one of each (3095).
  bool Validate();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// The identity form's messages, 3095 and 3096.
void InitialiseGetSerialMessages();
void FinaliseGetSerialMessages();
