/*
 * Numbers the project's words and writes two pairs of files from them, an index and a data file
 * each for the recordings and for the spoken texts. Compile collects and numbers the words, checks
 * the count, sorts by number, then runs WritePhraseFiles once per pair with a different writer.
 * The writer decides how an entry and its data are encoded, while the shared loop decides which
 * slot a word takes. Both passes use the same sorted Words, so a word has the same slot in both
 * indexes.
 */
#include "olva/compiler/TdornAudioCompiler.h"

#include <algorithm>

#include "kel_common/Kel_Crc32.h"
#include "keshxml/Kel_TKeshEntityManager.h"
#include "keshxml/Kel_TKeshObjectCollection.h"
#include "keshxml/Kel_TObjectAttribute.h"
#include "olva/model/TdornFirmwareUnit.h"

namespace {

int32_t IndexOf(TdornFirmwareWord* word) { return word->LibraryIndex->GetValue(); }

void SetIndex(TdornFirmwareWord* word, int32_t index) {
  if (IndexOf(word) != index) word->LibraryIndex->SetValue(index);
}

// Every word of a word collection.
template <class F>
void ForEachWord(TdornFirmwareWordCollection* words, F&& f) {
  // The count is read once, so f must not add or remove words; null items are skipped.
  for (int i = 0, count = words->GetCount(); i < count; ++i)
    if (TdornFirmwareWord* word = words->Item(i)) f(word);
}

}  // namespace

// --- Writers

void TPhraseWriter::Start() {
  IndexStream.clear();
  // The leading zero byte makes the first word start at offset 1, which keeps its entry distinct
  // from the 0, 0 of an empty slot.
  DataStream.assign(1, 0);
  // Room for all the unit takes, so that megabytes of recordings are not copied through every
  // size on their way; the pages not written are never touched.
  DataStream.reserve(Capacity);
  CRC = 0;
}

// Returns where the bytes start and closes them with a zero byte. On a fresh stream, 3 bytes
// return offset 1 and leave the next data to start at 5.
size_t TPhraseWriter::AppendData(const uint8_t* bytes, size_t size) {
  size_t offset = DataStream.size();
  DataStream.insert(DataStream.end(), bytes, bytes + size);
  DataStream.push_back(0);
  return offset;
}

size_t TPhraseAudioWriter::WriteData(TdornFirmwareWord* word) {
  const TByteArray& audio = word->GetAudio();
  return AppendData(audio.data(), audio.size());
}

// Eight bytes an entry, offset then size, both big-endian: offset 1 and size 4 give 00 00 00 01 00
// 00 00 04.
void TPhraseAudioWriter::WriteIndexEntry(size_t offset, size_t size) {
  for (uint32_t value : {static_cast<uint32_t>(offset), static_cast<uint32_t>(size)})
    for (int shift = 24; shift >= 0; shift -= 8)
      IndexStream.push_back(static_cast<uint8_t>(value >> shift));
}

size_t TPhraseAudioWriter::GetDataSize(TdornFirmwareWord* word) {
  // Counts the zero byte that AppendData adds, so the size matches what was stored.
  return word->GetAudio().size() + 1;
}

namespace {

// What the word says, as the unit's bytes, up to the first 0x00 character.
std::string SpokenBytes(TdornFirmwareWord* word) {
  std::string text = word->GetSpokenText();
  // Without a zero character find returns npos, and min then keeps the whole text.
  text.resize(std::min(text.size(), text.find('\0')));
  return UnitText(text);
}

}  // namespace

size_t TPhraseTextWriter::WriteData(TdornFirmwareWord* word) {
  std::string text = SpokenBytes(word);
  return AppendData(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// The index holds 16-bit offsets: text that starts beyond them could not be found by the
// unit, so the compile stops rather than send a wrong index.
void TPhraseTextWriter::WriteIndexEntry(size_t offset, size_t size) {
  // Only the start has to fit: a text at offset 65535 is still accepted, one at 65536 stops the
  // compile.
  if (offset > 0xFFFF || size > 0xFFFF)
    RaiseCompilerError("Memory capacity exceeded by " + ClassName() +
                       ". The text index can address 65535 bytes, but a text ends at byte " +
                       std::to_string(offset + size) + ".");
  for (size_t value : {offset, size}) {
    IndexStream.push_back(static_cast<uint8_t>(value >> 8));
    IndexStream.push_back(static_cast<uint8_t>(value));
  }
}

size_t TPhraseTextWriter::GetDataSize(TdornFirmwareWord* word) {
  // Measured after the conversion to unit bytes, as WriteData stores it, because the project's
  // text may have another length.
  return SpokenBytes(word).size() + 1;
}

// --- TdornAudioCompiler

void TdornAudioCompiler::SaveToFile(const std::string&) {
  KEL_ASSERT(false, "procedure TdornAudioCompiler.SaveToFile(FileName: String); not implemented");
}

// The order matters: words need numbers before the check and the sort, and WritePhraseFiles needs
// them ascending. The count is checked before any file is saved. Both CRCs are set only at the
// end, so a compile that raises leaves the earlier values.
void TdornAudioCompiler::Compile(TdornFirmwareUnit* unit) {
  SetUnit(unit);
  KEL_ASSERT(Unit, "No unit to compile");
  CollectWords();
  CheckWordCount();
  std::stable_sort(Words.begin(), Words.end(), [](TdornFirmwareWord* a, TdornFirmwareWord* b) {
    return IndexOf(a) < IndexOf(b);
  });
  TPhraseAudioWriter audio;
  WritePhraseFiles(audio, AudioIndexFile, AudioDataFile, &Words);
  TPhraseTextWriter text;
  WritePhraseFiles(text, TextIndexFile, TextDataFile, &Words);
  AudioCRC = audio.CRC;
  TextCRC = text.CRC;
}

void TdornAudioCompiler::ResetWordIndices(TdornFirmwareUnit* unit) {
  ForEachWord(unit->GetWordLibrary()->Words, [](TdornFirmwareWord* word) {
    int32_t index = IndexOf(word);
    // Library words numbered below the compiled range or from the virtual range up keep their
    // numbers; those between are numbered afresh.
    if (index >= FirstCompiledWordIndex && index < FirstVirtualWordIndex) SetIndex(word, -1);
    word->ReleaseAudio();
  });
  // Door bell and custom words have no fixed numbers, so all of them go back to -1.
  for (TdornFirmwareWordCollection* words : {unit->GetDoorBellLibrary()->Words, unit->CustomWords})
    ForEachWord(words, [](TdornFirmwareWord* word) {
      SetIndex(word, -1);
      word->ReleaseAudio();
    });
}

void TdornAudioCompiler::CollectWords() {
  Words.clear();
  WordSet.clear();
  ResetWordIndices(Unit);
  NextIndex = FirstCompiledWordIndex;
  if (ReferencedWordsOnly) {
    ForEachWord(Unit->GetWordLibrary()->Words, [this](TdornFirmwareWord* word) {
      int32_t index = IndexOf(word);
      // Words with fixed low numbers go in even when nothing refers to them; -1 marks a word not
      // yet numbered and is left to Walk.
      if (index >= 0 && index < FirstCompiledWordIndex) AddWord(word);
    });
    Walk(Unit);
    return;
  }
  for (TdornFirmwareWordCollection* words :
       {Unit->GetWordLibrary()->Words, Unit->GetDoorBellLibrary()->Words, Unit->CustomWords})
    ForEachWord(words, [this](TdornFirmwareWord* word) {
      Number(word);
      AddWord(word);
      word->GetAudio();
    });
}

void TdornAudioCompiler::Number(TdornFirmwareWord* word) {
  // Only a word at -1 takes a number, so meeting it again changes nothing. With NextIndex at 300,
  // the first meeting gives the word 300 and the second leaves both it and 301 alone.
  if (IndexOf(word) == -1) SetIndex(word, NextIndex++);
}

void TdornAudioCompiler::AddWord(TdornFirmwareWord* word) {
  // The set answers whether the word is already in, while Words keeps the order of first meeting.
  if (WordSet.insert(word).second) Words.push_back(word);
}

// Attributes first, in definition order (owned objects walked, referenced words numbered),
// then collections (items of owning collections walked, the words of phrases numbered), so
// that the numbers come out the same on every compile of the same project.
void TdornAudioCompiler::Walk(TKeshObject* object) {
  TAttributeManager* attributes = object->Attributes();
  for (int i = 0, count = attributes->GetCount(); i < count; ++i) {
    TKelAttribute* attribute = attributes->GetAttribute(i);
    if (auto* owned = dynamic_cast<TObjectAttribute*>(attribute)) {
      if (TKeshObject* held = owned->GetObject()) Walk(held);
    } else if (auto* reference = dynamic_cast<TObjectReferenceAttribute*>(attribute)) {
      // Referenced objects are not walked, only owned ones, so references that form a circle
      // cannot make the recursion endless.
      if (auto* word = dynamic_cast<TdornFirmwareWord*>(PeekReference(reference->GetReference()))) {
        Number(word);
        AddWord(word);
      }
    }
  }
  TCollectionManager* collections = object->Collections();
  for (int i = 0, count = collections->GetCount(); i < count; ++i) {
    auto* collection = dynamic_cast<TKeshObjectReferenceCollection*>(collections->GetCollection(i));
    if (!collection) continue;
    bool owning = collection->GetOwnsObjects();
    for (TKeshObject* item : CollectionItems(collection)) {
      if (!item) continue;
      if (owning) {
        // An owned word is walked but not numbered: lying in a library does not count as a use,
        // only a reference does.
        Walk(item);
      } else if (auto* word = dynamic_cast<TdornFirmwareWord*>(item)) {
        Number(word);
        AddWord(word);
      }
    }
  }
}

void TdornAudioCompiler::CheckWordCount() {
  size_t count = Words.size();
  if (count > WordIndexEntries)
    RaiseCompilerError("Project uses too many unique words. The DORN supports a maximum of " +
                       std::to_string(WordIndexEntries) + " unique words, but this " +
                       "project uses " + std::to_string(count));
  // The system words leave gaps in the numbers, so a project just under the limit can number a
  // word past the last entry, which the unit would then lack.
  int32_t highest = -1;
  // Virtual numbers are left out, as they lie outside the compiled range and would fail the test
  // below.
  for (TdornFirmwareWord* word : Words)
    if (IndexOf(word) < FirstVirtualWordIndex) highest = std::max(highest, IndexOf(word));
  if (highest >= WordIndexEntries)
    RaiseCompilerError(
        "Project uses too many unique words. The DORN has room for word numbers up to " +
        std::to_string(WordIndexEntries - 1) + ", but this project numbers a word " +
        std::to_string(highest));
}

// Steps through the slots with j and the sorted words with i, writing one entry per slot so that
// the index always has WordIndexEntries entries. Words numbered 0 and 2 fill slots 0 and 2, and
// slot 1 and all later ones get 0, 0. A word numbered past the last slot is never reached and gets
// neither data nor entry.
void TdornAudioCompiler::WritePhraseFiles(TPhraseWriter& writer, const std::string& indexFile,
                                          const std::string& dataFile,
                                          const std::vector<TdornFirmwareWord*>* phrases) {
  KEL_ASSERT(phrases, "Phrases cannot be nil");
  writer.Start();
  size_t i = 0;
  for (int32_t j = 0; j < WordIndexEntries; ++j) {
    if (i >= phrases->size()) {
      writer.WriteIndexEntry(0, 0);
      continue;
    }
    TdornFirmwareWord* word = (*phrases)[i];
    int32_t index = IndexOf(word);
    // A number below the slot means its slot has passed. Of two words numbered 5, the first is
    // written at j = 5 and the second is caught at j = 6.
    if (index < j) {
      std::string text =
          "A Library Word has a incorrect index, most likely a duplicate index value of \"" +
          std::to_string(index) + "\"\r\nWord Stack (upto last 10 words):";
      // Lists backwards from the offending word at i; the test on i keeps the unsigned subtraction
      // from wrapping near the start.
      for (size_t k = i + 1, last = i > 10 ? i - 10 : 0; k-- > last;)
        text += "\r\n " + std::to_string(IndexOf((*phrases)[k])) + " - " +
                (*phrases)[k]->GetSpokenText();
      text += "\r\n";
      kel::AssertFailed(text.c_str(), __FILE__, __LINE__);
    }
    if (index == j) {
      // The data goes first, because its offset is known only once it is appended.
      size_t offset = writer.WriteData(word);
      writer.WriteIndexEntry(offset, writer.GetDataSize(word));
      ++i;
    } else {
      // The word's number is still ahead, so i stays and this slot is left empty.
      writer.WriteIndexEntry(0, 0);
    }
  }
  // Covers the data file only, with its leading zero byte, and not the index.
  writer.CRC = Crc32(writer.DataStream.data(), writer.DataStream.size());
  // Tested before either file of this pair is saved; data of exactly Capacity bytes still passes.
  if (writer.DataStream.size() > writer.Capacity)
    RaiseCompilerError("Memory capacity exceeded by " + writer.ClassName() +
                       ". Maximum allowed size is " + std::to_string(writer.Capacity) +
                       " bytes, current size is" + std::to_string(writer.DataStream.size()) +
                       " bytes.");
  SaveBytes(indexFile, writer.IndexStream);
  SaveBytes(dataFile, writer.DataStream);
}
