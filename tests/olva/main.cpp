#include <gtest/gtest.h>

#include "kel_common/Kel_Dialogs.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  InitialiseKelDialogs();
  int rc = RUN_ALL_TESTS();
  FinaliseKelDialogs();
  return rc;
}
