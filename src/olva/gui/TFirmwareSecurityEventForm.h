// The page of the "Security Events" node: the unit's 34 fixed security events with how each
// is announced and notified and the message spoken for it.
#pragma once

#include "olva/gui/TOlvaPage.h"

class TAdvStringGrid;
class TKeshComboBox;
class TKeshEdit;
class TKeshExpressionLink;
class TKeshTMSGridController;
class TPhraseBox;
class TdornFirmwareSecurityEvent;

class TFirmwareSecurityEventForm : public TOlvaPage {
  Q_OBJECT
 public:
  TFirmwareSecurityEventForm(const TOlvaPageLinks& links, QWidget* parent = nullptr);

  TdornFirmwareSecurityEvent* SelectedEvent() const;
  // Edits the selected event's message in the phrase builder.
  void EditMessage();

  TKeshExpressionLink* SecurityEventList;
  TKeshExpressionLink* DescriptionLink;
  TKeshTMSGridController* EventGridController;
  TAdvStringGrid* EventGrid;
  TKeshEdit* EventEdit;
  TKeshComboBox* AnnounceModeComboBox;
  TKeshComboBox* Group1ModeComboBox;
  TKeshComboBox* Group2ModeComboBox;
  TPhraseBox* DescriptionBox;

 private:
  void SecurityEventListValueChange();
};

void InitialiseFirmwareSecurityEventForm();
