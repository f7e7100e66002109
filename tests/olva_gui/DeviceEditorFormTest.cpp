/*
 * Drives the device editor page through its grid, actions, buttons and check boxes and compares
 * what it shows with the firmware unit's device list. A test prepares Unit, opens the page, picks
 * a device by index and then checks the model and the controls against each other after each step.
 * Both sides share the fixture's Unit, so an edit made on one must show on the other. Message
 * boxes take their replies from Answers and leave their texts in Shown; the phrase builder is
 * answered by a modal answerer instead.
 */
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "PageFixtures.h"
#include "keshgui/Kel_TAdvStringGrid.h"
#include "keshgui/Kel_TKeshCheckBox.h"
#include "keshgui/Kel_TKeshComboBox.h"
#include "keshgui/Kel_TKeshEdit.h"
#include "keshxml/Kel_TKeshExpressionLink.h"
#include "olva/gui/PageControls.h"
#include "olva/gui/TDeviceEditorForm.h"
#include "olva/gui/TPhraseBuilderForm.h"
#include "tagfacade/TZarnGroupReferenceAttribute.h"

namespace {

// Form stays null until Open() runs, so Column and Select may be used only after it. Device reads
// the model alone and works before the page exists.
struct DeviceEditorForm : TPageFixture {
  TDeviceEditorForm* Form = nullptr;
  void Open() { Form = MakePage<TDeviceEditorForm>("TDeviceEditorForm"); }
  TdornFirmwareDevice* Device(int i) { return Unit->Devices->Item(i); }
  // Row 0 holds the headings, so the texts start at row 1: two devices make three rows and give
  // two texts. GetCell takes the column first.
  std::vector<std::string> Column(int col) {
    std::vector<std::string> texts;
    for (int row = 1; row < Form->DeviceGrid->GetRowCount(); ++row)
      texts.push_back(Form->DeviceGrid->GetCell(col, row));
    return texts;
  }
  // The index counts devices, not grid rows: device 1 stands in grid row 2. An index of -1 leaves
  // no device selected. UpdateActions is called here so that the enabled states read next belong
  // to the new selection.
  void Select(int index) {
    Form->DevicesLink->GetHandle()->SetItemIndex(index);
    Form->UpdateActions();
  }
};

TEST_F(DeviceEditorForm, ShowsTheDevicesAndTheSelectedOnesDetailsAndWritesEditsBack) {
  for (int i = 0; i < 2; ++i) Unit->Devices->AddItem();
  // Only device 1 gets values; device 0 keeps its defaults, so the columns below show both the
  // placeholder texts and real ones.
  Device(1)->Description->AddWordByOid(NewDeviceMessageWords[1]);
  Device(1)->NotifyMessage->AddWordByOid(NewDeviceMessageWords[0]);
  Device(1)->ReportStatus->SetValue(true);
  Device(1)->AnnounceMode->SetValue(nmAwayOnly);
  Open();
  EXPECT_EQ(Form->windowTitle().toStdString(), "Device");
  EXPECT_EQ(Form->GetHelpContext(), 2);
  EXPECT_EQ(Form->DeviceGrid->GetCell(5, 0), "Contact List  2 Mode");
  EXPECT_EQ(Column(0), (std::vector<std::string>{"0", "1"}));
  EXPECT_EQ(Column(1), (std::vector<std::string>{"<No Description>", "is"}));
  EXPECT_EQ(Column(3), (std::vector<std::string>{"None", "Away Only"}));

  // The first device: no status reports, so the options are off.
  Select(0);
  EXPECT_FALSE(Form->RemoteStatusCheckBox->isChecked());
  EXPECT_FALSE(Form->AnnounceModeComboBox->isEnabled());
  EXPECT_FALSE(Form->AllowControlCheckBox->isEnabled());
  EXPECT_TRUE(Form->ReportStatusCheckBox->isEnabled());
  EXPECT_TRUE(Form->ApplicationComboBox->isEnabled());

  Select(1);
  EXPECT_EQ(Form->DescriptionBox->Memo->toPlainText().toStdString(), "is");
  EXPECT_EQ(Form->MessageBox->Memo->toPlainText().toStdString(), "<Device Description>");
  EXPECT_EQ(Form->AnnounceModeComboBox->currentText().toStdString(), "Away Only");
  // The box is ticked because ReportStatus is true for this device; it clears further down when
  // ReportStatus goes false.
  EXPECT_TRUE(Form->RemoteStatusCheckBox->isChecked());
  EXPECT_TRUE(Form->AnnounceModeComboBox->isEnabled());
  EXPECT_TRUE(Form->AllowControlCheckBox->isEnabled());

  // Edits reach the model; switching status reports off resets and disables the options.
  Form->AllowControlCheckBox->click();
  EXPECT_TRUE(Device(1)->AllowControl->GetValue());
  // Device 1 is in row 2, below the headings. The cell must change with the click, without a new
  // selection.
  EXPECT_EQ(Form->DeviceGrid->GetCell(2, 2), "True");
  // AllowControl was just turned on and AnnounceMode is nmAwayOnly, so the resets checked next are
  // real changes and not defaults that were there all along.
  Form->ReportStatusCheckBox->click();
  EXPECT_FALSE(Device(1)->ReportStatus->GetValue());
  EXPECT_FALSE(Device(1)->AllowControl->GetValue());
  EXPECT_EQ(Device(1)->AnnounceMode->GetValue(), nmNone);
  EXPECT_FALSE(Form->RemoteStatusCheckBox->isChecked());
  EXPECT_FALSE(Form->AllowControlCheckBox->isEnabled());
  EXPECT_FALSE(Form->Group2ModeComboBox->isEnabled());

  // Without a device nothing is selected and nothing can be chosen.
  Select(-1);
  EXPECT_FALSE(Form->ApplicationComboBox->isEnabled());
  EXPECT_FALSE(Form->GroupComboBox->isEnabled());
  EXPECT_FALSE(Form->ReportStyleComboBox->isEnabled());
  EXPECT_FALSE(Form->ReportStatusCheckBox->isEnabled());
  EXPECT_EQ(Form->DescriptionBox->Memo->toPlainText().toStdString(), "");
  EXPECT_FALSE(Form->aDeleteDevice->isEnabled());
  EXPECT_TRUE(Shown.empty());
}

TEST_F(DeviceEditorForm, AddGivesANewDeviceItsMessageAndNetworkUpToThirtyTwoDevices) {
  // The network is set before the page adds anything, because the new device's group is expected
  // to carry the unit's current network.
  Unit->CurrentNetwork->SetObject(Network254);
  Open();
  Form->aAddDevice->trigger();
  ASSERT_EQ(Unit->Devices->GetCount(), 1);
  TdornFirmwareDevice* added = Device(0);
  EXPECT_EQ(added->NotifyMessage->GetPhraseText(), "<Device Description> is <Device Level>");
  EXPECT_EQ(added->FirmwareUnit->GetObject(), Unit);
  EXPECT_EQ(added->Group->GetNetwork(), Network254);
  // Adding also selects: no Select() call comes between the action and the details read here.
  EXPECT_EQ(Form->SelectedDevice(), added);
  EXPECT_EQ(Form->NetworkEdit->text().toStdString(), "N254");
  EXPECT_EQ(Form->MessageBox->Memo->toPlainText().toStdString(),
            "<Device Description> is <Device Level>");

  // Counting starts at 1 because the action above already added a device, so the last click
  // reaches MaxDevices exactly. From there both the action and the button must be off.
  for (int i = 1; i < MaxDevices; ++i) Form->btnAdd->click();
  EXPECT_EQ(Unit->Devices->GetCount(), MaxDevices);
  EXPECT_FALSE(Form->aAddDevice->isEnabled());
  EXPECT_FALSE(Form->btnAdd->isEnabled());
  // No answer is queued, since these devices switch no mode. One device fewer than the limit is
  // enough to allow adding again.
  Form->aDeleteDevice->trigger();
  EXPECT_EQ(Unit->Devices->GetCount(), MaxDevices - 1);
  EXPECT_TRUE(Form->btnAdd->isEnabled());
}

TEST_F(DeviceEditorForm, MovingADeviceRenumbersItAndKeepsItSelected) {
  for (int i = 0; i < 3; ++i) Unit->Devices->AddItem();
  // The pointer is kept to show that a move reorders the same object: its index and Number change
  // while its identity stays.
  TdornFirmwareDevice* third = Device(2);
  Open();
  Select(2);
  EXPECT_TRUE(Form->aMoveDeviceUp->isEnabled());
  EXPECT_FALSE(Form->aMoveDeviceDown->isEnabled());
  // The device goes from 2 to 1 with the button and to 0 with the action, where moving up ends.
  // Two moves down bring it back to 2. Select() is not called in between, so each move works only
  // if the selection follows the device.
  Form->btnMoveUp->click();
  EXPECT_EQ(Unit->Devices->IndexOf(third), 1);
  EXPECT_EQ(third->Number->GetValue(), 1);
  EXPECT_EQ(Form->SelectedDevice(), third);
  EXPECT_TRUE(Form->aMoveDeviceDown->isEnabled());
  Form->aMoveDeviceUp->trigger();
  EXPECT_EQ(third->Number->GetValue(), 0);
  EXPECT_FALSE(Form->aMoveDeviceUp->isEnabled());
  Form->aMoveDeviceDown->trigger();
  Form->aMoveDeviceDown->trigger();
  EXPECT_EQ(third->Number->GetValue(), 2);
  EXPECT_EQ(Form->SelectedDevice(), third);
}

TEST_F(DeviceEditorForm, DeletingAModeSwitchDeviceAsksAndTurnsItsEventOff) {
  for (int i = 0; i < 2; ++i) Unit->Devices->AddItem();
  TdornFirmwareDevice* away = Device(1);
  // The two modes use different devices, so deleting one must leave the other mode's event and
  // device alone.
  Unit->GetGotoAwayModeSettings()->Device->SetObject(away);
  Unit->GetGotoHomeModeSettings()->Device->SetObject(Device(0));
  Unit->UseAwayModeEvent->SetValue(true);
  Unit->UseHomeModeEvent->SetValue(true);
  Open();
  Select(1);
  // Answering No keeps the device, its event and the count of 2; only the question is recorded.
  Answers = {QMessageBox::No};
  Form->aDeleteDevice->trigger();
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0], DeleteModeDeviceText);
  EXPECT_EQ(Unit->Devices->GetCount(), 2);
  EXPECT_TRUE(Unit->UseAwayModeEvent->GetValue());

  Answers = {QMessageBox::Yes};
  // Answering Yes also clears the settings' reference to the deleted device, so that it does not
  // point to an object that is gone.
  Form->aDeleteDevice->trigger();
  EXPECT_EQ(Unit->Devices->GetCount(), 1);
  EXPECT_FALSE(Unit->UseAwayModeEvent->GetValue());
  EXPECT_TRUE(Unit->UseHomeModeEvent->GetValue());
  EXPECT_EQ(Unit->GetGotoAwayModeSettings()->Device->GetObject(), nullptr);

  // A device that switches no mode goes without a question.
  Unit->Devices->AddItem();
  // The new device takes index 1, which the deletion freed. Shown stays at 2, the questions
  // answered No and Yes above.
  Select(1);
  Form->aDeleteDevice->trigger();
  EXPECT_EQ(Unit->Devices->GetCount(), 1);
  EXPECT_EQ(Shown.size(), 2u);
}

TEST_F(DeviceEditorForm, TheEllipsisButtonsEditThePhrasesWithTheEntityLimit) {
  Unit->Devices->AddItem();
  Open();
  int limit = 0;
  // The answerer must be in place before the button is clicked, because the builder runs as a
  // modal dialog inside that click. It writes to limit by reference; the starting 0 shows whether
  // it ran.
  SetModalAnswerer([&](QDialog& dialog) {
    auto* builder = dynamic_cast<TPhraseBuilderForm*>(&dialog);
    ASSERT_NE(builder, nullptr);
    limit = builder->GetLimit();
    builder->FilterEdit->setText("is");
    builder->aAdd->trigger();
    builder->btnOK->click();
  });
  Select(0);
  Form->DescriptionBox->Button->click();
  EXPECT_EQ(limit, EntityPhraseWordLimit);
  EXPECT_EQ(Device(0)->Description->GetPhraseText(), "is");
  EXPECT_EQ(Form->DescriptionBox->Memo->toPlainText().toStdString(), "is");
  // The phrase must reach the model, the memo and the grid's description column from the one OK.
  EXPECT_EQ(Form->DeviceGrid->GetCell(1, 1), "is");
}

}  // namespace
