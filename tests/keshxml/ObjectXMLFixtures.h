// A small unit model for the object XML and studio file tests: a unit with every attribute
// kind, an owned settings object, owning and reference collections, living in an XML-file
// workspace of type "DORN" beside a tag database of type "TAGDB".
#pragma once

#include <string>

#include "KeshFixtures.h"
#include "keshxml/Kel_ObjectXML.h"
#include "keshxml/Kel_TBlobAttribute.h"
#include "keshxml/Kel_TBooleanAttribute.h"
#include "keshxml/Kel_TDateAttribute.h"
#include "keshxml/Kel_TEnumeratedTypeAttribute.h"
#include "keshxml/Kel_TFloatAttribute.h"
#include "keshxml/Kel_TIntegerAttribute.h"
#include "keshxml/Kel_TObjectAttribute.h"
#include "keshxml/Kel_TStringAttribute.h"

class TXMLWorkSpace : public TKeshXMLFileWorkSpace {
  KEL_CLASS(TXMLWorkSpace, TKeshXMLFileWorkSpace)
 public:
  explicit TXMLWorkSpace(std::string type = "DORN", std::string version = "3.0")
      : Type(std::move(type)) {
    Version = std::move(version);
    SaveInStudio = true;
  }
  std::string Type;
  std::string GetWorkSpaceType() override { return Type; }
};

// Every object of the model counts its AfterLoad calls.
class TXObject : public TIdentifiableObject {
  KEL_CLASS(TXObject, TIdentifiableObject)
 public:
  using inherited::inherited;
  int AfterLoads = 0;
  void AfterLoad() override { ++AfterLoads; }
};

class TXDevice : public TXObject {
  KEL_CLASS(TXDevice, TXObject)
 public:
  using inherited::inherited;
  TStringAttribute* Name = nullptr;
  TBooleanAttribute* Enabled = nullptr;
  TKeshObjectReferenceCollection* Links = nullptr;
  TKelCollection* Parts = nullptr;

 protected:
  void Initialise() override;
};

class TXDeviceCollection : public TKelCollection {
  KEL_CLASS(TXDeviceCollection, TKelCollection)
 public:
  using inherited::inherited;
  TKeshObject* AddNew() override {
    auto* device = New<TXDevice>(GetKeshObject()->TCustomKeshObject::GetWorkSpace());
    Add(device);
    return device;
  }
};

inline void TXDevice::Initialise() {
  inherited::Initialise();
  SetName("Device");
  Name = New<TStringAttribute>(Attributes(), "Name");
  Enabled = New<TBooleanAttribute>(Attributes(), "Enabled");
  Links = New<TKeshObjectReferenceCollection>(Collections(), "Links");
  Parts = New<TXDeviceCollection>(Collections(), "Parts");
}

inline const TEnumTypeInfo TXModeInfo{{"xmOff", "xmHome", "xmAway"}};

class TXSettings : public TXObject {
  KEL_CLASS(TXSettings, TXObject)
 public:
  using inherited::inherited;
  TIntegerAttribute* Retries = nullptr;
  TFloatAttribute* Gain = nullptr;
  TDateAttribute* Installed = nullptr;
  TEnumeratedTypeAttribute* Mode = nullptr;

 protected:
  void Initialise() override {
    inherited::Initialise();
    SetName("Settings");
    Retries = New<TIntegerAttribute>(Attributes(), "Retries");
    Gain = New<TFloatAttribute>(Attributes(), "Gain");
    Installed = New<TDateAttribute>(Attributes(), "Installed");
    Mode = New<TEnumeratedTypeAttribute>(Attributes(), "Mode", &TXModeInfo);
  }
};

class TXUnit : public TXObject {
  KEL_CLASS(TXUnit, TXObject)
 public:
  using inherited::inherited;
  TStringAttribute* Title = nullptr;
  TStringAttribute* Notes = nullptr;  // multi-line
  TBlobAttribute* Audio = nullptr;
  TObjectReferenceAttribute* Group = nullptr;
  TObjectAttribute* Settings = nullptr;
  TXDeviceCollection* Devices = nullptr;
  TKeshObjectReferenceCollection* Favourites = nullptr;
  TKeshObjectReferenceCollection* Hidden = nullptr;  // not streamed

  TXSettings* GetSettings() { return static_cast<TXSettings*>(Settings->GetObject()); }
  TXDevice* Device(int i) { return static_cast<TXDevice*>(Devices->GetItem(i)); }

 protected:
  void Initialise() override {
    inherited::Initialise();
    SetName("Unit");
    Title = New<TStringAttribute>(Attributes(), "Title");
    Notes = New<TStringAttribute>(Attributes(), "Notes");
    Notes->SetMultiLine(true);
    Audio = New<TBlobAttribute>(Attributes(), "Audio");
    Group = New<TObjectReferenceAttribute>(Attributes(), "Group");
    Settings = New<TObjectAttribute>(Attributes(), "Settings");
    Settings->SetObject(New<TXSettings>(TCustomKeshObject::GetWorkSpace()));
    Devices = New<TXDeviceCollection>(Collections(), "Devices");
    Favourites = New<TKeshObjectReferenceCollection>(Collections(), "Favourites");
    Hidden = New<TKeshObjectReferenceCollection>(Collections(), "Hidden");
    Hidden->SetIsStreamed(false);
  }
};

// A tag database with the network N254 and the group N254,A56,G7, and a unit workspace
// whose root is a unit; freed in reverse.
struct TXProject {
  TOwned<TTestWorkSpace> TagDB;
  TOwned<TThing> Network;
  TOwned<TThing> Group;
  TOwned<TXMLWorkSpace> Dorn;
  TOwned<TXUnit> Unit;

  TXProject() {
    TagDB = MakeOwned<TTestWorkSpace>("TAGDB");
    TagDB->SetID("HOME");
    TagDB->SaveInStudio = true;
    Network = MakeOwned<TThing>(TagDB.get());
    Network->SetOID("N254");
    Group = MakeOwned<TThing>(TagDB.get());
    Group->SetOID("N254,A56,G7");
    Dorn = MakeOwned<TXMLWorkSpace>();
    Unit = MakeOwned<TXUnit>(Dorn.get());
    Dorn->RootObject = Unit.get();
  }
  // A new unit workspace in place of the old one, as a program that opens a project.
  void RenewUnitWorkSpace() {
    Dorn->RootObject = nullptr;
    Unit.reset();
    Dorn.reset();
    Dorn = MakeOwned<TXMLWorkSpace>();
    Unit = MakeOwned<TXUnit>(Dorn.get());
    Dorn->RootObject = Unit.get();
  }
  ~TXProject() {
    if (Dorn) Dorn->RootObject = nullptr;
    Unit.reset();
    Dorn.reset();
    Group.reset();
    Network.reset();
    TagDB.reset();
  }
};

// The device of the worked example: Name "A & B", Enabled, one link to the network N254 of
// the tag database, no parts.
inline TOwned<TXDevice> MakeExampleDevice(TXProject& project) {
  auto device = MakeOwned<TXDevice>(project.Dorn.get());
  device->Name->SetAsString("A & B");
  device->Enabled->SetValue(true);
  device->Links->Add(project.Network.get());
  return device;
}

// Its XML text.
inline std::string ExampleDeviceText(const std::string& oid) {
  return "<Device>\r\n"
         "<OID>" +
         oid +
         "</OID>\r\n"
         "<Name>A &amp; B</Name>\r\n"
         "<Enabled>True</Enabled>\r\n"
         "<Links>\r\n"
         "<OID>TAGDB|N254</OID>\r\n"
         "</Links>\r\n"
         "<Parts>\r\n"
         "</Parts>\r\n"
         "</Device>";
}
