// The shell suite runs under a QApplication (offscreen) with the modules below the shell
// started in their start-up order, over a key store of its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>

#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Log.h"
#include "kel_common/Kel_Preferences.h"
#include "kel_common/Kel_TBaseObject.h"
#include "keshgui/KeshGui.h"
#include "keshxml/Kel_TKeshAttribute.h"
#include "keshxml/Kel_TKeshStudio.h"
#include "shell/Kel_DialogMessages.h"
#include "shell/Kel_TApplicationManager.h"
#include "shell/Kel_TKel.h"
#include "shell/Kel_TKelToolbox.h"
#include "vantex/Kel_TGuiController.h"
#include "vantex/Kel_TVantex.h"

int main(int argc, char** argv) {
  char tmpl[] = "/tmp/shell_tests_XXXXXX";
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
  InitialiseVantex();
  InitialiseGuiController();
  InitialiseKeshAttributeKinds();
  InitialiseKeshStudio();
  InitialiseKeshGui();
  InitialiseKelToolbox();
  InitialiseKelApplication();
  InitialiseDialogMessages();
  // As the module of the tag API does.
  Kel()->Manager = New<TApplicationManager>();
  int rc = RUN_ALL_TESTS();
  FinaliseDialogMessages();
  FinaliseKelApplication();
  FinaliseKelToolbox();
  FinaliseKeshGui();
  FinaliseKeshStudio();
  FinaliseKeshAttributeKinds();
  FinaliseGuiController();
  FinaliseVantex();
  FinaliseKelPreferences();
  FinaliseKelDialogs();
  FinaliseKelLog();
  FinaliseKelTBaseObject();

  std::filesystem::remove_all(dir);
  return rc;
}
