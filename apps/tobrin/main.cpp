// The browser program: every module starts, the main block runs, and the modules end in the
// reverse order.
#include <QApplication>

#include "installation/gui/TobrinModules.h"
#include "installation/gui/TobrinStartup.h"
#include "keshgui/ReportingApplication.h"
#include "platform/Environment.h"

int main(int argc, char** argv) {
  plat::SetCommandLine(argc, argv);
  TReportingApplication application(argc, argv);
  QApplication::setApplicationName(TobrinTitle);
  TTobrinModules modules;
  return TobrinMainBlock();
}
