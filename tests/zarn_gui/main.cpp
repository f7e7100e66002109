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

// The leak checker of this compiler reads the dynamic thread-local blocks of the picture
// plugins through a stale table and crashes at exit, after every test passed; without its
// hook on those blocks it scans the threads as usual.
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
