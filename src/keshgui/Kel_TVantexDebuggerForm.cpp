/*
 * Shows the traffic of the message bus in a window and can hold a message before its delivery. The
 * constructor builds the controls and hooks Pending and Completed into the debugger, which calls
 * them with log entries. While Pause is checked, Pending runs a local event loop; the toolbar
 * actions run inside it and steer it through the flags Released, Failed and Cancelled. Since
 * events run during the wait, another message can arrive or the window can be destroyed, which is
 * why Held works as a stack and Alive is shared.
 */
#include "keshgui/Kel_TVantexDebuggerForm.h"

#include <fmt/format.h>

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRect>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <cinttypes>
#include <cstdio>
#include <ctime>

#include "keshgui/Kel_TVantexDebugger.h"
#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_Preferences.h"
#include "kel_common/Kel_Strings.h"
#include "vantex/Kel_TVantex.h"
#include "keshgui/QtText.h"
#include "keshgui/ReportingApplication.h"
#include "keshgui/WindowBounds.h"

namespace {

// "hh.nn.ss.zzz"
std::string TimeText(std::chrono::system_clock::time_point t) {
  const std::time_t secs = std::chrono::system_clock::to_time_t(t);
  // The remainder by 1000 keeps only the part below a second, so 1500042 ms since the epoch gives
  // 42, printed as 042.
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()) % 1000;
  std::tm local{};
  localtime_r(&secs, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%02d.%02d.%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(ms.count()));
  return text;
}

// The text is cut at 511 characters, so descriptions are appended outside it. Strings must come in
// as C strings, as the arguments go straight to snprintf.
std::string Format(const char* format, auto... args) {
  char text[512];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// Lines for the developer's debug-output channel.
void DebugOutput(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

int StackDepth() { return Vantex() ? Vantex()->MessageStack()->Count() : 0; }

QPlainTextEdit* Memo(const char* name, QWidget* parent, bool readOnly) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName(name);
  memo->setReadOnly(readOnly);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  return memo;
}

QGroupBox* Group(const char* caption, QWidget* content) {
  auto* box = new QGroupBox(caption);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(content);
  return box;
}

// The order is shared with the value arrays of ReadBounds and WriteBounds, so an entry moved here
// must move there too.
const struct {
  const char* Name;
  int Default;
} Bounds[] = {{"Left", 20}, {"Top", 20}, {"Width", 300}, {"Height", 200}};

}  // namespace

// The value is padded with zeros to six digits and the class name cut or padded to 25 characters,
// which keeps the columns aligned: value 42 shows as 000042.
std::string VantexPendingLine(const TMessageLog* entry, int indent) {
  TMessage* m = entry->Message;
  return std::string(indent, ' ') + TimeText(entry->PostedAt) + Format(" %6.6d", m->Value) +
         Format(" %-25.25s", m->ClassName().c_str()) + "  " + m->GetDescription();
}

std::string VantexCompletedLine(const TMessageLog* entry, int indent) {
  TMessage* m = entry->Message;
  // Cancellation is tested first, so a cancelled message shows as CANCELLED whatever its Success
  // says. The three texts have equal width to keep the columns.
  const char* outcome = m->Cancelled     ? " CANCELLED   "
                        : entry->Success ? " SUCCESS     "
                                         : " FAILED      ";
  return std::string(indent, ' ') + TimeText(entry->PostedAt) + Format(" %6.6d", m->Value) +
         Format(" [%6.6" PRIdPTR "]", reinterpret_cast<intptr_t>(m)) + outcome +
         Format(" %-25.25s", m->ClassName().c_str()) +
         fmt::format("  {:8.3f} ms", static_cast<double>(entry->ElapsedMs)) + "  " +
         m->GetDescription();
}

TVantexDebuggerForm::TVantexDebuggerForm(TVantexDebugger* debugger) : Debugger(debugger) {
  KEL_ASSERT(debugger, "Cannot create a Vantex Debugger Form without a Vantex Debugger");
  setObjectName("VantexDebuggerForm");
  setWindowTitle("Vantex Debugger");

  auto* tools = addToolBar("Actions");
  tools->setObjectName("ToolBar");
  auto action = [this, tools](const char* name, const char* caption, bool checkable) {
    QAction* a = tools->addAction(caption);
    a->setObjectName(name);
    a->setCheckable(checkable);
    return a;
  };
  actClear = action("actClear", "Cl&ear", false);
  actPause = action("actPause", "&Pause", true);
  actProcessMessage = action("actProcessMessage", "&Process Message", false);
  actFailMessage = action("actFailMessage", "&Fail Message", false);
  actCancelMessage = action("actCancelMessage", "&Cancel Message", false);
  actOutputPending = action("actOutputPending", "Pending to Debug &Output", true);
  actOutputCompleted = action("actOutputCompleted", "Completed to Debug O&utput", true);
  actExcludeFilter = action("actExcludeFilter", "Enable Exclude Filter", true);
  SetMessageActions(false);

  auto* client = new QSplitter(Qt::Vertical, this);
  lstStack = new QListWidget();
  lstStack->setObjectName("lstStack");
  memTrace = Memo("memTrace", nullptr, true);
  memPending = Memo("memPending", nullptr, true);
  memExclude = Memo("memExclude", nullptr, false);
  lblExcludeHint = new QLabel(
      "Class names of the messages not to pause on or trace, one per line, for example "
      "TStringMessage");
  lblExcludeHint->setObjectName("lblExcludeHint");
  lblExcludeHint->setWordWrap(true);
  auto* exclude = new QWidget();
  auto* excludeRow = new QHBoxLayout(exclude);
  excludeRow->setContentsMargins(0, 0, 0, 0);
  excludeRow->addWidget(Group("Exclude from Trace", memExclude), 1);
  excludeRow->addWidget(lblExcludeHint, 1);
  client->addWidget(Group("Message Stack", lstStack));
  client->addWidget(Group("Message Trace", memTrace));
  client->addWidget(Group("Pending Message", memPending));
  client->addWidget(exclude);
  setCentralWidget(client);
  statusBar()->setObjectName("StatusBar");
  lstStack->addItem("Select pause to view stack");
  // The stored bounds hold even when they are smaller than the controls would like.
  layout()->setSizeConstraint(QLayout::SetNoConstraint);

  connect(actClear, &QAction::triggered, this, Reporting([this] {
            memTrace->clear();
            // Clear can be pressed while Pending waits, and Pending still uses its entry
            // afterwards, so the held entries are named to the debugger.
            Debugger->ClearLogs(Held);
          }));
  // At once, not a view step: the bus debugger lists its own stack of messages, read from the
  // bus, never from the gateway or the model.
  connect(actPause, &QAction::toggled, this, Reporting([this] { RefreshStack(); }));
  connect(actProcessMessage, &QAction::triggered, this, Reporting([this] { Released = true; }));
  // Failing also releases: the flag alone would not end the wait, and Pending acts on it only
  // after the loop.
  connect(actFailMessage, &QAction::triggered, this, Reporting([this] {
            Failed = true;
            Released = true;
          }));
  connect(actCancelMessage, &QAction::triggered, this, Reporting([this] {
            Cancelled = true;
            Released = true;
          }));

  Debugger->OnPending = [this](TMessageLog* e, TMessageResultList* r) { Pending(e, r); };
  Debugger->OnCompleted = [this](TMessageLog* e) { Completed(e); };
  ReadBounds();
}

TVantexDebuggerForm::~TVantexDebuggerForm() {
  *Alive = false;
  // The hooks capture this window, so they go before it does; the debugger must still exist at
  // this point.
  Debugger->OnPending = nullptr;
  Debugger->OnCompleted = nullptr;
  SaveSettings([this] { WriteBounds(); });
}

bool TVantexDebuggerForm::Paused() const { return actPause->isChecked(); }
bool TVantexDebuggerForm::ExcludeFilterOn() const { return actExcludeFilter->isChecked(); }

void TVantexDebuggerForm::closeEvent(QCloseEvent* event) {
  RunReporting([&] { event->ignore(); });
}

bool TVantexDebuggerForm::Excluded(const TMessageLog* entry) const {
  if (!ExcludeFilterOn()) return false;
  // The list is read afresh on each call, so edits count from the next message. A line must equal
  // the class name exactly, case and spaces included.
  const QStringList names = memExclude->toPlainText().split('\n');
  return names.contains(Q(entry->Message->ClassName()));
}

void TVantexDebuggerForm::RefreshStack() {
  lstStack->clear();
  if (!Paused()) {
    lstStack->addItem("Select pause to view stack");
    return;
  }
  if (!Vantex()) return;
  TMessageStack* stack = Vantex()->MessageStack();
  for (int i = 0; i < stack->Count(); ++i) {
    TMessage* m = stack->Item(i);
    lstStack->addItem(Q(Format(" %6.6d", m->Value) + Format(" %-25.25s", m->ClassName().c_str())));
  }
}

void TVantexDebuggerForm::SetMessageActions(bool enabled) {
  actProcessMessage->setEnabled(enabled);
  actFailMessage->setEnabled(enabled);
  actCancelMessage->setEnabled(enabled);
}

void TVantexDebuggerForm::Pending(TMessageLog* entry, TMessageResultList* results) {
  const bool excluded = Excluded(entry);
  if (!excluded) {
    const std::string line = VantexPendingLine(entry, StackDepth());
    memPending->setPlainText(Q(line));
    if (actOutputPending->isChecked()) DebugOutput("Vantex (Pending)  : " + line);
  }
  statusBar()->showMessage(QString::number(Debugger->ReceivedCount) +
                           " Messages Received since Application Start");
  if (excluded) return;
  if (Paused()) RefreshStack();

  // Cleared before the actions are enabled, so that a choice made for an earlier message does not
  // release this one at once.
  Released = Failed = Cancelled = false;
  SetMessageActions(true);
  // A copy of the pointer on the stack outlives the window, whose own member is gone once it is
  // destroyed.
  const std::shared_ptr<bool> alive = Alive;
  // The wait can let another message in, whose Pending call nests inside this one and pops its own
  // entry first.
  Held.push_back(entry);
  // The wait ends when an action releases the message, when Pause is switched off, or when the
  // window is destroyed. Alive is tested first because the other two read members. Without Pause
  // the body never runs and the message passes at once.
  while (*alive && Paused() && !Released)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  // With the window gone, no member may be touched, not even Held.
  if (!*alive) return;
  Held.pop_back();
  if (Failed && results) results->Add(New<TMessageResult>());
  if (Cancelled) entry->Message->Cancelled = true;
  SetMessageActions(false);
  Released = false;
}

void TVantexDebuggerForm::Completed(TMessageLog* entry) {
  if (!Excluded(entry)) {
    const std::string line = VantexCompletedLine(entry, StackDepth());
    memTrace->appendPlainText(Q(line));
    if (actOutputCompleted->isChecked()) DebugOutput("Vantex (Completed): " + line);
  }
  memPending->clear();
  // Lets the window repaint between messages. It stays last because handlers run here, and no
  // member is touched afterwards.
  QCoreApplication::processEvents();
}

void TVantexDebuggerForm::ReadBounds() {
  std::vector<std::string> lines;
  // The defaults go in as lines first, and the loop below takes the last line matching a name, so
  // a stored Left=50 after Left=20 gives 50.
  for (const auto& b : Bounds)
    lines.push_back(std::string(b.Name) + "=" + std::to_string(b.Default));
  ReadRegistrySectionValues(VantexPreferencesKey, "Debugger", lines);
  int values[4];
  for (int i = 0; i < 4; ++i) {
    values[i] = Bounds[i].Default;
    const std::string prefix = std::string(Bounds[i].Name) + "=";
    for (const std::string& line : lines)
      if (line.rfind(prefix, 0) == 0)
        values[i] = StrToIntDef(line.substr(prefix.size()), values[i]);
  }
  PlaceWindowFrame(this, QRect(values[0], values[1], values[2], values[3]));
}

void TVantexDebuggerForm::WriteBounds() {
  // The frame is measured because ReadBounds places the frame; saving the client area instead
  // would shift the window at the next start.
  const QRect r = WindowFrameBounds(this);
  const int values[4] = {r.left(), r.top(), r.width(), r.height()};
  std::vector<std::string> lines;
  for (int i = 0; i < 4; ++i)
    lines.push_back(std::string(Bounds[i].Name) + "=" + std::to_string(values[i]));
  WriteRegistrySectionValues(VantexPreferencesKey, "Debugger", lines);
}
