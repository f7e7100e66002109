// Installation, projects and networks: the addresses by which model objects name themselves on
// the server, the numbers given out to new networks, the network number kept equal to the
// address, the project's save batch and the network interface's types.
#include <string>
#include <vector>

#include "ZarnTestSupport.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "kel_common/Kel_Exception.h"

using namespace ztest;

namespace {

class ProjectModelTest : public ModelTest {};

TEST_F(ProjectModelTest, EveryModelObjectNamesItselfByItsQualifiedAddress) {
  BuildTree();
  TZarnUnit* unit = Network->Units->CreateUnit();
  unit->SetAddress(12);
  struct Row {
    TQaldoObject* Object;
    std::string Address;
  };
  for (const Row& row : std::vector<Row>{{Network, "254"},
                                         {Lighting, "254/56"},
                                         {Kitchen, "254/56/7"},
                                         {Dim, "254/56/7/3"},
                                         {unit, "254/p/12"}}) {
    SCOPED_TRACE(row.Address);
    EXPECT_EQ(row.Object->GetQualifiedAddress(), row.Address);
    // Still a placeholder OID: the server path is the qualified address.
    EXPECT_EQ(row.Object->GetObjectPath(), row.Address);
  }
  EXPECT_EQ(unit->GetProjectRelativeAddress(), "p/254/12");
  // Once the server has given an OID, the object is named by it.
  Kitchen->GetOIDAttribute()->SetAsString("40");
  EXPECT_EQ(Kitchen->GetObjectPath(), "!40");
  // The project keeps its placeholder and is named by its name.
  Project->GetOIDAttribute()->SetAsString("77");
  EXPECT_TRUE(Project->HasPlaceholderOid());
  EXPECT_EQ(Project->GetObjectPath(), "HOME");
}

TEST_F(ProjectModelTest, ObjectsOutsideTheirOwnerCannotNameThemselves) {
  TOwned<TZarnApplication> application(New<TZarnApplication>(Ws.get()));
  TOwned<TZarnGroup> group(New<TZarnGroup>(Ws.get()));
  TOwned<TLevel> level(New<TLevel>(Ws.get()));
  TOwned<TZarnUnit> unit(New<TZarnUnit>(Ws.get()));
  for (TQaldoObject* object : std::vector<TQaldoObject*>{application.get(), group.get(), level.get(), unit.get()}) {
    SCOPED_TRACE(object->ClassName());
    try {
      object->GetQualifiedAddress();
      ADD_FAILURE() << "no assertion";
    } catch (const EAssertionFailed& e) {
      EXPECT_NE(e.Message.find("Cannot determine a fully qualified address."), std::string::npos);
    }
  }
}

TEST_F(ProjectModelTest, NetworkNumbersAreGivenOutFromTheTopAndUnitAddressesFromTwoUp) {
  BuildTree();
  EXPECT_EQ(Project->NextFreeNetworkNumber(), 253);
  Project->Networks->CreateNetwork(253);
  Project->Networks->CreateNetwork(1);
  EXPECT_EQ(Project->NextFreeNetworkNumber(), 252);
  for (int32_t number = 2; number <= 252; ++number) Project->Networks->CreateNetwork(number);
  try {
    Project->NextFreeNetworkNumber();
    ADD_FAILURE() << "no ENoAvailableNetworkNumbers";
  } catch (const ENoAvailableNetworkNumbers& e) {
    EXPECT_EQ(e.Message, "No more networks can be added to this project");
  }

  EXPECT_EQ(Network->Units->FirstFreeAddress(), 2);
  for (int32_t address = 2; address <= 255; ++address) Network->Units->CreateUnit()->SetAddress(address);
  EXPECT_EQ(Network->Units->FirstFreeAddress(), -1);
  Network->Units->Delete(Network->Units->IndexOfAddress(200));
  EXPECT_EQ(Network->Units->FirstFreeAddress(), 200);
}

TEST_F(ProjectModelTest, NetworkNumberAndAddressFollowEachOther) {
  BuildTree();
  Network->Address->SetAsString("12");
  EXPECT_EQ(Network->GetNetworkNumber(), 12);
  Network->SetNetworkNumber(40);
  EXPECT_EQ(Network->Address->GetAsString(), "40");
  EXPECT_EQ(Network->GetQualifiedAddress(), "40");
  // A text that is no number fails without leaving the two out of step for the next change.
  EXPECT_THROW(Network->Address->SetAsString("abc"), EConvertError);
  Network->SetNetworkNumber(41);
  EXPECT_EQ(Network->Address->GetAsString(), "41");
  // The generic add makes network 0.
  EXPECT_EQ(dynamic_cast<TZarnNetwork*>(Project->Networks->AddNew())->GetNetworkNumber(), 0);
}

TEST_F(ProjectModelTest, ASaveBatchSendsOneDeferredProjectSave) {
  BuildTree();
  Project->BeginSaveBatch();
  Project->SaveWith({"ProjectSave"});
  EXPECT_TRUE(RequestLog.empty());
  Project->BeginSaveBatch();
  Project->SaveWith({"ProjectSave"});
  Project->EndSaveBatch();
  EXPECT_TRUE(RequestLog.empty());  // only the outer end sends it
  Project->EndSaveBatch();
  EXPECT_EQ(RequestLog, std::vector<std::string>{"TProject save ProjectSave"});

  // Another request inside the batch goes at once and cancels the deferred save.
  RequestLog.clear();
  Project->BeginSaveBatch();
  Project->SaveWith({"ProjectSave"});
  Project->SaveWith({"NetworkSave"});
  Project->EndSaveBatch();
  EXPECT_EQ(RequestLog, std::vector<std::string>{"TProject save NetworkSave"});

  // A batch in which nobody asks sends nothing; an unmatched end is an assertion.
  RequestLog.clear();
  Project->BeginSaveBatch();
  Project->EndSaveBatch();
  EXPECT_TRUE(RequestLog.empty());
  EXPECT_THROW(Project->EndSaveBatch(), EAssertionFailed);
  EXPECT_EQ(Project->SaveBatchDepth, 0);
}

TEST_F(ProjectModelTest, InterfaceTypesFollowTheServerTextAndTheUnits) {
  BuildTree();
  TNetworkInterface* link = Network->GetInterface();
  struct Row {
    std::string Text;
    TNetworkInterfaceType Type;
    std::string Caption;
  };
  for (const Row& row : std::vector<Row>{{"Serial", nitSerial, "Serial"},
                                         {"nbx", nitNbx, "Nbx"},
                                         {"ETHERLITE", nitEtherlite, "Etherlite"},
                                         {"Socket", nitSocket, "Socket"},
                                         {"bridge", nitBridge, "Bridge"},
                                         {"modem", nitDorn, "Dorn"},
                                         {"carrier pigeon", nitSerial, "Serial"}}) {
    SCOPED_TRACE(row.Text);
    link->InterfaceType->SetAsString(row.Text);
    EXPECT_EQ(link->GetInterfaceType(), row.Type);
    EXPECT_EQ(link->GetInterfaceTypeCaption(), row.Caption);
  }
  // A bridge to a network with a wireless unit is a wireless bridge; a deleted one does not count.
  link->InterfaceType->SetAsString("BRIDGE");
  TZarnUnit* unit = Network->Units->CreateUnit();
  unit->SetUnitType("WKEY4");
  EXPECT_EQ(link->GetInterfaceType(), nitBridgeWireless);
  EXPECT_EQ(Network->UnitGroupColumnCount(), 18);
  unit->SetUnitType("DELETED");
  EXPECT_EQ(link->GetInterfaceType(), nitBridge);
  EXPECT_EQ(Network->UnitGroupColumnCount(), 12);
  link->SetInterfaceType(nitBridgeWireless);
  EXPECT_EQ(link->InterfaceType->GetAsString(), "Bridge");
  EXPECT_EQ(link->InterfaceTypeEnum->GetValue(), nitBridgeWireless);
}

TEST_F(ProjectModelTest, OnlyTheProjectNamedExactlySystemIsTheSystemProject) {
  TProject* upper = Installation->Projects->CreateProject();
  upper->TagName->SetAsString("System");
  EXPECT_EQ(Installation->FindSystemProject(), nullptr);
  TProject* system = Installation->Projects->CreateProject();
  system->TagName->SetAsString("system");
  EXPECT_EQ(Installation->FindSystemProject(), system);
  EXPECT_EQ(Installation->Projects->FindByName("SYSTEM"), upper);
  // Making one project active clears the others.
  upper->SetActive(true);
  system->SetActive(true);
  EXPECT_FALSE(upper->GetActive());
  EXPECT_TRUE(system->GetActive());
  EXPECT_THROW(Installation->Projects->AddNew(), EAssertionFailed);
}

TEST_F(ProjectModelTest, UpstreamNetworksAreOpenedThroughTheirBridges) {
  BuildTree();
  TZarnNetwork* far = Project->Networks->CreateNetwork(12);
  TZarnNetwork* top = Project->Networks->CreateNetwork(20);
  Network->GetInterface()->InterfaceType->SetAsString("Bridge");
  Network->GetInterface()->InterfaceAddress->SetAsString("12/3");
  far->GetInterface()->InterfaceType->SetAsString("Bridge");
  far->GetInterface()->InterfaceAddress->SetAsString("20/7");
  Network->OpenUpstreamNetwork();
  EXPECT_EQ(RequestLog, (std::vector<std::string>{
                            "TZarnNetwork save NetworkNoSync", "TZarnNetwork load NetworkOpen",
                            "TZarnNetwork load LoadStatus", "TZarnNetwork save NetworkNoSync",
                            "TZarnNetwork load NetworkOpen", "TZarnNetwork load LoadStatus"}));
  // Upstream first: network 20 is opened before 12; a running network is left alone.
  RequestLog.clear();
  top->SetInterfaceState(InterfaceStateRunning);
  Network->OpenUpstreamNetwork();
  EXPECT_EQ(RequestLog.size(), 3u);
  // No network number before the slash: nothing; bridges in a circle end.
  RequestLog.clear();
  Network->GetInterface()->InterfaceAddress->SetAsString("/3");
  Network->OpenUpstreamNetwork();
  EXPECT_TRUE(RequestLog.empty());
  top->SetInterfaceState("closed");
  top->GetInterface()->InterfaceType->SetAsString("Bridge");
  top->GetInterface()->InterfaceAddress->SetAsString("12/1");
  far->OpenUpstreamNetwork();
  EXPECT_EQ(RequestLog.size(), 3u);
}

}  // namespace
