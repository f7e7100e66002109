// The main of a suite whose library draws: RunSuite inside one application object, offscreen
// unless the environment names another platform.
#pragma once

#include <execinfo.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QMetaEnum>
#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "keshgui/InstallerAction.h"
#include "keshgui/QtMessagePump.h"
#include "support/SuiteMain.h"

// An exception that reaches the application has unwound through Qt's frames, which free
// nothing on the way: the test during which a handler let one through fails.
// It also keeps the events being delivered, outermost first, so that a report of something run
// inside a wait names the event that ran it.
class TSuiteApplication : public QApplication {
 public:
  TSuiteApplication(int& argc, char** argv) : QApplication(argc, argv) {}

  struct TDelivery {
    const char* ReceiverClass;
    QString ReceiverName;
    QEvent::Type Type;
  };
  static std::vector<TDelivery>& Deliveries() {
    static std::vector<TDelivery> deliveries;
    return deliveries;
  }

  bool notify(QObject* receiver, QEvent* event) override {
    Deliveries().push_back(
        {receiver->metaObject()->className(), receiver->objectName(), event->type()});
    struct TDelivered {
      ~TDelivered() { Deliveries().pop_back(); }
    } delivered;
    // As the programs' application marks it: the installer's actions are told by their events.
    const TEventDelivery delivery(receiver, event);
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

// The calls that led here, named from the executable's own symbols (the suites are linked at
// fixed addresses); frames of shared libraries are left out.
inline std::string SuiteBacktrace() {
  void* frames[64];
  const int count = backtrace(frames, 64);
  // Named here: in the command's shell /proc/self would be the shell's.
  char executable[4096] = {};
  if (readlink("/proc/self/exe", executable, sizeof executable - 1) <= 0) return {};
  std::string command = std::string("addr2line -C -f -p -e '") + executable + "'";
  for (int i = 1; i < count; ++i) {
    char address[32];
    snprintf(address, sizeof address, " %p", frames[i]);
    command += address;
  }
  std::string calls;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char line[1024];
    while (fgets(line, sizeof line, pipe))
      if (line[0] != '?') calls += std::string("  ") + line;
    pclose(pipe);
  }
  return calls;
}

inline std::string DeliveriesText() {
  std::string text;
  for (const TSuiteApplication::TDelivery& delivery : TSuiteApplication::Deliveries()) {
    const char* type = QMetaEnum::fromType<QEvent::Type>().valueToKey(delivery.Type);
    text += std::string("  ") + (type ? type : "an event") + " to " + delivery.ReceiverClass +
            " '" + delivery.ReceiverName.toStdString() + "'\n";
  }
  return text;
}

template <class Library>
int RunQtSuite(int argc, char** argv, const char* applicationName = nullptr,
               const std::function<void()>& started = nullptr) {
  // Listing the tests at build time runs without the suite's environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  TSuiteApplication application(argc, argv);
  if (applicationName) QApplication::setApplicationName(applicationName);
  // A menu, a list's rows or a toolbar rebuilt by a call that ran inside a work wait.
  SetRebuildInWaitHook([](const char* what, const std::string& waitingFor) {
    ADD_FAILURE() << what << " was rebuilt inside the wait for " << waitingFor
                  << "\nwhile delivering, outermost first:\n"
                  << DeliveriesText() << "from:\n"
                  << SuiteBacktrace();
  });
  return RunSuite<Library>(argc, argv, started);
}
