// The page of the "Notification" node: how notification calls are retried, and the two
// contact lists of three phone numbers.
#pragma once

#include "olva/gui/TOlvaPage.h"

class TKeshComboBox;
class TKeshEdit;
class TKeshExpressionLink;

class TNotificationEditForm : public TOlvaPage {
  Q_OBJECT
 public:
  TNotificationEditForm(const TOlvaPageLinks& links, QWidget* parent = nullptr);

  TKeshExpressionLink* NotificationSettingsLink;
  TKeshExpressionLink* NotificationGroup1Link;
  TKeshExpressionLink* NotificationGroup2Link;
  TKeshComboBox* NotificationModeComboBox;
  TKeshEdit* RetryCountEdit;
  TKeshEdit* RetryDelayEdit;
  TKeshEdit* CompleteFailureDelayEdit;
  // Phone 1 to 3 of contact list 1, then of contact list 2.
  TKeshEdit* PhoneEdits[6];
};

void InitialiseNotificationEditForm();
