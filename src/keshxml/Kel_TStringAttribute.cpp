/*
 * Holds one text and reads it on demand as an integer, a float, a date or escaped XML. New text
 * passes through ParseString, where a refused offer ends the call quietly and an overlong text
 * raises.
 */
#include "keshxml/Kel_TStringAttribute.h"

#include "keshxml/Kel_XMLText.h"
#include "kel_common/Kel_CharClass.h"
#include "kel_common/Kel_LenientNumbers.h"

void TStringAttribute::Initialise() {
  TKeshAttribute::Initialise();
  Kind = catString;
}

void TStringAttribute::SetMultiLine(bool value) {
  MultiLine = value;
  Kind = value ? catMemo : catString;
}

std::string TStringAttribute::GetAsString() {
  AcknowledgeChange();
  return Value;
}

void TStringAttribute::ParseString(const std::string& text) {
  std::string value = text;
  if (!OfferChange(this, OnChanging, Value, value)) return;
  // A MaxLength of 0 sets no limit. The check stands before StoreValue, so a text that is too long
  // is not stored.
  if (MaxLength != 0 && kel::CharCount(value) > static_cast<size_t>(MaxLength))
    throw MakeDialogException<EKeshAttributeValidationException>(
        "Length of \"" + GetName() + "\" exceeded MaxLength of " + std::to_string(MaxLength));
  StoreValue(Value, std::move(value));
}

TVariant TStringAttribute::GetAsVariant() { return TVariant(GetAsString()); }

int32_t TStringAttribute::GetAsInteger() {
  // The prefixes are lower-case only; after one, unreadable digits read 0.
  size_t prefix = Value.rfind("00x", 0) == 0 ? 3 : Value.rfind("0x", 0) == 0 ? 2 : 0;
  if (prefix == 0) return LenientTextToInteger(Value);
  std::string digits = Trim(std::string_view(Value).substr(prefix));
  // "0x1F" leaves "1F", which is read as "$1F" and gives 31; "0xZZ" stops here and gives 0 instead
  // of reaching the lenient reading.
  if (digits.empty() || !IsHexDigits(digits)) return 0;
  return StrToIntDef("$" + digits, 0);
}

double TStringAttribute::GetAsFloat() {
  double value;
  if (!TryStrToFloat(Value, value))
    throw EConvertError("'" + Value + "' is not a valid floating point value");
  return value;
}

TDateTime TStringAttribute::GetAsDateTime() { return TextToDateTime(Value); }

std::string TStringAttribute::GetXMLContent() { return EscapeXMLText(GetAsString()); }

void InitialiseStringAttribute() {
  AttributeFactory()->RegisterClass(TStringAttribute::StaticClass(), catString);
}
