// Runs the bus model's timers inside Qt's event loop: whenever the loop is about to wait, a
// timer of Qt's is set for the model's next tick, so that the loop never waits past it.
#pragma once

#include <QObject>
#include <QTimer>

class TZarnTimerPump : public QObject {
  Q_OBJECT
 public:
  // Create in the GUI thread once the application object exists.
  explicit TZarnTimerPump(QObject* parent = nullptr);

 private:
  void Arm();
  QTimer Timer;
};
