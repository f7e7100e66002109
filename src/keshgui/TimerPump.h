// Runs a model's own timers inside Qt's event loop: whenever the loop is about to wait, a timer
// of Qt's is set for the model's next tick, so that the loop never waits past it.
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <limits>

class TTimerPump : public QObject {
  Q_OBJECT
 public:
  // The model's answer to "how long until the next tick" when no timer of it runs.
  static constexpr uint32_t NothingDue = std::numeric_limits<uint32_t>::max();
  // nextDue answers the milliseconds until the model's next tick (0: due now); tick runs every
  // tick that is due. Create in the GUI thread once the application object exists.
  TTimerPump(std::function<uint32_t()> nextDue, std::function<void()> tick,
             QObject* parent = nullptr);

 private:
  void Arm();
  std::function<uint32_t()> NextDue;
  QTimer Timer;
};
