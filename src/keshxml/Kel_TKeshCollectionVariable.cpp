#include "Kel_TKeshCollectionVariable.h"

void TKeshCollectionVariable::AfterConstruction() {
  TKeshLink::AfterConstruction();
  Collection = New<TKeshObjectReferenceCollection>(nullptr, "CollectionVariable");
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
  for (int i = 0; i < other->GetCount(); ++i) Add(other->GetItem(i));
}

void TKeshCollectionVariable::AssignFrom(TCustomKeshObjectCollection* other) {
  Clear();
  AddAll(other);
}

void TKeshCollectionVariable::AssignTo(TCustomKeshObjectCollection* other) {
  other->Clear();
  for (int i = 0; i < GetCount(); ++i) other->Add(GetItem(i));
}

int TKeshCollectionVariable::InsertAfterCurrent(TKeshObject* object) {
  TKeshHandle* handle = GetHandle();
  int current = handle->GetItemIndex();
  int count = handle->GetCount();
  int added = Collection->Add(object);
  if (count == current + 1) return added;
  Move(added, current + 1);
  return current + 1;
}
