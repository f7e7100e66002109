/*
 * Implements the data-aware edit, check box, number, date and memo controls. The edit and the
 * check box go both ways: Refresh brings the attribute into the control, and UpdateKeshAttribute
 * takes the input back, either on a director's commit or, with AutoUpdateKeshAttribute, when focus
 * leaves. The others share one template method that writes whatever their ControlValue returns.
 */
#include "shell/Kel_TKelAwareEdit.h"

#include <limits>

#include "kel_common/Kel_DateTime.h"
#include "keshxml/Kel_TKeshObject.h"
#include "keshxml/Kel_TObjectAttribute.h"
#include "keshgui/QtText.h"
#include "keshgui/ReportingApplication.h"

// --- edit

TKelAwareEdit::TKelAwareEdit(QWidget* parent) : QLineEdit(parent), TKelAwareBinding(this, true) {}

std::string TKelAwareEdit::DisplayValue() const {
  TKeshAttribute* attribute = Attribute;
  if (!attribute) return {};
  // An object attribute that holds no object falls through to the attribute's own text.
  if (auto* objectAttribute = dynamic_cast<TCustomObjectAttribute*>(attribute))
    if (TKeshObject* object = objectAttribute->GetObject()) return object->GetDisplayText();
  return attribute->GetAsString();
}

void TKelAwareEdit::Refresh() {
  setText(Q(DisplayValue()));
  setToolTip(Q(Hint()));
}

void TKelAwareEdit::UpdateKeshAttribute() {
  TKeshAttribute* attribute = Attribute;
  if (!attribute) return;
  try {
    attribute->SetAsString(text().toStdString());
  } catch (...) {
    // Without AutoUpdateKeshAttribute the refused text stays in the edit, where it can be
    // corrected after a failed commit.
    if (AutoUpdateKeshAttribute) setText(Q(attribute->GetAsString()));
    throw;
  }
}

void TKelAwareEdit::focusOutEvent(QFocusEvent* event) {
  RunReporting([&] {
    QLineEdit::focusOutEvent(event);
    // The base class handles the event first, so Qt's own focus work is done before a write-back
    // can start. A read-only edit has no input to write.
    if (AutoUpdateKeshAttribute && !isReadOnly() && LeavesControl(event))
      RunOnExit([this] { UpdateKeshAttribute(); });
  });
}

// --- check box

TKelAwareCheckbox::TKelAwareCheckbox(QWidget* parent)
    : QCheckBox(parent), TKelAwareBinding(this, false) {}

void TKelAwareCheckbox::Refresh() {
  TKeshAttribute* attribute = Attribute;
  // An unbound check box shows as unchecked.
  setChecked(attribute && attribute->GetAsBoolean());
  setToolTip(Q(Hint()));
}

void TKelAwareCheckbox::UpdateKeshAttribute() {
  TKeshAttribute* attribute = Attribute;
  if (!attribute) return;
  try {
    attribute->SetAsVariant(TVariant(isChecked()));
  } catch (...) {
    // As in the edit, a refused state gives way to the attribute's value only when leaving the
    // control writes it.
    if (AutoUpdateKeshAttribute) setChecked(attribute->GetAsBoolean());
    throw;
  }
}

void TKelAwareCheckbox::focusOutEvent(QFocusEvent* event) {
  RunReporting([&] {
    QCheckBox::focusOutEvent(event);
    if (AutoUpdateKeshAttribute && LeavesControl(event))
      RunOnExit([this] { UpdateKeshAttribute(); });
  });
}

// --- write-only kin

template <class Base>
void TKelAwareValueControl<Base>::UpdateKeshAttribute() {
  // Nothing is caught or restored: a refused value stays in the control and the error reaches the
  // caller.
  if (Attribute) Attribute->SetAsVariant(ControlValue());
}

// The template's method body is in this source only, so each base class in use has to be
// instantiated here; a kin with a new base needs its own line or it will not link.
template class TKelAwareValueControl<QDoubleSpinBox>;
template class TKelAwareValueControl<QSpinBox>;
template class TKelAwareValueControl<QDateEdit>;
template class TKelAwareValueControl<QPlainTextEdit>;

TKelAwareRealEdit::TKelAwareRealEdit(QWidget* parent) : TKelAwareValueControl(parent) {
  // The spin box rounds to this many places, so 0.12345678 is held and written as 0.123457.
  setDecimals(6);
  // Qt's default range ends at 99.99 and starts at 0, and values outside it would be clamped.
  setRange(-std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
}

TKelAwareCurrencyEdit::TKelAwareCurrencyEdit(QWidget* parent) : TKelAwareValueControl(parent) {
  // Two places: 2.347 is held and written as 2.35.
  setDecimals(2);
  setRange(-std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
}

TKelAwareIntegerEdit::TKelAwareIntegerEdit(QWidget* parent) : TKelAwareValueControl(parent) {
  // With Qt's default range of 0 to 99, a value of 150 would become 99.
  setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

TKelAwareDateTimePicker::TKelAwareDateTimePicker(QWidget* parent) : TKelAwareValueControl(parent) {
  setCalendarPopup(true);
}

TVariant TKelAwareDateTimePicker::ControlValue() const {
  const QDate d = date();
  TDateTimeParts parts;
  parts.Year = d.year();
  parts.Month = d.month();
  parts.Day = d.day();
  return TVariant::FromDateTime(EncodeDateTimeParts(parts));
}

TKelAwareMemo::TKelAwareMemo(QWidget* parent) : TKelAwareValueControl(parent) {}
