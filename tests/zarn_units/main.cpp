// The unit catalogue stands on the bus model: the suite starts the modules below it and then
// the catalogue, in the program's order, and ends them in reverse.
#include <gtest/gtest.h>

#include "BusModelModules.h"
#include "installation/units/ZarnUnits.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  StartBusModelModules();
  InitialiseZarnUnits();
  int rc = RUN_ALL_TESTS();
  FinaliseZarnUnits();
  EndBusModelModules();
  return rc;
}
