#include "keshgui/QtMessagePump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <atomic>
#include <mutex>

#include "keshgui/ReportingApplication.h"
#include "platform/Messages.h"

struct TPumpState {
  std::mutex Lock;
  // The GUI-thread object the wake-ups are queued to; cleared when the pump goes, under
  // Lock, so that a post racing with the shutdown never queues to a dead object.
  QObject* Target = nullptr;
  // One wake-up queued at a time: a burst of posts is drained by one pass.
  std::atomic<bool> Queued{false};
};

namespace {

// Called from any thread.
void QueueDrain(const std::shared_ptr<TPumpState>& state) {
  if (state->Queued.exchange(true)) return;
  std::lock_guard<std::mutex> g(state->Lock);
  if (!state->Target) return;
  std::weak_ptr<TPumpState> weak = state;
  QMetaObject::invokeMethod(
      state->Target,
      [weak] {
        RunReporting([&] {
          // Cleared first: a message posted while the queue drains queues the next pass.
          if (auto s = weak.lock()) s->Queued = false;
          // A message whose handler fails is told; those queued after it are still delivered.
          while (plat::PendingMessageCount() > 0) RunReporting(plat::ProcessMessages);
        });
      },
      Qt::QueuedConnection);
}

}  // namespace

TQtMessagePump::TQtMessagePump() : State(std::make_shared<TPumpState>()) {
  State->Target = new QObject;
  std::weak_ptr<TPumpState> weak = State;
  plat::SetPostHook([weak] {
    if (auto state = weak.lock()) QueueDrain(state);
  });
  // Messages posted before the pump existed.
  if (plat::PendingMessageCount() > 0) QueueDrain(State);
  // A blocking gateway or serial call keeps the windows painting and the timers running; a
  // click waits for the call's end, so that nothing the user starts nests inside it.
  plat::SetWaitPump([] {
    QCoreApplication* application = QCoreApplication::instance();
    if (application && QThread::currentThread() == application->thread())
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  });
}

TQtMessagePump::~TQtMessagePump() {
  plat::SetWaitPump(nullptr);
  plat::SetPostHook(nullptr);
  QObject* target;
  {
    std::lock_guard<std::mutex> g(State->Lock);
    target = State->Target;
    State->Target = nullptr;
  }
  delete target;
}
