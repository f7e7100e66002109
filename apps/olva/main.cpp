// The program: every module starts, the main block runs, and the modules end in the reverse
// order.
#include <QApplication>

#include "keshgui/ReportingApplication.h"
#include "olva/gui/OlvaModules.h"
#include "olva/gui/OlvaStartup.h"
#include "platform/Environment.h"
#include "platform/Signals.h"

int main(int argc, char** argv) {
  // A save over the file-size limit fails as an error instead of killing the program.
  plat::IgnoreFileSizeSignal();
  plat::SetCommandLine(argc, argv);
  TReportingApplication application(argc, argv);
  QApplication::setApplicationName(OlvaTitle);
  StateProgramVersion();

  TOlvaModules modules;
  return OlvaMainBlock();
}
