#include "installation/gui/Kel_TClientGraphic.h"

#include <charconv>
#include <filesystem>

#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_TextLines.h"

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

TGalleryIndexLine ParseGalleryIndexLine(const std::string& line) {
  TGalleryIndexLine result;
  std::string rest = line;
  result.Number = GraphicNumberOrZero(CutField(rest));
  if (result.Number <= 0 || rest.empty() || rest.rfind("//", 0) == 0) return result;
  result.Taken = true;
  result.Description = CutField(rest);
  result.FileName = CutField(rest);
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

void TClientGraphicFactory::SaveGraphic(int32_t kind, int32_t number,
                                        const std::string& description, const QImage& bitmap) {
  EnsureGalleryLoaded(kind);
  const std::string group = GroupName(kind);
  const std::string key = std::to_string(number);
  if (TImageCache* entry =
          Registry()->FindGroup(group) ? Registry()->FindGroup(group)->FindByKey(key) : nullptr) {
    *entry->GetGraphic() = bitmap;
    // A rewrite that fails is reported like the first write of a picture.
    if (!Registry()->SaveImage(group, key)) throw EInOutError("Cannot write " + entry->FileName);
    Registry()->SetDescription(group, key, description);
    WriteIndexEntry(kind, number, description, {});
    return;
  }
  const std::string fileName = "Pic" + key + ".bmp";
  const std::string path = GalleryFolder(kind) + fileName;
  if (!bitmap.save(QString::fromStdString(path), "BMP")) throw EInOutError("Cannot write " + path);
  Registry()->RegisterImage(group, key, path, ikBitmap, description);
  WriteIndexEntry(kind, number, description, fileName);
}

void TClientGraphicFactory::WriteIndexEntry(int32_t kind, int32_t number,
                                            const std::string& description,
                                            const std::string& fileName) {
  std::vector<std::string> lines = ReadTextFileLines(IndexFile(kind));
  bool replaced = false;
  for (std::string& line : lines) {
    const TGalleryIndexLine entry = ParseGalleryIndexLine(line);
    if (entry.Taken && entry.Number == number) {
      line = std::to_string(number) + "," + description + "," + entry.FileName;
      replaced = true;
      break;
    }
  }
  if (!replaced) lines.push_back(std::to_string(number) + "," + description + "," + fileName);
  WriteTextFileLines(IndexFile(kind), lines);
}

void TClientGraphicFactory::DeleteGraphic(int32_t kind, int32_t number) {
  EnsureGalleryLoaded(kind);
  const std::string group = GroupName(kind);
  const std::string key = std::to_string(number);
  TImageCacheList* list = Registry()->FindGroup(group);
  if (!list || !list->FindByKey(key)) return;
  std::error_code ignored;
  std::filesystem::remove(Registry()->GetFileName(group, key), ignored);
  // An index may name the number twice; none of its pictures may outlive the delete.
  while (Registry()->RemoveImage(group, key)) {}
  std::vector<std::string> lines = ReadTextFileLines(IndexFile(kind));
  bool removed = false;
  for (size_t i = lines.size(); i-- > 0;) {
    const TGalleryIndexLine entry = ParseGalleryIndexLine(lines[i]);
    if (entry.Taken && entry.Number == number) {
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
      removed = true;
    }
  }
  if (removed) WriteTextFileLines(IndexFile(kind), lines);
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
