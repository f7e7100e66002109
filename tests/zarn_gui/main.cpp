// The installation GUI suite runs over a program folder of its own: the folder holds the
// pictures drawn for the build, and what a test writes there (the list view's Columns.ini)
// stays with the test's process.
#include <stdlib.h>

#include <filesystem>

#include "installation/gui/ZarnGuiLibrary.h"
#include "platform/Environment.h"
#include "support/QtSuiteMain.h"
#include "support/TempFolder.h"

int main(int argc, char** argv) {
  TTempFolder program("zarn-gui-program");
  std::filesystem::create_directory_symlink(plat::ProgramFolder() + "/Images",
                                            program.Path + "/Images");
  setenv("OLVA_HOME", program.Path.c_str(), 1);
  return RunQtSuite<TZarnGuiLibrary>(argc, argv);
}
