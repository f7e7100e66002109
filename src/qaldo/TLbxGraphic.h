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

// The graphics of a project; owns them.
class TLbxGraphicCollection : public TKeshObjectCollection {
  KEL_CLASS(TLbxGraphicCollection, TKeshObjectCollection)
 public:
  explicit TLbxGraphicCollection(TCollectionManager* manager = nullptr,
                                 std::string name = "LbxGraphics");
  // A graphic in the owner's workspace that knows this collection, appended.
  virtual TLbxGraphic* AddGraphic();
  TKeshObject* AddNew() override { return AddGraphic(); }
  TLbxGraphic* GetItem(int index) override;
  TLbxGraphic* FindByIdentifier(int32_t identifier);

  TProjectGraphics* GetProjectGraphics() const { return ProjectGraphics; }
  void SetProjectGraphics(TProjectGraphics* graphics) { ProjectGraphics = graphics; }

 protected:
  void Construct() override;

 private:
  TProjectGraphics* ProjectGraphics = nullptr;  // not owned
};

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
