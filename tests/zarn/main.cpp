// The bus model stands on the framework and the gateway client: the suite starts their modules
// and then the model's own, in the program's order, and ends them in reverse.
#include <gtest/gtest.h>

#include "BusModelModules.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  StartBusModelModules();
  int rc = RUN_ALL_TESTS();
  EndBusModelModules();
  return rc;
}
