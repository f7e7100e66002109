// A link that publishes the element an expression finds under another link, so that forms
// can walk from an object to a collection and from its current item to its fields; and
// the pair of an object link and an expression link for use from code.
#pragma once

#include <string>

#include "keshxml/Kel_TKeshExpressionController.h"
#include "keshxml/Kel_TKeshLink.h"

class TKeshObject;
class TKeshObjectLink;

class TKeshExpressionLink : public TKeshLink {
  KEL_CLASS(TKeshExpressionLink, TKeshLink)
 public:
  using inherited::inherited;

  // A reference attribute is reported as its object and the object's display text.
  TExpressionValueChangeEvent OnValueChange;

  TKeshElementController* GetKeshController() const { return Controller; }

  // Makes the controller and passes its handle through.
  TKeshHandle* CreateHandle() override;
  // The controller becomes active.
  void Loaded() override;
  void Disconnect() override;

 protected:
  void DestroyComponent() override;

 private:
  void ControllerValueChanged(TKeshElement* element, const std::string& text);
  void ControllerListChanged();

  TKeshElementController* Controller = nullptr;  // owned
};

class TKeshObjectExpressionLink : public TObject {
  KEL_CLASS(TKeshObjectExpressionLink, TObject)
 public:
  TKeshObjectLink* GetObjectLink() const { return ObjectLink; }
  TKeshExpressionLink* GetExpressionLink() const { return ExpressionLink; }

  void SetObject(TKeshObject* object);
  void SetExpression(const std::string& text);
  void SetOnValueChange(TExpressionValueChangeEvent handler);
  // Links made from code stay inactive until activated here.
  void SetActive(bool value);

  void AfterConstruction() override;
  void BeforeDestruction() override;

 private:
  TKeshObjectLink* ObjectLink = nullptr;          // owned
  TKeshExpressionLink* ExpressionLink = nullptr;  // owned
};
