/*
 * Runs the dialog that gathers the name, type and interface address of a network, new or edited.
 * The chosen type brings up its page; for a bridge the lists feed one another, from transit
 * network to bridge units and bridge types. What is edited or preselected must be set before the
 * dialog is shown, because FormShow builds the page from it. OK runs Validate, which stops at the
 * first refusal, and then leaves the result in NetworkName, NetworkType and InterfaceAddress; the
 * dialog itself adds nothing to the project.
 */
#include "installation/gui/Kel_TfrmAddNetwork.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QString>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

#include "installation/gui/Kel_FormParts.h"
#include "installation/gui/Kel_PictureHelpers.h"
#include "installation/gui/Kel_TIPEdit.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnUnit.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Strings.h"
#include "qaldo/QaldoUnitCodes.h"
#include "qaldo/TQaldoUnitCatalog.h"
#include "shell/Kel_DialogMessages.h"
#include "shell/Kel_TKelToolbox.h"
#include "keshgui/ReportingApplication.h"
#include "keshgui/ViewStepSlot.h"

// The position is the type number used throughout: 0 takes a serial port, 1 to 3 an IP address, 4
// and 5 a transit network, 6 a modem and a phone number. Reordering the texts would break the
// range tests and the switch in btnOKClick.
const char* const NetworkTypeTexts[7] = {
    "Serial", "Nbx", "Etherlite", "Socket", "Bridge - Wired", "Bridge - Wireless", "DORN"};

namespace {

// The last entry of the bridge list, for a unit that does not exist yet: its data is null, and
// UpdateBridgeTypeState recognises it by this very text.
constexpr const char* NewUnitText = "<New Unit>";
constexpr int WirelessBridgeType = 5;

bool IsBridgeType(int type) { return type == 4 || type == 5; }

QWidget* MakePage(QTabWidget* pages, const char* name) {
  auto* page = new QWidget;
  page->setObjectName(name);
  // The object name doubles as the tab's title, which stays unseen because FormShow hides the tab
  // bar.
  pages->addTab(page, name);
  return page;
}

template <class T>
T* ItemObject(const QComboBox* box) {
  // The cast from void* checks nothing, so T must be the type whose pointer was stored with
  // ObjectData. Null comes back both without a choice and for an entry stored with null.
  return box->currentIndex() < 0 ? nullptr : static_cast<T*>(box->currentData().value<void*>());
}

QVariant ObjectData(void* object) { return QVariant::fromValue(object); }

bool IsWholeNumber(const std::string& text, long long highest) {
  // Eighteen digits fit a long long whatever they are, so stoll cannot overflow. Signs, spaces and
  // empty text are refused, leading zeros are not: with a limit of 9999, "0012" passes as 12 and
  // "10000" fails.
  if (text.empty() || text.size() > 18 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  return std::stoll(text) <= highest;
}

// The telephone interface's edits take digits, letters and the characters of its log-in
// syntax.
bool DornCharacter(QChar c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ':' ||
         c == '!' || c == '&' || c == ',' || c == '@';
}

// The port takes the ten digits of ASCII, not every character Unicode calls a digit.
bool IsPortDigit(QChar c) { return c >= '0' && c <= '9'; }

}  // namespace

// Compares through SameText. Text that matches nothing gives 0, the same as Serial, so a caller
// that must tell the two apart has to test for an empty choice first, as Validate does.
int NetworkTypeOfText(const std::string& text) {
  for (int type = 0; type < 7; ++type)
    if (SameText(text, NetworkTypeTexts[type])) return type;
  return 0;
}

bool IsWirelessGatewayCode(const std::string& code) {
  using namespace UnitCodes;
  // Two groups of codes count alike, the GatewayWiredCodes and the four wireless ones below.
  // Listable relies on this to keep gateways and other bridges in separate lists.
  for (const char* gateway : GatewayWiredCodes)
    if (SameText(code, gateway)) return true;
  for (const char* gateway :
       {GatewayWireless, GatewayWirelessFar, GatewayWirelessPlus, GatewayWirelessPlusFar})
    if (SameText(code, gateway)) return true;
  return false;
}

TfrmAddNetwork::TfrmAddNetwork(QWidget* parent) : TfrmHint(parent) {
  setObjectName("TfrmAddNetwork");
  setWindowTitle("Add Network");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  resize(440, 400);
  const TWhiteTop top = MakeWhiteTop(this, 440, 64, "lblDescription2", "Add new Network",
                                     "lblLongDescription", "Please enter new network details");
  lblDescription2 = top.Heading;
  lblLongDescription = top.Text;
  imgGraphic = top.Image;
  lblName = MakeLabel("lblName", "Network Name", this, {16, 80, 100, 16});
  edtName = MakeControl<QLineEdit>("edtName", this, {130, 76, 290, 22});
  edtName->setMaxLength(32);
  edtName->installEventFilter(this);
  lblType = MakeLabel("lblType", "Type", this, {16, 110, 100, 16});
  cmbNetworkType = MakeControl<QComboBox>("cmbNetworkType", this, {130, 106, 160, 22});
  for (const char* text : NetworkTypeTexts) cmbNetworkType->addItem(text);
  // Qt selects the first entry added; taking that back makes the installer choose, and lets
  // Validate refuse an untouched list.
  cmbNetworkType->setCurrentIndex(-1);
  gbConnection = MakeControl<QGroupBox>("gbConnection", this, {10, 140, 420, 210});
  gbConnection->setTitle("Network Connection Details");
  pcNetworkType = MakeControl<QTabWidget>("pcNetworkType", gbConnection, {8, 20, 404, 182});
  pcNetworkType->hide();

  tsSerial = MakePage(pcNetworkType, "tsSerial");
  MakeLabel("lblAddress", "Address", tsSerial, {8, 14, 100, 16});
  cmbAddress = MakeControl<QComboBox>("cmbAddress", tsSerial, {120, 10, 160, 22});
  cmbAddress->setEditable(true);

  tsNbx = MakePage(pcNetworkType, "tsNbx");
  MakeLabel("lblIPAddress", "Address", tsNbx, {8, 14, 100, 16});
  ipEditAddress = MakeControl<TIPEdit>("ipEditAddress", tsNbx, {120, 10, 150, 22});
  // Wider where the font needs it, so that each part shows its three digits.
  const int ipWidth = std::max(150, ipEditAddress->FittingSize().width());
  ipEditAddress->resize(ipWidth, 22);
  // The colon and the port follow the width of the address edit: at the usual 150 they start at
  // 274 and 284, and a wider edit moves both by the same amount.
  MakeLabel("lblColon", ":", tsNbx, {124 + ipWidth, 14, 8, 16});
  edtPort = MakeControl<QLineEdit>("edtPort", tsNbx, {134 + ipWidth, 10, 60, 22});
  edtPort->installEventFilter(this);
  // Pasted or dropped text passes no key filter.
  edtPort->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edtPort));

  tsBridge = MakePage(pcNetworkType, "tsBridge");
  MakeLabel("lblTransitNetwork", "Transit Network", tsBridge, {8, 14, 100, 16});
  cmbTransitNetwork = MakeControl<QComboBox>("cmbTransitNetwork", tsBridge, {120, 10, 200, 22});
  cmbTransitNetwork->setToolTip("Existing network you pass through");
  chkAddBridge = MakeControl<QCheckBox>("chkAddBridge", tsBridge, {120, 40, 200, 18});
  chkAddBridge->setText("Add Bridge");
  MakeLabel("lblBridge", "Bridge", tsBridge, {8, 70, 100, 16});
  cmbBridge = MakeControl<QComboBox>("cmbBridge", tsBridge, {120, 66, 270, 22});
  cmbBridge->setToolTip("Available bridge on existing network");
  MakeLabel("lblBridgeType", "Bridge Type", tsBridge, {8, 100, 100, 16});
  cmbBridgeType = MakeControl<QComboBox>("cmbBridgeType", tsBridge, {120, 96, 160, 22});

  tsDorn = MakePage(pcNetworkType, "tsDorn");
  MakeLabel("lblDornNumber", "Phone Number", tsDorn, {8, 14, 110, 16});
  edtDornNumber = MakeControl<QLineEdit>("edtDornNumber", tsDorn, {120, 10, 160, 22});
  MakeLabel("lblDornUsername", "User ID", tsDorn, {8, 40, 110, 16});
  edtDornUsername = MakeControl<QLineEdit>("edtDornUsername", tsDorn, {120, 36, 60, 22});
  // The limits here and on the pass code agree with Validate, which takes 1 to 4 and 4 to 8
  // digits.
  edtDornUsername->setMaxLength(4);
  MakeLabel("lblDornPassword", "Pass Code", tsDorn, {8, 66, 110, 16});
  edtDornPassword = MakeControl<QLineEdit>("edtDornPassword", tsDorn, {120, 62, 90, 22});
  edtDornPassword->setMaxLength(8);
  MakeLabel("lblModemAddress", "Modem Address", tsDorn, {8, 92, 110, 16});
  cmbModemAddress = MakeControl<QComboBox>("cmbModemAddress", tsDorn, {120, 88, 160, 22});
  cmbModemAddress->setEditable(true);
  MakeLabel("lblAdvanced", "Advanced", tsDorn, {8, 118, 110, 16});
  MakeLabel("lblModemInit", "Modem Init String", tsDorn, {8, 142, 110, 16});
  edtModemInit = MakeControl<QLineEdit>("edtModemInit", tsDorn, {120, 138, 270, 22});
  for (QLineEdit* edit : {edtDornNumber, edtDornUsername, edtDornPassword, edtModemInit})
    edit->installEventFilter(this);

  btnOK = MakeButton("btnOK", "OK", this, {195, 364, 75, 25});
  btnOK->setDefault(true);
  btnCancel = MakeButton("btnCancel", "Cancel", this, {275, 364, 75, 25});
  btnHelp = MakeButton("btnHelp", "Help", this, {355, 364, 75, 25});
  connect(btnOK, &QPushButton::clicked, this, Reporting([this] { btnOKClick(); }));
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // A choice Qt changes inside a wait (a list refilled) fills the other lists once it is over.
  connect(cmbNetworkType, &QComboBox::currentIndexChanged, this,
          Reporting(ViewStepSlot(this, TStepNeeds::View, [this] {
            // TypeChanged comes first because it sets CurrentType, which decides the networks and
            // bridge types the two fills offer. A change between types 4 and 5 therefore refills
            // both lists.
            TypeChanged();
            if (IsBridgeType(CurrentType)) {
              FillTransitNetworks();
              FillBridgeTypes();
            }
          })));
  connect(cmbTransitNetwork, &QComboBox::currentIndexChanged, this,
          Reporting(ViewStepSlot(this, TStepNeeds::View, [this] { UpdateBridgeControls(); })));
  // Qt sends clicked only for the user's own click, so the setChecked(false) in
  // UpdateBridgeControls does not call that method again.
  connect(chkAddBridge, &QCheckBox::clicked, this, Reporting([this] { UpdateBridgeControls(); }));
  connect(cmbBridge, &QComboBox::currentIndexChanged, this,
          Reporting(ViewStepSlot(this, TStepNeeds::View, [this] { UpdateBridgeTypeState(); })));
  LoadFormPicture(this, "FormIcons", "INSTDEF");
  FormCreated();
}

void TfrmAddNetwork::SetInitialType(int type) {
  InitialType = type;
  // With the signals blocked the choice does not run TypeChanged yet; FormShow does so when the
  // dialog appears. A type outside 0 to 6 matches no entry and leaves the list without a choice.
  const QSignalBlocker blocker(cmbNetworkType);
  const QString text =
      QString::fromStdString(Trim(type >= 0 && type < 7 ? NetworkTypeTexts[type] : ""));
  cmbNetworkType->setCurrentIndex(cmbNetworkType->findText(text, Qt::MatchFixedString));
}

void TfrmAddNetwork::showEvent(QShowEvent* event) {
  RunReporting([&] {
    TfrmHint::showEvent(event);
    // A spontaneous event comes from the window system, as when a minimised window is restored.
    // Running FormShow then would refill the lists and drop what was chosen.
    if (!event->spontaneous()) FormShow();
  });
}

void TfrmAddNetwork::FormShow() {
  // A network that already has units cannot turn into a wireless bridge or stop being one: the
  // type list is locked for a wireless bridge, and for another type it loses the wireless entry.
  if (EditMode && EditedNetwork && EditedNetwork->Units->GetCount() > 0) {
    const QSignalBlocker blocker(cmbNetworkType);
    if (EditedNetwork->GetInterface()->GetInterfaceType() == WirelessBridgeType) {
      cmbNetworkType->setEnabled(false);
    } else {
      // From here on the positions in the list no longer equal the type numbers: DORN moves from 6
      // to 5. That is why the type is read from the text and not from the index.
      cmbNetworkType->removeItem(cmbNetworkType->findText(NetworkTypeTexts[WirelessBridgeType]));
    }
  }
  pcNetworkType->tabBar()->hide();
  TypeChanged();
  if (IsBridgeType(CurrentType)) {
    if (TransitNumber != 0) FillTransitNetworks();
    FillBridges();
  }
}

void TfrmAddNetwork::TypeChanged() {
  // Without a choice the text is empty and gives 0, so the serial page is shown.
  CurrentType = NetworkTypeOfText(cmbNetworkType->currentText().toStdString());
  pcNetworkType->setVisible(CurrentType >= 0 && CurrentType <= 6);
  if (CurrentType == 0) pcNetworkType->setCurrentWidget(tsSerial);
  if (CurrentType >= 1 && CurrentType <= 3) pcNetworkType->setCurrentWidget(tsNbx);
  if (CurrentType == 6) pcNetworkType->setCurrentWidget(tsDorn);
  if (IsBridgeType(CurrentType)) {
    pcNetworkType->setCurrentWidget(tsBridge);
    if (EditMode && EditedNetwork &&
        IsBridgeType(EditedNetwork->GetInterface()->GetInterfaceType())) {
      // The transit network and the bridge of an existing bridge network stay as they are: this
      // flag switches off the transit list, the check box, the bridge list and the bridge types.
      CanAddBridge = false;
    } else {
      // A project without a network at all has nothing to offer; an empty transit list
      // otherwise is refused on OK.
      CanAddBridge = Project && Project->Networks->GetCount() > 0;
      if (!CanAddBridge && ErrorManager()) ErrorManager()->ShowError(30248, {});
    }
    cmbTransitNetwork->setEnabled(CanAddBridge);
  }
}

void TfrmAddNetwork::FillTransitNetworks() {
  {
    // Clearing and filling the list would signal a change at several steps. The block keeps them
    // back, and UpdateBridgeControls runs once after it, when the list is complete.
    const QSignalBlocker blocker(cmbTransitNetwork);
    cmbTransitNetwork->clear();
    int selected = -1;
    for (int i = 0; Project && i < Project->Networks->GetCount(); ++i) {
      TZarnNetwork* network = Project->Networks->NetworkAt(i);
      // A network cannot be reached through itself.
      if (network == EditedNetwork) continue;
      // A wireless bridge is not offered a transit network that already has a wireless unit.
      if (CurrentType == WirelessBridgeType && network->HasWirelessUnit() &&
          network->Units->GetCount() > 0)
        continue;
      // The count before the entry is added is the index it will get: with two entries listed, a
      // matching third one is selected as 2. When none matches, -1 leaves the list without a
      // choice.
      if (network->GetNetworkNumber() == TransitNumber) selected = cmbTransitNetwork->count();
      cmbTransitNetwork->addItem(QString::fromStdString(network->GetTagName()),
                                 ObjectData(network));
    }
    cmbTransitNetwork->setCurrentIndex(selected);
  }
  UpdateBridgeControls();
}

TZarnNetwork* TfrmAddNetwork::SelectedTransitNetwork() const {
  return ItemObject<TZarnNetwork>(cmbTransitNetwork);
}
// Null both when nothing is selected and for the new unit entry; btnOKClick treats the two alike.
TZarnUnit* TfrmAddNetwork::SelectedBridgeUnit() const { return ItemObject<TZarnUnit>(cmbBridge); }

// Works down the page, each control depending on those above it. The check box must be settled
// before the lists are filled, since FillBridges ends by reading it for the state of the bridge
// types. Without a transit network the two lists keep their contents.
void TfrmAddNetwork::UpdateBridgeControls() {
  TZarnNetwork* transit = SelectedTransitNetwork();
  chkAddBridge->setEnabled(transit && CanAddBridge);
  cmbBridge->setEnabled(chkAddBridge->isChecked() && transit && CanAddBridge);
  // The check does not outlast the transit network it was made for: with the bridge list off, the
  // box is cleared as well.
  if (!cmbBridge->isEnabled()) chkAddBridge->setChecked(false);
  const bool wireless =
      CurrentType == WirelessBridgeType || (transit && transit->HasWirelessUnit());
  chkAddBridge->setText(wireless ? "Add Wireless Gateway" : "Add Bridge");
  if (transit) {
    FillBridges();
    FillBridgeTypes();
  }
}

bool TfrmAddNetwork::Listable(const std::string& code, bool transitWireless) const {
  const bool gateway = IsWirelessGatewayCode(code);
  const bool wireless = CurrentType == WirelessBridgeType || transitWireless;
  // A wireless connection lists gateways only, a wired one lists the other bridges only. A
  // gateway's code is thus left out for type 4 over a wired transit network (true against false)
  // and listed for type 5.
  return gateway == wireless;
}

void TfrmAddNetwork::FillBridges() {
  {
    const QSignalBlocker blocker(cmbBridge);
    cmbBridge->clear();
    if (TZarnNetwork* transit = SelectedTransitNetwork()) {
      const bool transitWireless = transit->HasWirelessUnit();
      int selected = 0;
      // A null BridgeUnits counts as an empty list.
      for (TZarnUnit* unit : BridgeUnits ? *BridgeUnits : std::vector<TZarnUnit*>{}) {
        if (unit->GetNetwork() != transit) continue;
        // An address of 0 means that no bridge is preselected, and only then are the units
        // filtered by kind; otherwise all bridge units of the transit network are listed, so the
        // preselected one is not filtered out.
        if (BridgeAddress == 0 && !Listable(unit->GetUnitType(), transitWireless)) continue;
        if (unit->GetUnitAddress() == BridgeAddress && BridgeAddress != 0)
          selected = cmbBridge->count();
        cmbBridge->addItem(
            QString::fromStdString(transit->GetTagName() + " - " + unit->GetTagName() + " - " +
                                   std::to_string(unit->GetUnitAddress())),
            ObjectData(unit));
      }
      cmbBridge->addItem(NewUnitText, ObjectData(nullptr));
      // Index 0 is the first unit listed, or the new unit entry when no unit qualified. Without a
      // transit network the list stays empty, this entry included.
      cmbBridge->setCurrentIndex(selected);
    }
  }
  // The blocked signals did not report the new choice, so the state that depends on it is brought
  // up to date here.
  UpdateBridgeTypeState();
}

void TfrmAddNetwork::UpdateBridgeTypeState() {
  // A type is asked only for a unit still to be made; a listed unit already has its own.
  cmbBridgeType->setEnabled(chkAddBridge->isChecked() && cmbBridge->currentText() == NewUnitText &&
                            CanAddBridge);
}

void TfrmAddNetwork::FillBridgeTypes() {
  cmbBridgeType->clear();
  TZarnInstallation* installation = Project ? Project->GetInstallation() : nullptr;
  TQaldoUnitCatalog* catalog = installation ? installation->GetUnitCatalog() : nullptr;
  TZarnNetwork* transit = SelectedTransitNetwork();
  const bool transitWireless = transit && transit->HasWirelessUnit();
  for (int i = 0; catalog && i < catalog->Units->GetCount(); ++i) {
    TUnitType* type = catalog->Units->GetItem(i);
    const std::string code = type->UnitCode->GetAsString();
    const QString number = QString::fromStdString(type->CatalogNumber->GetAsString());
    // Unit types may share a catalogue number, and the list shows each number once.
    if (TQaldoUnitCatalog::IsBridgeUnitType(code) &&
        cmbBridgeType->findText(number, Qt::MatchExactly) < 0 && Listable(code, transitWireless))
      cmbBridgeType->addItem(number);
  }
  // Selects the last entry; for an empty list 0 - 1 gives -1, which Qt takes as no choice.
  cmbBridgeType->setCurrentIndex(cmbBridgeType->count() - 1);
}

std::string SerialPortText(const std::string& text) {
  // A port name as "com1" is the same port in any case and is kept in capitals; anything else
  // names a device file ("/dev/ttyS0", or "ttyUSB0" in /dev), and a file name keeps its case.
  const std::string port = Trim(text);
  static const QRegularExpression windowsPort("^COM[0-9]+$",
                                              QRegularExpression::CaseInsensitiveOption);
  // The pattern must match the whole text after trimming: " com3 " becomes "COM3", while
  // "/dev/ttyS0" comes back unchanged.
  return windowsPort.match(QString::fromStdString(port)).hasMatch() ? UpperCase(port) : port;
}

// Returns false in every case, so that Validate can tell the reason, move the focus and leave in
// one statement.
bool TfrmAddNetwork::Refuse(const char* text, int helpContext, QWidget* focus) {
  if (KelToolbox()) KelToolbox()->DialogFunctions->ShowError(text, helpContext);
  focus->setFocus();
  return false;
}

bool TfrmAddNetwork::Validate() {
  // Tested before the text is turned into a number, since an empty choice would pass for type 0.
  if (cmbNetworkType->currentText().isEmpty())
    return Refuse("No Network Type has been selected", 1001, cmbNetworkType);
  const std::string name = Trim(edtName->text().toStdString());
  if (name.empty()) return Refuse("Invalid Network Name", 1002, edtName);
  for (int i = 0; Project && i < Project->Networks->GetCount(); ++i) {
    TZarnNetwork* network = Project->Networks->NetworkAt(i);
    // Names are compared without regard to case, and the edited network is skipped so that it may
    // keep its own name.
    if (network != EditedNetwork && UpperCase(network->GetTagName()) == UpperCase(name))
      return Refuse("Network with this name already exists", 1008, edtName);
  }
  const int type = NetworkTypeOfText(cmbNetworkType->currentText().toStdString());
  if (type == 0 && cmbAddress->currentText().isEmpty())
    return Refuse("No Serial Port Selected", 1004, cmbAddress);
  if (type >= 1 && type <= 3 && !ipEditAddress->IsValid())
    return Refuse("Invalid IP Address", 1005, ipEditAddress);
  // An empty list has no choice either, so this test must come before the next one to give the
  // more exact reason.
  if (IsBridgeType(type) && cmbTransitNetwork->count() == 0)
    return Refuse("No network available to join bridge network to", 1006, cmbTransitNetwork);
  if (IsBridgeType(type) && !SelectedTransitNetwork())
    return Refuse("Transit Network must be selected", 1007, cmbTransitNetwork);
  if (type == 6) {
    if (cmbModemAddress->currentText().isEmpty())
      return Refuse("No Serial Port Selected", 1004, cmbModemAddress);
    if (edtDornNumber->text().isEmpty())
      return Refuse("No Phone Number entered", 1009, edtDornNumber);
    const std::string user = edtDornUsername->text().toStdString();
    if (user.empty()) return Refuse("No User ID entered", 1010, edtDornUsername);
    if (!IsWholeNumber(user, 9999))
      return Refuse("User ID must be a 1 to 4 digit number", 1011, edtDornUsername);
    const std::string code = edtDornPassword->text().toStdString();
    // The length is counted in characters because leading zeros belong to the code: "0042" is
    // accepted as four digits, although its value is 42.
    if (code.size() < 4 || code.size() > 8 || !IsWholeNumber(code, 99999999))
      return Refuse("Pass Code must be a 4 to 8 digit number", 1012, edtDornPassword);
  }
  return true;
}

void TfrmAddNetwork::btnOKClick() {
  if (!Validate()) return;
  // The results are set only after Validate has passed, so a refused OK leaves them as they were.
  NetworkName = edtName->text().toStdString();
  NetworkType = NetworkTypeOfText(cmbNetworkType->currentText().toStdString());
  switch (NetworkType) {
    case 0: InterfaceAddress = SerialPortText(cmbAddress->currentText().toStdString()); break;
    case 1:
    case 2:
    case 3:
      InterfaceAddress = ipEditAddress->GetText();
      // The port is optional: 80 adds ":80" to the address, an empty edit adds nothing.
      if (!edtPort->text().isEmpty()) InterfaceAddress += ":" + edtPort->text().toStdString();
      break;
    case 4:
    case 5: {
      // Validate has made sure of a transit network, which the list takes from Project, so neither
      // pointer is null here. A unit gives its own address, a new one the next free network
      // number: transit network 254 and unit 12 make "254/p/12".
      TZarnUnit* unit = SelectedBridgeUnit();
      const int32_t bridge = unit ? unit->GetUnitAddress() : Project->NextFreeNetworkNumber();
      InterfaceAddress = std::to_string(SelectedTransitNetwork()->GetNetworkNumber()) + "/p/" +
                         std::to_string(bridge);
      break;
    }
    // Only the modem's port goes into the address; the phone number, user ID and pass code stay in
    // their edits.
    case 6: InterfaceAddress = cmbModemAddress->currentText().toStdString(); break;
  }
  accept();
}

bool TfrmAddNetwork::eventFilter(QObject* watched, QEvent* event) {
  return DeliverReportingExceptions([&]() -> bool {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      const QString text = key->text();
      // Backspace, the arrows and Ctrl shortcuts carry no printable text, so the character filters
      // below let them through and editing keeps working.
      const bool printable = !text.isEmpty() && text[0].isPrint();
      // A space in the name is refused with a beep; the other edits drop an unwanted character
      // silently.
      if (watched == edtName && key->key() == Qt::Key_Space) {
        QApplication::beep();
        return true;
      }
      if (watched == edtPort && printable && !IsPortDigit(text[0])) return true;
      if ((watched == edtDornNumber || watched == edtDornUsername || watched == edtDornPassword ||
           watched == edtModemInit) &&
          printable && !DornCharacter(text[0]))
        return true;
    }
    return TfrmHint::eventFilter(watched, event);
  });
}

void InitialiseAddNetworkMessages() {
  // Gives the number 30248 its text; TypeChanged shows it when a bridge is chosen in a project
  // without networks, so this has to run before the dialog is used.
  RegisterDialogMessageTable({{30248, dtError, "No Network Available", {}, {}, {}, 30248}});
}

void FinaliseAddNetworkMessages() {}
