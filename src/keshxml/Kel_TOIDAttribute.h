// The identity attribute of an object: a GUID or a text. Every change re-indexes the object
// in its workspace; a frozen identity ignores later changes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "keshxml/Kel_TKeshAttribute.h"

struct TGUID {
  uint32_t D1 = 0;
  uint16_t D2 = 0;
  uint16_t D3 = 0;
  std::array<uint8_t, 8> D4{};
};

// A new random (version 4) GUID.
TGUID NewGuid();
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal.
std::string GuidToText(const TGUID& guid);
// The brace form in any case; other text raises EConvertError.
TGUID TextToGuid(const std::string& text);
bool SameGuid(const TGUID& a, const TGUID& b);

class TOIDAttribute : public TKeshAttribute {
  KEL_CLASS(TOIDAttribute, TKeshAttribute)

 protected:
  bool Frozen = false;

 public:
  using inherited::inherited;

  bool IsFrozen() const { return Frozen; }
  // Escaped: a text identity may hold "&" or "<".
  std::string GetXMLContent() override;
  void Freeze() { Frozen = true; }
  TKeshObject* OwnerKeshObject = nullptr;
};

class TGuidOid : public TOIDAttribute {
  KEL_CLASS(TGuidOid, TOIDAttribute)
 public:
  using inherited::inherited;

  const TGUID& GetGuid() const { return Guid; }
  // Frozen or equal: nothing; else stored (the cached text goes) and Changed.
  void SetGuid(const TGUID& guid);
  // A new GUID without a change notification.
  void Regenerate();

  // The text as it was read, else the brace form; the first text given out after the GUID
  // changed is acknowledged.
  std::string GetAsString() override;
  // The text is parsed as a GUID and is given out as written.
  void ParseString(const std::string& text) override;
  void Clear() override { SetGuid(NewGuid()); }

 protected:
  void Initialise() override;

 private:
  TGUID Guid;
  // Kept only for a text that is not the brace form (lower-case digits): most are.
  std::unique_ptr<std::string> ReadText;
  // A text was read or given out since the GUID last changed.
  bool TextKnown = false;
};

class TStringOid : public TOIDAttribute {
  KEL_CLASS(TStringOid, TOIDAttribute)
 public:
  using inherited::inherited;

  void SetValue(const std::string& value);
  std::string GetAsString() override;
  void ParseString(const std::string& text) override { SetValue(text); }
  void Clear() override { SetValue({}); }

 protected:
  void Initialise() override;

 private:
  std::string Value;
};
