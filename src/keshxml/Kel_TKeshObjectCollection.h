// Collections: named, ordered lists of objects that belong to one object through its
// collection manager. A reference collection refers to objects that live elsewhere; an
// owning collection owns its objects. Every item is held through a TKeshObjectReference.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "keshxml/Kel_TKeshElement.h"
#include "keshxml/Kel_TKeshObjectReference.h"

class TCollectionManager;
class TKeshObject;
class TKeshWorkSpace;

KEL_EXCEPTION(EKeshCollectionError, EKeshError)

// A list control that a collection fills with its items' display texts.
class TKeshListControl {
 public:
  virtual void ClearItems() = 0;
  virtual void AddItem(const std::string& text, TObject* data) = 0;

 protected:
  ~TKeshListControl() = default;
};

class TCustomKeshObjectCollection : public TKeshList {
  KEL_CLASS(TCustomKeshObjectCollection, TKeshList)
 public:
  // The element name of the items ("Project" for a collection of projects).
  TSharedText TagText;

  TKeshObject* GetKeshObject() const { return KeshObject; }
  virtual void SetOwnerObject(TKeshObject* owner) { KeshObject = owner; }
  bool IsStreamed() const { return FIsStreamed; }
  void SetIsStreamed(bool value) { FIsStreamed = value; }

  virtual int GetCount() = 0;
  virtual TKeshObject* GetItem(int index) = 0;
  virtual void SetItem(int index, TKeshObject* object) = 0;
  virtual void Append(TKeshObject* object) = 0;
  virtual int Add(TKeshObject* object) = 0;
  virtual void Clear() = 0;
  // Frees an owned object.
  virtual void Delete(int index) = 0;
  // Never frees.
  virtual void Remove(TKeshObject* object) = 0;
  virtual int IndexOf(TKeshObject* object) = 0;
  // Never frees.
  virtual void Extract(int index) = 0;

 protected:
  TKeshObject* KeshObject = nullptr;  // the owner object

 private:
  bool FIsStreamed = true;
};

class TKeshRenderingCollection : public TCustomKeshObjectCollection {
  KEL_CLASS(TKeshRenderingCollection, TCustomKeshObjectCollection)
 public:
  // Empties the control and adds every item's display text with the item as its object.
  void RenderItems(TKeshListControl* control);
  void ClearRenderedItems(TKeshListControl* control) { control->ClearItems(); }
};

enum TKeshCollectionSortStyle : uint8_t {
  fcsNone = 0,
  fcsAscending = 1,
  fcsDescending = 2,
  fcsCustom = 3
};

using TCompareKeshObjectsEvent =
    TSparseEvent<void(TKeshObject* KeshObject1, TKeshObject* KeshObject2, int& Position)>;

class TKeshObjectReferenceCollection : public TKeshRenderingCollection {
  KEL_CLASS(TKeshObjectReferenceCollection, TKeshRenderingCollection)
  // The small members first, where they leave no gaps: an object holds its collections.
 public:
  bool CascadeActivate = false;

 protected:
  bool OwnsObjects = false;

 private:
  bool IsSet = false;
  TKeshCollectionSortStyle SortStyle = fcsNone;
  bool InOnChange = false;

 public:
  explicit TKeshObjectReferenceCollection(TCollectionManager* manager = nullptr,
                                          TSharedText name = {});

  TCollectionManager* GetManager() const { return Manager; }
  bool GetIsSet() const { return IsSet; }
  // Set semantics; later duplicates are taken out.
  void SetIsSet(bool value);
  // Hides the base object's event; never re-entered.
  TSparseEvent<void(TKeshObjectReferenceCollection* Sender)> OnChange;
  TKeshCollectionSortStyle GetSortStyle() const { return SortStyle; }
  void SetSortStyle(TKeshCollectionSortStyle style);
  TCompareKeshObjectsEvent OnCustomSort;
  bool GetOwnsObjects() const { return OwnsObjects; }

  // Acknowledges the change.
  int GetCount() override;
  TKeshObject* GetItem(int index) override;
  void SetItem(int index, TKeshObject* object) override;
  void Append(TKeshObject* object) override { Add(object); }
  int Add(TKeshObject* object) override;
  void Clear() override { ClearItems(); }
  void Delete(int index) override;
  void Remove(TKeshObject* object) override;
  int IndexOf(TKeshObject* object) override;
  void Extract(int index) override;
  TKeshObjectReference* FindReference(TKeshObject* object);
  void ExtractReference(TKeshObjectReference* reference);
  // The references themselves, unresolved.
  int ReferenceCount() const { return static_cast<int>(Items.size()); }
  TKeshObjectReference* Reference(int index) const { return Items.at(static_cast<size_t>(index)); }

  virtual void ClearItems();
  // Appends a reference known by its OID or path; it is looked up on first read.
  virtual TKeshObjectReference* AddOID(const std::string& text);
  // Appends the other collection's items in order, an unresolved one by its OID text.
  void AddItemsOf(TCustomKeshObjectCollection* other);
  virtual void Move(int curIndex, int newIndex);

  void ResolveReferences();
  void Sort();

  void SetOwnerObject(TKeshObject* owner) override;
  void Changed() override;
  void AcknowledgeChange() override;
  void Activate() override;
  TKeshElement* FindElement(const std::string& path) override;
  bool SupportsQualifier() override { return true; }
  TKeshElement* QualifiedElement(TQualifier* qualifier) override;
  // Object XML (Kel_ObjectXML): the collection's element with one line per reference, or
  // the element of each owned object; AppendXML writes it at the end of a text.
  std::string GetXML() override;
  void AppendXML(std::string& out);

 protected:
  void Construct() override;
  void Finalise() override;

  // A reference that owns its target when the collection owns its objects.
  TKeshObjectReference* NewReference();
  // The handlers every collection gives its items, for the item's holder: take the item out
  // when it is released, tell the collection's change, sort again.
  static const TKeshReferenceEvent& ExtractWhenReleased();
  static const TKeshReferenceEvent& ChangedWhenChanged();
  static const TKeshReferenceEvent& ResortWhenChanged();
  int Compare(TKeshObject* a, TKeshObject* b);
  int FindInsertPosition(TKeshObject* object);
  void MergeSort();
  void ResortIfSorted();
  void TakeOut(size_t index);

  std::vector<TKeshObjectReference*> Items;  // owned

 private:
  TCollectionManager* Manager = nullptr;
};

// Makes an object for an owning collection from a load placeholder.
class TKeshObjectBuilder : public TObject {
  KEL_CLASS(TKeshObjectBuilder, TObject)
 public:
  virtual TKeshObject* Build() = 0;
};

class TKeshObjectCollection : public TKeshObjectReferenceCollection, public IKeshObjectSource {
  KEL_CLASS(TKeshObjectCollection, TKeshObjectReferenceCollection)
 public:
  explicit TKeshObjectCollection(TCollectionManager* manager = nullptr, TSharedText name = {});

  // -1 and nothing added while an item is being built from a source.
  int Add(TKeshObject* object) override;

  virtual TKeshObjectBuilder* GetBuilder(IKeshObject* source) { return nullptr; }
  TKeshObject* CreateFromSource(IKeshObject* source) override;
  // Makes, adds and answers a new default item; models must override it.
  virtual TKeshObject* AddNew();
  // An item for an XML element name; none here (the reader then calls AddNew).
  virtual TKeshObject* AddNewForElement(const std::string& elementName) { return nullptr; }
  // Appends an owning reference whose target is made later from a load placeholder.
  virtual TKeshObjectReference* AddDeferred(TKeshWorkSpace* workSpace, int32_t sessionID);

 private:
  bool SuppressAdd = false;
};

// Models derive their typed collections from this.
class TKelCollection : public TKeshObjectCollection {
  KEL_CLASS(TKelCollection, TKeshObjectCollection)
 public:
  using TKeshObjectCollection::TKeshObjectCollection;
};
