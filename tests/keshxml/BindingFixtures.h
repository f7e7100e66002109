// A small unit model for the expression, handle, controller and link tests: a unit with a
// company name, a device collection and a chosen device; devices with a name, a
// description, a group, an enabled flag and a mode.
#pragma once

#include <functional>
#include <string>

#include "KeshFixtures.h"
#include "keshxml/Kel_TBooleanAttribute.h"
#include "keshxml/Kel_TKeshComponent.h"
#include "keshxml/Kel_TEnumeratedTypeAttribute.h"
#include "keshxml/Kel_TObjectAttribute.h"
#include "keshxml/Kel_TStringAttribute.h"

inline const TEnumTypeInfo TDeviceModeInfo{{"dmOff", "dmOn", "dmAuto"}};

class TDevice : public TPersistableObject {
  KEL_CLASS(TDevice, TPersistableObject)
 public:
  using inherited::inherited;
  TStringAttribute* Name = nullptr;
  TStringAttribute* Description = nullptr;
  TObjectReferenceAttribute* Group = nullptr;
  TBooleanAttribute* Enabled = nullptr;
  TEnumeratedTypeAttribute* Mode = nullptr;

  std::string DoGetDisplayText() override { return Name->GetAsString(); }

 protected:
  void Initialise() override {
    inherited::Initialise();
    SetName("Device");
    Name = New<TStringAttribute>(Attributes(), "Name");
    Description = New<TStringAttribute>(Attributes(), "Description");
    Group = New<TObjectReferenceAttribute>(Attributes(), "Group");
    Enabled = New<TBooleanAttribute>(Attributes(), "Enabled");
    Mode = New<TEnumeratedTypeAttribute>(Attributes(), "Mode", &TDeviceModeInfo);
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
  TStringAttribute* Company = nullptr;
  TDeviceCollection* Devices = nullptr;
  TObjectReferenceAttribute* Device = nullptr;

  // Appends a device with that name.
  TDevice* AddDevice(const std::string& name) {
    auto* device = static_cast<TDevice*>(Devices->AddNew());
    device->Name->SetAsString(name);
    return device;
  }

 protected:
  void Initialise() override {
    inherited::Initialise();
    SetName("Unit");
    Company = New<TStringAttribute>(Attributes(), "Company");
    Devices = New<TDeviceCollection>(Collections(), "Devices");
    Device = New<TObjectReferenceAttribute>(Attributes(), "Device");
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

// The component that controllers and links belong to in the tests.
struct TTestOwner final : IKeshComponentOwner {
  bool Destroying = false;
  bool ComponentDestroying() const override { return Destroying; }
};
