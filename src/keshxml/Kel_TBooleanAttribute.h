// Boolean attribute: its text is TrueText or FalseText; only the true text (any case,
// blanks around ignored) reads as true.
#pragma once

#include "keshxml/Kel_TKeshAttribute.h"

class TBooleanAttribute : public TKeshAttribute {
  KEL_CLASS(TBooleanAttribute, TKeshAttribute)

 private:
  bool Value = false;

 public:
  using inherited::inherited;

  // Every boolean has the same two words unless it is given its own.
  TSharedText FalseText = FalseWord();
  TSharedText TrueText = TrueWord();
  static const TSharedText& FalseWord();
  static const TSharedText& TrueWord();

  bool GetValue() const { return Value; }
  virtual void SetValue(bool value);

  std::string GetAsString() override;
  void ParseString(const std::string& text) override;
  TVariant GetAsVariant() override;
  void SetAsVariant(const TVariant& value) override { SetValue(value.AsBoolean()); }
  bool GetAsBoolean() override;
  int32_t GetAsInteger() override;
  // Does not acknowledge.
  double GetAsFloat() override { return Value ? 1.0 : 0.0; }
  // False, without a notification.
  void Clear() override { Value = false; }
  bool IsEmpty() override { return !Value; }

 protected:
  void Initialise() override;
};

void InitialiseBooleanAttribute();
inline void FinaliseBooleanAttribute() {}
