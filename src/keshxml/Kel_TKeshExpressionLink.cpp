/*
 * Publishes the element an expression finds as if it were the link's own. The link's handle passes
 * through to the controller's tracked handle, so followers of the link read the controller's
 * result directly. Controller events come back to the link, which notifies its followers before
 * its own handler. The object and expression pair makes the object link the root of the expression
 * link, so setting an object moves the expression to it.
 */
#include "keshxml/Kel_TKeshExpressionLink.h"

#include "keshxml/Kel_TKeshObject.h"
#include "keshxml/Kel_TKeshObjectLink.h"

TKeshHandle* TKeshExpressionLink::CreateHandle() {
  if (!Controller) {
    Controller = New<TKeshElementController>(this);
    Controller->OnValueChange = [this](TObject*, TKeshElement* element, const std::string& text) {
      ControllerValueChanged(element, text);
    };
    Controller->OnListChange = [this](TKeshHandle*) { ControllerListChanged(); };
  }
  return New<TKeshPassThruHandle>(Controller->GetHandle());
}

void TKeshExpressionLink::DestroyComponent() {
  FreeAndNil(Controller);
  TKeshLink::DestroyComponent();
}

void TKeshExpressionLink::Loaded() {
  TKeshLink::Loaded();
  // The controller is used unchecked here and in Disconnect, so CreateHandle must have run before.
  Controller->SetActive(true);
}

void TKeshExpressionLink::Disconnect() {
  Controller->SetActive(false);
  TKeshLink::Disconnect();
}

void TKeshExpressionLink::ControllerValueChanged(TKeshElement* element, const std::string& text) {
  NotifyFollowers();
  if (!OnValueChange) return;
  if (auto* reference = dynamic_cast<TObjectReferenceAttribute*>(element)) {
    TKeshObject* object = reference->GetObject();
    OnValueChange(this, object, object ? object->GetDisplayText() : std::string());
  } else {
    OnValueChange(this, element, text);
  }
}

void TKeshExpressionLink::ControllerListChanged() {
  NotifyFollowers();
  if (!OnValueChange) return;
  // A list event brings no element, so the handler gets the item that is current now, or null with
  // an empty text.
  TKeshElement* current = GetHandle()->GetElement();
  OnValueChange(this, current, current ? current->GetAsString() : std::string());
}

// --- object and expression link pair

void TKeshObjectExpressionLink::AfterConstruction() {
  TObject::AfterConstruction();
  ObjectLink = New<TKeshObjectLink>();
  ExpressionLink = New<TKeshExpressionLink>();
  ExpressionLink->GetKeshController()->SetRootLink(ObjectLink);
}

void TKeshObjectExpressionLink::BeforeDestruction() {
  TKeshElementController* controller = ExpressionLink->GetKeshController();
  // The controller is stopped and cut from the object link before either link is freed.
  controller->SetActive(false);
  controller->SetRootLink(nullptr);
  controller->SetExpression("");
  ObjectLink->SetKeshObject(nullptr);
  FreeAndNil(ExpressionLink);
  FreeAndNil(ObjectLink);
  TObject::BeforeDestruction();
}

void TKeshObjectExpressionLink::SetObject(TKeshObject* object) {
  ObjectLink->SetKeshObject(object);
}

void TKeshObjectExpressionLink::SetExpression(const std::string& text) {
  ExpressionLink->GetKeshController()->SetExpression(text);
}

void TKeshObjectExpressionLink::SetOnValueChange(TExpressionValueChangeEvent handler) {
  ExpressionLink->OnValueChange = std::move(handler);
}

void TKeshObjectExpressionLink::SetActive(bool value) {
  ExpressionLink->GetKeshController()->SetActive(value);
}
