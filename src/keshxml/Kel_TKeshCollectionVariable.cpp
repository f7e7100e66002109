/*
 * Keeps a reference collection and makes it the root element of the link's handle, so the list
 * shows through the link. The collection exists only between AfterConstruction and
 * DestroyComponent.
 */
#include "keshxml/Kel_TKeshCollectionVariable.h"

void TKeshCollectionVariable::AfterConstruction() {
  TKeshLink::AfterConstruction();
  Collection = New<TKeshObjectReferenceCollection>(nullptr, "CollectionVariable");
  // Looks up the handler at each comparison, so it may be assigned after construction.
  Collection->OnCustomSort = [this](TKeshObject* a, TKeshObject* b, int& position) {
    if (OnCustomSort) OnCustomSort(a, b, position);
  };
  GetHandle()->SetRootElement(Collection);
  Collection->Activate();
}

void TKeshCollectionVariable::DestroyComponent() {
  FreeAndNil(Collection);
  TKeshLink::DestroyComponent();
}

void TKeshCollectionVariable::AddAll(TCustomKeshObjectCollection* other) {
  Collection->AddItemsOf(other);
}

void TKeshCollectionVariable::AssignFrom(TCustomKeshObjectCollection* other) {
  Clear();
  AddAll(other);
}

void TKeshCollectionVariable::AssignTo(TCustomKeshObjectCollection* other) {
  other->Clear();
  if (auto* references = dynamic_cast<TKeshObjectReferenceCollection*>(other)) {
    references->AddItemsOf(Collection);
    return;
  }
  for (int i = 0; i < GetCount(); ++i)
    if (TKeshObject* item = GetItem(i)) other->Add(item);
}

// Index and count are read before the add changes the list. With 3 items and current 0, the object
// lands at 3 and moves to 1; with current 2 it is already in place.
int TKeshCollectionVariable::InsertAfterCurrent(TKeshObject* object) {
  TKeshHandle* handle = GetHandle();
  int current = handle->GetItemIndex();
  int count = handle->GetCount();
  int added = Collection->Add(object);
  if (count == current + 1) return added;
  Move(added, current + 1);
  return current + 1;
}
