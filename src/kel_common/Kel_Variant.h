// The variant through which bound controls and expressions read and write values of any
// kind: empty, null, boolean, 32-bit integer, double, date-time or text, converted on demand.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "kel_common/Kel_DateTime.h"
#include "kel_common/Kel_Exception.h"

KEL_EXCEPTION(EVariantError, Exception)
// "Could not convert variant of type (<from>) into type (<to>)"
KEL_EXCEPTION(EVariantTypeCastError, EVariantError)

enum TVarType : uint8_t {
  varEmpty,
  varNull,
  varBoolean,
  varInteger,
  varDouble,
  varDate,
  varString
};

class TVariant {
 public:
  TVariant() = default;
  TVariant(bool value) : Type(varBoolean), Value(value) {}
  TVariant(int32_t value) : Type(varInteger), Value(value) {}
  TVariant(double value) : Type(varDouble), Value(value) {}
  TVariant(std::string value) : Type(varString), Value(std::move(value)) {}
  TVariant(const char* value) : TVariant(std::string(value)) {}
  static TVariant Null();
  static TVariant FromDateTime(TDateTime value);

  TVarType VarType() const { return Type; }
  bool IsNull() const { return Type == varNull; }
  bool IsEmpty() const { return Type == varEmpty; }

  // Booleans as "True"/"False", numbers locale-free, dates as DateTimeToText; empty is "".
  std::string AsString() const;
  // Reals rounded half to even; true is -1; texts read as integers or reals.
  int32_t AsInteger() const;
  double AsDouble() const;
  // Texts read as real numbers, else as date-times.
  TDateTime AsDateTime() const;
  // Numbers are true when not 0; texts "True" and "False" in any case, or numbers.
  bool AsBoolean() const;

  bool operator==(const TVariant& other) const = default;

 private:
  [[noreturn]] void CastError(TVarType to) const;

  TVarType Type = varEmpty;
  std::variant<std::monostate, bool, int32_t, double, std::string> Value;
};

const char* VarTypeName(TVarType type);
