/*
 * Runs a three-page wizard that asks for a serial port and a date and time, then sets the unit's
 * clock. Until the installer changes a picker, a timer keeps both pickers at the present time
 * while the last page is shown. Finish reads the pickers, locks the controls, connects, sends the
 * value and disconnects. Success closes the wizard; a failure unlocks the controls and passes the
 * exception on, so the installer can try again.
 */
#include "olva/gui/TSetDateAndTimeForm.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>

#include "olva/gui/PageControls.h"
#include "olva/gui/TMainForm.h"
#include "shell/Kel_Screen.h"
#include "shell/WaitCursor.h"
#include "kel_common/Kel_DateTime.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Files.h"
#include "keshgui/ModalSeam.h"
#include "olva/model/OlvaPreferences.h"
#include "olva/project/OlvaExceptions.h"
#include "platform/Clock.h"
#include "keshgui/ReportingApplication.h"

TSetDateAndTimeForm::TSetDateAndTimeForm(QWidget* parent) : TWizardForm(parent) {
  setObjectName("SetDateAndTimeForm");
  setWindowTitle("Olva");
  HelpContext = 12;
  resize(520, 360);
  // Made first: entering a page stops or starts it.
  ClockTimer = new QTimer(this);
  ClockTimer->setInterval(1000);
  FDownloader = MakeOwned<TdornFirmwareDownloader>();
  FDownloader->ProgramFolder = GetProgramFolder();

  WelcomePage = AddPage("WelcomePage", "Welcome to the set date and time wizard",
                        "This wizard will step you thru the process of configuring the date and "
                        "time setting for the Zarn Telephone Interface.",
                        wbNext | wbCancel);
  (new QVBoxLayout(WelcomePage))
      ->addWidget(new QLabel("To continue, press next.", WelcomePage), 0, Qt::AlignTop);

  ComSetupPage = AddPage("ComSetupPage", "How would you like to communicate?",
                         "How would you like to communicate to the DORN unit hardware?",
                         wbBack | wbNext | wbCancel);
  cbComPort = new QComboBox(ComSetupPage);
  cbComPort->setObjectName("cbComPort");
  {
    auto* grid = new QGridLayout(ComSetupPage);
    AddLabeledRow(grid, 0, "Com Port", cbComPort);
    grid->addWidget(new QLabel("Select the communication port required.", ComSetupPage), 1, 0, 1,
                    2);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(1, 1);
  }

  DownloadPage = AddPage("DownloadPage", "What date and time would you like to use?",
                         "Enter the desired date and time, then press the finish button to set "
                         "these values in the Zarn Telephone Interface.",
                         wbBack | wbFinish | wbCancel);
  const QDateTime now = QDateTime::currentDateTime();
  // Drops the milliseconds: a wizard opened at 10:15:30.750 keeps 10:15:30.000. The tick count is
  // taken right after, as the two together are the base for FollowClock.
  OpenedAt = now.addMSecs(-now.time().msec());
  OpenedTick = plat::GetTickCount();
  DatePicker = new QDateEdit(now.date(), DownloadPage);
  DatePicker->setObjectName("DatePicker");
  DatePicker->setDisplayFormat(QLocale::system().dateFormat(QLocale::ShortFormat));
  DatePicker->setCalendarPopup(true);
  TimePicker = new QTimeEdit(now.time(), DownloadPage);
  TimePicker->setObjectName("TimePicker");
  TimePicker->setDisplayFormat("HH:mm:ss");
  {
    auto* grid = new QGridLayout(DownloadPage);
    AddLabeledRow(grid, 0, "Date", DatePicker);
    AddLabeledRow(grid, 1, "Time", TimePicker);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(1, 1);
  }

  // Whose change it is (the clock's or the installer's) is known only as the signal comes, and
  // noting it runs no program code: it stays at once.
  for (QDateTimeEdit* picker :
       {static_cast<QDateTimeEdit*>(DatePicker), static_cast<QDateTimeEdit*>(TimePicker)})
    connect(picker, &QDateTimeEdit::dateTimeChanged, this, Reporting([this] {
              // A change made by FollowClock arrives while Following is set and does not count.
              // Any other change, to either picker, ends the following for both.
              if (!Following) PickersEdited = true;
            }));
  connect(ClockTimer, &QTimer::timeout, this, Reporting([this] { FollowClock(); }));
  FollowClock();

  FillPortComboBox(cbComPort);
  // The message is registered by the first wizard of a run; a later one finds it and leaves it
  // alone.
  if (!ErrorManager()->FindError(SetDateTimeSuccessMessage, false)) {
    TKelError* error = ErrorManager()->RegisterError(
        SetDateTimeSuccessMessage, SetDateTimeSuccessMessage,
        "Olva has successfully set the unit's date and time.", dtInformation);
    error->Title = "Set date and time successful";
  }
}

TSetDateAndTimeForm::~TSetDateAndTimeForm() = default;

// The milliseconds are set to 0, so the value is in whole seconds, as the pickers show it.
TDateTime TSetDateAndTimeForm::PickedDateTime() const {
  const QDate d = DatePicker->date();
  const QTime t = TimePicker->time();
  return EncodeDateTimeParts({d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), 0});
}

void TSetDateAndTimeForm::SetControlsEnabled(bool enabled) {
  // Disabling passes an empty set, so even Cancel is unavailable while the unit is being set.
  // Enabling brings back the buttons of DownloadPage, the page that has Finish.
  SetButtonsEnabled(enabled ? DownloadPage->EnabledButtons : 0);
  DatePicker->setEnabled(enabled);
  TimePicker->setEnabled(enabled);
  // The clock stands still while the controls are locked, and starts again only if the installer
  // has not picked a time.
  if (enabled && !PickersEdited)
    ClockTimer->start();
  else
    ClockTimer->stop();
}

void TSetDateAndTimeForm::FollowClock() {
  // PickersEdited is not cleared again, so one edit ends the following for the life of the wizard.
  if (PickersEdited) return ClockTimer->stop();
  // The present is the opening time plus the ticks passed, not a new reading of the system clock.
  // Opened at 10:15:30, after 2500 ms this gives 10:15:32.5, shown as 10:15:32.
  const QDateTime now = OpenedAt.addMSecs(plat::GetTickCount() - OpenedTick);
  // Both setters signal a change before they return, so the flag must be up around the pair.
  // Without it the clock's own update would count as an edit and stop the clock.
  Following = true;
  DatePicker->setDate(now.date());
  TimePicker->setTime(now.time());
  Following = false;
}

void TSetDateAndTimeForm::PageEntered(TWizardPage* page) {
  TWizardForm::PageEntered(page);
  // While the constructor is still adding pages DownloadPage is null, so a page entered then only
  // stops the timer.
  if (page != DownloadPage) return ClockTimer->stop();
  FollowClock();
  if (!PickersEdited) ClockTimer->start();
}

void TSetDateAndTimeForm::FinishClicked() {
  // The last timer update may be up to a second old, so untouched pickers are brought up to date
  // before they are read. Edited pickers stay as they are.
  FollowClock();
  const TDateTime value = PickedDateTime();
  SetControlsEnabled(false);
  bool done = false;
  try {
    // Held in an optional so that it can end before the success box; on an exception it ends with
    // this block.
    std::optional<TWaitCursor> cursor(std::in_place);
    // The port is stored before connecting, so the choice is kept even when the connection fails.
    OlvaPreferences().SerialCommunicationPort->SetValue(PortOf(cbComPort));
    FDownloader->PortSettings.SetPortName(PortOf(cbComPort));
    FDownloader->PortSettings.SetSpeedSetting(ssSlow);
    try {
      // Inside the inner try, so that a failed connection also runs the disconnect below.
      FDownloader->SetConnected(true);
      cbComPort->setEnabled(false);
      // The buttons were disabled above, so pending input handled here cannot start a second
      // Finish.
      ProcessApplicationMessages();
      try {
        // A plain false is turned into an exception, so that it takes the same way out as a
        // communication error.
        if (!FDownloader->SetUnitDateTime(value))
          throw MakeDialogException<EOlvaSetDateTimeException>("Reason for failure unknown.");
        // The box waits for the installer, the port still open: the hourglass goes first.
        cursor.reset();
        ErrorManager()->Show(SetDateTimeSuccessMessage);
      } catch (const EOlvaComsException& e) {
        // Wraps the communication error in the wizard's own exception, with its first parameter as
        // the reason.
        throw MakeDialogException<EOlvaSetDateTimeException>(e.Params.front());
      }
    } catch (...) {
      // Closes the port and frees its combo box before the exception goes on to the outer handler,
      // which unlocks the rest.
      FDownloader->SetConnected(false);
      cbComPort->setEnabled(true);
      throw;
    }
    FDownloader->SetConnected(false);
    cbComPort->setEnabled(true);
    done = true;
  } catch (...) {
    SetControlsEnabled(true);
    throw;
  }
  SetControlsEnabled(true);
  if (done) accept();
}

void ShowSetDateAndTimeWizard() {
  // The form lives on the stack, so the wizard and its downloader are gone when the modal run
  // returns, and each call starts afresh.
  TSetDateAndTimeForm form;
  ExecModal(form);
}

void InitialiseSetDateAndTimeForm() {
  MainFormCommands().ShowSetDateAndTimeWizard = ShowSetDateAndTimeWizard;
}

// Takes the command back, so the main window's table no longer points to this function.
void FinaliseSetDateAndTimeForm() { MainFormCommands().ShowSetDateAndTimeWizard = nullptr; }
