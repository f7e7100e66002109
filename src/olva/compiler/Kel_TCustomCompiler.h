// What the compilers of the unit's six data files share: the compile failure, the base
// classes, and the writers of the file conventions. Integers are big-endian, texts are one
// byte a character in Windows-1252 (characters it lacks become "?"), a phrase is a fixed number of
// word-index slots closed by 0xFFFF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kel_common/Kel_Class.h"
#include "kel_common/Kel_DateTime.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Maths.h"

#include <vector>

namespace plat {
class TFileReplacement;
}
class TdornFirmwareUnit;
class TdornFirmwareWordRefCollection;
class TKeshObject;
class TKeshObjectReference;
class TKeshObjectReferenceCollection;
class TStringAttribute;

// A project the unit cannot take; shown as error 16201 "Compile fail" with the check's text
// as %1.
class EOlvaCompilerException : public EKelCustomDialogException {
  KEL_CLASS(EOlvaCompilerException, EKelCustomDialogException)
 public:
  explicit EOlvaCompilerException(const std::string& text)
      : EKelCustomDialogException(TContentStrings{text}) {}
  int32_t GetErrorID() const override { return 16201; }
  TKelError* CreateKelError() const override;
};
[[noreturn]] void RaiseCompilerError(const std::string& text);

// The text as the unit's bytes, cut to maxChars characters: one byte a character in
// Windows-1252, "?" for a character it lacks.
std::string UnitText(std::string_view text, size_t maxChars = std::string_view::npos);

// The object a reference names, without binding it: resolving a path that names nothing
// empties a reference, and compiling must leave the project as it found it.
TKeshObject* PeekReference(TKeshObjectReference* reference);

// The items of a collection in order; a reference that names no object reads as none.
std::vector<TKeshObject*> CollectionItems(TKeshObjectReferenceCollection* collection);

// The local date and time now.
TDateTime LocalNow();

// The bytes as they are written to a file.
std::string_view AsText(const TByteArray& bytes);

class TdornCustomCompiler : public TObject {
  KEL_CLASS(TdornCustomCompiler, TObject)
 public:
  virtual void SetUnit(TdornFirmwareUnit* unit) { Unit = unit; }
  TdornFirmwareUnit* GetUnit() const { return Unit; }

 protected:
  TdornFirmwareUnit* Unit = nullptr;
};

// A compiler of one data file, built in memory and saved whole.
class TdornPartCompiler : public TdornCustomCompiler {
  KEL_CLASS(TdornPartCompiler, TdornCustomCompiler)
 public:
  virtual void SaveToFile(const std::string& fileName) = 0;

  // Where SaveBytes adds its files for the compile to replace them together; with none,
  // each file is replaced at once.
  plat::TFileReplacement* Output = nullptr;

  // The bytes of the file built last.
  const TByteArray& GetBytes() const { return Stream; }

 protected:
  // The low 8 bits; -1 is 0xFF.
  void WriteByte(int32_t value);
  void WriteBoolean(bool value);
  void WriteUInt16BE(uint16_t value);
  void WriteUInt32BE(uint32_t value);
  void WriteUInt32LE(uint32_t value);
  // Cut to width characters, zero-padded to width bytes.
  void WriteFixedString(std::string_view text, size_t width);
  // At the attribute's maximum length, then extra zero bytes.
  void WriteStringAttribute(TStringAttribute* attribute, size_t extra);
  // Written whole, zero-padded to width bytes.
  void WritePaddedString(std::string_view text, size_t width);
  // The word indices of the first slots-1 words, 0xFFFF, zero slots; none is an absent
  // phrase. A reference that names no word takes no slot.
  void WritePhrase(TdornFirmwareWordRefCollection* phrase, int slots);
  // The IEEE double's little-endian bytes with the bytes of each pair exchanged.
  void WriteSwappedDateTime(TDateTime value);
  void WriteRepeatedByte(uint8_t value, size_t count);

  // An existing file of that name goes first; a failure to delete it raises.
  static void DeleteExisting(const std::string& fileName);
  // Replaced whole: a failure leaves no half-written file.
  void SaveBytes(const std::string& fileName, const TByteArray& bytes);

  TByteArray Stream;
};
