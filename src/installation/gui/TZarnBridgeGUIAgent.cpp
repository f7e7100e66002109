/*
 * Makes a bridge or wireless gateway as two units, a near half on one network and a far half on
 * the network beside it, after a dialog has asked for serial numbers, tags and the adjacent
 * network. The addresses cross over: each half gets the number of the other half's network as its
 * unit address. The dialog only holds the controls and calls hooks; the agent fills these, works
 * out the addresses and decides whether OK may be pressed. CreateBridgeUnits drives it all: it
 * fixes the kind, runs the dialog, then saves the near half before the far one. The network list
 * and the texts depend on the kind, so that must be set before the dialog is prepared.
 */
#include "installation/gui/TZarnBridgeGUIAgent.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

#include "installation/gui/Kel_FormParts.h"
#include "installation/gui/Kel_PictureHelpers.h"
#include "installation/gui/TfrmGetSerial.h"
#include "installation/entity/TSaveRoad.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/entity/ZarnReadBack.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Strings.h"
#include "keshgui/ModalSeam.h"
#include "keshgui/WindowTarget.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/QaldoUnitCodes.h"
#include "qaldo/TQaldoObject.h"
#include "qaldo/TQaldoUnitCatalog.h"
#include "shell/Kel_DialogMessages.h"
#include "shell/Kel_TKel.h"
#include "keshgui/ReportingApplication.h"
#include "keshgui/ViewStepSlot.h"

namespace {

std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }
void SetText(QLineEdit* edit, const std::string& text) {
  edit->setText(QString::fromStdString(text));
}

// Does nothing without an error manager, so callers must not rely on the message to stop anything:
// each sets its own flag or closes the dialog itself.
void ShowBridgeError(int32_t number, const std::vector<std::string>& params = {}) {
  if (ErrorManager()) ErrorManager()->ShowError(number, params);
}

bool IsEmpty(TZarnNetwork* network) { return network->Units->GetCount() == 0; }

// The address fields show numbers derived from the networks, so they are read-only, and click
// focus keeps them out of the Tab order.
QLineEdit* AddressEdit(const char* name, QWidget* parent, const QRect& geometry) {
  auto* edit = MakeControl<QLineEdit>(name, parent, geometry);
  edit->setReadOnly(true);
  edit->setFocusPolicy(Qt::ClickFocus);
  return edit;
}

// The firmware of a catalogue type's default revision; the given one when the catalogue lacks
// the type.
std::string DefaultFirmwareOf(TProject* project, const std::string& type,
                              const std::string& given) {
  // Each link may be missing: no project, installation, catalogue or matching type ends in null,
  // and so in the given firmware.
  TZarnInstallation* installation = project ? project->GetInstallation() : nullptr;
  TQaldoUnitCatalog* catalog = installation ? installation->GetUnitCatalog() : nullptr;
  TUnitType* unitType = catalog ? FindUnitTypeByCode(catalog->Units, type) : nullptr;
  return unitType ? unitType->GetDefaultFirmwareVersion() : given;
}

// A new half: state "New", a tag name, in the network's database.
void AddNewUnit(TZarnUnit* unit, TZarnNetwork* network) {
  unit->SetState("New");
  // An empty tag is filled before the unit joins the list and is saved. If both tags were left
  // empty, both halves end up as NEWUNIT.
  if (unit->GetTagName().empty()) unit->TagName->SetAsString("NEWUNIT");
  network->Units->Add(unit);
  SaveNewOrTakeOut(unit, {"UnitCreate", "Database"});
}

// Writes the same number to both address values. CreateBridgeUnits later reads the unit address
// back to find the adjacent network, so this must run before that lookup.
void TakeIdentity(TZarnUnit* unit, const TUnitData& data) {
  unit->SetSerialNumber(data.SerialNumber);
  unit->TagName->SetAsString(data.Name);
  unit->SetUnitAddress(data.Address);
  unit->SetAddress(data.Address);
}

}  // namespace

// --- TfrmGetBridgeSerial

TfrmGetBridgeSerial::TfrmGetBridgeSerial(QWidget* parent) : TfrmHint(parent) {
  setObjectName("TfrmGetBridgeSerial");
  setWindowTitle("Bridge Unit Serial Number");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  resize(440, 370);
  const TWhiteTop top = MakeWhiteTop(
      this, 440, 96, "lblHeading1", "Enter serial number and choose adjacent network",
      "lblHeading2",
      "So that the bridge can be identified after you have added it to the Network, please enter "
      "the "
      "Serial Number and/or the Tag and choose the adjacent network of the bridge you are adding.");
  lblHeading1 = top.Heading;
  lblHeading2 = top.Text;
  imgGraphic = top.Image;
  gbNearSide = MakeControl<QGroupBox>("gbNearSide", this, {10, 104, 420, 130});
  gbNearSide->setTitle("Near Side of the bridge");
  MakeLabel("lblNearSideSerial", "Serial Number", gbNearSide, {10, 24, 110, 16});
  edtNearSideSerial = MakeControl<QLineEdit>("edtNearSideSerial", gbNearSide, {130, 20, 130, 22});
  MakeLabel("lblNearSideTag", "Tag", gbNearSide, {10, 52, 110, 16});
  edtNearSideTag = MakeControl<QLineEdit>("edtNearSideTag", gbNearSide, {130, 48, 270, 22});
  MakeLabel("lblFarNetwork", "Adjacent Network", gbNearSide, {10, 80, 110, 16});
  cmbFarNetwork = MakeControl<QComboBox>("cmbFarNetwork", gbNearSide, {130, 76, 170, 22});
  MakeLabel("lblNearSideAddress", "Address", gbNearSide, {306, 80, 50, 16});
  edtNearSideAddress = AddressEdit("edtNearSideAddress", gbNearSide, {356, 76, 44, 22});
  gbFarSide = MakeControl<QGroupBox>("gbFarSide", this, {10, 240, 420, 84});
  gbFarSide->setTitle("Far side of the bridge");
  MakeLabel("lblFarSideSerial", "Serial Number", gbFarSide, {10, 24, 110, 16});
  edtFarSideSerial = MakeControl<QLineEdit>("edtFarSideSerial", gbFarSide, {130, 20, 130, 22});
  MakeLabel("lblFarSideTag", "Tag", gbFarSide, {10, 52, 110, 16});
  edtFarSideTag = MakeControl<QLineEdit>("edtFarSideTag", gbFarSide, {130, 48, 170, 22});
  MakeLabel("lblFarSideAddress", "Address", gbFarSide, {306, 52, 50, 16});
  edtFarSideAddress = AddressEdit("edtFarSideAddress", gbFarSide, {356, 48, 44, 22});
  // The edit itself keeps a serial to 12 characters, including one set from code; which keys get
  // through is decided in eventFilter, which sees these edits only because it is installed here.
  for (QLineEdit* serial : {edtNearSideSerial, edtFarSideSerial}) {
    serial->setMaxLength(12);
    serial->installEventFilter(this);
  }
  btnOK = MakeButton("btnOK", "&OK", this, {195, 336, 75, 25});
  btnOK->setDefault(true);
  btnCancel = MakeButton("btnCancel", "Cancel", this, {275, 336, 75, 25});
  btnHelp = MakeButton("btnHelp", "&Help", this, {355, 336, 75, 25});
  // OK goes through btnOKClick rather than straight to accept, so that a failed validation can
  // keep the dialog open.
  connect(btnOK, &QPushButton::clicked, this, Reporting([this] { btnOKClick(); }));
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // At once, not a view step: the far side's tag takes the near side's when it has none, a step
  // of the dialog's own texts that starts nothing.
  connect(edtNearSideTag, &QLineEdit::editingFinished, this,
          Reporting([this] { edtNearSideTagExit(); }));
  // This signal also fires when code changes the index, which is why the agent blocks the box's
  // signals while it fills or clears the selection.
  connect(cmbFarNetwork, &QComboBox::currentIndexChanged, this,
          Reporting(ViewStepSlot(this, TStepNeeds::View, [this] {
            if (OnFarNetworkChange) OnFarNetworkChange(this);
          })));
  // The field is read-only, so its text changes only when the agent writes it. Writing the same
  // text again fires nothing.
  connect(edtFarSideAddress, &QLineEdit::textChanged, this,
          Reporting(ViewStepSlot(this, TStepNeeds::View, [this] {
            if (OnFarAddressChange) OnFarAddressChange(this);
          })));
  // The handler holds this dialog, so the registration must end with it; the destructor takes it
  // out.
  Window = RegisterWindowTarget(this, [this](const plat::TMessage& message) {
    if (message.Msg == WM_BRIDGESHOWN) AfterShown();
  });
  FormCreated();
}

TfrmGetBridgeSerial::~TfrmGetBridgeSerial() { plat::UnregisterTarget(Window); }

void TfrmGetBridgeSerial::showEvent(QShowEvent* event) {
  RunReporting([&] {
    TfrmHint::showEvent(event);
    LoadFormPicture(this, "FormIcons", "INSTDEF");
    // Posted rather than called, so that AfterShown, which may show an error and reject the
    // dialog, runs after the show event has finished.
    plat::PostMessage(Window, WM_BRIDGESHOWN);
  });
}

void TfrmGetBridgeSerial::AfterShown() {
  // The dialog may have been closed between the posting of the message and its arrival.
  if (!isVisible()) return;
  if (cmbFarNetwork->count() > 0) {
    // The first entry was selected with signals blocked, so the choice is evaluated here by hand.
    // The second call settles the OK button even where the first finds nothing selected and leaves
    // it alone.
    if (OnFarNetworkChange) OnFarNetworkChange(this);
    if (OnFarAddressChange) OnFarAddressChange(this);
    (edtNearSideSerial->text().isEmpty() ? edtNearSideSerial : edtFarSideSerial)->setFocus();
    return;
  }
  gbNearSide->setEnabled(false);
  gbFarSide->setEnabled(false);
  ShowBridgeError(3098);
  reject();
}

void TfrmGetBridgeSerial::btnOKClick() {
  // Cleared on each press, otherwise one failed validation would block every later OK. The
  // OnValidate hook raises it again where an address is taken.
  Invalid = false;
  if (OnValidate) OnValidate(this);
  if (!Invalid) accept();
}

void TfrmGetBridgeSerial::edtNearSideTagExit() {
  if (edtFarSideTag->text().isEmpty()) edtFarSideTag->setText(edtNearSideTag->text());
}

bool TfrmGetBridgeSerial::eventFilter(QObject* watched, QEvent* event) {
  return DeliverReportingExceptions([&]() -> bool {
    // Returning true swallows the key before the edit sees it; other events go on to the base
    // class.
    if ((watched == edtNearSideSerial || watched == edtFarSideSerial) &&
        IsNonDigitKey(event, false))
      return true;
    return TfrmHint::eventFilter(watched, event);
  });
}

// --- TZarnBridgeGUIAgent

TBridgeKind BridgeKindOf(const std::string& typeName) {
  using namespace UnitCodes;
  const std::string name = UpperCase(typeName);
  const struct {
    const char* Code;
    TBridgeKind Kind;
  } kinds[] = {
      {BridgeV1, {BridgeV1, BridgeV1Far, false}},
      {BridgeV2, {BridgeV2, BridgeV2Far, false}},
      {GatewayWired, {GatewayWired, GatewayWirelessFar, true}},
      {GatewayWireless, {GatewayWireless, GatewayWiredFar, true}},
  };
  // A code anywhere in the upper-cased name matches, and the first row that fits wins, so the
  // order of the table counts. The two gateway rows mirror each other: a wired near half gets a
  // wireless far half and the reverse. No match gives an empty kind, which CreateBridgeUnits
  // refuses.
  for (const auto& kind : kinds)
    if (name.find(kind.Code) != std::string::npos) return kind.Kind;
  return {};
}

TZarnBridgeGUIAgent::TZarnBridgeGUIAgent() : Form(new TfrmGetBridgeSerial) {}

// The dialog has no parent widget, so the agent must delete it. Its hooks capture the agent and go
// with it.
TZarnBridgeGUIAgent::~TZarnBridgeGUIAgent() { delete Form; }

// A plain bridge needs both networks free of wireless units. A gateway needs one side that is
// wireless and one that is not, and an empty network may become either. So an empty own network
// fits a candidate with only wired units through the second clause, and two empty networks fit,
// but two networks that both hold only wired units, or both hold wireless ones, do not.
bool TZarnBridgeGUIAgent::Fits(TZarnNetwork* candidate) {
  const bool candidateWireless = candidate->HasWirelessUnit();
  const bool ownWireless = Network->HasWirelessUnit();
  if (!WirelessGateway) return !candidateWireless && !ownWireless;
  return ((IsEmpty(candidate) || candidateWireless) && !ownWireless) ||
         ((IsEmpty(Network) || ownWireless) && !candidateWireless);
}

void TZarnBridgeGUIAgent::ListAdjacentNetworks() {
  // Clearing and filling the box move its index, and each move would otherwise run
  // AdjacentNetworkChanged on a half-filled list.
  const QSignalBlocker blocker(Form->cmbFarNetwork);
  Form->cmbFarNetwork->clear();
  for (int i = 0; Project && i < Project->Networks->GetCount(); ++i) {
    TZarnNetwork* candidate = Project->Networks->NetworkAt(i);
    if (candidate == Network || !Fits(candidate)) continue;
    // The network's pointer travels with the entry: AskSerialNumbers finds a preset network by it
    // and reads the chosen one back from it.
    Form->cmbFarNetwork->addItem(QString::fromStdString(candidate->GetTagName()),
                                 QVariant::fromValue(static_cast<void*>(candidate)));
  }
  // Adding the first entry to an empty box selects it, so the selection is taken back here and
  // left to AskSerialNumbers.
  Form->cmbFarNetwork->setCurrentIndex(-1);
}

// Takes the first network in project order whose tag matches; null without a project or a match,
// on which the caller clears both address fields.
TZarnNetwork* TZarnBridgeGUIAgent::FindNetworkByTag(const std::string& tag) {
  for (int i = 0; Project && i < Project->Networks->GetCount(); ++i)
    if (SameText(Project->Networks->NetworkAt(i)->GetTagName(), tag))
      return Project->Networks->NetworkAt(i);
  return nullptr;
}

void TZarnBridgeGUIAgent::AdjacentNetworkChanged() {
  QComboBox* list = Form->cmbFarNetwork;
  if (list->currentIndex() >= 0) {
    AdjacentNetwork = FindNetworkByTag(list->currentText().toStdString());
    const std::string own = std::to_string(Network->GetNetworkNumber());
    if (AdjacentNetwork) {
      // Checks the far half's place. With the own network numbered 5 and network 8 chosen, the far
      // half needs address 5 on network 8, so any unit found there makes the choice unusable.
      AddressTaken = AdjacentNetwork->Units->FindByAddress(Network->GetNetworkNumber()) != nullptr;
      SetText(Form->edtFarSideAddress, own);
      if (AddressTaken) {
        // The first choice is made by the program, not the installer, so a taken one is cleared
        // without a message; later ones are answered with 3097. The blocker keeps the clearing
        // from calling this method again.
        if (FirstSelection) {
          const QSignalBlocker blocker(list);
          list->setCurrentIndex(-1);
        } else {
          ShowBridgeError(3097, {own, AdjacentNetwork->GetTagName()});
        }
      } else {
        SetText(Form->edtNearSideAddress, std::to_string(AdjacentNetwork->GetNetworkNumber()));
      }
      // Called directly because the far address is the own network's number for every choice: on a
      // second choice the text does not change and no signal comes, though AddressTaken may have
      // changed and OK must follow it.
      FarAddressChanged();
    } else {
      Form->edtNearSideAddress->clear();
      Form->edtFarSideAddress->clear();
    }
  }
  FirstSelection = false;
}

// OK stays off while the chosen network's address for the far half is taken, even though the
// far address shows: a taken first choice is cleared and must not be confirmed.
void TZarnBridgeGUIAgent::FarAddressChanged() {
  Form->btnOK->setEnabled(!Form->edtFarSideAddress->text().isEmpty() && !AddressTaken);
}

// The counterpart of the check made on choosing a network: with network 8 chosen, the near half
// needs address 8 on the own network. Invalid keeps the dialog open.
void TZarnBridgeGUIAgent::ValidateAddresses() {
  if (!AdjacentNetwork) return;
  const int32_t number = AdjacentNetwork->GetNetworkNumber();
  if (Network->Units->FindByAddress(number)) {
    ShowBridgeError(3097, {std::to_string(number), Network->GetTagName()});
    Form->Invalid = true;
  }
}

bool TZarnBridgeGUIAgent::AskSerialNumbers(TUnitData* nearData, TUnitData* farData) {
  // Remembered now, because AdjacentNetworkChanged sets AdjacentNetwork while the dialog is open
  // and a network given by the caller could then no longer be told from a chosen one.
  const bool preset = AdjacentNetwork != nullptr;
  ListAdjacentNetworks();
  QComboBox* list = Form->cmbFarNetwork;
  if (preset) {
    list->setCurrentIndex(list->findData(QVariant::fromValue(static_cast<void*>(AdjacentNetwork))));
    list->setEnabled(false);
    Form->lblHeading1->setText("Enter Serial Number");
  } else if (list->count() > 0) {
    // Blocked because the evaluation of this first entry waits for AfterShown, when the dialog is
    // visible.
    const QSignalBlocker blocker(list);
    list->setCurrentIndex(0);
  }
  const QString kind = WirelessGateway ? "Wireless Gateway" : "Bridge";
  Form->setWindowTitle(QString("%1 Serial Number").arg(kind));
  Form->lblHeading2->setText(
      QString("So that the %1 can be identified after you have added it to the Network, please "
              "enter the Serial Number and/or the Tag and choose the adjacent network of the "
              "%1 you are adding.")
          .arg(kind));
  Form->gbNearSide->setTitle(QString("Near Side of the %1").arg(kind));
  Form->gbFarSide->setTitle(QString("Far side of the %1").arg(kind));
  // The hooks must be in place before the dialog runs, since AfterShown calls them as soon as it
  // is shown.
  Form->OnFarNetworkChange = [this](TfrmGetBridgeSerial*) { AdjacentNetworkChanged(); };
  Form->OnFarAddressChange = [this](TfrmGetBridgeSerial*) { FarAddressChanged(); };
  Form->OnValidate = [this](TfrmGetBridgeSerial*) { ValidateAddresses(); };
  SetText(Form->edtNearSideSerial, nearData->SerialNumber);
  SetText(Form->edtNearSideTag, nearData->Name);
  SetText(Form->edtFarSideTag, farData->Name);
  if (ExecModal(*Form) != QDialog::Accepted) {
    // Cancel empties both serial numbers; the names and addresses stay as the caller filled them.
    nearData->SetSerialNumber({});
    farData->SetSerialNumber({});
    return false;
  }
  if (list->currentIndex() >= 0) {
    if (!preset) AdjacentNetwork = static_cast<TZarnNetwork*>(list->currentData().value<void*>());
    nearData->SetSerialNumber(Text(Form->edtNearSideSerial));
    nearData->SetName(Text(Form->edtNearSideTag));
    nearData->SetAddress(AdjacentNetwork->GetNetworkNumber());
    farData->SetSerialNumber(Text(Form->edtFarSideSerial));
    farData->SetName(Text(Form->edtFarSideTag));
    farData->SetAddress(Network->GetNetworkNumber());
  }
  return true;
}

TZarnUnit* TZarnBridgeGUIAgent::CreateBridgeUnits(const std::string& typeName,
                                                  const std::string& firmware, TZarnUnit* nearUnit,
                                                  const std::string& catalogNumber) {
  // Cleared first, so that after a failure or a cancel the caller does not find the near half of
  // an earlier run.
  FNearUnit = nullptr;
  const TBridgeKind kind = BridgeKindOf(typeName);
  // A type of no bridge kind would give halves without a unit type, saved as such.
  if (kind.NearType.empty()) return nullptr;
  // Must be set before AskSerialNumbers: Fits and the dialog's texts read it.
  WirelessGateway = kind.WirelessGateway;
  // The given firmware belongs to the near type. A gateway's far half takes the default of its own
  // type from the catalogue, while a bridge's far half shares the near half's firmware.
  const std::string farFirmware =
      kind.WirelessGateway ? DefaultFirmwareOf(Project, kind.FarType, firmware) : firmware;
  // Owns a near half made here until it is saved, so a cancelled dialog frees it; it stays empty
  // when the caller passed a unit in, and the later steps tell the two cases apart by that.
  TOwned<TZarnUnit> madeNear;
  if (!nearUnit) {
    madeNear.reset(UnitTypeFactory()->CreateUnit(kind.NearType, firmware));
    madeNear->SetUnitType(kind.NearType);
    madeNear->SetFirmwareVersion(firmware);
    madeNear->CatalogNumber->SetAsString(catalogNumber);
    nearUnit = madeNear.get();
  }
  TUnitData nearData;
  TUnitData farData;
  if (AdjacentNetwork) nearData.SetAddress(AdjacentNetwork->GetNetworkNumber());
  farData.SetAddress(Network->GetNetworkNumber());
  // An existing near unit fills the dialog in advance. The far half is offered the same tag but no
  // serial number, since that is its own.
  if (!madeNear) {
    nearData.SetName(nearUnit->GetTagName());
    nearData.SetSerialNumber(nearUnit->GetSerialNumber());
    farData.SetName(nearUnit->GetTagName());
  }
  if (!AskSerialNumbers(&nearData, &farData)) return nullptr;
  TakeIdentity(nearUnit, nearData);
  TOwned<TZarnUnit> farUnit(UnitTypeFactory()->CreateUnit(kind.FarType, farFirmware));
  farUnit->SetUnitType(kind.FarType);
  farUnit->SetFirmwareVersion(farFirmware);
  farUnit->CatalogNumber->SetAsString(catalogNumber);
  TakeIdentity(farUnit.get(), farData);
  // Without a network at the near half's address the far half has nowhere to go: nothing is
  // saved, so that no half of a bridge the caller reports as not made is left in the database.
  const bool chosen = AdjacentNetwork != nullptr;
  // Works because a near half's unit address is the number of the network beyond it: address 8
  // leads to network 8.
  if (!chosen) AdjacentNetwork = Project->Networks->FindByNumber(nearUnit->GetUnitAddress());
  if (!AdjacentNetwork) return nullptr;
  // Once the near half stood, what fails after it (the far half among it) follows it.
  TSaveRoad road(true, AdjacentNetwork->GetProject());
  // Only a near half made here is added and saved; one passed in is not added a second time.
  if (madeNear) {
    // Ownership is given up before the unit enters the network's list, or it would have two
    // owners. The nearUnit pointer still refers to it.
    TZarnUnit* made = madeNear.release();
    try {
      road.Save([&] { AddNewUnit(made, Network); }, "Bridge Unit \"" + made->GetTagName() + "\"");
    } catch (const EQaldoUnitSavedThenFailed&) {
      // Set before the exception passes on, so that the caller can still reach the near half; any
      // other failure of this save leaves it null.
      FNearUnit = nearUnit;
      throw;
    }
  }
  // Set before the far half is tried, so a failure below still leaves the caller the near half.
  FNearUnit = nearUnit;
  TZarnUnit* far = nullptr;
  road.Run([&] {
    // Only a network found by its number has its interface switched to the bridge and pointed at
    // the near half's qualified address; one given or chosen keeps its interface as it is.
    if (!chosen) {
      TNetworkInterface* link = AdjacentNetwork->GetInterface();
      SaveInterfaceChange(link, [&] {
        link->SetInterfaceType(WirelessGateway ? nitBridgeWireless : nitBridge);
        link->InterfaceAddress->SetAsString(nearUnit->GetQualifiedAddress());
      });
    }
    // Released only after the interface change, so that a failure there still frees the far half.
    far = farUnit.release();
    AddNewUnit(far, AdjacentNetwork);
    if (TProject* project = AdjacentNetwork->GetProject()) project->SaveWith({"ProjectSave"});
  });
  return far;
}

void InitialiseBridgeSerialMessages() {
  // The texts fix the order of the parameters: for 3097 the unit address comes first, then the tag
  // of the network where it is taken. It serves both halves.
  RegisterDialogMessageTable({
      {3097,
       dtError,
       "Unit address %1 on the Network \"%2\" is not available. Please move the Unit from that "
       "address first.",
       {"OK"},
       {}},
      {3098,
       dtError,
       "There is no available adjacent Network. Please create a new Network first.",
       {"OK"},
       {}},
  });
}

void FinaliseBridgeSerialMessages() {}
