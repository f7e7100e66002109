// Attributes whose values are exchanged with the gateway server. Their classes mark them:
// the unit agent writes an active, modified attribute to a unit's programming parameters
// only when it is of one of the gateway kinds (see IsCopiedQaldoAttribute).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kel_common/Kel_Maths.h"
#include "keshxml/Kel_TBooleanAttribute.h"
#include "keshxml/Kel_TIntegerAttribute.h"
#include "keshxml/Kel_TStringAttribute.h"

// The tag name of a bus object.
class TKelTagAttribute : public TStringAttribute {
  KEL_CLASS(TKelTagAttribute, TStringAttribute)
 public:
  using inherited::inherited;
};

class TQaldoAttribute : public TStringAttribute {
  KEL_CLASS(TQaldoAttribute, TStringAttribute)
 public:
  using inherited::inherited;
  // 0 for an empty text or one that is not a number.
  int32_t AsIntegerOrZero();
};

class TStringQaldoObjectAttribute : public TStringAttribute {
  KEL_CLASS(TStringQaldoObjectAttribute, TStringAttribute)
 public:
  using inherited::inherited;
};

// A text parameter: written to the unit like the other gateway kinds when active, so a text
// that must never be written is made inactive.
class TStringQaldoAttribute : public TStringAttribute {
  KEL_CLASS(TStringQaldoAttribute, TStringAttribute)
 public:
  using inherited::inherited;
};

class TIntegerQaldoAttribute : public TIntegerAttribute {
  KEL_CLASS(TIntegerQaldoAttribute, TIntegerAttribute)
 public:
  using inherited::inherited;
};

// What a number of the gateway's database may be, and how its refusal reads:
// "<Name> read as "<text>": <NoNumber>" for text that is no number, and
// "<Name> read as "<text>": <Holds> from <Min> to <Max>" for a number beyond the range.
struct TDatabaseNumberRule {
  const char* Name;
  const char* NoNumber;
  const char* Holds;
  int32_t Min;
  int32_t Max;
};
// The number the text gives when the rule holds it, else EQaldoUnitParameterFormatError that
// names the rule and the text.
int32_t ReadDatabaseNumber(const TDatabaseNumberRule& rule, std::string_view text);

// A number the gateway's database gives an object (a network's number, a level's value, a
// label's language). What the database wrote stands as a number only once it passed the rule:
// text that is no number, or a number beyond the rule, is held as written, and every reading of
// the number raises its refusal by name, so that the object's reader leaves the object out and
// no other reader sees a number the gateway never gave. GetAsString gives the text as written,
// so a save writes back what was read. A number the program sets replaces the text.
class TDatabaseNumberAttribute : public TIntegerAttribute {
  KEL_CLASS(TDatabaseNumberAttribute, TIntegerAttribute)
 public:
  TDatabaseNumberAttribute(TAttributeManager* manager, TSharedText name,
                           const TDatabaseNumberRule& rule)
      : TIntegerAttribute(manager, std::move(name)), Rule(rule) {}
  // The number; raises the refusal of text that did not pass the rule.
  int32_t GetValue();
  // Raises the refusal of text that did not pass the rule.
  void Check() { GetValue(); }
  void SetXMLValue(const std::string& text) override;
  void SetValue(int32_t value) override;
  std::string GetAsString() override;
  TVariant GetAsVariant() override;
  int32_t GetAsInteger() override { return GetValue(); }
  double GetAsFloat() override { return GetValue(); }
  bool IsEmpty() override { return !Refused && inherited::IsEmpty(); }
  void Clear() override;
  // Whether the database wrote what the rule refuses.
  bool HoldsRefused() const { return Refused.has_value(); }

 private:
  TDatabaseNumberRule Rule;
  std::optional<std::string> Refused;
};

// The server writes booleans as "0" and "1".
class TBooleanQaldoAttribute : public TBooleanAttribute {
  KEL_CLASS(TBooleanQaldoAttribute, TBooleanAttribute)
 public:
  using inherited::inherited;

 protected:
  void Construct() override;
};

// The items of a list parameter: a run of blanks or tabs separates two items, and blanks at
// either end make no item. The lists' readers and the check of what a unit sends read alike.
std::vector<std::string> QaldoListItems(std::string_view text);
// The number of one item or of a single value: blanks and tabs around it are no part of it, a
// control character or any other character that is no part of a number makes it none.
bool QaldoItemNumber(std::string_view text, int32_t& value);

// Integers separated by single blanks.
class TIntArrayQaldoAttribute : public TStringAttribute {
  KEL_CLASS(TIntArrayQaldoAttribute, TStringAttribute)
 public:
  using inherited::inherited;
  // A part that is not a number reads 0; def past the end; a negative index is an assertion.
  int32_t GetItem(int index, int32_t def);
  // The array grows with zeros to reach the index.
  void SetItem(int index, int32_t value);
  // Through SetAsVariant, so change notification and validation apply.
  void SetItems(const TIntegerArray& items);
  TIntegerArray GetItems();
};

// "0" and "1" separated by single blanks; any non-zero integer reads as true.
class TBooleanArrayQaldoAttribute : public TStringAttribute {
  KEL_CLASS(TBooleanArrayQaldoAttribute, TStringAttribute)
 public:
  using inherited::inherited;
  bool GetItem(int index, bool def);
  // The array grows with false to reach the index.
  void SetItem(int index, bool value);
  void SetItems(const TBooleanArray& items);
  TBooleanArray GetItems();
};

// Whether the attribute is of one of the seven classes that the unit agent copies to the
// unit's programming parameters (descendants included).
bool IsCopiedQaldoAttribute(const TObject* attribute);
