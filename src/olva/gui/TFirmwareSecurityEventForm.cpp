/*
 * Builds an editor page around one link to the unit's SecurityEvents. The grid, the edit and the
 * combo boxes are bound to that link and work on its current event. The message is a phrase, not a
 * bound attribute, so handlers on the list link and on a second link to Message pass it to the
 * phrase box.
 */
#include "olva/gui/TFirmwareSecurityEventForm.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "olva/gui/PageControls.h"
#include "olva/gui/TEditorPageRegistry.h"
#include "olva/gui/TPhraseBuilderForm.h"
#include "keshgui/Kel_TAdvStringGrid.h"
#include "keshgui/Kel_TKeshComboBox.h"
#include "keshgui/Kel_TKeshEdit.h"
#include "keshgui/Kel_TKeshTMSGridController.h"
#include "keshxml/Kel_TKeshExpressionLink.h"
#include "olva/model/TdornFirmwareUnit.h"

TFirmwareSecurityEventForm::TFirmwareSecurityEventForm(const TOlvaPageLinks& links, QWidget* parent)
    : TOlvaPage(links, parent) {
  setObjectName("FirmwareSecurityEventForm");
  setWindowTitle(" Security Event Editor");
  SecurityEventList =
      Parts.MakeExpressionLink("SecurityEventList", links.FirmwareUnitLink, "SecurityEvents");
  SecurityEventList->OnValueChange = [this](TObject*, TKeshElement*, const std::string&) {
    SecurityEventListValueChange();
  };
  // Its root is the list link, so the expression is taken from the current event. A change
  // reported for Message therefore runs the same refresh as a change of event.
  DescriptionLink = Parts.MakeExpressionLink("DescriptionLink", SecurityEventList, "Message");
  DescriptionLink->OnValueChange = [this](TObject*, TKeshElement*, const std::string&) {
    SecurityEventListValueChange();
  };
  EventGrid = new TAdvStringGrid(this);
  EventGrid->setObjectName("EventGrid");
  EventGridController =
      MakeGridController(Parts, "EventGridController", EventGrid, SecurityEventList,
                         {{"Event", "EventDescription"}, {"Message", ""}});
  KeepColumnSizes(EventGrid);

  auto* details = new QWidget(this);
  EventEdit = MakeBoundEdit(details, "EventEdit", SecurityEventList, "EventDescription");
  // The choices come from the attribute's own EnumValues, as for both group modes below, so this
  // page keeps no list of modes that could fall out of step with the model.
  AnnounceModeComboBox = MakeBoundComboBox(details, "AnnounceModeComboBox", SecurityEventList,
                                           "AnnounceMode", "AnnounceMode->EnumValues");
  Group1ModeComboBox = MakeBoundComboBox(details, "Group1ModeComboBox", SecurityEventList,
                                         "Group1Mode", "Group1Mode->EnumValues");
  Group2ModeComboBox = MakeBoundComboBox(details, "Group2ModeComboBox", SecurityEventList,
                                         "Group2Mode", "Group2Mode->EnumValues");
  DescriptionBox = new TPhraseBox(details, "DescriptionMemo", "DescriptionButton", "Edit Message");
  DescriptionBox->OnEdit = [this] { EditMessage(); };
  auto* detailLayout = new QGridLayout(details);
  AddLabeledRow(detailLayout, 0, "Event", EventEdit);
  AddLabeledRow(detailLayout, 1, "Annouce Mode", AnnounceModeComboBox);
  AddLabeledRow(detailLayout, 2, "Group 1 Mode", Group1ModeComboBox);
  AddLabeledRow(detailLayout, 3, "Group 2 Mode", Group2ModeComboBox);
  AddLabeledRow(detailLayout, 4, "Description", DescriptionBox);
  detailLayout->setColumnStretch(1, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(EventGrid, 1);
  layout->addWidget(details);
}

// The cast gives null both when the link has no current element and when the element is of another
// class, so callers must test the result.
TdornFirmwareSecurityEvent* TFirmwareSecurityEventForm::SelectedEvent() const {
  return dynamic_cast<TdornFirmwareSecurityEvent*>(SecurityEventList->GetHandle()->GetElement());
}

void TFirmwareSecurityEventForm::SecurityEventListValueChange() {
  TdornFirmwareSecurityEvent* event = SelectedEvent();
  // With no event selected the box is given null, so that it does not keep the phrase of the event
  // shown before.
  DescriptionBox->ShowPhrase(event ? event->Message : nullptr);
}

void TFirmwareSecurityEventForm::EditMessage() {
  if (TdornFirmwareSecurityEvent* event = SelectedEvent()) {
    EditPhrase(event->Message, EntityPhraseWordLimit);
    // The refresh is called directly and runs however the phrase builder was left, without waiting
    // for a link to report a change.
    SecurityEventListValueChange();
  }
}

void InitialiseFirmwareSecurityEventForm() { RegisterEditorPage<TFirmwareSecurityEventForm>(); }
