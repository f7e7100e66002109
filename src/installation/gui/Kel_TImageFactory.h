// Every picture of the installation GUI comes from one process-wide registry: pictures are
// registered by group and key at start-up and read from disk only when first asked for, so
// that the whole table costs nothing but memory until it is used. A picture that cannot be
// read shows a red cross instead of failing.
#pragma once

#include <QImage>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kel_common/Kel_TBaseObject.h"

enum : uint8_t { ikBitmap = 0, ikJpeg = 1 };

// The registered file name, resolved in the program folder: "Images\x" is the program
// folder's Images/x, every part found without regard to case.
std::string ResolveProgramFile(const std::string& fileName);

class TPathInfo : public TObject {
  KEL_CLASS(TPathInfo, TObject)
 public:
  std::string FileName;
};

class TImageCache : public TPathInfo {
  KEL_CLASS(TImageCache, TPathInfo)
 public:
  int32_t ImageIndex = 0;
  std::string Key;
  std::string Description;

  // True when the file was read; otherwise the graphic is the red cross.
  virtual bool LoadImage() { return false; }
  virtual bool SaveImage() { return false; }
  virtual bool IsJpeg() const { return false; }
  QImage* GetGraphic() { return &Graphic; }

 protected:
  bool ReadFile(const char* format);
  bool WriteFile(const char* format);
  QImage Graphic;
};

class TBitmapCache : public TImageCache {
  KEL_CLASS(TBitmapCache, TImageCache)
 public:
  bool LoadImage() override;
  bool SaveImage() override;
  QImage* GetBitmap() { return &Graphic; }
};

class TJpegCache : public TImageCache {
  KEL_CLASS(TJpegCache, TImageCache)
 public:
  bool LoadImage() override;
  bool SaveImage() override;
  bool IsJpeg() const override { return true; }
};

// The pictures a group's bitmaps are drawn from, in order; each takes the size of the
// bitmap added last.
class TImageList {
 public:
  int32_t Width = 16;
  int32_t Height = 16;
  int Count() const { return static_cast<int>(Images.size()); }
  void Clear() { Images.clear(); }
  void Add(const QImage& image) { Images.push_back(image); }
  // Empty outside 0 to Count-1.
  QImage At(int index) const;

 private:
  std::vector<QImage> Images;
};

class TImageCacheList : public TObject {
  KEL_CLASS(TImageCacheList, TObject)
 public:
  explicit TImageCacheList(std::string name);
  ~TImageCacheList() override;
  std::string Name;
  TImageList ImageList;
  bool SizeFromBitmaps = true;
  bool Filled = false;

  int Count() const { return static_cast<int>(Entries.size()); }
  void Add(TImageCache* entry);
  void Remove(TImageCache* entry);
  TImageCache* EntryAt(int index) const;
  TImageCache* FindByKey(const std::string& key) const;
  int IndexOfKey(const std::string& key) const;
  TImageCache* FindByDescription(const std::string& description,
                                 const std::string& excludedKey) const;
  void FillImageList();

 private:
  std::vector<TImageCache*> Entries;  // owned
};

class TImageFactory : public TObject {
  KEL_CLASS(TImageFactory, TObject)
 public:
  ~TImageFactory() override;

  void RegisterImage(const std::string& group, const std::string& key, const std::string& fileName,
                     uint8_t kind, const std::string& description = {});
  TImageList* ImageList(const std::string& group);
  int32_t ImageIndex(const std::string& group, const std::string& key);
  // Read again on every call; a bitmap or a JPEG picture (IsJpeg tells).
  TImageCache* Entry(const std::string& group, const std::string& key);
  QImage* Bitmap(const std::string& group, const std::string& key);
  QImage* FindByDescription(const std::string& group, const std::string& description,
                            const std::string& excludedKey);
  void SetDescription(const std::string& group, const std::string& key, const std::string& text);
  bool RemoveImage(const std::string& group, const std::string& key);
  std::string GetFileName(const std::string& group, const std::string& key);
  bool HasGroup(const std::string& group) const;
  // key=description pairs; an empty description leaves the entry out.
  bool ListImages(const std::string& group, std::map<std::string, std::string>* list);
  // The file is replaced whole or not at all: false, with the old file kept, on any failure.
  bool SaveImage(const std::string& group, const std::string& key);

  TImageCacheList* FindGroup(const std::string& group) const;
  TImageCacheList* FindOrAddGroup(const std::string& group);
  int GroupCount() const { return static_cast<int>(Groups.size()); }
  TImageCacheList* GroupAt(int index) const { return Groups.at(index); }
  static TClass CacheClassForKind(uint8_t kind);
  static TImageCache* CreateEntry(uint8_t kind);

 private:
  TImageCache* Find(const std::string& group, const std::string& key) const;
  std::vector<TImageCacheList*> Groups;  // owned
};

// The one registry; nullptr outside its module's life.
TImageFactory* ImageFactory();
void InitialiseImageFactory();
void FinaliseImageFactory();

// The pictures shown for a file that cannot be read (the program's own, drawn when built).
inline constexpr const char* RedCrossBitmapFile = "Images\\redcross.bmp";
inline constexpr const char* RedCrossJpegFile = "Images\\redcross.jpg";
