// Double attribute, held to the integer Min..Max when the two differ. Its text has a full
// stop as the decimal separator whatever the user's locale.
#pragma once

#include "keshxml/Kel_TKeshAttribute.h"

class TFloatAttribute : public TKeshAttribute {
  KEL_CLASS(TFloatAttribute, TKeshAttribute)
 public:
  using inherited::inherited;

  TValueChangingEvent<double> OnChanging;

  double GetValue() const { return Value; }
  // Offered to OnChanging, range-tested, then stored.
  virtual void SetValue(double value);

  // The general format with the fewest digits that read back to the same value: a project
  // saved and loaded again keeps every value exactly.
  std::string GetAsString() override;
  // Unreadable text raises EConvertError.
  void ParseString(const std::string& text) override;
  TVariant GetAsVariant() override;
  void SetAsVariant(const TVariant& value) override { SetValue(value.AsDouble()); }
  double GetAsFloat() override { return Value; }
  void Clear() override { Value = 0; }
  bool IsEmpty() override { return Value == 0; }

 protected:
  void Initialise() override;

 private:
  double Value = 0;
};

void InitialiseFloatAttribute();
inline void FinaliseFloatAttribute() {}
