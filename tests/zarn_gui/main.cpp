// The installation GUI suite runs over a program folder of its own: the folder holds the
// pictures drawn for the build, and what a test writes there (the list view's Columns.ini)
// stays with the test's process.
#include <stdlib.h>

#include <filesystem>

#include "installation/gui/ZarnGuiLibrary.h"
#include "platform/Environment.h"
#include "support/QtSuiteMain.h"
#include "support/TempFolder.h"

// Leak checking at exit walks the dynamic thread-local blocks it saw handed out; with this C
// library a block of a Qt image plugin loaded on demand is recorded with a bogus range, and the
// checker itself crashes after the tests passed, depending on the memory layout of the build.
// Without that tracking, static thread-local storage and the stacks are still scanned.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

int main(int argc, char** argv) {
  TTempFolder program("zarn-gui-program");
  std::filesystem::create_directory_symlink(plat::ProgramFolder() + "/Images",
                                            program.Path + "/Images");
  setenv("OLVA_HOME", program.Path.c_str(), 1);
  return RunQtSuite<TZarnGuiLibrary>(argc, argv);
}
