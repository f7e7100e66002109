/*
 * Builds the page that sets how the unit answers calls and how it changes between home and away
 * mode. The controls are bound to attributes through links, either the unit's own link or one of
 * three derived from it for the modem settings and the two mode switches, so the form keeps no
 * copy of the values. Code of its own is left for two things: FormCreate writes the permitted ring
 * range beside the ring counts, and a click on the security check box may lead to a question about
 * enabling the integration.
 */
#include "olva/gui/TModeEditForm.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "olva/gui/MessageDlg.h"
#include "olva/gui/PageControls.h"
#include "olva/gui/TEditorPageRegistry.h"
#include "keshgui/Kel_TKeshCheckBox.h"
#include "keshgui/Kel_TKeshComboBox.h"
#include "keshgui/Kel_TKeshEdit.h"
#include "keshgui/ReportingApplication.h"
#include "kel_common/Kel_Dialogs.h"
#include "keshxml/Kel_TKeshExpressionLink.h"
#include "keshxml/Kel_TKeshObjectLink.h"
#include "olva/model/TdornFirmwareUnit.h"

namespace {

// The device, level and event check box of one mode switch.
void AddModeSwitch(QGroupBox* box, TKeshLink* settings, TKeshLink* unit, const char* prefix,
                   const char* caption, const char* useEvent, TKeshComboBox*& device,
                   TKeshEdit*& level, TKeshCheckBox*& event) {
  // The prefix keeps the object names of the two boxes apart: "Home" gives HomeDeviceComboBox,
  // HomeLevelEdit and HomeEventCheckBox.
  const std::string name = prefix;
  device = MakeBoundComboBox(box, name + "DeviceComboBox", settings, "Device", "");
  // The chosen device is stored in the switch's settings, while the devices to choose from come
  // from the unit, hence the two links.
  BindController(device->GetKeshListController(), unit, "Devices");
  level = MakeBoundEdit(box, name + "LevelEdit", settings, "Level");
  // The event flag is an attribute of the unit and not of the switch's settings, so its name is
  // passed in by the caller.
  event = MakeBoundCheckBox(box, name + "EventCheckBox", caption, unit, useEvent);
  auto* layout = new QGridLayout(box);
  AddLabeledRow(layout, 0, "Device", device);
  AddLabeledRow(layout, 1, "Level", level);
  layout->addWidget(event, 2, 0, 1, 2);
  layout->setColumnStretch(1, 1);
}

}  // namespace

TModeEditForm::TModeEditForm(const TOlvaPageLinks& links, QWidget* parent)
    : TOlvaPage(links, parent) {
  setObjectName("ModeEditForm");
  SetHelpContext(8);
  TKeshLink* unit = links.FirmwareUnitLink;
  // These links come before the boxes because the controls built below take them as their source.
  ModemSettingsLink = Parts.MakeExpressionLink("ModemSettingsLink", unit, "ModemSettings");
  GotoHomeModeLink = Parts.MakeExpressionLink("GotoHomeModeLink", unit, "GotoHomeModeSettings");
  GotoAwayModeLink = Parts.MakeExpressionLink("GotoAwayModeLink", unit, "GotoAwayModeSettings");

  QGroupBox* general = MakeGroupBox(this, "GeneralGroupBox", "General");
  // The choices come from the EnumValues of the Mode attribute itself, so no list of modes has to
  // be kept in step here.
  InitialModeComboBox =
      MakeBoundComboBox(general, "InitialModeComboBox", unit, "Mode", "Mode->EnumValues");
  RingsAwayEdit = MakeBoundEdit(general, "RingsAwayEdit", unit, "RingsAway");
  RingsAwayRangeLabel = new QLabel(general);
  RingsAwayRangeLabel->setObjectName("RingsAwayRangeLabel");
  RingsHomeEdit = MakeBoundEdit(general, "RingsHomeEdit", unit, "RingsHome");
  RingsHomeRangeLabel = new QLabel(general);
  RingsHomeRangeLabel->setObjectName("RingsHomeRangeLabel");
  AnswerAwayCheckBox = MakeBoundCheckBox(
      general, "AnswerAwayCheckBox", "Enable answering of incoming calls whilst in \"Away Mode\"",
      unit, "EnableAnswerAwayMode");
  AnswerHomeCheckBox = MakeBoundCheckBox(
      general, "AnswerHomeCheckBox", "Enable answering of incoming calls whilst in \"Home Mode\"",
      unit, "EnableAnswerHomeMode");
  SecurityModeCheckBox =
      MakeBoundCheckBox(general, "SecurityModeCheckBox",
                        "Link Mode Change to Security System State ( Armed = Away Mode )", unit,
                        "LinkToSecurityForModeSwitch");
  // The clicked signal comes from the user's action and not from setChecked, so showing a unit
  // whose mode is already linked does not raise the question.
  connect(SecurityModeCheckBox, &QCheckBox::clicked, this, [this] {
    DeliverReportingExceptions([this] {
      SecurityModeCheckBoxClick();
      return true;
    });
  });
  MinimumRingsEdit =
      MakeBoundEdit(general, "MinimumRingsEdit", ModemSettingsLink, "MinimumRingsToAnswer");
  MaximumRingsEdit =
      MakeBoundEdit(general, "MaximumRingsEdit", ModemSettingsLink, "MaximumRingsToAnswer");
  // The limits are bound but hidden and stand in no layout; the user reads them as text in the
  // range labels instead.
  MinimumRingsEdit->hide();
  MaximumRingsEdit->hide();
  auto* generalLayout = new QGridLayout(general);
  AddLabeledRow(generalLayout, 0, "Initial Mode", InitialModeComboBox);
  AddLabeledRow(generalLayout, 1, "Rings to answer in Away mode", RingsAwayEdit, 0,
                RingsAwayRangeLabel);
  AddLabeledRow(generalLayout, 2, "Rings to answer in Home mode", RingsHomeEdit, 0,
                RingsHomeRangeLabel);
  generalLayout->addWidget(AnswerAwayCheckBox, 3, 0, 1, 3);
  generalLayout->addWidget(AnswerHomeCheckBox, 4, 0, 1, 3);
  generalLayout->addWidget(SecurityModeCheckBox, 5, 0, 1, 3);
  generalLayout->setColumnStretch(2, 1);

  QGroupBox* home = MakeGroupBox(this, "GotoHomeGroupBox", "Go to Home Mode");
  AddModeSwitch(home, GotoHomeModeLink, unit, "Home",
                "Enable Zarn Event for triggering \"Go to Home Mode\".", "UseHomeModeEvent",
                HomeDeviceComboBox, HomeLevelEdit, HomeEventCheckBox);
  QGroupBox* away = MakeGroupBox(this, "GotoAwayGroupBox", "Go to AwayMode");
  AddModeSwitch(away, GotoAwayModeLink, unit, "Away",
                "Enable Zarn Event for triggering \"Go to Away Mode\".", "UseAwayModeEvent",
                AwayDeviceComboBox, AwayLevelEdit, AwayEventCheckBox);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(general);
  layout->addWidget(home);
  layout->addWidget(away);
  layout->addStretch(1);
}

void TModeEditForm::FormCreate() {
  TdornFirmwareUnit* unit = GetFirmwareUnit();
  std::string range;
  if (unit) {
    TdornFirmwareModem* modem = unit->GetModemSettings();
    KEL_ASSERT(modem, "Assertion failure");
    // Both labels get the same text, as the two ring counts share the modem's limits: with limits
    // 2 and 9 it reads "Minimum is 2, Maximum is 9." Without a unit the text stays empty. It is
    // read once here and not bound.
    range = "Minimum is " + modem->MinimumRingsToAnswer->GetAsString() + ", Maximum is " +
            modem->MaximumRingsToAnswer->GetAsString() + ".";
  }
  RingsAwayRangeLabel->setText(QString::fromStdString(range));
  RingsHomeRangeLabel->setText(QString::fromStdString(range));
}

// Reads the unit's attribute rather than the check box, so it relies on the bound box having
// stored its new state before this runs.
void TModeEditForm::SecurityModeCheckBoxClick() {
  TdornFirmwareUnit* unit = GetFirmwareUnit();
  KEL_ASSERT(unit, "Assertion failure");
  // The question makes sense just when the link is on and the integration is off; clearing the
  // box, or having the integration already enabled, ends here.
  if (!unit->LinkToSecurityForModeSwitch->GetValue() ||
      unit->UseSecuritySystemIntegration->GetValue())
    return;
  // Any answer but Yes leaves the mode linked and the integration off.
  if (MessageDlg(EnableSecurityIntegrationText, dtConfirmation, mbYesNo) == mrYes)
    unit->UseSecuritySystemIntegration->SetValue(true);
}

void InitialiseModeEditForm() { RegisterEditorPage<TModeEditForm>(); }
