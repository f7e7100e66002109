// The bus model's agents against the simulator: the installation reads the server's projects,
// a project its networks with applications, groups, levels and units; new applications, groups
// and levels are added to the project database and the project saved; target levels, triggers
// and labels go to the bus; projects are created, renamed, copied, upgraded and deleted.
#include <gmock/gmock.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "support/QaldoTestSupport.h"
#include "kel_common/Kel_Dialogs.h"
#include "installation/entity/TProjectQaldoAgent.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnApplicationQaldoAgent.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/entity/ZarnReadBack.h"
#include "qaldo/QaldoExceptions.h"
#include "installation/entity/TSaveRoad.h"
#include "platform/Messages.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/TQaldoObject.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "qaldo/commands/TqdcDB.h"
#include "qaldo/commands/TqdcProject.h"
#include "support/BusProject.h"
#include "support/ReplyClock.h"
#include "XmlConversionCase.h"

using namespace qtest;

namespace {

const std::string kProjectFixture =
    TBusProject{
        .Groups = "        <Group oid=\"42\" Address=\"255\" TagName=\"&lt;Unused&gt;\"/>\n",
        .Applications =
            "      <Application oid=\"31\" Address=\"202\" TagName=\"Trigger Control\"/>\n",
        .Units =
            R"(      <Unit oid="50" Address="12" TagName="DIMMER" UnitType="DIM4" FirmwareVersion="2.1" SerialNumber="1234.567"/>
      <Unit oid="51" Address="13" TagName="RELAY" UnitType="REL8" FirmwareVersion="1.0"/>
)",
        // The gateway sends what it was given: a name with a control character in it.
        .Networks =
            "    <Network oid=\"21\" TagName=\"Gar\x01"
            "den\" Address=\"253\" NetworkNumber=\"253\"/>\n",
        .Projects = "  <project name=\"OLD\" needs-transform=\"yes\"/>\n"}
        .Xml();

class ModelAgentTest : public QaldoTest {
 protected:
  // The gateway client fixture starts and ends the client's modules around each test; what
  // the suite's main started is started again afterwards.
  void SetUp() override {
    QaldoTest::SetUp();
    InitialiseZarnInstallation();
    Server = std::make_unique<TSimServer>(sim::ServerConfig{}, kProjectFixture);
    Ws = Connect();
    Installation = dynamic_cast<TZarnInstallation*>(Ws->Installation);
    ASSERT_NE(Installation, nullptr);
  }
  void TearDown() override {
    if (UnitTypeFactory()) UnitTypeFactory()->WorkSpace = nullptr;
    Other.reset();
    Ws.reset();
    Server.reset();
    QaldoTest::TearDown();
    InitialiseKelDialogs();
    InitialiseQaldoCommunicator();
    InitialiseZarnInstallation();
  }
  // A gateway workspace with its own connection to the simulator.
  TOwned<TQaldoWorkSpace> Connect() {
    TOwned<TQaldoWorkSpace> ws = MakeOwned<TQaldoWorkSpace>();
    ws->Communicator->SetHost("127.0.0.1");
    ws->Communicator->Port = Server->Port();
    EXPECT_EQ(ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
    return ws;
  }
  // The project HOME with its networks read from the server.
  TProject* LoadHome(TQaldoWorkSpace* ws) {
    auto* installation = dynamic_cast<TZarnInstallation*>(ws->Installation);
    TProject* home = installation->Projects->CreateProject();
    home->Address->SetAsString("HOME");
    home->TagName->SetAsString("HOME");
    home->LoadWith({"Networks"});
    return home;
  }
  // The command lines the simulator received since the last call, without sequence numbers
  // and without the connect dialogue.
  std::vector<std::string> Sent() {
    std::vector<std::string> lines;
    for (const std::string& line : Server->ReceivedLines(Seen)) {
      size_t close = line.find(']');
      std::string text = close == std::string::npos ? line : line.substr(close + 1);
      if (text != "get qaldo version" && text != "apiver" && text != "noop" &&
          text.rfind("--", 0) != 0)
        lines.push_back(text);
    }
    return lines;
  }
  // Each case of a table on the fixture's gateway started anew, whose next OIDs are the same:
  // this program's home project, read afresh.
  TProject* HomeOnAGatewayStartedAnew() {
    Other.reset();
    if (UnitTypeFactory()) UnitTypeFactory()->WorkSpace = nullptr;
    Ws.reset();
    Server->Restart();
    Ws = Connect();
    return LoadHome(Ws.get());
  }
  // The value on the server; empty when it has none.
  std::string ServerValue(const std::string& path) {
    TOwned<TqdcDBGet> get(New<TqdcDBGet>(Ws->Communicator));
    get->Path = path;
    try {
      get->Execute();
    } catch (const EQaldoCommandError&) {}
    Sent();
    return get->Value;
  }

  std::unique_ptr<TSimServer> Server;
  TOwned<TQaldoWorkSpace> Ws;
  TOwned<TQaldoWorkSpace> Other;
  TZarnInstallation* Installation = nullptr;
  uint64_t Seen = 0;  // bytes of the log read
};

TEST_F(ModelAgentTest, TheInstallationReadsTheServersProjects) {
  EXPECT_TRUE(Installation->LoadProjects());
  ASSERT_EQ(Installation->Projects->GetCount(), 2);
  EXPECT_EQ(Installation->Projects->ProjectAt(0)->GetTagName(), "HOME");
  EXPECT_EQ(Installation->Projects->ProjectAt(1)->Address->GetAsString(), "OLD");
  // Only HOME has a running network.
  ASSERT_EQ(Installation->ProjectsWithOpenNetworks->GetCount(), 1);
  EXPECT_EQ(Installation->ProjectsWithOpenNetworks->GetItem(0),
            Installation->Projects->ProjectAt(0));
  EXPECT_EQ(Sent(), (std::vector<std::string>{"project dir", "net list_all"}));
  // Read again, the list is replaced; no system project, no host description is read.
  EXPECT_TRUE(Installation->LoadProjects());
  EXPECT_EQ(Installation->Projects->GetCount(), 2);
  Sent();
  Installation->LoadWith({"InstallationLoadHostAttributes"});
  EXPECT_TRUE(Sent().empty());
  EXPECT_THROW(Installation->LoadWith({"ServerVersion"}), EAssertionFailed);
}

TEST_F(ModelAgentTest, AProjectReadsItsNetworksApplicationsGroupsLevelsAndUnits) {
  TProject* home = LoadHome(Ws.get());
  EXPECT_EQ(Sent(), (std::vector<std::string>{"project load HOME", "project use HOME",
                                              "dbgetxml //HOME/Installation/Project"}));
  EXPECT_TRUE(home->GetActive());
  EXPECT_TRUE(home->NetworksLoaded);
  EXPECT_EQ(home->GetTagName(), "HOME");
  ASSERT_EQ(home->Networks->GetCount(), 2);
  TZarnNetwork* main = home->Networks->FindByNumber(254);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->GetTagName(), "Main");
  EXPECT_EQ(main->GetOIDText(), "20");
  // The character XML does not allow is left out, not the whole project.
  EXPECT_EQ(home->Networks->FindByNumber(253)->GetTagName(), "Garden");
  ASSERT_EQ(main->Applications->GetCount(), 2);
  TZarnApplication* lighting = main->Applications->Find(56);
  ASSERT_NE(lighting, nullptr);
  EXPECT_EQ(lighting->GetObjectPath(), "!30");
  TZarnGroup* kitchen = lighting->Groups->GetGroup(7, false);
  ASSERT_NE(kitchen, nullptr);
  EXPECT_EQ(kitchen->GetTagName(), "Kitchen");
  EXPECT_EQ(kitchen->GetQualifiedAddress(), "254/56/7");
  EXPECT_EQ(lighting->Groups->GetGroup(255, false)->GetTagName(), "<Unused>");
  TLevel* dim = kitchen->Levels->GetLevel(3, false, false);
  ASSERT_NE(dim, nullptr);
  EXPECT_EQ(dim->GetValue(), 3);
  EXPECT_EQ(dim->GetTagName(), "Dim");
  ASSERT_EQ(main->Units->GetCount(), 2);
  TZarnUnit* dimmer = main->Units->FindByAddress(12);
  EXPECT_EQ(dimmer->GetUnitType(), "DIM4");
  EXPECT_EQ(dimmer->GetSerialNumber(), "1234.567");
  EXPECT_EQ(dimmer->ClassType(), TZarnUnitGeneric::StaticClass());
  EXPECT_EQ(Ws->FindObjectByOID("50"), dimmer);

  // Networks read once are not read again, and nothing after them in the list runs.
  home->LoadWith({"Networks", "NetLoadDB"});
  EXPECT_TRUE(Sent().empty());
}

TEST_F(ModelAgentTest, ANewGroupIsAddedToTheProjectDatabaseAndTheProjectSaved) {
  TProject* home = LoadHome(Ws.get());
  TZarnApplication* lighting = home->Networks->FindByNumber(254)->Applications->Find(56);
  Sent();
  TZarnGroup* hall = lighting->Groups->GetGroup(8, true);
  ASSERT_FALSE(hall->HasPlaceholderOid());
  const std::string oid = hall->GetOIDText();
  // Read first: another program may have made it.
  EXPECT_EQ(Sent(),
            (std::vector<std::string>{"project use HOME", "dbgetxml !30/8", "DBAdd !30 Group",
                                      "dbset !" + oid + "/Address 8",
                                      "dbset !" + oid + "/TagName Group 8", "project save HOME"}));
  EXPECT_EQ(ServerValue("!" + oid + "/TagName"), "Group 8");

  // Renamed and saved again, the group is written, not added a second time.
  hall->TagName->SetAsString("Hall");
  hall->SaveWith({"GroupSave"});
  EXPECT_EQ(Sent(),
            (std::vector<std::string>{"dbset !" + oid + "/TagName Hall", "project save HOME"}));

  // Another client reading the project finds it.
  Other = Connect();
  TProject* again = LoadHome(Other.get());
  TZarnGroup* found =
      again->Networks->FindByNumber(254)->Applications->Find(56)->Groups->GetGroup(8, false);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetTagName(), "Hall");
  EXPECT_EQ(found->GetOIDText(), oid);

  // Deleted, it goes from the server and the project is saved.
  Sent();
  hall->Delete();
  EXPECT_EQ(Sent(), (std::vector<std::string>{"DBDelete !" + oid, "project save HOME"}));
  EXPECT_EQ(ServerValue("!" + oid + "/TagName"), "");
}

// A change that the gateway refuses, or that never reaches it, is taken out of the model
// again: the group keeps what the gateway holds. One the gateway takes stays.
TEST_F(ModelAgentTest, AChangeTheGatewayNeverTookLeavesTheModelAgain) {
  TProject* home = LoadHome(Ws.get());
  TZarnGroup* kitchen =
      home->Networks->FindByNumber(254)->Applications->Find(56)->Groups->GetGroup(7, false);
  ASSERT_NE(kitchen, nullptr);
  for (const bool gone : {false, true}) {
    SCOPED_TRACE(gone ? "the gateway gone" : "refused");
    Server->Fault(gone ? "disconnect for dbset times 1" : Answer("dbset", "446 Bad attribute"));
    TQaldoObjectChange change(kitchen);
    EXPECT_ANY_THROW(change.Save({""}, [&] {
      kitchen->TagName->SetAsString("Hall");
      kitchen->SetAddress(9);
    }));
    EXPECT_EQ(kitchen->GetTagName(), "Kitchen");
    EXPECT_EQ(kitchen->GetAddress(), 7);
    if (gone) {
      while (Ws->Communicator->IsConnected()) plat::ProcessMessages();
      ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
    }
    EXPECT_EQ(ServerValue("!40/TagName"), "Kitchen");
  }
  TQaldoObjectChange change(kitchen);
  change.Save({""}, [&] { kitchen->TagName->SetAsString("Hall"); });
  EXPECT_EQ(kitchen->GetTagName(), "Hall");
  EXPECT_EQ(ServerValue("!40/TagName"), "Hall");
}

// A whole object given back after the model changed under it: each owned item takes back its
// own values, whatever left the list before it, and what cannot be put back is named (an owned
// list whose items came or went, a reference to an object the model no longer holds), never
// put on another object or emptied unsaid.
TEST_F(ModelAgentTest, AGiveBackPutsEachItemsValuesOnItselfAndNamesWhatItCannotPutBack) {
  TProject* home = LoadHome(Ws.get());
  TZarnNetwork* network = home->Networks->FindByNumber(254);
  TZarnApplication* lighting = network->Applications->Find(56);
  ASSERT_GE(lighting->Groups->GetCount(), 2);
  TQaldoObjectState lightingAsTold(lighting);
  auto* first = dynamic_cast<TZarnGroup*>(lighting->Groups->GetItem(0));
  auto* second = dynamic_cast<TZarnGroup*>(lighting->Groups->GetItem(1));
  ASSERT_TRUE(first && second);
  const std::string secondName = second->GetTagName();
  second->TagName->SetAsString("Typed");
  // Another program deleted the first: the model let it go.
  FreeGoneObject(first);
  ASSERT_EQ(lighting->Groups->GetItem(0), second);
  EXPECT_EQ(lightingAsTold.GiveBack(), std::vector<std::string>{"Groups"});
  EXPECT_EQ(second->GetTagName(), secondName);

  TZarnUnit* unit = network->Units->FindByAddress(12);
  ASSERT_NE(unit, nullptr);
  TZarnApplication* named = lighting;
  unit->SetApplication(named);
  TZarnApplication* other = nullptr;
  for (int i = 0; i < network->Applications->GetCount() && !other; ++i)
    if (network->Applications->ApplicationAt(i) != named)
      other = network->Applications->ApplicationAt(i);
  ASSERT_NE(other, nullptr);
  TQaldoObjectState unitAsTold(unit);
  unit->SetApplication(other);
  FreeGoneObject(named);
  EXPECT_EQ(unitAsTold.GiveBack(), std::vector<std::string>{"ApplicationObject"});
  EXPECT_EQ(unit->GetApplication(), nullptr) << "the gateway's application is not in the model";
}

// A change cut by a dropped link at its name's write, while another program renames the object
// on the gateway: once the link stands again the held read-back gives the model the gateway's
// name, for every kind of object the model changes through the gateway (the model's class
// names are not the gateway's).
TEST_F(ModelAgentTest, AHeldReadBackGivesEveryKindWhatTheGatewayHolds) {
  struct TKind {
    const char* Name;
    std::function<TQaldoObject*(TProject*)> Find;
  };
  const std::vector<TKind> kinds = {
      {"network", [](TProject* home) { return home->Networks->FindByNumber(254); }},
      {"application",
       [](TProject* home) { return home->Networks->FindByNumber(254)->GetApplication(140); }},
      {"group",
       [](TProject* home) {
         return home->Networks->FindByNumber(254)->Applications->Find(56)->Groups->GetGroup(7,
                                                                                            false);
       }},
      {"unit",
       [](TProject* home) { return home->Networks->FindByNumber(254)->Units->FindByAddress(12); }},
  };
  for (const TKind& kind : kinds) {
    SCOPED_TRACE(kind.Name);
    TQaldoObject* mine = kind.Find(HomeOnAGatewayStartedAnew());
    ASSERT_NE(mine, nullptr);
    const std::string oid = mine->GetOIDText();
    Sent();
    Server->Fault("disconnect for \"dbset !" + oid + "/TagName\" times 1");
    TQaldoObjectChange change(mine);
    EXPECT_ANY_THROW(change.Save({""}, [&] { mine->TagName->SetAsString("Mine"); }));
    while (Ws->Communicator->IsConnected()) plat::ProcessMessages();
    ASSERT_TRUE(HasHeldRepairs(Ws->Communicator));
    {
      sim::ServerState& state = Server->Sim().State();
      std::lock_guard lock(state.Mutex);
      state.Db.FindOid(oid)->SetValue("TagName", "Theirs");
    }
    ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
    RunHeldRepairs(Ws->Communicator);
    EXPECT_FALSE(HasHeldRepairs(Ws->Communicator));
    EXPECT_EQ(mine->GetTagName(), "Theirs");
  }
}

// A repair held over a lost link acts only on the object it was held for. A gateway restarted
// meanwhile from its saved project gives the same OIDs to what is added next: here another
// program's object of the same kind under the reused OID, which a held take-back must not
// delete unasked and a held read must not read into this program's model. Each kind of held
// repair meets the link dropped alone, the restart with another object there, and the restart
// with the object gone; the installer closes the take-back's question without an answer.
TEST_F(ModelAgentTest, AHeldRepairActsOnlyOnTheObjectItWasHeldFor) {
  enum TAfter { Dropped, Reused, Gone };
  // The OID of the first object the lines name after the prefix ("dbset !").
  auto firstOid = [](const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& line : lines)
      if (line.rfind(prefix, 0) == 0)
        return line.substr(prefix.size(), line.find('/') - prefix.size());
    return std::string();
  };
  auto onGateway = [&](const std::string& oid) {
    sim::ServerState& state = Server->Sim().State();
    std::lock_guard lock(state.Mutex);
    return state.Db.FindOid(oid) != nullptr;
  };
  // A unit the workspace's program puts straight into the network's database at the address.
  auto addUnit = [](TQaldoWorkSpace* ws, const std::string& network, int32_t address) {
    TOwned<TqdcDBAdd> add(New<TqdcDBAdd>(ws->Communicator));
    add->Path = "!" + network;
    add->Item = "Unit";
    add->Execute();
    for (const auto& [name, value] : {std::pair<std::string, std::string>{"UnitType", "REL8"},
                                      {"Address", std::to_string(address)},
                                      {"TagName", "THEIRS"}}) {
      TOwned<TqdcDBSet> set(New<TqdcDBSet>(ws->Communicator));
      set->Path = "!" + add->NewOid + "/" + name;
      set->Value = value;
      set->Execute();
    }
  };
  auto groupSeven = [](TProject* home) {
    return home->Networks->FindByNumber(254)->Applications->Find(56)->Groups->GetGroup(7, false);
  };
  auto newNetwork = [](TProject* home, int32_t number) {
    TZarnNetwork* network = home->Networks->CreateNetwork(number);
    network->TagName->SetAsString("Annex " + std::to_string(number));
    return network;
  };
  // A take-back the installer did not answer: the gateway keeps what it holds under the OID,
  // ours or the other program's at the address, and the model shows it.
  auto keptUnasked = [&](const char* address) {
    return [&, address](TProject*, const std::string& oid, TAfter after) {
      EXPECT_EQ(onGateway(oid), after != Gone);
      EXPECT_EQ(DatabaseObjectByOID(Ws.get(), oid) != nullptr, after != Gone);
      if (after == Reused) {
        EXPECT_EQ(ServerValue("!" + oid + "/Address"), address);
      }
    };
  };
  struct TRepair {
    const char* Name;
    // Drops the link in the middle of a change of this program's: the OID the repair is for.
    std::function<std::string(TProject*)> Cut;
    // Another program's object of that kind, added after the restart: the OID it took.
    std::function<std::string(TProject*)> OtherAdds;
    // What the gateway and the model hold once the held repair ran.
    std::function<void(TProject*, const std::string&, TAfter)> Check;
  };
  const std::vector<TRepair> repairs = {
      {"the take-back of an application cut at its address",
       [&](TProject* home) {
         Server->Fault("disconnect for dbset times 1");
         EXPECT_ANY_THROW(home->Networks->FindByNumber(254)->GetApplication(136));
         return firstOid(Sent(), "dbset !");
       },
       [](TProject* theirs) {
         return theirs->Networks->FindByNumber(254)->GetApplication(136)->GetOIDText();
       },
       keptUnasked("136")},
      {"the take-back of a level cut at its labels' folder",
       [&](TProject* home) {
         Server->Fault("disconnect for DBAdd skip 1 times 1");
         EXPECT_ANY_THROW(groupSeven(home)->Levels->GetLevel(200, true, false));
         return firstOid(Sent(), "dbset !");
       },
       [&](TProject* theirs) {
         return groupSeven(theirs)->Levels->GetLevel(200, true, false)->GetOIDText();
       },
       keptUnasked("200")},
      {"the take-back of a network cut at its interface's type",
       [&](TProject* home) {
         Server->Fault("disconnect for dbset skip 3 times 1");
         EXPECT_ANY_THROW(newNetwork(home, 200)->SaveWith({}));
         return firstOid(Sent(), "dbset !");
       },
       [&](TProject* theirs) {
         TZarnNetwork* network = newNetwork(theirs, 200);
         network->SaveWith({});
         return network->GetOIDText();
       },
       keptUnasked("200")},
      {"the read-back of an application's name cut at its write",
       [&](TProject* home) {
         TZarnApplication* mine = home->Networks->FindByNumber(254)->GetApplication(140);
         const std::string oid = mine->GetOIDText();
         Server->Fault("disconnect for \"dbset !" + oid + "/TagName\" times 1");
         TQaldoObjectChange change(mine);
         EXPECT_ANY_THROW(change.Save({""}, [&] { mine->TagName->SetAsString("Lamps"); }));
         Sent();
         return oid;
       },
       [](TProject* theirs) {
         TZarnApplication* application = theirs->Networks->FindByNumber(254)->GetApplication(141);
         application->TagName->SetAsString("Theirs");
         application->Save();
         return application->GetOIDText();
       },
       [&](TProject* home, const std::string&, TAfter after) {
         TZarnApplication* mine = home->Networks->FindByNumber(254)->Applications->Find(140);
         // Gone from the gateway, it leaves the model as a write that finds it gone has it leave.
         if (after == Gone) {
           EXPECT_EQ(mine, nullptr);
           return;
         }
         ASSERT_NE(mine, nullptr);
         EXPECT_NE(mine->GetTagName(), "Lamps");
         EXPECT_NE(mine->GetTagName(), "Theirs");
         if (after == Dropped) {
           EXPECT_EQ(mine->GetTagName(), ServerValue("!" + mine->GetOIDText() + "/TagName"));
         }
       }},
      {"the read of the unit another program holds at an address",
       [&](TProject* home) {
         TZarnNetwork* mine = newNetwork(home, 200);
         mine->SaveWith({});
         addUnit(Ws.get(), mine->GetOIDText(), 22);
         Server->Fault("disconnect for dbgetxml times 1");
         ReadServerObjectAtOnceAnswered(mine, mine->GetObjectPath(), "Unit", 22);
         Sent();
         return mine->GetOIDText();
       },
       [&](TProject* theirs) {
         TZarnNetwork* network = newNetwork(theirs, 201);
         network->SaveWith({});
         addUnit(Other.get(), network->GetOIDText(), 22);
         return network->GetOIDText();
       },
       [&](TProject* home, const std::string&, TAfter after) {
         TZarnNetwork* mine = home->Networks->FindByNumber(200);
         if (after == Gone) {
           EXPECT_EQ(mine, nullptr);
           return;
         }
         ASSERT_NE(mine, nullptr);
         EXPECT_EQ(mine->Units->FindByAddress(22) != nullptr, after == Dropped);
       }},
  };
  for (const TRepair& repair : repairs) {
    for (const TAfter after : {Dropped, Reused, Gone}) {
      SCOPED_TRACE(std::string(repair.Name) +
                   (after == Dropped  ? ", the link dropped alone"
                    : after == Reused ? ", the gateway restarted, another program added there"
                                      : ", the gateway restarted without it"));
      TProject* home = HomeOnAGatewayStartedAnew();
      Sent();
      const std::string oid = repair.Cut(home);
      ASSERT_FALSE(oid.empty());
      while (Ws->Communicator->IsConnected()) plat::ProcessMessages();
      ASSERT_TRUE(HasHeldRepairs(Ws->Communicator));
      if (after != Dropped) {
        Server->Restart();
        if (after == Reused) {
          Other = Connect();
          ASSERT_EQ(repair.OtherAdds(LoadHome(Other.get())), oid);
        }
      }
      ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
      RunHeldRepairs(Ws->Communicator);
      EXPECT_FALSE(HasHeldRepairs(Ws->Communicator));
      repair.Check(home, oid, after);
    }
  }
}

// A held repair whose object the gateway tells nothing of, every time (its check refused, or a
// read of the repair's own refused), waits alone: the repairs of other objects run, and the
// project save owed by those that ran goes.
TEST_F(ModelAgentTest, AHeldRepairThatLearnsNothingHoldsBackOnlyItself) {
  struct TNothingTold {
    const char* Name;
    // The fault on the gateway, and what the repair itself does.
    std::function<void(TZarnNetwork*)> Arm;
    THeldRepairStep Repair;
  };
  const std::vector<TNothingTold> cases = {
      {"its check refused",
       [this](TZarnNetwork* network) {
         Server->Fault("error \"408 Busy\" for \"dbgetxml " + network->GetObjectPath() + "\"");
       },
       [](TQaldoCommunicator*) {}},
      {"its own read refused", [](TZarnNetwork*) {},
       [](TQaldoCommunicator*) { throw EQaldoNothingTold("Busy"); }},
  };
  for (const TNothingTold& told : cases) {
    SCOPED_TRACE(told.Name);
    TProject* home = HomeOnAGatewayStartedAnew();
    TZarnNetwork* network = home->Networks->FindByNumber(254);
    ASSERT_NE(network, nullptr);
    TZarnApplication* application = network->Applications->Find(56);
    ASSERT_NE(application, nullptr);
    int networkRan = 0, groupRan = 0;
    HoldRepair(
        Ws->Communicator, HeldObjectOf(network), "network 254",
        [&networkRan](TQaldoCommunicator*) { ++networkRan; }, false, "HOME");
    HoldRepair(Ws->Communicator, HeldObjectOf(network->GetApplication(140)), "application 140",
               told.Repair, false, "HOME");
    HoldRepair(
        Ws->Communicator, HeldObjectOf(application->Groups->GetGroup(7, false)), "group 7",
        [&groupRan](TQaldoCommunicator*) { ++groupRan; }, false, "HOME");
    told.Arm(network);
    Sent();
    for (int i = 0; i < 2; ++i) RunHeldRepairs(Ws->Communicator);
    const std::vector<std::string> sent = Sent();
    EXPECT_EQ(networkRan, 1);
    EXPECT_EQ(groupRan, 1);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "project save HOME"), 1);
    EXPECT_TRUE(HasHeldRepairs(Ws->Communicator));
  }
}

// The program closes with repairs held on gateways it cannot reach: what may stand half done on
// a gateway is told once, in its words, also where it waits for a gateway this program spoke to
// under another host; what was only to be read back into the model goes with it, unsaid.
TEST_F(ModelAgentTest, AtCloseOnlyWhatMayStandHalfDoneOnAGatewayIsTold) {
  struct TClose {
    const char* Name;
    bool ReadBack;
    bool TakeBack;
    // The host of the communicator that held them, gone before the close (empty: the one that
    // closes held them).
    std::string GoneFrom;
    // Whether a communicator closes, or the program ends without one.
    bool Closing;
    std::string Told;  // empty: nothing is told
  };
  const std::string half = "the group \"Porch\" added halfway, taken back";
  const std::string elsewhere = half + " on the gateway at \"127.0.0.2\"";
  const TClose cases[] = {
      {"a read-back alone", true, false, "", true, ""},
      {"a read-back beside a take-back", true, true, "", true, half},
      {"a take-back parked for another host", false, true, "127.0.0.2", true, elsewhere},
      {"a take-back parked for another host, closing with no communicator", false, true,
       "127.0.0.2", false, elsewhere},
      {"a take-back parked for this gateway", true, true, "127.0.0.1", true, half},
  };
  // A workspace to the simulator's port that is not connected: what it holds waits.
  auto unconnected = [this](const std::string& host) {
    TOwned<TQaldoWorkSpace> ws = MakeOwned<TQaldoWorkSpace>();
    ws->Communicator->SetHost(host);
    ws->Communicator->Port = Server->Port();
    return ws;
  };
  const THeldObject group{"1077", "Group", "!1002", {"9"}, false, {}, {}, {}};
  for (const TClose& row : cases) {
    SCOPED_TRACE(row.Name);
    std::vector<std::string> shown;
    TErrorDialogHookScope hook([&shown](const TErrorDialogRequest& request) {
      shown.push_back(std::to_string(request.Error->Number) + " " + request.MessageText);
      return TErrorDialogAnswer{};
    });
    TOwned<TQaldoWorkSpace> closing = unconnected("127.0.0.1");
    TOwned<TQaldoWorkSpace> holding =
        row.GoneFrom.empty() ? TOwned<TQaldoWorkSpace>() : unconnected(row.GoneFrom);
    TQaldoCommunicator* holder = (holding ? holding : closing)->Communicator;
    if (row.ReadBack)
      HoldReadBack(holder, group, "the TagName of the group \"Porch\" read back from the gateway",
                   [](TQaldoCommunicator*) {});
    if (row.TakeBack) HoldTakeBack(holder, group, "HOME", half);
    holding.reset();
    EndHeldRepairs(row.Closing ? closing->Communicator : nullptr);
    if (row.Told.empty()) {
      EXPECT_EQ(shown, std::vector<std::string>{});
    } else {
      ASSERT_EQ(shown.size(), 1u) << ::testing::PrintToString(shown);
      EXPECT_THAT(shown[0], ::testing::StartsWith(std::to_string(RepairsLeftMessage) + " "));
      EXPECT_THAT(shown[0], ::testing::HasSubstr("not put right yet: " + row.Told + ".\r\n"));
    }
    // Told once: nothing is left to tell, by a second close or by the communicator going.
    closing.reset();
    shown.clear();
    EndHeldRepairs(nullptr);
    EXPECT_EQ(shown, std::vector<std::string>{});
  }
}

// The program closes while a dialog still holds an object's repairs back for its unsaved values:
// those values go with the program, so what was held for the object is put right on a gateway
// that answers, as any other repair is, and is not told as left undone.
TEST_F(ModelAgentTest, AtCloseARepairHeldBackForAnOpenDialogRunsOnAGatewayThatAnswers) {
  TProject* home = LoadHome(Ws.get());
  TZarnApplication* lighting = home->Networks->FindByNumber(254)->Applications->Find(56);
  ASSERT_NE(lighting, nullptr);
  std::vector<std::string> shown;
  TErrorDialogHookScope hook([&shown](const TErrorDialogRequest& request) {
    shown.push_back(std::to_string(request.Error->Number) + " " + request.MessageText);
    return TErrorDialogAnswer{};
  });
  int ran = 0;
  THeldRepairsWaitFor dialogOpen({lighting->GetOIDText()});
  HoldRepair(Ws->Communicator, HeldObjectOf(lighting), "the application \"Lighting\" written again",
             [&ran](TQaldoCommunicator*) { ++ran; });
  RunHeldRepairs(Ws->Communicator);
  ASSERT_EQ(ran, 0) << "held back while the dialog stands";
  EndHeldRepairs(Ws->Communicator);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(shown, std::vector<std::string>{});
}

// An edit the gateway took in part (the description, not the name): the model holds the part
// it took and the gateway's own of the rest, so that the next save writes nothing back. Where
// the connection dropped between the two, the gateway is read once it stands again.
TEST_F(ModelAgentTest, AnEditTheGatewayTookInPartLeavesThatPartInTheModel) {
  TProject* home = LoadHome(Ws.get());
  TZarnApplication* lighting = home->Networks->FindByNumber(254)->Applications->Find(56);
  ASSERT_NE(lighting, nullptr);
  const std::string path = "!" + lighting->GetOIDText();
  for (const bool gone : {false, true}) {
    SCOPED_TRACE(gone ? "the gateway gone at the name" : "the name refused");
    const std::string name = lighting->GetTagName();
    const std::string description = gone ? "Lamps and dimmers" : "Lamps";
    Server->Fault(gone ? "disconnect for \"dbset " + path + "/TagName\" times 1"
                       : Answer("dbset " + path + "/TagName", "408 Operation failed: Busy"));
    TQaldoObjectChange change(lighting);
    EXPECT_ANY_THROW(change.Save({""}, [&] {
      lighting->SetDescription(description);
      lighting->TagName->SetAsString("Lamps");
    }));
    if (gone) {
      while (Ws->Communicator->IsConnected()) plat::ProcessMessages();
      ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
      RunHeldRepairs(Ws->Communicator);
    }
    EXPECT_EQ(ServerValue(path + "/Description"), description);
    EXPECT_EQ(lighting->GetDescription(), description);
    EXPECT_EQ(ServerValue(path + "/TagName"), name);
    EXPECT_EQ(lighting->GetTagName(), name);
  }
}

TEST_F(ModelAgentTest, ApplicationsAndLevelsAreAddedUnderTheirOwners) {
  TProject* home = LoadHome(Ws.get());
  TZarnNetwork* main = home->Networks->FindByNumber(254);
  Sent();
  home->BeginSaveBatch();
  TZarnApplication* heating = main->GetApplication(136);
  const std::string app = heating->GetOIDText();
  TLevel* bright =
      main->Applications->Find(56)->Groups->GetGroup(7, false)->Levels->GetLevel(200, true, false);
  const std::string level = bright->GetOIDText();
  home->EndSaveBatch();
  EXPECT_EQ(Sent(),
            (std::vector<std::string>{
                "dbgetxml !20/136", "DBAdd !20 Application", "dbset !" + app + "/Address 136",
                "dbset !" + app + "/Description ", "dbset !" + app + "/TagName Heating",
                "DBAdd !40 Level", "dbset !" + level + "/Address 200",
                "DBAdd !" + level + " TagsLbx", "dbset !" + level + "/Value 200",
                "dbset !" + level + "/TagName Level 200", "project save HOME"}));
  EXPECT_EQ(ServerValue("!" + level + "/Value"), "200");
  EXPECT_EQ(ServerValue("!" + app + "/TagName"), "Heating");

  // A trigger writes neither value nor name.
  bright->SaveWith({"TriggerActionSelector"});
  EXPECT_EQ(Sent(), std::vector<std::string>{"trigger event !" + level + " 200"});
}

TEST_F(ModelAgentTest, TargetLevelsGoToTheBusAsRampOnOrOff) {
  TProject* home = LoadHome(Ws.get());
  TZarnGroup* kitchen =
      home->Networks->FindByNumber(254)->Applications->Find(56)->Groups->GetGroup(7, false);
  TTargetLevel* target = kitchen->GetTargetLevel();
  struct Row {
    int32_t Value, Seconds;
    std::vector<std::string> Sent;
  };
  Sent();
  for (const Row& row : std::vector<Row>{{120, 0, {"ramp !40 120 0s force"}},
                                         {1, 2, {"ramp !40 1 2s force"}},
                                         {1, 0, {}},
                                         {255, 0, {"on !40 force"}},
                                         {0, 0, {"off !40 force"}},
                                         {0, 4, {"ramp !40 0 4s force"}}}) {
    SCOPED_TRACE(std::to_string(row.Value) + " " + std::to_string(row.Seconds));
    target->Value->SetValue(row.Value);
    target->Seconds->SetValue(row.Seconds);
    target->GetTimer()->SetEnabled(false);
    kitchen->SaveWith({"GroupTargetLevelSave"});
    EXPECT_EQ(Sent(), row.Sent);
  }
  // The level on the bus is read back into the current level.
  target->Value->SetValue(120);
  kitchen->SaveWith({"GroupTargetLevelSave"});
  kitchen->LoadWith({"GroupPhysicalLevel"});
  EXPECT_EQ(kitchen->GetCurrentLevel()->GetValue(), 120);
  EXPECT_EQ(Sent().back(), "get !40 level");
}

TEST_F(ModelAgentTest, LabelLanguagesAndModemInterfacesAreSentAsTheirCommands) {
  TProject* home = LoadHome(Ws.get());
  TZarnNetwork* main = home->Networks->FindByNumber(254);
  TZarnApplication* lighting = main->Applications->Find(56);
  Sent();
  // Without a default language nothing goes out.
  lighting->SaveWith({"SaveLbxLanguageToApplication"});
  EXPECT_TRUE(Sent().empty());
  TOwned<TLanguageType> french(New<TLanguageType>(Ws.get()));
  french->SetIdentifier(74);
  main->SetDefaultLanguageType(french.get());
  lighting->SaveWith({"SaveLbxLanguageToApplication"});
  main->Applications->Find(202)->SaveWith({"SaveLbxLanguageToApplication"});
  // The kind is told by the application's number: the network's missing enable control
  // application is neither made nor saved on the way.
  EXPECT_EQ(main->Applications->Find(203), nullptr);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"LIGHTING LABEL !30 74 0 - SET_LANGUAGE ",
                                               "TRIGGER LABEL !31 74 0 - SET_LANGUAGE "}));
  main->SetDefaultLanguageType(nullptr);

  TNetworkInterface* link = main->GetInterface();
  link->SetInterfaceType(nitDorn);
  link->InterfaceAddress->SetAsString("COM3");
  link->Property->SetValue("number", "5551234");
  link->Property->SetValue("speed", "fast");
  link->SaveWith({"CreateInterface"});
  std::vector<std::string> sent = Sent();
  const std::string oid = link->GetOIDText();
  const std::string number = link->Property->FindByName("number")->GetOIDText();
  EXPECT_EQ(sent, (std::vector<std::string>{
                      "DBAdd !20 Interface", "dbset !" + oid + "/InterfaceType modem",
                      "dbset !" + oid + "/InterfaceAddress COM3", "DBAdd !" + oid + " Property",
                      "dbset !" + number + "/Name number", "dbset !" + number + "/Value 5551234"}));
  // Another type saves no properties.
  link->SetInterfaceType(nitSocket);
  link->Save();
  EXPECT_EQ(Sent().size(), 2u);
  EXPECT_EQ(ServerValue("!" + oid + "/InterfaceType"), "Socket");
}

TEST_F(ModelAgentTest, ProjectsAreCreatedRenamedCopiedAndDeleted) {
  ASSERT_TRUE(Installation->LoadProjects());
  Sent();
  TProject* made = Installation->Projects->CreateProject();
  made->Address->SetAsString("NEW");
  made->SaveWith({"ProjectCreate"});
  EXPECT_EQ(Sent(), (std::vector<std::string>{"project new NEW", "project save NEW"}));
  ExpectFailure<EProjectAlreadyExists>([&] { made->SaveWith({"ProjectCreate"}); },
                                       "Project already exists");
  Sent();

  made->NewName = "RENAMED";
  // A close the server refuses stops the rename before anything is renamed.
  Server->Fault(Answer("project close", "408 Operation failed: Project not found"));
  ExpectFailure<EQaldoCommandError>([&] { made->SaveWith({"ProjectRename"}); },
                                    "Project not found");
  EXPECT_EQ(made->Address->GetAsString(), "NEW");
  EXPECT_EQ(Sent(), (std::vector<std::string>{"project close NEW"}));
  made->SaveWith({"ProjectRename"});
  EXPECT_EQ(made->GetTagName(), "RENAMED");
  EXPECT_TRUE(made->GetActive());
  EXPECT_EQ(Sent(),
            (std::vector<std::string>{
                "project close NEW", "project rename NEW RENAMED", "project load RENAMED",
                "project use RENAMED", "dbset //RENAMED/Installation/Project/TagName RENAMED",
                "dbset //RENAMED/Installation/Project/Address RENAMED", "project save RENAMED"}));
  EXPECT_EQ(ServerValue("//RENAMED/Installation/Project/TagName"), "RENAMED");

  EXPECT_THROW(made->SaveWith({"ProjectCopy"}), EAssertionFailed);
  EXPECT_THROW(made->SaveWith({"ProjectCopy", "A", "B"}), EAssertionFailed);
  made->SaveWith({"ProjectCopy", "TWIN"});
  TProject* twin = Installation->Projects->FindByName("TWIN");
  ASSERT_NE(twin, nullptr);
  EXPECT_TRUE(twin->GetActive());
  EXPECT_EQ(Sent(), (std::vector<std::string>{
                        "project copy RENAMED TWIN", "project load TWIN", "project use TWIN",
                        "dbset //TWIN/Installation/Project/TagName TWIN",
                        "dbset //TWIN/Installation/Project/Address TWIN", "project save TWIN",
                        "project stop TWIN", "project close TWIN"}));

  twin->Delete();
  EXPECT_EQ(Sent(), (std::vector<std::string>{"project stop TWIN", "project close TWIN",
                                              "project delete TWIN"}));
  // The server's refusal reaches the caller.
  EXPECT_THROW(twin->Delete(), EQaldoCommandError);
}

TEST_F(ModelAgentTest, AProjectThatNeedsAnUpgradeIsTransformedFirst) {
  ASSERT_TRUE(Installation->LoadProjects());
  TProject* old = Installation->Projects->FindByName("OLD");
  EXPECT_THROW(old->LoadWith({"SetActive"}), ETransformProjectRequired);
  EXPECT_FALSE(old->GetActive());
  Sent();
  old->SaveWith({"TransformProject"});
  EXPECT_EQ(old->State, psTransformed);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"transform project OLD", "project load OLD",
                                              "project use OLD", "project save OLD"}));
  // Starting swallows every failure; stopping closes the networks in the model.
  TProject* home = LoadHome(Ws.get());
  TZarnNetwork* main = home->Networks->FindByNumber(254);
  main->SetInterfaceState(InterfaceStateRunning);
  main->PhysicalUnits->CreateUnit();
  // A stop that fails leaves the networks as the server still runs them.
  Server->Fault("silence for \"project stop\" times 1");
  {
    // Only the stop the gateway leaves unanswered is waited out.
    ztest::TReplyClock clock(Server->Sim());
    clock.JumpOnceFaultsTaken();
    plat::TScopedClock scope(clock);
    EXPECT_NO_THROW(home->LoadWith({"ProjectStop"}));
  }
  EXPECT_EQ(main->GetInterfaceState(), "running");
  EXPECT_EQ(main->PhysicalUnits->GetCount(), 1);
  home->LoadWith({"ProjectStop"});
  EXPECT_EQ(main->GetInterfaceState(), "closed");
  EXPECT_EQ(main->PhysicalUnits->GetCount(), 0);
  // The server leaves "project use" of an unknown project unanswered: the clock jumps over
  // the wait, and the time-out is swallowed too.
  TProject* missing = Installation->Projects->CreateProject();
  missing->Address->SetAsString("NOWHERE");
  TJumpingClock clock;
  plat::TScopedClock scope(clock);
  EXPECT_NO_THROW(missing->LoadWith({"ProjectStart"}));
}

TEST_F(ModelAgentTest, EveryVerbIsRegisteredOnce) {
  try {
    QaldoAgentFactory()->RegisterVerb("Projects");
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "Duplicate Verb Registered:Projects");
  }
  EXPECT_THROW(QaldoAgentFactory()->RegisterVerb("groupphysicallevel"), Exception);
}

TEST(ProjectXmlConversion, ItemsAreWrappedInTheirCollections) {
  for (const TConversionCase& row : std::vector<TConversionCase>{
           {"config cut, each item wrapped",
            "<Project><Config><DBVersion>4</DBVersion></Config><OID>1</OID>"
            "<Network><Address>254</Address></Network><Network><Address>253</Address></Network></"
            "Project>",
            "<Project><OID>1</OID><Networks><Network><Address>254</Address></Network></Networks>"
            "<Networks><Network><Address>253</Address></Network></Networks></Project>"},
           {"levels and program blocks",
            "<Project><Config></Config><Group><Level Value=\"3\"><OID>4</OID></Level>"
            "<ProgramBlock Id=\"1\"/></Group></Project>",
            "<Project><Groups><Group><Levels><Level Value=\"3\"><OID>4</OID></Level></Levels>"
            "<ProgramBlocks><ProgramBlock Id=\"1\"/></ProgramBlocks></Group></Groups></Project>"},
           {"text before the project and after its end dropped",
            "junk<Config></Config><Project><Unit><A>x</A></Unit></Project>tail",
            "<Project><Units><Unit><A>x</A></Unit></Units></Project>"},
           {"a bracket inside a tag starts it afresh; a tag never closed is dropped",
            "<Project><Config></Config><A<Unit>x</Unit>y</Project><B",
            "<Project><Units><Unit>x</Unit></Units>y</Project>"},
           {"no configuration block, and a tag never closed", "<Project><OID>1</OID><Net",
            "<Project><OID>1</OID>"},
           {"of several brackets inside a tag the last starts it",
            "<Project><A<B <C<Unit>x</Unit></Project>",
            "<Project><Units><Unit>x</Unit></Units></Project>"},
           {"0xFF made blank after the first place",
            "<Project><Config></Config><TagName>a\xff"
            "b</TagName></Project>",
            "<Project><TagName>a b</TagName></Project>"},
       }) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(ConvertProjectXML(row.Reply), row.Expected);
  }
}

// A run's end tells each reason inside its sentence: no reason brings its own line break
// (a time-out's reply lines end in one) or a second full stop.
TEST(EachObjectSummary, ReasonsStandInsideTheirSentences) {
  TEachObject each;
  each.Do("unit 20", []() -> bool { throw EQaldoCommandTimeOut("TqdcDBAdd200-Working\r\n"); });
  each.Do("unit 21", []() -> bool {
    throw EQaldoCommandError("Bad object or device ID: Element 99 not found.");
  });
  each.Do("unit 22", [] { return true; });
  EXPECT_EQ(each.Summary("added to the database", true, "Socket Closed, cannot write data\r\n"),
            "These were added to the database: unit 22.\r\n"
            "Not added to the database: unit 20: TqdcDBAdd200-Working.\r\n"
            "Not added to the database: unit 21: Bad object or device ID: Element 99 not found." +
                ProjectNotSavedText() + " (Socket Closed, cannot write data)");
}

}  // namespace
