// The installation GUI suite starts the browser program's modules, in its order, inside one
// application object, and ends them in reverse.
#include <gtest/gtest.h>

#include <QApplication>

#include "installation/gui/TobrinModules.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  TTobrinModules modules;
  return RUN_ALL_TESTS();
}
