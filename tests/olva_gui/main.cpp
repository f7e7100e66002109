// The application's pages run under a QApplication (offscreen) with the modules started as
// the program starts them, over a key store of their own.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>

#include "olva/gui/OlvaModules.h"
#include "platform/Signals.h"

int main(int argc, char** argv) {
  plat::IgnoreFileSizeSignal();
  char tmpl[] = "/tmp/olva_gui_tests_XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  setenv("OLVA_KEYSTORE_DIR", dir.c_str(), 1);
  // Listing the tests at build time runs without the suite's environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);

  QApplication app(argc, argv);
  QApplication::setApplicationName("Olva");
  ::testing::InitGoogleTest(&argc, argv);
  int rc = 0;
  {
    TOlvaModules modules;
    rc = RUN_ALL_TESTS();
  }
  std::filesystem::remove_all(dir);
  return rc;
}
