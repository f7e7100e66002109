#include "installation/gui/Kel_TClientGraphic.h"

#include <QBuffer>
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_Strings.h"
#include "kel_common/Kel_TextLines.h"
#include "platform/AtomicFile.h"

namespace {

TClientGraphicFactory* GalleryInstance = nullptr;
TLanguagePictogramFactory* PictogramInstance = nullptr;

// The field up to the next comma, commas in front skipped; the rest follows that comma.
std::string CutField(std::string& rest) {
  const size_t start = rest.find_first_not_of(',');
  if (start == std::string::npos) {
    rest.clear();
    return {};
  }
  const size_t comma = rest.find(',', start);
  std::string field =
      rest.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
  rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
  return field;
}

}  // namespace

int32_t GraphicNumberOrZero(const std::string& text) {
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

bool IsGalleryFileName(const std::string& name) {
  // The index itself is no picture: deleting its graphic would take the whole gallery.
  return name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
         !SameText(name, "index.txt");
}

bool IsGalleryDescription(const std::string& description) {
  return !description.empty() && description.find_first_of(",\r\n") == std::string::npos &&
         description.rfind("//", 0) != 0;
}

std::string GalleryDescriptionText(std::string text) {
  std::erase_if(text, [](char c) { return c == ',' || c == '\r' || c == '\n'; });
  while (text.rfind("//", 0) == 0) text.erase(0, 1);
  return text;
}

TGalleryIndexLine ParseGalleryIndexLine(const std::string& line) {
  TGalleryIndexLine result;
  std::string rest = line;
  result.Number = GraphicNumberOrZero(CutField(rest));
  if (result.Number <= 0 || rest.empty() || rest.rfind("//", 0) == 0) return result;
  result.Description = CutField(rest);
  result.FileName = CutField(rest);
  // An index is input like any other (a gallery may come from another machine): a name that
  // reaches out of the gallery's folder is no picture of it, and its line stays as it is.
  result.Taken = IsGalleryFileName(result.FileName);
  return result;
}

TImageFactory* TClientGraphicFactory::Registry() const {
  return FRegistry ? FRegistry : ImageFactory();
}

std::string TClientGraphicFactory::GroupName(int32_t kind) const {
  switch (kind) {
    case gkDynamic: return "LBXD";
    case gkPredefined: return "LBXP";
    default: return "LBXU";
  }
}

std::string TClientGraphicFactory::GalleryFolder(int32_t kind) const {
  return ResolveProgramFile("Images\\" + GroupName(kind)) + "/";
}

void TClientGraphicFactory::EnsureGalleryLoaded(int32_t kind) {
  const std::string group = GroupName(kind);
  if (Registry()->HasGroup(group)) return;
  const std::string folder = GalleryFolder(kind);
  for (const std::string& line : ReadTextFileLines(IndexFile(kind))) {
    const TGalleryIndexLine entry = ParseGalleryIndexLine(line);
    if (entry.Taken)
      Registry()->RegisterImage(group, std::to_string(entry.Number), folder + entry.FileName,
                                ikBitmap, entry.Description);
  }
}

QImage* TClientGraphicFactory::GetGraphic(int32_t kind, int32_t number) {
  EnsureGalleryLoaded(kind);
  return Registry()->Bitmap(GroupName(kind), std::to_string(number));
}

QImage* TClientGraphicFactory::FindGraphicByDescription(int32_t kind,
                                                        const std::string& description,
                                                        int32_t number) {
  EnsureGalleryLoaded(kind);
  return Registry()->FindByDescription(GroupName(kind), description,
                                       number > 0 ? std::to_string(number) : std::string());
}

bool TClientGraphicFactory::ListGraphics(int32_t kind, std::vector<std::string>* list) {
  if (!list) return false;
  EnsureGalleryLoaded(kind);
  list->clear();
  if (TImageCacheList* group = Registry()->FindGroup(GroupName(kind)))
    for (int i = 0; i < group->Count(); ++i) {
      const TImageCache* entry = group->EntryAt(i);
      if (!entry->Description.empty()) list->push_back(entry->Key + "=" + entry->Description);
    }
  return true;
}

std::string TClientGraphicFactory::WritableIndexFile(int32_t kind) const {
  const std::string path = IndexFile(kind);
  std::error_code error;
  if (std::filesystem::is_symlink(path, error))
    throw EInOutError("Cannot write \"" + path + "\": it is a link");
  return path;
}

std::string TClientGraphicFactory::PicturePath(int32_t kind, const std::string& fileName) const {
  // A line without a file name has no picture: its path would be the folder itself.
  if (fileName.empty() || !IsGalleryFileName(fileName))
    throw EInOutError("Graphic file name \"" + fileName + "\" is not a file of the gallery");
  // As the registry reads it: its letter case need not match the file's.
  const std::string path = ResolveProgramFile(GalleryFolder(kind) + fileName);
  // Replaced through a link, the file written would lie outside the folder.
  std::error_code error;
  if (std::filesystem::is_symlink(path, error))
    throw EInOutError("Cannot write \"" + path + "\": it is a link");
  return path;
}

void TClientGraphicFactory::SaveGraphic(int32_t kind, int32_t number,
                                        const std::string& description, const QImage& bitmap) {
  EnsureGalleryLoaded(kind);
  if (!IsGalleryDescription(description))
    throw EInOutError("The gallery index cannot hold the description \"" + description + "\"");
  const std::string group = GroupName(kind);
  const std::string key = std::to_string(number);
  TImageCacheList* list = Registry()->FindGroup(group);
  TImageCache* entry = list ? list->FindByKey(key) : nullptr;
  const std::string folder = GalleryFolder(kind);
  // An existing graphic keeps the file name of its index line.
  const std::string fileName =
      entry ? entry->FileName.substr(std::min(folder.size(), entry->FileName.size()))
            : "Pic" + key + ".bmp";
  const std::string path = PicturePath(kind, fileName);
  const std::string indexFile = WritableIndexFile(kind);

  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!bitmap.save(&buffer, "BMP")) throw EInOutError("Cannot write " + path);
  std::vector<std::string> lines = ReadTextFileLines(IndexFile(kind));
  SetIndexEntry(lines, number, description, fileName);
  // The picture and its index line change together or not at all: a full disk or an index
  // that cannot be written leaves the old picture, and no new one without its line.
  try {
    plat::TFileReplacement files;
    files.Add(path, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    files.Add(indexFile, TextFileText(lines));
    files.Commit();
  } catch (const std::system_error& e) {
    throw EInOutError(std::string(e.what()));
  }
  if (entry) {
    *entry->GetGraphic() = bitmap;
    Registry()->SetDescription(group, key, description);
  } else {
    Registry()->RegisterImage(group, key, folder + fileName, ikBitmap, description);
  }
}

void TClientGraphicFactory::SetIndexEntry(std::vector<std::string>& lines, int32_t number,
                                          const std::string& description,
                                          const std::string& fileName) {
  for (std::string& line : lines) {
    const TGalleryIndexLine entry = ParseGalleryIndexLine(line);
    if (entry.Taken && entry.Number == number) {
      line = std::to_string(number) + "," + description + "," + entry.FileName;
      return;
    }
  }
  lines.push_back(std::to_string(number) + "," + description + "," + fileName);
}

void TClientGraphicFactory::DeleteGraphic(int32_t kind, int32_t number) {
  EnsureGalleryLoaded(kind);
  const std::string group = GroupName(kind);
  const std::string key = std::to_string(number);
  TImageCacheList* list = Registry()->FindGroup(group);
  TImageCache* entry = list ? list->FindByKey(key) : nullptr;
  if (!entry) return;
  std::vector<std::string> lines = ReadTextFileLines(IndexFile(kind));
  bool removed = false;
  for (size_t i = lines.size(); i-- > 0;) {
    const TGalleryIndexLine line = ParseGalleryIndexLine(lines[i]);
    if (line.Taken && line.Number == number) {
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
      removed = true;
    }
  }
  // The index first: when it cannot be written, the picture stays with its line.
  if (removed) WriteTextFileLines(WritableIndexFile(kind), lines);
  const std::string folder = GalleryFolder(kind);
  const std::string fileName =
      entry->FileName.substr(std::min(folder.size(), entry->FileName.size()));
  if (!fileName.empty() && IsGalleryFileName(fileName)) {
    std::error_code ignored;
    std::filesystem::remove(ResolveProgramFile(folder + fileName), ignored);
  }
  // An index may name the number twice; none of its pictures may outlive the delete.
  while (Registry()->RemoveImage(group, key)) {}
}

void TLanguagePictogramFactory::AddRange(int32_t language, int32_t first, int32_t last) {
  FLines.push_back(std::to_string(language) + "=" + std::to_string(first) + "," +
                   std::to_string(last));
}

TClientGraphicFactory* ClientGraphicFactory() { return GalleryInstance; }
TLanguagePictogramFactory* LanguagePictogramFactory() { return PictogramInstance; }

void InitialiseClientGraphic() {
  if (!GalleryInstance) GalleryInstance = New<TClientGraphicFactory>();
  if (!PictogramInstance) {
    PictogramInstance = New<TLanguagePictogramFactory>();
    PictogramInstance->AddRange(1, 2000, 2999);
    PictogramInstance->AddRange(2, 8000, 8999);
  }
}

void FinaliseClientGraphic() {
  FreeAndNil(GalleryInstance);
  FreeAndNil(PictogramInstance);
}
