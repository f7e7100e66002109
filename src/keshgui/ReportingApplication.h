// The program's QApplication: an exception that escapes an event handler reaches the
// exception hook (a crash report or a numbered error) instead of ending the program, and
// the event counts as not handled.
#pragma once

#include <QApplication>
#include <functional>

class TReportingApplication : public QApplication {
 public:
  TReportingApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override;
};

// Runs the delivery of one event; an exception it raises goes to the exception hook, and
// the answer is then false.
bool DeliverReportingExceptions(const std::function<bool()>& deliver);

// Runs a program's main block and answers its exit code. An exception that escapes the block
// is shown as the exception hook shows it (its numbered error, or a crash report) and the
// answer is then 1: the program ends as a program ends, every library finalised, instead of
// through std::terminate and an abort.
int RunMainBlock(const std::function<int()>& block);
