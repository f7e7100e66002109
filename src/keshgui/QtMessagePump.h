// Delivers plat's posted messages inside Qt's event loop: every post wakes the loop, which
// then drains the queue in the GUI thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

class QObject;
class QWidget;
struct TPumpState;

// The one pump of work that runs in the GUI thread and waits (a gateway command waiting for its
// reply, a form disabling itself, a scan showing its progress): the windows paint and posted
// messages run, and nothing the installer did not start in the work's own form starts inside
// it. Input that reaches any other window meanwhile is refused, never kept for later (a click
// replayed after the work would land on whatever the work left under it), and so is the tick
// of a timer outside that form: a timer skips its ticks while work runs. Only the work's own
// form (its wait or progress form with its Cancel, or the form the work named for its length)
// takes input and ticks.
void PumpDuringWork(QWidget* inputForm = nullptr);

// Names the form whose run is the work, for the scope (a run of units with its "Stop"): every
// pump inside the work that names no form of its own takes that form's input, and a call put
// off for after work waits for the scope's end, through any question asked between its waits.
class TWorkForm {
 public:
  explicit TWorkForm(QWidget* form);
  ~TWorkForm();
  TWorkForm(const TWorkForm&) = delete;
  TWorkForm& operator=(const TWorkForm&) = delete;
};

// Runs the call in the GUI thread once no work runs and no question is open: a refresh posted
// from inside an action, or arriving while one waits, rebuilds nothing under it and runs after
// it has ended. A call for an open question's own dialog runs in its loop. Nothing runs once
// the context has gone.
void AfterWork(QObject* context, std::function<void()> call);
// As AfterWork, on the application, once no look (kel_common/Kel_Look.h) stands either: what
// the installer reads then belongs to no action still under way.
void AfterWorkAndLooks(std::function<void()> call);

// Whether a view step reads the gateway (or may: it starts an action of the gateway's). Only
// such a step waits while the program holds its steps; one that only sorts, counts or lists
// what the program holds runs once the work is over, gateway or none.
enum class TStepNeeds { View, Gateway };

// The one road of a step that a view's signal starts (a list's selection, a tree's current item,
// rows added or removed). The signal is the installer's when it comes from a click or a key; Qt
// emits it inside a work wait too (a scan removed the selected row, a reload refilled the list),
// where the step would rebuild a menu or the toolbar, or read the gateway, in the middle of that
// work. There it runs once the work is over (and, if it needs the gateway, the program's hold
// has lifted), once however often the signal came meanwhile, and reads the view as it stands
// then; not at all once the step or its context has gone.
class TViewStep {
 public:
  // `whileHeld`: what a step that needs the gateway does when it comes due while the program
  // holds it, before it waits for the release: the view made to agree with what the installer
  // sees, without the gateway (none: nothing).
  TViewStep(QObject* context, std::function<void()> step, TStepNeeds needs,
            std::function<void()> whileHeld = {});
  TViewStep(const TViewStep&) = delete;
  TViewStep& operator=(const TViewStep&) = delete;
  // At once outside a work wait and in the own dialog of a question asked inside one; after
  // the work otherwise.
  void operator()();
  // After the current action, wherever the signal came from (rows a handler is still adding).
  void Later();
  // A step no installer asked for (the model told of a change): at once outside a work wait
  // unless the program holds it, after the work (and the hold) otherwise.
  void Unasked();
  // The step put off is no longer wanted (what it would read has been replaced): it does not
  // run unless the signal comes again.
  void Drop();

 private:
  bool Held() const;

  QObject* Context;
  std::function<void()> Step;
  TStepNeeds Needs;
  std::function<void()> WhileHeld;
  // Set while the step waits for the work's end; the call put off holds it weakly.
  std::shared_ptr<bool> Pending = std::make_shared<bool>(false);
};

// Runs a step of the program: a step put off until after work, or an action the installer
// started once it has begun. What it selects or makes current in a view on its way is its own
// doing, not the installer's input, and goes as a step nobody asked for (TViewStep::Unasked):
// while the program holds such steps it never finds a lost gateway again. A question the step
// asks or a run it starts takes the installer's input: what he selects there is his own.
void RunAsProgramStep(const std::function<void()>& step);

// What a program holds its put-off steps that need the gateway for, beyond the work: the
// installation program while its gateway is known lost, where a step that no installer started
// would only tell the loss again. True: such a step due to run now waits for the release.
// Empty: none is held.
void SetViewStepHold(std::function<bool()> held);
// The hold has lifted (the gateway is found): the steps it kept run after the current action,
// each once, reading the view as it then stands.
void ReleaseViewSteps();

// True while work waits (a gateway command, a busy loop, a scan's form pumping): what runs now
// runs in the middle of that work, put there by the loop, not by the installer.
bool InsideWorkWait();
// True as well while a modal question or dialog, or a run's form, waits for the installer:
// what runs now runs under it.
bool InsideWaitOrQuestion();

// The places that rebuild a menu, a list's rows or a toolbar say so first. Inside a work wait the
// rebuild was started by a posted call or message that runs in the middle of the work, under
// whatever the installer has open (a menu, the rows of a scan): the hook is told, and the test
// suites fail the test; the program goes on. Rebuilds outside any wait are the program's steps.
void CheckRebuild(const char* what);
// Empty: nobody is told. `waitingFor` names the wait the rebuild ran in (a gateway command's
// text), so that a report says where it happened.
using TRebuildInWaitHook = std::function<void(const char* what, const std::string& waitingFor)>;
// Answers the hook it replaces.
TRebuildInWaitHook SetRebuildInWaitHook(TRebuildInWaitHook hook);

// Held while a modal question runs its own loop, inside work or not: the dialog takes its input
// as always, work it starts pumps under the rule again, and the other windows' timers and calls
// put off for after work wait for its answer, as they wait for work. A timer of no window (the
// model's, saving what the dialog set) ticks on, unless work or a run asked the question.
class TModalInput {
 public:
  explicit TModalInput(QWidget* dialog);
  ~TModalInput();
  TModalInput(const TModalInput&) = delete;
  TModalInput& operator=(const TModalInput&) = delete;

 private:
  std::unique_ptr<QObject> Gate;
};

// Whether a timer of no window (the model's) skips its ticks now: while work waits, and in a
// question that work or a run asked. A pump of such a timer arms nothing meanwhile: a tick due
// at once and refused would come round again on every pass of the loop.
bool WindowlessTicksHeld();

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
