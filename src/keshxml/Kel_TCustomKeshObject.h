// The framework object: bound to one workspace for life, a process-unique session ID, an
// attribute manager and a collection manager, the references that point at it (its
// referrers) and a parent in the same workspace.
#pragma once

#include <cstdint>
#include <string>

#include "keshxml/Kel_TKeshElement.h"

class TAttributeManager;
class TCollectionManager;
class TKeshObject;
class TKeshObjectReferenceList;
class TKeshWorkSpace;

// How a workspace holds an object: a real object, or a load placeholder standing in for
// one (GetObject then makes the real object while GetInstance stays the placeholder).
class IKeshObject {
 public:
  virtual TKeshObject* GetObject() = 0;
  virtual int32_t GetSessionID() = 0;
  virtual std::string GetOID() = 0;
  virtual int32_t GetListIndex() = 0;
  virtual void SetListIndex(int32_t index) = 0;
  virtual void UnbindReferrers() = 0;
  virtual std::string GetName() = 0;
  virtual TKeshWorkSpace* GetWorkSpace() = 0;
  virtual void SetWorkSpace(TKeshWorkSpace* workSpace) = 0;
  virtual void Free() = 0;
  virtual std::string GetXML() = 0;
  virtual TObject* GetInstance() = 0;
  virtual const std::string& GetIndexKey() = 0;
  virtual void SetIndexKey(const std::string& key) = 0;

 protected:
  ~IKeshObject() = default;
};

// A list-view row that an object fills.
class TKeshListViewItem {
 public:
  virtual void ClearSubItems() = 0;
  virtual void SetData(TObject* data) = 0;

 protected:
  ~TKeshListViewItem() = default;
};

// The process-wide session counter, incremented first: the first object gets 1.
int32_t NextSessionID();

class TCustomKeshObject : public TKeshElement {
  KEL_CLASS(TCustomKeshObject, TKeshElement)
 public:
  // The studio chooses the workspace.
  TCustomKeshObject() = default;
  // Bound to the workspace before it comes alive; nil fails the workspace assertion.
  explicit TCustomKeshObject(TKeshWorkSpace* workSpace);

  TAttributeManager* Attributes() const { return FAttributes; }
  TCollectionManager* Collections() const { return FCollections; }
  TKeshObjectReferenceList* Referrers() const { return FReferrers; }
  TKeshObject* GetParent() const { return Parent; }

  TKeshWorkSpace* GetWorkSpace() const { return WorkSpace; }
  void SetWorkSpace(TKeshWorkSpace* workSpace);
  int32_t GetSessionID() const { return SessionID; }

  // DoGetDisplayText, acknowledged.
  std::string GetDisplayText();
  // "SELF" or an empty name: the object; else its attribute, else its collection, of that name.
  TKeshElement* FindChild(const std::string& name);
  // Every attribute reset by its reset mode, every collection cleared.
  void ClearContent();
  void Free();

  // The object as a TKeshObject, or nil: a virtual call where a cast across the interface
  // would search the class hierarchy for every object made.
  virtual TKeshObject* AsKeshObject() { return nullptr; }
  virtual std::string DoGetDisplayText() { return {}; }
  virtual void RenderListItem(TKeshListViewItem* item);
  // An object dialog closes with OK only when this holds.
  virtual bool Validate() { return true; }
  // Every non-sticky reference to this object falls back to the OID.
  virtual void UnbindReferrers();

  std::string GetAsString() override { return GetDisplayText(); }
  void SetAsString(const std::string& value) override;
  TKeshElement* FindElement(const std::string& path) override;
  bool SupportsPropertyCalls() override { return true; }
  TKeshElement* PropertyCall(const std::string& name) override;

  // Every change of an object is published and marks its workspace modified.
  void Changed() override;
  void Activate() override;

 protected:
  void Construct() override;
  void Initialise() override;
  void Constructed() override;
  void ChangeNotified() override;
  void Destroying() override;
  void Finalise() override;

  TKeshObject* Parent = nullptr;  // not owned, same workspace

 private:
  friend class TManagedWorkSpace;
  // A load placeholder hands its session ID on to the object made from it.
  friend class TKeshCachedObject;
  // The workspace was freed while still listing this object.
  void ForgetWorkSpace() { WorkSpace = nullptr; }

  TAttributeManager* FAttributes = nullptr;    // owned
  TCollectionManager* FCollections = nullptr;  // owned
  // Until construction: the workspace the object was made in, when it was made in one.
  TKeshWorkSpace* WorkSpace = nullptr;  // not owned
  int32_t SessionID = 0;
  bool CreatedIn = false;
  // The object holds a reference on the shared GUI controller.
  bool HoldsGuiController = false;
  TKeshObjectReferenceList* FReferrers = nullptr;  // owned
};
