#include "Kel_TOIDAttribute.h"

#include <cstdio>
#include <random>

#include "Kel_XMLText.h"
#include "kel_common/Kel_CharClass.h"

namespace {

TGUID GuidFromBytes(const uint8_t (&b)[16]) {
  TGUID g;
  g.D1 = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
  g.D2 = static_cast<uint16_t>((b[4] << 8) | b[5]);
  g.D3 = static_cast<uint16_t>((b[6] << 8) | b[7]);
  for (int i = 0; i < 8; ++i) g.D4[i] = b[8 + i];
  return g;
}

}  // namespace

TGUID NewGuid() {
  static thread_local std::random_device device;
  std::uniform_int_distribution<unsigned> byte(0, 255);
  uint8_t b[16];
  for (auto& x : b) x = static_cast<uint8_t>(byte(device));
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);  // variant
  return GuidFromBytes(b);
}

std::string GuidToText(const TGUID& g) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.D1, g.D2,
                g.D3, g.D4[0], g.D4[1], g.D4[2], g.D4[3], g.D4[4], g.D4[5], g.D4[6], g.D4[7]);
  return buf;
}

TGUID TextToGuid(const std::string& text) {
  static const char layout[] = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
  bool valid = text.size() == sizeof layout - 1;
  for (size_t i = 0; valid && i < text.size(); ++i)
    valid = layout[i] == 'X' ? IsHexDigitChar(text[i]) : text[i] == layout[i];
  if (!valid) throw EConvertError("'" + text + "' is not a valid GUID value");
  uint8_t b[16];
  int n = 0;
  for (size_t i = 0; i < text.size(); ++i)
    if (layout[i] == 'X') {
      b[n++] = static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16));
      ++i;
    }
  return GuidFromBytes(b);
}

bool SameGuid(const TGUID& a, const TGUID& b) {
  return a.D1 == b.D1 && a.D2 == b.D2 && a.D3 == b.D3 && a.D4 == b.D4;
}

void TGuidOid::Initialise() {
  TOIDAttribute::Initialise();
  Kind = catGUID;
  Guid = NewGuid();
}

void TGuidOid::SetGuid(const TGUID& guid) {
  if (Frozen || SameGuid(guid, Guid)) return;
  Guid = guid;
  CachedText.clear();
  Changed();
}

void TGuidOid::Regenerate() {
  Guid = NewGuid();
  CachedText.clear();
}

std::string TGuidOid::GetAsString() {
  if (!CachedText.empty()) return CachedText;
  CachedText = GuidToText(Guid);
  AcknowledgeChange();
  return CachedText;
}

void TGuidOid::ParseString(const std::string& text) {
  TGUID guid = TextToGuid(text);
  if (Frozen || SameGuid(guid, Guid)) return;
  Guid = guid;
  CachedText = text;
  Changed();
}

void TStringOid::Initialise() {
  TOIDAttribute::Initialise();
  Kind = catString;
}

void TStringOid::SetValue(const std::string& value) {
  if (Frozen || value == Value) return;
  Value = value;
  Changed();
}

std::string TStringOid::GetAsString() {
  AcknowledgeChange();
  return Value;
}

std::string TOIDAttribute::GetXMLContent() { return EscapeXMLText(GetAsString()); }
