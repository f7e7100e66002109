// The browser program: the installation GUI starts with every library below it, the main
// block runs, and they end in the reverse order.
#include <QApplication>

#include "installation/gui/ZarnGuiLibrary.h"
#include "installation/gui/TobrinStartup.h"
#include "kel_common/Kel_Files.h"
#include "keshgui/ReportingApplication.h"
#include "platform/Environment.h"

int main(int argc, char** argv) {
  plat::StartProgram(argc, argv);
  TReportingApplication application(argc, argv);
  QApplication::setApplicationName(TobrinTitle);
  SetFixedFileVersion(plat::ExecutablePath(), {TOBRIN_VERSION_MAJOR, TOBRIN_VERSION_MINOR,
                                               TOBRIN_VERSION_RELEASE, TOBRIN_BUILD, 0});
  TZarnGuiLibrary library;
  return TobrinMainBlock();
}
