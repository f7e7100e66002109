// A bridge joins two networks of a project with a pair of units, the near half in the
// network the bridge is added to and the far half in the adjacent one; each half's address is
// the number of the network on its other side. The wireless gateway pairs a wired and a
// wireless half the same way. The agent asks for both halves' serial numbers and tags and
// for the adjacent network, then makes and saves the pair.
#pragma once

#include <functional>
#include <string>

#include "installation/gui/Kel_TfrmHint.h"
#include "kel_common/Kel_Class.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TProject;
class TUnitData;
class TZarnNetwork;
class TZarnUnit;

class TfrmGetBridgeSerial : public TfrmHint {
  Q_OBJECT
 public:
  static constexpr uint32_t WM_BRIDGESHOWN = plat::WM_USER + 69;

  explicit TfrmGetBridgeSerial(QWidget* parent = nullptr);
  ~TfrmGetBridgeSerial() override;

  QLabel* lblHeading1;
  QLabel* lblHeading2;
  QLabel* imgGraphic;
  QGroupBox* gbNearSide;
  QLineEdit* edtNearSideSerial;
  QLineEdit* edtNearSideTag;
  QComboBox* cmbFarNetwork;
  QLineEdit* edtNearSideAddress;
  QGroupBox* gbFarSide;
  QLineEdit* edtFarSideSerial;
  QLineEdit* edtFarSideTag;
  QLineEdit* edtFarSideAddress;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;

  // Set by the agent.
  std::function<void(TfrmGetBridgeSerial* Sender)> OnFarNetworkChange;
  std::function<void(TfrmGetBridgeSerial* Sender)> OnFarAddressChange;
  std::function<void(TfrmGetBridgeSerial* Sender)> OnValidate;
  // The validate event sets it to keep the form open.
  bool Invalid = false;

  void btnOKClick();
  void edtNearSideTagExit();
  // Once the form is on screen: the adjacent network's events run, or, without any
  // adjacent network, 3098 and Cancel.
  void AfterShown();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  plat::HWND Window = 0;
};

class TZarnBridgeGUIAgent : public TObject {
  KEL_CLASS(TZarnBridgeGUIAgent, TObject)
 public:
  TZarnBridgeGUIAgent();
  ~TZarnBridgeGUIAgent() override;

  // The network the bridge is added to, and the one on its other side when the caller
  // knows it; not owned.
  TZarnNetwork* Network = nullptr;
  TZarnNetwork* AdjacentNetwork = nullptr;
  TProject* Project = nullptr;
  TfrmGetBridgeSerial* Form;  // owned
  bool FirstSelection = true;
  bool WirelessGateway = false;

  // Makes and saves the pair of the type (a near unit that came in is used as it is);
  // answers the far unit, none when nothing was made (also for a type of no bridge kind).
  // NearUnit() is the near half then.
  TZarnUnit* CreateBridgeUnits(const std::string& typeName, const std::string& firmware,
                               TZarnUnit* nearUnit, const std::string& catalogNumber);
  TZarnUnit* NearUnit() const { return FNearUnit; }
  bool AskSerialNumbers(TUnitData* nearData, TUnitData* farData);
  void ListAdjacentNetworks();
  void AdjacentNetworkChanged();
  TZarnNetwork* FindNetworkByTag(const std::string& tag);
  void FarAddressChanged();
  void ValidateAddresses();

 private:
  bool Fits(TZarnNetwork* candidate);
  TZarnUnit* FNearUnit = nullptr;
  // The chosen adjacent network already has a unit at this network's number.
  bool AddressTaken = false;
};

// The near and far type names of a bridge kind found in the type name, and whether it is a
// wireless gateway; both empty when no kind matches.
struct TBridgeKind {
  std::string NearType;
  std::string FarType;
  bool WirelessGateway = false;
};
TBridgeKind BridgeKindOf(const std::string& typeName);

// The bridge serial form's messages, 3097 and 3098.
void InitialiseBridgeSerialMessages();
void FinaliseBridgeSerialMessages();
