/*
 * Builds a page that edits the open unit's notification settings and its two lists of phone
 * numbers. The page's links hang off the data module's unit link, and each control names a
 * property below one of them, so no code here copies values between unit and controls. The
 * constructor just builds and binds; TOlvaPage::Activate has to run afterwards to bring the links
 * and controls to life.
 */
#include "olva/gui/TNotificationEditForm.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "olva/gui/OlvaEditFilters.h"
#include "olva/gui/PageControls.h"
#include "olva/gui/TEditorPageRegistry.h"
#include "keshgui/Kel_TKeshComboBox.h"
#include "keshgui/Kel_TKeshEdit.h"
#include "keshxml/Kel_TKeshExpressionLink.h"
#include "keshxml/Kel_TKeshObjectLink.h"

TNotificationEditForm::TNotificationEditForm(const TOlvaPageLinks& links, QWidget* parent)
    : TOlvaPage(links, parent) {
  setObjectName("NotificationEditForm");
  SetHelpContext(9);
  TKeshLink* unit = links.FirmwareUnitLink;
  // The links come before the controls because MakeBoundEdit and MakeBoundComboBox are handed the
  // link pointers. They are relative to the unit link, so the page names no particular unit.
  NotificationSettingsLink =
      Parts.MakeExpressionLink("NotificationSettingsLink", unit, "NotificationSettings");
  NotificationGroup1Link =
      Parts.MakeExpressionLink("NotificationGroup1Link", unit, "NotificationGroup1");
  NotificationGroup2Link =
      Parts.MakeExpressionLink("NotificationGroup2Link", unit, "NotificationGroup2");

  QGroupBox* attempts = MakeGroupBox(this, "AttemptsGroupBox", "Notification Attempts");
  NotificationModeComboBox = MakeBoundComboBox(
      attempts, "NotificationModeComboBox", NotificationSettingsLink, "Mode", "Mode->EnumValues");
  RetryCountEdit = MakeBoundEdit(attempts, "RetryCountEdit", NotificationSettingsLink, "Count");
  RetryDelayEdit =
      MakeBoundEdit(attempts, "RetryDelayEdit", NotificationSettingsLink, "RetryDelay");
  CompleteFailureDelayEdit = MakeBoundEdit(attempts, "CompleteFailureDelayEdit",
                                           NotificationSettingsLink, "CompleteFailureDelay");
  auto* attemptsLayout = new QGridLayout(attempts);
  AddLabeledRow(attemptsLayout, 0, "Notification Mode", NotificationModeComboBox);
  AddLabeledRow(attemptsLayout, 1, "Retry Count", RetryCountEdit);
  AddLabeledRow(attemptsLayout, 2, "Retry Delay (Mins)", RetryDelayEdit);
  AddLabeledRow(attemptsLayout, 3, "Complete Failure Delay (Mins)", CompleteFailureDelayEdit);
  attemptsLayout->setColumnStretch(1, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(attempts);
  // Each row ties a caption and an object name to the link its phones are read through. The loop
  // bound of 2 and the six places of PhoneEdits depend on the number of rows.
  const struct {
    const char* Caption;
    const char* Name;
    TKeshExpressionLink* Link;
  } lists[] = {{"Contact List 1", "ContactList1GroupBox", NotificationGroup1Link},
               {"Contact List  2", "ContactList2GroupBox", NotificationGroup2Link}};
  // Names and places are counted from different bases: list 1, phone 2 gives the edit
  // "Phone3List2Edit", bound to "Phone3" of NotificationGroup2Link and kept in PhoneEdits[1 * 3 +
  // 2], the last place.
  for (int list = 0; list < 2; ++list) {
    QGroupBox* box = MakeGroupBox(this, lists[list].Name, lists[list].Caption);
    auto* boxLayout = new QGridLayout(box);
    for (int phone = 0; phone < 3; ++phone) {
      const std::string number = std::to_string(phone + 1);
      TKeshEdit* edit =
          MakeBoundEdit(box, "Phone" + number + "List" + std::to_string(list + 1) + "Edit",
                        lists[list].Link, "Phone" + number);
      InstallPhoneNumberFilter(edit);
      PhoneEdits[list * 3 + phone] = edit;
      AddLabeledRow(boxLayout, phone, "Phone " + number, edit);
    }
    boxLayout->setColumnStretch(1, 1);
    layout->addWidget(box);
  }
  // The stretch takes the spare height, so the boxes stay together at the top.
  layout->addStretch(1);
}

void InitialiseNotificationEditForm() { RegisterEditorPage<TNotificationEditForm>(); }
