#include "olva/model/TdornFirmwareLibrary.h"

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

// The ID comes from the project file: only a name in the program folder is looked up, never
// a path that a file passed around could point anywhere.
std::string TdornFirmwareAudioLibrary::ArchiveFileName() {
  std::string name = ID->GetAsString();
  if (name.empty() || name == "." || name == ".." || HasFolderPart(name)) return {};
  return FindFileInFolder(GetProgramFolder(), name);
}

// An archive that is missing or damaged stays unopened: every extraction then finds nothing.
void TdornFirmwareAudioLibrary::OpenArchive() {
  if (ArchiveOpened) return;
  ArchiveOpened = true;
  std::string fileName = ArchiveFileName();
  if (fileName.empty()) return;
  int error = 0;
  Archive = zip_open(fileName.c_str(), ZIP_RDONLY, &error);
}

namespace {

// The entry's bytes as they inflate, never sized by its header alone: a damaged or hostile
// header must not decide how much is allocated, nor a small archive that inflates to a huge
// entry. False for an entry that cannot be read, or that declares or holds more than the unit
// could take as one word.
bool ReadWordEntry(zip_t* archive, const std::string& entry, TByteArray& stream) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat(archive, entry.c_str(), ZIP_FL_NOCASE, &stat) != 0) return false;
  if ((stat.valid & ZIP_STAT_SIZE) && stat.size > LargestWordAudio) return false;
  zip_file_t* file = zip_fopen(archive, entry.c_str(), ZIP_FL_NOCASE);
  if (!file) return false;
  const size_t start = stream.size();
  uint8_t buffer[0x4000];
  bool sound = true;
  for (;;) {
    zip_int64_t read = zip_fread(file, buffer, sizeof buffer);
    if (read == 0) break;
    if (read < 0 || stream.size() - start + static_cast<size_t>(read) > LargestWordAudio) {
      sound = false;
      break;
    }
    stream.insert(stream.end(), buffer, buffer + read);
  }
  zip_fclose(file);
  if (!sound) stream.resize(start);
  return sound;
}

}  // namespace

// Entry names are matched without regard to case: the recordings' IDs differ in case.
void TdornFirmwareAudioLibrary::ExtractWordAudio(const std::string& wordID, TByteArray& stream) {
  OpenArchive();
  size_t before = stream.size();
  if (auto* archive = static_cast<zip_t*>(Archive)) {
    ReadWordEntry(archive, wordID + ".vra", stream);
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

namespace {

bool ArchiveIsInstalled(TdornFirmwareAudioLibrary* library) {
  std::error_code ec;
  std::string fileName = library->ArchiveFileName();
  return !fileName.empty() && fs::is_regular_file(fs::path(fileName), ec);
}

}  // namespace

void TdornFirmwareAudioLibraryCollection::Refresh(const TdornFirmwareAudioLibrary* keep) {
  for (int i = GetCount() - 1; i >= 0; --i)
    if (Item(i) != keep && !ArchiveIsInstalled(Item(i))) Delete(i);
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

std::string TdornFirmwareLibrary::RefreshAudioLibraries() {
  TdornFirmwareAudioLibrary* chosen = GetAudioLibrary();
  AudioLibraries->Refresh(chosen);
  return chosen && !ArchiveIsInstalled(chosen) ? chosen->ID->GetAsString() : std::string();
}
