// Text attribute: MaxLength counted in characters; multi-line text is the memo kind.
#pragma once

#include "keshxml/Kel_TKeshAttribute.h"

class TStringAttribute : public TKeshAttribute {
  KEL_CLASS(TStringAttribute, TKeshAttribute)

 private:
  bool MultiLine = false;

 public:
  using inherited::inherited;

  TValueChangingEvent<std::string> OnChanging;

  bool GetMultiLine() const { return MultiLine; }
  // The kind follows: catMemo while set, else catString.
  void SetMultiLine(bool value);
  std::string GetAsUpperString() { return UpperCase(GetAsString()); }

  std::string GetAsString() override;
  // Also empty text is parsed (and so offered to OnChanging), never reset.
  void SetAsString(const std::string& text) override { ParseString(text); }
  // Offered to OnChanging, held to MaxLength, then stored.
  void ParseString(const std::string& text) override;
  TVariant GetAsVariant() override;
  void SetAsVariant(const TVariant& value) override { SetAsString(value.AsString()); }
  // "00x" or "0x" and hexadecimal digits, else the text read leniently.
  int32_t GetAsInteger() override;
  double GetAsFloat() override;
  TDateTime GetAsDateTime() override;
  std::string GetXMLContent() override;
  void Clear() override { Value.clear(); }
  bool IsEmpty() override { return Value.empty(); }

 protected:
  void Initialise() override;

 private:
  std::string Value;
};

void InitialiseStringAttribute();
inline void FinaliseStringAttribute() {}
