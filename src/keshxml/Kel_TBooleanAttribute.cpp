/*
 * Stores a boolean and converts it to text, number or variant; the getters here acknowledge a
 * change before they answer, and parsed text goes through SetValue.
 */
#include "keshxml/Kel_TBooleanAttribute.h"

const TSharedText& TBooleanAttribute::FalseWord() {
  static const TSharedText word("False");
  return word;
}

const TSharedText& TBooleanAttribute::TrueWord() {
  static const TSharedText word("True");
  return word;
}

void TBooleanAttribute::Initialise() {
  TKeshAttribute::Initialise();
  Kind = catBoolean;
  FalseText = FalseWord();
  TrueText = TrueWord();
  Value = false;
}

void TBooleanAttribute::SetValue(bool value) {
  // An equal value never reaches StoreValue, so setting it again is no change.
  if (value != Value) StoreValue(Value, value);
}

std::string TBooleanAttribute::GetAsString() {
  AcknowledgeChange();
  return Value ? TrueText : FalseText;
}

void TBooleanAttribute::ParseString(const std::string& text) {
  // With the default words " true " becomes "TRUE" and matches; "1" or "yes" sets false and raises
  // nothing.
  SetValue(UpperCase(Trim(text)) == UpperCase(Trim(TrueText)));
}

TVariant TBooleanAttribute::GetAsVariant() {
  AcknowledgeChange();
  return TVariant(Value);
}

bool TBooleanAttribute::GetAsBoolean() {
  AcknowledgeChange();
  return Value;
}

int32_t TBooleanAttribute::GetAsInteger() {
  AcknowledgeChange();
  return Value ? 1 : 0;
}

void InitialiseBooleanAttribute() {
  AttributeFactory()->RegisterClass(TBooleanAttribute::StaticClass(), catBoolean);
}
