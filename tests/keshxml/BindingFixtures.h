// A small unit model for the expression, handle, controller and link tests: a unit with a
// company name, a device collection and a chosen device; devices with a name, a
// description and a group.
#pragma once

#include <string>

#include "KeshFixtures.h"

// Holds an object as a reference would: property calls go on to the object, and with no
// object they reach nothing.
class TTestSlot : public TKeshAttribute {
  KEL_CLASS(TTestSlot, TKeshAttribute)
 public:
  using inherited::inherited;
  TKeshObject* Target = nullptr;

  void SetTarget(TKeshObject* target) {
    BeginUpdate();
    Target = target;
    EndUpdate();
  }
  std::string GetAsString() override {
    AcknowledgeChange();
    return Target ? Target->GetDisplayText() : std::string();
  }
  bool SupportsPropertyCalls() override { return true; }
  TKeshElement* PropertyCall(const std::string& name) override {
    return Target ? Target->PropertyCall(name) : nullptr;
  }
};

class TDevice : public TPersistableObject {
  KEL_CLASS(TDevice, TPersistableObject)
 public:
  using inherited::inherited;
  TTestText* Name = nullptr;
  TTestText* Description = nullptr;
  TTestSlot* Group = nullptr;

  std::string DoGetDisplayText() override { return Name->GetAsString(); }

 protected:
  void Initialise() override {
    inherited::Initialise();
    SetName("Device");
    Name = New<TTestText>(Attributes(), "Name");
    Description = New<TTestText>(Attributes(), "Description");
    Group = New<TTestSlot>(Attributes(), "Group");
  }
};

class TDeviceCollection : public TKelCollection {
  KEL_CLASS(TDeviceCollection, TKelCollection)
 public:
  using inherited::inherited;
  TKeshObject* AddNew() override {
    auto* device = New<TDevice>(GetKeshObject()->TCustomKeshObject::GetWorkSpace());
    Add(device);
    return device;
  }
};

class TUnit : public TPersistableObject {
  KEL_CLASS(TUnit, TPersistableObject)
 public:
  using inherited::inherited;
  TTestText* Company = nullptr;
  TDeviceCollection* Devices = nullptr;
  TTestSlot* Device = nullptr;

  // Appends a device with that name.
  TDevice* AddDevice(const std::string& name) {
    auto* device = static_cast<TDevice*>(Devices->AddNew());
    device->Name->SetValue(name);
    return device;
  }

 protected:
  void Initialise() override {
    inherited::Initialise();
    SetName("Unit");
    Company = New<TTestText>(Attributes(), "Company");
    Devices = New<TDeviceCollection>(Collections(), "Devices");
    Device = New<TTestSlot>(Attributes(), "Device");
  }
};

// A unit in its own workspace with devices A, B and C.
struct TUnitFixture {
  TOwned<TTestWorkSpace> Ws = MakeOwned<TTestWorkSpace>();
  TOwned<TUnit> Unit = MakeOwned<TUnit>(Ws.get());
  TDevice* A = Unit->AddDevice("A");
  TDevice* B = Unit->AddDevice("B");
  TDevice* C = Unit->AddDevice("C");
};

template <class E>
std::string RaisedMessage(const std::function<void()>& action) {
  try {
    action();
  } catch (const E& e) {
    return e.Message;
  }
  return "(nothing raised)";
}
