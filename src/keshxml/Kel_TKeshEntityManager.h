// The managers through which an object owns its attributes and its collections. They feed
// changes upward: a change of a manager is a change of its owner object.
#pragma once

#include <string>
#include <string_view>

#include "kel_common/Kel_TObjectManager.h"

class TCustomKeshObject;
class TKeshObject;
class TKelAttribute;
class TCustomKeshObjectCollection;

class TKeshEntityManager : public TCustomObjectManager {
  KEL_CLASS(TKeshEntityManager, TCustomObjectManager)
 public:
  explicit TKeshEntityManager(TCustomKeshObject* owner = nullptr) : Owner(owner) {}

  // The owner as the object that attributes and collections belong to (nil when it is not
  // one).
  TKeshObject* GetOwnerObject();

  TCustomKeshObject* GetOwner() const { return Owner; }
  // OnChange, then the owner's Changed.
  void Changed() override;
  void AcknowledgeOwner();

 protected:
  TCustomKeshObject* Owner;
};

class TAttributeManager : public TKeshEntityManager {
  KEL_CLASS(TAttributeManager, TKeshEntityManager)
 public:
  using TKeshEntityManager::TKeshEntityManager;

  // Appends it and makes the owner its owner object; the first becomes the display one.
  void AddAttribute(TKelAttribute* attribute);
  // Lets it go without freeing it.
  void RemoveAttribute(TKelAttribute* attribute);
  // Without regard to the case of a to z.
  TKelAttribute* FindAttribute(std::string_view name) const;
  TKelAttribute* GetAttribute(int index) const;
  int32_t GetDisplayIndex() const { return DisplayIndex; }
  void SetDisplayIndex(int32_t index);
  // Each attribute reset by its reset mode.
  void ResetAll();

  // The owner is bracketed around the manager's own bracket.
  void BeginUpdate() override;
  void EndUpdate() override;

 private:
  void ClampDisplayIndex();

  int32_t DisplayIndex = -1;
};

class TCollectionManager : public TKeshEntityManager {
  KEL_CLASS(TCollectionManager, TKeshEntityManager)
 public:
  using TKeshEntityManager::TKeshEntityManager;

  void AddCollection(TCustomKeshObjectCollection* collection);
  TCustomKeshObjectCollection* FindCollection(std::string_view name) const;
  TCustomKeshObjectCollection* GetCollection(int index) const;
  // Clear on every collection.
  void ClearAll();
};
