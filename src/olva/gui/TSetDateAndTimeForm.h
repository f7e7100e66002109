// The clock wizard: sets the unit's real-time clock over the serial link to a date and time
// the installer picks. It needs no project: it works on whatever unit is on the chosen port.
#pragma once

#include <QDateTime>

#include "olva/gui/TWizardForm.h"
#include "olva/transfer/Kel_FirmwareDownload.h"

class QDateEdit;
class QTimeEdit;
class QTimer;

// Shown when the unit took the clock.
inline constexpr int32_t SetDateTimeSuccessMessage = 16302;

class TSetDateAndTimeForm : public TWizardForm {
  Q_OBJECT
 public:
  explicit TSetDateAndTimeForm(QWidget* parent = nullptr);
  ~TSetDateAndTimeForm() override;

  TdornFirmwareDownloader* Downloader() const { return FDownloader.get(); }
  // The whole day of the date picker and the time of day of the time picker.
  TDateTime PickedDateTime() const;

  TWizardPage* WelcomePage = nullptr;
  TWizardPage* ComSetupPage = nullptr;
  TWizardPage* DownloadPage = nullptr;
  QComboBox* cbComPort = nullptr;
  QDateEdit* DatePicker = nullptr;
  QTimeEdit* TimePicker = nullptr;

 protected:
  // Sets the unit's clock; the wizard ends with OK once it took it.
  void FinishClicked() override;
  void PageEntered(TWizardPage* page) override;

 private:
  void SetControlsEnabled(bool enabled);
  // Until the installer changes a picker, both show the time of now: the unit is set to the
  // time at Finish, not to the time the wizard opened.
  void FollowClock();
  TOwned<TdornFirmwareDownloader> FDownloader;
  QTimer* ClockTimer = nullptr;
  QDateTime OpenedAt;   // the wall time when the wizard opened, in whole seconds
  uint32_t OpenedTick;  // the tick count then
  bool Following = false;
  bool PickersEdited = false;
};

void ShowSetDateAndTimeWizard();

// Module start and end: the main window's Set Date and Time command.
void InitialiseSetDateAndTimeForm();
void FinaliseSetDateAndTimeForm();
