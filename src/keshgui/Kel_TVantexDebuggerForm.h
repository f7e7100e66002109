// The window of the bus debugger: the pending message, the trace of completed ones, the
// bus's message stack while paused, and the actions that hold, release, fail or cancel a
// message. It declines to close; it lives as long as its debugger. Its bounds are kept in
// the user hive.
#pragma once

#include <QMainWindow>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QListWidget;
class QPlainTextEdit;
class QLabel;
class TMessageLog;
class TMessageResultList;
class TVantexDebugger;

class TVantexDebuggerForm : public QMainWindow {
  Q_OBJECT
 public:
  // Raises an assertion failure without a debugger.
  explicit TVantexDebuggerForm(TVantexDebugger* debugger);
  ~TVantexDebuggerForm() override;

  QListWidget* lstStack;
  QPlainTextEdit* memTrace;
  QPlainTextEdit* memPending;
  QPlainTextEdit* memExclude;
  QLabel* lblExcludeHint;
  QAction* actClear;
  QAction* actPause;
  QAction* actProcessMessage;
  QAction* actFailMessage;
  QAction* actCancelMessage;
  QAction* actOutputPending;
  QAction* actOutputCompleted;
  QAction* actExcludeFilter;

  bool Paused() const;
  bool ExcludeFilterOn() const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Pending(TMessageLog* entry, TMessageResultList* results);
  void Completed(TMessageLog* entry);
  bool Excluded(const TMessageLog* entry) const;
  void RefreshStack();
  void SetMessageActions(bool enabled);
  void ReadBounds();
  void WriteBounds();

  TVantexDebugger* Debugger;
  bool Released = false;
  bool Failed = false;
  bool Cancelled = false;
  // Cleared when the window goes, so that a held message notices it was freed meanwhile.
  std::shared_ptr<bool> Alive = std::make_shared<bool>(true);
  // The entries this window holds before their delivery, innermost last.
  std::vector<const TMessageLog*> Held;
};

// The registry key of the debugger's preferences, and the text a pending or completed
// message shows as (the indentation and time included).
inline constexpr const char* VantexPreferencesKey = "Software\\Quarvelco\\Vantex\\Preferences";
std::string VantexPendingLine(const TMessageLog* entry, int indent);
std::string VantexCompletedLine(const TMessageLog* entry, int indent);
