/*
 * Holds a 32-bit integer behind a change event and an optional range. SetValue refuses a value
 * outside the range, while moving a bound adjusts the stored value instead.
 */
#include "keshxml/Kel_TIntegerAttribute.h"

void TIntegerAttribute::Initialise() {
  TKeshAttribute::Initialise();
  Kind = catInteger;
}

void TIntegerAttribute::SetValue(int32_t value) {
  if (!OfferChange(this, OnChanging, Value, value)) return;
  // Equal bounds switch the test off; otherwise both bounds are themselves allowed.
  if (Max != Min) {
    if (value > Max)
      throw MakeDialogException<EKeshAttributeValidationException>(
          "Value of Integer greater than Max (" + std::to_string(Max) + ")");
    if (value < Min)
      throw MakeDialogException<EKeshAttributeValidationException>(
          "Value of Integer less than Min (" + std::to_string(Min) + ")");
  }
  StoreValue(Value, value);
}

void TIntegerAttribute::SetMax(int32_t value) {
  Max = value;
  // With a value of 12, SetMax(10) leaves 10. Unlike SetValue, this applies even when Max equals
  // Min.
  if (Value > Max) Value = Max;
}

void TIntegerAttribute::SetMin(int32_t value) {
  Min = value;
  if (Value < Min) Value = Min;
}

std::string TIntegerAttribute::GetAsString() {
  AcknowledgeChange();
  return std::to_string(Value);
}

void TIntegerAttribute::ParseString(const std::string& text) {
  int value;
  // Unreadable text raises before SetValue is reached, so the old value stays.
  if (!TryStrToInt(text, value))
    throw MakeDialogException<EKeshAttributeValidationException>("\"" + text +
                                                                 "\" is not a valid integer");
  SetValue(value);
}

TVariant TIntegerAttribute::GetAsVariant() {
  AcknowledgeChange();
  return TVariant(Value);
}

void InitialiseIntegerAttribute() {
  AttributeFactory()->RegisterClass(TIntegerAttribute::StaticClass(), catInteger);
}
