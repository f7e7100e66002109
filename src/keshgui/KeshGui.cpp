#include "keshgui/KeshGui.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "keshgui/Kel_TfrmError.h"
#include "keshgui/ModalSeam.h"
#include "keshgui/QtMessagePump.h"
#include "keshgui/ReportingApplication.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_SettingsTelling.h"

namespace {

std::unique_ptr<TQtMessagePump> Pump;

class TPlainTextLabels : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    return DeliverReportingExceptions([&] {
      if (event->type() != QEvent::Polish) return false;
      if (auto* label = qobject_cast<QLabel*>(watched))
        if (label->textFormat() == Qt::AutoText) label->setTextFormat(Qt::PlainText);
      return false;
    });
  }
};

std::unique_ptr<TPlainTextLabels> PlainTextLabels;

// A window the program shows over another (a box, the wait form, a run's form, a unit's dialog)
// takes the activation; when a window goes holding it, the window the installer was in last
// that still stands gets the activation back, as a window manager hands it back, however many
// windows went before. Without a window manager nothing does, and the installer's keys and the
// window's shortcuts would reach no window until he clicked one. A window that took the
// activation meanwhile keeps it, and so does another program.
class TActivationBack : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    return DeliverReportingExceptions([&] {
      const QEvent::Type type = event->type();
      if (type != QEvent::Hide && type != QEvent::WindowActivate) return false;
      QWidget* window = TakingWindow(watched);
      if (!window) return false;
      if (type == QEvent::WindowActivate && window->isVisible())
        Entered(window);
      else
        // The activation the window system gives a window as it shows may come after the window
        // has gone: it is handed back as well.
        HandBack(window);
      return false;
    });
  }

 private:
  // A window that takes the activation as it shows: not a menu, a tooltip or the splash screen.
  static QWidget* TakingWindow(QObject* watched) {
    if (!watched->isWidgetType()) return nullptr;
    auto* window = static_cast<QWidget*>(watched);
    if (!window->isWindow()) return nullptr;
    const Qt::WindowType kind = window->windowType();
    return kind == Qt::Window || kind == Qt::Dialog ? window : nullptr;
  }

  // Whether the window goes with the activation, or before its own has come (which would land
  // on a window gone, and leave none active): no window but it and the next one has the
  // activation. Qt lets go of a window's activation as it hides it; the window system's focus
  // is still the window's until the window system has heard of it.
  static bool GoesActive(QWidget* window, const QWidget* next) {
    const QWidget* active = QApplication::activeWindow();
    if (active) return active == window || active == next;
    const QWindow* handle = window->windowHandle();
    const QWindow* focus = QGuiApplication::focusWindow();
    return handle && focus && (focus == handle || handle->isAncestorOf(focus));
  }

  // The window the installer is in now comes last.
  void Entered(QWidget* window) {
    std::erase_if(Visited,
                  [window](const QPointer<QWidget>& at) { return !at || at == window; });
    Visited.emplace_back(window);
  }

  // The window the installer was in last, of those that still stand but the one going.
  QWidget* LastStanding(const QWidget* going) const {
    for (auto at = Visited.rbegin(); at != Visited.rend(); ++at)
      if (*at && *at != going && (*at)->isVisible()) return *at;
    return nullptr;
  }

  void HandBack(QWidget* window) {
    QWidget* next = LastStanding(window);
    if (!next || !GoesActive(window, next)) return;
    // It counts as entered at once: a window shown and gone before its activation has come
    // hands back to it.
    Entered(next);
    next->activateWindow();
  }

  std::vector<QPointer<QWidget>> Visited;
};

std::unique_ptr<TActivationBack> ActivationBack;

TErrorDialogAnswer ShowErrorForm(const TErrorDialogRequest& request) {
  TfrmError form(QApplication::activeWindow());
  form.Help = request.ShowHelp;
  form.Setup(request.Error, request.MessageText, request.Details);
  TErrorDialogAnswer answer;
  answer.Answer = form.Execute();
  answer.DontAskAgain = form.chkDontAsk->isChecked();
  return answer;
}

int ShowPlainMessage(uint8_t dialogType, const std::string& text) {
  const TDialogTypeLook look = DialogTypeLook(dialogType);
  QMessageBox box(look.BoxIcon, look.Caption, QString::fromStdString(text), QMessageBox::Ok,
                  QApplication::activeWindow());
  ExecModal(box);
  return box.clickedButton() == box.button(QMessageBox::Ok) ? 1 : 0;
}

}  // namespace

void InitialiseKeshGui() {
  if (!Pump) Pump = std::make_unique<TQtMessagePump>();
  if (!PlainTextLabels && qApp) {
    PlainTextLabels = std::make_unique<TPlainTextLabels>();
    qApp->installEventFilter(PlainTextLabels.get());
  }
  if (!ActivationBack && qApp) {
    ActivationBack = std::make_unique<TActivationBack>();
    qApp->installEventFilter(ActivationBack.get());
  }
  SetErrorDialogHook(ShowErrorForm);
  SetMessageBoxHook(ShowPlainMessage);
  if (qApp)
    SetSettingsTellingRoad([](std::function<void()> tell) { AfterWork(qApp, std::move(tell)); });
}

void FinaliseKeshGui() {
  SetSettingsTellingRoad(nullptr);
  SetMessageBoxHook(nullptr);
  SetErrorDialogHook(nullptr);
  ActivationBack.reset();
  PlainTextLabels.reset();
  Pump.reset();
}

int ShowTextWindow(const std::string& text) {
  try {
    QDialog window(QApplication::activeWindow());
    window.setObjectName("frmTextWindow");
    window.resize(400, 400);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* memo = new QPlainTextEdit(QString::fromStdString(text), &window);
    memo->setObjectName("memText");
    QPalette palette = memo->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    memo->setPalette(palette);
    layout->addWidget(memo, 1);
    auto* panel = new QFrame(&window);
    panel->setObjectName("pnlBottom");
    panel->setFixedHeight(27);
    auto* ok = new QPushButton("Ok", panel);
    ok->setObjectName("btnOk");
    ok->setFixedSize(80, 23);
    QObject::connect(ok, &QPushButton::clicked, &window, &QDialog::accept);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 3, 8, 1);
    row->addStretch(1);
    row->addWidget(ok, 0, Qt::AlignTop);
    layout->addWidget(panel);
    if (QScreen* screen = QGuiApplication::primaryScreen())
      window.move(screen->availableGeometry().center() - window.rect().center());
    return ExecModal(window);
  } catch (...) {
    return 0;
  }
}
