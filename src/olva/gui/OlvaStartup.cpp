#include "olva/gui/OlvaStartup.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <cstdlib>
#include <memory>

#include "olva/gui/MessageDlg.h"
#include "olva/gui/TMainForm.h"
#include "olva/gui/TSplashScreenForm.h"
#include "olva/gui/TWupTipOfTheDay.h"
#include "olva/gui/TWupApplicationInfo.h"
#include "olva/gui/ZarnTimerPump.h"
#include "kel_common/CmdParam.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Files.h"
#include "kel_common/Kel_ScopeEnd.h"
#include "kel_common/Kel_UnhandledExceptionManager.h"
#include "olva/project/TTagFacadeAccess.h"
#include "olva/project/TdmResources.h"
#include "keshgui/ModalSeam.h"
#include "olva/transfer/Kel_FirmwareDownload.h"
#include "keshgui/ReportingApplication.h"
#include "platform/Environment.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "shell/Kel_Screen.h"
#include "shell/Kel_TApplicationManager.h"
#include "shell/Kel_TKel.h"
#include "shell/WaitCursor.h"
#include "tagfacade/TagApi.h"

namespace {
std::function<int()> MessageLoop;

int RunOlvaProgram();
}  // namespace

void SetMessageLoop(std::function<int()> loop) { MessageLoop = std::move(loop); }

std::string GatewayHostFromCommandLine() {
  std::string host = GetCommandLineParamValue("/qaldo");
  return host.empty() ? DefaultGatewayHost : host;
}

std::string UnableToConnectText(const std::string& host) {
  return "Unable to connect to Qaldo located at \"" + host + "\", application will exit.";
}

std::string OlvaFileVersion() { return OLVA_FILE_VERSION; }

std::string OlvaSupportAddress() { return "support@quarvelco.com"; }

// The firmware the transfer carries is the oldest the program serves; a newer 6.x is left in
// place, so the range names no end.
std::string OlvaFirmwareMin() {
  return std::to_string(CurrentFirmwareMajor) + "." + std::to_string(CurrentFirmwareMinor);
}

void StateProgramVersion(const std::string& version) {
  TFixedFileVersion fixed;
  uint16_t* parts[] = {&fixed.Major, &fixed.Minor, &fixed.Release, &fixed.Build};
  size_t pos = 0;
  for (uint16_t* part : parts) {
    size_t end = version.find('.', pos);
    const std::string number = version.substr(pos, end == std::string::npos ? end : end - pos);
    *part = static_cast<uint16_t>(number.empty() ? 0 : std::stoul(number));
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  SetFixedFileVersion(plat::ExecutablePath(), fixed);
  const std::string fileVersion = std::to_string(fixed.Major) + "." + std::to_string(fixed.Minor) +
                                  "." + std::to_string(fixed.Release) + "." +
                                  std::to_string(fixed.Build);
  SetProgramVersionStrings({{"CompanyName", "Quarvelco"},
                            {"FileDescription", "Olva telephone interface configuration"},
                            {"FileVersion", fileVersion},
                            {"InternalName", "olva"},
                            {"LegalCopyright", "Copyright (c) 2026 Quarvelco"},
                            {"OriginalFileName", "olva"},
                            {"ProductName", OlvaTitle},
                            {"ProductVersion", fileVersion},
                            {"WebSite", "www.quarvelco.com"},
                            {"Author", "Quarvelco Software Team"},
                            {"FirmWareMin", OlvaFirmwareMin()},
                            {"FirmWareMax", ""},
                            {"PromotionLevel", "Released"}});
}

int OlvaMainBlock() { return RunMainBlock(RunOlvaProgram); }

namespace {

int RunOlvaProgram() {
  if (TUnhandledExceptionManager* reporter = UnhandledExceptionManager()) {
    reporter->RegistryKey = OlvaRegistryKey;
    reporter->ApplicationName = OlvaApplicationId;
  }
  RegisterUnexpectedFailureError();
  QApplication::setApplicationName(OlvaTitle);

  // The application manager starts with the hourglass, and nothing has ended a wait before the
  // installer is asked something: the cursor says it is his turn.
  SetScreenCursor(crDefault);
  // Without an XML reader the user may still go on; otherwise everything below is made and
  // freed again without the message loop.
  bool terminate = false;
  if (Kel() && Kel()->Manager) Kel()->Manager->CheckXmlParser(terminate, true);

  QPointer<TSplashScreenForm> splash;
  // Gone before any error of the start shows: it stays on top and would hide the box.
  TScopeEnd freeSplash([&splash] { delete splash; });
  if (!HasCommandLineParam("/nosplash")) {
    splash = new TSplashScreenForm;
    // A box of the start (a project of the command line that fails to open) would show
    // behind it, and the installer would see only the splash screen.
    FreeBeforeModal(splash);
    splash->show();
    // Shown and painted now: the connection below keeps the loop busy for a while.
    QApplication::processEvents();
    splash->repaint();
  }

  const std::string host = GatewayHostFromCommandLine();
  // A gateway on another port than its own (a second simulator beside a real server).
  if (const char* port = std::getenv("QALDO_PORT"); port && std::atoi(port) > 0)
    SetGatewayPort(std::atoi(port));
  TagSetHost(host);
  {
    TWaitCursor connecting;
    TagConnect();
  }

  int exitCode = 0;
  if (TagIsConnected()) {
    auto dataModule = MakeOwned<TdmResources>(std::make_unique<TTagFacadeAccess>());
    dataModule->OnWaitCursor = [](bool busy) { SetScreenCursor(busy ? crHourGlass : crDefault); };
    auto mainForm = std::make_unique<TMainForm>(dataModule.get());
    SetMainForm(mainForm.get());
    // The tip of the day waits for the splash screen to go: shown while the splash screen
    // waits, it would hold the splash screen over the window until the tip is closed. Its
    // timer runs from the window's making, which can take longer than its interval (a large
    // project), so it stops before the window shows and its events are processed.
    QTimer* tipTimer = mainForm->WupTipOfTheDay->Timer;
    if (tipTimer) tipTimer->stop();
    mainForm->show();
    // The splash screen stays on top, also where no window manager keeps it there.
    if (splash) splash->raise();
    QApplication::processEvents();
    mainForm->repaint();
    while (splash && !splash->FormCloseQuery())
      QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (splash) delete splash;
    if (tipTimer) tipTimer->start();
    if (!terminate) {
      TZarnTimerPump timers;
      exitCode = MessageLoop ? MessageLoop() : QApplication::exec();
    }
    // Nothing after this program takes back what its lost connection left undone.
    EndHeldRepairs(HasGatewayWorkspace() ? GatewayWorkspace()->Communicator : nullptr);
    TagDisconnect();
    mainForm.reset();
    dataModule.reset();
  } else {
    delete splash;
    MessageDlg(UnableToConnectText(host), dtError, mbOKOnly);
    exitCode = 1;
  }
  return exitCode;
}

}  // namespace
