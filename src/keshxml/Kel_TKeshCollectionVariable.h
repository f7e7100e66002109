// A link that publishes a list of objects kept by the form itself.
#pragma once

#include "keshxml/Kel_TKeshLink.h"
#include "keshxml/Kel_TKeshObjectCollection.h"

class TKeshCollectionVariable : public TKeshLink {
  KEL_CLASS(TKeshCollectionVariable, TKeshLink)
 public:
  using inherited::inherited;

  // Compares two items for the custom sort style.
  TCompareKeshObjectsEvent OnCustomSort;

  TKeshObjectReferenceCollection* GetCollection() const { return Collection; }
  bool GetIsSet() const { return Collection->GetIsSet(); }
  void SetIsSet(bool value) { Collection->SetIsSet(value); }
  TKeshCollectionSortStyle GetSortStyle() const { return Collection->GetSortStyle(); }
  void SetSortStyle(TKeshCollectionSortStyle style) { Collection->SetSortStyle(style); }

  int Add(TKeshObject* object) { return Collection->Add(object); }
  // Every item of the other collection, in order.
  void AddAll(TCustomKeshObjectCollection* other);
  void AssignFrom(TCustomKeshObjectCollection* other);
  // Replaces the other collection's items with these.
  void AssignTo(TCustomKeshObjectCollection* other);
  using inherited::AssignTo;
  void Clear() { Collection->Clear(); }
  int GetCount() { return Collection->GetCount(); }
  TKeshObject* GetItem(int index) { return Collection->GetItem(index); }
  void Delete(int index) { Collection->Delete(index); }
  void Remove(TKeshObject* object) { Collection->Remove(object); }
  virtual void Move(int from, int to) { Collection->Move(from, to); }
  // Adds the object right after the current item; the result is its index.
  int InsertAfterCurrent(TKeshObject* object);

  // Makes the collection and shows it through the handle.
  void AfterConstruction() override;

 protected:
  void DestroyComponent() override;

 private:
  TKeshObjectReferenceCollection* Collection = nullptr;  // owned
};
