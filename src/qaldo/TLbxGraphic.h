// Label graphics of a project: small icons that labelling units show, each stored as a file
// in the gateway server's file area, and the project's graphics object whose index file
// lists them.
#pragma once

#include <cstdint>
#include <string>

#include "kel_common/Kel_Picture.h"
#include "keshxml/Kel_TIntegerAttribute.h"
#include "keshxml/Kel_TObjectAttribute.h"
#include "keshxml/Kel_TStringAttribute.h"
#include "qaldo/TQaldoObject.h"

class TLbxGraphicCollection;
class TProjectGraphics;

// Holds one bitmap.
class TGraphicObject : public TZarnNonPersistantObject {
  KEL_CLASS(TGraphicObject, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  // Made empty when there is none yet.
  TBitmap* GetBitmap();
  std::string DoGetDisplayText() override { return {}; }

 protected:
  void Initialise() override;
  void Finalise() override;

 private:
  TBitmap* Bitmap = nullptr;  // owned
};

// A graphic stored as a file on the server.
class TQaldoGraphicObject : public TQaldoObject {
  KEL_CLASS(TQaldoGraphicObject, TQaldoObject)
 public:
  using inherited::inherited;
  TIntegerAttribute* Identifier = nullptr;
  TStringAttribute* FileName = nullptr;
  TObjectAttribute* GraphicObject = nullptr;  // holds the TGraphicObject made with this one

  TGraphicObject* GetGraphic();

  int32_t GetIdentifier() { return Identifier->GetValue(); }
  void SetIdentifier(int32_t value) { Identifier->SetValue(value); }
  std::string GetFileName() { return FileName->GetAsString(); }
  void SetFileName(const std::string& name) { FileName->SetAsString(name); }

 protected:
  void Initialise() override;
  void Constructed() override;
  void Destroying() override;
};

// One label graphic of a project.
class TLbxGraphic : public TQaldoGraphicObject {
  KEL_CLASS(TLbxGraphic, TQaldoGraphicObject)
 public:
  using inherited::inherited;
  TLbxGraphicCollection* Collection = nullptr;  // the collection that made it; not owned
};

// Label graphics referred to.
class TLbxGraphicReferenceCollection : public TKeshObjectReferenceCollection {
  KEL_CLASS(TLbxGraphicReferenceCollection, TKeshObjectReferenceCollection)
 public:
  explicit TLbxGraphicReferenceCollection(TCollectionManager* manager = nullptr,
                                          TSharedText name = "LbxGraphics");
  using inherited::Add;
  using inherited::Remove;
  int Add(TLbxGraphic* graphic);
  void Remove(TLbxGraphic* graphic);
  TLbxGraphic* GetItem(int index) override;
  TLbxGraphic* FindByIdentifier(int32_t identifier);
  // Exact description.
  TLbxGraphic* FindByDescription(const std::string& text);
  // The smallest identifier from start upwards that no graphic uses.
  int32_t NextFreeIdentifier(int32_t start);

 protected:
  void Construct() override;
};

// The graphics of a project; owns them. It offers the look-ups of the reference collection;
// the framework's owning collections are a branch of their own, so it cannot inherit them.
class TLbxGraphicCollection : public TKeshObjectCollection {
  KEL_CLASS(TLbxGraphicCollection, TKeshObjectCollection)
 public:
  explicit TLbxGraphicCollection(TCollectionManager* manager = nullptr,
                                 TSharedText name = "LbxGraphics");
  // A graphic in the owner's workspace that knows this collection, appended.
  virtual TLbxGraphic* AddGraphic();
  TKeshObject* AddNew() override { return AddGraphic(); }
  TLbxGraphic* GetItem(int index) override;
  TLbxGraphic* FindByIdentifier(int32_t identifier);
  TLbxGraphic* FindByDescription(const std::string& text);
  int32_t NextFreeIdentifier(int32_t start);

  TProjectGraphics* GetProjectGraphics() const { return ProjectGraphics; }
  void SetProjectGraphics(TProjectGraphics* graphics) { ProjectGraphics = graphics; }

 protected:
  void Construct() override;

 private:
  TProjectGraphics* ProjectGraphics = nullptr;  // not owned
};

// The bits of a label bitmap as the label command carries them: the rows from the top, each
// the columns 0 to width - 1 (1 for any pixel that is not pure white, 0 beyond the bitmap),
// packed eight to a byte with the first bit highest, each byte as two upper-case hexadecimal
// digits; a last byte of fewer than eight bits is dropped. No bitmap gives the empty text.
std::string BitmapToHexBits(const TBitmap* bitmap, int32_t width);

// The bus model's project class, registered when its module starts: a graphic whose parent
// is a project belongs to that project.
void SetQaldoProjectClass(TClass projectClass);
TClass QaldoProjectClass();

// The label graphics of one project.
class TProjectGraphics : public TQaldoObject {
  KEL_CLASS(TProjectGraphics, TQaldoObject)
 public:
  using inherited::inherited;
  TObjectReferenceAttribute* Project = nullptr;
  TLbxGraphicCollection* LbxGraphics = nullptr;

  TQaldoObject* GetProject();
  void SetProject(TQaldoObject* project) { Project->SetObject(project); }

 protected:
  void Initialise() override;
};
