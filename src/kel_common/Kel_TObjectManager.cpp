#include "kel_common/Kel_TObjectManager.h"

#include <algorithm>
#include <unordered_set>

#include "kel_common/Kel_Exception.h"

TCustomObjectManager::~TCustomObjectManager() { FreeItems(); }

int TCustomObjectManager::Add(TObject* obj) {
  Items.push_back(obj);
  return static_cast<int>(Items.size()) - 1;
}

TObject* TCustomObjectManager::GetItem(int index) const {
  if (index < 0 || index >= static_cast<int>(Items.size()))
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return Items[static_cast<size_t>(index)];
}

int TCustomObjectManager::GetCount() const { return static_cast<int>(Items.size()); }

void TCustomObjectManager::Refresh() {}

void TCustomObjectManager::Clear() { FreeItems(); }

// The list is emptied before the objects go, so that an object whose destruction reaches
// back into its manager finds no stale entries; an object listed twice is freed once.
void TCustomObjectManager::FreeItems() {
  std::vector<TObject*> items;
  items.swap(Items);
  if (!OwnsObjects) return;
  // Most managers hold a few objects (the attributes of one object): a look back over those
  // before costs less than a set of the freed ones, which takes a heap block for each.
  constexpr size_t SearchedLength = 16;
  if (items.size() <= SearchedLength) {
    for (auto it = items.begin(); it != items.end(); ++it)
      if (*it && std::find(items.begin(), it, *it) == it) FreeObject(*it);
    return;
  }
  std::unordered_set<TObject*> freed;
  for (TObject* obj : items)
    if (obj && freed.insert(obj).second) FreeObject(obj);
}

void TCustomObjectManager::DeleteLast() {
  if (GetCount() > 0) Delete(Items.back());
}

void TCustomObjectManager::Delete(TObject* obj) {
  auto it = std::find(Items.begin(), Items.end(), obj);
  if (it == Items.end()) return;
  if (!OwnsObjects) {
    Items.erase(it);
    return;
  }
  // A freed object must not stay listed under a second entry.
  Items.erase(std::remove(it, Items.end(), obj), Items.end());
  FreeObject(obj);
}

void TCustomObjectManager::BeforeDestruction() {
  Clear();
  inherited::BeforeDestruction();
}

int IndexOfObject(const TObject* obj, std::initializer_list<const TObject*> objects) {
  return IndexOfObject<std::initializer_list<const TObject*>>(obj, objects);
}

namespace {
template <class Range>
int IndexOfInheritedClassIn(const TObject* obj, const Range& classes) {
  if (!obj) return -1;
  int i = 0;
  for (TClass cls : classes) {
    if (obj->InheritsFrom(cls)) return i;
    ++i;
  }
  return -1;
}
}  // namespace

int IndexOfInheritedClass(const TObject* obj, const std::vector<TClass>& classes) {
  return IndexOfInheritedClassIn(obj, classes);
}

int IndexOfInheritedClass(const TObject* obj, std::initializer_list<TClass> classes) {
  return IndexOfInheritedClassIn(obj, classes);
}
