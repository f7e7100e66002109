/*
 * Takes the installer through sending the current project to the unit as a row of wizard pages,
 * some of which do their work as soon as they are entered. Compiling yields three checksums,
 * reading the unit fills the downloader's UnitConfiguration, and the plan page compares the two to
 * set the transfer flags that the transfer then starts from. One downloader is shared by these
 * steps, and its progress and retry reports come back as messages to a window registered for the
 * form. Reading and transferring block the event loop, so the form repaints itself where the
 * installer must see something. The project names have to be set before SetUnit, which compiles at
 * once, and SetUnit has to run before the form is shown.
 */
#include "olva/gui/TDownloadForm.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cstdio>
#include <optional>
#include <string>
#include <system_error>

#include "olva/gui/MessageDlg.h"
#include "olva/gui/PageControls.h"
#include "olva/gui/TCountryCodeComboBoxHandler.h"
#include "olva/gui/TMainForm.h"
#include "olva/gui/TUnitDetailsForm.h"
#include "shell/Kel_Screen.h"
#include "shell/WaitCursor.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Files.h"
#include "keshgui/ModalSeam.h"
#include "keshgui/ReportingApplication.h"
#include "keshxml/Kel_TKeshExpressionLink.h"
#include "keshxml/Kel_TKeshObjectLink.h"
#include "olva/comms/Kel_CommsMessages.h"
#include "olva/compiler/TdornCompiler.h"
#include "olva/model/OlvaPreferences.h"
#include "olva/model/TdornFirmwareUnit.h"
#include "olva/project/TdmResources.h"
#include "platform/Clock.h"
#include "tagfacade/TagKeshFacade.h"

namespace {

// Sets off what departs from the default plan, such as "identical", "newer" and "leave"; other
// entries stay black.
const QColor Navy(0, 0, 128);
// How long, in milliseconds, DetectUnit goes on asking. The limit is tested between attempts, so
// an attempt already begun can run past it.
constexpr uint32_t DetectUnitMs = 30000;

// Works on a copy of the label's palette and replaces the text colour alone, so the other colour
// roles stay as they were.
void SetColour(QLabel* label, const QColor& colour) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
}

// A call without a colour also resets the label to black, which is how a row marked navy on an
// earlier visit loses its mark.
void SetLabel(QLabel* label, const char* text, const QColor& colour = Qt::black) {
  label->setText(text);
  SetColour(label, colour);
}

QLabel* Label(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  return label;
}

}  // namespace

// Whole seconds only, the rest is dropped: 3725999 ms gives 3725 s, so 3725 / 3600 = 1, 3725 / 60
// % 60 = 2 and 3725 % 60 = 5, shown as "01:02:05 (h:m:s)". Hours are not wrapped at 24 and take
// more digits when they need them.
std::string TransferTimeText(uint32_t elapsedMs) {
  const uint32_t seconds = elapsedMs / 1000;
  char text[64];
  std::snprintf(text, sizeof text, "%2.2u:%2.2u:%2.2u (h:m:s)", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return text;
}

TDownloadForm::TDownloadForm(QWidget* parent) : TWizardForm(parent), Parts(this, this) {
  setObjectName("DownloadForm");
  setWindowTitle("Olva");
  // With CustomizeWindowHint and only a title asked for, the window gets no close button of its
  // own, so the installer leaves through the wizard's buttons or the Escape key.
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  HelpContext = 13;
  resize(600, 440);

  // Made before the pages, because UpdateProgress further down already asks it for its
  // percentages.
  FDownloader = MakeOwned<TdornFirmwareDownloader>();
  FDownloader->ProgramFolder = GetProgramFolder();
  // The serial link's reports come here while the wizard exists.
  Window = plat::RegisterTarget([this](const plat::TMessage& m) { HandleMessage(m); });
  // Has to be read before the next line replaces it; the destructor puts this window back.
  PreviousWindow = TransferWindow();
  SetTransferWindow(Window);

  // The links form a chain from the unit to its modem settings to the country code. Only the first
  // is given an object, by SetUnit, and the others follow from it.
  UnitLink = Parts.MakeComponent<TKeshObjectLink>("UnitLink");
  ModemSettingsLink = Parts.MakeExpressionLink("ModemSettingsLink", UnitLink, "ModemSettings");
  CountryCodeLink = Parts.MakeExpressionLink("CountryCodeLink", ModemSettingsLink, "CountryCode");

  WelcomePage = AddPage("WelcomePage", "Welcome to the transfer to unit wizard",
                        "This wizard guides you thru the process of transfer the current Olva "
                        "project file to the DORN unit hardware.",
                        wbNext | wbCancel);
  (new QVBoxLayout(WelcomePage))
      ->addWidget(new QLabel("To continue, click next.", WelcomePage), 0, Qt::AlignTop);

  CheckRegionSettingPage =
      AddPage("CheckRegionSettingPage", "Where is the unit installed?",
              "Check that the selected country is the correct location for this unit.",
              wbBack | wbNext | wbCancel);
  cbCountry = new QComboBox(CheckRegionSettingPage);
  cbCountry->setObjectName("cbCountry");
  cbCountry->setEnabled(false);
  {
    auto* grid = new QGridLayout(CheckRegionSettingPage);
    AddLabeledRow(grid, 0, "Country", cbCountry);
    auto* note = new QLabel(
        "The county information is important. This is used to configure the modem for "
        "compliance with local telecommunication regulations.",
        CheckRegionSettingPage);
    note->setWordWrap(true);
    grid->addWidget(note, 1, 0, 1, 2);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(1, 1);
  }

  ComSetupPage = AddPage("ComSetupPage", "How would you like to communicate?",
                         "How would you like to communicate to the DORN unit hardware?",
                         wbBack | wbNext | wbCancel);
  cbComPort = new QComboBox(ComSetupPage);
  cbComPort->setObjectName("cbComPort");
  cbSpeed = new QComboBox(ComSetupPage);
  cbSpeed->setObjectName("cbSpeed");
  // The order is part of the stored preference: Connect saves the index, with 0 for fast, 1 for
  // medium and 2 for slow. Reordering the entries would change the meaning of settings already
  // saved.
  cbSpeed->addItems({"Fast", "Medium", "Slow"});
  lblWarning = Label(ComSetupPage, "lblWarning", "");
  {
    auto* grid = new QGridLayout(ComSetupPage);
    AddLabeledRow(grid, 0, "Com Port", cbComPort);
    AddLabeledRow(grid, 1, "Speed", cbSpeed);
    auto* note = new QLabel(
        "Configure the communication port required and the desired communication speed. Use "
        "'fast' unless you experience communication problems.",
        ComSetupPage);
    note->setWordWrap(true);
    grid->addWidget(note, 2, 0, 1, 2);
    grid->addWidget(lblWarning, 3, 0, 1, 2);
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(1, 1);
  }

  RetrieveCurrentConfiguration =
      AddPage("RetrieveCurrentConfiguration", "Check the current configuration of the unit",
              "Retrieving unit's current configuration", 0);
  (new QVBoxLayout(RetrieveCurrentConfiguration))
      ->addWidget(new QLabel("Please wait, reading current unit configuration ...",
                             RetrieveCurrentConfiguration),
                  0, Qt::AlignTop);

  SelectTransferMethod =
      AddPage("SelectTransferMethod", "What data do you want to transfer?",
              "Select how you would like Olva to determine what data needs to be transferred.",
              wbBack | wbNext | wbCancel);
  rbFullDownload = new QRadioButton("Full Download", SelectTransferMethod);
  rbFullDownload->setObjectName("rbFullDownload");
  rbFullDownload->setChecked(true);
  rbMinimumDownload = new QRadioButton("Minimum Download", SelectTransferMethod);
  rbMinimumDownload->setObjectName("rbMinimumDownload");
  // Stays disabled until RetrieveConfiguration has read a valid record from the unit, since
  // without one there is nothing to compare the project with.
  rbMinimumDownload->setEnabled(false);
  gbUnitDetails = MakeGroupBox(SelectTransferMethod, "gbUnitDetails", "Current Unit Details");
  lblUnitDetails = Label(gbUnitDetails, "lblUnitDetails", "");
  btnDetails = new QPushButton("Details ...", gbUnitDetails);
  btnDetails->setObjectName("btnDetails");
  btnDetails->setEnabled(false);
  // The address is taken at the click, so the details shown are those of the latest read. The
  // button is enabled only after a read that succeeded.
  connect(btnDetails, &QPushButton::clicked, this,
          Reporting([this] { ShowUnitDetails(&FDownloader->UnitConfiguration); }));
  {
    auto* details = new QHBoxLayout(gbUnitDetails);
    details->addWidget(lblUnitDetails, 1);
    details->addWidget(btnDetails);
    auto* layout = new QVBoxLayout(SelectTransferMethod);
    layout->addWidget(new QLabel("Select the prefered transfer method:", SelectTransferMethod));
    layout->addWidget(rbFullDownload);
    layout->addWidget(new QLabel("Select this option to completely transfer all the data.",
                                 SelectTransferMethod));
    layout->addWidget(rbMinimumDownload);
    layout->addWidget(
        new QLabel("Select this option to transfer only the data changed since the last transfer.",
                   SelectTransferMethod));
    layout->addWidget(gbUnitDetails);
    layout->addStretch(1);
  }

  DisplayTransferConfiguration = AddPage(
      "DisplayTransferConfiguration", "Review transfer plan",
      "This is the data that the wizard will transfer to the unit.", wbBack | wbNext | wbCancel);
  {
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Status", DisplayTransferConfiguration), 0, 1);
    grid->addWidget(new QLabel("Action", DisplayTransferConfiguration), 0, 2);
    // One line of the plan table. A Flag of 0, as for the configuration data, marks a part that
    // cannot be left out: eventFilter ignores double clicks on it and ReviewPlan never sets it to
    // "leave".
    struct Row {
      TTransferPlanRow* Target;
      const char* Name;
      const char* Title;
      TTransferFlags Flag;
      const char* Action;
    };
    const Row rows[] = {
        {&FirmwareRow, "Firmware", "Firmware Application", tfFirmware, "update"},
        {&ConfigurationRow, "Configuration", "Configuration Data", 0, "transfer"},
        {&MenuRow, "Menu", "Message Configuration", tfMenu, "transfer"},
        {&TextRow, "Text", "Text Data", tfText, "transfer"},
        {&AudioRow, "Audio", "Audio Data", tfAudio, "transfer"},
        {&ModemPatchRow, "ModemPatch", "Modem Patch Update", tfModemPatch, "transfer"},
    };
    int i = 0;
    for (const Row& r : rows) {
      const std::string name = r.Name;
      *r.Target = {
          r.Flag, r.Action,
          Label(DisplayTransferConfiguration, ("lbl" + name + "Status").c_str(), "changed"),
          Label(DisplayTransferConfiguration, ("lbl" + name + "Action").c_str(), r.Action)};
      // A QLabel has no signal for a double click, so the form watches the label's events itself.
      r.Target->Action->installEventFilter(this);
      Rows[i] = r.Target;
      // Raised between the two uses on purpose: Rows counts from 0, while grid row 0 holds the
      // headings, so Rows[0] is drawn in grid row 1.
      ++i;
      grid->addWidget(new QLabel(r.Title, DisplayTransferConfiguration), i, 0);
      grid->addWidget(r.Target->Status, i, 1);
      grid->addWidget(r.Target->Action, i, 2);
    }
    auto* layout = new QVBoxLayout(DisplayTransferConfiguration);
    layout->addWidget(new QLabel("The following shows the selected transfer plan:",
                                 DisplayTransferConfiguration));
    layout->addLayout(grid);
    layout->addStretch(1);
  }

  DownloadPage = AddPage("DownloadPage", "Transfer the Olva project to the unit",
                         "The current Olva project is being transfered to the unit. The progress "
                         "indicators provide feedback on the transfer process.",
                         wbBack | wbFinish | wbCancel);
  lblCurrentTask = Label(DownloadPage, "lblCurrentTask", "");
  pbCurrentTask = new QProgressBar(DownloadPage);
  pbCurrentTask->setObjectName("pbCurrentTask");
  lblOverallProgress = Label(DownloadPage, "lblOverallProgress", "");
  pbOverallProgress = new QProgressBar(DownloadPage);
  pbOverallProgress->setObjectName("pbOverallProgress");
  {
    QGroupBox* status = MakeGroupBox(DownloadPage, "gbCommunicationStatus", "Communication Status");
    lblStatus = Label(status, "lblStatus", "Disconnected");
    lblResponseTime = Label(status, "lblResponseTime", "0 msec");
    lblPacketRetryCount = Label(status, "lblPacketRetryCount", "0");
    lblTotalRetryCount = Label(status, "lblTotalRetryCount", "0");
    auto* grid = new QGridLayout(status);
    AddLabeledRow(grid, 0, "Status: ", lblStatus);
    AddLabeledRow(grid, 1, "Response Time", lblResponseTime);
    AddLabeledRow(grid, 2, "Current Packet Retry Count", lblPacketRetryCount);
    AddLabeledRow(grid, 3, "Total Retry Count", lblTotalRetryCount);
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(DownloadPage);
    for (QWidget* w : std::initializer_list<QWidget*>{
             lblCurrentTask, pbCurrentTask, lblOverallProgress, pbOverallProgress, status})
      layout->addWidget(w);
    layout->addStretch(1);
  }
  UpdateProgress();

  CompletedPage =
      AddPage("CompletedPage", "Transfer Complete",
              "The transfer of the Olva Project file has completed successfully. Please "
              "disconnect the download cable to activate the DORN.",
              wbCancel);
  lblDisconnect = Label(CompletedPage, "lblDisconnect",
                        "Disconnect the transfer cable to complete the transfer process.");
  lblTransferTime = Label(CompletedPage, "lblTransferTime", "Transfer Time: <Unknown>");
  {
    auto* layout = new QVBoxLayout(CompletedPage);
    layout->addWidget(lblDisconnect);
    layout->addWidget(lblTransferTime);
    layout->addStretch(1);
  }

  // Only prepared here; it starts when CompletedPage is entered, unless the preferences turn the
  // detection off.
  DisconnectTimer = new QTimer(this);
  DisconnectTimer->setObjectName("DisconnectTimer");
  DisconnectTimer->setInterval(500);
  connect(DisconnectTimer, &QTimer::timeout, this, [this] {
    DeliverReportingExceptions([this] {
      DisconnectTimerTimer();
      return true;
    });
  });

  // What the installer chose last time.
  const TOlvaPreferences& preferences = OlvaPreferences();
  cbSpeed->setCurrentIndex(0);
  FillPortComboBox(cbComPort);
  // A stored value outside 0 to 2 is ignored, which leaves the "Fast" chosen two lines above.
  const int speed = preferences.SerialCommunicationSpeed->Value;
  if (speed >= 0 && speed < 3) cbSpeed->setCurrentIndex(speed);
  lblWarning->setText(
      "Please ensure the target DORN unit has a\r\npowered Zarn network connected,\r\notherwise "
      "communications will fail!");
  Parts.Activate();
  CountryHandler = std::make_unique<TCountryCodeComboBoxHandler>(cbCountry, CountryCodeLink);
}

TDownloadForm::~TDownloadForm() {
  // Set first, so that a message or a watched event arriving during the teardown is ignored and
  // does not reach members already released.
  Destroying = true;
  DisconnectTimer->stop();
  // The handler was built on the combo box and the country link, so it goes before either of them.
  CountryHandler.reset();
  // Reports are pointed back at the earlier window before this one is unregistered, so the
  // transfer window never names a target that no longer exists.
  SetTransferWindow(PreviousWindow);
  plat::UnregisterTarget(Window);
  FDownloader.reset();
  Parts.FreeControls();
}

// Gives the links their root object and compiles straight away. Compile copies ZarnProjectName and
// ProjectTitle into the compiler, so setting them after this call would have no effect. An
// exception from the compile leaves through here, and ShowTransferWizard then never opens the
// wizard.
void TDownloadForm::SetUnit(TdornFirmwareUnit* unit) {
  KEL_ASSERT(unit, "Cannot assign a nil Unit");
  Unit = unit;
  UnitLink->SetKeshObject(unit);
  if (OlvaPreferences().ForceTransferOfCompleteAudioLibrary->Value)
    MessageDlg(
        "Olva is set to download all audio files. This will result in longer downloads than normal",
        dtInformation, mbOKOnly);
  Compile();
}

void TDownloadForm::Compile() {
  TWaitCursor cursor;
  TOwned<TdornCompiler> compiler = MakeOwned<TdornCompiler>();
  compiler->SetUnit(Unit);
  compiler->ZarnProjectName = ZarnProjectName;
  compiler->ConfigurationProjectName = ProjectTitle;
  try {
    compiler->Compile();
  } catch (const std::system_error& e) {
    // A compiled file that cannot be written (a program folder without room or rights) is
    // a failed compile, told as one.
    RaiseCompilerError(e.what());
  }
  // The compiler is released at the end of this method, so the checksums are copied out for
  // ReviewPlan to compare with those the unit reports.
  AudioCRC = compiler->AudioCRC;
  MenuCRC = compiler->MenuCRC;
  TextCRC = compiler->TextCRC;
}

void TDownloadForm::HandleMessage(const plat::TMessage& m) {
  if (Destroying) return;
  switch (m.Msg) {
    case WM_DORN_PROGRESS:
    case WM_DORN_TASK: UpdateProgress(); break;
    case WM_DORN_COMMS:
      // Each failed attempt adds one to the running total, while LParam carries the count for the
      // packet in hand. Three failures on one packet and two on the next make a total of 5 with 2
      // shown for the packet.
      if (m.WParam == commsAttemptFailed) {
        ++TotalRetries;
        lblTotalRetryCount->setText(QString::number(TotalRetries));
        lblPacketRetryCount->setText(QString::number(m.LParam));
      } else if (m.WParam == commsExchangeEnded) {
        // The packet's count ends with its exchange; the total is kept.
        lblPacketRetryCount->setText("0");
      } else if (m.WParam == commsRoundTrip) {
        lblResponseTime->setText(QString::number(m.LParam) + " msec");
      }
      break;
    default: break;
  }
}

// Reads everything afresh from the downloader, so it does not matter which message led here or
// whether one was missed. The caption is filled in last, so a percent sign inside it is not taken
// for a placeholder. At 40 percent with the caption "Text" the line reads "Current Task (40%) :
// Text".
void TDownloadForm::UpdateProgress() {
  const int current = FDownloader->PlanCurrentPercent();
  const int overall = FDownloader->PlanPercent();
  lblCurrentTask->setText(QString("Current Task (%1%) : %2")
                              .arg(current)
                              .arg(QString::fromStdString(FDownloader->PlanCaption())));
  lblOverallProgress->setText(QString("Overall Progress (%1%)").arg(overall));
  pbCurrentTask->setValue(current);
  pbOverallProgress->setValue(overall);
  // The transfer blocks the event loop: the progress is drawn at once.
  if (isVisible()) DownloadPage->repaint();
}

// The port and speed are stored as preferences before the port is opened, so the choice is
// remembered even if opening fails. The combo boxes are locked only once the port is open, and
// Disconnect unlocks them.
void TDownloadForm::Connect() {
  const int speed = cbSpeed->currentIndex();
  // Any index other than 0 or 1 means slow, including the -1 of an empty selection.
  FDownloader->PortSettings.SetSpeedSetting(speed == 0 ? ssFast : speed == 1 ? ssMedium : ssSlow);
  const TOlvaPreferences& preferences = OlvaPreferences();
  preferences.SerialCommunicationSpeed->Value = speed;
  preferences.SerialCommunicationPort->SetValue(PortOf(cbComPort));
  FDownloader->PortSettings.SetPortName(PortOf(cbComPort));
  FDownloader->SetConnected(true);
  lblStatus->setText("Connected");
  cbComPort->setEnabled(false);
  cbSpeed->setEnabled(false);
}

void TDownloadForm::Disconnect() {
  FDownloader->SetConnected(false);
  lblStatus->setText("Disconnected");
  cbComPort->setEnabled(true);
  cbSpeed->setEnabled(true);
}

// Runs the work that belongs to a page as it is entered. RetrieveConfiguration and Transfer change
// the page themselves when they end, so a call that sets the active page can come back with a
// later page showing.
void TDownloadForm::PageEntered(TWizardPage* page) {
  if (page == RetrieveCurrentConfiguration)
    RetrieveConfiguration();
  else if (page == DisplayTransferConfiguration)
    ReviewPlan();
  else if (page == DownloadPage)
    Transfer();
  else if (page == CompletedPage) {
    // On this last page the only button is Cancel, and there is nothing left to cancel.
    CancelButton->setText("Close");
    QApplication::beep();
    if (!OlvaPreferences().DontDetectDisconnect->Value) DisconnectTimer->start();
  }
}

void TDownloadForm::BackClicked() {
  // The page added before this one reads the unit on entry and then comes forward to this page
  // again, so a plain step back would never get past it.
  if (ActivePage() == SelectTransferMethod) return SetActivePage(ComSetupPage);
  TWizardForm::BackClicked();
}

void TDownloadForm::FinishClicked() {
  // Finish on this page runs the transfer again. It serves as the retry after a failure, since a
  // successful run moves on to CompletedPage.
  if (ActivePage() == DownloadPage) Transfer();
}

void TDownloadForm::CancelClicked() {
  // DetectUnit and Transfer test this flag. Cancel can arrive while both are still on the call
  // stack, because DetectUnit handles the form's events as it waits.
  Cancelled = true;
  DisconnectTimer->stop();
  // Must come before reject, which refuses to close while the port is connected.
  FDownloader->SetConnected(false);
  reject();
}

// Also reached by the Escape key, which does not pass through CancelClicked, so the check for an
// open connection belongs here.
void TDownloadForm::reject() {
  RunReporting([&] {
    if (FDownloader->IsConnected()) {
      MessageDlg("Cannot cancel transfer whilst connected to unit.", dtWarning, mbOKOnly);
      return;
    }
    TWizardForm::reject();
  });
}

// --- reading the unit

void TDownloadForm::RestrictToFullDownload(const char* details) {
  lblUnitDetails->setText(details);
  btnDetails->setEnabled(false);
  // The choice moves to Full Download before the other button is disabled; a disabled button can
  // stay checked, and ReviewPlan would still read it as a minimum transfer.
  rbFullDownload->setChecked(true);
  rbMinimumDownload->setEnabled(false);
}

// Every way out, including an unexpected exception, leads to SelectTransferMethod, because the
// page shown during the read has no buttons and the installer would be stuck on it. Communication
// errors end in a message box; others are passed on.
void TDownloadForm::RetrieveConfiguration() {
  // The read blocks the event loop, so the "Please wait" page has to be drawn now.
  repaint();
  std::optional<std::string> failure;
  {
    TWaitCursor cursor;
    // ReviewPlan alters a status only where it finds a match, so the default is set here and
    // clears what an earlier read left behind.
    for (TTransferPlanRow* row : Rows) SetLabel(row->Status, "changed");
    plat::Sleep(200);
    try {
      bool read = false;
      Connect();
      try {
        // A unit that never held a configuration answers with erased memory: nothing in it
        // can be left as it is.
        read = FDownloader->ReadFirmwareVersion() && FDownloader->ReadUnitConfiguration() &&
               FDownloader->UnitConfiguration.Marker == ConfigurationRecordMarker;
      } catch (...) {
        // The port is closed here because the outer handlers only update the page.
        Disconnect();
        throw;
      }
      Disconnect();
      if (read) {
        lblUnitDetails->setText(QString::fromStdString(
            "Last transfer to this unit was " +
            LocalDateTimeText(FDownloader->UnitConfiguration.TransferTime) + "."));
        btnDetails->setEnabled(true);
        rbMinimumDownload->setEnabled(true);
        rbMinimumDownload->setChecked(true);
      } else {
        // Reached without an exception, for instance when the record lacks its marker. The
        // statuses stay "changed" and no message box follows.
        RestrictToFullDownload("Unable to retrieve unit details.");
      }
    } catch (const EOlvaComsException& e) {
      for (TTransferPlanRow* row : Rows) SetLabel(row->Status, "unknown");
      RestrictToFullDownload("Unable to retrieve unit details.");
      failure = e.what();
    } catch (...) {
      for (TTransferPlanRow* row : Rows) SetLabel(row->Status, "unknown");
      RestrictToFullDownload("Unable to retrieve unit details.");
      // The page changes before the exception goes on, since the call at the end of the method is
      // not reached.
      SetActivePage(SelectTransferMethod);
      throw;
    }
  }
  // Told once the hourglass has gone, as the installer's turn. The reason follows, so that a
  // port that cannot be opened is named here and not only when the transfer fails on it.
  if (failure)
    MessageDlg(
        "An error occurred retrieving the current configuration of the unit.\r\n"
        "Transfer options will be restricted to Full Transfer.\r\n\r\n" +
            *failure,
        dtError, mbOKOnly);
  SetActivePage(SelectTransferMethod);
}

// --- the plan

void TDownloadForm::ReviewPlan() {
  // Starts from the full plan and takes parts away. What matches is reported in the status column
  // for either method, but only Minimum Download clears its flag.
  TTransferFlags& flags = FDownloader->TransferFlags;
  // Reset on each entry, so going back to choose another method drops the flags and double-click
  // changes of the earlier visit.
  flags = tfAll;
  for (TTransferPlanRow* row : Rows) SetLabel(row->Action, row->InitialAction);
  // Stands unless the major and build numbers match and the unit's minor number is the same or
  // higher. If the wizard carries minor 4, a unit at 5 shows "newer" and may be left, while one at
  // 3 keeps this text and is updated.
  SetLabel(FirmwareRow.Status, "incompatible");
  const TdornUnitConfiguration& unit = FDownloader->UnitConfiguration;
  const bool minimum = rbMinimumDownload->isChecked();
  const auto leave = [&](TTransferPlanRow& row) {
    flags &= ~row.Flag;
    SetLabel(row.Action, "leave", Navy);
  };
  if (unit.FirmwareMajor == CurrentFirmwareMajor && unit.FirmwareBuild == CurrentFirmwareBuild) {
    if (unit.FirmwareMinor == CurrentFirmwareMinor)
      SetLabel(FirmwareRow.Status, "identical", Navy);
    else if (unit.FirmwareMinor > CurrentFirmwareMinor)
      SetLabel(FirmwareRow.Status, "newer", Navy);
    if (minimum && unit.FirmwareMinor >= CurrentFirmwareMinor) leave(FirmwareRow);
  }
  // Without the marker the checksums are not compared, so those rows keep their status and stay in
  // the plan.
  if (unit.Marker != ConfigurationRecordMarker) return;
  // Both numbers have to match exactly: a unit at 1.5 or 1.7 gets the patch.
  const bool patchIdentical = unit.PatchVersionMajor == 1 && unit.PatchVersionMinor == 6;
  const std::pair<TTransferPlanRow*, bool> identical[] = {
      {&MenuRow, unit.MenuCRC == MenuCRC},
      {&TextRow, unit.TextCRC == TextCRC},
      {&AudioRow, unit.AudioCRC == AudioCRC},
  };
  for (const auto& [row, same] : identical) {
    if (!same) continue;
    SetLabel(row->Status, "identical", Navy);
    if (minimum) leave(*row);
  }
  if (patchIdentical) {
    SetLabel(ModemPatchRow.Status, "identical", Navy);
    // The preference keeps the patch in a minimum transfer even when the unit already has it.
    if (minimum && !OlvaPreferences().AlwaysTransferModemPatch->Value) leave(ModemPatchRow);
  }
}

// Expects a row with a flag. With a Flag of 0 the test would always fail and only the label would
// be rewritten.
void TDownloadForm::TogglePlanRow(TTransferPlanRow& row) {
  TTransferFlags& flags = FDownloader->TransferFlags;
  if (flags & row.Flag) {
    flags &= ~row.Flag;
    SetLabel(row.Action, "leave", Navy);
  } else {
    flags |= row.Flag;
    SetLabel(row.Action, row.Flag == tfFirmware ? "update" : "transfer", Navy);
  }
}

bool TDownloadForm::eventFilter(QObject* watched, QEvent* event) {
  return DeliverReportingExceptions([&]() -> bool {
    // The preference is looked up at each double click, so a change to it takes effect at once. A
    // double click that is used goes no further; everything else is passed to the base class.
    if (!Destroying && event->type() == QEvent::MouseButtonDblClick &&
        OlvaPreferences().AllowEditingDownloadPlan->Value)
      for (TTransferPlanRow* row : Rows)
        if (row->Action == watched && row->Flag != 0) {
          TogglePlanRow(*row);
          return true;
        }
    return TWizardForm::eventFilter(watched, event);
  });
}

// --- transferring

void TDownloadForm::Transfer() {
  // The count belongs to one run, and this method can run again through Finish.
  TotalRetries = 0;
  const uint32_t started = plat::GetTickCount();
  // No button may start a second run or leave the page while this one is going on.
  SetButtonsEnabled(0);
  std::optional<std::string> fileFailure;
  {
    TWaitCursor cursor;
    try {
      Connect();
      if (rbFullDownload->isChecked()) {
        FDownloader->TransferFlags = tfAll;
        FDownloader->Erase();
      }
      // The plan follows the flags of this run, not those of an earlier one.
      FDownloader->FreeTransferPlan();
      FDownloader->ExecuteTransferPlan();
    } catch (const Exception& e) {
      // Both handlers close the port and give the buttons back before anything else, so the
      // installer can retry, go back or cancel whatever went wrong.
      Disconnect();
      SetButtonsEnabled(wbBack | wbFinish | wbCancel);
      // A file the plan needs is told in its own words, as the wizard's error; faults of
      // the program go on to the crash report.
      if (!TdornFirmwareDownloader::IsPlanFileFailure(e)) throw;
      fileFailure = e.Message;
    } catch (...) {
      Disconnect();
      SetButtonsEnabled(wbBack | wbFinish | wbCancel);
      throw;
    }
    if (!fileFailure) {
      Disconnect();
      SetButtonsEnabled(wbBack | wbFinish | wbCancel);
    }
  }
  // The box waits for the installer: the hourglass has gone first.
  if (fileFailure) {
    MessageDlg(*fileFailure, dtError, mbOKOnly);
    return;
  }
  // Taken before DetectUnit, so the wait for the unit to restart is not counted. The unsigned
  // subtraction also holds when the tick counter wraps: from 4294967290 to 10 gives 16 ms.
  lblTransferTime->setText(
      QString::fromStdString("Transfer Time: " + TransferTimeText(plat::GetTickCount() - started)));
  if (!OlvaPreferences().DontDetectDisconnect->Value) {
    // Cancel alone is offered, because DetectUnit handles events while it waits and another button
    // could start work inside it.
    SetButtonsEnabled(wbCancel);
    DetectUnit();
    // The form has already been rejected by then; entering CompletedPage would beep and start the
    // timer on a closed wizard.
    if (Cancelled) return;
  }
  SetActivePage(CompletedPage);
}

// Waits until the unit, started again after the transfer, answers at the low speed; a unit
// still restarting does not answer yet, which is no error.
void TDownloadForm::DetectUnit() {
  // Connect is not used here, since it would take the speed from the combo box and not the low
  // one. The port is left open at the end, as DisconnectTimerTimer goes on pinging through it.
  FDownloader->PortSettings.SetSpeedSetting(ssSlow);
  lblStatus->setText("Detecting Unit");
  FDownloader->PortSettings.SetPortName(PortOf(cbComPort));
  FDownloader->SetConnected(true);
  const auto gotoLowSpeed = [this] {
    try {
      FDownloader->GotoLowSpeed();
    } catch (const EOlvaComsException&) {}
  };
  const uint32_t started = plat::GetTickCount();
  gotoLowSpeed();
  // The unit is pinged at least once unless the wizard is cancelled. Running out of time raises no
  // error: the loop just ends and Transfer goes on to CompletedPage.
  while (!Cancelled && !UnitAnswers() && plat::GetTickCount() - started < DetectUnitMs) {
    // Only the wizard's own Cancel is taken while the unit is sought.
    PumpFormMessages(this);
    plat::ProcessMessages();
    // Tested again because the events just handled may have included Cancel, which closes the
    // port.
    if (!Cancelled) gotoLowSpeed();
  }
}

// Only a communication error counts as no answer; other exceptions go through to the caller.
bool TDownloadForm::UnitAnswers() {
  try {
    FDownloader->Ping();
    return true;
  } catch (const EOlvaComsException&) {
    return false;
  }
}

// Blinks the reminder and asks the unit whether it is still there. Here silence is the expected
// end: it is taken as the cable being unplugged, and the wizard closes as accepted.
void TDownloadForm::DisconnectTimerTimer() {
  DisconnectRed = !DisconnectRed;
  SetColour(lblDisconnect, DisconnectRed ? Qt::red : Qt::black);
  // Stopped during the ping and started again after an answer, so the next half second counts from
  // the end of the ping, however long that took.
  DisconnectTimer->stop();
  if (UnitAnswers()) return DisconnectTimer->start();
  FDownloader->SetConnected(false);
  done(QDialog::Accepted);
}

// --- the command

namespace {

// The bus project's tag name, as the unit's record keeps it.
std::string CurrentZarnProjectName(TdmResources* dataModule) {
  // No data module, no current project and a project of another type all end as an empty name,
  // since dynamic_cast turns a null pointer into null.
  TKeshObject* project = dataModule ? dataModule->GetCurrentProject() : nullptr;
  auto* tagged = dynamic_cast<TTagZarnObject*>(project);
  return tagged ? tagged->GetTagName() : std::string();
}

}  // namespace

// Opened without a main form, the wizard still runs, with both names left at their defaults.
void ShowTransferWizard(TdornFirmwareUnit* unit) {
  TDownloadForm form;
  if (TMainForm* main = OlvaMainForm()) {
    form.ZarnProjectName = CurrentZarnProjectName(main->GetDataModule());
    form.ProjectTitle = main->GetProjectTitle();
  }
  form.SetUnit(unit);
  ExecModal(form);
}

// The main form reaches the wizard through this table entry, which therefore has to be set before
// the command is used; FinaliseDownloadForm clears it again.
void InitialiseDownloadForm() { MainFormCommands().ShowTransferWizard = ShowTransferWizard; }

void FinaliseDownloadForm() { MainFormCommands().ShowTransferWizard = nullptr; }
