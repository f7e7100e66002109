// A link that publishes one object, held in a reference attribute of its own.
#pragma once

#include <functional>

#include "keshxml/Kel_TKeshLink.h"
#include "keshxml/Kel_TObjectAttribute.h"

class TKeshObject;

class TObjectLinkReferenceAttribute : public TObjectReferenceAttribute {
  KEL_CLASS(TObjectLinkReferenceAttribute, TObjectReferenceAttribute)
 public:
  using inherited::inherited;
};

using TKeshObjectChangeEvent = std::function<void(TObject* Sender, TKeshObject* KeshObject)>;

class TKeshObjectLink : public TKeshLink {
  KEL_CLASS(TKeshObjectLink, TKeshLink)
 public:
  using inherited::inherited;

  TKeshObjectChangeEvent OnKeshObjectChange;
  // The linked object is being destroyed (not told while the link's owner goes).
  TKeshObjectChangeEvent OnKeshObjectDestroyed;

  TObjectLinkReferenceAttribute* GetReferenceAttribute() const { return Attribute; }
  TKeshObject* GetKeshObject() const;
  void SetKeshObject(TKeshObject* object);

  void HandleValueChanged(TObject* Sender, TKeshElement* KeshElement,
                          const std::string& NewValue) override;
  // Makes the reference attribute and shows it through the handle.
  void AfterConstruction() override;

 protected:
  void DestroyComponent() override;

 private:
  TObjectLinkReferenceAttribute* Attribute = nullptr;  // owned
};
