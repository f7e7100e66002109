/*
 * Follows messages on the bus from posting to completion and passes each stage on to the
 * debugger's window. The constructor sets the two bus hooks: MessagePosted adds an entry to Logs
 * and calls OnPending, and MessageCompleted takes the entry out again and calls OnCompleted. An
 * entry must therefore stay in Logs as long as its message is in delivery, which ClearLogs
 * respects. The command at the end keeps a single debugger for the process and ties it to the
 * window that holds the action.
 */
#include "keshgui/Kel_TVantexDebugger.h"

#include <QAction>
#include <QEvent>
#include <QWidget>
#include <algorithm>

#include "keshgui/Kel_TVantexDebuggerForm.h"
#include "kel_common/Kel_Exception.h"
#include "vantex/Kel_TVantex.h"
#include "keshgui/ReportingApplication.h"

TMessageLog::TMessageLog(TVantexDebugger* debugger) : Debugger(debugger) {
  KEL_ASSERT(debugger, "Cannot use nil VantexDebugger");
}

TVantexDebugger::TVantexDebugger(bool show) {
  if (TVantex* bus = Vantex()) {
    bus->OnMessageCompleted = [this](TMessage* m, TMessageResultList* r, long double ms) {
      MessageCompleted(m, r, ms);
    };
    bus->OnMessagePosted = [this](TMessage* m, TMessageResultList* r) { MessagePosted(m, r); };
  }
  if (show) ShowWindow();
}

TVantexDebugger::~TVantexDebugger() {
  if (TVantex* bus = Vantex()) {
    // The hooks capture this debugger, so they must not outlive it.
    bus->OnMessageCompleted = nullptr;
    bus->OnMessagePosted = nullptr;
  }
  // The window goes before the entries, as OnPending gives out bare pointers to them.
  FWindow.reset();
  Logs.clear();
}

void TVantexDebugger::ShowWindow() {
  if (!FWindow) FWindow = std::make_unique<TVantexDebuggerForm>(this);
  FWindow->show();
}

void TVantexDebugger::MessagePosted(TMessage* message, TMessageResultList* results) {
  ReceivedCount = kel::CheckedAdd(ReceivedCount, 1);
  TOwned<TMessageLog> entry(New<TMessageLog>(this));
  entry->PostedAt = std::chrono::system_clock::now();
  entry->Message = message;
  // Taken before the entry moves into Logs, which leaves the local owner empty. The entry is in
  // the list before OnPending runs, so a completion can already find it.
  TMessageLog* posted = entry.get();
  Logs.push_back(std::move(entry));
  if (OnPending) OnPending(posted, results);
}

void TVantexDebugger::MessageCompleted(TMessage* message, TMessageResultList* results,
                                       long double elapsedMs) {
  auto found = Logs.end();
  // There is no break, so the last match wins: with entries of the same value at positions 0 and
  // 2, the one at 2 completes first, as fits a post made during another's delivery.
  for (auto it = Logs.begin(); it != Logs.end(); ++it)
    if ((*it)->Message->Value == message->Value) found = it;
  KEL_ASSERT(found != Logs.end(),
             "Error in Debugger: Vantex unstable, save all data and restart application. [Can not "
             "find log]");
  // The entry leaves Logs before OnCompleted is called and is freed when this method returns, so a
  // handler must not keep the pointer.
  TOwned<TMessageLog> entry = std::move(*found);
  Logs.erase(found);
  entry->ElapsedMs = elapsedMs;
  // Without results the entry keeps its initial false and counts as not successful.
  if (results) entry->Success = results->AllHandled();
  if (OnCompleted) OnCompleted(entry.get());
}

void TVantexDebugger::ClearLogs(const std::vector<const TMessageLog*>& held) {
  const auto inDelivery = [&held](const TOwned<TMessageLog>& entry) {
    if (std::find(held.begin(), held.end(), entry.get()) != held.end()) return true;
    // Without a bus or a stack, only the held entries are kept.
    TMessageStack* stack = Vantex() ? Vantex()->MessageStack() : nullptr;
    for (int i = 0; stack && i < stack->Count(); ++i)
      if (stack->Item(i) == entry->Message) return true;
    return false;
  };
  Logs.erase(std::remove_if(Logs.begin(), Logs.end(),
                            [&](const TOwned<TMessageLog>& e) { return !inDelivery(e); }),
             Logs.end());
}

namespace {
// One debugger for the process, as the bus has one pair of hooks.
TVantexDebugger* TheCommandDebugger = nullptr;

void FreeCommandDebugger() { FreeAndNil(TheCommandDebugger); }

// A visible window keeps the message loop running, and the debugger's declines to close: it
// goes when the window that holds the command closes (is hidden, not minimised).
class TDebuggerCommandWindowWatch : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    return DeliverReportingExceptions([&]() -> bool {
      // Qt also sends a hide event when the window is minimised, but isVisible stays true then.
      if (event->type() == QEvent::Hide && !static_cast<QWidget*>(watched)->isVisible())
        FreeCommandDebugger();
      return false;
    });
  }
};
}  // namespace

TVantexDebugger* CommandVantexDebugger() { return TheCommandDebugger; }

QAction* AddVantexDebuggerCommand(QWidget* mainWindow) {
  auto* action = new QAction("Vantex Debugger", mainWindow);
  action->setObjectName("aVantexDebugger");
  action->setShortcut(QKeySequence("Ctrl+Alt+Shift+V"));
  action->setShortcutContext(Qt::WindowShortcut);
  // The same command opens and closes: the pointer is null again after freeing, so the next
  // trigger makes a new debugger.
  QObject::connect(action, &QAction::triggered, Reporting([] {
                     if (TheCommandDebugger)
                       FreeCommandDebugger();
                     else
                       TheCommandDebugger = New<TVantexDebugger>(true);
                   }));
  // The watch belongs to the action and the action to the window, so neither needs freeing here.
  mainWindow->installEventFilter(new TDebuggerCommandWindowWatch(action));
  QObject::connect(mainWindow, &QObject::destroyed, Reporting([] { FreeCommandDebugger(); }));
  mainWindow->addAction(action);
  return action;
}
