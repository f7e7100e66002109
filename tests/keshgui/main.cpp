// The GUI suite runs under a QApplication (offscreen) with the common modules and the
// object-model framework started in their start-up order, over a key store of its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>

#include "keshgui/KeshGui.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Log.h"
#include "kel_common/Kel_Preferences.h"
#include "kel_common/Kel_TBaseObject.h"
#include "keshxml/Kel_TKeshAttribute.h"
#include "keshxml/Kel_TKeshExpressionScanner.h"
#include "keshxml/Kel_TKeshStudio.h"
#include "vantex/Kel_TGuiController.h"

int main(int argc, char** argv) {
  char tmpl[] = "/tmp/keshgui_tests_XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  setenv("OLVA_KEYSTORE_DIR", dir.c_str(), 1);
  // Listing the tests at build time runs without the suite's environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);

  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  InitialiseKelTBaseObject();
  InitialiseKelLog();
  InitialiseKelDialogs();
  InitialiseKelPreferences();
  InitialiseGuiController();
  InitialiseKeshAttributeKinds();
  InitialiseKeshExpressions();
  InitialiseKeshStudio();
  InitialiseKeshGui();
  int rc = RUN_ALL_TESTS();
  FinaliseKeshGui();
  FinaliseKeshStudio();
  FinaliseKeshExpressions();
  FinaliseKeshAttributeKinds();
  FinaliseGuiController();
  FinaliseKelPreferences();
  FinaliseKelDialogs();
  FinaliseKelLog();
  FinaliseKelTBaseObject();

  std::filesystem::remove_all(dir);
  return rc;
}
