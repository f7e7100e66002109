/*
 * Holds a date-time value and gives it out as text or variant; at start-up its class is registered
 * for catDate.
 */
#include "keshxml/Kel_TDateAttribute.h"

void TDateAttribute::Initialise() {
  TKeshAttribute::Initialise();
  Kind = catDate;
}

void TDateAttribute::SetValue(TDateTime value) {
  // An equal value ends here, so nothing is notified.
  if (value == Value) return;
  BeginUpdate();
  Value = value;
  Changed();
  EndUpdate();
}

std::string TDateAttribute::GetAsString() {
  AcknowledgeChange();
  return DateTimeToText(Value);
}

TVariant TDateAttribute::GetAsVariant() {
  AcknowledgeChange();
  return TVariant::FromDateTime(Value);
}

void InitialiseDateAttribute() {
  AttributeFactory()->RegisterClass(TDateAttribute::StaticClass(), catDate);
}
