#include <gtest/gtest.h>

#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_TBaseObject.h"
#include "keshxml/Kel_TKeshAttribute.h"
#include "keshxml/Kel_TKeshExpressionScanner.h"
#include "keshxml/Kel_TKeshStudio.h"
#include "vantex/Kel_TGuiController.h"
#include "platform/Signals.h"
#include "vantex/Kel_TVantex.h"

int main(int argc, char** argv) {
  plat::IgnoreFileSizeSignal();
  ::testing::InitGoogleTest(&argc, argv);
  InitialiseKelTBaseObject();
  InitialiseKelDialogs();
  InitialiseVantex();
  InitialiseGuiController();
  InitialiseKeshAttributeKinds();
  InitialiseKeshExpressions();
  InitialiseKeshStudio();
  int rc = RUN_ALL_TESTS();
  FinaliseKeshStudio();
  FinaliseKeshExpressions();
  FinaliseKeshAttributeKinds();
  FinaliseGuiController();
  FinaliseVantex();
  FinaliseKelDialogs();
  FinaliseKelTBaseObject();
  return rc;
}
