// Date-time attribute; its text is locale-free ("yyyy-mm-dd hh:nn:ss", see Kel_DateTime).
#pragma once

#include "keshxml/Kel_TKeshAttribute.h"

class TDateAttribute : public TKeshAttribute {
  KEL_CLASS(TDateAttribute, TKeshAttribute)
 public:
  using inherited::inherited;

  TDateTime GetValue() const { return Value; }
  // No range test and no OnChanging. The change is told inside the bracket too, so that the
  // attribute's OnChange runs (and Modified is set) before its owner hears of it.
  virtual void SetValue(TDateTime value);

  std::string GetAsString() override;
  // Unreadable text raises EConvertError.
  void ParseString(const std::string& text) override { SetValue(TextToDateTime(text)); }
  TVariant GetAsVariant() override;
  void SetAsVariant(const TVariant& value) override { SetValue(value.AsDateTime()); }
  TDateTime GetAsDateTime() override { return Value; }
  void Clear() override { Value = 0; }
  bool IsEmpty() override { return Value == 0; }

 protected:
  void Initialise() override;

 private:
  TDateTime Value = 0;
};

void InitialiseDateAttribute();
inline void FinaliseDateAttribute() {}
