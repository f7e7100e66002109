// The tag API stands on the bus model and the gateway client: the suite starts their modules
// in the program's order, the tag API's last, and ends them in reverse. The combo boxes run
// under a QApplication (offscreen).
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "installation/entity/ZarnModel.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_TBaseObject.h"
#include "keshxml/Kel_TKeshAttribute.h"
#include "keshxml/Kel_TKeshStudio.h"
#include "qaldo/TLanguageTag.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "shell/Kel_TKel.h"
#include "tagfacade/gui/TagApiModule.h"
#include "vantex/Kel_TGuiController.h"
#include "vantex/Kel_TVantex.h"

int main(int argc, char** argv) {
  // Listing the tests at build time runs without the suite's environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  InitialiseKelTBaseObject();
  InitialiseKelDialogs();
  InitialiseVantex();
  InitialiseGuiController();
  InitialiseKeshAttributeKinds();
  InitialiseKeshStudio();
  InitialiseQaldoCommunicator();
  InitialiseQaldoAgentFactory();
  InitialiseLbxLabels();
  InitialiseZarnModel();
  InitialiseKelApplication();
  InitialiseTagApiModule();
  int rc = RUN_ALL_TESTS();
  FinaliseTagApiModule();
  FinaliseKelApplication();
  FinaliseZarnModel();
  FinaliseLbxLabels();
  FinaliseQaldoAgentFactory();
  FinaliseQaldoCommunicator();
  FinaliseKeshStudio();
  FinaliseKeshAttributeKinds();
  FinaliseGuiController();
  FinaliseVantex();
  FinaliseKelDialogs();
  FinaliseKelTBaseObject();
  return rc;
}
