/*
 * Exercises placeholders that hold a device or settings object as text in the workspace until
 * something reads it. The fixture ties a device placeholder to the unit's collection, and a part
 * placeholder to the device, by session ID. Writing the unit as XML leaves the placeholders in
 * place, while reading an item swaps in a real object under the same session ID. Clearing the
 * collection frees a device placeholder together with its part.
 */
#include <gtest/gtest.h>

#include "ObjectXMLFixtures.h"
#include "keshxml/Kel_TKeshCachedObject.h"

namespace {

const char* const DeviceOID = "{0B22FA9F-5745-46A1-A725-4D768AE21DBE}";
const char* const PartOID = "{22DD98A2-E75A-4F78-9625-FEF0E2FD53AF}";

// A device of the unit held as a placeholder, with one part that is a placeholder too.
struct TDeferredDevice {
  // The device comes first because the part names it as owner by session ID. The collection is
  // given only an ID as well, so the two pointers kept here own nothing and dangle once their
  // placeholders are freed.
  explicit TDeferredDevice(TXProject& project) {
    TXUnit* unit = project.Unit.get();
    Device = New<TKeshCachedObject>(project.Dorn.get(), unit->GetSessionID(), "Device", "Devices",
                                    DeviceOID);
    Device->AddAttributeText("OID", DeviceOID);
    Device->AddAttributeText("Name", "Hall & stairs");
    Device->AddReference("Links", "TAGDB|N254");
    Part = New<TKeshCachedObject>(project.Dorn.get(), Device->GetSessionID(), "Device", "Parts",
                                  PartOID);
    Part->AddAttributeText("OID", PartOID);
    Part->AddAttributeText("Name", "inner");
    Device->AddOwnedItem("Parts", Part->GetSessionID());
    unit->Devices->AddDeferred(project.Dorn.get(), Device->GetSessionID());
  }
  TKeshCachedObject* Device;
  TKeshCachedObject* Part;
};

}  // namespace

TEST(LoadPlaceholder, IsWrittenAsItsObjectWouldBeWithoutMakingIt) {
  TXProject project;
  TDeferredDevice deferred(project);
  int32_t session = deferred.Device->GetSessionID();
  EXPECT_EQ(deferred.Device->GetAttributeText("Name"), "Hall & stairs");
  EXPECT_THROW(deferred.Device->GetAttributeText("Nothing"), Exception);

  // The stored name is raw text and is escaped only on output. Parts are expected before Links
  // although the fixture adds them the other way round.
  std::string xml = GetXMLText(project.Unit.get());
  EXPECT_NE(xml.find(std::string("<Devices>\r\n<Device>\r\n<OID>") + DeviceOID +
                     "</OID>\r\n<Name>Hall &amp; stairs</Name>\r\n<Parts>\r\n<Device>\r\n<OID>" +
                     PartOID +
                     "</OID>\r\n<Name>inner</Name>\r\n</Device>\r\n\r\n</Parts>\r\n"
                     "<Links>\r\n<OID>TAGDB|N254</OID>\r\n</Links>\r\n</Device>\r\n\r\n</Devices>"),
            std::string::npos)
      << xml;
  EXPECT_EQ(project.Dorn->FindBySessionID(session), deferred.Device);
}

TEST(LoadPlaceholder, ReadingTheItemMakesTheObjectInThePlaceholdersPlace) {
  TXProject project;
  TDeferredDevice deferred(project);
  int32_t session = deferred.Device->GetSessionID();
  TXUnit* unit = project.Unit.get();

  // The first access builds the device from the stored texts and registers it under the
  // placeholder's session ID, so code that kept the number still finds it.
  TXDevice* device = unit->Device(0);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->GetSessionID(), session);
  EXPECT_EQ(device->GetOIDText(), DeviceOID);
  EXPECT_EQ(device->Name->GetAsString(), "Hall & stairs");
  EXPECT_EQ(device->GetParent(), unit);
  EXPECT_EQ(device->AfterLoads, 1);
  EXPECT_EQ(device->Links->GetItem(0), project.Network.get());
  EXPECT_EQ(project.Dorn->FindBySessionID(session), static_cast<IKeshObject*>(device));
  // The part is still a placeholder; looking it up by OID makes it.
  EXPECT_NE(dynamic_cast<TKeshCachedObject*>(
                project.Dorn->FindBySessionID(deferred.Part->GetSessionID())->GetInstance()),
            nullptr);
  TKeshObject* part = project.Dorn->FindObjectByOID(PartOID);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(static_cast<TXDevice*>(part)->Name->GetAsString(), "inner");
  // The parent's collection must return the object that the OID lookup made, not build a second
  // one.
  EXPECT_EQ(device->Parts->GetItem(0), part);
  EXPECT_EQ(part->GetParent(), device);
}

TEST(LoadPlaceholder, AnObjectAttributeReadsItsDeferredObject) {
  TXProject project;
  TXUnit* unit = project.Unit.get();
  auto* settings =
      New<TKeshCachedObject>(project.Dorn.get(), unit->GetSessionID(), "Settings", "Settings", "");
  settings->AddAttributeText("Retries", "9");
  // The three fields together make the attribute deferred: which placeholder, in which workspace,
  // and that it is still unread. The first GetSettings turns "9" into the number 9 and sets the
  // state back to dsNone.
  unit->Settings->DeferredSessionID = settings->GetSessionID();
  unit->Settings->DeferredWorkSpace = project.Dorn.get();
  unit->Settings->DeferredState = dsDeferred;
  EXPECT_EQ(unit->GetSettings()->Retries->GetValue(), 9);
  EXPECT_EQ(unit->Settings->DeferredState, dsNone);
  EXPECT_EQ(unit->GetSettings()->AfterLoads, 1);
}

TEST(LoadPlaceholder, FreeingItFreesItsOwnedPlaceholdersAndAnOwnedItemMustBeOne) {
  TXProject project;
  {
    TDeferredDevice deferred(project);
    // The IDs are copied out first because the pointers cannot be used after Clear.
    int32_t device = deferred.Device->GetSessionID(), part = deferred.Part->GetSessionID();
    project.Unit->Devices->Clear();  // the deferred reference frees its placeholder
    EXPECT_EQ(project.Dorn->FindBySessionID(device), nullptr);
    EXPECT_EQ(project.Dorn->FindBySessionID(part), nullptr);
  }
  TDeferredDevice deferred(project);
  auto real = MakeOwned<TXDevice>(project.Dorn.get());
  // AddOwnedItem takes the ID of a finished device without complaint; the check comes only when
  // Device(0) builds the owner and assigns its children.
  deferred.Device->AddOwnedItem("Parts", real->GetSessionID());
  try {
    project.Unit->Device(0);
    FAIL() << "made";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()),
              "While assigning Owner ID to owned object an object retrieved from workspace "
              "wasn't a cached object, but an already created object.\r\n"
              "Retrieved Object Class = TXDevice\r\nOwner Object Class = TXDevice");
  }
}
