/*
 * Works the editor's pages as a user does, by typing, clicking and choosing, and checks that edits
 * reach the unit's model and that model changes come back to the controls. Typed text goes in key
 * by key and ends with the loss of focus, after which the model is read. The phrase builder is
 * answered by a helper installed before the dialog opens, while message boxes draw on Answers and
 * record their texts in Shown. The installer default and the wave sink factory outlive the unit,
 * so the tests that set them put them back.
 */
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "PageFixtures.h"
#include "keshgui/Kel_TAdvStringGrid.h"
#include "keshgui/Kel_TKeshCheckBox.h"
#include "keshgui/Kel_TKeshComboBox.h"
#include "keshgui/Kel_TKeshEdit.h"
#include "keshgui/Kel_TKeshTrackBar.h"
#include "keshxml/Kel_TKeshExpressionLink.h"
#include "olva/audio/TWaveSink.h"
#include "olva/gui/PageControls.h"
#include "olva/gui/TAudioEditForm.h"
#include "olva/gui/TFirmwareSecurityEventForm.h"
#include "olva/gui/TInstallerEditForm.h"
#include "olva/gui/TModeEditForm.h"
#include "olva/gui/TNotificationEditForm.h"
#include "olva/gui/TPhraseBuilderForm.h"
#include "olva/gui/TProjectEditForm.h"
#include "olva/gui/TSecurityZoneEditorForm.h"
#include "olva/gui/TTelephonyEditForm.h"
#include "olva/gui/TUserEditorForm.h"
#include "olva/model/OlvaPreferences.h"

namespace {

using EditorPages = TPageFixture;

// Types into the edit as the user does and leaves it.
void Type(QLineEdit* edit, const char* text) {
  // Selecting everything makes the first key replace the old text. Real key events let the edit
  // refuse single characters, which setText would not show. The focus event is sent straight to
  // the edit, so leaving it does not depend on which window is active.
  edit->selectAll();
  QTest::keyClicks(edit, text);
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(edit, &out);
}

std::string Text(QLineEdit* edit) { return edit->text().toStdString(); }

// Answers the phrase builder by adding one word and pressing OK; records its limit.
void AnswerBuilderWith(const char* word, int& limit) {
  // The helper only installs the answer and returns; the caller opens the builder afterwards.
  // limit is held by reference and must live until the dialog has closed. A dialog of another type
  // makes the reference cast throw.
  SetModalAnswerer([word, &limit](QDialog& dialog) {
    auto& builder = dynamic_cast<TPhraseBuilderForm&>(dialog);
    limit = builder.GetLimit();
    builder.FilterEdit->setText(word);
    builder.aAdd->trigger();
    builder.btnOK->click();
  });
}

}  // namespace

TEST_F(EditorPages, UsersUpToEightWithDigitsOnlyInTheirIdAndPasscode) {
  auto* page = MakePage<TUserEditorForm>("TUserEditorForm");
  EXPECT_EQ(page->GetHelpContext(), 3);
  EXPECT_FALSE(page->aDelete->isEnabled());
  page->btnAdd->click();
  ASSERT_EQ(Unit->Users->GetCount(), 1);
  TdornFirmwareUser* user = Unit->Users->Item(0);
  EXPECT_EQ(page->SelectedUser(), user);

  Type(page->NameEdit, "Ann");
  EXPECT_EQ(user->UserName->GetAsString(), "Ann");
  EXPECT_EQ(page->UserGrid->GetCell(0, 1), "Ann");
  // Letters are no keys of the ID edit; a paste loses them too.
  Type(page->IDEdit, "12a3");
  EXPECT_EQ(user->ID->GetAsString(), "123");
  page->PasscodeEdit->setText("98x76");
  // The cursor stands behind the x of "98x76". Dropping the x, which lies before it, must move it
  // from 3 to 2, so that it stays between the 8 and the 7.
  page->PasscodeEdit->setCursorPosition(3);
  // setText does not emit textEdited, which Qt keeps for changes by the user, so the signal is
  // sent by hand to act as a paste.
  emit page->PasscodeEdit->textEdited(page->PasscodeEdit->text());
  EXPECT_EQ(Text(page->PasscodeEdit), "9876");
  EXPECT_EQ(page->PasscodeEdit->cursorPosition(), 2);
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(page->PasscodeEdit, &out);
  EXPECT_EQ(user->Password->GetAsString(), "9876");

  // One user exists already, so counting from 1 ends at exactly MaxUsers, where adding is turned
  // off until a user is deleted.
  for (int i = 1; i < MaxUsers; ++i) page->aAdd->trigger();
  EXPECT_EQ(Unit->Users->GetCount(), MaxUsers);
  EXPECT_FALSE(page->btnAdd->isEnabled());
  page->aDelete->trigger();
  EXPECT_EQ(Unit->Users->GetCount(), MaxUsers - 1);
  EXPECT_TRUE(page->btnAdd->isEnabled());
  EXPECT_TRUE(Shown.empty());
}

TEST_F(EditorPages, ZonesUpToEightyEachBelongingToTheUnitWithItsDescription) {
  auto* page = MakePage<TSecurityZoneEditorForm>("TSecurityZoneEditorForm");
  EXPECT_EQ(page->windowTitle().toStdString(), "Security Zone");
  page->aAdd->trigger();
  ASSERT_EQ(Unit->SecurityZones->GetCount(), 1);
  TdornFirmwareSecurityZone* zone = Unit->SecurityZones->Item(0);
  EXPECT_EQ(zone->FirmwareUnit->GetObject(), Unit);
  // Column 1 shows a placeholder for an empty description, so the row is not blank.
  EXPECT_EQ(page->ZoneGrid->GetCell(1, 1), "<No Description>");
  EXPECT_EQ(page->SelectedZone(), zone);

  // The zone added is the one the details edit, wherever the selection was.
  page->aAdd->trigger();
  EXPECT_EQ(page->SelectedZone(), Unit->SecurityZones->Item(1));
  page->UpdateActions();
  // This removes the second zone, which the last add selected. The first must survive, as the
  // edits below work through the pointer to it.
  page->aDelete->trigger();
  ASSERT_EQ(Unit->SecurityZones->GetCount(), 1);

  page->KeshZonesLink->GetHandle()->SetItemIndex(0);
  Type(page->ZoneNumberEdit, "7");
  EXPECT_EQ(zone->ZoneNumber->GetValue(), 7);
  // Zero is not the expected limit, so the check below also shows that the builder really opened.
  int limit = 0;
  AnswerBuilderWith("is", limit);
  page->DescriptionBox->Button->click();
  EXPECT_EQ(limit, EntityPhraseWordLimit);
  EXPECT_EQ(zone->Description->GetPhraseText(), "is");
  EXPECT_EQ(page->DescriptionBox->Memo->toPlainText().toStdString(), "is");

  // The deletion left one zone, hence the start at 1.
  for (int i = 1; i < MaxSecurityZones; ++i) page->aAdd->trigger();
  EXPECT_EQ(Unit->SecurityZones->GetCount(), MaxSecurityZones);
  EXPECT_FALSE(page->btnAdd->isEnabled());
  // A zone from the middle is chosen by index, so deleting is shown to work away from the end of
  // the list too.
  page->KeshZonesLink->GetHandle()->SetItemIndex(5);
  page->UpdateActions();
  page->btnDelete->click();
  EXPECT_EQ(Unit->SecurityZones->GetCount(), MaxSecurityZones - 1);
  EXPECT_TRUE(page->btnAdd->isEnabled());
}

TEST_F(EditorPages, SecurityEventsShowTheirMessageAndEditIt) {
  auto* page = MakePage<TFirmwareSecurityEventForm>("TFirmwareSecurityEventForm");
  EXPECT_EQ(page->windowTitle().toStdString(), " Security Event Editor");
  // One row more than there are events, for the headings: event 0 is in row 1 and event 3 in row
  // 4.
  ASSERT_EQ(page->EventGrid->GetRowCount(), SecurityEventCount + 1);
  EXPECT_EQ(page->EventGrid->GetCell(0, 1), SecurityEventDescription(0));
  EXPECT_EQ(page->EventGrid->GetCell(1, 1), "<No Message>");
  page->SecurityEventList->GetHandle()->SetItemIndex(3);
  TdornFirmwareSecurityEvent* event = Unit->SecurityEvents->Item(3);
  EXPECT_EQ(Text(page->EventEdit), SecurityEventDescription(3));
  int limit = 0;
  AnswerBuilderWith("is", limit);
  // The edit is started through the box's handler itself, without its button, and must give the
  // same result as a click does on the other pages.
  page->DescriptionBox->OnEdit();
  EXPECT_EQ(limit, EntityPhraseWordLimit);
  EXPECT_EQ(event->Message->GetPhraseText(), "is");
  EXPECT_EQ(page->DescriptionBox->Memo->toPlainText().toStdString(), "is");
  EXPECT_EQ(page->EventGrid->GetCell(1, 4), "is");
  page->SecurityEventList->GetHandle()->SetItemIndex(4);
  // Event 4 has no message, so the memo must be emptied and not keep event 3's text. The
  // placeholder "<No Message>" belongs to the grid alone.
  EXPECT_EQ(page->DescriptionBox->Memo->toPlainText().toStdString(), "");
}

TEST_F(EditorPages, InstallerDetailsBecomeAndComeFromTheDefaultsOnlyOnYes) {
  auto* page = MakePage<TInstallerEditForm>("TInstallerEditForm");
  EXPECT_EQ(page->GetHelpContext(), 7);
  TdornInstaller* installer = Unit->GetInstaller();
  // Index 1 is the company both among the edits and among the default preferences.
  Type(page->Edits[1], "Quarvelco");
  EXPECT_EQ(installer->Company->GetAsString(), "Quarvelco");
  Answers = {QMessageBox::No};
  page->MakeDefaultButton->click();
  // This holds only if no default company is stored when the test starts, which is why the test
  // empties it at its end.
  EXPECT_EQ(InstallerDefaultPreference(1)->Value(), "");
  Answers = {QMessageBox::Yes};
  page->MakeDefaultButton->click();
  EXPECT_EQ(InstallerDefaultPreference(1)->Value(), "Quarvelco");
  EXPECT_EQ(Shown, (std::vector<std::string>{MakeDefaultInstallerText, MakeDefaultInstallerText}));

  // A new project's installer takes the defaults.
  TOwned<TdornFirmwareUnit> other = Project.NewUnit();
  EXPECT_EQ(other->GetInstaller()->Company->GetAsString(), "Quarvelco");
  // The first unit is made the root object again after the second was created, so the rest of the
  // test works with the unit the page shows.
  Project.WorkSpace->RootObject = Unit;

  // The company is changed first, so that loading the defaults has something to replace.
  Type(page->Edits[1], "Other");
  Answers = {QMessageBox::Yes};
  page->LoadDefaultButton->click();
  EXPECT_EQ(installer->Company->GetAsString(), "Quarvelco");
  EXPECT_EQ(Text(page->Edits[1]), "Quarvelco");
  EXPECT_EQ(Shown.back(), LoadDefaultInstallerText);
  InstallerDefaultPreference(1)->SetValue("");
}

TEST_F(EditorPages, ModeRangeTextAndTheSecurityLinkOffersToEnableIntegration) {
  auto* page = MakePage<TModeEditForm>("TModeEditForm");
  TdornFirmwareModem* modem = Unit->GetModemSettings();
  // The expected text is built from the modem's own limits, so it holds whatever country the unit
  // starts with.
  const std::string range = "Minimum is " + modem->MinimumRingsToAnswer->GetAsString() +
                            ", Maximum is " + modem->MaximumRingsToAnswer->GetAsString() + ".";
  EXPECT_EQ(page->RingsAwayRangeLabel->text().toStdString(), range);
  EXPECT_EQ(page->RingsHomeRangeLabel->text().toStdString(), range);

  struct Case {
    QMessageBox::StandardButton Answer;
    bool Integration;
  };
  // The link to security is switched on with either answer; only the integration setting depends
  // on it.
  for (const Case& c : std::vector<Case>{{QMessageBox::No, false}, {QMessageBox::Yes, true}}) {
    // The pass before leaves the link on. Without this reset the next click would unlink, and no
    // question would come.
    Unit->LinkToSecurityForModeSwitch->SetValue(false);
    Unit->UseSecuritySystemIntegration->SetValue(false);
    Shown.clear();
    Answers = {c.Answer};
    page->SecurityModeCheckBox->click();
    EXPECT_TRUE(Unit->LinkToSecurityForModeSwitch->GetValue());
    EXPECT_EQ(Unit->UseSecuritySystemIntegration->GetValue(), c.Integration);
    EXPECT_EQ(Shown, std::vector<std::string>{EnableSecurityIntegrationText});
  }
  // Unlinking asks nothing.
  Shown.clear();
  page->SecurityModeCheckBox->click();
  EXPECT_FALSE(Unit->LinkToSecurityForModeSwitch->GetValue());
  EXPECT_TRUE(Shown.empty());

  // The mode switches choose among the unit's devices.
  Unit->Devices->AddItem()->Description->AddWordByOid("{B6C1105C-B2E2-4AA2-8792-CB714052E579}");
  // The box is filled by hand because the device was added after the page was made. Choosing then
  // takes two steps here, moving to the entry and calling SelectCurrent, after which the model is
  // read.
  page->AwayDeviceComboBox->FillItems();
  ASSERT_EQ(page->AwayDeviceComboBox->count(), 1);
  page->AwayDeviceComboBox->setCurrentIndex(0);
  page->AwayDeviceComboBox->SelectCurrent();
  EXPECT_EQ(Unit->GetGotoAwayModeSettings()->Device->GetObject(), Unit->Devices->Item(0));
  // The home mode has a device setting of its own, which the choice for away must not touch.
  EXPECT_EQ(Unit->GetGotoHomeModeSettings()->Device->GetObject(), nullptr);
}

TEST_F(EditorPages, ChoosingACountryWritesItsCodeAndTheModePageShowsTheNewRange) {
  auto* page = MakePage<TProjectEditForm>("TProjectEditForm");
  TdornFirmwareModem* modem = Unit->GetModemSettings();
  EXPECT_EQ(page->GetHelpContext(), 6);
  EXPECT_EQ(page->CountyComboBox->count(), static_cast<int>(CountryTable().size()));
  // Each entry carries its country code as data, so the test finds countries by code and does not
  // depend on the names or their order.
  EXPECT_EQ(page->CountyComboBox->currentData().toString().toStdString(),
            modem->CountryCode->GetAsString());
  // 9c answers after 2 to 3 rings.
  page->CountyComboBox->setCurrentIndex(page->CountyComboBox->findData("9c"));
  EXPECT_EQ(modem->CountryCode->GetAsString(), "9c");
  EXPECT_EQ(modem->MaximumRingsToAnswer->GetValue(), 3);
  // RingsHome may have been set under a wider range, so it must not stay above the new maximum of
  // 3.
  EXPECT_LE(Unit->RingsHome->GetValue(), 3);
  // The model's change shows in the box.
  modem->CountryCode->SetAsString("b5");
  EXPECT_EQ(page->CountyComboBox->currentData().toString().toStdString(), "b5");
  // The code goes back to 9c because the range expected from the mode page below, 2 to 3, is that
  // country's.
  modem->CountryCode->SetAsString("9c");

  auto* mode = MakePage<TModeEditForm>("TModeEditForm");
  EXPECT_EQ(mode->RingsHomeRangeLabel->text().toStdString(), "Minimum is 2, Maximum is 3.");

  // Project details reach the model.
  page = MakePage<TProjectEditForm>("TProjectEditForm");
  Type(page->ReferenceEdit, "R-12");
  EXPECT_EQ(Unit->GetProjectDetails()->Reference->GetAsString(), "R-12");
}

TEST_F(EditorPages, TelephonyShowsTheModemSettingsAndRefusesValuesOutOfRange) {
  auto* page = MakePage<TTelephonyEditForm>("TTelephonyEditForm");
  TdornFirmwareModem* modem = Unit->GetModemSettings();
  EXPECT_EQ(page->GetHelpContext(), 4);
  EXPECT_EQ(page->VoiceGainTrackBar->value(), modem->VoiceGain->GetValue());
  EXPECT_EQ(page->VoiceGainTrackBar->minimum(), 75);
  EXPECT_EQ(page->VoiceGainTrackBar->maximum(), 200);
  EXPECT_TRUE(page->VoiceGainEdit->isHidden());
  page->VoiceGainTrackBar->setValue(180);
  EXPECT_EQ(modem->VoiceGain->GetValue(), 180);

  // 805 is brought to 800 without a message. 5000 lies above the maximum of 1200 and is refused:
  // the model keeps 800, the edit shows 800 again, and the single text in Shown comes from this
  // entry alone.
  Type(page->ThresholdEdit, "805");
  EXPECT_EQ(modem->Threshold->GetValue(), 800);
  Type(page->ThresholdEdit, "5000");
  EXPECT_EQ(modem->Threshold->GetValue(), 800);
  EXPECT_EQ(Text(page->ThresholdEdit), "800");
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_NE(Shown[0].find("Value of Integer greater than Max (1200)"), std::string::npos)
      << Shown[0];

  page->CheckForAccessCodeCheckBox->click();
  EXPECT_TRUE(Unit->CheckForAccessCode->GetValue());
  Type(page->DiversionClearCodeEdit, "#21#");
  EXPECT_EQ(Unit->DiversionClearCode->GetAsString(), "#21#");
}

TEST_F(EditorPages, PhoneNumbersTakeDigitsCommasAndBlanksOnly) {
  auto* page = MakePage<TNotificationEditForm>("TNotificationEditForm");
  EXPECT_EQ(page->GetHelpContext(), 9);
  // Of "0,1 2x-3" the x and the dash are dropped while the comma and the blank stay, which leaves
  // "0,1 23". Edit 4 belongs to the second group's Phone2.
  Type(page->PhoneEdits[4], "0,1 2x-3");
  EXPECT_EQ(Unit->GetNotificationGroup2()->Phone2->GetAsString(), "0,1 23");
  Type(page->RetryCountEdit, "4");
  EXPECT_EQ(Unit->GetNotificationSettings()->Count->GetValue(), 4);
}

TEST_F(EditorPages, AudioListsTheDoorBellSoundsThenTheCustomWordsAndPlaysTheChosenOne) {
  TdornCustomWord* custom = Unit->CustomWords->AddCustomWord();
  // The name starts with "aaa" so that it would come near the top if custom words were sorted in
  // with the sounds; it is expected last.
  custom->Word->SetAsString("aaa chime");
  custom->AudioData->GetStream() = {128, 140, 120};
  auto* page = MakePage<TAudioEditForm>("TAudioEditForm");
  EXPECT_EQ(page->GetHelpContext(), 5);
  page->WordComboBox->FillItems();
  const int sounds = Unit->GetDoorBellLibrary()->Words->GetCount();
  ASSERT_EQ(page->WordComboBox->count(), sounds + 1);
  // Neighbours are compared among the door bell sounds only, regardless of case. The custom word,
  // at index sounds, is left out and checked by itself below, in its braces.
  for (int row = 1; row < sounds; ++row)
    EXPECT_LE(page->WordComboBox->itemText(row - 1).compare(page->WordComboBox->itemText(row),
                                                            Qt::CaseInsensitive),
              0)
        << row;
  EXPECT_EQ(page->WordComboBox->itemText(sounds).toStdString(), "{aaa chime}");

  // Nothing has been chosen yet, so Play can only answer with a message.
  Answers = {QMessageBox::Ok};
  page->PlayButton->click();
  EXPECT_EQ(Shown, std::vector<std::string>{NoDoorBellSoundText});

  std::vector<TByteArray> played;
  // The sinks write into the local vector, so the factory must be taken out again before the test
  // ends; that happens right after the playing is checked.
  SetWaveSinkFactory([&] { return std::make_unique<TCaptureSink>(played); });
  page->WordComboBox->setCurrentIndex(sounds);
  page->WordComboBox->SelectCurrent();
  EXPECT_EQ(Unit->GetDoorBellWord(), custom);
  page->PlayButton->click();
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0], (TByteArray{128, 140, 120}));
  // Playing must not leave the button off once the click has returned.
  EXPECT_TRUE(page->PlayButton->isEnabled());
  SetWaveSinkFactory(nullptr);

  page->ClearButton->click();
  EXPECT_EQ(Unit->GetDoorBellWord(), nullptr);
  // The one text is still the message from the first Play; neither playing nor clearing adds
  // another.
  EXPECT_EQ(Shown.size(), 1u);
}
