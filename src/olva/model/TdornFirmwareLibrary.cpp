#include "TdornFirmwareLibrary.h"

#include <zip.h>

#include <filesystem>

#include "kel_common/Kel_Files.h"
#include "kel_common/Kel_Strings.h"

namespace fs = std::filesystem;

// --- TdornFirmwareAudioLibrary

void TdornFirmwareAudioLibrary::Initialise() {
  inherited::Initialise();
  SetName("AudioLibrary");
  ID = DeclareString("ID");
  Description = DeclareString("Description");
}

void TdornFirmwareAudioLibrary::Finalise() {
  CloseArchive();
  inherited::Finalise();
}

void TdornFirmwareAudioLibrary::CloseArchive() {
  if (Archive) zip_discard(static_cast<zip_t*>(Archive));
  Archive = nullptr;
  ArchiveOpened = false;
}

// An archive that is missing or damaged stays unopened: every extraction then finds nothing.
void TdornFirmwareAudioLibrary::OpenArchive() {
  if (ArchiveOpened) return;
  ArchiveOpened = true;
  std::string fileName = FindFileInFolder(GetProgramFolder(), ID->GetAsString());
  int error = 0;
  Archive = zip_open(fileName.c_str(), ZIP_RDONLY, &error);
}

// Entry names are matched without regard to case: the recordings' IDs differ in case.
void TdornFirmwareAudioLibrary::ExtractWordAudio(const std::string& wordID, TByteArray& stream) {
  OpenArchive();
  size_t before = stream.size();
  if (auto* archive = static_cast<zip_t*>(Archive)) {
    std::string entry = wordID + ".vra";
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(archive, entry.c_str(), ZIP_FL_NOCASE, &stat) == 0 &&
        (stat.valid & ZIP_STAT_SIZE)) {
      if (zip_file_t* file = zip_fopen(archive, entry.c_str(), ZIP_FL_NOCASE)) {
        stream.resize(before + stat.size);
        zip_int64_t read = zip_fread(file, stream.data() + before, stat.size);
        zip_fclose(file);
        stream.resize(before + (read > 0 ? static_cast<size_t>(read) : 0));
      }
    }
  }
  if (stream.size() == before) throw ENoAudioSource("Failed to locate audio for " + wordID);
}

// --- TdornFirmwareAudioLibraryCollection

void TdornFirmwareAudioLibraryCollection::AddLibraryFile(const std::string& fileName) {
  for (int i = 0; i < GetCount(); ++i)
    if (SameText(Item(i)->ID->GetAsString(), fileName)) return;
  TdornFirmwareAudioLibrary* library = AddItem();
  library->ID->SetAsString(fileName);
  library->Description->SetAsString(fileName.substr(0, fileName.size() - 4));
}

void TdornFirmwareAudioLibraryCollection::ScanProgramFolder() {
  std::error_code ec;
  for (fs::directory_iterator it(fs::path(GetProgramFolder()), ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code typeError;
    if (it->is_directory(typeError)) continue;
    std::string name = it->path().filename().string();
    if (name.size() > 4 && SameText(name.substr(name.size() - 4), ".vlf")) AddLibraryFile(name);
  }
}

void TdornFirmwareAudioLibraryCollection::Refresh() {
  for (int i = GetCount() - 1; i >= 0; --i) {
    std::error_code ec;
    std::string fileName = FindFileInFolder(GetProgramFolder(), Item(i)->ID->GetAsString());
    if (!fs::is_regular_file(fs::path(fileName), ec)) Delete(i);
  }
  ScanProgramFolder();
}

TdornFirmwareAudioLibrary* TdornFirmwareAudioLibraryCollection::FindByDescription(
    const std::string& text) {
  TdornFirmwareAudioLibrary* found = nullptr;
  for (int i = 0; i < GetCount(); ++i)
    if (SameText(Item(i)->Description->GetAsString(), text)) found = Item(i);
  return found;
}

// --- TdornFirmwareLibrary

void TdornFirmwareLibrary::Initialise() {
  inherited::Initialise();
  SetName("FirmwareLibrary");
  Words = New<TdornFirmwareWordCollection>(Collections(), "Words");
  FirmwareUnit = DeclareReference("FirmwareUnit");
  AudioLibrary = DeclareReference("AudioLibrary");
  AudioLibraries = New<TdornFirmwareAudioLibraryCollection>(Collections(), "AudioLibraries");
  AudioLibraries->Refresh();
  if (AudioLibraries->GetCount() > 0 && !AudioLibrary->GetObject())
    AudioLibrary->SetObject(AudioLibraries->Item(0));
  Words->SetIsStreamed(false);
}

TdornFirmwareAudioLibrary* TdornFirmwareLibrary::GetAudioLibrary() {
  return dynamic_cast<TdornFirmwareAudioLibrary*>(AudioLibrary->GetObject());
}
