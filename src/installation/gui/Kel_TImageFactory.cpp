/*
 * Holds pictures in named groups of cache entries and turns a group and key into a loaded image.
 * Registering stores only a path; a lookup goes from the factory to the group's list to the entry,
 * which reads its file into its own graphic. Returned image pointers therefore point into the
 * entry and last no longer than it does. A group can also be turned into an image list, which
 * gives its bitmap entries their image index. The factory owns the groups and each group owns its
 * entries.
 */
#include "installation/gui/Kel_TImageFactory.h"

#include <QBuffer>
#include <QPainter>
#include <algorithm>
#include <system_error>

#include "kel_common/Kel_Files.h"
#include "platform/AtomicFile.h"
#include "platform/Environment.h"

namespace {

TImageFactory* Instance = nullptr;

// Drawn when even the red-cross file is missing, so that a picture is never empty.
QImage PaintedRedCross() {
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(QPen(Qt::red, 2));
  painter.drawLine(2, 2, 13, 13);
  painter.drawLine(13, 2, 2, 13);
  return image;
}

// Only a regular file is read: a FIFO or a device named as a picture would block the GUI for
// ever, where a picture that cannot be read only shows the red cross.
bool LoadRegistryPictureFile(const std::string& fileName, const char* format, QImage& image) {
  std::string bytes;
  try {
    bytes = ReadRegularFile(fileName);
  } catch (const EInOutError&) {
    return false;
  }
  return image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                            static_cast<int>(bytes.size()), format);
}

// Reads the file directly and not through a cache entry, so a missing red cross ends in the
// painted one instead of asking for a red cross again.
QImage RedCross(const char* file, const char* format) {
  QImage image;
  if (LoadRegistryPictureFile(ResolveProgramFile(file), format, image)) return image;
  return PaintedRedCross();
}

// Tells names that stand on their own from names relative to the program folder: a colon in second
// place as in C:\x, two leading backslashes, or a leading slash. rfind from position 0 tests the
// start of the name only.
bool HasDrivePart(const std::string& name) {
  return (name.size() >= 2 && name[1] == ':') || name.rfind("\\\\", 0) == 0 ||
         name.rfind('/', 0) == 0;
}

}  // namespace

// Goes part by part, because each folder must be found on disk before the next part can be looked
// up in it. With /opt/app as the program folder, Images\x.bmp looks for Images in /opt/app/ and
// then for x.bmp in the folder found. A name with a leading slash starts from the root instead. An
// empty name gives the program folder itself.
std::string ResolveProgramFile(const std::string& fileName) {
  std::string folder;
  std::string rest = fileName;
  if (!rest.empty() && rest.front() == '/') {
    folder = "/";
    rest.erase(0, 1);
  } else {
    folder = plat::ProgramFolder();
    if (!folder.empty() && folder.back() != '/') folder += '/';
  }
  size_t pos = 0;
  std::string path = folder;
  while (pos <= rest.size()) {
    const size_t end = rest.find_first_of("\\/", pos);
    const std::string part =
        rest.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    // Doubled or trailing separators give empty parts, which are passed over.
    if (!part.empty()) {
      path = FindFileInFolder(folder, part);
      folder = path + "/";
    }
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return path;
}

bool TImageCache::ReadFile(const char* format) {
  // Decoded into a local image, so Graphic is replaced only by a picture that was read; on false
  // the caller puts the red cross there.
  QImage image;
  if (!LoadRegistryPictureFile(ResolveProgramFile(FileName), format, image)) return false;
  Graphic = image;
  return true;
}

bool TImageCache::WriteFile(const char* format) {
  if (Graphic.isNull()) return false;
  // Encoded in memory first: when the encoding fails, the file has not been touched.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!Graphic.save(&buffer, format)) return false;
  // Whole or not at all: a write that fails half way (a full disk) keeps the old picture.
  try {
    plat::WriteFileAtomic(ResolveProgramFile(FileName),
                          std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

bool TBitmapCache::LoadImage() {
  if (ReadFile("BMP")) return true;
  Graphic = RedCross(RedCrossBitmapFile, "BMP");
  return false;
}

bool TBitmapCache::SaveImage() { return WriteFile("BMP"); }

bool TJpegCache::LoadImage() {
  if (ReadFile("JPEG")) return true;
  Graphic = RedCross(RedCrossJpegFile, "JPEG");
  return false;
}

bool TJpegCache::SaveImage() { return WriteFile("JPEG"); }

QImage TImageList::At(int index) const {
  return index >= 0 && index < Count() ? Images[index] : QImage();
}

TImageCacheList::TImageCacheList(std::string name) : Name(std::move(name)) {}

TImageCacheList::~TImageCacheList() {
  for (TImageCache* entry : Entries) FreeObject(entry);
}

// Takes ownership: the entry is freed by Remove or with the list.
void TImageCacheList::Add(TImageCache* entry) { Entries.push_back(entry); }

void TImageCacheList::Remove(TImageCache* entry) {
  // A pointer that is not in this list is left alone, not freed.
  auto it = std::find(Entries.begin(), Entries.end(), entry);
  if (it == Entries.end()) return;
  Entries.erase(it);
  FreeObject(entry);
}

TImageCache* TImageCacheList::EntryAt(int index) const {
  return index >= 0 && index < Count() ? Entries[index] : nullptr;
}

TImageCache* TImageCacheList::FindByKey(const std::string& key) const {
  const int index = IndexOfKey(key);
  return index < 0 ? nullptr : Entries[index];
}

// The first match counts, so of two entries with the same key the later one stays hidden until the
// first is removed.
int TImageCacheList::IndexOfKey(const std::string& key) const {
  for (int i = 0; i < Count(); ++i)
    if (Entries[i]->Key == key) return i;
  return -1;
}

TImageCache* TImageCacheList::FindByDescription(const std::string& description,
                                                const std::string& excludedKey) const {
  // An empty excludedKey excludes nothing; otherwise the search passes over that key and goes on
  // to the next entry with the same description.
  for (TImageCache* entry : Entries)
    if (entry->Description == description && (excludedKey.empty() || entry->Key != excludedKey))
      return entry;
  return nullptr;
}

void TImageCacheList::FillImageList() {
  // Built once: an entry added after the first fill gets no place in the image list while Filled
  // stays set.
  if (Filled) return;
  ImageList.Clear();
  for (TImageCache* entry : Entries) {
    // Unreadable and JPEG entries take no place, so list positions can differ from entry
    // positions: with a JPEG second of three entries, the third gets index 1.
    if (!entry->LoadImage() || entry->IsJpeg()) continue;
    const QImage* bitmap = entry->GetGraphic();
    if (SizeFromBitmaps) {
      ImageList.Height = bitmap->height();
      ImageList.Width = bitmap->width();
    }
    ImageList.Add(*bitmap);
    entry->ImageIndex = ImageList.Count() - 1;
  }
  Filled = true;
}

TImageFactory::~TImageFactory() {
  for (TImageCacheList* group : Groups) FreeObject(group);
}

TImageCacheList* TImageFactory::FindGroup(const std::string& group) const {
  for (TImageCacheList* item : Groups)
    if (item->Name == group) return item;
  return nullptr;
}

TImageCacheList* TImageFactory::FindOrAddGroup(const std::string& group) {
  if (TImageCacheList* found = FindGroup(group)) return found;
  auto* created = New<TImageCacheList>(group);
  // Only a starting size: while SizeFromBitmaps is set, the first bitmap that FillImageList loads
  // replaces it.
  if (group == "BrowserIcons") {
    created->ImageList.Height = 24;
    created->ImageList.Width = 24;
  }
  Groups.push_back(created);
  return created;
}

TClass TImageFactory::CacheClassForKind(uint8_t kind) {
  return kind == ikJpeg ? TJpegCache::StaticClass() : TBitmapCache::StaticClass();
}

// Must create the class that CacheClassForKind names; any kind other than ikJpeg becomes a bitmap
// entry.
TImageCache* TImageFactory::CreateEntry(uint8_t kind) {
  if (CacheClassForKind(kind) == TJpegCache::StaticClass()) return New<TJpegCache>();
  return New<TBitmapCache>();
}

// Neither reads the file nor checks that it exists. A key registered twice gives two entries, not
// a replacement.
void TImageFactory::RegisterImage(const std::string& group, const std::string& key,
                                  const std::string& fileName, uint8_t kind,
                                  const std::string& description) {
  TImageCacheList* list = FindOrAddGroup(group);
  TImageCache* entry = CreateEntry(kind);
  entry->Key = key;
  entry->Description = description;
  if (HasDrivePart(fileName)) {
    entry->FileName = fileName;
  } else {
    // Stored with the program folder in front; separators and letter case in the rest are settled
    // only when ResolveProgramFile runs for a read or write.
    std::string folder = plat::ProgramFolder();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    entry->FileName = folder + fileName;
  }
  list->Add(entry);
}

TImageCache* TImageFactory::Find(const std::string& group, const std::string& key) const {
  TImageCacheList* list = FindGroup(group);
  return list ? list->FindByKey(key) : nullptr;
}

TImageList* TImageFactory::ImageList(const std::string& group) {
  TImageCacheList* list = FindGroup(group);
  if (!list) return nullptr;
  list->FillImageList();
  return &list->ImageList;
}

// Meaningful only after ImageList has filled the group, since that is where the index is assigned;
// -1 means that the key is unknown.
int32_t TImageFactory::ImageIndex(const std::string& group, const std::string& key) {
  TImageCache* entry = Find(group, key);
  return entry ? entry->ImageIndex : -1;
}

TImageCache* TImageFactory::Entry(const std::string& group, const std::string& key) {
  TImageCache* entry = Find(group, key);
  if (!entry) return nullptr;
  // An unreadable unit face falls back to the second group. The call goes only one level deep, as
  // that group has another name, and it gives nullptr when the key is missing there.
  if (!entry->LoadImage() && group == "UnitFaces") return Entry("UnitFaces-2", key);
  return entry;
}

QImage* TImageFactory::Bitmap(const std::string& group, const std::string& key) {
  TImageCache* entry = Entry(group, key);
  return entry ? entry->GetGraphic() : nullptr;
}

QImage* TImageFactory::FindByDescription(const std::string& group, const std::string& description,
                                         const std::string& excludedKey) {
  TImageCacheList* list = FindGroup(group);
  TImageCache* entry = list ? list->FindByDescription(description, excludedKey) : nullptr;
  if (!entry) return nullptr;
  // The result is not needed: after a failed read the graphic is the red cross, which is returned
  // like any picture.
  entry->LoadImage();
  return entry->GetGraphic();
}

void TImageFactory::SetDescription(const std::string& group, const std::string& key,
                                   const std::string& text) {
  if (TImageCache* entry = Find(group, key)) entry->Description = text;
}

// Frees the entry, so image pointers obtained for this key must no longer be used. The picture
// file stays on disk.
bool TImageFactory::RemoveImage(const std::string& group, const std::string& key) {
  TImageCacheList* list = FindGroup(group);
  TImageCache* entry = list ? list->FindByKey(key) : nullptr;
  if (!entry) return false;
  list->Remove(entry);
  return true;
}

std::string TImageFactory::GetFileName(const std::string& group, const std::string& key) {
  TImageCache* entry = Find(group, key);
  return entry ? entry->FileName : std::string();
}

bool TImageFactory::HasGroup(const std::string& group) const { return FindGroup(group) != nullptr; }

bool TImageFactory::ListImages(const std::string& group, std::map<std::string, std::string>* list) {
  TImageCacheList* found = FindGroup(group);
  if (!list || !found) return false;
  // Adds to what the map already holds: keys of other origin stay, while an entry without a
  // description erases its key. For a repeated key the last entry decides.
  for (int i = 0; i < found->Count(); ++i) {
    TImageCache* entry = found->EntryAt(i);
    if (entry->Description.empty())
      list->erase(entry->Key);
    else
      (*list)[entry->Key] = entry->Description;
  }
  return true;
}

bool TImageFactory::SaveImage(const std::string& group, const std::string& key) {
  TImageCache* entry = Find(group, key);
  // WriteFile turns only system errors into false; anything else thrown on the way is caught here,
  // so callers need to check just the result.
  try {
    return entry && entry->SaveImage();
  } catch (...) {
    return false;
  }
}

TImageFactory* ImageFactory() { return Instance; }

void InitialiseImageFactory() {
  if (!Instance) Instance = New<TImageFactory>();
}

// Frees all groups and entries with the registry, so no picture pointer may be used afterwards.
void FinaliseImageFactory() { FreeAndNil(Instance); }
