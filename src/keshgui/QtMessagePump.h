// Delivers plat's posted messages inside Qt's event loop: every post wakes the loop, which
// then drains the queue in the GUI thread.
#pragma once

#include <memory>

struct TPumpState;

class TQtMessagePump {
 public:
  // Create in the GUI thread once the application object exists.
  TQtMessagePump();
  ~TQtMessagePump();
  TQtMessagePump(const TQtMessagePump&) = delete;
  TQtMessagePump& operator=(const TQtMessagePump&) = delete;

 private:
  std::shared_ptr<TPumpState> State;
};
