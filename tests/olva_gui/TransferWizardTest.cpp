// The transfer wizard against the simulated unit: from the main window's command (the save
// question, compile failures, the audio notice), reading the unit, the plan it proposes,
// the transfer with its progress and retries, the wait for the cable to come out, and the
// unit details report.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QtTest/QTest>
#include <filesystem>

#include "olva/PromptAnswer.h"
#include "DialogText.h"
#include "TransferWizardFixtures.h"
#include "kel_common/Kel_Crc32.h"
#include "olva/gui/TDownloadForm.h"
#include "olva/gui/TMainForm.h"
#include "olva/gui/TUnitDetailsForm.h"
#include "olva/model/TdornFirmwareLibrary.h"
#include "olva/model/TdornFirmwareUnit.h"
#include "platform/SerialPort.h"

namespace {

// Compares the label's text colour with RGB 0, 0, 128, the colour in which the plan page shows an
// action that reads "leave", and one that the installer has toggled by hand.
bool IsNavy(const QLabel* label) {
  return label->palette().color(QPalette::WindowText) == QColor(0, 0, 128);
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// buffer, not an error.
TByteBuffer ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return TByteBuffer(std::istreambuf_iterator<char>(in), {});
}

// What a memory holds from its start, as long as the file.
TByteBuffer Head(const TByteBuffer& memory, size_t n) {
  // The length is cut to what the memory holds, so a memory shorter than the file gives a shorter
  // buffer that compares unequal, and nothing is read past its end.
  return TByteBuffer(memory.begin(),
                     memory.begin() + static_cast<std::ptrdiff_t>(std::min(n, memory.size())));
}

}  // namespace

// Fixture for the tests that run the wizard over an open project. A test queues its replies to
// message boxes in Answers before the step that raises them, reads the boxes' texts from Shown
// afterwards, and sets Drive to act on a modal dialog while it is open.
class TransferWizard : public TUnitWizardTest {
 protected:
  void SetUp() override {
    TUnitWizardTest::SetUp();
    Open(PathOf("Default.TDF"));
  }
  void TearDown() override {
    // The wizard goes before the base fixture is torn down, because it still refers to the
    // fixture's unit and may have the port open.
    Wizard.reset();
    TUnitWizardTest::TearDown();
  }

  // A wizard for the open project, shown without a modal loop.
  TDownloadForm& NewWizard() {
    // The new wizard is built before the assignment destroys the one held so far, so both exist
    // for a moment when a test calls this again. When the method returns the project is compiled:
    // tests read the Compiled...CRC values and the written files straight after it.
    Wizard = std::make_unique<TDownloadForm>();
    Wizard->SetUnit(Unit);
    // A unit that answers at once is given far more than it needs on a loaded machine.
    Wizard->Downloader()->Port().ShortTimeoutMs = PromptAnswerMs;
    Wizard->Downloader()->Port().LongTimeoutMs = PromptAnswerMs;
    // show() returns at once, unlike exec(), so the test itself clicks through the pages.
    Wizard->show();
    return *Wizard;
  }
  // Welcome, country and port pages, then the unit is read.
  void ToTransferMethod() {
    // The third click reads the unit before it returns, so the page can be checked directly. A
    // failed ASSERT here leaves only this helper; the calling test runs on.
    for (int i = 0; i < 3; ++i) Click(Wizard->NextButton);
    ASSERT_EQ(Wizard->ActivePage(), Wizard->SelectTransferMethod);
  }
  // Back to the port page and on: the unit is read again.
  void ReadUnitAgain() {
    // The list is filled afresh because the tests that use this start their unit after the wizard
    // was opened.
    FillPortComboBox(Wizard->cbComPort);
    Wizard->SetActivePage(Wizard->ComSetupPage);
    Click(Wizard->NextButton);
    ASSERT_EQ(Wizard->ActivePage(), Wizard->SelectTransferMethod);
  }
  void Transfer(QRadioButton* method) {
    // The first click works out the plan and shows it, the second runs the transfer. Both return
    // when their work is done, so the caller can check the outcome on the next line.
    method->setChecked(true);
    Click(Wizard->NextButton);
    Click(Wizard->NextButton);
  }
  TByteBuffer Compiled(const char* name) const { return ReadBytes(PathOf(name)); }
  // A record of the last transfer, with the checksums given and modem patch 1.<patchMinor>.
  static TByteBuffer Record(uint32_t audio, uint32_t menu, uint32_t text, uint8_t patchMinor = 6) {
    // MakeRecord supplies the rest of the record, among it the transfer time that the review test
    // expects to see on the page.
    TByteBuffer record = MakeRecord();
    // The checksums stand at offsets 12, 16 and 20, lowest byte first: an audio checksum of
    // 0x11223344 puts 44, 33, 22, 11 at 12 to 15.
    for (auto [at, crc] : {std::pair{12, audio}, std::pair{16, menu}, std::pair{20, text}})
      for (int i = 0; i < 4; ++i) record[at + i] = static_cast<uint8_t>(crc >> (8 * i));
    // The default of 6 is what the review test finds "identical"; a 5 in its place makes the patch
    // "changed".
    record[629] = patchMinor;
    return record;
  }
  // Needs an open wizard, since the checksums are those of its compile. Tests therefore call
  // NewWizard first, write this record, and only then let the wizard read the unit.
  TByteBuffer UpToDateRecord() const {
    return Record(Wizard->CompiledAudioCRC(), Wizard->CompiledMenuCRC(), Wizard->CompiledTextCRC());
  }

  // Owns the wizard made by NewWizard. In the test that starts from the main window it only
  // borrows that window's dialog and has to be released again.
  std::unique_ptr<TDownloadForm> Wizard;
};

TEST_F(TransferWizard, ToolsMenuCompilesAndAFullDownloadLandsEverythingThenWaitsForTheCable) {
  TMainForm main(DataModule.get());  // reads the preferences stored
  StartUnit();
  main.SetFirmwareUnit(Unit);
  // Unsaved changes are what brings up the save question, answered with the "No" queued further
  // down.
  DataModule->GetUnitWorkSpace()->SetModified(true);
  // Set after the main form is built, as its constructor reads the stored preferences and could
  // replace the value. The number is the index in the speed list, where 1 reads "Medium".
  OlvaPreferences().SerialCommunicationSpeed->Value = 1;

  // Shows that the callback ran. Without it, a wizard that did not open would skip the
  // expectations inside and the test would still pass.
  bool driven = false;
  // Called with each dialog that opens; returning false says that the dialog was not the one
  // awaited.
  Drive = [&](QDialog& dialog) {
    auto* wizard = dynamic_cast<TDownloadForm*>(&dialog);
    if (!wizard) return false;
    driven = true;
    // ToTransferMethod and Transfer work on the Wizard member, so it has to point at this dialog
    // while they run.
    Wizard.reset(wizard);  // watched, not owned: released below
    wizard->Downloader()->Port().ShortTimeoutMs = PromptAnswerMs;
    wizard->Downloader()->Port().LongTimeoutMs = PromptAnswerMs;
    EXPECT_EQ(wizard->windowTitle().toStdString(), "Olva");
    EXPECT_EQ(wizard->cbComPort->currentText().toStdString(), Sim->DevicePath());
    EXPECT_EQ(wizard->cbSpeed->currentText().toStdString(), "Medium");
    EXPECT_FALSE(wizard->cbCountry->currentText().isEmpty());
    // Changed from 1 to 2 so that the check after the port page can tell a stored choice from the
    // old preference.
    wizard->cbSpeed->setCurrentIndex(2);
    ToTransferMethod();
    // A unit that never held a configuration offers only the full transfer.
    EXPECT_FALSE(wizard->rbMinimumDownload->isEnabled());
    EXPECT_EQ(OlvaPreferences().SerialCommunicationPort->Value(), Sim->DevicePath());
    EXPECT_EQ(OlvaPreferences().SerialCommunicationSpeed->Value, 2);
    // Forgets the commands of the reading, so that the counts below cover the transfer alone.
    Sim->ClearReceived();
    Transfer(wizard->rbFullDownload);

    EXPECT_EQ(wizard->Downloader()->TransferFlags, tfAll);
    EXPECT_EQ(Count(0x8011), 2u);  // the erase before the plan, then the firmware's own
    // The image starts at 0x20000 in the firmware memory. The 131072 bytes before it are expected
    // to be 0xFF, which shows that nothing was written below the image.
    TByteBuffer firmware(0x20000, 0xFF);
    firmware.insert(firmware.end(), Firmware.begin(), Firmware.end());
    EXPECT_EQ(Head(Sim->Memory(sim::memFirmware), firmware.size()), firmware);
    // Each compiled file must stand at the start of its own memory. Only the file's length is
    // compared, so what follows it in the memory does not matter.
    for (auto [memory, file] :
         {std::pair{sim::memConfiguration, UnitConfigFileName},
          std::pair{sim::memMenu, MenuConfigFileName}, std::pair{sim::memText, TextDataFileName},
          std::pair{sim::memAudio, AudioDataFileName}}) {
      const TByteBuffer bytes = Compiled(file);
      EXPECT_EQ(Head(Sim->Memory(memory), bytes.size()), bytes) << file;
    }
    EXPECT_EQ(Sim->ModemPatchLines().size(), 5u);
    EXPECT_EQ(Text(wizard->lblCurrentTask), "Current Task (0%) : Waiting...");
    EXPECT_EQ(Text(wizard->lblOverallProgress), "Overall Progress (100%)");
    EXPECT_EQ(wizard->pbOverallProgress->value(), 100);
    // The time differs from run to run, so only its form is checked: digits followed by " msec".
    EXPECT_TRUE(QRegularExpression("^\\d+ msec$").match(wizard->lblResponseTime->text()).hasMatch())
        << Text(wizard->lblResponseTime);

    // Waiting for the cable to come out, with the port open.
    EXPECT_EQ(wizard->ActivePage(), wizard->CompletedPage);
    EXPECT_EQ(Text(wizard->lblStatus), "Detecting Unit");
    EXPECT_EQ(wizard->CancelButton->text().toStdString(), "Close");
    EXPECT_TRUE(wizard->CancelButton->isEnabled());
    EXPECT_FALSE(wizard->NextButton->isEnabled() || wizard->BackButton->isEnabled() ||
                 wizard->FinishButton->isEnabled());
    EXPECT_TRUE(wizard->DisconnectTimer->isActive());
    EXPECT_TRUE(wizard->Downloader()->IsConnected());
    // close() is refused while the port is open, and the wizard says why. The Cancel button takes
    // another path, which closes the port first.
    wizard->close();
    EXPECT_TRUE(WasShown("Cannot cancel transfer whilst connected to unit."));
    EXPECT_TRUE(wizard->isVisible());
    // The timer's handler is called directly, so the test does not depend on the timer's interval.
    // An answer from the unit keeps the wizard open; the call after the fault gets none, closes
    // the port and accepts the dialog.
    wizard->DisconnectTimerTimer();  // the unit still answers
    EXPECT_TRUE(wizard->isVisible());
    Sim->AddFault(sim::ParseFault("silence"));  // the cable comes out
    wizard->DisconnectTimerTimer();
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
    EXPECT_FALSE(wizard->Downloader()->IsConnected());
    (void)Wizard.release();
    return true;
  };
  // Queued before the trigger, because the wizard runs to its end inside trigger() and the
  // question comes up before it.
  Answers.push_back("No");
  main.UpdateActions();
  main.aCompile->trigger();
  ASSERT_TRUE(driven) << ::testing::PrintToString(Shown);
  EXPECT_TRUE(WasShown("Would you like to save these changes before transferring the project?"));
  EXPECT_TRUE(main.IsModified());  // not saved, transferred all the same
  // The compile of the wizard wrote the files it sent, with their checksums in the record.
  EXPECT_EQ(Head(Sim->Memory(sim::memConfiguration), 4), TByteBuffer({0xDE, 0xAD, 0xBE, 0xEF}));
  // The unit belongs to the fixture, so the main form lets go of it before the form is destroyed.
  main.SetFirmwareUnit(nullptr);
}

TEST_F(TransferWizard, TheStoredPortIsChosenWhateverItsCase) {
  const std::vector<std::string> ports = plat::SerialPortList();
  // This test uses the machine's own ports and starts no simulated unit, so without a port there
  // is nothing to choose.
  if (ports.empty()) GTEST_SKIP() << "no serial port on this machine";
  // Stores the last port in capitals, so "/dev/ttyS0" would become "/DEV/TTYS0". The last one is
  // taken so that, with several ports, a list that merely stays on its first entry fails.
  OlvaPreferences().SerialCommunicationPort->SetValue(
      QString::fromStdString(ports.back()).toUpper().toStdString());
  NewWizard();
  EXPECT_EQ(Wizard->cbComPort->currentText().toStdString(), ports.back());
  // The count shows that the stored spelling was matched to a listed port and not added as a
  // further entry.
  EXPECT_EQ(Wizard->cbComPort->count(), static_cast<int>(ports.size()));
}

TEST_F(TransferWizard, ACompileFailureShowsItsErrorAndOpensNoWizard) {
  // Break makes the compile fail, Text is what the box must contain. The first case puts a
  // directory with a child where the compiled file belongs, and a directory that is not empty
  // cannot be replaced by a file. In the second the directory still stands, yet the box names the
  // missing audio library, so that is what fails first.
  struct Case {
    std::function<void()> Break;
    std::string Text;
  };
  // In this order: the first failure stays in place for the second.
  const Case cases[] = {
      // A compiled file that cannot take the place of what stands there.
      {[&] { std::filesystem::create_directories(PathOf(UnitConfigFileName) + "/in-the-way"); },
       PathOf(UnitConfigFileName)},
      {[&] { Unit->GetWordLibrary()->AudioLibrary->SetObject(nullptr); },
       "No Audio Library has been selected"},
  };
  for (const Case& c : cases) {
    c.Break();
    Shown.clear();
    // Cleared after Break, so that no change it makes brings up the save question, which would be
    // a second box beside the one expected.
    DataModule->GetUnitWorkSpace()->SetModified(false);
    TMainForm main(DataModule.get());
    main.SetFirmwareUnit(Unit);
    bool driven = false;
    // The comparison binds before the assignment, so driven becomes true only if the dialog is the
    // wizard, and that same value is returned.
    Drive = [&](QDialog& dialog) {
      return driven = dynamic_cast<TDownloadForm*>(&dialog) != nullptr;
    };
    main.UpdateActions();
    main.aCompile->trigger();
    EXPECT_FALSE(driven);
    ASSERT_EQ(Shown.size(), 1u) << ::testing::PrintToString(Shown);
    EXPECT_TRUE(WasShown("Olva failed to compile the project.")) << Shown[0];
    EXPECT_TRUE(WasShown(c.Text)) << Shown[0];
    main.SetFirmwareUnit(nullptr);
  }
}

TEST_F(TransferWizard, AForcedCompleteAudioLibraryIsAnnouncedBeforeTheCompile) {
  OlvaPreferences().ForceTransferOfCompleteAudioLibrary->Value = true;
  // With the old file gone, the file found at the end must come from a compile that went on after
  // the notice was answered.
  std::filesystem::remove(PathOf(AudioDataFileName));
  Answers.push_back("OK");
  NewWizard();
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(
      Shown[0],
      "Olva is set to download all audio files. This will result in longer downloads than normal");
  EXPECT_TRUE(std::filesystem::exists(PathOf(AudioDataFileName)));
}

TEST_F(TransferWizard, ReviewProposesTheSmallestTransferThatBringsTheUnitUpToDate) {
  NewWizard();
  // The checksums of this one compile are the reference for the cases below; a case changes what
  // the unit holds, not the project.
  const uint32_t audio = Wizard->CompiledAudioCRC(), menu = Wizard->CompiledMenuCRC(),
                 text = Wizard->CompiledTextCRC();
  // One state of the unit with the plan expected for it. The minor is the unit's firmware: 3 is
  // identical, 2 is too old and gets updated, 4 is newer and is left alone. When minimum is false
  // the full download is chosen, which sends the identical parts too.
  struct Case {
    const char* name;
    uint16_t minor;
    bool minimum;
    bool alwaysPatch;
    uint32_t menuCrc;
    uint16_t patchMinor;
    TTransferFlags flags;
    // Firmware, menu, text, audio, modem patch: status and action.
    std::vector<std::string> rows;
  };
  // Flipping the lowest bit gives a value that is sure to differ from the compiled checksum,
  // whatever that is.
  const uint32_t other = menu ^ 1;
  const Case cases[] = {
      {"up to date",
       3,
       true,
       false,
       menu,
       6,
       0,
       {"identical leave", "identical leave", "identical leave", "identical leave",
        "identical leave"}},
      {"patch always sent",
       3,
       true,
       true,
       menu,
       6,
       tfModemPatch,
       {"identical leave", "identical leave", "identical leave", "identical leave",
        "identical transfer"}},
      {"older firmware",
       2,
       true,
       false,
       menu,
       6,
       tfFirmware,
       {"incompatible update", "identical leave", "identical leave", "identical leave",
        "identical leave"}},
      {"newer firmware",
       4,
       true,
       false,
       menu,
       6,
       0,
       {"newer leave", "identical leave", "identical leave", "identical leave", "identical leave"}},
      {"menu changed, other patch",
       3,
       true,
       false,
       other,
       5,
       tfMenu | tfModemPatch,
       {"identical leave", "changed transfer", "identical leave", "identical leave",
        "changed transfer"}},
      {"full download",
       3,
       false,
       false,
       menu,
       6,
       tfAll,
       {"identical update", "identical transfer", "identical transfer", "identical transfer",
        "identical transfer"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartUnit(CurrentFirmware(c.minor));
    // Written after the unit is started and before it is read again, so the wizard sees this
    // case's record.
    Sim->WriteMemory(sim::memConfiguration, 0,
                     Record(audio, c.menuCrc, text, static_cast<uint8_t>(c.patchMinor)));
    OlvaPreferences().AlwaysTransferModemPatch->Value = c.alwaysPatch;
    ReadUnitAgain();
    EXPECT_EQ(Text(Wizard->lblUnitDetails),
              "Last transfer to this unit was " + LocalDateTimeText(45356.5) + ".");
    EXPECT_TRUE(Wizard->btnDetails->isEnabled());
    (c.minimum ? Wizard->rbMinimumDownload : Wizard->rbFullDownload)->setChecked(true);
    // One click only: it shows the plan and sets the flags without starting a transfer.
    Click(Wizard->NextButton);

    EXPECT_EQ(Wizard->Downloader()->TransferFlags, c.flags);
    const TTransferPlanRow* rows[] = {&Wizard->FirmwareRow, &Wizard->MenuRow, &Wizard->TextRow,
                                      &Wizard->AudioRow, &Wizard->ModemPatchRow};
    std::vector<std::string> shown;
    for (const TTransferPlanRow* row : rows) {
      shown.push_back(Text(row->Status) + " " + Text(row->Action));
      // Checks both directions: "leave" is navy, and an action that sends something is not.
      EXPECT_EQ(IsNavy(row->Action), Text(row->Action) == "leave") << Text(row->Action);
    }
    EXPECT_EQ(shown, c.rows);
    // Checked apart from the rows because it is the same in every case: the configuration is sent
    // each time and has no flag. "Up to date" therefore means flags of 0 with this row still on
    // "transfer".
    EXPECT_EQ(Text(Wizard->ConfigurationRow.Status) + " " + Text(Wizard->ConfigurationRow.Action),
              "changed transfer");
    Click(Wizard->BackButton);
  }
}

TEST_F(TransferWizard, AUnitThatCannotBeReadLeavesOnlyTheFullDownload) {
  NewWizard();
  struct Case {
    const char* fault;
    const char* status;
    bool box;
  };
  const Case cases[] = {
      // An acknowledgement answers no version request: waited past as silence is.
      {"nak=0xFFFF,on=0x8302", "unknown", true},
      {"silence", "unknown", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    StartUnit();
    Sim->AddFault(sim::ParseFault(c.fault));
    Shown.clear();
    Answers.push_back("OK");
    // The reading fails in here, and the box it raises takes the answer queued just above.
    ReadUnitAgain();
    EXPECT_EQ(Text(Wizard->lblUnitDetails), "Unable to retrieve unit details.");
    EXPECT_FALSE(Wizard->btnDetails->isEnabled());
    EXPECT_TRUE(Wizard->rbFullDownload->isChecked());
    EXPECT_FALSE(Wizard->rbMinimumDownload->isEnabled());
    // The rows already hold their status on the method page, before the plan page is opened.
    EXPECT_EQ(Text(Wizard->FirmwareRow.Status), c.status);
    EXPECT_EQ(Text(Wizard->ModemPatchRow.Status), c.status);
    EXPECT_EQ(WasShown("An error occurred retrieving the current configuration of the unit.\r\n"
                       "Transfer options will be restricted to Full Transfer."),
              c.box);
    if (!c.box) Answers.clear();
    // A failed reading must give the port back, or the next attempt could not open it.
    EXPECT_FALSE(Wizard->Downloader()->IsConnected());
    Click(Wizard->BackButton);
    // Back skips the page that reads the unit and returns to the port, where the installer can
    // choose another one.
    EXPECT_EQ(Wizard->ActivePage(), Wizard->ComSetupPage);
  }
}

// Every page's subtitle is read whole at the wizard's own size.
TEST_F(TransferWizard, EverySubtitleHasTheRoomItNeeds) {
  NewWizard();
  for (TWizardPage* page :
       {Wizard->WelcomePage, Wizard->CheckRegionSettingPage, Wizard->ComSetupPage,
        Wizard->RetrieveCurrentConfiguration, Wizard->SelectTransferMethod,
        Wizard->DisplayTransferConfiguration, Wizard->DownloadPage, Wizard->CompletedPage}) {
    QLabel* subtitle = Wizard->SubtitleLabel;
    subtitle->setText(page->Subtitle);  // the page's header, without running the page
    // Lets the layout give the label its new size before the size is measured.
    QApplication::processEvents();
    // heightForWidth is the height that the wrapped text needs at the label's present width; a
    // lower label would cut off its last line.
    EXPECT_GE(subtitle->height(), subtitle->heightForWidth(subtitle->width()))
        << page->objectName().toStdString();
  }
}

// A file of the plan that is missing or broken is told in the plan's words, as the wizard's
// error; the wizard stays ready to try again.
TEST_F(TransferWizard, AMissingOrBrokenProgramFileIsTheWizardsError) {
  // Missing moves the file away and leaves its place empty; otherwise a text that is no valid
  // record takes its place.
  struct Case {
    const char* File;
    bool Missing;
    std::string Text;
  };
  const Case cases[] = {
      {FirmwareImageFileName, true, "Cannot find Firmware image file: "},
      {ModemPatchFileName, true, "Cannot find configuration data file: "},
      {FirmwareImageFileName, false, "The firmware image \""},
  };
  StartUnit();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    const std::string path = PathOf(c.File);
    const std::string kept = path + ".kept";
    std::filesystem::rename(path, kept);
    if (!c.Missing) std::ofstream(path) << "S1 not a record\r\n";
    // A new wizard for each case, so that no state is left over from the failure before it.
    NewWizard();
    ToTransferMethod();
    Answers.push_back("OK");
    Shown.clear();
    Transfer(Wizard->rbFullDownload);
    EXPECT_EQ(Wizard->ActivePage(), Wizard->DownloadPage);
    ASSERT_EQ(Shown.size(), 1u) << ::testing::PrintToString(Shown);
    // rfind from position 0 can match only at the very start, so this asks whether the box begins
    // with the text.
    EXPECT_EQ(Shown[0].rfind(c.Text, 0), 0u) << Shown[0];
    // The wait cursor must be taken back before the box appears, since the box waits for the
    // installer.
    EXPECT_TRUE(ShownUnderHourglass.empty()) << "the box waits under the hourglass";
    if (c.Missing) {
      EXPECT_EQ(Shown[0], c.Text + path);
    }
    EXPECT_EQ(Text(Wizard->lblStatus), "Disconnected");
    EXPECT_TRUE(Wizard->BackButton->isEnabled() && Wizard->FinishButton->isEnabled() &&
                Wizard->CancelButton->isEnabled());
    Click(Wizard->CancelButton);
    // Removes the broken file; where the file was missing this does nothing and raises no error.
    // The kept file then returns to its place, which the third case needs, as it uses the firmware
    // image again.
    std::filesystem::remove(path);
    std::filesystem::rename(kept, path);
  }
}

// A port that cannot be opened says why in the same box, not only at the transfer step.
TEST_F(TransferWizard, APortThatCannotBeOpenedIsNamedWhereItFails) {
  NewWizard();
  // Two clicks end on the port page, with the unit not yet read.
  for (int i = 0; i < 2; ++i) Click(Wizard->NextButton);
  // The box is editable, so it takes a path that is not in its list.
  Wizard->cbComPort->setEditText("/dev/no-such-port");
  Answers.push_back("OK");
  Click(Wizard->NextButton);
  ASSERT_EQ(Shown.size(), 1u);
  const std::string head =
      "An error occurred retrieving the current configuration of the unit.\r\n"
      "Transfer options will be restricted to Full Transfer.\r\n\r\n";
  const size_t at = Shown[0].find(head);
  ASSERT_NE(at, std::string::npos) << Shown[0];
  // The search starts behind the general text, so the path must stand in the reason that follows
  // it.
  EXPECT_NE(Shown[0].find("/dev/no-such-port", at + head.size()), std::string::npos) << Shown[0];
  EXPECT_FALSE(Wizard->rbMinimumDownload->isEnabled());
}

// A unit that never received a configuration holds erased memory: no names, no date, and
// nothing that a minimum transfer could leave as it is.
TEST_F(TransferWizard, AnErasedUnitIsOneWhoseDetailsCouldNotBeRead) {
  // No record is written to this unit, so its configuration memory is as the simulator starts it.
  StartUnit();
  NewWizard();
  ToTransferMethod();
  EXPECT_EQ(Text(Wizard->lblUnitDetails), "Unable to retrieve unit details.");
  EXPECT_FALSE(Wizard->btnDetails->isEnabled());
  EXPECT_TRUE(Wizard->rbFullDownload->isChecked());
  EXPECT_FALSE(Wizard->rbMinimumDownload->isEnabled());
  // The reading itself worked, so there is no box, unlike a unit that does not answer.
  EXPECT_TRUE(Shown.empty());

  TUnitDetailsForm form;
  form.ShowConfiguration(Wizard->Downloader()->UnitConfiguration);
  const std::string report = form.Memo->toPlainText().toStdString();
  EXPECT_NE(report.find("Zarn Project Name : \nOlva Project Name  : \n"), std::string::npos)
      << report;
  EXPECT_NE(report.find("Reference        : \nNotes:\n"), std::string::npos) << report;
  // An erased byte is 0xFF, which is ÿ in Latin-1 and the two bytes C3 BF in UTF-8, the form the
  // report is searched in.
  EXPECT_EQ(report.find("\xC3\xBF"), std::string::npos) << report;  // no ÿ of erased bytes
}

TEST_F(TransferWizard, ASecondRunWithMinimumDownloadSendsTheConfigurationAlone) {
  // With the detection off the port is closed when the transfer ends. That lets close() go through
  // below and leaves the port free for the second wizard.
  OlvaPreferences().DontDetectDisconnect->Value = true;
  StartUnit();
  NewWizard();
  ToTransferMethod();
  Transfer(Wizard->rbFullDownload);
  ASSERT_EQ(Wizard->ActivePage(), Wizard->CompletedPage);
  Wizard->close();

  NewWizard();
  ToTransferMethod();
  // The unit now holds the configuration of the first run, so the minimum transfer is offered and
  // already chosen.
  EXPECT_TRUE(Wizard->rbMinimumDownload->isChecked());
  Sim->ClearReceived();
  Transfer(Wizard->rbMinimumDownload);
  ASSERT_EQ(Wizard->ActivePage(), Wizard->CompletedPage);
  EXPECT_EQ(Wizard->Downloader()->TransferFlags, 0u);
  // None of the commands for the other parts may occur, among them 0x8011, the erase that a full
  // download sends twice.
  for (uint16_t code : {0x8001, 0x8011, 0x8102, 0x8103, 0x8104, 0x8105, 0x8108, 0x8109})
    EXPECT_EQ(Count(code), 0u) << std::hex << code;
  // Rounds up to whole blocks of 128 bytes: 300 bytes give 427 / 128 = 3 blocks, 256 bytes give
  // 383 / 128 = 2. With the two markers, 300 bytes would make 5 commands.
  const size_t blocks = (Compiled(UnitConfigFileName).size() + 127) / 128;
  EXPECT_EQ(Count(0x8101), blocks + 2);  // the start marker, the blocks and the end marker
}

TEST_F(TransferWizard, TheInstallerMayEditThePlanWhenAllowed) {
  StartUnit();
  NewWizard();
  ToTransferMethod();
  // The locked plan comes first, so its double clicks are seen to change nothing before the same
  // clicks are tried with editing allowed.
  for (bool allowed : {false, true}) {
    OlvaPreferences().AllowEditingDownloadPlan->Value = allowed;
    Wizard->rbFullDownload->setChecked(true);
    Click(Wizard->NextButton);
    // When editing is allowed this takes audio out of the flags. The configuration row ignores the
    // double click either way, as every transfer sends it.
    QTest::mouseDClick(Wizard->AudioRow.Action, Qt::LeftButton);
    QTest::mouseDClick(Wizard->ConfigurationRow.Action, Qt::LeftButton);
    EXPECT_EQ(Wizard->Downloader()->TransferFlags, allowed ? tfAll & ~tfAudio : tfAll);
    EXPECT_EQ(Text(Wizard->AudioRow.Action), allowed ? "leave" : "transfer");
    EXPECT_EQ(Text(Wizard->ConfigurationRow.Action), "transfer");
    // Two double clicks bring the action back to "update". The colour does not come back with it:
    // once edited, the action stays navy.
    QTest::mouseDClick(Wizard->FirmwareRow.Action, Qt::LeftButton);
    QTest::mouseDClick(Wizard->FirmwareRow.Action, Qt::LeftButton);
    EXPECT_EQ(Text(Wizard->FirmwareRow.Action), "update");
    EXPECT_EQ(IsNavy(Wizard->FirmwareRow.Action), allowed);
    Click(Wizard->BackButton);
  }
}

TEST_F(TransferWizard, ARefusedBlockEndsTheTransferWithItsRetriesCountedAndFinishTriesAgain) {
  StartUnit();
  NewWizard();
  ToTransferMethod();
  // The unit refuses the first three 0x8101 commands and then behaves normally. Three refusals are
  // enough to end the transfer, and none are left for the second attempt.
  Sim->AddFault(sim::ParseFault("nak=0xFFF4,on=0x8101,count=3"));
  Answers.push_back("OK");
  // setChecked also works on a disabled radio button, so the minimum transfer can be started
  // although this unit holds no configuration.
  Transfer(Wizard->rbMinimumDownload);
  EXPECT_EQ(Wizard->ActivePage(), Wizard->DownloadPage);
  EXPECT_TRUE(WasShown("Error communicating to unit|Write Fail"))
      << (Shown.empty() ? "" : Shown.back());
  // The total keeps the three retries after the failure, while the count for the single packet is
  // back at 0.
  EXPECT_EQ(Text(Wizard->lblTotalRetryCount), "3");
  EXPECT_EQ(Text(Wizard->lblPacketRetryCount), "0");
  // The progress as last reported, in the step that failed.
  EXPECT_EQ(Text(Wizard->lblCurrentTask),
            "Current Task (0%) : Preparing for transfer of Project file");
  EXPECT_EQ(Text(Wizard->lblOverallProgress), "Overall Progress (0%)");
  EXPECT_EQ(Text(Wizard->lblStatus), "Disconnected");
  EXPECT_FALSE(Wizard->Downloader()->IsConnected());
  EXPECT_TRUE(Wizard->BackButton->isEnabled() && Wizard->FinishButton->isEnabled() &&
              Wizard->CancelButton->isEnabled());
  EXPECT_FALSE(Wizard->NextButton->isEnabled());

  // Finish runs the transfer again from the download page; with the fault used up it goes through
  // to the end.
  Click(Wizard->FinishButton);
  EXPECT_EQ(Wizard->ActivePage(), Wizard->CompletedPage);
  const TByteBuffer config = Compiled(UnitConfigFileName);
  EXPECT_EQ(Head(Sim->Memory(sim::memConfiguration), config.size()), config);
  Click(Wizard->CancelButton);  // closes the port on its way
  EXPECT_FALSE(Wizard->isVisible());
  EXPECT_FALSE(Wizard->Downloader()->IsConnected());
}

// Escape is the Cancel button with its guards: nothing while Cancel is disabled (the unit is
// read, the transfer runs), and with the port open after the transfer it closes the port on
// its way out, as Cancel does, instead of refusing.
TEST_F(TransferWizard, EscapeIsTheCancelButtonWithItsGuards) {
  StartUnit();
  NewWizard();
  ToTransferMethod();
  Transfer(Wizard->rbMinimumDownload);
  ASSERT_EQ(Wizard->ActivePage(), Wizard->CompletedPage);
  ASSERT_TRUE(Wizard->Downloader()->IsConnected());
  // Puts the wizard in the state it has while it works, with Cancel disabled, without needing a
  // transfer in progress.
  Wizard->SetButtonsEnabled(0);
  // The key goes to the page, not to the dialog, as it would with the focus inside the page.
  QTest::keyClick(Wizard->ActivePage(), Qt::Key_Escape);
  EXPECT_TRUE(Wizard->isVisible());
  EXPECT_TRUE(Wizard->Downloader()->IsConnected());
  Wizard->SetButtonsEnabled(wbCancel);
  QTest::keyClick(Wizard->ActivePage(), Qt::Key_Escape);
  EXPECT_FALSE(Wizard->isVisible());
  EXPECT_FALSE(Wizard->Downloader()->IsConnected());
  // No box means that Escape did not go the way of close(), which refuses while the port is open.
  // The streamed Shown.front() is evaluated only when the expectation fails, so it is not called
  // on an empty list.
  EXPECT_TRUE(Shown.empty()) << Shown.front();
}

// Time stands still but for one jump of 1 h 2 min 5 s at the first pause of the transfer.
class TJumpingClock : public plat::IClock {
 public:
  // Gives the same value until Sleep moves it, so the measured time does not depend on the
  // machine.
  uint32_t TickCount() override { return Now; }
  // Returns at once whatever pause was asked for, so a wait costs the test no time.
  void Sleep(uint32_t) override {
    // 3725000 ms are 3725 s, that is 3600 + 120 + 5, shown as 01:02:05.
    if (Armed) Now += 3725000;
    // Disarmed after the first pause, so that the later ones do not add to the time.
    Armed = false;
  }
  uint32_t Now = 1000;
  bool Armed = false;
};

TEST_F(TransferWizard, WithoutDisconnectDetectionThePortClosesAndCloseEndsAtOnce) {
  OlvaPreferences().DontDetectDisconnect->Value = true;
  StartUnit();
  NewWizard();
  ToTransferMethod();
  TJumpingClock clock;
  // Declared after the clock, so it is destroyed first and the program no longer uses the clock
  // when that goes out of scope.
  plat::TScopedClock scope(clock);
  clock.Armed = true;
  Transfer(Wizard->rbMinimumDownload);
  ASSERT_EQ(Wizard->ActivePage(), Wizard->CompletedPage);
  EXPECT_EQ(Text(Wizard->lblTransferTime), "Transfer Time: 01:02:05 (h:m:s)");
  EXPECT_EQ(Text(Wizard->lblStatus), "Disconnected");
  EXPECT_FALSE(Wizard->Downloader()->IsConnected());
  EXPECT_FALSE(Wizard->DisconnectTimer->isActive());
  Click(Wizard->CancelButton);
  EXPECT_FALSE(Wizard->isVisible());
  EXPECT_TRUE(Shown.empty());
}

TEST_F(TransferWizard, AUnitStillRestartingIsWaitedForUpToThirtySeconds) {
  // After the transfer's final reset the unit stays silent far longer than the wait.
  sim::TUnitOptions options = CurrentFirmware(3);
  // Ten minutes of the fixture's clock, against a wait of thirty seconds.
  options.BootMs = 600000;
  StartUnit(options);
  NewWizard();
  // Written after NewWizard, which supplies the checksums, and before the unit is read. The
  // minimum transfer then finds the menu, text and audio unchanged.
  Sim->WriteMemory(sim::memConfiguration, 0, UpToDateRecord());
  ToTransferMethod();
  // Only the silent unit's pings are cut short; what the unit answers keeps its margin, with
  // retries, for a loaded machine.
  Wizard->Downloader()->Port().ShortTimeoutMs = 10;
  const uint32_t started = Clock.Now;
  Transfer(Wizard->rbMinimumDownload);
  EXPECT_EQ(Wizard->ActivePage(), Wizard->CompletedPage);
  EXPECT_TRUE(Shown.empty()) << Shown.front();
  // The wait must last its full thirty seconds. The upper limit leaves room for the transfer
  // itself and the last ping, but not for a second wait.
  EXPECT_GE(Clock.Now - started, 30000u);
  EXPECT_LT(Clock.Now - started, 60000u);
  // Giving up the wait is no error: the wizard is on its last page with the port open, still
  // looking for the unit.
  EXPECT_TRUE(Wizard->Downloader()->IsConnected());
  EXPECT_EQ(Text(Wizard->lblStatus), "Detecting Unit");
  Click(Wizard->CancelButton);
  EXPECT_FALSE(Wizard->isVisible());
}

// --- the details report

TEST(UnitDetailsReport, ListsTheRecordWithItsLabelledLines) {
  // The record is filled in by hand and given to the form directly, so this test needs neither a
  // unit nor the fixture.
  TdornUnitConfiguration c;
  c.Marker = ConfigurationRecordMarker;
  c.TransferTime = 45356.5;
  c.FirmwareMajor = 6;
  c.FirmwareMinor = 3;
  c.ZarnProjectName = "HAUS";
  c.ConfigurationProjectName = "Villa Nord";
  c.Reference = "REF-7";
  const std::string head =
      "Current Unit Configuration Details\n"
      "----------------------------------\n"
      "Last Transfer Time : " +
      LocalDateTimeText(45356.5) +
      "\n"
      "Firmware Version   : 6.3\n"
      "\n"
      "Zarn Project Name : HAUS\n"
      "Olva Project Name  : Villa Nord\n"
      "\n"
      "Project Details\n"
      "---------------\n"
      "Reference        : REF-7\n";
  // There is no line break at the end, because the report stops here when no installer line is
  // listed.
  const std::string installerHead = "\nInstaller Details\n-----------------";
  struct Case {
    const char* name;
    std::string project, installer, report;
  };
  // Four project lines are labelled and the rest become notes. Three lines print none of the
  // labels, so it is all four or nothing. The installer block is likewise left out for two lines
  // and printed in full for twelve.
  const Case cases[] = {
      {"everything",
       "Level 3\r\nM. Kay\r\nB. Arch\r\nO. Wner\r\nNote one\r\nNote two\r\nNote three\r\n",
       "Ana\r\nCo\r\n1 Road\r\nTown\r\nST\r\n1234\r\nLand\r\n555\r\n556\r\n557\r\na@b.c\r\nwww.c",
       head +
           "Location         : Level 3\nConsultant       : M. Kay\nArchitect        : B. Arch\n"
           "Owner            : O. Wner\nNotes:\nNote one\nNote two\nNote three\n" +
           installerHead +
           "\nName              : Ana\nCompany           : Co\nAddress           : 1 Road\n"
           "City              : Town\nState             : ST\nPostCode          : 1234\n"
           "Country           : Land\nPhone             : 555\nMobile            : 556\n"
           "Fax               : 557\nEmail             : a@b.c\nWebsite           : www.c"},
      {"few installer lines", "L\r\nC\r\nA\r\nO", "Ana\r\nCo\r\n",
       head +
           "Location         : L\nConsultant       : C\nArchitect        : A\nOwner            : "
           "O\nNotes:\n" +
           installerHead},
      {"empty project details", "", "", head + "Notes:\n" + installerHead},
      {"three project lines", "L\r\nC\r\nA\r\n", "", head + "Notes:\n" + installerHead},
  };
  for (const Case& k : cases) {
    // The same record serves each case with only these two texts replaced, while the form is new
    // each time.
    c.ProjectDetails = k.project;
    c.InstallerDetails = k.installer;
    TUnitDetailsForm form;
    form.ShowConfiguration(c);
    EXPECT_EQ(form.Memo->toPlainText().toStdString(), k.report) << k.name;
    EXPECT_EQ(form.windowTitle().toStdString(), "Unit Details");
    EXPECT_TRUE(form.Memo->isReadOnly());
  }
}

TEST_F(TransferWizard, DetailsShowWhatWasReadFromTheUnit) {
  StartUnit();
  NewWizard();
  // Written before the unit is read, since the details come from what that reading brought back.
  Sim->WriteMemory(sim::memConfiguration, 0, UpToDateRecord());
  ToTransferMethod();
  // Kept outside the callback because the dialog is closed by the time the report is checked. If
  // the callback never ran it stays empty, and the search below fails.
  std::string report;
  Drive = [&](QDialog& dialog) {
    auto* details = dynamic_cast<TUnitDetailsForm*>(&dialog);
    if (!details) return false;
    report = details->Memo->toPlainText().toStdString();
    // Ends the dialog's modal loop; without it the click on the details button would not return.
    details->OKButton->click();
    return true;
  };
  Click(Wizard->btnDetails);
  EXPECT_NE(report.find("Firmware Version   : 6.3\n"), std::string::npos) << report;
}
