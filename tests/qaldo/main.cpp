// The gateway client's objects are framework objects: the suite starts the modules under them
// in the program's order, the numbered errors before the attribute kinds. Each fixture starts
// the gateway client itself.
#include <gtest/gtest.h>

#include "kel_common/Kel_Dialogs.h"
#include "keshxml/Kel_TKeshAttribute.h"
#include "keshxml/Kel_TKeshStudio.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  InitialiseKelDialogs();
  InitialiseKeshAttributeKinds();
  InitialiseKeshStudio();
  int rc = RUN_ALL_TESTS();
  FinaliseKeshStudio();
  FinaliseKeshAttributeKinds();
  FinaliseKelDialogs();
  return rc;
}
