// Raw bytes; the text and XML form is Base64.
#pragma once

#include "keshxml/Kel_TKeshAttribute.h"
#include "kel_common/Kel_Maths.h"

class TBlobAttribute : public TKeshAttribute {
  KEL_CLASS(TBlobAttribute, TKeshAttribute)
 public:
  using inherited::inherited;

  // The bytes themselves: writing through them does not notify.
  TByteArray& GetStream() { return Stream; }

  // Does not acknowledge.
  std::string GetAsString() override;
  // The Base64 is written straight into out: a recording is tens of kilobytes.
  void AppendXML(std::string& out) override;
  // Decoded bytes replace the old ones, without a notification and without Modified.
  void ParseString(const std::string& text) override;
  // A blob gives no variant: the result stays empty.
  TVariant GetAsVariant() override { return {}; }
  void SetAsVariant(const TVariant& value) override { SetAsString(value.AsString()); }
  void Clear() override { Stream = TByteArray(); }
  bool IsEmpty() override { return Stream.empty(); }

 protected:
  void Initialise() override;

 private:
  TByteArray Stream;
};

void InitialiseBlobAttribute();
inline void FinaliseBlobAttribute() {}
