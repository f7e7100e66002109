// Attributes whose values are exchanged with the gateway server. Their classes mark them:
// the unit agent writes an active, modified attribute to a unit's programming parameters
// only when it is of one of the gateway kinds (see IsCopiedQaldoAttribute).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

// A number of the gateway's database that names its object. Read from XML, text that is no
// number is held as written instead of failing the whole read with a conversion error that
// names nothing: the object's reader refuses it by name (GetAsString gives it back). A value
// set afterwards replaces it.
class TDatabaseNumberAttribute : public TIntegerAttribute {
  KEL_CLASS(TDatabaseNumberAttribute, TIntegerAttribute)
 public:
  using inherited::inherited;
  void SetXMLValue(const std::string& text) override;
  void SetValue(int32_t value) override;
  std::string GetAsString() override;
  void Clear() override;

 private:
  std::optional<std::string> Written;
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
