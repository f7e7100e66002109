/*
 * Appends fields to the in-memory Stream in call order, so that the order of a derived compiler's
 * write calls is the layout of its file. Nothing here empties Stream before a build. Finished
 * bytes leave through SaveBytes, which hands them to Output when one is set and otherwise replaces
 * the file directly. The free functions look up project objects, convert text to the unit's bytes
 * and raise the compile failure.
 */
#include "olva/compiler/Kel_TCustomCompiler.h"

#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "kel_common/Kel_CharClass.h"
#include "keshxml/Kel_TKeshObjectCollection.h"
#include "keshxml/Kel_TKeshObjectReference.h"
#include "keshxml/Kel_TKeshStudio.h"
#include "keshxml/Kel_TStringAttribute.h"
#include "olva/model/TdornFirmwareWord.h"
#include "platform/AtomicFile.h"

TKelError* EOlvaCompilerException::CreateKelError() const {
  TKelError* e = New<TKelError>();
  // Must stay equal to what GetErrorID returns in the header.
  e->Number = 16201;
  e->HelpContext = 16201;
  e->DialogType = dtError;
  e->Title = "Compile fail";
  e->MessageText = "Olva failed to compile the project.\r\n%1";
  return e;
}

void RaiseCompilerError(const std::string& text) {
  throw MakeDialogException<EOlvaCompilerException>(text);
}

std::string UnitText(std::string_view text, size_t maxChars) {
  return kel::AnsiText(text, maxChars);
}

TKeshObject* PeekReference(TKeshObjectReference* reference) {
  if (!reference) return nullptr;
  switch (reference->GetRefState()) {
    case rsBound: return reference->GetTarget();
    // The path is looked up anew on each call, since the result is not stored in the reference.
    case rsByOID: return FindObjectByPath(reference->GetOID());
    default: return nullptr;
  }
}

std::vector<TKeshObject*> CollectionItems(TKeshObjectReferenceCollection* collection) {
  std::vector<TKeshObject*> items;
  // Null items are kept, so callers must test each one.
  for (int i = 0; i < collection->GetCount(); ++i) items.push_back(collection->GetItem(i));
  return items;
}

TDateTime LocalNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  TDateTimeParts parts;
  // tm counts years from 1900 and months from 0.
  parts.Year = local.tm_year + 1900;
  parts.Month = local.tm_mon + 1;
  parts.Day = local.tm_mday;
  parts.Hour = local.tm_hour;
  parts.Minute = local.tm_min;
  parts.Second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second
  parts.MilliSecond = static_cast<int>(now.tv_nsec / 1000000);
  return EncodeDateTimeParts(parts);
}

// --- TdornPartCompiler

void TdornPartCompiler::WriteByte(int32_t value) { Stream.push_back(static_cast<uint8_t>(value)); }

void TdornPartCompiler::WriteBoolean(bool value) { Stream.push_back(value ? 1 : 0); }

void TdornPartCompiler::WriteUInt16BE(uint16_t value) {
  Stream.push_back(static_cast<uint8_t>(value >> 8));
  Stream.push_back(static_cast<uint8_t>(value));
}

void TdornPartCompiler::WriteUInt32BE(uint32_t value) {
  // The shift is signed so that the step below 0 ends the loop; 0x01020304 gives 01 02 03 04.
  for (int shift = 24; shift >= 0; shift -= 8)
    Stream.push_back(static_cast<uint8_t>(value >> shift));
}

void TdornPartCompiler::WriteUInt32LE(uint32_t value) {
  for (int shift = 0; shift <= 24; shift += 8)
    Stream.push_back(static_cast<uint8_t>(value >> shift));
}

void TdornPartCompiler::WriteFixedString(std::string_view text, size_t width) {
  WritePaddedString(text, width);
}

void TdornPartCompiler::WriteStringAttribute(TStringAttribute* attribute, size_t extra) {
  WriteFixedString(attribute->GetAsString(), static_cast<size_t>(attribute->MaxLength));
  WriteRepeatedByte(0, extra);
}

// The text is expected to fit; a longer one is cut rather than overrun the field.
void TdornPartCompiler::WritePaddedString(std::string_view text, size_t width) {
  std::string bytes = UnitText(text, width);
  Stream.insert(Stream.end(), bytes.begin(), bytes.end());
  // Relies on UnitText having cut the text to width, as the unsigned subtraction would wrap
  // otherwise. "AB" at width 4 gives 41 42 00 00.
  WriteRepeatedByte(0, width - bytes.size());
}

// Fills exactly 2 * slots bytes, and slots must be at least 1. With 4 slots and the words 7 and 9
// it writes 00 07 00 09 FF FF 00 00.
void TdornPartCompiler::WritePhrase(TdornFirmwareWordRefCollection* phrase, int slots) {
  int written = 0;
  if (phrase)
    for (TKeshObject* item : CollectionItems(phrase)) {
      auto* word = dynamic_cast<TdornFirmwareWord*>(item);
      if (!word) continue;
      // The last slot is kept for the closing 0xFFFF, so further words are dropped.
      if (written == slots - 1) break;
      WriteUInt16BE(static_cast<uint16_t>(word->LibraryIndex->GetValue()));
      ++written;
    }
  WriteUInt16BE(0xFFFF);
  WriteRepeatedByte(0, 2 * static_cast<size_t>(slots - 1 - written));
}

void TdornPartCompiler::WriteSwappedDateTime(TDateTime value) {
  uint64_t bits = 0;
  static_assert(sizeof bits == sizeof value);
  std::memcpy(&bits, &value, sizeof bits);
  // Shifting the value makes the result independent of the host's byte order. 1.0 is
  // 0x3FF0000000000000 and ends in 3F F0, where plain little-endian ends in F0 3F.
  for (int pair = 0; pair < 4; ++pair) {
    Stream.push_back(static_cast<uint8_t>(bits >> (16 * pair + 8)));
    Stream.push_back(static_cast<uint8_t>(bits >> (16 * pair)));
  }
}

void TdornPartCompiler::WriteRepeatedByte(uint8_t value, size_t count) {
  Stream.insert(Stream.end(), count, value);
}

void TdornPartCompiler::DeleteExisting(const std::string& fileName) {
  std::error_code ec;
  // A file that does not exist sets no error, so only a real failure to delete raises.
  std::filesystem::remove(fileName, ec);
  if (ec) throw std::system_error(ec, "Cannot delete " + fileName);
}

void TdornPartCompiler::SaveBytes(const std::string& fileName, const TByteArray& bytes) {
  if (Output)
    Output->Add(fileName, AsText(bytes));
  else
    plat::WriteFileAtomic(fileName, AsText(bytes));
}

// The view borrows the array's memory and holds only while the array lives unchanged.
std::string_view AsText(const TByteArray& bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}
