// The clock wizard: sets the unit's real-time clock over the serial link to a date and time
// the installer picks. It needs no project: it works on whatever unit is on the chosen port.
#pragma once

#include "olva/gui/TWizardForm.h"
#include "olva/transfer/Kel_FirmwareDownload.h"

class QDateEdit;
class QTimeEdit;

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

  TWizardPage* WelcomePage;
  TWizardPage* ComSetupPage;
  TWizardPage* DownloadPage;
  QComboBox* cbComPort;
  QDateEdit* DatePicker;
  QTimeEdit* TimePicker;

 protected:
  // Sets the unit's clock; the wizard ends with OK once it took it.
  void FinishClicked() override;

 private:
  void SetControlsEnabled(bool enabled);
  TOwned<TdornFirmwareDownloader> FDownloader;
};

void ShowSetDateAndTimeWizard();

// Module start and end: the main window's Set Date and Time command.
void InitialiseSetDateAndTimeForm();
void FinaliseSetDateAndTimeForm();
