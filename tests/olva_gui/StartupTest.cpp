// The program's start: the gateway host from the command line, the splash screen that may
// close only once its time is up or it was clicked, a start without a reachable gateway that
// says so and ends before any project or window is made, and the bus model's timers in the
// message loop.
#include <QEventLoop>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include "OlvaGuiFixtures.h"
#include "kel_common/CmdParam.h"
#include "kel_common/Kel_UnhandledExceptionManager.h"
#include "kel_common/rsFileVersion.h"
#include "olva/gui/OlvaStartup.h"
#include "olva/gui/TMainForm.h"
#include "olva/gui/TSplashScreenForm.h"
#include "olva/gui/TWupApplicationInfo.h"
#include "olva/gui/ZarnTimerPump.h"
#include "olva/transfer/Kel_FirmwareDownload.h"
#include "shell/Kel_Screen.h"
#include "shell/Kel_TApplicationManager.h"
#include "installation/entity/TZarnTimer.h"
#include "tagfacade/TagApi.h"

using TStartupTest = TOlvaGuiTest;

TEST(TStartup, GatewayHostComesFromTheQaldoSwitch) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "localhost"},
      {{"/qaldo="}, "localhost"},
      {{"/nosplash", "/QALDO=gateway.site"}, "gateway.site"},
  };
  for (const auto& [arguments, host] : cases) {
    TCommandLine commandLine(arguments);
    EXPECT_EQ(GatewayHostFromCommandLine(), host);
  }
}

TEST(TStartup, TheVersionTheBuildStatesReachesEveryReader) {
  // The build's own: the project's version and a build number.
  const std::string built = OlvaFileVersion();
  EXPECT_EQ(built.rfind("0.1.0.", 0), 0u) << built;
  EXPECT_GT(built.size(), 6u);

  StateProgramVersion("0.1.0.7");
  TWupApplicationInfo info;
  EXPECT_EQ(info.FileVersion, "0.1.0.7");
  EXPECT_EQ(info.CompanyName, "Quarvelco");
  EXPECT_EQ(info.GetRegistryKey(), "Software\\Quarvelco\\Olva");
  // The range the about box states starts at the firmware the transfer carries and leaves a
  // newer one in place: the program's sources say so, whatever a build tree once cached.
  EXPECT_EQ(info.FirmWareMin,
            std::to_string(CurrentFirmwareMajor) + "." + std::to_string(CurrentFirmwareMinor));
  EXPECT_EQ(info.FirmWareMax, "");
  EXPECT_EQ(info.PromotionLevel, "Released");
  // The compiler's version bytes of the unit's configuration.
  TProgramVersion version;
  ASSERT_TRUE(GetProgramVersion(version));
  EXPECT_EQ(std::vector<int>({version.Major, version.Minor, version.Release, version.Build}),
            std::vector<int>({0, 1, 0, 7}));
  TSplashScreenForm splash;
  EXPECT_EQ(splash.VersionLabel->text().toStdString(), "Version 0.1.0");
  EXPECT_EQ(splash.windowTitle().toStdString(), "OLVA");
  SetProgramVersionStrings({});
}

TEST(TStartup, SplashScreenClosesOnlyOnceItsTimeIsUpOrItIsClicked) {
  SetProgramVersionStrings({{"FileVersion", "3.2.0.230"}});
  QPointer<TSplashScreenForm> splash = new TSplashScreenForm;
  EXPECT_EQ(splash->VersionLabel->text().toStdString(), "Version 3.2.0");
  EXPECT_EQ(splash->size(), splash->SplashImage->pixmap().size());
  EXPECT_EQ(splash->SplashTimer->interval(), SplashInterval);
  splash->show();
  EXPECT_FALSE(splash->FormCloseQuery());
  EXPECT_FALSE(splash->close());
  EXPECT_TRUE(splash->isVisible());

  QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(splash->VersionLabel, &click);
  EXPECT_TRUE(splash->FormCloseQuery());
  EXPECT_TRUE(splash->close());
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(splash.isNull());
  SetProgramVersionStrings({});
}

TEST_F(TStartupTest, WithoutAGatewayTheProgramSaysSoAndEnds) {
  TCommandLine commandLine({"/nosplash", "/qaldo=qaldo.invalid"});
  SetScreenCursor(crHourGlass);  // as the libraries' start leaves it
  EXPECT_EQ(OlvaMainBlock(), 1);
  EXPECT_FALSE(TagIsConnected());
  EXPECT_EQ(Shown, std::vector<std::string>{
                       "Unable to connect to Qaldo located at \"qaldo.invalid\", application will "
                       "exit."});
  EXPECT_EQ(OlvaMainForm(), nullptr);
  EXPECT_EQ(UnhandledExceptionManager()->RegistryKey, "\\Software\\Quarvelco\\Olva");
  EXPECT_EQ(UnhandledExceptionManager()->ApplicationName, "OLVA");
  // Failures without a number of their own have their error from the program's start.
  EXPECT_NE(ErrorManager()->FindError(UnexpectedFailureError, false), nullptr);
  for (QWidget* window : QApplication::topLevelWidgets())
    EXPECT_EQ(qobject_cast<TSplashScreenForm*>(window), nullptr);
}

TEST(TStartup, BusModelTimersTickInsideTheMessageLoop) {
  TZarnTimerPump pump;
  TZarnTimer timer(20);
  QEventLoop loop;
  int ticks = 0;
  timer.OnTimer = [&](TZarnTimer*) {
    if (++ticks == 2) loop.quit();
  };
  timer.SetEnabled(true);
  QTimer::singleShot(10000, &loop, [&] { loop.exit(1); });
  EXPECT_EQ(loop.exec(), 0);
  EXPECT_EQ(ticks, 2);
}
