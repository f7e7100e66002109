// Attributes that hold an object: a reference to an object that lives elsewhere, or one
// owned object that is streamed inside the attribute's element and freed with it.
#pragma once

#include <cstdint>
#include <functional>

#include "keshxml/Kel_TKeshAttribute.h"
#include "keshxml/Kel_TKeshObjectReference.h"

class TKeshWorkSpace;

class TCustomObjectAttribute : public TKeshAttribute {
  KEL_CLASS(TCustomObjectAttribute, TKeshAttribute)
 public:
  using inherited::inherited;

  // Acknowledges.
  virtual TKeshObject* GetObject() {
    AcknowledgeChange();
    return nullptr;
  }
  virtual void SetObject(TKeshObject* object) {}

  bool IsNil() override { return GetObject() == nullptr; }
  // An object attribute has no plain value: these raise.
  TVariant GetAsVariant() override;
  void SetAsVariant(const TVariant& value) override;
  // Empty text resets; other text raises.
  void ParseString(const std::string& text) override;
  // An empty path is the attribute; a longer one is resolved by the object.
  TKeshElement* FindElement(const std::string& path) override;
  bool SupportsPropertyCalls() override { return true; }
  TKeshElement* PropertyCall(const std::string& name) override;

 protected:
  void Initialise() override;
};

class TObjectReferenceAttribute : public TCustomObjectAttribute {
  KEL_CLASS(TObjectReferenceAttribute, TCustomObjectAttribute)
 public:
  explicit TObjectReferenceAttribute(TAttributeManager* manager = nullptr, TSharedText name = {},
                                     TSharedText description = {}, bool active = true,
                                     bool keepBound = false)
      : TCustomObjectAttribute(manager, name, description, active), KeepBound(keepBound) {}

  // The target is being destroyed; the reference then empties itself without a change.
  TSparseEvent<void(TKeshAttribute* Sender)> OnTargetDestroyed;
  // Before a new object is bound: the handler may clear Allow or replace the new object.
  TSparseEvent<void(TKeshAttribute* Sender, TKeshObject* OldObject, bool& Allow,
                    TKeshObject*& NewObject)>
      OnChanging;
  // RestoreDefault binds this path.
  std::string DefaultOID;

  TKeshObjectReference* GetReference() const { return Reference; }
  bool GetKeepBound() const { return KeepBound; }

  // Resolves a path on first use; a path that names no object empties the reference.
  TKeshObject* GetObject() override;
  // Nothing inside the attribute's own update bracket.
  void SetObject(TKeshObject* object) override;

  // The object's display text.
  std::string GetAsString() override;
  // Text goes to the referenced object (which refuses it); without one, nothing.
  void ParseString(const std::string& text) override;
  // The reference's path.
  std::string GetXMLContent() override;
  // The path is resolved on first use.
  void SetXMLValue(const std::string& text) override;
  void AssignElement(TKeshElement* element) override;
  void Clear() override;
  void RestoreDefault() override;

 protected:
  void Initialise() override;
  void Finalise() override;

 private:
  // The handlers the attribute gives its reference: a change when it is bound or released,
  // OnTargetDestroyed when its target goes.
  static const TKeshReferenceEvent& ChangedWhenBoundOrReleased();
  static const TKeshReferenceEvent& ToldWhenTargetDestroyed();

  TKeshObjectReference* Reference = nullptr;  // owned; does not own its target
  bool KeepBound;
};

// The object a reference attribute holds, as the class it must be; nullptr otherwise.
template <class T>
T* ReferenceTo(TObjectReferenceAttribute* attribute) {
  return dynamic_cast<T*>(attribute->GetObject());
}

enum : uint8_t { dsNone = 0, dsLoading = 1, dsDeferred = 2 };

class TObjectAttribute : public TCustomObjectAttribute, public IKeshObjectSource {
  KEL_CLASS(TObjectAttribute, TCustomObjectAttribute)
 public:
  using inherited::inherited;

  // A load placeholder that is to be read into the held object on first use.
  int32_t DeferredSessionID = 0;
  uint8_t DeferredState = dsNone;
  TKeshWorkSpace* DeferredWorkSpace = nullptr;

  // The reference to the held object. Like the object, it is made when first needed: most
  // attributes of an owner made by the thousand never hold anything.
  TKeshObjectReference* GetReference();
  // The held object as it stands: not made, not loaded, not acknowledged.
  TKeshObject* GetMadeObject() const { return Reference ? Reference->GetTarget() : nullptr; }

  // The held object, a new T in the owner's workspace, is made when it is first asked for:
  // an owner made by the thousand whose held object is seldom used spares the making of
  // most of them. Until then the reference holds nothing, and Clear and Activate have
  // nothing to do, since the object made later is as fresh as a cleared one.
  template <class T>
  void MakeObjectOnFirstUse() {
    Maker = [](TKeshWorkSpace* workSpace) -> TKeshObject* { return New<T>(workSpace); };
  }

  // A deferred placeholder is read into the held object first.
  TKeshObject* GetObject() override;
  // The object held before is freed; one still to be made is not made.
  void SetObject(TKeshObject* object) override;

  // The placeholder's or the held object's XML, else empty.
  std::string GetAsString() override;
  // "<" Name ">" CR LF content "</" Name ">"
  std::string GetXML() override;
  // XML read for the attribute loads into the held object.
  TKeshElement* GetXMLTarget() override;
  void SetOwnerObject(TKeshObject* owner) override;
  // The held object stays, emptied.
  void Clear() override;
  void Activate() override;

  // IKeshObjectSource: a placeholder is materialised into the held object.
  TKeshObject* CreateFromSource(IKeshObject* source) override;

 protected:
  void Initialise() override;
  void Finalise() override;

 private:
  void DropDeferred();
  // The handlers the attribute gives its reference: a change when the held object changes,
  // the placeholder dropped and a change when it goes.
  static const TKeshReferenceEvent& ChangedWhenTargetChanged();
  static const TKeshReferenceEvent& DroppedWhenTargetDestroyed();
  // The held object, made first when it waits to be.
  TKeshObject* HeldObject();

  TKeshObjectReference* Reference = nullptr;                   // owned; owns its target
  TKeshObject* (*Maker)(TKeshWorkSpace* workSpace) = nullptr;  // while the object waits
};

void InitialiseObjectAttribute();
inline void FinaliseObjectAttribute() {}
