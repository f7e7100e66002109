/*
 * Every path here goes through DeliverReportingExceptions, which hands an exception to the hook
 * and answers false, so nothing thrown inside a delivery unwinds into the caller.
 */
#include "keshgui/ReportingApplication.h"

#include "kel_common/Kel_Preferences.h"
#include "kel_common/Kel_UnhandledExceptionManager.h"
#include "keshgui/InstallerAction.h"

bool TReportingApplication::notify(QObject* receiver, QEvent* event) {
  return DeliverReportingExceptions([&] {
    const TEventDelivery delivery(receiver, event);
    return QApplication::notify(receiver, event);
  });
}

bool DeliverReportingExceptions(const std::function<bool()>& deliver) {
  try {
    return deliver();
  } catch (...) {
    ExceptionHook().HandleException(std::current_exception());
    return false;
  }
}

void RunReporting(const std::function<void()>& handler) {
  DeliverReportingExceptions([&] {
    handler();
    return true;
  });
}

int RunMainBlock(const std::function<int()>& block) {
  // Stays 1 when the block throws, because the assignment below is then never reached; a block
  // that returns 0 overwrites it.
  int exitCode = 1;
  DeliverReportingExceptions([&] {
    exitCode = block();
    return true;
  });
  // The program's windows have gone: what they could not save is told now.
  TellUnsavedSettings();
  return exitCode;
}
