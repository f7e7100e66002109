/*
 * Publishes one object through a reference attribute that is created here and set as the root
 * element of the handle, so reading or setting the object goes straight to that attribute.
 */
#include "keshxml/Kel_TKeshObjectLink.h"

void TKeshObjectLink::AfterConstruction() {
  TKeshLink::AfterConstruction();
  Attribute = New<TObjectLinkReferenceAttribute>(nullptr, "ObjectLinkReference");
  Attribute->OnTargetDestroyed = [this](TKeshAttribute*) {
    if (!ComponentDestroying() && OnKeshObjectDestroyed)
      OnKeshObjectDestroyed(this, Attribute->GetObject());
  };
  GetHandle()->SetRootElement(Attribute);
  Attribute->Activate();
}

void TKeshObjectLink::DestroyComponent() {
  // The handle is switched off before the attribute it shows is freed.
  GetHandle()->SetActive(false);
  FreeAndNil(Attribute);
  TKeshLink::DestroyComponent();
}

TKeshObject* TKeshObjectLink::GetKeshObject() const { return Attribute->GetObject(); }

void TKeshObjectLink::SetKeshObject(TKeshObject* object) { Attribute->SetObject(object); }

void TKeshObjectLink::HandleValueChanged(TObject* Sender, TKeshElement* KeshElement,
                                         const std::string& NewValue) {
  NotifyFollowers();
  // Without an element the event carries null, and the attribute is not read.
  if (OnKeshObjectChange) OnKeshObjectChange(this, KeshElement ? Attribute->GetObject() : nullptr);
}
