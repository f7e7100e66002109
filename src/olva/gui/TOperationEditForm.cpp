/*
 * Defines three pages of the editor: one for the unit's time-outs and security option, one that
 * shows just a hint, and one that shows the unit's mode. The controls bind directly to the data
 * module's unit link, so these pages make no links of their own. Their constructors build and
 * bind, and activation is inherited from TOlvaPage. One function registers all three classes.
 */
#include "olva/gui/TOperationEditForm.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "olva/gui/PageControls.h"
#include "olva/gui/TEditorPageRegistry.h"
#include "keshgui/Kel_TKeshCheckBox.h"
#include "keshgui/Kel_TKeshComboBox.h"
#include "keshgui/Kel_TKeshEdit.h"
#include "keshxml/Kel_TKeshObjectLink.h"

TOperationEditForm::TOperationEditForm(const TOlvaPageLinks& links, QWidget* parent)
    : TOlvaPage(links, parent) {
  // No help context is set here, so GetHelpContext returns its initial 0.
  setObjectName("OperationEditForm");
  // Held as the base type TKeshLink, which is what the control makers are given. The time-outs and
  // the check box are properties of the unit itself, so no link in between is needed.
  TKeshLink* unit = links.FirmwareUnitLink;
  QGroupBox* timeouts = MakeGroupBox(this, "TimeoutsGroupBox", "Timeouts");
  DialNumberTimeoutEdit =
      MakeBoundEdit(timeouts, "DialNumberTimeoutEdit", unit, "DialNumberTimeout");
  PromptResponseTimeoutEdit =
      MakeBoundEdit(timeouts, "PromptResponseTimeoutEdit", unit, "PromptResponseTimeout");
  auto* timeoutsLayout = new QGridLayout(timeouts);
  AddLabeledRow(timeoutsLayout, 0, "Dial Number Timeout (Seconds)", DialNumberTimeoutEdit);
  AddLabeledRow(timeoutsLayout, 1, "Prompt Response Timeout (Seconds)", PromptResponseTimeoutEdit);
  timeoutsLayout->setColumnStretch(1, 1);
  QGroupBox* security = MakeGroupBox(this, "SecurityGroupBox", "Security");
  SecuritySupportCheckBox = MakeBoundCheckBox(security, "SecuritySupportCheckBox",
                                              "Enable Security System Support via Zarn", unit,
                                              "UseSecuritySystemIntegration");
  (new QVBoxLayout(security))->addWidget(SecuritySupportCheckBox);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(timeouts);
  layout->addWidget(security);
  layout->addStretch(1);
}

TSummaryForm::TSummaryForm(const TOlvaPageLinks& links, QWidget* parent)
    : TOlvaPage(links, parent) {
  setObjectName("SummaryForm");
  MakeNotePanel(this, "Select desired configuration item from the tree on the left.");
}

TUnitDisplayForm::TUnitDisplayForm(const TOlvaPageLinks& links, QWidget* parent)
    : TOlvaPage(links, parent) {
  setObjectName("UnitDisplayForm");
  auto* layout = new QVBoxLayout(this);
  // Both boxes bind to the same property with the same source of choices and differ in object name
  // alone. No member keeps them, so code that needs one must look it up by that name.
  for (const char* name : {"KeshComboBox1", "KeshComboBox2"})
    layout->addWidget(
        MakeBoundComboBox(this, name, links.FirmwareUnitLink, "Mode", "Mode->EnumValues"));
  layout->addStretch(1);
}

// A page class added to this file needs its own line here to be registered.
void InitialiseOperationEditForm() {
  RegisterEditorPage<TOperationEditForm>();
  RegisterEditorPage<TSummaryForm>();
  RegisterEditorPage<TUnitDisplayForm>();
}
