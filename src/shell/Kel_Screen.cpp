#include "shell/Kel_Screen.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include "keshgui/ReportingApplication.h"

namespace {

TScreenCursor Cursor = crDefault;
// Whether this module holds an override cursor of Qt's.
bool Overridden = false;
QPointer<QWidget> TheMainForm;

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: return true;
    default: return false;
  }
}

class TInputGate : public QObject {
 public:
  explicit TInputGate(QWidget* form) : Form(form) {}

  bool eventFilter(QObject* receiver, QEvent* event) override {
    return DeliverReportingExceptions([&]() -> bool {
      if (!IsUserInput(event->type()) || !receiver->isWidgetType()) return false;
      auto* widget = static_cast<QWidget*>(receiver);
      return !(Form && (widget == Form || Form->isAncestorOf(widget)));
    });
  }

 private:
  QPointer<QWidget> Form;
};

}  // namespace

void SetScreenCursor(TScreenCursor cursor) {
  Cursor = cursor;
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  if (cursor == crHourGlass && !Overridden) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    Overridden = true;
  } else if (cursor == crDefault && Overridden) {
    QGuiApplication::restoreOverrideCursor();
    Overridden = false;
  }
}

TScreenCursor ScreenCursor() { return Cursor; }

void SetMainForm(QWidget* form) { TheMainForm = form; }

QWidget* MainForm() { return TheMainForm; }

void ProcessApplicationMessages() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void PumpFormMessages(QWidget* form) {
  if (!form || !QCoreApplication::instance()) return;
  TInputGate gate(form);
  QCoreApplication::instance()->installEventFilter(&gate);
  QCoreApplication::processEvents();
  QCoreApplication::instance()->removeEventFilter(&gate);
}
