/*
 * Holds label graphics with their bitmaps, looks them up by identifier or description, and turns a
 * bitmap into hexadecimal text for a label command. A project's graphics object makes the owning
 * collection and gives it a pointer back to itself; each graphic added through AddGraphic points
 * back to that collection in turn. The owning and the reference collection share their searches
 * through free functions on a common base, so a change there alters both. The project class sits
 * in one variable for the whole program, null until it is set.
 */
#include "qaldo/TLbxGraphic.h"

#include <algorithm>
#include <vector>

#include "kel_common/Kel_Exception.h"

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
  // Covers a call that comes when Bitmap is null, so a caller always gets a bitmap; the object
  // keeps ownership of it.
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
  // The graphic is made in this object's own workspace, after Initialise has created the attribute
  // that holds it.
  GraphicObject->SetObject(New<TGraphicObject>(TCustomKeshObject::GetWorkSpace()));
}

void TQaldoGraphicObject::Destroying() {
  GraphicObject->SetObject(nullptr);  // frees the held graphic
  inherited::Destroying();
}

TGraphicObject* TQaldoGraphicObject::GetGraphic() {
  // Null when the attribute holds nothing, as after Destroying, or holds an object of another
  // class.
  return dynamic_cast<TGraphicObject*>(GraphicObject->GetObject());
}

// --- label graphic collections

namespace {

TLbxGraphic* GraphicAt(TCustomKeshObjectCollection* graphics, int index) {
  // An item of another class comes back as null, so callers test the result before using it.
  return dynamic_cast<TLbxGraphic*>(graphics->GetItem(index));
}

// Walks in collection order and stops at the first match, so among duplicates the lowest index
// wins; null when nothing matches.
template <class Test>
TLbxGraphic* FirstGraphic(TCustomKeshObjectCollection* graphics, Test test) {
  for (int i = 0; i < graphics->GetCount(); ++i)
    if (TLbxGraphic* graphic = GraphicAt(graphics, i); graphic && test(graphic)) return graphic;
  return nullptr;
}

TLbxGraphic* GraphicByIdentifier(TCustomKeshObjectCollection* graphics, int32_t identifier) {
  return FirstGraphic(graphics,
                      [identifier](TLbxGraphic* g) { return g->GetIdentifier() == identifier; });
}

TLbxGraphic* GraphicByDescription(TCustomKeshObjectCollection* graphics, const std::string& text) {
  return FirstGraphic(graphics, [&text](TLbxGraphic* g) { return g->GetDescription() == text; });
}

// One pass over the identifiers in use instead of a scan per candidate: the answer is the same.
int32_t FreeIdentifierFrom(TCustomKeshObjectCollection* graphics, int32_t start) {
  std::vector<int32_t> used;
  for (int i = 0; i < graphics->GetCount(); ++i)
    if (TLbxGraphic* graphic = GraphicAt(graphics, i); graphic && graphic->GetIdentifier() >= start)
      used.push_back(graphic->GetIdentifier());
  // The loop below stops at the first gap, which is right only when the identifiers ascend.
  std::sort(used.begin(), used.end());
  int32_t candidate = start;
  for (int32_t identifier : used) {
    if (identifier > candidate) break;
    // With start 5 and 5, 5, 6, 8 in use, the candidate goes to 6, the second 5 changes nothing, 6
    // moves it to 7, and 8 ends the loop: the answer is 7. With none in use from start upwards,
    // start itself is returned.
    if (identifier == candidate) candidate = kel::CheckedAdd(candidate, 1);
  }
  return candidate;
}

}  // namespace

TLbxGraphicReferenceCollection::TLbxGraphicReferenceCollection(TCollectionManager* manager,
                                                               TSharedText name)
    : TKeshObjectReferenceCollection(manager, name) {}

void TLbxGraphicReferenceCollection::Construct() {
  inherited::Construct();
  TagText = "LbxGraphics";
}

int TLbxGraphicReferenceCollection::Add(TLbxGraphic* graphic) { return inherited::Add(graphic); }
void TLbxGraphicReferenceCollection::Remove(TLbxGraphic* graphic) { inherited::Remove(graphic); }

TLbxGraphic* TLbxGraphicReferenceCollection::GetItem(int index) {
  return dynamic_cast<TLbxGraphic*>(inherited::GetItem(index));
}

TLbxGraphic* TLbxGraphicReferenceCollection::FindByIdentifier(int32_t identifier) {
  return GraphicByIdentifier(this, identifier);
}

TLbxGraphic* TLbxGraphicReferenceCollection::FindByDescription(const std::string& text) {
  return GraphicByDescription(this, text);
}

int32_t TLbxGraphicReferenceCollection::NextFreeIdentifier(int32_t start) {
  return FreeIdentifierFrom(this, start);
}

TLbxGraphicCollection::TLbxGraphicCollection(TCollectionManager* manager, TSharedText name)
    : TKeshObjectCollection(manager, name) {}

void TLbxGraphicCollection::Construct() {
  inherited::Construct();
  TagText = "LbxGraphics";
}

TLbxGraphic* TLbxGraphicCollection::AddGraphic() {
  auto* graphic = AddNewInOwnerWorkSpace<TLbxGraphic>(this);
  // Set once the graphic exists, so code that runs while it is being constructed still finds
  // Collection null.
  graphic->Collection = this;
  return graphic;
}

TLbxGraphic* TLbxGraphicCollection::GetItem(int index) {
  return dynamic_cast<TLbxGraphic*>(inherited::GetItem(index));
}

TLbxGraphic* TLbxGraphicCollection::FindByIdentifier(int32_t identifier) {
  return GraphicByIdentifier(this, identifier);
}

TLbxGraphic* TLbxGraphicCollection::FindByDescription(const std::string& text) {
  return GraphicByDescription(this, text);
}

int32_t TLbxGraphicCollection::NextFreeIdentifier(int32_t start) {
  return FreeIdentifierFrom(this, start);
}

// --- bitmap bits

std::string BitmapToHexBits(const TBitmap* bitmap, int32_t width) {
  static const char Digits[] = "0123456789ABCDEF";
  std::string text;
  if (!bitmap) return text;
  const int32_t inside = std::min(width, bitmap->GetWidth());
  // Byte and bit count live outside the row loop, so rows are not padded: at width 12, the second
  // byte takes four pixels from the first row and four from the next.
  uint8_t byte = 0;
  int bits = 0;
  for (int32_t y = 0; y < bitmap->GetHeight(); ++y) {
    const TRGB* row = bitmap->ScanLine(y);
    for (int32_t x = 0; x < width; ++x) {
      byte = static_cast<uint8_t>(byte << 1);
      // The column test comes first because it keeps row[x] from being read past the bitmap's
      // right edge. Eight pixels of which only the first and seventh are not white give 10000010,
      // written as "82".
      if (x < inside && !(row[x] == rgbWhite)) byte |= 1;
      if (++bits == 8) {
        text += Digits[byte >> 4];
        text += Digits[byte & 0x0F];
        byte = 0;
        bits = 0;
      }
    }
  }
  return text;
}

void TProjectGraphics::Initialise() {
  inherited::Initialise();
  Project = New<TObjectReferenceAttribute>(Attributes(), "Project");
  LbxGraphics = New<TLbxGraphicCollection>(Collections(), "LbxGraphics");
  // The collection needs its project graphics object set here, since its constructor is not given
  // one.
  LbxGraphics->SetProjectGraphics(this);
}

TQaldoObject* TProjectGraphics::GetProject() {
  // Null when no project is referred to or the object is not a TQaldoObject.
  return dynamic_cast<TQaldoObject*>(Project->GetObject());
}
