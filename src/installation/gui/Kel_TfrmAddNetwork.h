// A bus network's name and how the gateway server reaches it: a serial port, an IP address
// and port, a bridge through another network of the project, or a dial-up telephone
// interface. The form validates what was typed and returns the name, type and interface
// address; it writes nothing into the model.
#pragma once

#include <string>
#include <vector>

#include "installation/gui/Kel_TfrmHint.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TIPEdit;
class TProject;
class TZarnNetwork;
class TZarnUnit;

// The type list's texts, in the order of the interface types 0 to 6.
extern const char* const NetworkTypeTexts[7];
// The type of a list text, compared without regard to case; 0 for any other text.
int NetworkTypeOfText(const std::string& text);
// One of the seven codes of the wireless gateway's halves, without regard to case.
bool IsWirelessGatewayCode(const std::string& code);
// A serial port as the gateway is told it: trimmed, a port name such as COM1 in capitals, a
// device file's name or path as it stands.
std::string SerialPortText(const std::string& text);

class TfrmAddNetwork : public TfrmHint {
  Q_OBJECT
 public:
  explicit TfrmAddNetwork(QWidget* parent = nullptr);

  QLabel* lblDescription2;
  QLabel* lblLongDescription;
  QLabel* imgGraphic;
  QLabel* lblName;
  QLineEdit* edtName;
  QLabel* lblType;
  QComboBox* cmbNetworkType;
  QGroupBox* gbConnection;
  QTabWidget* pcNetworkType;
  QWidget* tsSerial;
  QComboBox* cmbAddress;
  QWidget* tsNbx;
  TIPEdit* ipEditAddress;
  QLineEdit* edtPort;
  QWidget* tsBridge;
  QComboBox* cmbTransitNetwork;
  QCheckBox* chkAddBridge;
  QComboBox* cmbBridge;
  QComboBox* cmbBridgeType;
  QWidget* tsDorn;
  QLineEdit* edtDornNumber;
  QLineEdit* edtDornUsername;
  QLineEdit* edtDornPassword;
  QComboBox* cmbModemAddress;
  QLineEdit* edtModemInit;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;

  bool EditMode = false;
  // Not owned.
  TProject* Project = nullptr;
  TZarnNetwork* EditedNetwork = nullptr;
  std::vector<std::string> ComPorts;
  // The project's bridge units; not owned.
  const std::vector<TZarnUnit*>* BridgeUnits = nullptr;
  int InitialType = 0;
  int32_t TransitNumber = 0;
  int32_t BridgeAddress = 0;
  bool Prefilled = false;
  bool CanAddBridge = false;
  int CurrentType = 0;
  // Results of OK.
  std::string NetworkName;
  int NetworkType = 0;
  std::string InterfaceAddress;

  void SetEditedNetwork(TZarnNetwork* network) { EditedNetwork = network; }
  void SetComPorts(const std::vector<std::string>& ports) { ComPorts = ports; }
  // Selects the list item of the type's text.
  void SetInitialType(int type);
  void SetTransitNumber(int32_t number) { TransitNumber = number; }
  void SetBridgeAddress(int32_t address) { BridgeAddress = address; }
  void SetPrefilled(bool value) { Prefilled = value; }

  void FormShow();
  void TypeChanged();
  void FillTransitNetworks();
  void UpdateBridgeControls();
  void FillBridges();
  void FillBridgeTypes();
  void UpdateBridgeTypeState();
  bool Validate();
  void btnOKClick();

  // The selected transit network and bridge unit; none for "<New Unit>" or no selection.
  TZarnNetwork* SelectedTransitNetwork() const;
  TZarnUnit* SelectedBridgeUnit() const;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool Refuse(const char* text, int helpContext, QWidget* focus);
  bool Listable(const std::string& code, bool transitWireless) const;
};

// Message 30248 of the network form.
void InitialiseAddNetworkMessages();
void FinaliseAddNetworkMessages();
