#include "keshxml/Kel_TKeshEntityManager.h"

#include <algorithm>

#include "keshxml/Kel_TKeshAttribute.h"
#include "keshxml/Kel_TKeshObject.h"
#include "keshxml/Kel_TKeshObjectCollection.h"

void TKeshEntityManager::Changed() {
  TCustomObjectManager::Changed();
  if (Owner) Owner->Changed();
}

// Asked anew each time rather than kept: every object holds two managers.
TKeshObject* TKeshEntityManager::GetOwnerObject() {
  return Owner ? Owner->AsKeshObject() : nullptr;
}

void TKeshEntityManager::AcknowledgeOwner() {
  if (Owner) Owner->AcknowledgeChange();
}

void TAttributeManager::AddAttribute(TKelAttribute* attribute) {
  // Room for the attributes of a typical object at once rather than growing one by one.
  if (Items.empty()) Items.reserve(8);
  Add(attribute);
  attribute->SetOwnerObject(GetOwnerObject());
  if (GetCount() == 1) DisplayIndex = 0;
  ClampDisplayIndex();
}

void TAttributeManager::RemoveAttribute(TKelAttribute* attribute) {
  Items.erase(std::remove(Items.begin(), Items.end(), static_cast<TObject*>(attribute)),
              Items.end());
  ClampDisplayIndex();
}

namespace {

char UpperOf(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - ('a' - 'A')) : ch; }

// Whether the names are the same with a to z taken as upper case: the reader asks this for
// every element of a file.
bool IsNameOf(const std::string& elementName, std::string_view name) {
  if (elementName.size() != name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (UpperOf(name[i]) != UpperOf(elementName[i])) return false;
  return true;
}

}  // namespace

TKelAttribute* TAttributeManager::FindAttribute(std::string_view name) const {
  for (TObject* item : Items) {
    auto* attribute = static_cast<TKelAttribute*>(item);
    if (IsNameOf(attribute->GetName(), name)) return attribute;
  }
  return nullptr;
}

TKelAttribute* TAttributeManager::GetAttribute(int index) const {
  return static_cast<TKelAttribute*>(GetItem(index));
}

void TAttributeManager::SetDisplayIndex(int32_t index) {
  DisplayIndex = index;
  ClampDisplayIndex();
}

void TAttributeManager::ClampDisplayIndex() {
  DisplayIndex = std::min(DisplayIndex, GetCount() - 1);
}

void TAttributeManager::ResetAll() {
  std::vector<TObject*> items = Items;
  for (TObject* item : items) static_cast<TKelAttribute*>(item)->ResetValue();
}

void TAttributeManager::BeginUpdate() {
  if (Owner) Owner->BeginUpdate();
  TKeshEntityManager::BeginUpdate();
}

void TAttributeManager::EndUpdate() {
  TKeshEntityManager::EndUpdate();
  if (Owner) Owner->EndUpdate();
}

void TCollectionManager::AddCollection(TCustomKeshObjectCollection* collection) {
  // Room for the few collections of an object at once, as for its attributes.
  if (Items.empty()) Items.reserve(4);
  Add(collection);
  collection->SetOwnerObject(GetOwnerObject());
}

TCustomKeshObjectCollection* TCollectionManager::FindCollection(std::string_view name) const {
  for (TObject* item : Items) {
    auto* collection = static_cast<TCustomKeshObjectCollection*>(item);
    if (IsNameOf(collection->GetName(), name)) return collection;
  }
  return nullptr;
}

TCustomKeshObjectCollection* TCollectionManager::GetCollection(int index) const {
  return static_cast<TCustomKeshObjectCollection*>(GetItem(index));
}

void TCollectionManager::ClearAll() {
  std::vector<TObject*> items = Items;
  for (TObject* item : items) static_cast<TCustomKeshObjectCollection*>(item)->Clear();
}
