#include "qaldo/TLbxGraphic.h"

namespace {
TClass ProjectClass = nullptr;
}

void SetQaldoProjectClass(TClass projectClass) { ProjectClass = projectClass; }
TClass QaldoProjectClass() { return ProjectClass; }

void TGraphicObject::Initialise() {
  inherited::Initialise();
  Bitmap = New<TBitmap>();
}

void TGraphicObject::Finalise() {
  FreeAndNil(Bitmap);
  inherited::Finalise();
}

TBitmap* TGraphicObject::GetBitmap() {
  if (!Bitmap) Bitmap = New<TBitmap>();
  return Bitmap;
}

void TQaldoGraphicObject::Initialise() {
  inherited::Initialise();
  Identifier = New<TIntegerAttribute>(Attributes(), "Identifier");
  FileName = New<TStringAttribute>(Attributes(), "FileName");
  GraphicObject = New<TObjectAttribute>(Attributes(), "GraphicObject");
}

void TQaldoGraphicObject::Constructed() {
  inherited::Constructed();
  GraphicObject->SetObject(New<TGraphicObject>(TCustomKeshObject::GetWorkSpace()));
}

void TQaldoGraphicObject::Destroying() {
  GraphicObject->SetObject(nullptr);  // frees the held graphic
  inherited::Destroying();
}

TGraphicObject* TQaldoGraphicObject::GetGraphic() {
  return dynamic_cast<TGraphicObject*>(GraphicObject->GetObject());
}

TLbxGraphicCollection::TLbxGraphicCollection(TCollectionManager* manager, std::string name)
    : TKeshObjectCollection(manager, std::move(name)) {}

void TLbxGraphicCollection::Construct() {
  inherited::Construct();
  TagText = "LbxGraphics";
}

TLbxGraphic* TLbxGraphicCollection::AddGraphic() {
  auto* graphic = AddNewInOwnerWorkSpace<TLbxGraphic>(this);
  graphic->Collection = this;
  return graphic;
}

TLbxGraphic* TLbxGraphicCollection::GetItem(int index) {
  return dynamic_cast<TLbxGraphic*>(inherited::GetItem(index));
}

TLbxGraphic* TLbxGraphicCollection::FindByIdentifier(int32_t identifier) {
  for (int i = 0; i < GetCount(); ++i)
    if (TLbxGraphic* graphic = GetItem(i); graphic && graphic->GetIdentifier() == identifier)
      return graphic;
  return nullptr;
}

void TProjectGraphics::Initialise() {
  inherited::Initialise();
  Project = New<TObjectReferenceAttribute>(Attributes(), "Project");
  LbxGraphics = New<TLbxGraphicCollection>(Collections(), "LbxGraphics");
  LbxGraphics->SetProjectGraphics(this);
}

TQaldoObject* TProjectGraphics::GetProject() {
  return dynamic_cast<TQaldoObject*>(Project->GetObject());
}
