// The program: its library starts with every library below it, the main block runs, and they
// end in the reverse order.
#include <QApplication>

#include "keshgui/ReportingApplication.h"
#include "olva/gui/OlvaGuiLibrary.h"
#include "olva/gui/OlvaStartup.h"
#include "platform/Environment.h"

int main(int argc, char** argv) {
  plat::StartProgram(argc, argv);
  TReportingApplication application(argc, argv);
  QApplication::setApplicationName(OlvaTitle);
  StateProgramVersion();

  TOlvaGuiLibrary library;
  return OlvaMainBlock();
}
