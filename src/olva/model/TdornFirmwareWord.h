// Words, phrases and voice-menu messages. Everything the unit says is a phrase: an ordered
// list of references to words. A word is a recording of a word library, a built-in
// placeholder (silence, or a value the unit fills in while speaking) or a custom word
// recorded by the installer and kept in the project.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "olva/model/Kel_FirmwareDomain.h"
#include "kel_common/Kel_Maths.h"
#include "keshxml/Kel_TBlobAttribute.h"

class TdornFirmwareLibrary;

class TdornFirmwareWord : public TdornFirmwareObject {
  KEL_CLASS(TdornFirmwareWord, TdornFirmwareObject)
 public:
  using inherited::inherited;

  // Fixed for the built-in system (0..105) and virtual (5000 and up) words, -1 for other
  // library words until the compiler numbers them.
  TIntegerAttribute* LibraryIndex = nullptr;
  // As shown and written to the text file ("home", "<Silence>").
  TStringAttribute* Word = nullptr;
  // The library whose audio archive holds the recording.
  TObjectReferenceAttribute* WordLibrary = nullptr;
  // The recording's name in the archive, or a placeholder beginning with "<".
  TStringAttribute* ID = nullptr;

  TdornFirmwareLibrary* GetWordLibrary();
  // The ID begins with "<": silence or a value the unit speaks at run time.
  bool IsPlaceholder();
  // The word's audio in the unit's format, made once and cached; owned by the word.
  virtual TByteArray& GetAudio();
  virtual void ReleaseAudio();
  // The text the word adds to the unit's text file.
  std::string GetSpokenText();

  // The Word text, or "<Blank Word>".
  std::string DoGetDisplayText() override;

 protected:
  void Initialise() override;
  void Finalise() override;
  // n samples of silence for "<SILENCE Duration=n>".
  void GenerateSilence(TByteArray& stream);
  void LoadLibraryAudio(TByteArray& stream);

 private:
  std::unique_ptr<TByteArray> Audio;
};

// A word recorded by the installer: its audio is kept in the project file.
class TdornCustomWord : public TdornFirmwareWord {
  KEL_CLASS(TdornCustomWord, TdornFirmwareWord)
 public:
  using inherited::inherited;

  // The recording in the unit's audio format; Base64 in XML.
  TBlobAttribute* AudioData = nullptr;

  // The AudioData stream itself.
  TByteArray& GetAudio() override { return AudioData->GetStream(); }
  void ReleaseAudio() override {}
  // The word's display text in braces.
  std::string DoGetDisplayText() override;

 protected:
  void Initialise() override;
};

// The words of a library, and the unit's custom words.
class TdornFirmwareWordCollection : public TdornFirmwareCollection<TdornFirmwareWord> {
  KEL_CLASS(TdornFirmwareWordCollection, TdornFirmwareCollection<TdornFirmwareWord>)
 public:
  explicit TdornFirmwareWordCollection(TCollectionManager* manager = nullptr, std::string name = {})
      : TdornFirmwareCollection(manager, std::move(name), "Word") {}

  TdornCustomWord* AddCustomWord();
  // A "CustomWord" element (any case) makes a custom word, any other a library word.
  TKeshObject* AddNewForElement(const std::string& elementName) override;
  // Words survive a clear, also the one before a load.
  void Clear() override {}
};

// A phrase: references to words, in the order they were added and moved; a word may occur
// several times.
class TdornFirmwareWordRefCollection : public TKeshObjectReferenceCollection {
  KEL_CLASS(TdornFirmwareWordRefCollection, TKeshObjectReferenceCollection)
 public:
  explicit TdornFirmwareWordRefCollection(TCollectionManager* manager = nullptr,
                                          std::string name = {});

  TdornFirmwareWord* Word(int index) { return static_cast<TdornFirmwareWord*>(GetItem(index)); }
  // The words' display texts, each followed by a blank, trimmed.
  std::string GetPhraseText();
  // Appends the word of that OID in the owner's workspace; false when there is no such word.
  bool AddWordByOid(const std::string& oid);
};

// One voice-menu message of the unit.
class TdornFirmwareMenuItem : public TdornFirmwareObject {
  KEL_CLASS(TdornFirmwareMenuItem, TdornFirmwareObject)
 public:
  using inherited::inherited;

  TEnumeratedTypeAttribute* ID = nullptr;  // TDornMessageID
  TObjectReferenceAttribute* FirmwareUnit = nullptr;
  TEnumeratedTypeAttribute* MenuItemType = nullptr;  // TdornMenuItemType
  TdornFirmwareWordRefCollection* Description = nullptr;

  // The Description phrase, or " <No Description>".
  std::string DoGetDisplayText() override;

 protected:
  void Initialise() override;
};

// The ordinal of the first item's message ID minus that of the second's.
void CompareMenuItemsById(TKeshObject* item1, TKeshObject* item2, int& position);

class TdornFirmwareMenuItemCollection : public TdornFirmwareCollection<TdornFirmwareMenuItem> {
  KEL_CLASS(TdornFirmwareMenuItemCollection, TdornFirmwareCollection<TdornFirmwareMenuItem>)
 public:
  explicit TdornFirmwareMenuItemCollection(TCollectionManager* manager = nullptr,
                                           std::string name = {})
      : TdornFirmwareCollection(manager, std::move(name), "MenuItem") {
    OnCustomSort = CompareMenuItemsById;
  }
};

// The item with that message ID; of several, the one nearest the end; none when absent.
TdornFirmwareMenuItem* FindMenuItemById(TdornFirmwareMenuItemCollection* items, int32_t id);
