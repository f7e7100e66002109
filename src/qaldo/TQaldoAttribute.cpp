/*
 * Turns the texts the gateway exchanges into numbers, booleans and lists, and back. The list
 * attributes keep no parsed copy: each read parses the attribute's text again, and each change of
 * an item rebuilds the whole text and stores it through SetAsVariant. A database number instead
 * has two states, an accepted number or a refused text held beside it, and its readers ask for the
 * refused text first. Numbers of both kinds pass through QaldoItemNumber, so blanks around them
 * are judged alike.
 */
#include "qaldo/TQaldoAttribute.h"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <string_view>

#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_Strings.h"
#include "qaldo/QaldoExceptions.h"

namespace {
const char* const ArraySeparator = " ";

// The item at the index of a list, none past its end. A read walks a unit's lists item by
// item: the list is not split for each of them.
std::optional<std::string_view> QaldoListItemAt(std::string_view text, int index) {
  const auto blank = [](char ch) { return ch == ' ' || ch == '\t'; };
  size_t at = 0;
  for (int item = 0;; ++item) {
    while (at < text.size() && blank(text[at])) ++at;
    if (at == text.size()) return std::nullopt;
    size_t end = at;
    while (end < text.size() && !blank(text[end])) ++end;
    if (item == index) return text.substr(at, end - at);
    at = end;
  }
}
}  // namespace

int32_t TQaldoAttribute::AsIntegerOrZero() {
  if (IsEmpty()) return 0;
  // Only a failed conversion becomes 0; another exception passes on to the caller.
  try {
    return GetAsInteger();
  } catch (const EConvertError&) {
    return 0;
  }
}

int32_t ReadDatabaseNumber(const TDatabaseNumberRule& rule, std::string_view text) {
  int32_t value = 0;
  if (!QaldoItemNumber(text, value))
    throw EQaldoUnitParameterFormatError(
        fmt::format("{} read as \"{}\": {}", rule.Name, text, rule.NoNumber));
  // Both bounds belong to the range: with 0 to 255, "255" passes and "256" raises.
  if (value < rule.Min || value > rule.Max)
    throw EQaldoUnitParameterFormatError(fmt::format(
        "{} read as \"{}\": {} from {} to {}", rule.Name, text, rule.Holds, rule.Min, rule.Max));
  return value;
}

int32_t TDatabaseNumberAttribute::GetValue() {
  // Called for its exception alone: a text is held in Refused only after failing this same rule,
  // so the call raises again and the inherited number is not reached.
  if (Refused) ReadDatabaseNumber(Rule, *Refused);
  return inherited::GetValue();
}

void TDatabaseNumberAttribute::SetXMLValue(const std::string& text) {
  int32_t value = 0;
  try {
    value = ReadDatabaseNumber(Rule, text);
  } catch (const EQaldoUnitParameterFormatError&) {
    // The number set earlier stays in the base class, but GetValue raises before reaching it while
    // Refused is held.
    Refused = text;
    return;
  }
  SetValue(value);
}

void TDatabaseNumberAttribute::SetValue(int32_t value) {
  // An accepted number ends the refusal; were the old text left, GetValue would go on raising
  // despite the new number.
  Refused.reset();
  inherited::SetValue(value);
}

std::string TDatabaseNumberAttribute::GetAsString() {
  return Refused ? *Refused : inherited::GetAsString();
}

TVariant TDatabaseNumberAttribute::GetAsVariant() {
  // The value is dropped; the call is there to raise for a refused text before the base class
  // gives its variant.
  GetValue();
  return inherited::GetAsVariant();
}

void TDatabaseNumberAttribute::Clear() {
  Refused.reset();
  inherited::Clear();
}

void TBooleanQaldoAttribute::Construct() {
  inherited::Construct();
  FalseText = "0";
  TrueText = "1";
}

std::vector<std::string> QaldoListItems(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (char ch : text) {
    if (ch != ' ' && ch != '\t') {
      word += ch;
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      // A moved-from string has no specified content, so it is emptied before the next item is
      // gathered.
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

bool QaldoItemNumber(std::string_view text, int32_t& value) {
  const auto blank = [](char ch) { return ch == ' ' || ch == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // A separate variable leaves the caller's value untouched when the text is no number.
  int number = 0;
  if (!TryStrToInt(text, number)) return false;
  value = number;
  return true;
}

TIntegerArray TIntArrayQaldoAttribute::GetItems() {
  TIntegerArray items;
  for (const std::string& word : QaldoListItems(GetAsString())) {
    int32_t value = 0;
    // An unreadable item keeps its place as 0, so later indexes do not shift: "5 x 7" gives 5, 0,
    // 7.
    items.push_back(QaldoItemNumber(word, value) ? value : 0);
  }
  return items;
}

int32_t TIntArrayQaldoAttribute::GetItem(int index, int32_t def) {
  KEL_ASSERT(index >= 0, "Negative index into an integer array");
  // Held in a local because the item found below is a view into it.
  const std::string text = GetAsString();
  const std::optional<std::string_view> word = QaldoListItemAt(text, index);
  if (!word) return def;
  int32_t value = 0;
  return QaldoItemNumber(*word, value) ? value : 0;
}

void TIntArrayQaldoAttribute::SetItem(int index, int32_t value) {
  KEL_ASSERT(index >= 0, "Negative index into an integer array");
  TIntegerArray items = GetItems();
  // Setting index 3 of "5 7" to 9 gives "5 7 0 9". As the whole list is written back, an
  // unreadable item elsewhere in it becomes 0 too.
  if (items.size() <= static_cast<size_t>(index)) items.resize(static_cast<size_t>(index) + 1, 0);
  items[static_cast<size_t>(index)] = value;
  SetItems(items);
}

void TIntArrayQaldoAttribute::SetItems(const TIntegerArray& items) {
  SetAsVariant(TVariant(IntArrayToText(items, ArraySeparator)));
}

TBooleanArray TBooleanArrayQaldoAttribute::GetItems() {
  TBooleanArray items;
  for (const std::string& word : QaldoListItems(GetAsString()))
    items.push_back(TextToBool(word, false));
  return items;
}

bool TBooleanArrayQaldoAttribute::GetItem(int index, bool def) {
  KEL_ASSERT(index >= 0, "Negative index into a boolean array");
  const std::string text = GetAsString();
  const std::optional<std::string_view> word = QaldoListItemAt(text, index);
  // The default stands only for an item past the end, not for one that is there but unreadable.
  return word ? TextToBool(*word, false) : def;
}

void TBooleanArrayQaldoAttribute::SetItem(int index, bool value) {
  KEL_ASSERT(index >= 0, "Negative index into a boolean array");
  TBooleanArray items = GetItems();
  if (items.size() <= static_cast<size_t>(index))
    items.resize(static_cast<size_t>(index) + 1, false);
  items[static_cast<size_t>(index)] = value;
  SetItems(items);
}

void TBooleanArrayQaldoAttribute::SetItems(const TBooleanArray& items) {
  SetAsVariant(TVariant(BoolArrayToText(items, ArraySeparator)));
}

// A null attribute gives false. TDatabaseNumberAttribute and TKelTagAttribute derive straight from
// the plain integer and string attributes, so they are not among the copied kinds.
bool IsCopiedQaldoAttribute(const TObject* attribute) {
  return attribute && (attribute->InheritsFrom(TQaldoAttribute::StaticClass()) ||
                       attribute->InheritsFrom(TStringQaldoObjectAttribute::StaticClass()) ||
                       attribute->InheritsFrom(TStringQaldoAttribute::StaticClass()) ||
                       attribute->InheritsFrom(TIntegerQaldoAttribute::StaticClass()) ||
                       attribute->InheritsFrom(TBooleanQaldoAttribute::StaticClass()) ||
                       attribute->InheritsFrom(TIntArrayQaldoAttribute::StaticClass()) ||
                       attribute->InheritsFrom(TBooleanArrayQaldoAttribute::StaticClass()));
}
