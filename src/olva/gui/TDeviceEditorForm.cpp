/*
 * Edits the list of devices of a firmware unit. The link to the list stands for the selected
 * device: the detail controls and the further links hang on it, so a new selection refreshes the
 * whole page. The device's report status decides whether the announcement and remote control
 * options can be used, and that rule is applied again after each change of those controls.
 * Commands change the unit's device list directly and then set the link's index, so that the
 * selection stays with the device concerned. Phrases are edited in a separate dialog and shown
 * again afterwards.
 */
#include "olva/gui/TDeviceEditorForm.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "olva/gui/MessageDlg.h"
#include "olva/gui/PageControls.h"
#include "olva/gui/TEditorPageRegistry.h"
#include "olva/gui/TPhraseBuilderForm.h"
#include "keshgui/Kel_TAdvStringGrid.h"
#include "keshgui/Kel_TKeshCheckBox.h"
#include "keshgui/Kel_TKeshComboBox.h"
#include "keshgui/Kel_TKeshEdit.h"
#include "keshgui/Kel_TKeshTMSGridController.h"
#include "kel_common/Kel_Dialogs.h"
#include "keshxml/Kel_TBooleanAttribute.h"
#include "keshxml/Kel_TKeshExpressionLink.h"
#include "keshxml/Kel_TKeshObjectLink.h"
#include "olva/model/TdornFirmwareUnit.h"
#include "tagfacade/TZarnGroupReferenceAttribute.h"
#include "tagfacade/TagKeshFacade.h"

// Identifiers of the words that a new device's notify message starts with, added in this order.
// AddDeviceExecute looks each one up by its identifier.
const char* const NewDeviceMessageWords[3] = {"{09FC43F2-AED3-4425-AFDB-B33751FE0310}",
                                              "{B6C1105C-B2E2-4AA2-8792-CB714052E579}",
                                              "{6DDFD4AA-E2CB-4A6C-975F-5D0A03C166B5}"};

TDeviceEditorForm::TDeviceEditorForm(const TOlvaPageLinks& links, QWidget* parent)
    : TOlvaPage(links, parent) {
  setObjectName("DeviceEditorForm");
  setWindowTitle("Device");
  SetHelpContext(2);

  DevicesLink = Parts.MakeExpressionLink("DevicesLink", links.FirmwareUnitLink, "Devices");
  DevicesLink->OnValueChange = [this](TObject*, TKeshElement*, const std::string&) {
    DevicesLinkValueChange();
  };
  ReportStatusLink = Parts.MakeExpressionLink("ReportStatusLink", DevicesLink, "ReportStatus");
  ReportStatusLink->OnValueChange = [this](TObject*, TKeshElement* element, const std::string&) {
    ReportStatusLinkValueChange(element);
  };
  // This link and the next exist for their change events: a change of either phrase redraws both
  // memos from the selected device, and the links' own elements are not read.
  DescriptionLink = Parts.MakeExpressionLink("DescriptionLink", DevicesLink, "Description");
  DescriptionLink->OnValueChange = [this](TObject*, TKeshElement*, const std::string&) {
    ShowPhrases();
  };
  MessageLink = Parts.MakeExpressionLink("MessageLink", DevicesLink, "NotifyMessage");
  MessageLink->OnValueChange = [this](TObject*, TKeshElement*, const std::string&) {
    ShowPhrases();
  };

  DeviceGrid = new TAdvStringGrid(this);
  DeviceGrid->setObjectName("DeviceGrid");
  DeviceGrid->setMinimumHeight(160);
  // The empty expression under "Description" shows the device's display text; the other columns
  // each name a property of the device.
  DeviceGridController = MakeGridController(Parts, "DeviceGridController", DeviceGrid, DevicesLink,
                                            {{"#", "Number"},
                                             {"Description", ""},
                                             {"Allow Control", "AllowControl"},
                                             {"Announce Mode", "AnnounceMode"},
                                             {"Contact List 1 Mode", "Group1Mode"},
                                             {"Contact List  2 Mode", "Group2Mode"}});
  KeepColumnSizes(DeviceGrid);

  aAddDevice = Parts.MakeAction(
      "aAddDevice", "Add",
      [this] {
        TdornFirmwareUnit* unit = GetFirmwareUnit();
        // The limit on the number of devices is kept by this condition alone; AddDeviceExecute
        // does not test it.
        return unit && unit->Devices->GetCount() < MaxDevices;
      },
      [this] { AddDeviceExecute(); });
  aDeleteDevice = Parts.MakeAction(
      "aDeleteDevice", "Delete", [this] { return SelectedDevice() != nullptr; },
      [this] { DeleteDeviceExecute(); });
  aMoveDeviceUp = Parts.MakeAction(
      "aMoveDeviceUp", "Move Up", [this] { return SelectedDevice() && SelectedIndex() > 0; },
      [this] { MoveDevice(-1); });
  aMoveDeviceDown = Parts.MakeAction(
      "aMoveDeviceDown", "Move Down",
      [this] {
        TdornFirmwareUnit* unit = GetFirmwareUnit();
        // The last device cannot move down: of three devices, index 1 passes (1 < 2) and index 2
        // does not (2 < 2).
        return SelectedDevice() && SelectedIndex() < unit->Devices->GetCount() - 1;
      },
      [this] { MoveDevice(1); });
  btnAdd = TFormParts::MakeActionButton(aAddDevice, "btnAdd", this);
  btnDelete = TFormParts::MakeActionButton(aDeleteDevice, "btnDelete", this);
  btnMoveUp = TFormParts::MakeActionButton(aMoveDeviceUp, "btnMoveUp", this);
  btnMoveDown = TFormParts::MakeActionButton(aMoveDeviceDown, "btnMoveDown", this);

  // The selected device's details.
  auto* details = new QWidget(this);
  details->setObjectName("DetailPanel");
  NetworkEdit = MakeBoundEdit(details, "NetworkEdit", DevicesLink, "Group->Network");
  NetworkEdit->setReadOnly(true);
  ApplicationComboBox = MakeBoundComboBox(details, "ApplicationComboBox", DevicesLink,
                                          "Group->Application", "Group->Applications");
  GroupComboBox =
      MakeBoundComboBox(details, "GroupComboBox", DevicesLink, "Group->Group", "Group->Groups");
  ReportStyleComboBox = MakeBoundComboBox(details, "ReportStyleComboBox", DevicesLink,
                                          "LevelReportStyle", "LevelReportStyle->EnumValues");
  ReportStyleComboBox->SetAutoDisable(true);
  ReportStatusCheckBox = MakeBoundCheckBox(details, "ReportStatusCheckBox",
                                           "Enable Announcement and Remote Control Options",
                                           DevicesLink, "ReportStatus");
  ReportStatusCheckBox->SetAutoDisable(true);

  OptionsGroupBox =
      MakeGroupBox(details, "OptionsGroupBox", " Announcement and Remote Control Options ");
  AnnounceModeComboBox = MakeBoundComboBox(OptionsGroupBox, "AnnounceModeComboBox", DevicesLink,
                                           "AnnounceMode", "AnnounceMode->EnumValues");
  Group1ModeComboBox = MakeBoundComboBox(OptionsGroupBox, "Group1ModeComboBox", DevicesLink,
                                         "Group1Mode", "Group1Mode->EnumValues");
  Group2ModeComboBox = MakeBoundComboBox(OptionsGroupBox, "Group2ModeComboBox", DevicesLink,
                                         "Group2Mode", "Group2Mode->EnumValues");
  AllowControlCheckBox =
      MakeBoundCheckBox(OptionsGroupBox, "AllowControlCheckBox", "Allow access to device control",
                        DevicesLink, "AllowControl");
  // A plain check box without a link to the model: it only mirrors the report status, set in
  // ReportStatusLinkValueChange, and stays disabled so that nobody can change it here.
  RemoteStatusCheckBox = new QCheckBox("Allow access to remote status", OptionsGroupBox);
  RemoteStatusCheckBox->setObjectName("RemoteStatusCheckBox");
  RemoteStatusCheckBox->setEnabled(false);
  // The option controls follow the status reports whatever their own elements do.
  for (TKeshExpressionController* controller :
       {static_cast<TKeshExpressionController*>(AllowControlCheckBox->GetKeshController()),
        static_cast<TKeshExpressionController*>(AnnounceModeComboBox->GetKeshController()),
        static_cast<TKeshExpressionController*>(Group1ModeComboBox->GetKeshController()),
        static_cast<TKeshExpressionController*>(Group2ModeComboBox->GetKeshController())})
    FollowValueChange(controller, [this] {
      // The event comes from one of the option controls, so its element is not the report status;
      // that one is fetched from its own link.
      ReportStatusLinkValueChange(ReportStatusLink->GetHandle()->GetElement());
    });
  auto* options = new QGridLayout(OptionsGroupBox);
  AddLabeledRow(options, 0, "Annouce Mode", AnnounceModeComboBox);
  AddLabeledRow(options, 1, "Contact List 1 Mode", Group1ModeComboBox);
  AddLabeledRow(options, 2, "Contact List 2 Mode", Group2ModeComboBox);
  options->addWidget(AllowControlCheckBox, 3, 0, 1, 2);
  options->addWidget(RemoteStatusCheckBox, 4, 0, 1, 2);

  DescriptionBox =
      new TPhraseBox(details, "DescriptionMemo", "DescriptionButton", "Edit Device Description");
  // The box is given a member pointer and not a phrase, because the selected device differs from
  // one click to the next.
  DescriptionBox->OnEdit = [this] { EditDevicePhrase(&TdornFirmwareDevice::Description); };
  MessageBox =
      new TPhraseBox(details, "MessageMemo", "MessageButton", "Edit Device Notification Message");
  MessageBox->OnEdit = [this] { EditDevicePhrase(&TdornFirmwareDevice::NotifyMessage); };

  auto* detailLayout = new QGridLayout(details);
  AddLabeledRow(detailLayout, 0, "Network", NetworkEdit);
  AddLabeledRow(detailLayout, 1, "Application", ApplicationComboBox);
  AddLabeledRow(detailLayout, 2, "Group", GroupComboBox);
  AddLabeledRow(detailLayout, 3, "Report Style", ReportStyleComboBox);
  // Beside the bus choices the phrases have two rows each. The status check box and the
  // options are as wide as their captions and take the whole width below: beside the phrases
  // they would leave them a few letters.
  AddLabeledRow(detailLayout, 0, "Description", DescriptionBox, 3, nullptr, 2);
  // Description takes rows 0 and 1 and this memo rows 2 and 3, with the labels in column 3 and the
  // memos in column 4. That uses up the four rows of bus choices on the left, so row 4 is the
  // first free one, and a span of 5 covers columns 0 to 4.
  AddLabeledRow(detailLayout, 2, "Notify Message", MessageBox, 3, nullptr, 2);
  detailLayout->addWidget(ReportStatusCheckBox, 4, 0, 1, 5);
  detailLayout->addWidget(OptionsGroupBox, 5, 0, 1, 5);
  // The bus controls in column 1 and the memos in column 4 share the spare width equally; the
  // label columns keep to their captions.
  detailLayout->setColumnStretch(1, 1);
  detailLayout->setColumnStretch(4, 1);

  LayOutListPage(this, DeviceGrid, {btnAdd, btnDelete, btnMoveUp, btnMoveDown}, details);
}

// Null when nothing is selected or when the link's element is not a device; callers rely on this
// to tell whether there is a selection.
TdornFirmwareDevice* TDeviceEditorForm::SelectedDevice() const {
  return dynamic_cast<TdornFirmwareDevice*>(DevicesLink->GetHandle()->GetElement());
}

// Gives -1 without a device or a unit, which also makes the test for moving up fail.
int TDeviceEditorForm::SelectedIndex() const {
  TdornFirmwareDevice* device = SelectedDevice();
  TdornFirmwareUnit* unit = GetFirmwareUnit();
  return device && unit ? unit->Devices->IndexOf(device) : -1;
}

// The application and group boxes are switched here because they depend on there being a device,
// while the option controls depend on its report status. The actions are updated last, since
// deleting and moving need a selection.
void TDeviceEditorForm::DevicesLinkValueChange() {
  const bool selected = SelectedDevice() != nullptr;
  ApplicationComboBox->setEnabled(selected);
  GroupComboBox->setEnabled(selected);
  ShowPhrases();
  UpdateActions();
}

// An element that is missing or not a boolean counts as "not reported", so with no device selected
// the options go off and the mirror box is unchecked.
void TDeviceEditorForm::ReportStatusLinkValueChange(TKeshElement* element) {
  auto* attribute = dynamic_cast<TBooleanAttribute*>(element);
  const bool reported = attribute && attribute->GetValue();
  RemoteStatusCheckBox->setChecked(reported);
  // The casts give the four controls one common type, which the braced list needs.
  for (QWidget* control :
       {static_cast<QWidget*>(AnnounceModeComboBox), static_cast<QWidget*>(Group1ModeComboBox),
        static_cast<QWidget*>(Group2ModeComboBox), static_cast<QWidget*>(AllowControlCheckBox)})
    control->setEnabled(reported);
}

void TDeviceEditorForm::ShowPhrases() {
  TdornFirmwareDevice* device = SelectedDevice();
  DescriptionBox->ShowPhrase(device ? device->Description : nullptr);
  MessageBox->ShowPhrase(device ? device->NotifyMessage : nullptr);
}

// The member pointer picks which of the device's phrases to edit, so both "..." buttons share this
// code. The memos are redrawn whatever came of the editing.
void TDeviceEditorForm::EditDevicePhrase(
    TdornFirmwareWordRefCollection* TdornFirmwareDevice::*phrase) {
  TdornFirmwareDevice* device = SelectedDevice();
  if (!device) return;
  EditPhrase(device->*phrase, EntityPhraseWordLimit);
  ShowPhrases();
}

// The page forgets the selected device when it closes: nothing of it is kept.
void TDeviceEditorForm::FormClose() {
  // An index of -1 selects no item. It is set before the base class closes the page, while the
  // page's links still serve it.
  DevicesLink->GetHandle()->SetItemIndex(-1);
  TOlvaPage::FormClose();
}

// Builds the device completely before it joins the list, so that whatever watches the list meets a
// device that already has its unit, its first message words and its network. The device is made in
// the unit's workspace.
void TDeviceEditorForm::AddDeviceExecute() {
  TdornFirmwareUnit* unit = GetFirmwareUnit();
  KEL_ASSERT(unit && unit->Devices, "Assertion failure");
  auto* device = New<TdornFirmwareDevice>(unit->WorkSpace());
  device->FirmwareUnit->SetObject(unit);
  for (const char* oid : NewDeviceMessageWords) device->NotifyMessage->AddWordByOid(oid);
  // The device starts on the unit's network object alone. Setting its addresses would name
  // application and group 255 too, which a save would keep in place of an application chosen
  // later without a group.
  if (auto* network = dynamic_cast<TTagZarnNetwork*>(unit->GetCurrentNetwork()))
    device->Group->SetNetwork(network);
  // A unit whose current network is not of the expected type gives a device without a network, and
  // the device is added all the same. Its index is known only after this step, so it is selected
  // last.
  unit->Devices->Add(device);
  DevicesLink->GetHandle()->SetItemIndex(unit->Devices->IndexOf(device));
}

// Asks only when the device serves the home or the away mode; any other is deleted without a
// question. One device may serve both, and then a single Yes switches off both events. Answering
// No leaves the events and the device as they were.
void TDeviceEditorForm::DeleteDeviceExecute() {
  TdornFirmwareDevice* device = SelectedDevice();
  TdornFirmwareUnit* unit = GetFirmwareUnit();
  if (!device || !unit) return;
  const bool home = unit->GetGotoHomeModeSettings()->Device->GetObject() == device;
  const bool away = unit->GetGotoAwayModeSettings()->Device->GetObject() == device;
  if (home || away) {
    if (MessageDlg(DeleteModeDeviceText, dtWarning, mbYesNo) != mrYes) return;
    // The events are switched off before the device goes, so neither mode's event stays on for a
    // deleted device.
    if (home) unit->UseHomeModeEvent->SetValue(false);
    if (away) unit->UseAwayModeEvent->SetValue(false);
  }
  unit->Devices->Delete(unit->Devices->IndexOf(device));
}

// The step is -1 for up and 1 for down. From index 0 a step of -1 gives target -1 and is refused;
// with three devices, index 1 and step 1 give target 2, the last valid place. The range is tested
// here as well as in the actions' conditions.
void TDeviceEditorForm::MoveDevice(int step) {
  TdornFirmwareUnit* unit = GetFirmwareUnit();
  const int index = SelectedIndex();
  const int target = index + step;
  if (!unit || index < 0 || target < 0 || target >= unit->Devices->GetCount()) return;
  unit->Devices->Move(index, target);
  // The selection is a position in the list, so it is moved along with the device; otherwise the
  // neighbour that took the old place would be selected.
  DevicesLink->GetHandle()->SetItemIndex(target);
}

void InitialiseDeviceEditorForm() { RegisterEditorPage<TDeviceEditorForm>(); }
