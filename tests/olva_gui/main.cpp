// The application's pages run under a QApplication (offscreen) with the modules started in
// the program's start-up order, over a key store of their own.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>

#include "keshgui/FileDialogs.h"
#include "keshgui/KeshGui.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Log.h"
#include "kel_common/Kel_Preferences.h"
#include "kel_common/Kel_TBaseObject.h"
#include "kel_common/Kel_UnhandledExceptionManager.h"
#include "keshxml/Kel_TKeshAttribute.h"
#include "keshxml/Kel_TKeshExpressionScanner.h"
#include "keshxml/Kel_TKeshStudio.h"
#include "olva/gui/TAudioEditForm.h"
#include "olva/gui/TCustomWordsForm.h"
#include "olva/gui/TDeviceEditorForm.h"
#include "olva/gui/TEditorPageRegistry.h"
#include "olva/gui/TStartUpForm.h"
#include "olva/gui/TFirmwareSecurityEventForm.h"
#include "olva/gui/TInstallerEditForm.h"
#include "olva/gui/TMessageForm.h"
#include "olva/gui/TModeEditForm.h"
#include "olva/gui/TNotificationEditForm.h"
#include "olva/gui/TOperationEditForm.h"
#include "olva/gui/TProjectEditForm.h"
#include "olva/gui/TSecurityZoneEditorForm.h"
#include "olva/gui/TTelephonyEditForm.h"
#include "olva/gui/TUserEditorForm.h"
#include "olva/model/Kel_FirmwareDomain.h"
#include "olva/model/OlvaPreferences.h"
#include "olva/project/OlvaExceptions.h"
#include "installation/entity/ZarnModel.h"
#include "qaldo/TLanguageTag.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "vantex/Kel_TGuiController.h"
#include "vantex/Kel_TVantex.h"

int main(int argc, char** argv) {
  char tmpl[] = "/tmp/olva_gui_tests_XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  setenv("OLVA_KEYSTORE_DIR", dir.c_str(), 1);
  // Listing the tests at build time runs without the suite's environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);

  QApplication app(argc, argv);
  QApplication::setApplicationName("Olva");
  ::testing::InitGoogleTest(&argc, argv);
  InitialiseKelTBaseObject();
  InitialiseKelLog();
  InitialiseKelDialogs();
  InitialiseKelPreferences();
  InitialiseKelUnhandledExceptionManager();
  InitialiseVantex();
  InitialiseGuiController();
  InitialiseKeshAttributeKinds();
  InitialiseKeshExpressions();
  InitialiseKeshStudio();
  InitialiseKeshGui();
  InitialiseFileDialogs();
  // The gateway client and the bus model, which the start-up connects through.
  InitialiseQaldoCommunicator();
  InitialiseQaldoAgentFactory();
  InitialiseLbxLabels();
  InitialiseZarnModel();
  InitialiseOlvaPreferences();
  InitialiseFirmwareDomain();
  RegisterProjectFileMessages();
  InitialiseEditorPageRegistry();
  InitialiseStartUpForm();
  InitialiseDeviceEditorForm();
  InitialiseMessagePages();
  InitialiseUserEditorForm();
  InitialiseFirmwareSecurityEventForm();
  InitialiseSecurityZoneEditorForm();
  InitialiseInstallerEditForm();
  InitialiseProjectEditForm();
  InitialiseTelephonyEditForm();
  InitialiseAudioEditForm();
  InitialiseModeEditForm();
  InitialiseNotificationEditForm();
  InitialiseOperationEditForm();
  InitialiseCustomWordsForm();
  int rc = RUN_ALL_TESTS();
  FinaliseEditorPageRegistry();
  FinaliseFirmwareDomain();
  FinaliseOlvaPreferences();
  FinaliseZarnModel();
  FinaliseLbxLabels();
  FinaliseQaldoAgentFactory();
  FinaliseQaldoCommunicator();
  FinaliseFileDialogs();
  FinaliseKeshGui();
  FinaliseKeshStudio();
  FinaliseKeshExpressions();
  FinaliseKeshAttributeKinds();
  FinaliseGuiController();
  FinaliseVantex();
  FinaliseKelUnhandledExceptionManager();
  FinaliseKelPreferences();
  FinaliseKelDialogs();
  FinaliseKelLog();
  FinaliseKelTBaseObject();

  std::filesystem::remove_all(dir);
  return rc;
}
