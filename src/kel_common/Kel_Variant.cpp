/*
 * Converts a tagged value to the type the caller asks for. Each As method switches on Type, which
 * decides how Value is read; empty gives the target's zero value, while null and unreadable text
 * end in CastError.
 */
#include "kel_common/Kel_Variant.h"

#include <cmath>
#include <limits>

#include "kel_common/Kel_Strings.h"

const char* VarTypeName(TVarType type) {
  // Indexed by the enum's value, so the order has to follow TVarType.
  static const char* const names[] = {"Empty",  "Null", "Boolean", "Integer",
                                      "Double", "Date", "String"};
  return names[type];
}

TVariant TVariant::Null() {
  TVariant v;
  v.Type = varNull;
  return v;
}

TVariant TVariant::FromDateTime(TDateTime value) {
  // A date is stored as a double like any real number; the tag set next is all that tells them
  // apart.
  TVariant v(value);
  v.Type = varDate;
  return v;
}

void TVariant::CastError(TVarType to) const {
  throw EVariantTypeCastError(std::string("Could not convert variant of type (") +
                              VarTypeName(Type) + ") into type (" + VarTypeName(to) + ")");
}

std::string TVariant::AsString() const {
  switch (Type) {
    case varEmpty: return {};
    case varBoolean: return std::get<bool>(Value) ? "True" : "False";
    case varInteger: return std::to_string(std::get<int32_t>(Value));
    case varDouble: return FloatToDotText(std::get<double>(Value));
    case varDate: return DateTimeToText(std::get<double>(Value));
    case varString: return std::get<std::string>(Value);
    default: CastError(varString);
  }
}

int32_t TVariant::AsInteger() const {
  switch (Type) {
    case varEmpty: return 0;
    case varBoolean: return std::get<bool>(Value) ? -1 : 0;
    case varInteger: return std::get<int32_t>(Value);
    case varDouble:
    case varDate:
    case varString: {
      int32_t n;
      // Integer text is tried first, and text that is not one is then read as a real number, so
      // "2.5" also converts.
      if (Type == varString && TryStrToInt(std::get<std::string>(Value), n)) return n;
      double x = Type == varString ? StrToFloatDef(std::get<std::string>(Value), NAN)
                                   : std::get<double>(Value);
      double r = std::nearbyint(x);
      // Written as a negated range test so that NaN, which fails both comparisons, is refused
      // along with values out of range. It must precede the cast, which is undefined for them. In
      // the default rounding mode 2.5 gives 2 and 3.5 gives 4.
      if (!(r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max()))
        CastError(varInteger);
      return static_cast<int32_t>(r);
    }
    default: CastError(varInteger);
  }
}

double TVariant::AsDouble() const {
  switch (Type) {
    case varEmpty: return 0;
    case varBoolean:
    // Going through AsInteger makes true -1 here as well.
    case varInteger: return AsInteger();
    case varDouble:
    case varDate: return std::get<double>(Value);
    case varString: {
      double x;
      if (TryStrToFloat(std::get<std::string>(Value), x)) return x;
      int32_t n;
      if (TryStrToInt(std::get<std::string>(Value), n)) return n;
      CastError(varDouble);
    }
    default: CastError(varDouble);
  }
}

TDateTime TVariant::AsDateTime() const {
  if (Type == varString) {
    double x;
    if (TryStrToFloat(std::get<std::string>(Value), x)) return x;
    if (TryTextToDateTime(std::get<std::string>(Value), x)) return x;
    CastError(varDate);
  }
  // AsDouble would refuse null too, but its error would name Double as the target instead of Date.
  if (Type == varNull) CastError(varDate);
  return AsDouble();
}

bool TVariant::AsBoolean() const {
  switch (Type) {
    case varEmpty: return false;
    case varBoolean: return std::get<bool>(Value);
    case varInteger: return std::get<int32_t>(Value) != 0;
    case varDouble:
    case varDate: return std::get<double>(Value) != 0;
    case varString: {
      const std::string& text = std::get<std::string>(Value);
      // The words are tried before numbers; "0" then reads as false and "2" as true, and other
      // text raises the cast error.
      if (SameText(text, "True")) return true;
      if (SameText(text, "False")) return false;
      double x;
      if (TryStrToFloat(text, x)) return x != 0;
      int32_t n;
      if (TryStrToInt(text, n)) return n != 0;
      CastError(varBoolean);
    }
    default: CastError(varBoolean);
  }
}
