#include "keshgui/QtMessagePump.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "keshgui/InstallerAction.h"
#include "keshgui/ReportingApplication.h"
#include "keshgui/WindowTarget.h"
#include "kel_common/Kel_Look.h"
#include "platform/Messages.h"
#include "platform/WaitingCall.h"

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

// What runs in the GUI thread, innermost last: work that pumps while it waits (refusing input
// but to its own form), a run that named its form for its whole length, and a question running
// its modal loop (its dialog takes its input and its ticks).
enum class TLevelKind { Work, Run, Question };

struct TLevel {
  TLevelKind Kind;
  QPointer<QWidget> Form;
};

std::vector<TLevel>& Levels() {
  static std::vector<TLevel> levels;
  return levels;
}

// The innermost level that stands: a run or a question whose form has gone stands for nothing.
const TLevel* InnermostLevel(bool withRuns) {
  const std::vector<TLevel>& levels = Levels();
  for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
    if (level->Kind == TLevelKind::Run && !withRuns) continue;
    if (level->Kind == TLevelKind::Work || level->Form) return &*level;
  }
  return nullptr;
}

bool Inside(const QObject* object, const QWidget* form) {
  for (; object; object = object->parent())
    if (object == form) return true;
  return false;
}

// Whether the innermost level is a question whose dialog holds the object.
bool InQuestionOf(const QObject* object) {
  const TLevel* level = InnermostLevel(true);
  return level && level->Kind == TLevelKind::Question && Inside(object, level->Form);
}

// A put-off call runs when nothing runs that it would land in the middle of: no work waits and
// no run goes on, and an open question takes only its own dialog's steps (a choice made in it);
// the rest waits for its answer.
bool CallMayRun(const QObject* context) { return !InnermostLevel(true) || InQuestionOf(context); }

// Calls that arrived while they could not run, for when they can.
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
          if (!CallMayRun(guard))
            HeldCalls().push_back({guard, std::move(call)});
          else
            call();
        });
      },
      Qt::QueuedConnection);
}

// When a level ends, the held calls that may run now are queued again rather than run here: the
// handler that pumped, ran or asked has not ended yet. The others stay held, in their order.
void ReleaseHeldCalls() {
  std::vector<THeldCall> held;
  held.swap(HeldCalls());
  for (THeldCall& call : held) {
    if (!call.Context) continue;
    if (CallMayRun(call.Context))
      QueueAfterWork(call.Context, std::move(call.Call));
    else
      HeldCalls().push_back(std::move(call));
  }
}

class TLevelScope {
 public:
  TLevelScope(TLevelKind kind, QWidget* form) { Levels().push_back({kind, form}); }
  ~TLevelScope() {
    Levels().pop_back();
    ReleaseHeldCalls();
  }
  TLevelScope(const TLevelScope&) = delete;
  TLevelScope& operator=(const TLevelScope&) = delete;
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

// Whether the question was asked in the middle of work or of a run.
bool AskedInWork(const TLevel* question) {
  for (const TLevel& level : Levels()) {
    if (&level == question) return false;
    if (level.Kind == TLevelKind::Work || (level.Kind == TLevelKind::Run && level.Form))
      return true;
  }
  return false;
}

bool RefusesInput(QObject* receiver, QEvent* event) {
  const bool timer = IsProgramTimer(receiver, event);
  if (!(timer || IsUserInput(event->type()) || IsCloseBox(event))) return false;
  const TLevel* level = InnermostLevel(false);
  if (!level || qobject_cast<QWindow*>(receiver)) return false;
  // A question takes input as a modal window does; of the program's timers only its own tick,
  // the others skip their ticks until it has been answered.
  if (level->Kind == TLevelKind::Question && !timer) return false;
  QWidget* widget = InputWidget(receiver);
  // A timer of no window starts no other window's step: the model's (a level saved a moment
  // after the dialog's button set it) or Qt's own (a file dialog's list sorted). It ticks in a
  // question the installer opened, and waits with the question that work or a run asked.
  if (level->Kind == TLevelKind::Question && !widget && qobject_cast<QTimer*>(receiver))
    return AskedInWork(level);
  QWidget* form = level->Form;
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

bool WindowlessTicksHeld() {
  const TLevel* level = InnermostLevel(false);
  return level && (level->Kind == TLevelKind::Work || AskedInWork(level));
}

namespace {

// One pass of work's pump. `deliverPosted`: the pass of a blocking call's wait, which delivers
// the program's posted messages inside the work's level too, so that nothing they start (a
// window's step, a call put off, a question) runs as if no work waited.
void PumpWork(QWidget* inputForm, bool deliverPosted) {
  QCoreApplication* application = QCoreApplication::instance();
  if (!application || QThread::currentThread() != application->thread()) {
    if (deliverPosted) plat::ProcessMessages();
    return;
  }
  // Without a form of its own the work takes that of the run it is part of; work a question's
  // answer started takes no input of the run around the question.
  QWidget* form = inputForm;
  if (!form)
    for (auto level = Levels().rbegin(); level != Levels().rend(); ++level)
      if (level->Kind != TLevelKind::Work) {
        if (level->Kind == TLevelKind::Run) form = level->Form;
        break;
      }
  TLevelScope level(TLevelKind::Work, form);
  TInputGate gate;
  if (deliverPosted) plat::ProcessMessages();
  // All input is taken from the window system and judged by the gate: what is not the work's
  // own is dropped now, not held for after.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace

void PumpDuringWork(QWidget* inputForm) { PumpWork(inputForm, false); }

plat::HWND RegisterWindowTarget(QObject* window, plat::TMessageHandler handler) {
  return plat::RegisterTarget(
      [window = QPointer<QObject>(window), handler = std::move(handler)](const plat::TMessage& m) {
        if (!window) return;
        if (CallMayRun(window)) return handler(m);
        AfterWork(window, [handler, m] { handler(m); });
      });
}

namespace {

TRebuildInWaitHook& RebuildInWaitHook() {
  static TRebuildInWaitHook hook;
  return hook;
}

}  // namespace

bool InsideWorkWait() {
  if (plat::InsideWait()) return true;
  for (const TLevel& level : Levels())
    if (level.Kind == TLevelKind::Work) return true;
  return false;
}

bool InsideWaitOrQuestion() { return plat::InsideWait() || !Levels().empty(); }

void CheckRebuild(const char* what) {
  if (!InsideWorkWait()) return;
  const TRebuildInWaitHook& hook = RebuildInWaitHook();
  if (!hook) return;
  const std::string waitingFor = plat::WaitingFor();
  hook(what, waitingFor.empty() ? "work pumping the loop (a form's busy wait)" : waitingFor);
}

namespace {

std::function<bool()>& ViewStepHold() {
  static std::function<bool()> held;
  return held;
}

bool Holding() {
  const std::function<bool()>& held = ViewStepHold();
  return held && held();
}

std::vector<THeldCall>& HeldViewSteps() {
  static std::vector<THeldCall> steps;
  return steps;
}

// An event being delivered: whether it carries the installer's input, at which depth of the
// levels it came, and the action of his it belongs to (0: none, as a bare modifier key).
struct TDelivery {
  bool Input;
  size_t Depth;
  uint64_t Action;
};

std::vector<TDelivery>& Deliveries() {
  static std::vector<TDelivery> deliveries;
  return deliveries;
}

// Each action, of the installer or a program step outside every event, has a number of its own.
uint64_t NewActionId() {
  static uint64_t serial = 0;
  return ++serial;
}

// The program step run outside every event, while it runs: the action it is, and whether it has
// made its try.
struct TOutsideAction {
  uint64_t Id;
  bool Tried;
};

std::optional<TOutsideAction>& OutsideAction() {
  static std::optional<TOutsideAction> action;
  return action;
}

// The depth of the levels at which each program step now running began, innermost last.
std::vector<size_t>& ProgramStepDepths() {
  static std::vector<size_t> depths;
  return depths;
}

// Whether a view's signal now is a program step's doing: one runs, and no question or run that
// it opened (whose form takes the installer's input) stands above it. Work it waits on takes
// no input of the installer's but its Cancel.
bool ProgramStepSignal() {
  const std::vector<size_t>& depths = ProgramStepDepths();
  if (depths.empty()) return false;
  const std::vector<TLevel>& levels = Levels();
  for (size_t i = depths.back(); i < levels.size(); ++i)
    if (levels[i].Kind != TLevelKind::Work && levels[i].Form) return false;
  return true;
}

// After the work; a step that needs the gateway is kept instead while the program holds such
// steps, the view made to agree meanwhile.
void RunViewStepAfterWork(QObject* context, TStepNeeds needs, std::function<void()> whileHeld,
                          std::function<void()> run) {
  AfterWork(context, [guard = QPointer<QObject>(context), needs, whileHeld = std::move(whileHeld),
                      run = std::move(run)]() mutable {
    RunAsProgramStep([&] {
      if (needs == TStepNeeds::Gateway && Holding()) {
        // Kept first: a view that fails to agree must not lose the step for good.
        HeldViewSteps().push_back({guard, std::move(run)});
        if (whileHeld) whileHeld();
      } else {
        run();
      }
    });
  });
}

}  // namespace

void RunAsProgramStep(const std::function<void()>& step) {
  struct TDepth {
    // A step run outside every event (a test driving the window by calls) is an action of its
    // own, as the installer's would be.
    const bool Outside = Deliveries().empty() && ProgramStepDepths().empty();
    TDepth() {
      ProgramStepDepths().push_back(Levels().size());
      if (Outside) OutsideAction() = TOutsideAction{NewActionId(), false};
    }
    ~TDepth() {
      ProgramStepDepths().pop_back();
      if (Outside) OutsideAction().reset();
    }
  } depth;
  step();
}

namespace {

// An action of the installer: the depth of the levels at which its press came, the key whose
// press began it (its auto-repeats are the same press held), and whether it has made its try.
struct TInstallerAction {
  uint64_t Id;
  size_t Depth;
  int Key;
  bool Tried;
};

std::vector<TInstallerAction>& InstallerActions() {
  static std::vector<TInstallerAction> actions;
  return actions;
}

// The key press last offered to the shortcuts, and the action it belongs to: its own press comes
// next with the same key and time unless a shortcut took it, and the shortcut it triggers is
// delivered right after the offer.
struct TKeyOffered {
  int Key = -1;
  quint64 Timestamp = 0;
  uint64_t Action = 0;
};

TKeyOffered& KeyOffered() {
  static TKeyOffered key;
  return key;
}

// The action now going on at this depth of the levels, the actions of questions and runs that
// have gone left behind.
TInstallerAction* ActionAt(size_t depth) {
  std::vector<TInstallerAction>& actions = InstallerActions();
  while (!actions.empty() && actions.back().Depth > Levels().size()) actions.pop_back();
  return !actions.empty() && actions.back().Depth == depth ? &actions.back() : nullptr;
}

uint64_t BeginAction(size_t depth, int key) {
  std::vector<TInstallerAction>& actions = InstallerActions();
  while (!actions.empty() && actions.back().Depth >= depth) actions.pop_back();
  actions.push_back({NewActionId(), depth, key, false});
  return actions.back().Id;
}

uint64_t ContinueAction(size_t depth) {
  const TInstallerAction* action = ActionAt(depth);
  return action ? action->Id : 0;
}

// A key that only changes what the next key or click means.
bool IsModifierKey(int key) {
  switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch: return true;
    default: return false;
  }
}

// A key press begins an action; a held key's repeats are that press still, and a modifier alone
// is no action at all.
// The last key let go, and when. X tells a held key as a release and a press at one time, and Qt
// marks the press a repeat only when it has already come as Qt reads the release: the rest of
// them would each begin an action of their own.
struct TKeyReleased {
  int Key = -1;
  quint64 Timestamp = 0;
};

TKeyReleased& KeyReleased() {
  static TKeyReleased key;
  return key;
}

bool IsHeldKeyPress(const QKeyEvent* key) {
  const TKeyReleased& released = KeyReleased();
  return key->isAutoRepeat() || (key->timestamp() != 0 && released.Key == key->key() &&
                                 released.Timestamp == key->timestamp());
}

uint64_t KeyPressAction(const QKeyEvent* key, size_t depth) {
  if (IsModifierKey(key->key())) return 0;
  if (!IsHeldKeyPress(key)) return BeginAction(depth, key->key());
  const TInstallerAction* held = ActionAt(depth);
  return held && held->Key == key->key() ? held->Id : 0;
}

// A widget's timer that acts for the installer a moment later: a button clicked by its mnemonic
// shows itself pressed first, a button held down repeats its click.
bool IsHeldButtonTimer(const QObject* receiver, const QEvent* event) {
  const auto* button =
      event->type() == QEvent::Timer ? qobject_cast<const QAbstractButton*>(receiver) : nullptr;
  return button && button->isDown();
}

// What carries the installer's input: his input itself, the close box, and a held button's
// timer.
bool CarriesInput(const QObject* receiver, const QEvent* event) {
  return IsUserInput(event->type()) || IsCloseBox(event) || IsHeldButtonTimer(receiver, event);
}

// The action an event of the installer's input belongs to, told from the event itself: a press
// (a key, a button, a touch), a wheel's turn, a drop and the close box begin one; the rest of a
// gesture (the release, a double-click's second half, the context menu and the shortcut a press
// makes, a drag) goes on with the action of its depth, if any.
uint64_t ActionOfInput(const QEvent* event, size_t depth) {
  switch (event->type()) {
    case QEvent::ShortcutOverride: {
      const auto* key = static_cast<const QKeyEvent*>(event);
      KeyOffered() = {key->key(), key->timestamp(), KeyPressAction(key, depth)};
      return KeyOffered().Action;
    }
    case QEvent::KeyPress: {
      const auto* key = static_cast<const QKeyEvent*>(event);
      const TKeyOffered offered = std::exchange(KeyOffered(), TKeyOffered{});
      if (offered.Key == key->key() && offered.Timestamp == key->timestamp()) return offered.Action;
      return KeyPressAction(key, depth);
    }
    case QEvent::Shortcut: return KeyOffered().Action;
    case QEvent::KeyRelease: {
      const auto* key = static_cast<const QKeyEvent*>(event);
      if (IsModifierKey(key->key())) return 0;
      KeyReleased() = {key->key(), key->timestamp()};
      return ContinueAction(depth);
    }
    case QEvent::MouseButtonPress:
      // The second press of a double-click is Qt's first half of it.
      if (static_cast<const QMouseEvent*>(event)->flags() & Qt::MouseEventCreatedDoubleClick)
        return ContinueAction(depth);
      return BeginAction(depth, -1);
    case QEvent::MouseMove:
      // A pointer that only passes over a window does nothing of the installer's.
      return static_cast<const QMouseEvent*>(event)->buttons() != Qt::NoButton
                 ? ContinueAction(depth)
                 : 0;
    case QEvent::Wheel:
      switch (static_cast<const QWheelEvent*>(event)->phase()) {
        case Qt::ScrollUpdate:
        case Qt::ScrollEnd:
        case Qt::ScrollMomentum: return ContinueAction(depth);
        default: return BeginAction(depth, -1);
      }
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::Close: return BeginAction(depth, -1);
    default: return ContinueAction(depth);
  }
}

}  // namespace

TEventDelivery::TEventDelivery(const QObject* receiver, const QEvent* event) {
  const size_t depth = Levels().size();
  std::vector<TDelivery>& deliveries = Deliveries();
  // What the input's handler sends on the spot is part of it: the window hands the input on to
  // its widget, a click moves the focus. A wait or a question that it opens is a level deeper.
  if (!deliveries.empty() && deliveries.back().Input && deliveries.back().Depth == depth) {
    deliveries.push_back(deliveries.back());
    return;
  }
  const bool input = CarriesInput(receiver, event);
  deliveries.push_back({input, depth, input ? ActionOfInput(event, depth) : 0});
}

TEventDelivery::~TEventDelivery() { Deliveries().pop_back(); }

bool TakeActionsTry() {
  const std::vector<TDelivery>& deliveries = Deliveries();
  if (deliveries.empty()) {
    std::optional<TOutsideAction>& outside = OutsideAction();
    return !outside || !std::exchange(outside->Tried, true);
  }
  const uint64_t id = deliveries.back().Action;
  if (!id) return false;
  for (TInstallerAction& action : InstallerActions())
    if (action.Id == id) return !std::exchange(action.Tried, true);
  return false;
}

uint64_t CurrentInstallerAction() {
  const std::vector<TDelivery>& deliveries = Deliveries();
  if (!deliveries.empty()) return deliveries.back().Action;
  const std::optional<TOutsideAction>& outside = OutsideAction();
  return outside ? outside->Id : NewActionId();
}

std::vector<uint64_t> ActionsUnderWay() {
  const std::vector<TDelivery>& deliveries = Deliveries();
  const std::optional<TOutsideAction>& outside = OutsideAction();
  if (deliveries.empty()) return outside ? std::vector<uint64_t>{outside->Id} : std::vector<uint64_t>{};
  const uint64_t id = deliveries.back().Action;
  if (!id) return {};
  // The actions at lower depths opened the questions and runs the one now running began in, and
  // a program step outside every event opened them all.
  std::vector<uint64_t> chain;
  if (outside) chain.push_back(outside->Id);
  for (const TInstallerAction& action : InstallerActions()) {
    chain.push_back(action.Id);
    if (action.Id == id) return chain;
  }
  return {};
}

void SetViewStepHold(std::function<bool()> held) { ViewStepHold() = std::move(held); }

void ReleaseViewSteps() {
  std::vector<THeldCall> held;
  held.swap(HeldViewSteps());
  for (THeldCall& step : held)
    if (step.Context)
      RunViewStepAfterWork(step.Context, TStepNeeds::Gateway, {}, std::move(step.Call));
}

TViewStep::TViewStep(QObject* context, std::function<void()> step, TStepNeeds needs,
                     std::function<void()> whileHeld)
    : Context(context), Step(std::move(step)), Needs(needs), WhileHeld(std::move(whileHeld)) {}

bool TViewStep::Held() const { return Needs == TStepNeeds::Gateway && Holding(); }

void TViewStep::operator()() {
  // The installer's own step runs at once, even with one put off still to come (that one reads
  // the view as it then stands): outside any wait, and in a question's own dialog, which takes
  // his input inside one (a double-click that answers it reads what the step set). Once begun
  // it is the program's step.
  if (InQuestionOf(Context)) return RunAsProgramStep(Step);
  // A signal a step of the program raised (the twin row that a unit selected in the bus's list
  // selects in the main list, a row a put-off step selects, the rows an action added) is the
  // program's, not the installer's: like any step nobody asked for it waits while the program
  // holds such steps, so that only the installer's own input finds a lost gateway again.
  if (ProgramStepSignal()) return Unasked();
  if (!InsideWorkWait()) return RunAsProgramStep(Step);
  Later();
}

void TViewStep::Unasked() {
  if (InsideWorkWait() || Held()) return Later();
  RunAsProgramStep(Step);
}

void TViewStep::Drop() {
  // What was put off holds the old mark weakly: it finds it gone.
  Pending = std::make_shared<bool>(false);
}

void TViewStep::Later() {
  const std::weak_ptr<bool> pending = Pending;
  std::function<void()> whileHeld;
  if (WhileHeld)
    whileHeld = [this, pending] {
      if (pending.lock()) WhileHeld();
    };
  if (*Pending) {
    // The step is due already, and may be held: the view is made to agree with this signal too.
    if (whileHeld)
      AfterWork(Context, [whileHeld = std::move(whileHeld)] {
        if (Holding()) RunAsProgramStep(whileHeld);
      });
    return;
  }
  *Pending = true;
  RunViewStepAfterWork(Context, Needs, std::move(whileHeld), [this, pending] {
    const std::shared_ptr<bool> alive = pending.lock();
    if (!alive) return;
    *alive = false;
    Step();
  });
}

TRebuildInWaitHook SetRebuildInWaitHook(TRebuildInWaitHook hook) {
  return std::exchange(RebuildInWaitHook(), std::move(hook));
}

TWorkForm::TWorkForm(QWidget* form) { Levels().push_back({TLevelKind::Run, form}); }

TWorkForm::~TWorkForm() {
  Levels().pop_back();
  ReleaseHeldCalls();
}

void AfterWork(QObject* context, std::function<void()> call) {
  if (context) QueueAfterWork(context, std::move(call));
}

void AfterWorkAndLooks(std::function<void()> call) {
  AfterWork(QCoreApplication::instance(), [call = std::move(call)]() mutable {
    if (TLook::Standing())
      AfterWorkAndLooks(std::move(call));
    else
      call();
  });
}

TModalInput::TModalInput(QWidget* dialog) {
  Levels().push_back({TLevelKind::Question, dialog});
  Gate = std::make_unique<TInputGate>();
}

TModalInput::~TModalInput() {
  Gate.reset();
  Levels().pop_back();
  ReleaseHeldCalls();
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
  plat::SetWaitPump([] { PumpWork(nullptr, true); });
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
