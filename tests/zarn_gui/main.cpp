// The installation GUI suite starts the browser program's modules, in its order, inside one
// application object (offscreen), over a key store and a program folder of its own: the
// folder holds the pictures drawn for the build, and what a test writes there (the list
// view's Columns.ini) stays with the test's process.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>

#include "installation/gui/TobrinModules.h"
#include "platform/Environment.h"

// Leak checking at exit walks the dynamic thread-local blocks it saw handed out; with this C
// library a block of a Qt image plugin loaded on demand is recorded with a bogus range, and the
// checker itself crashes after the tests passed, depending on the memory layout of the build.
// Without that tracking, static thread-local storage and the stacks are still scanned.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

int main(int argc, char** argv) {
  char tmpl[] = "/tmp/zarn_gui_tests_XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  setenv("OLVA_KEYSTORE_DIR", dir.c_str(), 1);
  std::filesystem::create_directory(dir + "/program");
  std::filesystem::create_directory_symlink(plat::ProgramFolder() + "/Images", dir + "/program/Images");
  setenv("OLVA_HOME", (dir + "/program").c_str(), 1);
  // Listing the tests at build time runs without the suite's environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);

  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  int rc = 0;
  {
    TTobrinModules modules;
    rc = RUN_ALL_TESTS();
  }
  std::filesystem::remove_all(dir);
  return rc;
}
