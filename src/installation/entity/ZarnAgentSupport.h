// Small helpers of the unit and network agents: a cleanup that runs on every path, and the
// splitting of the lists units and the server give as text.
#pragma once

#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "kel_common/Kel_Exception.h"
#include "qaldo/QaldoExceptions.h"

class TIntegerQaldoAttribute;
class TKelAttribute;
struct TEnumTypeInfo;

namespace zarn_agent {

// Runs body, then cleanup, also when body raises; a failure of the cleanup while body's
// failure is on its way is dropped, so that the first failure reaches the caller.
template <class Body, class Cleanup>
void WithCleanup(Body&& body, Cleanup&& cleanup) {
  try {
    body();
  } catch (...) {
    try {
      cleanup();
    } catch (...) {}
    throw;
  }
  cleanup();
}

// Blank-separated words, empty ones skipped: the items of a list parameter (QaldoListItems).
std::vector<std::string> SplitWords(std::string_view text);
// Items separated by commas or blanks; an item in double quotes may hold either.
std::vector<std::string> SplitListItems(std::string_view text);
// A sign (optional) and decimal digits only.
bool IsDecimalItem(std::string_view text);
bool IsHexDigitItem(std::string_view text);
// Every occurrence of from replaced by to, left to right; with ignoreCase the search ignores
// the case of ASCII letters.
std::string ReplaceAllText(std::string text, std::string_view from, std::string_view to,
                           bool ignoreCase);

// Numbers read from a unit. A text that is no number (blank, empty, a control character or
// anything else) or a number the unit cannot hold fails the read with
// EQaldoUnitParameterFormatError naming the parameter and the text: a spoilt value never
// becomes a default. Decimal or the run-time's hexadecimal forms ("$2C"), blanks around.
constexpr int64_t AnyNumberMin = std::numeric_limits<int32_t>::min();
constexpr int64_t AnyNumberMax = std::numeric_limits<int32_t>::max();
// A byte the unit holds: 0..255.
constexpr int64_t UnitByteMax = 255;
constexpr int64_t UnitWordMax = 65535;
// What the unit can hold of a parameter or of each item of a list parameter, and what becomes
// of a number outside Min..Max: refused, or where the unit itself keeps only the low eight bits
// of what it is given, those; or held to the nearer end where the model holds it so. A text of
// more than 32 bits is no number and refused whatever the rule.
enum class TOutOfRange { Refuse, LowEightBits, Clamp };
struct TUnitRange {
  int64_t Min = 0;
  int64_t Max = UnitByteMax;
  TOutOfRange Outside = TOutOfRange::Refuse;
  // Where the model holds only some numbers of Min..Max: its own test of a number (the model's
  // conversion of it, ModelConverts); a number it fails is refused as one outside the range.
  bool (*Holds)(int32_t value) = nullptr;
};
constexpr TUnitRange UnitByte{0, UnitByteMax};
constexpr TUnitRange UnitWord{0, UnitWordMax};
constexpr TUnitRange UnitFlag{0, 1};
constexpr TUnitRange EightBits{0, UnitByteMax, TOutOfRange::LowEightBits};
constexpr TUnitRange ClampedByte{0, UnitByteMax, TOutOfRange::Clamp};
constexpr TUnitRange AnyNumber{AnyNumberMin, AnyNumberMax};
// The numbers of an enumeration of the model: its ordinals.
TUnitRange EnumerationRange(const TEnumTypeInfo& type);
// The model's conversion of a number as the test of what it holds: what it raises on is not held.
template <auto Convert>
bool ModelConverts(int32_t value) {
  try {
    Convert(value);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
// The bytes the model's conversion takes.
template <auto Convert>
constexpr TUnitRange ConvertedByte{0, UnitByteMax, TOutOfRange::Refuse, &ModelConverts<Convert>};
// The one reading of a number a unit sent, and of every item of a list.
int32_t ReadUnitNumber(std::string_view parameter, std::string_view text, TUnitRange range);
std::vector<int32_t> ReadUnitNumbers(std::string_view parameter, std::string_view text,
                                     TUnitRange range);
inline int32_t ReadParameterNumber(std::string_view parameter, std::string_view text,
                                   int64_t min = 0, int64_t max = UnitByteMax) {
  return ReadUnitNumber(parameter, text, {min, max});
}
// A blank-separated list, runs of blanks taken as one: an empty text is an empty list.
inline std::vector<int32_t> ReadParameterNumbers(std::string_view parameter, std::string_view text,
                                                 int64_t min = 0, int64_t max = UnitByteMax) {
  return ReadUnitNumbers(parameter, text, {min, max});
}
// Item index of such a list, def past its end.
int32_t ReadParameterItem(std::string_view parameter, std::string_view text, int index, int32_t def,
                          int64_t min = 0, int64_t max = UnitByteMax);
// Item index of a list parameter, def past its end.
int32_t ParameterItem(TKelAttribute* list, int index, int32_t def = 0, int64_t min = 0,
                      int64_t max = UnitByteMax);
// A single number parameter read as above.
int32_t ParameterNumber(TKelAttribute* parameter, int64_t min, int64_t max);
// The same, but a text that is empty or blank is the number given.
int32_t ParameterNumberOr(TKelAttribute* parameter, int32_t empty, int64_t min = 0,
                          int64_t max = UnitByteMax);
// Fails the read: the parameter was read as the text, but the unit holds what is said.
[[noreturn]] void RefuseParameter(std::string_view parameter, std::string_view text,
                                  std::string_view holds);
// A number already read (a count, an index, an address, a packed part) checked against what
// the model can hold before anything is built from it.
int32_t CheckParameterRange(std::string_view parameter, int64_t value, int64_t min, int64_t max);
int32_t CheckParameterRange(std::string_view parameter, int64_t value, const TUnitRange& range);
// An application, group or level number read from a unit: 0..255.
int32_t BusAddress(std::string_view parameter, int64_t value);
// Such a number, made only from the parameter that held it, and refused by that parameter's
// name: a lookup that takes one cannot refuse a number without naming where it came from. A
// number of the program's own (the trigger or enable control application) is taken only as a
// constant, checked as the program is compiled.
class TBusNumber {
 public:
  TBusNumber(std::string_view parameter, int64_t value) : Number(BusAddress(parameter, value)) {}
  TBusNumber(const TKelAttribute* parameter, int64_t value);
  // The parameter's whole value.
  TBusNumber(const TIntegerQaldoAttribute* parameter);
  consteval TBusNumber(int32_t constant) : Number(constant) {
    if (constant < 0 || constant > UnitByteMax) throw "a bus number is 0..255";
  }
  int32_t Value() const { return Number; }

 private:
  int32_t Number;
};
// The agent's parameter takes the text the unit sent. The integer, boolean and list kinds, and
// a text parameter given a range, read it as numbers first, each in the range (a boolean is 0
// or 1; a boolean list holds any integers); a list whose items were cut to eight bits or held
// to their range keeps the items taken.
void SetParameterText(TKelAttribute* parameter, const std::string& text,
                      const TUnitRange* range = nullptr);
// The value the parameter holds now, however it came there, against what a read takes of it:
// each number inside the range and held by the model, else refused by the parameter's name as
// a read refuses it. A boolean holds whatever it holds.
void CheckParameterHeld(TKelAttribute* parameter, const TUnitRange& range);
// The refusals of a read that goes on past a refused item (the units a scan or the unit tree
// reports): what Take refuses by name is kept and left out, the rest is read; RaiseAny then
// fails the read with every refusal, one to a line, as the refusal it is. A line two reads
// refused alike (a unit on the bus and its database copy) is kept once.
class TRefusals {
 public:
  template <class Body>
  bool Take(Body&& body) {
    try {
      body();
      return true;
    } catch (const EQaldoUnitParameterFormatError& e) {
      Keep(e);
      return false;
    }
  }
  // The same for a read of one object of a loop over many: one that could not be made at all
  // (the link lost, the gateway refusing the command) is left out as a refused one is, and the
  // loop goes on; the first such failure is kept for RaiseUnread. A cancel ends the loop.
  template <class Body>
  bool TakeOrSkip(Body&& body) {
    try {
      return Take(body);
    } catch (const EAbort&) {
      throw;
    } catch (const std::exception&) {
      if (!Unread) Unread = std::current_exception();
      return false;
    }
  }
  void RaiseAny() const;
  // Fails with the first read that could not be made, if any.
  void RaiseUnread() const;
  std::vector<std::string> Texts;
  std::exception_ptr Unread;

 private:
  void Keep(const EQaldoUnitParameterFormatError& refusal);
};
// The lines of a refusal, one for each value refused.
std::vector<std::string> RefusalLines(const EQaldoUnitParameterFormatError& refusal);
// The unit address a gateway reports for a unit it found: a byte.
int32_t FoundUnitAddress(std::string_view text);

// What the parameter holds unless its agent says otherwise: a byte for the integer kinds, 0 or
// 1 for a boolean; none for a text.
const TUnitRange* KindRange(TKelAttribute* parameter);

}  // namespace zarn_agent
