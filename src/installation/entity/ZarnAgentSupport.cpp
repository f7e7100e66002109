/*
 * Turns the text that units send into checked numbers and refuses what does not fit with an error
 * naming the parameter and the text. Text readers for single numbers, lists and attributes all end
 * in ReadUnitNumber, while numbers already at hand go through CheckParameterRange; both apply the
 * same TUnitRange. TRefusals gathers such errors over a longer read and raises them joined by line
 * breaks, which RefusalLines takes apart again. The remaining functions split, test and replace
 * plain text.
 */
#include "installation/entity/ZarnAgentSupport.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "keshxml/Kel_TEnumeratedTypeAttribute.h"
#include "kel_common/Kel_Maths.h"
#include "kel_common/Kel_Strings.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/TQaldoAttribute.h"

namespace zarn_agent {

namespace {

size_t FindText(const std::string& text, std::string_view what, size_t from, bool ignoreCase) {
  // An empty search text would match at every position without moving on, and the loop in
  // ReplaceAllText would never end.
  if (what.empty()) return std::string::npos;
  return ignoreCase ? FindNoCase(text, what, from) : text.find(what, from);
}

[[noreturn]] void RefuseValue(std::string_view parameter, std::string_view text, int64_t min,
                              int64_t max) {
  RefuseParameter(parameter, text, fmt::format("a number from {} to {}", min, max));
}

// "a number from 0 to 5 or 255": the runs of numbers the model holds of the range.
std::string HeldText(const TUnitRange& range) {
  std::vector<std::string> runs;
  for (int64_t value = range.Min; value <= range.Max; ++value) {
    if (!range.Holds(static_cast<int32_t>(value))) continue;
    // Stretches the run as far as the model holds the next number. With 0 to 5 and 255 held, value
    // 0 gives last 5, and the later 255 stands alone.
    int64_t last = value;
    while (last < range.Max && range.Holds(static_cast<int32_t>(last + 1))) ++last;
    runs.push_back(last == value ? std::to_string(value)
                                 : fmt::format("from {} to {}", value, last));
    // The loop's own increment then goes on at the first number after the run.
    value = last;
  }
  if (runs.empty()) return "no number";
  std::string text = "a number " + runs.front();
  // Only the last run is joined with "or": three runs read "a number from 0 to 5, 9 or 255".
  for (size_t i = 1; i < runs.size(); ++i) text += (i + 1 == runs.size() ? " or " : ", ") + runs[i];
  return text;
}

[[noreturn]] void RefuseOutside(std::string_view parameter, std::string_view text,
                                const TUnitRange& range) {
  // Without a model test there are no gaps to list. With one, listing calls it for each number of
  // the range, so a span above 65535 is described by its two ends alone.
  if (!range.Holds || range.Max - range.Min > UnitWordMax)
    RefuseValue(parameter, text, range.Min, range.Max);
  RefuseParameter(parameter, text, HeldText(range));
}

[[noreturn]] void RefuseText(std::string_view parameter, std::string_view text) {
  throw EQaldoUnitParameterFormatError(
      fmt::format("{} read as \"{}\": no number the unit can hold", parameter, text));
}

}  // namespace

void RefuseParameter(std::string_view parameter, std::string_view text, std::string_view holds) {
  throw EQaldoUnitParameterFormatError(
      fmt::format("{} read as \"{}\": the unit holds {}", parameter, text, holds));
}

int32_t CheckParameterRange(std::string_view parameter, int64_t value, int64_t min, int64_t max) {
  return CheckParameterRange(parameter, value, TUnitRange{min, max});
}

int32_t CheckParameterRange(std::string_view parameter, int64_t value, const TUnitRange& range) {
  // Compared as 64-bit before the cast: 4294967296 would otherwise wrap to 0 and pass. Holds is
  // asked only about numbers inside the range, and range.Outside plays no part here, so a number
  // outside is refused even under a clamping range.
  if (value < range.Min || value > range.Max ||
      (range.Holds && !range.Holds(static_cast<int32_t>(value))))
    RefuseOutside(parameter, std::to_string(value), range);
  return static_cast<int32_t>(value);
}

TUnitRange EnumerationRange(const TEnumTypeInfo& type) { return {type.Low, type.High()}; }

int32_t BusAddress(std::string_view parameter, int64_t value) {
  return CheckParameterRange(parameter, value, 0, 255);
}

TBusNumber::TBusNumber(const TKelAttribute* parameter, int64_t value)
    : TBusNumber(parameter->GetName(), value) {}

TBusNumber::TBusNumber(const TIntegerQaldoAttribute* parameter)
    : TBusNumber(parameter, parameter->GetValue()) {}

int32_t ReadUnitNumber(std::string_view parameter, std::string_view text, TUnitRange range) {
  int32_t value = 0;
  if (!QaldoItemNumber(text, value)) RefuseText(parameter, text);
  if (value < range.Min || value > range.Max) {
    switch (range.Outside) {
      // 300 becomes 44 and -1 becomes 255; a number already inside the range is not touched.
      case TOutOfRange::LowEightBits: value &= 0xFF; break;
      case TOutOfRange::Clamp:
        // For 0..255, 300 becomes 255 and -5 becomes 0.
        value = static_cast<int32_t>(value < range.Min ? range.Min : range.Max);
        break;
      case TOutOfRange::Refuse: RefuseOutside(parameter, text, range);
    }
  }
  // Comes after the cut or clamp, so the model judges the number that will really be used.
  if (range.Holds && !range.Holds(value)) RefuseOutside(parameter, text, range);
  return value;
}

std::vector<int32_t> ReadUnitNumbers(std::string_view parameter, std::string_view text,
                                     TUnitRange range) {
  std::vector<int32_t> items;
  // One refused item throws out of the loop, so a caller gets the full list or none of it.
  for (const std::string& word : SplitWords(text))
    items.push_back(ReadUnitNumber(parameter, word, range));
  return items;
}

int32_t ReadParameterItem(std::string_view parameter, std::string_view text, int index, int32_t def,
                          int64_t min, int64_t max) {
  // The whole list is read first, so a bad item anywhere fails the call even when the wanted one
  // is good. A negative index gives def, which is not checked against the range.
  const std::vector<int32_t> items = ReadParameterNumbers(parameter, text, min, max);
  return index >= 0 && static_cast<size_t>(index) < items.size() ? items[index] : def;
}

int32_t ParameterItem(TKelAttribute* list, int index, int32_t def, int64_t min, int64_t max) {
  return ReadParameterItem(list->GetName(), list->GetAsString(), index, def, min, max);
}

int32_t ParameterNumber(TKelAttribute* parameter, int64_t min, int64_t max) {
  return ReadParameterNumber(parameter->GetName(), parameter->GetAsString(), min, max);
}

int32_t ParameterNumberOr(TKelAttribute* parameter, int32_t empty, int64_t min, int64_t max) {
  // The number given for a blank text is returned as it is, without a range check.
  return SplitWords(parameter->GetAsString()).empty() ? empty
                                                      : ParameterNumber(parameter, min, max);
}

const TUnitRange* KindRange(TKelAttribute* parameter) {
  // The results point to namespace constants, so a caller may keep them. Null means the kind has
  // no number rule of its own.
  if (dynamic_cast<TIntegerQaldoAttribute*>(parameter) ||
      dynamic_cast<TIntArrayQaldoAttribute*>(parameter))
    return &UnitByte;
  if (dynamic_cast<TBooleanQaldoAttribute*>(parameter)) return &UnitFlag;
  if (dynamic_cast<TBooleanArrayQaldoAttribute*>(parameter)) return &AnyNumber;
  return nullptr;
}

void SetParameterText(TKelAttribute* parameter, const std::string& text, const TUnitRange* range) {
  const std::string name = parameter->GetName();
  // The integer and boolean kinds always find a range here, which is why the branches below may
  // dereference it; only other kinds can be left with null.
  if (!range) range = KindRange(parameter);
  if (auto* integer = dynamic_cast<TIntegerQaldoAttribute*>(parameter)) {
    integer->SetValue(ReadUnitNumber(name, text, *range));
  } else if (auto* flag = dynamic_cast<TBooleanQaldoAttribute*>(parameter)) {
    flag->SetValue(ReadUnitNumber(name, text, *range) == 1);
  } else if (!range) {
    parameter->SetAsString(text);
  } else {
    // Read before anything is stored, so a refused item leaves the parameter's old value in place.
    const std::vector<int32_t> items = ReadUnitNumbers(name, text, *range);
    // Under Refuse the items are unchanged and the unit's own spelling is kept, hexadecimal
    // included. Otherwise the text is rebuilt from the numbers taken: "300 5" cut to eight bits is
    // stored as "44 5".
    parameter->SetAsString(range->Outside == TOutOfRange::Refuse ? text
                                                                 : IntArrayToText(items, " "));
  }
}

void CheckParameterHeld(TKelAttribute* parameter, const TUnitRange& range) {
  if (dynamic_cast<TBooleanQaldoAttribute*>(parameter) ||
      dynamic_cast<TBooleanArrayQaldoAttribute*>(parameter))
    return;
  const std::string name = parameter->GetName();
  if (auto* integer = dynamic_cast<TIntegerQaldoAttribute*>(parameter)) {
    CheckParameterRange(name, integer->GetValue(), range);
    return;
  }
  // What a read cut to eight bits or held to its ends is inside the range already.
  TUnitRange inside = range;
  inside.Outside = TOutOfRange::Refuse;
  // Only the throw matters, the numbers are dropped. An empty text has no items and passes.
  ReadUnitNumbers(name, parameter->GetAsString(), inside);
}

void TRefusals::RaiseAny() const {
  if (Texts.empty()) return;
  std::string text;
  for (const std::string& line : Texts) text += (text.empty() ? "" : "\n") + line;
  throw EQaldoUnitParameterFormatError(text);
}

void TRefusals::RaiseUnread() const {
  // Rethrows the stored exception itself, so the caller can still catch it by its own type.
  if (Unread) std::rethrow_exception(Unread);
}

void TRefusals::Keep(const EQaldoUnitParameterFormatError& refusal) {
  // A refusal may already hold several lines from an inner RaiseAny, so duplicates are sought line
  // by line, and first-seen order is kept.
  for (std::string& line : RefusalLines(refusal))
    if (std::find(Texts.begin(), Texts.end(), line) == Texts.end())
      Texts.push_back(std::move(line));
}

std::vector<std::string> RefusalLines(const EQaldoUnitParameterFormatError& refusal) {
  std::vector<std::string> lines;
  std::string_view text = refusal.what();
  // Each pass cuts one line off the front of the view. The rest after the last break is added
  // below even when empty, so the result has at least one line.
  for (size_t end; (end = text.find('\n')) != std::string_view::npos; text.remove_prefix(end + 1))
    lines.emplace_back(text.substr(0, end));
  lines.emplace_back(text);
  return lines;
}

int32_t FoundUnitAddress(std::string_view text) {
  return ReadUnitNumber("UnitAddress", text, UnitByte);
}

std::vector<std::string> SplitWords(std::string_view text) { return QaldoListItems(text); }

std::vector<std::string> SplitListItems(std::string_view text) {
  std::vector<std::string> items;
  std::string item;
  // any records that the item had a quote, so "" counts as an empty item while repeated separators
  // add none. The text a,"b, c" "" gives three items: a, then b, c with its comma, then an empty
  // one.
  bool quoted = false, any = false;
  for (char ch : text) {
    if (ch == '"') {
      quoted = !quoted;
      any = true;
      continue;
    }
    if (!quoted && (ch == ',' || ch == ' ')) {
      if (any || !item.empty()) items.push_back(std::move(item));
      // A moved-from string has no promised content, so it is cleared before the next item is
      // built.
      item.clear();
      any = false;
      continue;
    }
    item += ch;
  }
  if (any || !item.empty()) items.push_back(std::move(item));
  return items;
}

bool IsDecimalItem(std::string_view text) {
  size_t start = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  // Refuses an empty text and a lone sign. The length is not limited, so a text that passes may
  // still be too large for an int32_t.
  if (start == text.size()) return false;
  for (size_t i = start; i < text.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

bool IsHexDigitItem(std::string_view text) {
  if (text.empty()) return false;
  // No sign or prefix is allowed: "2C" passes, "$2C" does not. The cast is needed because isxdigit
  // is undefined for negative char values.
  for (char ch : text)
    if (!std::isxdigit(static_cast<unsigned char>(ch))) return false;
  return true;
}

std::string ReplaceAllText(std::string text, std::string_view from, std::string_view to,
                           bool ignoreCase) {
  std::string out;
  size_t at = 0;
  // The search goes on in the source text behind each match, never in the output, so a replacement
  // that contains the searched text is not replaced again: "aa" with "a" to "ab" gives "abab".
  for (size_t found; (found = FindText(text, from, at, ignoreCase)) != std::string::npos;
       at = found + from.size()) {
    out.append(text, at, found - at);
    out.append(to);
  }
  out.append(text, at, std::string::npos);
  return out;
}

}  // namespace zarn_agent
