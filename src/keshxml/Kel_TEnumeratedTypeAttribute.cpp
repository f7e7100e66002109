/*
 * Keeps one list of value elements per enumerated type and lets attributes hold an ordinal of such
 * a type. The repository makes a list on the first request and gives the same one to later
 * requests, so a display text set once shows in each attribute of the type. It must be started
 * before display texts are set or an attribute is constructed. Attributes only borrow the lists,
 * which are freed with the repository. Text is resolved to an ordinal first and then goes through
 * SetValue, which tests the range.
 */
#include "keshxml/Kel_TEnumeratedTypeAttribute.h"

#include "kel_common/Kel_CharClass.h"

std::string TEnumTypeInfo::IdentifierOf(int32_t ordinal) const {
  // Identifiers starts at Low, not at 0: with Low = 2, ordinal 3 reads Identifiers[1].
  return Holds(ordinal) ? Identifiers[ordinal - Low] : std::string();
}

// --- TEnumeratedValue

TEnumeratedValue::TEnumeratedValue(int32_t ordinal, std::string displayText)
    : Ordinal(ordinal), DisplayText(std::move(displayText)) {
  // The name is built once, from the text given at construction, as in "nmOff[0]"; a later change
  // of DisplayText leaves it alone.
  SetName(DisplayText + "[" + std::to_string(ordinal) + "]");
}

// --- TEnumeratedValues

void TEnumeratedValues::Initialise() {
  TKeshList::Initialise();
  // The call of front() below needs at least one identifier.
  KEL_ASSERT(TypeInfo && !TypeInfo->Identifiers.empty(),
             "Cannot create Enumerated Values without a Enumerated Type");
  for (int32_t ordinal = TypeInfo->Low; ordinal <= TypeInfo->High(); ++ordinal)
    Items.push_back(New<TEnumeratedValue>(ordinal, TypeInfo->IdentifierOf(ordinal)));
  SetName(TypeInfo->Identifiers.front());
}

void TEnumeratedValues::Finalise() {
  for (TEnumeratedValue* item : Items) FreeObject(item);
  Items.clear();
  TKeshList::Finalise();
}

void TEnumeratedValues::CheckIndex(int index) const {
  if (index < 0 || index >= GetCount())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

TEnumeratedValue* TEnumeratedValues::GetItem(int index) const {
  CheckIndex(index);
  return Items[index];
}

void TEnumeratedValues::SetItem(int index, TEnumeratedValue* value) {
  CheckIndex(index);
  // Without this test, setting an item to itself would free it and then keep the dangling pointer.
  if (Items[index] == value) return;
  FreeObject(Items[index]);
  Items[index] = value;
}

int TEnumeratedValues::IndexOf(const TEnumeratedValue* value) const {
  return IndexOfObject(value, Items);
}

// --- TEnumeratedControllerRepository

TEnumeratedControllerRepository::~TEnumeratedControllerRepository() {
  for (TEnumeratedValues* list : Lists) FreeObject(list);
}

TEnumeratedValues* TEnumeratedControllerRepository::ValuesFor(const TEnumTypeInfo* typeInfo) {
  // Types are compared by descriptor address, so two descriptors with equal identifiers get
  // separate lists.
  for (TEnumeratedValues* list : Lists)
    if (list->GetTypeInfo() == typeInfo) return list;
  Lists.push_back(New<TEnumeratedValues>(typeInfo));
  return Lists.back();
}

namespace {
TEnumeratedControllerRepository* TheRepository = nullptr;
}

TEnumeratedControllerRepository* EnumeratedControllerRepository() { return TheRepository; }

void SetEnumDisplayTexts(const TEnumTypeInfo* typeInfo, const std::vector<std::string>& texts) {
  KEL_ASSERT(TheRepository, "The enumerated value repository has not started");
  TEnumeratedValues* values = TheRepository->ValuesFor(typeInfo);
  // The index is a list position, not an ordinal: with Low = 1, texts[0] goes to ordinal 1. Values
  // beyond the last text keep what they had.
  for (size_t i = 0; i < texts.size(); ++i)
    values->GetItem(static_cast<int>(i))->DisplayText = texts[i];
}

void InitialiseEnumeratedTypeAttribute() {
  if (!TheRepository) TheRepository = New<TEnumeratedControllerRepository>();
}

void FinaliseEnumeratedTypeAttribute() { FreeAndNil(TheRepository); }

// --- TEnumeratedTypeAttribute

TEnumeratedTypeAttribute::TEnumeratedTypeAttribute(TAttributeManager* manager, std::string name,
                                                   const TEnumTypeInfo* typeInfo,
                                                   std::string description, bool active)
    : TKeshAttribute(manager, std::move(name), std::move(description), active),
      TypeInfo(typeInfo) {}

void TEnumeratedTypeAttribute::Initialise() {
  TKeshAttribute::Initialise();
  Kind = catInteger;
}

void TEnumeratedTypeAttribute::Construct() {
  KEL_ASSERT(TypeInfo, "Cannot create a Enumerated Attribute without a Enumerated Type");
  KEL_ASSERT(TheRepository, "The enumerated value repository has not started");
  TKeshAttribute::Construct();
  EnumValues = TheRepository->ValuesFor(TypeInfo);
  EnumValues->SetName(GetName() + ".EnumValues");
  // Stored directly, without SetValue, so no change is notified. A type with Low = 1 starts at 1,
  // though Clear later gives 0.
  Value = TypeInfo->Low;
}

void TEnumeratedTypeAttribute::SetValue(int32_t value) {
  // Tested before the range, so a cleared 0 that lies outside the type can be set to 0 again
  // without an exception.
  if (value == Value) return;
  if (!TypeInfo->Holds(value))
    throw MakeDialogException<EKeshAttributeValidationException>("Invalid value");
  StoreValue(Value, value);
}

std::string TEnumeratedTypeAttribute::GetAsString() {
  AcknowledgeChange();
  // Matches by ordinal, not by position; a cleared 0 outside the type finds no item and gives
  // empty text.
  for (int i = 0; i < EnumValues->GetCount(); ++i)
    if (EnumValues->GetItem(i)->Ordinal == Value) return EnumValues->GetItem(i)->DisplayText;
  return {};
}

namespace {

// Accepts leading spaces, one optional sign and then digits only. Blank text or a lone sign gives
// false, so the caller goes on to search the names.
bool TryDecimalOrdinal(const std::string& text, int32_t& ordinal) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  size_t sign = i < text.size() && (text[i] == '-' || text[i] == '+') ? 1 : 0;
  if (i + sign == text.size()) return false;
  for (size_t j = i + sign; j < text.size(); ++j)
    if (!IsDigitChar(text[j])) return false;
  // Hexadecimal forms are no ordinals here: "x10" may well be an identifier.
  return TryStrToInt(text, ordinal);
}

}  // namespace

void TEnumeratedTypeAttribute::ParseString(const std::string& text) {
  int32_t ordinal = -1;
  if (!TryDecimalOrdinal(text, ordinal)) {
    // Undoes whatever the failed conversion may have stored. Text that matches nothing then
    // reaches SetValue as -1, which raises "Invalid value" for a type that starts at 0.
    ordinal = -1;
    bool found = false;
    // Identifiers are searched first, so they win over another value's equal display text.
    for (int32_t n = TypeInfo->Low; n <= TypeInfo->High() && !found; ++n)
      if (SameText(TypeInfo->IdentifierOf(n), text)) ordinal = n, found = true;
    for (int i = 0; i < EnumValues->GetCount() && !found; ++i)
      if (EnumValues->GetItem(i)->DisplayText == text)
        ordinal = EnumValues->GetItem(i)->Ordinal, found = true;
  }
  SetValue(ordinal);
}

TVariant TEnumeratedTypeAttribute::GetAsVariant() {
  AcknowledgeChange();
  return TVariant(Value);
}

void TEnumeratedTypeAttribute::AssignElement(TKeshElement* element) {
  // Taking the ordinal directly keeps two values with the same display text apart.
  if (auto* value = dynamic_cast<TEnumeratedValue*>(element))
    SetAsVariant(TVariant(value->Ordinal));
  else
    TKeshAttribute::AssignElement(element);
}

TKeshElement* TEnumeratedTypeAttribute::FindElement(const std::string& path) {
  if (path.empty()) return this;
  // An unknown path gives nil here, whereas PropertyCall raises for an unknown name.
  return UpperCase(path) == "ENUMVALUES" ? EnumValues : nullptr;
}

TKeshElement* TEnumeratedTypeAttribute::PropertyCall(const std::string& name) {
  if (UpperCase(name) == "ENUMVALUES") return EnumValues;
  throw EKeshExpressionError("\"" + name + "\" is an unknown property of " + ClassName());
}
