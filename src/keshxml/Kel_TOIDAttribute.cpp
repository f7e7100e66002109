/*
 * Makes, formats and parses GUIDs, and keeps an object's identity as either a GUID or a text. Text
 * and GUID fields are converted through the same 16 bytes, most significant first, so a GUID
 * written out and parsed again is the same one. The setters ignore a frozen identity or an equal
 * value; otherwise they store the new value, bring the cached text into line and only then call
 * Changed, so a listener reads the new identity.
 */
#include "keshxml/Kel_TOIDAttribute.h"

#include <atomic>
#include <random>

#include "keshxml/Kel_XMLText.h"
#include "kel_common/Kel_CharClass.h"

namespace {

TGUID GuidFromBytes(const uint8_t (&b)[16]) {
  TGUID g;
  // The casts to uint32_t matter: a byte of 0x80 or more shifted by 24 would not fit a signed int.
  // Bytes 01 23 45 67 give 0x01234567.
  g.D1 = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
  g.D2 = static_cast<uint16_t>((b[4] << 8) | b[5]);
  g.D3 = static_cast<uint16_t>((b[6] << 8) | b[7]);
  for (int i = 0; i < 8; ++i) g.D4[i] = b[8 + i];
  return g;
}

// One generator for the process, seeded once from the system: asking the system for every
// byte of every new object's GUID made creating objects slow. A split-mix sequence over an
// atomic counter needs no lock, so objects may be made on any thread.
std::atomic<uint64_t>& GuidState() {
  static std::atomic<uint64_t> state{[] {
    std::random_device device;
    return (uint64_t(device()) << 32) ^ device();
  }()};
  return state;
}

uint64_t NextRandom64() {
  constexpr uint64_t golden = 0x9E3779B97F4A7C15ull;
  // fetch_add returns the old counter, so adding golden again yields the value this call has
  // claimed. Two threads cannot claim the same one, and relaxed order is enough because no other
  // data depends on the counter.
  uint64_t z = GuidState().fetch_add(golden, std::memory_order_relaxed) + golden;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The character must already have passed IsHexDigitChar, as in TextToGuid; other characters give a
// meaningless number.
int HexValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return ch - 'A' + 10;
}

}  // namespace

TGUID NewGuid() {
  uint8_t b[16];
  for (int half = 0; half < 2; ++half) {
    uint64_t bits = NextRandom64();
    for (int i = 0; i < 8; ++i) b[half * 8 + i] = static_cast<uint8_t>(bits >> (8 * i));
  }
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);  // variant
  return GuidFromBytes(b);
}

std::string GuidToText(const TGUID& g) {
  static const char digits[] = "0123456789ABCDEF";
  const uint8_t bytes[16] = {uint8_t(g.D1 >> 24),
                             uint8_t(g.D1 >> 16),
                             uint8_t(g.D1 >> 8),
                             uint8_t(g.D1),
                             uint8_t(g.D2 >> 8),
                             uint8_t(g.D2),
                             uint8_t(g.D3 >> 8),
                             uint8_t(g.D3),
                             g.D4[0],
                             g.D4[1],
                             g.D4[2],
                             g.D4[3],
                             g.D4[4],
                             g.D4[5],
                             g.D4[6],
                             g.D4[7]};
  // 32 digits, four hyphens and two braces make 38. Filling with hyphens first means the loop only
  // has to step over them.
  std::string text(38, '-');
  text.front() = '{';
  text.back() = '}';
  size_t at = 1;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) ++at;  // past a hyphen
    text[at++] = digits[bytes[i] >> 4];
    text[at++] = digits[bytes[i] & 0x0F];
  }
  return text;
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
      // Each group in the layout has an even number of digits, so text[i + 1] is the second digit
      // of the same byte: "7F" gives 0x7F.
      b[n++] = static_cast<uint8_t>(HexValue(text[i]) << 4 | HexValue(text[i + 1]));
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
  // A text kept from reading belongs to the old GUID, and GetAsString would prefer it to the new
  // one.
  ReadText.reset();
  TextKnown = false;
  Changed();
}

void TGuidOid::Regenerate() {
  Guid = NewGuid();
  ReadText.reset();
  TextKnown = false;
}

std::string TGuidOid::GetAsString() {
  if (ReadText) return *ReadText;
  if (!TextKnown) {
    TextKnown = true;
    AcknowledgeChange();
  }
  return GuidToText(Guid);
}

void TGuidOid::ParseString(const std::string& text) {
  // Parsing comes first, so an invalid text raises before anything is altered, and does so for a
  // frozen identity too.
  TGUID guid = TextToGuid(text);
  if (Frozen || SameGuid(guid, Guid)) return;
  Guid = guid;
  // A valid text is the brace form unless it has lower-case digits.
  if (text.find_first_of("abcdef") != std::string::npos)
    ReadText = std::make_unique<std::string>(text);
  else
    ReadText.reset();
  TextKnown = true;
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
  // Reading re-arms the notification: without it, the next SetValue would not be published.
  AcknowledgeChange();
  return Value;
}

std::string TOIDAttribute::GetXMLContent() { return EscapeXMLText(GetAsString()); }
