/*
 * Holds a double behind a change event and an optional range, and converts it to and from text.
 */
#include "keshxml/Kel_TFloatAttribute.h"

void TFloatAttribute::Initialise() {
  TKeshAttribute::Initialise();
  Kind = catFloat;
}

void TFloatAttribute::SetValue(double value) {
  // A false from OfferChange ends the call before the range test, so no exception follows.
  if (!OfferChange(this, OnChanging, Value, value)) return;
  // Equal bounds mean no range: 0 and 0 accept 12.5, while 0 and 10 refuse 10.5.
  if (Max != Min) {
    if (value > Max)
      throw MakeDialogException<EKeshAttributeValidationException>(
          "Value of Float greater than Max");
    if (value < Min)
      throw MakeDialogException<EKeshAttributeValidationException>("Value of Float less than Min");
  }
  StoreValue(Value, value);
}

std::string TFloatAttribute::GetAsString() {
  AcknowledgeChange();
  return FloatToExactDotText(Value);
}

void TFloatAttribute::ParseString(const std::string& text) {
  double value;
  if (!TryStrToFloat(text, value))
    throw EConvertError("'" + text + "' is not a valid floating point value");
  SetValue(value);
}

TVariant TFloatAttribute::GetAsVariant() {
  AcknowledgeChange();
  return TVariant(Value);
}

void InitialiseFloatAttribute() {
  AttributeFactory()->RegisterClass(TFloatAttribute::StaticClass(), catFloat);
}
