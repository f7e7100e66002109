/*
 * Binds a slider and a check box to a value text, each through its own string controller. A value
 * from the model arrives in OnValueChange and is shown with Showing set; a move by the user finds
 * Showing clear and runs InputStep, which writes the control's state back through SetText. Both
 * become enabled only when an element is bound. Loaded activates the controller, and the
 * destructors detach the handler before freeing it.
 */
#include "keshgui/Kel_TKeshTrackBar.h"

#include <QKeyEvent>
#include <QSignalBlocker>
#include <memory>

#include "kel_common/Kel_BusValues.h"
#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_Strings.h"
#include "keshgui/ReportingApplication.h"
#include "keshgui/QtMessagePump.h"

namespace {

// A value text that is no integer (an empty nil text while nothing is bound, for one)
// shows as the fallback rather than failing inside the model's notification.
int ValueOf(const std::string& text, int fallback) {
  int value = 0;
  // The caller picks the fallback: the track bar passes its minimum, the LED passes 1, which is
  // unlit.
  return TryStrToInt(text, value) ? value : fallback;
}

}  // namespace

TKeshTrackBar::TKeshTrackBar(QWidget* parent)
    : QSlider(Qt::Horizontal, parent),
      TKeshBoundControl(this),
      KeshController(New<TKeshStringController>(this)) {
  setRange(0, 100);
  setFocusPolicy(Qt::StrongFocus);
  KeshController->OnValueChange = [this](TObject*, TKeshElement* element, const std::string& text) {
    ShowValue(element, text);
  };
  // The bar's own showing is told from a move as the signal comes; a move Qt makes inside a
  // wait writes the model once the wait is over, at the position the bar then holds.
  InputStep = std::make_unique<TViewStep>(
      this, [this] { PositionChanged(value()); }, TStepNeeds::View);
  // The slot dereferences InputStep, so the step has to exist before the signal is connected.
  connect(this, &QSlider::valueChanged, this, Reporting([this] {
            if (!Showing) (*InputStep)();
          }));
  ApplyColors();
}

TKeshTrackBar::~TKeshTrackBar() {
  BeginDestruction();
  // Without its handler the controller cannot show a value on a bar that is already being
  // destroyed.
  KeshController->OnValueChange = nullptr;
  FreeAndNil(KeshController);
}

void TKeshTrackBar::Loaded() {
  // Disabled before the activation, not after it: ShowValue enables the bar when an element
  // arrives, and the later call wins.
  if (AutoDisable) setEnabled(false);
  KeshController->SetActive(true);
}

void TKeshTrackBar::SetStyle(TVrProgressStyle value) {
  Style = value;
  setInvertedAppearance(value == psTopRight);
  setInvertedControls(value == psTopRight);
}

void TKeshTrackBar::SetGutterColor(const QColor& value) {
  GutterColor = value;
  ApplyColors();
}

void TKeshTrackBar::SetTickColor(const QColor& value) {
  TickColor = value;
  ApplyColors();
}

void TKeshTrackBar::SetThumbOpaque(bool value) {
  ThumbOpaque = value;
  ApplyColors();
}

void TKeshTrackBar::ApplyColors() {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, TickColor);
  p.setColor(QPalette::Dark, GutterColor);
  QColor thumb = p.color(QPalette::Active, QPalette::Button);
  // Only the alpha is replaced, in the palette's present button colour, so repeated calls do not
  // fade the thumb further.
  thumb.setAlpha(ThumbOpaque ? 255 : 96);
  p.setColor(QPalette::Button, thumb);
  setPalette(p);
}

void TKeshTrackBar::ShowValue(TKeshElement* element, const std::string& text) {
  int position = ValueOf(text, minimum());
  if (!UseRawValues) {
    try {
      position = LevelToPercent(position);
    } catch (const EIntOverflow&) {
      // A level too large to convert is shown at the end of the bar instead of failing.
      position = maximum();
    }
  }
  // setValue keeps the position within the range and signals a change. With raw values and the
  // range 0 to 100, a value of 250 shows as 100; Showing keeps that 100 from being written over
  // the 250.
  Showing = true;
  ValueShown();
  setValue(position);
  Showing = false;
  setEnabled(element != nullptr);
}

void TKeshTrackBar::PositionChanged(int position) {
  bool hadFocus = hasFocus();
  Guarded([this, position] {
    KeshController->SetText(std::to_string(UseRawValues ? position : PercentToLevel(position)));
    if (AutoDisable) setEnabled(KeshController->IsEnabled());
  });
  // A refusal shown meanwhile must not leave the bar without the focus.
  if (hadFocus && !hasFocus()) setFocus();
}

void TKeshTrackBar::keyPressEvent(QKeyEvent* event) {
  RunReporting([&] {
    if (!ArrowKeyInterval) {
      QSlider::keyPressEvent(event);
      return;
    }
    // Other modifiers, such as the one Qt sets for keypad keys, are dropped, so that arrows from
    // the keypad count as plain.
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() &
        (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (modifiers == Qt::ControlModifier) {
      // With Ctrl alone the slider gets a copy of the event without the modifier and handles it as
      // a plain key. The copy's acceptance is carried back, since Qt looks at the original event.
      QKeyEvent plain(event->type(), event->key(), Qt::NoModifier, event->text(),
                      event->isAutoRepeat(), static_cast<ushort>(event->count()));
      QSlider::keyPressEvent(&plain);
      event->setAccepted(plain.isAccepted());
      return;
    }
    // Ignored until a case below takes the key, so that other keys go on to the parent widget.
    event->ignore();
    if (modifiers != Qt::NoModifier) return;
    // Only the arrows are reversed: from 40, Right leads to 41 with psBottomLeft and to 39 with
    // psTopRight. Home and End depend on the orientation alone. The arrows across the bar's
    // direction move the focus instead of the value.
    const int step = Style == psTopRight ? -1 : 1;
    const bool horizontal = orientation() == Qt::Horizontal;
    int target = value();
    switch (event->key()) {
      case Qt::Key_Left:
        if (!horizontal) {
          focusPreviousChild();
          event->accept();
          return;
        }
        target -= step;
        break;
      case Qt::Key_Right:
        if (!horizontal) {
          focusNextChild();
          event->accept();
          return;
        }
        target += step;
        break;
      case Qt::Key_Up:
        if (horizontal) {
          focusPreviousChild();
          event->accept();
          return;
        }
        target += step;
        break;
      case Qt::Key_Down:
        if (horizontal) {
          focusNextChild();
          event->accept();
          return;
        }
        target -= step;
        break;
      case Qt::Key_Home: target = horizontal ? minimum() : maximum(); break;
      case Qt::Key_End: target = horizontal ? maximum() : minimum(); break;
      case Qt::Key_PageUp:
        if (horizontal) return;
        target = maximum();
        break;
      case Qt::Key_PageDown:
        if (horizontal) return;
        target = minimum();
        break;
      default: return;
    }
    event->accept();
    // Qt keeps the target within the range, so a step past either end changes nothing. A real
    // change signals valueChanged and reaches the model the same way as a drag.
    setValue(target);
  });
}

void TKeshTrackBar::focusOutEvent(QFocusEvent* event) {
  RunReporting([&] {
    QSlider::focusOutEvent(event);
    CommitOnExit(event, KeshController);
  });
}

// --- LED

TKeshVRCheckLED::TKeshVRCheckLED(QWidget* parent)
    : QCheckBox(parent), TKeshBoundControl(this), KeshController(New<TKeshStringController>(this)) {
  KeshController->OnValueChange = [this](TObject*, TKeshElement* element, const std::string& text) {
    Showing = true;
    ValueShown();
    {
      // Stops toggled for other listeners too, so that a value shown from the model does not look
      // like a click.
      QSignalBlocker quiet(this);
      // "0" lights the lamp; "1", "7" and a text that is no integer leave it unlit.
      setChecked(ValueOf(text, 1) == 0);
    }
    Showing = false;
    setEnabled(element != nullptr);
  };
  // As the bar: a lamp Qt lights inside a wait writes the model once the wait is over.
  InputStep = std::make_unique<TViewStep>(
      this, [this] { Guarded([this] { KeshController->SetText(isChecked() ? "0" : "1"); }); },
      TStepNeeds::View);
  connect(this, &QCheckBox::toggled, this, Reporting([this] {
            if (!Showing) (*InputStep)();
          }));
}

TKeshVRCheckLED::~TKeshVRCheckLED() {
  BeginDestruction();
  KeshController->OnValueChange = nullptr;
  FreeAndNil(KeshController);
}

void TKeshVRCheckLED::SetAutoDisable(bool value) {
  TKeshBoundControl::SetAutoDisable(value);
  // Only the mouse passes through; the LED stays enabled and can still be toggled by key.
  setAttribute(Qt::WA_TransparentForMouseEvents, value);
}

void TKeshVRCheckLED::Loaded() { KeshController->SetActive(true); }

void TKeshVRCheckLED::focusOutEvent(QFocusEvent* event) {
  RunReporting([&] {
    QCheckBox::focusOutEvent(event);
    CommitOnExit(event, KeshController);
  });
}
