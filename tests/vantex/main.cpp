#include <gtest/gtest.h>

#include "kel_common/Kel_TBaseObject.h"
#include "vantex/Kel_TGuiController.h"
#include "vantex/Kel_TVantex.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  InitialiseKelTBaseObject();
  InitialiseVantex();
  InitialiseGuiController();
  int rc = RUN_ALL_TESTS();
  FinaliseGuiController();
  FinaliseVantex();
  FinaliseKelTBaseObject();
  return rc;
}
