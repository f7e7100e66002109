// The program: its library starts with every library below it, the main block runs, and they
// end in the reverse order.
#include <QApplication>

#include "keshgui/ReportingApplication.h"
#include "olva/gui/OlvaGuiLibrary.h"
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

  TOlvaGuiLibrary library;
  return OlvaMainBlock();
}
