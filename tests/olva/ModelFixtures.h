// A unit in its "DORN" workspace, and facade objects of its tag database that references can
// resolve to: the networks N1 and N254 and the group N254,A56,G7.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "keshxml/Kel_TKeshAttribute.h"
#include "keshxml/Kel_TOIDAttribute.h"
#include "olva/model/TdornFirmwareUnit.h"
#include "tagfacade/TTagDataBaseWorkSpace.h"

class TTestTagObject : public TKeshObject {
  KEL_CLASS(TTestTagObject, TKeshObject)
 public:
  using inherited::inherited;
  std::string Caption;
  std::string DoGetDisplayText() override { return Caption; }

 protected:
  void Initialise() override {
    inherited::Initialise();
    SetName("ZarnObject");
  }
};

struct TUnitProject {
  TOwned<TdornWorkSpace> WorkSpace;
  TOwned<TdornFirmwareUnit> Unit;
  TOwned<TTestTagObject> Network1, Network254, Group7;

  TUnitProject() {
    WorkSpace = MakeOwned<TdornWorkSpace>();
    Network1 = MakeTagObject("N1");
    Network254 = MakeTagObject("N254");
    Group7 = MakeTagObject("N254,A56,G7");
    Unit = NewUnit();
  }
  ~TUnitProject() {
    WorkSpace->RootObject = nullptr;
    Unit.reset();
    Group7.reset();
    Network254.reset();
    Network1.reset();
    WorkSpace.reset();
  }
  TOwned<TTestTagObject> MakeTagObject(const std::string& oid) {
    auto object = MakeOwned<TTestTagObject>(WorkSpace->GetTagDataBase());
    object->GetOIDAttribute()->SetAsString(oid);
    object->Caption = oid;
    return object;
  }
  TOwned<TdornFirmwareUnit> NewUnit() {
    auto unit = MakeOwned<TdornFirmwareUnit>(WorkSpace.get());
    WorkSpace->RootObject = unit.get();
    return unit;
  }
  // The XML of the unit read into a new unit that takes the old one's place, as opening a
  // project does.
  void Reload() {
    std::string xml = GetXMLText(Unit.get());
    WorkSpace->RootObject = nullptr;
    Unit.reset();
    Unit = NewUnit();
    Unit->LoadFromXMLText(xml);
  }
};

// The message of what the call raises; empty when it raises nothing.
inline std::string MessageOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}
