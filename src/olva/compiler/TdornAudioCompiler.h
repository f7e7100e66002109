// The unit's word table: which words of the project go to the unit, the number each gets,
// and the four files that hold them: AudioIndex.dat and AudioData.dat with the recordings,
// TextIndex.dat and TextData.dat with what each word says.
#pragma once

#include <unordered_set>
#include <vector>

#include "olva/compiler/Kel_TCustomCompiler.h"
#include "olva/model/TdornFirmwareLibrary.h"

class TdornFirmwareWord;

inline constexpr int WordIndexEntries = 800;
// The numbers 0..105 are the system words', fixed; the compiler gives numbers from here on.
inline constexpr int32_t FirstCompiledWordIndex = 106;
// Numbers from here on are words the unit produces itself: they have no entry in the files.
inline constexpr int32_t FirstVirtualWordIndex = 5000;

// The writer of one index and data pair. The data starts with one 0x00 byte; each word's
// bytes are followed by one 0x00 byte, which its entry's size counts.
class TPhraseWriter : public TObject {
  KEL_CLASS(TPhraseWriter, TObject)
 public:
  explicit TPhraseWriter(size_t capacity) : Capacity(capacity) {}

  const size_t Capacity;
  uint32_t CRC = 0;
  TByteArray IndexStream;
  TByteArray DataStream;

  // An empty index and the data's leading 0x00 byte.
  void Start();
  // Appends the word's bytes and the 0x00 byte; answers the offset of the first.
  virtual size_t WriteData(TdornFirmwareWord* word) = 0;
  virtual void WriteIndexEntry(size_t offset, size_t size) = 0;
  // The size the word's entry records.
  virtual size_t GetDataSize(TdornFirmwareWord* word) = 0;

 protected:
  size_t AppendData(const uint8_t* bytes, size_t size);
};

// Recordings: u32 entries, at most 0x300000 bytes of data.
class TPhraseAudioWriter : public TPhraseWriter {
  KEL_CLASS(TPhraseAudioWriter, TPhraseWriter)
 public:
  TPhraseAudioWriter() : TPhraseWriter(AudioDataCapacity) {}
  size_t WriteData(TdornFirmwareWord* word) override;
  void WriteIndexEntry(size_t offset, size_t size) override;
  size_t GetDataSize(TdornFirmwareWord* word) override;
};

// Spoken texts: u16 entries, at most 0x20000 bytes of data.
class TPhraseTextWriter : public TPhraseWriter {
  KEL_CLASS(TPhraseTextWriter, TPhraseWriter)
 public:
  TPhraseTextWriter() : TPhraseWriter(0x20000) {}
  size_t WriteData(TdornFirmwareWord* word) override;
  // An offset or size beyond what a u16 holds fails the compile.
  void WriteIndexEntry(size_t offset, size_t size) override;
  size_t GetDataSize(TdornFirmwareWord* word) override;
};

class TdornAudioCompiler : public TdornPartCompiler {
  KEL_CLASS(TdornAudioCompiler, TdornPartCompiler)
 public:
  std::string AudioIndexFile;
  std::string AudioDataFile;
  std::string TextIndexFile;
  std::string TextDataFile;
  // Only the system words and the words the project refers to; else every word of the word
  // library, the door-bell library and the custom words.
  bool ReferencedWordsOnly = true;
  // Results: the CRC-32 of AudioData.dat and of TextData.dat.
  uint32_t AudioCRC = 0;
  uint32_t TextCRC = 0;

  // Numbers the unit's words and writes the audio pair, then the text pair.
  void Compile(TdornFirmwareUnit* unit);
  // The compiler's numbers taken back, cached audio released.
  void ResetWordIndices(TdornFirmwareUnit* unit);
  // The words of the last compile, by number.
  const std::vector<TdornFirmwareWord*>& GetWords() const { return Words; }

  // Not used for this compiler: it writes four files.
  void SaveToFile(const std::string& fileName) override;

 private:
  void CollectWords();
  void Number(TdornFirmwareWord* word);
  void AddWord(TdornFirmwareWord* word);
  void Walk(TKeshObject* object);
  void CheckWordCount();
  void WritePhraseFiles(TPhraseWriter& writer, const std::string& indexFile,
                        const std::string& dataFile,
                        const std::vector<TdornFirmwareWord*>* phrases);

  int32_t NextIndex = FirstCompiledWordIndex;
  std::vector<TdornFirmwareWord*> Words;
  std::unordered_set<TdornFirmwareWord*> WordSet;
};
