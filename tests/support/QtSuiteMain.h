// The main of a suite whose library draws: RunSuite inside one application object, offscreen
// unless the environment names another platform.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <exception>
#include <functional>
#include <typeinfo>

#include "keshgui/QtMessagePump.h"
#include "support/SuiteMain.h"

// An exception that reaches the application has unwound through Qt's frames, which free
// nothing on the way: the test during which a handler let one through fails.
class TSuiteApplication : public QApplication {
 public:
  TSuiteApplication(int& argc, char** argv) : QApplication(argc, argv) {}

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "An exception of class " << typeid(e).name()
                    << " reached QApplication::notify: " << e.what();
    } catch (...) {
      ADD_FAILURE() << "An exception reached QApplication::notify";
    }
    return false;
  }
};

template <class Library>
int RunQtSuite(int argc, char** argv, const char* applicationName = nullptr,
               const std::function<void()>& started = nullptr) {
  // Listing the tests at build time runs without the suite's environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  TSuiteApplication application(argc, argv);
  if (applicationName) QApplication::setApplicationName(applicationName);
  // A menu, a list's rows or a toolbar rebuilt by a call that ran inside a work wait.
  SetRebuildInWaitHook(
      [](const char* what) { ADD_FAILURE() << what << " was rebuilt inside a work wait"; });
  return RunSuite<Library>(argc, argv, started);
}
