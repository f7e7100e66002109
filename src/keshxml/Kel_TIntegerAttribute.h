// 32-bit integer attribute, held to Min..Max when the two differ.
#pragma once

#include "keshxml/Kel_TKeshAttribute.h"

class TIntegerAttribute : public TKeshAttribute {
  KEL_CLASS(TIntegerAttribute, TKeshAttribute)

 private:
  int32_t Value = 0;

 public:
  using inherited::inherited;

  TValueChangingEvent<int32_t> OnChanging;

  int32_t GetValue() const { return Value; }
  // Offered to OnChanging, range-tested, then stored.
  virtual void SetValue(int32_t value);
  // The value is pulled inside the new bound at once, without a notification.
  void SetMax(int32_t value) override;
  void SetMin(int32_t value) override;

  std::string GetAsString() override;
  // The run-time's integer syntax, else "\"<text>\" is not a valid integer".
  void ParseString(const std::string& text) override;
  TVariant GetAsVariant() override;
  void SetAsVariant(const TVariant& value) override { SetValue(value.AsInteger()); }
  int32_t GetAsInteger() override { return Value; }
  double GetAsFloat() override { return Value; }
  // Back to Min, with a notification.
  void Clear() override { StoreValue(Value, Min); }
  bool IsEmpty() override { return Value == 0; }

 protected:
  void Initialise() override;
};

void InitialiseIntegerAttribute();
inline void FinaliseIntegerAttribute() {}
