// The transfer wizard: compiles the open project, lets the installer check the unit's
// country and choose the port and speed, reads what the unit holds, proposes the smallest
// transfer that brings it up to date, runs the transfer plan with its progress, and waits
// until the installer unplugs the cable.
#pragma once

#include <QTimer>
#include <memory>
#include <string>

#include "olva/gui/TFormParts.h"
#include "olva/gui/TWizardForm.h"
#include "keshxml/Kel_TKeshComponent.h"
#include "olva/transfer/Kel_FirmwareDownload.h"
#include "platform/Messages.h"

class QComboBox;
class QGroupBox;
class QProgressBar;
class QRadioButton;
class TCountryCodeComboBoxHandler;
class TdornFirmwareUnit;
class TKeshObjectLink;

// One row of the plan table: what it sends, its status and its action.
struct TTransferPlanRow {
  TTransferFlags Flag;  // 0: the configuration, which always goes
  const char* InitialAction;
  QLabel* Status;
  QLabel* Action;
};

class TDownloadForm : public TWizardForm, public IKeshComponentOwner {
  Q_OBJECT
 public:
  explicit TDownloadForm(QWidget* parent = nullptr);
  ~TDownloadForm() override;
  bool ComponentDestroying() const override { return Destroying; }

  // Names the compile writes into the unit's record; set before the unit is given.
  std::string ZarnProjectName;
  std::string ProjectTitle;
  // Compiles the unit's project; a compile failure raises.
  void SetUnit(TdornFirmwareUnit* unit);

  TdornFirmwareDownloader* Downloader() const { return FDownloader.get(); }
  uint32_t CompiledAudioCRC() const { return AudioCRC; }
  uint32_t CompiledMenuCRC() const { return MenuCRC; }
  uint32_t CompiledTextCRC() const { return TextCRC; }

  TWizardPage* WelcomePage;
  TWizardPage* CheckRegionSettingPage;
  TWizardPage* ComSetupPage;
  TWizardPage* RetrieveCurrentConfiguration;
  TWizardPage* SelectTransferMethod;
  TWizardPage* DisplayTransferConfiguration;
  TWizardPage* DownloadPage;
  TWizardPage* CompletedPage;

  QComboBox* cbCountry;
  QComboBox* cbComPort;
  QComboBox* cbSpeed;
  QLabel* lblWarning;
  QRadioButton* rbFullDownload;
  QRadioButton* rbMinimumDownload;
  QGroupBox* gbUnitDetails;
  QLabel* lblUnitDetails;
  QPushButton* btnDetails;
  TTransferPlanRow FirmwareRow, ConfigurationRow, MenuRow, TextRow, AudioRow, ModemPatchRow;
  QLabel* lblCurrentTask;
  QProgressBar* pbCurrentTask;
  QLabel* lblOverallProgress;
  QProgressBar* pbOverallProgress;
  QLabel* lblStatus;
  QLabel* lblResponseTime;
  QLabel* lblPacketRetryCount;
  QLabel* lblTotalRetryCount;
  QLabel* lblDisconnect;
  QLabel* lblTransferTime;
  QTimer* DisconnectTimer;

  // One tick of the disconnect timer: while the unit answers, it keeps watching; once it
  // does not, the port is closed and the wizard ends with OK.
  void DisconnectTimerTimer();

 public slots:
  void reject() override;

 protected:
  void PageEntered(TWizardPage* page) override;
  void BackClicked() override;
  void FinishClicked() override;
  void CancelClicked() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void HandleMessage(const plat::TMessage& message);
  void UpdateProgress();
  void Compile();
  void Connect();
  void Disconnect();
  void RetrieveConfiguration();
  void RestrictToFullDownload(const char* details);
  void ReviewPlan();
  void TogglePlanRow(TTransferPlanRow& row);
  void Transfer();
  void DetectUnit();
  bool UnitAnswers();
  TTransferPlanRow* Rows[6];

  TFormParts Parts;
  TKeshObjectLink* UnitLink = nullptr;
  TKeshExpressionLink* ModemSettingsLink = nullptr;
  TKeshExpressionLink* CountryCodeLink = nullptr;
  std::unique_ptr<TCountryCodeComboBoxHandler> CountryHandler;
  TOwned<TdornFirmwareDownloader> FDownloader;
  TdornFirmwareUnit* Unit = nullptr;
  uint32_t AudioCRC = 0;
  uint32_t MenuCRC = 0;
  uint32_t TextCRC = 0;
  int TotalRetries = 0;
  bool DisconnectRed = false;
  bool Cancelled = false;
  bool Destroying = false;
  plat::HWND Window = 0;
  plat::HWND PreviousWindow = 0;
};

// Transfer time as the Completed page shows it.
std::string TransferTimeText(uint32_t elapsedMs);

// Compiles the unit (none: the wizard opens without a project) and runs the wizard modally;
// a compile failure raises before the wizard shows.
void ShowTransferWizard(TdornFirmwareUnit* unit);

// Module start and end: the main window's Transfer to Unit command.
void InitialiseDownloadForm();
void FinaliseDownloadForm();
