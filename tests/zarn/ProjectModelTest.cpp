// Installation, projects and networks: the addresses by which model objects name themselves on
// the server, the numbers given out to new networks, the network number kept equal to the
// address, the project's save batch and the network interface's types.
#include <string>
#include <vector>

#include "ZarnTestSupport.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Exception.h"
#include "qaldo/QaldoExceptions.h"

using namespace ztest;

namespace {

class ProjectModelTest : public ModelTest {};

// A unit whose project name update fails at one address.
class TFlakyUnit : public TZarnUnit {
  KEL_CLASS(TFlakyUnit, TZarnUnit)
 public:
  using inherited::inherited;
};

class TFlakyUnitAgent : public TKeshAgent {
  KEL_CLASS(TFlakyUnitAgent, TKeshAgent)
 public:
  using inherited::inherited;
  static inline int32_t FailingAddress = 0;
  static inline bool OtherFailure = false;
  // The gateway refuses the unit's write, where the unit is not missing.
  static inline bool Refused = false;
  void LoadWith(const TRequestList& requests) override {
    auto* unit = dynamic_cast<TZarnUnit*>(Target);
    if (unit->GetUnitAddress() == FailingAddress) {
      if (OtherFailure) throw EConvertError("broken");
      if (Refused) throw EQaldoCommandError("400 Operation failed: value refused");
      throw EQaldoUnitAddressNotFound("Unit not found");
    }
    RequestLog.push_back("update " + unit->GetAddressDecimal() + " " + requests.at(0) + " " +
                         requests.at(1));
  }
};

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
  for (TQaldoObject* object :
       std::vector<TQaldoObject*>{application.get(), group.get(), level.get(), unit.get()}) {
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
  for (int32_t address = 2; address <= 255; ++address)
    Network->Units->CreateUnit()->SetAddress(address);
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

TEST_F(ProjectModelTest, UnitFailuresOfTheProjectNameUpdateAreReportedAndSkipped) {
  BuildTree();
  Agents->RegisterAgent(TFlakyUnit::StaticClass(), TFlakyUnitAgent::StaticClass());
  for (int32_t address : {12, 13, 14}) {
    TZarnUnit* unit = New<TFlakyUnit>(Ws.get());
    Network->PhysicalUnits->Add(unit);
    unit->SetUnitType("DIM4");
    unit->SetUnitAddress(address);
    unit->SetAddress(address);
  }
  if (!ErrorManager()->FindError(3035, false)) {
    ErrorManager()->RegisterErrorEx(
        3035, 0, "Updating of Project Name failed for unit %1.\r\nIgnore this error and continue?",
        false, -1, -1, {"Yes", "Yes To All", "No"}, dtError);
    ErrorManager()->RegisterError(3034, 0, "Updating of Project Name failed for unit(s):\r\n%1",
                                  dtError);
  }
  std::vector<std::string> shown;
  int answer = 1;
  SetErrorDialogHook([&](const TErrorDialogRequest& request) {
    shown.push_back(request.MessageText);
    return TErrorDialogAnswer{request.Error->Number == 3035 ? answer : 1, false};
  });
  std::vector<std::string> progress;
  Network->OnProgress = [&](const std::string& text) { progress.push_back(text); };
  TFlakyUnitAgent::FailingAddress = 13;

  // The second unit missing, or its write refused by the gateway: the third is updated.
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "refused" : "missing");
    TFlakyUnitAgent::Refused = refused;
    RequestLog.clear();
    shown.clear();
    progress.clear();
    EXPECT_EQ(Network->UpdateUnitProjectNames(), 2);
    EXPECT_EQ(RequestLog, (std::vector<std::string>{"update 12 UpdateSingleParameter Project",
                                                    "update 14 UpdateSingleParameter Project"}));
    EXPECT_EQ(progress, (std::vector<std::string>{"1/3", "2/3", "3/3"}));
    EXPECT_EQ(shown,
              (std::vector<std::string>{
                  "Updating of Project Name failed for unit DIM4 at address 13.\r\nIgnore "
                  "this error and continue?",
                  "Updating of Project Name failed for unit(s):\r\nDIM4 at address 13\r\n"}));
  }
  TFlakyUnitAgent::Refused = false;

  // "No" ends the update after the failing unit.
  RequestLog.clear();
  shown.clear();
  answer = 3;
  EXPECT_EQ(Network->UpdateUnitProjectNames(), 1);
  EXPECT_EQ(RequestLog.size(), 1u);
  EXPECT_EQ(shown.size(), 2u);

  // Any other failure ends it and reaches the caller.
  TFlakyUnitAgent::OtherFailure = true;
  EXPECT_THROW(Network->UpdateUnitProjectNames(), EConvertError);
  TFlakyUnitAgent::OtherFailure = false;
  SetErrorDialogHook(nullptr);
}

TEST_F(ProjectModelTest, ANetworkWithoutSynchroniserCannotScan) {
  BuildTree();
  ASSERT_NE(Network->Synchroniser->GetObject(), nullptr);
  Network->Synchroniser->SetObject(nullptr);
  try {
    Network->Synchronise();
    ADD_FAILURE() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message.find("Synchroniser not assigned."), std::string::npos);
  }
  EXPECT_TRUE(Network->SynchroniseCancel());
  EXPECT_TRUE(Network->SetLiveLockName("TheLock_Net254"));
  EXPECT_TRUE(Network->LiveLock.Held);
  EXPECT_FALSE(Network->SetDatabaseLockName(""));
}

}  // namespace
