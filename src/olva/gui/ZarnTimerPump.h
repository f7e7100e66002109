// Runs the bus model's timers inside Qt's event loop.
#pragma once

#include "keshgui/TimerPump.h"

class TZarnTimerPump : public TTimerPump {
  Q_OBJECT
 public:
  // Create in the GUI thread once the application object exists.
  explicit TZarnTimerPump(QObject* parent = nullptr);
};
