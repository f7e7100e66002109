// The label-graphic galleries kept on this machine, under the program's Images folder: the
// master gallery of drawn icons that the graphics manager edits and projects import from,
// and the predefined icons that label rows offer. A gallery is a folder of bitmaps with an
// index file; its pictures live in the image registry under the gallery's name, keyed by
// number, and the folder, the index and the registry are always changed together.
#pragma once

#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

#include "installation/gui/Kel_TImageFactory.h"
#include "kel_common/Kel_TBaseObject.h"

enum : int32_t { gkDynamic = 0, gkPredefined = 1, gkUser = 2 };

class TClientGraphicFactory : public TObject {
  KEL_CLASS(TClientGraphicFactory, TObject)
 public:
  // The registry the galleries are held in; the process-wide one when none is given.
  explicit TClientGraphicFactory(TImageFactory* registry = nullptr) : FRegistry(registry) {}

  // Ends with a slash.
  std::string GalleryFolder(int32_t kind) const;
  std::string GroupName(int32_t kind) const;
  // Raises EInOutError when the gallery is not loaded yet and its index cannot be read.
  void EnsureGalleryLoaded(int32_t kind);
  // Owned by the registry; nullptr when the gallery has no such number.
  QImage* GetGraphic(int32_t kind, int32_t number);
  // Another graphic than the number's (any, for a number of 0 or less) with the description.
  QImage* FindGraphicByDescription(int32_t kind, const std::string& description, int32_t number);
  // number=description lines in index order, graphics without a description left out.
  bool ListGraphics(int32_t kind, std::vector<std::string>* list);
  // Raises EInOutError when the picture or the index cannot be written, or when the index
  // cannot hold the description (IsGalleryDescription); both are then as they were.
  void SaveGraphic(int32_t kind, int32_t number, const std::string& description,
                   const QImage& bitmap);
  // Raises EInOutError when the index cannot be written; the picture then stays.
  void DeleteGraphic(int32_t kind, int32_t number);

 private:
  TImageFactory* Registry() const;
  std::string IndexFile(int32_t kind) const { return GalleryFolder(kind) + "index.txt"; }
  // The index file, to be replaced; raises EInOutError when it is a link, which would have
  // the file it points at written in its place.
  std::string WritableIndexFile(int32_t kind) const;
  // The picture file of the gallery that the name gives; raises EInOutError for a name that
  // is no file of the folder or a link out of it.
  std::string PicturePath(int32_t kind, const std::string& fileName) const;
  // The first taken line of the number gets the description and keeps its file name; without
  // one, a line of the number, the description and the file name is appended.
  static void SetIndexEntry(std::vector<std::string>& lines, int32_t number,
                            const std::string& description, const std::string& fileName);
  TImageFactory* FRegistry;
};

// One index line, as the gallery reads it.
struct TGalleryIndexLine {
  bool Taken = false;
  int32_t Number = 0;
  std::string Description;
  std::string FileName;
};
// Taken only when its file name is one of the gallery's folder (or empty): a name with a path
// separator, "." or ".." is not, nor the index's own name in any letter case.
TGalleryIndexLine ParseGalleryIndexLine(const std::string& line);
bool IsGalleryFileName(const std::string& name);
// A description its index line keeps as it is: not empty (the file name would be read as the
// description), no comma (the field separator), no line break, not beginning with "//" (a
// comment line).
bool IsGalleryDescription(const std::string& description);
// The text as a description can hold it: commas and line breaks removed, and a leading
// slash dropped while the text would begin with "//".
std::string GalleryDescriptionText(std::string text);
// A graphic's number as a text holds it: the whole text a decimal number, else 0.
int32_t GraphicNumberOrZero(const std::string& text);
// The number of a number=description line of a graphics list.
inline std::string GraphicListName(const std::string& line) {
  return line.substr(0, line.find('='));
}

// The first and last pictogram number of each label language, as language=first,last lines.
class TLanguagePictogramFactory : public TObject {
  KEL_CLASS(TLanguagePictogramFactory, TObject)
 public:
  void AddRange(int32_t language, int32_t first, int32_t last);
  const std::vector<std::string>& Lines() const { return FLines; }

 private:
  std::vector<std::string> FLines;
};

// nullptr outside the module's life.
TClientGraphicFactory* ClientGraphicFactory();
TLanguagePictogramFactory* LanguagePictogramFactory();
void InitialiseClientGraphic();
void FinaliseClientGraphic();
