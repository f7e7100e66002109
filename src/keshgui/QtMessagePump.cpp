#include "keshgui/QtMessagePump.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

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

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: return true;
    default: return false;
  }
}

// What the innermost pump or modal loop lets through: work pumps refuse input but to their own
// form; a modal question takes its own.
struct TInputLevel {
  bool Working;
  QPointer<QWidget> Form;
};

std::vector<TInputLevel>& InputLevels() {
  static std::vector<TInputLevel> levels;
  return levels;
}

// The forms named by running work, innermost last; a question asked inside work stands for
// none, so that work its answer starts takes no input of the work around it.
std::vector<QPointer<QWidget>>& WorkForms() {
  static std::vector<QPointer<QWidget>> forms;
  return forms;
}

// Work runs while a pump of it waits, and for the whole length of a run that named its form:
// a question the run asks between its waits is still inside the run.
bool WorkRuns() {
  for (const TInputLevel& level : InputLevels())
    if (level.Working) return true;
  for (const QPointer<QWidget>& form : WorkForms())
    if (form) return true;
  return false;
}

// Calls that arrived while work ran, for after it.
struct THeldCall {
  QPointer<QObject> Context;
  std::function<void()> Call;
};

std::vector<THeldCall>& HeldCalls() {
  static std::vector<THeldCall> calls;
  return calls;
}

void QueueAfterWork(QObject* context, std::function<void()> call) {
  QMetaObject::invokeMethod(
      context,
      [call = std::move(call), guard = QPointer<QObject>(context)]() mutable {
        RunReporting([&] {
          if (WorkRuns())
            HeldCalls().push_back({guard, std::move(call)});
          else
            call();
        });
      },
      Qt::QueuedConnection);
}

// Once the last work has ended, the calls held for after it are queued again rather than run
// here: the handler that pumped or ran has not ended yet.
void ReleaseHeldCalls() {
  if (WorkRuns()) return;
  std::vector<THeldCall> held;
  held.swap(HeldCalls());
  for (THeldCall& call : held)
    if (call.Context) QueueAfterWork(call.Context, std::move(call.Call));
}

class TInputLevelScope {
 public:
  TInputLevelScope(bool working, QWidget* form) { InputLevels().push_back({working, form}); }
  ~TInputLevelScope() {
    InputLevels().pop_back();
    ReleaseHeldCalls();
  }
  TInputLevelScope(const TInputLevelScope&) = delete;
  TInputLevelScope& operator=(const TInputLevelScope&) = delete;
};

// The widget an event is for: the receiver, or for a shortcut of an action or a shortcut object
// the widget that holds it. None for a window, which hands its input on to a widget that this
// gate sees in turn.
QWidget* InputWidget(QObject* receiver) {
  for (QObject* object = receiver; object; object = object->parent())
    if (object->isWidgetType()) return static_cast<QWidget*>(object);
  return nullptr;
}

// The close box is the installer's as much as a click: closing the main window or a unit's
// dialog inside a scan would free what the scan works on. The window system's close reaches
// the widget as a spontaneous event; the program's own close() does not.
bool IsCloseBox(const QEvent* event) {
  return event->type() == QEvent::Close && event->spontaneous();
}

// The program's own timers, whose ticks start actions; Qt's timers inside widgets (a layout
// put off, a cursor blinking) are not the installer's and run on.
bool IsProgramTimer(QObject* receiver, const QEvent* event) {
  return event->type() == QEvent::Timer &&
         (qobject_cast<QTimer*>(receiver) ||
          std::strcmp(receiver->metaObject()->className(), "QSingleShotTimer") == 0);
}

bool RefusesInput(QObject* receiver, QEvent* event) {
  if (InputLevels().empty() ||
      !(IsUserInput(event->type()) || IsCloseBox(event) || IsProgramTimer(receiver, event)))
    return false;
  const TInputLevel& level = InputLevels().back();
  if (!level.Working || qobject_cast<QWindow*>(receiver)) return false;
  QWidget* widget = InputWidget(receiver);
  QWidget* form = level.Form;
  if (widget && form && (widget == form || form->isAncestorOf(widget))) return false;
  // An accepted close event closes the window even when nobody handled it.
  if (IsCloseBox(event)) event->ignore();
  return true;
}

class TInputGate : public QObject {
 public:
  TInputGate() { QCoreApplication::instance()->installEventFilter(this); }
  ~TInputGate() override { QCoreApplication::instance()->removeEventFilter(this); }

  bool eventFilter(QObject* receiver, QEvent* event) override {
    return DeliverReportingExceptions([&] { return RefusesInput(receiver, event); });
  }
};

}  // namespace

void PumpDuringWork(QWidget* inputForm) {
  QCoreApplication* application = QCoreApplication::instance();
  if (!application || QThread::currentThread() != application->thread()) return;
  QWidget* form = inputForm ? inputForm : WorkForms().empty() ? nullptr : WorkForms().back().data();
  TInputLevelScope level(true, form);
  TInputGate gate;
  // All input is taken from the window system and judged by the gate: what is not the work's
  // own is dropped now, not held for after.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

TWorkForm::TWorkForm(QWidget* form) { WorkForms().push_back(form); }

TWorkForm::~TWorkForm() {
  WorkForms().pop_back();
  ReleaseHeldCalls();
}

void AfterWork(QObject* context, std::function<void()> call) {
  if (context) QueueAfterWork(context, std::move(call));
}

TModalInput::TModalInput() {
  InputLevels().push_back({false, nullptr});
  WorkForms().push_back(nullptr);
}

TModalInput::~TModalInput() {
  WorkForms().pop_back();
  InputLevels().pop_back();
}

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
  plat::SetWaitPump([] { PumpDuringWork(); });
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
