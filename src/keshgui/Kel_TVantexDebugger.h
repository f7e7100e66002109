// A developer's tool on the message bus: records every posted message until its delivery
// completes, lets its window hold a message before delivery (to process, fail or cancel it)
// and traces each completed one with its outcome and duration.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "kel_common/Kel_Class.h"

class QAction;
class QWidget;
class TMessage;
class TMessageResultList;
class TVantexDebugger;
class TVantexDebuggerForm;

class TMessageLog : public TObject {
  KEL_CLASS(TMessageLog, TObject)
 public:
  // Raises the assertion "Cannot use nil VantexDebugger" without a debugger.
  explicit TMessageLog(TVantexDebugger* debugger);

  std::chrono::system_clock::time_point PostedAt;
  TMessage* Message = nullptr;  // not owned
  bool Success = false;
  long double ElapsedMs = 0;
  TVantexDebugger* Debugger;
};

class TVantexDebugger : public TObject {
  KEL_CLASS(TVantexDebugger, TObject)
 public:
  // Hooks itself into the bus; with show, opens its window at once.
  explicit TVantexDebugger(bool show = false);
  // Unhooks itself from the bus and closes its window.
  ~TVantexDebugger() override;
  TVantexDebugger(const TVantexDebugger&) = delete;
  TVantexDebugger& operator=(const TVantexDebugger&) = delete;

  // Messages in delivery, oldest first.
  std::vector<TOwned<TMessageLog>> Logs;
  int32_t ReceivedCount = 0;
  TVantexDebuggerForm* Window() const { return FWindow.get(); }

  // Set by the window.
  std::function<void(TMessageLog* Entry, TMessageResultList* Results)> OnPending;
  std::function<void(TMessageLog* Entry)> OnCompleted;

  void ShowWindow();
  void MessagePosted(TMessage* message, TMessageResultList* results);
  // The newest entry of the message's value completes; none is an assertion failure.
  void MessageCompleted(TMessage* message, TMessageResultList* results, long double elapsedMs);
  // Frees the log entries but those whose delivery is still to complete: the ones the window
  // holds and the messages on the bus's stack, whose completion would not find them.
  void ClearLogs(const std::vector<const TMessageLog*>& held);

 private:
  std::unique_ptr<TVantexDebuggerForm> FWindow;
};

// The main window's developer command: makes the debugger with its window, or frees it when
// it exists. Nothing in the programs posts on the bus, so the window stays empty there; the
// command has a shortcut (Ctrl+Alt+Shift+V) and no menu item, to keep it out of the
// installer's way. The debugger goes with the window that holds the command.
QAction* AddVantexDebuggerCommand(QWidget* mainWindow);
// The debugger the command made, or none.
TVantexDebugger* CommandVantexDebugger();
