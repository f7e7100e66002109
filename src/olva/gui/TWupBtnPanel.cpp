/*
 * Divides a frame's inner area into equal slots, one for each child widget that is not hidden, and
 * can park hidden ones below the bottom edge. Setters, resizes, child events and the event filter
 * put on added children lead to ArrangeChildren, which recomputes the layout from scratch.
 */
#include "olva/gui/TWupBtnPanel.h"

#include <QChildEvent>
#include <QEvent>
#include <vector>

#include "keshgui/ReportingApplication.h"

TWupBtnPanel::TWupBtnPanel(QWidget* parent) : QFrame(parent) { ArrangeChildren(); }

void TWupBtnPanel::SetChildAlignment(TCompAlign value) {
  ChildAlignment = value;
  ArrangeChildren();
}

void TWupBtnPanel::SetAutoHide(bool value) {
  AutoHide = value;
  ArrangeChildren();
}

void TWupBtnPanel::SetBorderWidth(int value) {
  BorderWidth = value;
  ArrangeChildren();
}

void TWupBtnPanel::ArrangeChildren() {
  // Moving children can run their own handlers; a call coming back from one of them is dropped
  // instead of starting a nested layout.
  if (Arranging) return;
  Arranging = true;
  std::vector<QWidget*> shown;
  std::vector<QWidget*> hidden;
  // isHidden rather than isVisible: children of a panel not yet on screen count as shown, so the
  // layout is ready before it appears.
  for (QObject* child : children())
    if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow())
      (w->isHidden() ? hidden : shown).push_back(w);
  const int w = width();
  const int h = height();
  const int b = BorderWidth;
  const int n = static_cast<int>(shown.size());
  if (n > 0) {
    if (ChildAlignment == alHorizontal) {
      // Integer division: width 300, border 4 and three children give a slot of 97 and left edges
      // at 4, 101 and 198. Leftover pixels stay free at the end.
      const int slot = (w - 2 * b) / n;
      for (int k = 0; k < n; ++k) shown[k]->setGeometry(b + k * slot, b, slot - 2 * b, h - 2 * b);
    } else {
      const int slot = (h - 2 * b) / n;
      for (int k = 0; k < n; ++k) shown[k]->setGeometry(b, b + k * slot, w - 2 * b, slot);
    }
  }
  if (AutoHide)
    for (QWidget* child : hidden) child->move(child->x(), h);
  Arranging = false;
}

void TWupBtnPanel::resizeEvent(QResizeEvent* event) {
  RunReporting([&] {
    QFrame::resizeEvent(event);
    ArrangeChildren();
  });
}

// A child's visibility is watched, since showing or hiding one changes everyone's place.
void TWupBtnPanel::childEvent(QChildEvent* event) {
  RunReporting([&] {
    QFrame::childEvent(event);
    // A child just added may still be under construction: it is placed once polished.
    if (event->added()) event->child()->installEventFilter(this);
    // A removed child has already left children() when this event arrives, so the remaining ones
    // share its room.
    if (event->polished() || event->removed()) ArrangeChildren();
  });
}

bool TWupBtnPanel::eventFilter(QObject* watched, QEvent* event) {
  return DeliverReportingExceptions([&]() -> bool {
    // These two events arrive even while the panel itself is off screen. The event is then passed
    // to the base class, not swallowed.
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
      ArrangeChildren();
    return QFrame::eventFilter(watched, event);
  });
}
