// Delivers plat's posted messages inside Qt's event loop: every post wakes the loop, which
// then drains the queue in the GUI thread.
#pragma once

#include <memory>

class QWidget;
struct TPumpState;

// The one pump of work that runs in the GUI thread and waits (a gateway command waiting for its
// reply, a form disabling itself, a scan showing its progress): the windows paint, timers and
// posted messages run, and no user action starts inside the work. Input the window system holds
// back waits for the work's end; input that reaches another window meanwhile is refused. Only
// the work's own form (its wait or progress form, with its Cancel), when one is named, takes
// input.
void PumpDuringWork(QWidget* inputForm = nullptr);

// Held while a modal question runs its own loop, which may be asked inside work: the box takes
// its input as always, and work it starts pumps under the rule again.
class TModalInput {
 public:
  TModalInput();
  ~TModalInput();
  TModalInput(const TModalInput&) = delete;
  TModalInput& operator=(const TModalInput&) = delete;
};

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
