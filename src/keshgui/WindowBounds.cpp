#include "keshgui/WindowBounds.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QObject>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "keshgui/ReportingApplication.h"

namespace {

// The frame of the last window the window manager framed: the best guess for the next one
// before it is on the screen.
QMargins LastFrameMargins;

bool FrameKnown(const QWidget* window) {
  return window->isVisible() && window->frameGeometry() != window->geometry();
}

QMargins FrameMarginsOf(const QWidget* window) {
  const QRect frame = window->frameGeometry();
  const QRect inside = window->geometry();
  return {inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
          frame.bottom() - inside.bottom()};
}

QRect FittedOnScreen(const QRect& bounds) {
  QScreen* screen = QGuiApplication::screenAt(bounds.center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return bounds;
  const QRect free = screen->availableGeometry();
  QRect fitted(bounds.topLeft(), bounds.size().boundedTo(free.size()));
  fitted.moveLeft(std::clamp(fitted.left(), free.left(), free.right() + 1 - fitted.width()));
  fitted.moveTop(std::clamp(fitted.top(), free.top(), free.bottom() + 1 - fitted.height()));
  return fitted;
}

// Sets the inside that gives the frame; answers the frame's margins it counted with.
QMargins Place(QWidget* window, const QRect& frame) {
  const QMargins margins = FrameKnown(window) ? FrameMarginsOf(window) : LastFrameMargins;
  window->setGeometry(frame.marginsRemoved(margins));
  return margins;
}

// Places the window again once the window manager has framed it, when the frame is not the
// one counted with.
class TFramePlacer : public QObject {
 public:
  TFramePlacer(QWidget* window, const QRect& frame, const QMargins& counted)
      : QObject(window), Window(window), Frame(frame), Counted(counted) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    return DeliverReportingExceptions([&] {
      const QEvent::Type type = event->type();
      if (watched == Window &&
          (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize) &&
          FrameKnown(Window)) {
        Window->removeEventFilter(this);
        deleteLater();
        LastFrameMargins = FrameMarginsOf(Window);
        if (LastFrameMargins != Counted && Window->windowState() == Qt::WindowNoState)
          Place(Window, Frame);
      }
      return false;
    });
  }

 private:
  QWidget* Window;
  QRect Frame;
  QMargins Counted;
};

}  // namespace

QRect WindowFrameBounds(const QWidget* window) {
  if (FrameKnown(window)) LastFrameMargins = FrameMarginsOf(window);
  return window->frameGeometry();
}

void PlaceWindowFrame(QWidget* window, const QRect& bounds) {
  const QRect frame = FittedOnScreen(bounds);
  const bool known = FrameKnown(window);
  const QMargins counted = Place(window, frame);
  if (!known) new TFramePlacer(window, frame, counted);
}
