// Load placeholders: a workspace may hold a not-yet-built object as a placeholder that keeps
// the object's attribute texts, the placeholders of its owned items and its references, and
// stands in its slot under its session ID and OID. Reading a deferred item of an owning
// collection, a deferred object attribute, or the OID makes the real object from it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "keshxml/Kel_TCustomKeshObject.h"

class TKeshCachedObject : public TObject, public IKeshObject {
  KEL_CLASS(TKeshCachedObject, TObject)
 public:
  // A placeholder of an object named elementName, held by the owner's collection or object
  // attribute named holderName; it gets a new session ID and is registered with the
  // workspace, which then holds it until it is freed or its object is made.
  TKeshCachedObject(TKeshWorkSpace* workSpace, int32_t ownerSessionID, std::string elementName,
                    std::string holderName, std::string oid);

  int32_t GetOwnerSessionID() const { return OwnerSessionID; }
  void SetOwnerSessionID(int32_t id) { OwnerSessionID = id; }
  const std::string& GetHolderName() const { return HolderName; }
  bool IsDeleted() const { return Deleted; }

  // The texts the object is made from, by element name.
  void AddAttributeText(const std::string& name, const std::string& text);
  void AddOwnedItem(const std::string& name, int32_t sessionID);
  void AddReference(const std::string& name, const std::string& oid);
  // Raises Exception "Attribute "<name>" not found".
  std::string GetAttributeText(const std::string& name) const;

  // The placeholder's texts go into the object, which takes its place in the workspace.
  void LoadInto(TKeshObject* object);

  // IKeshObject: GetObject makes the real object, after which the placeholder is gone;
  // Free deletes the placeholders of its owned items and then itself.
  TKeshObject* GetObject() override;
  int32_t GetSessionID() override { return SessionID; }
  std::string GetOID() override { return OIDText; }
  int32_t GetListIndex() override { return ListIndex; }
  void SetListIndex(int32_t index) override { ListIndex = index; }
  void UnbindReferrers() override {}
  std::string GetName() override { return ElementName; }
  TKeshWorkSpace* GetWorkSpace() override { return WorkSpace; }
  void SetWorkSpace(TKeshWorkSpace* workSpace) override { WorkSpace = workSpace; }
  void Free() override;
  std::string GetXML() override;
  TObject* GetInstance() override { return this; }
  const std::string& GetIndexKey() override { return IndexKey; }
  void SetIndexKey(const std::string& key) override { IndexKey = key; }

  // Registers with the workspace.
  void AfterConstruction() override;

 private:
  // The placeholder registered under that session ID; anything else raises.
  TKeshCachedObject* PlaceholderOf(int32_t sessionID, TKeshObject* owner);
  // Unregistered and freed.
  void Release();

  int32_t SessionID;
  int32_t OwnerSessionID;
  std::string OIDText;
  std::string IndexKey;
  int32_t ListIndex = -1;
  std::string ElementName;
  TKeshWorkSpace* WorkSpace;
  std::string HolderName;
  std::vector<std::pair<std::string, std::string>> AttributeTexts;
  std::vector<std::pair<std::string, int32_t>> OwnedItems;
  std::vector<std::pair<std::string, std::string>> References;
  bool Deleted = false;
  TKeshObject* RealObject = nullptr;
};
