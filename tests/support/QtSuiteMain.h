// The main of a suite whose library draws: RunSuite inside one application object, offscreen
// unless the environment names another platform.
#pragma once

#include <stdlib.h>

#include <QApplication>

#include "support/SuiteMain.h"

template <class Library>
int RunQtSuite(int argc, char** argv, const char* applicationName = nullptr,
               const std::function<void()>& started = nullptr) {
  // Listing the tests at build time runs without the suite's environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  if (applicationName) QApplication::setApplicationName(applicationName);
  return RunSuite<Library>(argc, argv, started);
}
