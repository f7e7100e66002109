// Word libraries: the project's word library and the door-bell library, each with the list
// of word-library archives ("*.vlf" ZIP files in the program folder, one entry per word
// recording) from which it may take its audio.
#pragma once

#include <string>

#include "olva/model/TdornFirmwareWord.h"

KEL_EXCEPTION(ENoAudioSource, Exception)

// The unit's memory for recordings: its data starts with one 0x00 byte and each word is
// followed by another, so no single word can be larger than the capacity less those two.
inline constexpr size_t AudioDataCapacity = 0x300000;
inline constexpr size_t LargestWordAudio = AudioDataCapacity - 2;

// One archive in the program folder.
class TdornFirmwareAudioLibrary : public TdornFirmwareObject {
  KEL_CLASS(TdornFirmwareAudioLibrary, TdornFirmwareObject)
 public:
  using inherited::inherited;

  // The archive's file name in the program folder ("English Male.vlf").
  TStringAttribute* ID = nullptr;
  // The name shown ("English Male").
  TStringAttribute* Description = nullptr;

  // The archive's path in the program folder; empty when the ID is not a plain file name
  // there (a path leading elsewhere), which counts as an archive that is missing.
  std::string ArchiveFileName();
  // Opens the archive on first use; it stays open while the object lives.
  void OpenArchive();
  // Appends the recording of the word to the stream; raises ENoAudioSource when the archive
  // has none, or only a damaged one: unreadable, or larger than the unit could ever hold.
  void ExtractWordAudio(const std::string& wordID, TByteArray& stream);

  std::string DoGetDisplayText() override { return Description->GetAsString(); }

 protected:
  void Initialise() override;
  void Finalise() override;

 private:
  void CloseArchive();

  void* Archive = nullptr;  // the open ZIP reader, owned
  bool ArchiveOpened = false;
};

class TdornFirmwareAudioLibraryCollection
    : public TdornFirmwareCollection<TdornFirmwareAudioLibrary> {
  KEL_CLASS(TdornFirmwareAudioLibraryCollection, TdornFirmwareCollection<TdornFirmwareAudioLibrary>)
 public:
  explicit TdornFirmwareAudioLibraryCollection(TCollectionManager* manager = nullptr,
                                               std::string name = {})
      : TdornFirmwareCollection(manager, std::move(name), "AudioLibrary") {}

  // Unless an archive of that ID (any case) is listed; the Description is the name without
  // its extension.
  void AddLibraryFile(const std::string& fileName);
  // Every "*.vlf" file of the program folder.
  void ScanProgramFolder();
  // Drops archives whose file is gone, but the one kept, then scans the program folder.
  void Refresh(const TdornFirmwareAudioLibrary* keep = nullptr);
  // The last archive of that Description (any case), or none.
  TdornFirmwareAudioLibrary* FindByDescription(const std::string& text);
};

class TdornFirmwareLibrary : public TdornFirmwareObject {
  KEL_CLASS(TdornFirmwareLibrary, TdornFirmwareObject)
 public:
  using inherited::inherited;

  TdornFirmwareWordCollection* Words = nullptr;  // not streamed
  TObjectReferenceAttribute* FirmwareUnit = nullptr;
  TObjectReferenceAttribute* AudioLibrary = nullptr;
  TdornFirmwareAudioLibraryCollection* AudioLibraries = nullptr;

  TdornFirmwareAudioLibrary* GetAudioLibrary();
  // Refreshes the archive list but keeps the chosen archive, whose file may be missing from
  // this installation: a save would otherwise write the project's voice away. Answers the ID
  // of the chosen archive when its file is missing, else empty.
  std::string RefreshAudioLibraries();

  std::string DoGetDisplayText() override { return "Library"; }

 protected:
  void Initialise() override;
};
