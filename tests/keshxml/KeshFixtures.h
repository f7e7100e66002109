// Small model classes for the framework tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "keshxml/Kel_TKeshAttribute.h"
#include "keshxml/Kel_TKeshEntityManager.h"
#include "keshxml/Kel_TKeshObjectCollection.h"
#include "keshxml/Kel_TKeshStudio.h"
#include "keshxml/Kel_TKeshWorkSpace.h"
#include "keshxml/Kel_TOIDAttribute.h"
#include "keshxml/Kel_TPersistableObject.h"

// A workspace of a given type whose objects have text OIDs.
class TTestWorkSpace : public TKeshMemoryWorkSpace {
  KEL_CLASS(TTestWorkSpace, TKeshMemoryWorkSpace)
 public:
  explicit TTestWorkSpace(std::string type = "TEST") : Type(std::move(type)) {}
  std::string Type;
  TClass Claims = nullptr;  // objects of this class made without a workspace come here

  std::string GetWorkSpaceType() override { return Type; }
  TOIDAttribute* CreateOIDAttribute(TCustomKeshObject*) override {
    return New<TStringOid>(nullptr, "OID", "", false);
  }
  bool AcceptsObject(TObject* object) override { return Claims && object->InheritsFrom(Claims); }
};

// A text attribute as the kinds write it: BeginUpdate, store, EndUpdate.
class TTestText : public TKeshAttribute {
  KEL_CLASS(TTestText, TKeshAttribute)
 public:
  using inherited::inherited;
  std::string Value;
  void SetValue(const std::string& value) {
    if (value == Value) return;
    BeginUpdate();
    Value = value;
    EndUpdate();
  }
  std::string GetAsString() override {
    AcknowledgeChange();
    return Value;
  }
  void ParseString(const std::string& text) override { SetValue(text); }
  void Clear() override { Value.clear(); }
};

class TThing : public TPersistableObject {
  KEL_CLASS(TThing, TPersistableObject)
 public:
  using inherited::inherited;
  TTestText* Caption = nullptr;

  void SetOID(const std::string& oid) { GetOIDAttribute()->SetAsString(oid); }

 protected:
  void Initialise() override {
    inherited::Initialise();
    SetName("Thing");
    Caption = New<TTestText>(Attributes(), "Caption");
  }
};

class TSpecialThing : public TThing {
  KEL_CLASS(TSpecialThing, TThing)
 public:
  using inherited::inherited;
};

class TPartCollection : public TKelCollection {
  KEL_CLASS(TPartCollection, TKelCollection)
 public:
  using inherited::inherited;
  TKeshObject* AddNew() override {
    auto* part = New<TThing>(GetKeshObject()->TCustomKeshObject::GetWorkSpace());
    Add(part);
    return part;
  }
};

// An object with an owning collection Parts and a reference collection Links.
class TAssembly : public TThing {
  KEL_CLASS(TAssembly, TThing)
 public:
  using inherited::inherited;
  TPartCollection* Parts = nullptr;
  TKeshObjectReferenceCollection* Links = nullptr;

 protected:
  void Initialise() override {
    inherited::Initialise();
    SetName("Assembly");
    Parts = New<TPartCollection>(Collections(), "Parts");
    Links = New<TKeshObjectReferenceCollection>(Collections(), "Links");
  }
};

// Objects freed at the end of a test, last made first.
struct TObjectsToFree {
  std::vector<TObject*> Items;
  template <class T>
  T* operator()(T* object) {
    Items.push_back(object);
    return object;
  }
  ~TObjectsToFree() {
    for (auto it = Items.rbegin(); it != Items.rend(); ++it) FreeObject(*it);
  }
};

// The message of the E that the action raises.
template <class E>
std::string RaisedMessage(const std::function<void()>& action) {
  try {
    action();
  } catch (const E& e) {
    return e.Message;
  }
  return "(nothing raised)";
}
