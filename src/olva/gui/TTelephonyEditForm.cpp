/*
 * Builds the telephony page and binds its fields to the firmware unit; the bindings carry the
 * values, so no code here copies them. Fields are bound either to the unit's link or to
 * ModemSettingsLink, which has to exist before the fields that use it. Each group box gets its
 * bound controls first and then the grid that places them, and the four boxes are stacked at the
 * end.
 */
#include "olva/gui/TTelephonyEditForm.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "olva/gui/PageControls.h"
#include "olva/gui/TEditorPageRegistry.h"
#include "keshgui/Kel_TKeshCheckBox.h"
#include "keshgui/Kel_TKeshComboBox.h"
#include "keshgui/Kel_TKeshEdit.h"
#include "keshgui/Kel_TKeshTrackBar.h"
#include "keshxml/Kel_TKeshExpressionLink.h"
#include "keshxml/Kel_TKeshObjectLink.h"

TTelephonyEditForm::TTelephonyEditForm(const TOlvaPageLinks& links, QWidget* parent)
    : TOlvaPage(links, parent) {
  setObjectName("TelephonyEditForm");
  SetHelpContext(4);
  TKeshLink* unit = links.FirmwareUnitLink;
  // Threshold, VoiceGain and SupportBlindDialling are bound through this link, the other
  // properties through the unit's own. A new field needs the link whose object holds its property.
  ModemSettingsLink = Parts.MakeExpressionLink("ModemSettingsLink", unit, "ModemSettings");

  QGroupBox* diversion = MakeGroupBox(this, "DiversionGroupBox", "Diversion");
  DiversionClearCodeEdit =
      MakeBoundEdit(diversion, "DiversionClearCodeEdit", unit, "DiversionClearCode");
  DiversionSetCodeStartEdit =
      MakeBoundEdit(diversion, "DiversionSetCodeStartEdit", unit, "DiversionSetCodeStart");
  DiversionSetCodeEndEdit =
      MakeBoundEdit(diversion, "DiversionSetCodeEndEdit", unit, "DiversionSetCodeEnd");
  auto* diversionLayout = new QGridLayout(diversion);
  AddLabeledRow(diversionLayout, 0, "Diversion Clear Code", DiversionClearCodeEdit);
  AddLabeledRow(diversionLayout, 1, "Diversion Set Code Start && End", DiversionSetCodeStartEdit, 0,
                DiversionSetCodeEndEdit);

  QGroupBox* line = MakeGroupBox(this, "LineGroupBox", "Line and Dialling Options");
  // The last argument is an expression that leads to the list of choices, so the entries come from
  // the model and none are spelled out here.
  DialModeComboBox =
      MakeBoundComboBox(line, "DialModeComboBox", unit, "DialMode", "DialMode->EnumValues");
  ThresholdEdit = MakeBoundEdit(line, "ThresholdEdit", ModemSettingsLink, "Threshold");
  VoiceGainTrackBar = new TKeshTrackBar(line);
  VoiceGainTrackBar->setObjectName("VoiceGainTrackBar");
  VoiceGainTrackBar->setOrientation(Qt::Horizontal);
  VoiceGainTrackBar->UseRawValues = true;
  // The bar runs from 75 to 200, but its labels say just "min" and "max", so the user is not shown
  // the number.
  VoiceGainTrackBar->SetMinValue(75);
  VoiceGainTrackBar->SetMaxValue(200);
  BindController(VoiceGainTrackBar->GetKeshController(), ModemSettingsLink, "VoiceGain");
  // The volume is taken as the bar moves.
  VoiceGainTrackBar->GetKeshController()->UpdateMode = umChange;
  VoiceGainEdit = MakeBoundEdit(line, "VoiceGainEdit", ModemSettingsLink, "VoiceGain");
  // Bound to the same property as the bar but put in no layout. It is hidden because a child of
  // the group box without a place in the layout would otherwise be drawn over the box's top left
  // corner.
  VoiceGainEdit->hide();
  BlindDiallingCheckBox = MakeBoundCheckBox(line, "BlindDiallingCheckBox", "Allow Blind Dialling",
                                            ModemSettingsLink, "SupportBlindDialling");
  // The row takes the bar and its two labels as one field, so they are packed into a widget of
  // their own; without margins it lines up with the fields of the other rows.
  auto* volume = new QWidget(line);
  auto* volumeLayout = new QHBoxLayout(volume);
  volumeLayout->setContentsMargins(0, 0, 0, 0);
  volumeLayout->addWidget(new QLabel("min", volume));
  volumeLayout->addWidget(VoiceGainTrackBar, 1);
  volumeLayout->addWidget(new QLabel("max", volume));
  auto* lineLayout = new QGridLayout(line);
  AddLabeledRow(lineLayout, 0, "Dial Mode", DialModeComboBox);
  AddLabeledRow(lineLayout, 1, "Local Phone Detection Threshold (mV)", ThresholdEdit);
  AddLabeledRow(lineLayout, 2, "Telephone Voice Volume", volume);
  // The check box brings its own caption, so it spans two columns instead of getting a label.
  lineLayout->addWidget(BlindDiallingCheckBox, 3, 0, 1, 2);

  QGroupBox* access = MakeGroupBox(this, "LocalAccessGroupBox", "Local Access");
  AccessCodeEdit = MakeBoundEdit(access, "AccessCodeEdit", unit, "AccessCodeEscapeSequence");
  DTMFTimeoutEdit = MakeBoundEdit(access, "DTMFTimeoutEdit", unit, "DTMFTimeout");
  CheckForAccessCodeCheckBox =
      MakeBoundCheckBox(access, "CheckForAccessCodeCheckBox", "Check For Local Access Code", unit,
                        "CheckForAccessCode");
  auto* accessLayout = new QGridLayout(access);
  AddLabeledRow(accessLayout, 0, "Access Code", AccessCodeEdit);
  AddLabeledRow(accessLayout, 1, "Wait for Access Code Timeout (Seconds)", DTMFTimeoutEdit);
  accessLayout->addWidget(CheckForAccessCodeCheckBox, 2, 0, 1, 2);

  QGroupBox* answer = MakeGroupBox(this, "AnswerGroupBox", "Answer Options");
  AnswerModeComboBox = MakeBoundComboBox(answer, "AnswerModeComboBox", unit, "RingAnswerType",
                                         "RingAnswerType->EnumValues");
  MultipleRingTimeDelayEdit =
      MakeBoundEdit(answer, "MultipleRingTimeDelayEdit", unit, "MultipleRingTimeDelay");
  auto* answerLayout = new QGridLayout(answer);
  AddLabeledRow(answerLayout, 0, "Answer Mode", AnswerModeComboBox);
  AddLabeledRow(answerLayout, 1, "Max Delay between Dial-ins (Seconds)", MultipleRingTimeDelayEdit);

  auto* layout = new QVBoxLayout(this);
  for (QGroupBox* box : {diversion, line, access, answer}) layout->addWidget(box);
  // Takes up the spare height, so the boxes stay together at the top when the page grows.
  layout->addStretch(1);
}

void InitialiseTelephonyEditForm() { RegisterEditorPage<TTelephonyEditForm>(); }
