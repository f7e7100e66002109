// A unit in its "DORN" workspace, and facade objects of its tag database (a current project
// made without the gateway) that references can resolve to: the networks N1 and N254 and the
// group N254,A56,G7.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "keshxml/Kel_TKeshAttribute.h"
#include "keshxml/Kel_TOIDAttribute.h"
#include "olva/model/TdornFirmwareUnit.h"
#include "tagfacade/OfflineTagDataBase.h"
#include "tagfacade/TTagDataBaseWorkSpace.h"

// An object that stands for a facade object in a tag database of a test's own.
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
  std::unique_ptr<TOfflineTagDataBase> TagDataBase;
  TOwned<TdornFirmwareUnit> Unit;
  TTagZarnNetwork* Network1 = nullptr;
  TTagZarnNetwork* Network254 = nullptr;
  TTagZarnGroup* Group7 = nullptr;

  TUnitProject() {
    WorkSpace = MakeOwned<TdornWorkSpace>();
    TagDataBase = std::make_unique<TOfflineTagDataBase>(WorkSpace->GetTagDataBase());
    Network1 = TagDataBase->Network(1, "N1");
    Network254 = TagDataBase->Network(254, "N254");
    Group7 = TagDataBase->Group(254, 56, 7, "N254,A56,G7");
    Unit = NewUnit();
  }
  ~TUnitProject() {
    WorkSpace->RootObject = nullptr;
    Unit.reset();
    TagDataBase.reset();
    WorkSpace.reset();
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
