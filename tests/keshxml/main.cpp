#include <gtest/gtest.h>

#include "kel_common/Kel_TBaseObject.h"
#include "keshxml/Kel_TKeshStudio.h"
#include "vantex/Kel_TGuiController.h"
#include "vantex/Kel_TVantex.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  InitialiseKelTBaseObject();
  InitialiseVantex();
  InitialiseGuiController();
  InitialiseKeshStudio();
  int rc = RUN_ALL_TESTS();
  FinaliseKeshStudio();
  FinaliseGuiController();
  FinaliseVantex();
  FinaliseKelTBaseObject();
  return rc;
}
