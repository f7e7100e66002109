#include <gtest/gtest.h>

#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Preferences.h"
#include "kel_common/Kel_TBaseObject.h"
#include "keshxml/Kel_TKeshAttribute.h"
#include "keshxml/Kel_TKeshStudio.h"
#include "olva/model/Kel_FirmwareDomain.h"
#include "vantex/Kel_TGuiController.h"
#include "platform/Signals.h"
#include "vantex/Kel_TVantex.h"

int main(int argc, char** argv) {
  plat::IgnoreFileSizeSignal();
  ::testing::InitGoogleTest(&argc, argv);
  InitialiseKelTBaseObject();
  InitialiseKelDialogs();
  InitialiseKelPreferences();
  InitialiseVantex();
  InitialiseGuiController();
  InitialiseKeshAttributeKinds();
  InitialiseKeshStudio();
  InitialiseFirmwareDomain();
  int rc = RUN_ALL_TESTS();
  FinaliseFirmwareDomain();
  FinaliseKeshStudio();
  FinaliseKeshAttributeKinds();
  FinaliseGuiController();
  FinaliseVantex();
  FinaliseKelPreferences();
  FinaliseKelDialogs();
  FinaliseKelTBaseObject();
  return rc;
}
