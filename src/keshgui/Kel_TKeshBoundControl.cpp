/*
 * Ties controls to their controllers' lifetime and writes, and recolours controls as they are
 * enabled or disabled. LoadKeshControls activates a form's components and then its bound controls.
 * From then on a focus loss passes through CommitOnExit or WriteOnExit into a step that runs the
 * write under Guarded, while ValueShown drops input still waiting. The look functions share no
 * state with this: EnableControlTree walks the widgets and SetControlEnabledLook treats each one.
 */
#include "keshgui/Kel_TKeshBoundControl.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QWidget>

#include "keshgui/Kel_TKeshEdit.h"
#include "keshgui/Kel_TKeshTrackBar.h"
#include "keshgui/QtMessagePump.h"
#include "keshgui/ReportingApplication.h"
#include "keshxml/Kel_TKeshExpressionController.h"

TKeshBoundControl::TKeshBoundControl(QWidget* control) : Control(control) {}

TKeshBoundControl::~TKeshBoundControl() = default;

bool TKeshBoundControl::ComponentDestroying() const {
  if (Destroying) return true;
  // The walk starts at the parent, since the control is an owner itself and would otherwise ask
  // itself without end. The nearest owner's answer is final.
  for (QWidget* w = Control->parentWidget(); w; w = w->parentWidget())
    if (auto* owner = dynamic_cast<IKeshComponentOwner*>(w)) return owner->ComponentDestroying();
  return false;
}

void TKeshBoundControl::Guarded(const std::function<void()>& action) {
  DeliverReportingExceptions([&] {
    action();
    return true;
  });
}

bool TKeshBoundControl::LeavesControl(const QFocusEvent* event) {
  return event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason;
}

void TKeshBoundControl::CommitOnExit(const QFocusEvent* event,
                                     TKeshExpressionController* controller) {
  if (!LeavesControl(event) || controller->UpdateMode != umExit) return;
  WriteOnExit([controller] { controller->Commit(); });
}

void TKeshBoundControl::WriteOnExit(std::function<void()> write) {
  // The step is built once and keeps the first callable, so a write must read the control and
  // controller when it runs, not capture their values.
  if (!ExitStep)
    ExitStep = std::make_unique<TViewStep>(
        Control, [write = std::move(write)] { Guarded(write); }, TStepNeeds::View);
  (*ExitStep)();
}

void TKeshBoundControl::ValueShown() {
  // A control that makes no InputStep, such as the combo box, has nothing to drop.
  if (InputStep) InputStep->Drop();
}

void LoadKeshControls(QWidget* form, std::initializer_list<TKeshComponent*> components) {
  for (TKeshComponent* component : components) component->Loaded();
  // The list is complete before the first Loaded runs, so a Loaded must not delete another widget
  // of the form.
  for (QWidget* child : form->findChildren<QWidget*>())
    if (auto* control = dynamic_cast<TKeshBoundControl*>(child)) control->Loaded();
}

// --- enabled look

namespace {

// The system colours the look is made of.
QColor WindowColor() { return QApplication::palette().color(QPalette::Active, QPalette::Base); }
QColor BtnFaceColor() { return QApplication::palette().color(QPalette::Active, QPalette::Button); }
QColor WindowTextColor() {
  return QApplication::palette().color(QPalette::Active, QPalette::WindowText);
}
QColor InactiveCaptionColor() { return QColor(191, 205, 219); }

void SetColor(QWidget* control, QPalette::ColorRole role, const QColor& color) {
  QPalette palette = control->palette();
  palette.setColor(role, color);  // every colour group, the disabled one included
  control->setPalette(palette);
}

}  // namespace

void SetControlEnabledLook(QWidget* control, bool enabled) {
  control->setEnabled(enabled);
  if (auto* edit = dynamic_cast<QLineEdit*>(control)) {
    bool readOnly = edit->isReadOnly();
    // A read-only edit keeps the button-face background even when enabled, but its text stays in
    // the window text colour even when disabled; only an editable one gets the pale text.
    SetColor(edit, QPalette::Base, enabled && !readOnly ? WindowColor() : BtnFaceColor());
    SetColor(edit, QPalette::Text,
             enabled || readOnly ? WindowTextColor() : InactiveCaptionColor());
  } else if (dynamic_cast<QLabel*>(control) || dynamic_cast<QCheckBox*>(control) ||
             dynamic_cast<QGroupBox*>(control)) {
    SetColor(control, QPalette::WindowText, enabled ? WindowTextColor() : InactiveCaptionColor());
  } else if (auto* trackBar = dynamic_cast<TKeshTrackBar*>(control)) {
    QColor color = enabled ? QColor(0, 0, 0) : QColor(128, 128, 128);
    trackBar->SetGutterColor(color);
    trackBar->SetTickColor(color);
    trackBar->SetThumbOpaque(enabled);
  }
}

namespace {

// Controls whose child widgets are their own inner parts (the edit of a combo box, the
// viewport of a list), not controls placed in them.
bool IsComposite(QWidget* control) {
  // A QScrollArea is let through because the controls placed in it sit below its viewport.
  return dynamic_cast<QComboBox*>(control) || dynamic_cast<QAbstractSpinBox*>(control) ||
         (dynamic_cast<QAbstractScrollArea*>(control) && !dynamic_cast<QScrollArea*>(control)) ||
         dynamic_cast<QLineEdit*>(control) || dynamic_cast<QAbstractButton*>(control) ||
         dynamic_cast<QAbstractSlider*>(control);
}

}  // namespace

void EnableControlTree(QWidget* control, bool enabled) {
  SetControlEnabledLook(control, enabled);
  if (IsComposite(control)) return;
  // Child windows such as dialogs keep their own state. Enabling also reaches children that had
  // been disabled separately.
  for (QObject* child : control->children())
    if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow()) EnableControlTree(w, enabled);
}
