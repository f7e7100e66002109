// The network agent against the simulator: a network's status, opening and closing it, the
// search for new units, the unit tree read into the units on the bus, the units' applications,
// the network reloaded from the project database, a new network numbered and created, and the
// calculator's advice.
#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "UnitAgentSupport.h"
#include "XmlConversionCase.h"
#include "support/ReplyClock.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetworkQaldoAgent.h"
#include "installation/entity/ZarnReadBack.h"
#include "kel_common/Kel_Strings.h"
#include "keshxml/Kel_TKeshObjectCollection.h"
#include "platform/Clock.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/TQaldoObject.h"
#include "qaldo/commands/TqdcGet.h"

using namespace qtest;
using namespace ztest;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using Lines = std::vector<std::string>;

namespace {

class NetworkAgentTest : public UnitAgentTest {
 protected:
  // The gateway's project HOME loaded anew into a project of its own, as a program opening it
  // does; the project stands whatever its load refuses.
  void LoadHomeAgain(TProject*& project) {
    project = dynamic_cast<TZarnInstallation*>(Ws->Installation)->Projects->CreateProject();
    project->Address->SetAsString("HOME");
    project->TagName->SetAsString("HOME");
    project->LoadWith({"Networks"});
  }
  TOwned<TZarnNetworkQaldoAgent> AgentFor(TZarnNetwork* network) {
    TOwned<TZarnNetworkQaldoAgent> agent(New<TZarnNetworkQaldoAgent>());
    agent->Target = network;
    return agent;
  }
  // The tree read after a network scan: the gateway has taken the unit that is missing from
  // the project database into its model too.
  void LoadTreeAfterAScan() {
    {
      sim::ServerState& state = Server->Sim().State();
      std::lock_guard lock(state.Mutex);
      state.Db.FindProject("HOME")->FindLiveUnit(254, 21)->Modelled = true;
    }
    TOwned<TZarnNetworkQaldoAgent> agent = AgentFor(Main);
    LoadPhysicalUnitsFromTree(agent.get());
  }
  // What was sent since the last look only read the database.
  void ExpectNothingWritten() {
    for (const std::string& line : Sent()) {
      EXPECT_EQ(line.rfind("dbset", 0), std::string::npos) << line;
      EXPECT_EQ(line.rfind("DBAdd", 0), std::string::npos) << line;
      EXPECT_EQ(line.rfind("project save", 0), std::string::npos) << line;
    }
  }
};

TEST_F(NetworkAgentTest, ANetworkIsOpenedOnlyWhenItIsNotRunningAndClosedAgain) {
  TZarnNetwork* garden = Home->Networks->FindByNumber(253);
  garden->LoadWith({"LoadStatus"});
  EXPECT_EQ(garden->GetInterfaceState(), "closed");
  EXPECT_EQ(garden->GetStatus(), "closed");
  std::vector<std::string> progress;
  TOwned<TZarnNetworkQaldoAgent> agent = AgentFor(garden);
  agent->OnOpenProgress = [&](TZarnNetworkQaldoAgent*, TZarnNetwork*, const std::string& line) {
    progress.push_back(line);
  };
  Sent();
  agent->NetworkOpen();
  EXPECT_EQ(Sent(), (Lines{"get //HOME/!25 InterfaceState", "get //HOME/!25 State",
                           "project use HOME", "net open !25"}));
  EXPECT_EQ(progress.size(), 1u);
  EXPECT_EQ(garden->GetStatus(), "ok");
  // The gateway took the open: the network runs before any read after it.
  EXPECT_EQ(garden->GetInterfaceState(), "running");
  garden->LoadWith({"NetworkOpen"});
  EXPECT_EQ(Sent(), (Lines{"get //HOME/!25 InterfaceState", "get //HOME/!25 State"}));
  EXPECT_EQ(garden->GetInterfaceState(), "running");

  garden->PhysicalUnits->CreateUnit();
  garden->LoadWith({"NetworkClose"});
  EXPECT_EQ(Sent(), (Lines{"project use HOME", "net close !25"}));
  EXPECT_EQ(garden->PhysicalUnits->GetCount(), 0);
  EXPECT_EQ(garden->GetStatus(), "closed");
  EXPECT_EQ(garden->GetInterfaceState(), "closed");
}

// Only the gateway's answer about a network changes its state in the model: a status read it
// refused, left unanswered or answered with no value leaves a running network running and
// raises (no program here tells it), whichever of the two reads met it.
TEST_F(NetworkAgentTest, AStatusReadTheGatewayDidNotAnswerLeavesTheNetworkAsItWas) {
  const std::string read = "get //HOME/!" + Main->GetOIDText() + " ";
  const struct {
    const char* Name;
    std::string Fault;
  } cases[] = {
      {"interface state refused", Answer(read + "InterfaceState", "401 Syntax Error: get")},
      {"state refused", Answer(read + "State", "408 Operation failed: Busy")},
      {"interface state unanswered", "silence for \"" + read + "InterfaceState\" times 1"},
      {"state unanswered", "silence for \"" + read + "State\" times 1"},
      {"interface state without a value", Answer(read + "InterfaceState", "300 OK")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Main->SetInterfaceState(InterfaceStateRunning);
    Main->SetStatus("ok");
    Server->Fault(c.Fault);
    {
      TReplyClock clock(Server->Sim());
      clock.JumpOnceFaultsTaken();
      plat::TScopedClock scope(clock);
      EXPECT_THROW(Main->LoadWith({"LoadStatus"}), EQaldoCommandError);
    }
    EXPECT_EQ(Server->Sim().State().Faults.Armed(), 0u);
    EXPECT_EQ(Main->GetInterfaceState(), "running");
    EXPECT_EQ(Main->GetStatus(), "ok");
  }
}

TEST_F(NetworkAgentTest, ASearchFindsTheUnitsTheProjectDoesNotHold) {
  std::string notice;
  SetNewUnitFoundNotice([&](const std::string& text) { notice = text; });
  Main->LoadWith({"SyncNetworkForNewUnits"});
  SetNewUnitFoundNotice(nullptr);
  EXPECT_EQ(Sent(),
            (Lines{"net syncnew !20", "do //HOME/p/254/21 qsync", "get //HOME/p/254/21 Partname"}));
  ASSERT_EQ(Main->PhysicalUnits->GetCount(), 1);
  TZarnUnit* keys = Main->PhysicalUnits->UnitAt(0);
  EXPECT_EQ(keys->GetUnitType(), "KEY6");
  EXPECT_EQ(keys->GetAddress(), 21);
  EXPECT_EQ(keys->GetUnitAddress(), 21);
  EXPECT_EQ(keys->GetSerialNumber(), "77.1");
  EXPECT_EQ(keys->GetFirmwareVersion(), "1.4");
  EXPECT_EQ(keys->GetUnitName(), "KEYS");
  EXPECT_TRUE(keys->Physical && keys->NewlyFound);
  EXPECT_EQ(notice, "New Unit Found at 21");
}

// The address the gateway reports for a new unit is read as the unit tree's is: a text that is
// no number, or none, makes no row at an address of its digits, nor at 0.
TEST_F(NetworkAgentTest, ANewUnitsAddressThatIsNoNumberIsRefusedByName) {
  const struct {
    std::string Field, ReadAs;
  } cases[] = {
      {"address=abc ", "abc"}, {"address=12ab3 ", "12ab3"}, {"address=1.5 ", "1.5"}, {"", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Field);
    Main->PhysicalUnits->Clear();
    Server->Fault(Answer("net syncnew",
                         "303 New Unit Found " + c.Field + "type=key6 version=1.4 serial=77.1"));
    ExpectFailure<EQaldoUnitParameterFormatError>(
        [this] { Main->LoadWith({"SyncNetworkForNewUnits"}); },
        "UnitAddress read as \"" + c.ReadAs + "\": no number the unit can hold");
    EXPECT_EQ(Main->PhysicalUnits->GetCount(), 0);
  }
}

TEST_F(NetworkAgentTest, TheUnitTreeBecomesTheUnitsOnTheBus) {
  LoadTreeAfterAScan();
  const std::vector<std::string> sent = Sent();
  EXPECT_THAT(sent, Contains("TreeXML 254"));
  ASSERT_EQ(Main->PhysicalUnits->GetCount(), 3);
  TZarnUnit* dimmer = Main->PhysicalUnits->FindByAddress(12);
  EXPECT_EQ(dimmer->ClassType(), TZarnUnitGeneric::StaticClass());
  EXPECT_EQ(Main->PhysicalUnits->FindByAddress(13)->ClassType(), TChecksumUnit::StaticClass());
  EXPECT_TRUE(dimmer->Physical);
  EXPECT_TRUE(dimmer->HasPlaceholderOid());
  EXPECT_DOUBLE_EQ(dimmer->Voltage, 35.5);
  EXPECT_TRUE(dimmer->GetBurden());
  EXPECT_FALSE(dimmer->GetClockGenEnable());
  EXPECT_EQ(dimmer->GetSerialNumber(), "1234.567");
  EXPECT_EQ(dimmer->GetUnitName(), "DIMMER1");
  EXPECT_EQ(dimmer->GetApplication()->GetNumber(), 56);
  EXPECT_EQ(dimmer->GetApplication2(), nullptr);
  ASSERT_EQ(dimmer->Groups->GetCount(), 2);
  EXPECT_EQ(dimmer->Groups->GroupAt(0)->GetTagName(), "Kitchen");
  // "56,203": the secondary application the project lacks is held by its number and shown
  // missing; the read makes it neither in the project nor on the server.
  TZarnUnit* keys = Main->PhysicalUnits->FindByAddress(21);
  ASSERT_NE(keys->GetApplication2(), nullptr);
  EXPECT_EQ(keys->GetApplication2()->GetNumber(), 203);
  EXPECT_TRUE(IsHeldMissing(keys->GetApplication2()));
  EXPECT_EQ(keys->GetApplication2Name(), "203 (missing)");
  EXPECT_EQ(Main->Applications->Find(203), nullptr);
  EXPECT_THAT(sent, Not(Contains(HasSubstr("DBAdd"))));
  EXPECT_EQ(Main->PhysicalUnits->FindByAddress(13)->GetApplication()->GetNumber(), 56);

  // A unit found on the bus is read and written on the bus; its database copy is at its address.
  dimmer->LoadWith({"ProgrammingParameters"});
  EXPECT_THAT(Sent(),
              Contains("pp load " + Own("TheLockSession_Net254_Unit12") + " //HOME/p/254/12 all"));
  dimmer->LoadWith({"ProgrammingUnlock", "CancellingChanges"});
}

// A unit reports a group number no group can have: the number is skipped, and the units after
// it are read and marked as on the bus all the same.
TEST_F(NetworkAgentTest, AGroupNumberOutOfRangeInTheTreeHidesNoUnit) {
  {
    sim::ServerState& state = Server->Sim().State();
    std::lock_guard lock(state.Mutex);
    sim::LiveUnit* dimmer = state.Db.FindProject("HOME")->FindLiveUnit(254, 12);
    ASSERT_NE(dimmer, nullptr);
    sim::FindParam(dimmer->Params, "GroupAddress")->Value = "300 7";
  }
  // Told by the name the tree gives the list, once every unit and group that stands is in.
  ExpectFailure<EQaldoUnitParameterFormatError>(
      [&] { LoadTreeAfterAScan(); },
      "Groups read as \"300\": the unit holds a number from 0 to 255");
  ASSERT_EQ(Main->PhysicalUnits->GetCount(), 3);
  for (int i = 0; i < Main->PhysicalUnits->GetCount(); ++i)
    EXPECT_TRUE(Main->PhysicalUnits->UnitAt(i)->Physical);
  TZarnUnit* dimmer = Main->PhysicalUnits->FindByAddress(12);
  ASSERT_EQ(dimmer->Groups->GetCount(), 1);
  EXPECT_EQ(dimmer->Groups->GroupAt(0)->GetTagName(), "Kitchen");
  EXPECT_EQ(Main->PhysicalUnits->FindByAddress(21)->GetApplication2()->GetNumber(), 203);
}

// The gateway reports a value no bus can have: a unit's address or application in what it
// finds, a unit's application read into the database units, a network's number in its list, a
// group's level. Each road refuses the value by its name; a road that reads many things leaves
// out only what the value belongs to, and nothing is written with it.
TEST_F(NetworkAgentTest, AValueBeyondTheBusIsRefusedByName) {
  using TState = sim::Project&;
  struct TRoad {
    std::string Name;
    std::function<void(TState)> Plant;
    std::function<void()> Read;
    std::string Refusal;
    std::function<void()> Check;  // what the road still read, and what it left out
  };
  auto liveUnit = [](TState home, long address) { return home.FindLiveUnit(254, address); };
  // The key unit, wherever a road before moved it.
  auto keys = [](TState home) {
    for (long at : {21L, 256L, 300L})
      if (sim::LiveUnit* unit = home.FindLiveUnit(254, at)) return unit;
    return static_cast<sim::LiveUnit*>(nullptr);
  };
  auto beside = [this](int32_t left, int32_t other) {
    return [this, left, other] {
      EXPECT_EQ(Main->PhysicalUnits->FindByAddress(left), nullptr);
      if (other >= 0) {
        EXPECT_NE(Main->PhysicalUnits->FindByAddress(other), nullptr);
      }
      for (int i = 0; i < Main->PhysicalUnits->GetCount(); ++i)
        EXPECT_LT(Main->PhysicalUnits->UnitAt(i)->GetUnitAddress(), 256);
    };
  };
  auto search = [this] { Main->LoadWith({"SyncNetworkForNewUnits"}); };
  auto tree = [this] { LoadPhysicalUnitsFromTree(AgentFor(Main).get()); };
  std::vector<TRoad> roads;
  for (long address : {256L, 300L}) {
    const std::string text = std::to_string(address);
    const std::string refusal =
        "UnitAddress read as \"" + text + "\": the unit holds a number from 0 to 255";
    for (bool modelled : {false, true})
      roads.push_back({(modelled ? "unit tree, address " : "search for new units, address ") + text,
                       [=](TState home) {
                         keys(home)->Address = address;
                         keys(home)->Modelled = modelled;
                       },
                       modelled ? std::function<void()>(tree) : search, refusal,
                       beside(address & 0xFF, modelled ? 12 : -1)});
  }
  // A unit on an application no bus can have is on the bus all the same: it is listed with the
  // application that stands, and its applications are read from the unit again when asked for.
  for (auto [held, primary, secondary] :
       std::vector<std::tuple<std::string, int, int>>{{"56 300", 56, -1}, {"300 56", -1, 56}})
    roads.push_back({"unit tree, applications " + held,
                     [=](TState home) {
                       keys(home)->Address = 21;
                       keys(home)->Modelled = true;
                       sim::FindParam(keys(home)->Params, "Application")->Value = held;
                     },
                     tree, "Application read as \"300\": the unit holds a number from 0 to 255",
                     [this, primary, secondary] {
                       TZarnUnit* keys = Main->PhysicalUnits->FindByAddress(21);
                       ASSERT_NE(keys, nullptr);
                       EXPECT_TRUE(keys->Physical);
                       EXPECT_FALSE(keys->ApplicationsRead);
                       auto number = [](TZarnApplication* application) {
                         return application ? application->GetNumber() : -1;
                       };
                       EXPECT_EQ(number(keys->GetApplication()), primary);
                       EXPECT_EQ(number(keys->GetApplication2()), secondary);
                       EXPECT_NE(Main->PhysicalUnits->FindByAddress(12), nullptr);
                     }});
  TZarnApplication* dimmerApplication = nullptr;
  roads.push_back({"applications of the database units",
                   [=](TState home) {
                     sim::FindParam(liveUnit(home, 12)->Params, "Application")->Value = "300";
                   },
                   [&] {
                     Main->LoadWith({"XMLReload"});
                     dimmerApplication = Unit(12)->GetApplication();
                     AgentFor(Main)->ReadUnitApplications();
                   },
                   "Application read as \"300\": the unit holds a number from 0 to 255",
                   [&] {
                     EXPECT_EQ(Unit(12)->GetApplication(), dimmerApplication);
                     ASSERT_NE(Unit(13)->GetApplication(), nullptr);
                     EXPECT_EQ(Unit(13)->GetApplication()->GetNumber(), 56);
                   }});
  TZarnNetwork* pool = nullptr;
  roads.push_back({"number of a new network",
                   [](TState home) {
                     for (auto& network : home.ProjectObject()->Children)
                       if (network->Address() == 253) network->SetValue("Address", "300");
                   },
                   [&] {
                     pool = Home->Networks->CreateNetwork(0);
                     pool->SaveWith({"GenerateAddress"});
                   },
                   "network read as \"300\": the unit holds a number from 0 to 255",
                   [&] { EXPECT_LT(pool->GetNetworkNumber(), 1); }});
  // Looked up as each step runs: a road before reloads the network.
  auto kitchen = [this] { return Main->Applications->Find(56)->Groups->GroupAt(0); };
  roads.push_back({"level of a group",
                   [&](TState home) {
                     home.LiveNet(254).GroupLevels[{56L, long{kitchen()->GetAddress()}}] = 300;
                   },
                   [&] { kitchen()->LoadWith({"GroupPhysicalLevel"}); },
                   "level read as \"300\": the unit holds a number from 0 to 255",
                   [&] { EXPECT_EQ(kitchen()->GetCurrentLevel()->GetValue(), -1); }});
  for (const TRoad& road : roads) {
    SCOPED_TRACE(road.Name);
    Main->PhysicalUnits->Clear();
    {
      sim::ServerState& state = Server->Sim().State();
      std::lock_guard lock(state.Mutex);
      road.Plant(*state.Db.FindProject("HOME"));
    }
    Sent();
    ExpectFailure<EQaldoUnitParameterFormatError>(road.Read, road.Refusal);
    road.Check();
    for (const std::string& line : Sent()) {
      EXPECT_EQ(line.find("300"), std::string::npos) << line;
      EXPECT_EQ(line.find("256"), std::string::npos) << line;
      EXPECT_EQ(line.rfind("DBAdd", 0), std::string::npos) << line;
    }
  }
}

// A group level the gateway answers as text that is no number is refused by name, not taken as
// a level nobody knows.
TEST_F(NetworkAgentTest, AGroupLevelThatIsNoNumberIsRefusedByName) {
  TZarnGroup* kitchen = Main->Applications->Find(56)->Groups->GroupAt(0);
  const std::string get = "get !" + kitchen->GetOIDText() + " level";
  for (const std::string level : {"abc", "1.5"}) {
    SCOPED_TRACE(level);
    kitchen->GetCurrentLevel()->SetValue(120);
    Server->Fault(Answer(get, "300 level=" + level));
    ExpectFailure<EQaldoUnitParameterFormatError>(
        [&] { kitchen->LoadWith({"GroupPhysicalLevel"}); },
        "level read as \"" + level + "\": no number the unit can hold");
    EXPECT_EQ(kitchen->GetCurrentLevel()->GetValue(), -1);
  }
}

TEST_F(NetworkAgentTest, TheNetworkIsReloadedFromTheDatabaseAndItsUnitsApplicationsRead) {
  Main->Units->CreateUnit()->SetAddress(99);
  Main->LoadWith({"XMLReload"});
  EXPECT_EQ(Sent(), (Lines{"project use HOME", "dbgetxml !20"}));
  ASSERT_EQ(Main->Units->GetCount(), 2);
  EXPECT_EQ(Main->Units->FindByAddress(13)->ClassType(), TChecksumUnit::StaticClass());
  EXPECT_EQ(Main->Units->FindByAddress(12)->GetTagName(), "DIMMER");
  EXPECT_EQ(Main->GetTagName(), "Main");
  ASSERT_NE(Main->Applications->Find(56), nullptr);
  EXPECT_NE(Main->Applications->Find(56)->Groups->GetGroup(8, false), nullptr);

  TOwned<TZarnNetworkQaldoAgent> agent = AgentFor(Main);
  agent->ReadUnitApplications();
  EXPECT_EQ(Sent(), Lines{"get //HOME/254/p/* Application"});
  EXPECT_EQ(Main->Units->FindByAddress(12)->GetApplication()->GetNumber(), 56);
  EXPECT_EQ(Main->Units->FindByAddress(13)->GetApplication()->GetNumber(), 56);
}

// The database holds an application, a group, a level or a unit at a number no bus can have, or
// at text that is no number, or a label tag or a network's language entry whose language or
// flavour is none a label can have: the project's load and the network's reload leave that
// object out and refuse it by name, keep the rest of the network and write nothing.
TEST_F(NetworkAgentTest, AnApplicationGroupLevelOrUnitBeyondTheBusIsLeftOutOfTheReadAndRefused) {
  // Each road reads, then gives the network it read.
  TProject* again = nullptr;
  struct TRoad {
    std::string Name;
    std::function<void()> Read;
    std::function<TZarnNetwork*()> Network;
  };
  const std::vector<TRoad> roads{
      {"project load", [&] { LoadHomeAgain(again); },
       [&] {
         EXPECT_TRUE(again->NetworksLoaded);
         return again->Networks->FindByNumber(254);
       }},
      {"network reload", [this] { Main->LoadWith({"XMLReload"}); }, [this] { return Main; }},
  };
  const std::string noNumber = "no number the unit can hold";
  const std::string byte = "the unit holds a number from 0 to 255";
  // A label tag of group 8 and a language entry of the network, as another program stored them.
  std::string tagOid, entryOid;
  {
    sim::ServerState& state = Server->Sim().State();
    std::lock_guard lock(state.Mutex);
    sim::DbObject& tag =
        state.Db.AddObject(state.Db.AddObject(*state.Db.FindOid("42"), "TagsLbx"), "TagLbx");
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"LanguageID", "1"}, {"FlavourID", "1"}, {"TagType", "TEXT"}, {"TagValue", "Hall"}})
      tag.SetValue(name, value);
    tagOid = tag.Oid;
    sim::DbObject& entry =
        state.Db.AddObject(state.Db.AddObject(*state.Db.FindOid("20"), "Languages"), "Language");
    entry.SetValue("ID", "1");
    entry.SetValue("TagValue", "English");
    entryOid = entry.Oid;
  }
  const std::string noLanguage = "no language identifier";
  // A level's own number names it in every path, as its value is carried on the bus.
  const struct {
    std::string Kind, Field, Text, Holds;
    std::string Stored = {};  // the gateway's name of the field, where it is not Field
  } cases[] = {
      {"Application", "Address", "300", byte},
      {"Application", "Address", "256", byte},
      {"Application", "Address", "-1", byte},
      {"Application", "Address", "5x", noNumber},
      {"Group", "Address", "300", byte},
      {"Group", "Address", "256", byte},
      {"Group", "Address", "-1", byte},
      {"Group", "Address", "abc", noNumber},
      {"Level", "Value", "300", byte},
      {"Level", "Value", "-1", byte},
      {"Level", "Address", "300", byte},
      {"Level", "Address", "5x", noNumber},
      {"Level", "Value", "5x", noNumber},
      {"Unit", "Address", "300", byte},
      {"Unit", "Address", "-1", byte},
      {"Unit", "Address", "1.5", noNumber},
      {"Label", "Language", "5x", noLanguage, "LanguageID"},
      {"Label", "Flavour", "7", "a flavour is a number from 1 to 4", "FlavourID"},
      {"Label", "Flavour", "x", "no flavour number", "FlavourID"},
      {"Network Language", "ID", "abc", noLanguage},
      {"Network Language", "ID", "300", "a language identifier is a number from 0 to 255"}};
  for (const auto& c : cases) {
    const std::string& kind = c.Kind;
    const std::string& field = c.Field;
    const std::string& stored = c.Stored.empty() ? c.Field : c.Stored;
    const std::string& text = c.Text;
    sim::DbObject* moved = nullptr;
    std::string was;
    auto setAddress = [&](const std::string& value) {
      sim::ServerState& state = Server->Sim().State();
      std::lock_guard lock(state.Mutex);
      if (!moved) {
        for (auto& network : state.Db.FindProject("HOME")->ProjectObject()->Children)
          if (network->Address() == 254) moved = network->ChildByAddress(56, false);
        if (kind == "Unit")
          for (auto& network : state.Db.FindProject("HOME")->ProjectObject()->Children)
            if (network->Address() == 254) moved = network->ChildByAddress(13, true);
        if (moved && kind == "Group") moved = moved->ChildByAddress(8, false);
        if (moved && kind == "Level") moved = moved->ChildByAddress(7, false);
        if (moved && kind == "Level") moved = moved->ChildByAddress(3, false);
        if (kind == "Label") moved = state.Db.FindOid(tagOid);
        if (kind == "Network Language") moved = state.Db.FindOid(entryOid);
        if (moved) was = *moved->Value(stored);
      }
      if (moved) moved->SetValue(stored, value);
    };
    setAddress(text);
    ASSERT_NE(moved, nullptr);
    for (const TRoad& road : roads) {
      SCOPED_TRACE(road.Name + ", " + kind + " " + text);
      Sent();
      ExpectFailure<EQaldoUnitParameterFormatError>(
          road.Read, kind + " " + field + " read as \"" + text + "\": " + c.Holds);
      TZarnNetwork* network = road.Network();
      ASSERT_NE(network, nullptr);
      EXPECT_NE(network->Units->FindByAddress(12), nullptr);
      TZarnApplication* lighting = network->Applications->Find(56);
      for (int i = 0; i < network->Units->GetCount(); ++i) {
        const int32_t unit = network->Units->UnitAt(i)->GetAddress();
        EXPECT_TRUE(unit >= 0 && unit <= 255) << unit;
      }
      if (kind == "Unit") {
        EXPECT_EQ(network->Units->FindByAddress(13), nullptr);
        EXPECT_NE(lighting, nullptr);
      } else if (kind == "Application") {
        EXPECT_EQ(lighting, nullptr);
      } else if (kind == "Label") {
        TZarnGroup* hall = lighting ? lighting->Groups->GetGroup(8, false) : nullptr;
        ASSERT_NE(hall, nullptr);
        EXPECT_EQ(hall->TagsLbx->GetCount(), 0);
      } else if (kind == "Network Language") {
        // The folder that holds the entries reads as an entry of its own: only ours is looked
        // for.
        for (int i = 0; i < network->Languages->GetCount(); ++i)
          EXPECT_NE(network->Languages->ItemAt(i)->GetOIDText(), entryOid);
        EXPECT_NE(lighting, nullptr);
      } else if (TZarnGroup* kitchen = lighting ? lighting->Groups->GetGroup(7, false) : nullptr;
                 kind == "Level") {
        ASSERT_NE(kitchen, nullptr);
        EXPECT_EQ(kitchen->Levels->GetCount(), 0);
      } else if (lighting) {
        EXPECT_EQ(lighting->Groups->GetGroup(8, false), nullptr);
        EXPECT_GT(lighting->Groups->GetCount(), 0);
      } else {
        ADD_FAILURE() << "the application of the group was left out";
      }
      for (int i = 0; i < network->Applications->GetCount(); ++i) {
        TZarnApplication* application = network->Applications->ApplicationAt(i);
        EXPECT_TRUE(application->GetAddress() >= 0 && application->GetAddress() <= 255);
        for (int g = 0; g < application->Groups->GetCount(); ++g) {
          TZarnGroup* group = application->Groups->GroupAt(g);
          EXPECT_TRUE(group->GetAddress() >= 0 && group->GetAddress() <= 255)
              << group->GetAddress();
          for (int l = 0; l < group->Levels->GetCount(); ++l) {
            TLevel* level = group->Levels->LevelAt(l);
            EXPECT_TRUE(level->GetValue() >= 0 && level->GetValue() <= 255) << level->GetValue();
            EXPECT_TRUE(level->GetAddress() >= 0 && level->GetAddress() <= 255)
                << level->GetQualifiedAddress();
          }
        }
      }
      ExpectNothingWritten();
    }
    setAddress(was);
  }
}

// A network the database numbers beyond the bus, by its number or by its address, is left out
// of the project's load whole and refused by that value's name; the other networks are read.
// Its own reload refuses it the same way and leaves the network as it was, taking nothing of
// what it read: neither the name the database gave it meanwhile nor its units and applications
// go, and the units found on the bus stay the bus's. Nothing is written.
TEST_F(NetworkAgentTest, ANetworkNumberedBeyondTheBusIsLeftOutOfTheProjectsLoad) {
  TProject* again = nullptr;
  const std::string mainName = Main->GetTagName();
  int units = 0, applications = 0;
  // The units a scan found on the bus.
  LoadTreeAfterAScan();
  std::vector<TZarnUnit*> found;
  struct TRoad {
    std::string Name;
    std::function<void()> Read;
    std::function<void()> Check;
  };
  const std::vector<TRoad> roads{
      {"project load", [&] { LoadHomeAgain(again); },
       [&] {
         EXPECT_TRUE(again->NetworksLoaded);
         EXPECT_NE(again->Networks->FindByNumber(253), nullptr);
         for (int i = 0; i < again->Networks->GetCount(); ++i) {
           const int32_t read = again->Networks->NetworkAt(i)->GetNetworkNumber();
           EXPECT_TRUE(read >= 0 && read <= 255) << read;
           EXPECT_NE(again->Networks->NetworkAt(i)->GetTagName(), "Renamed Elsewhere");
         }
       }},
      {"network reload",
       [&] {
         units = Main->Units->GetCount();
         applications = Main->Applications->GetCount();
         found.clear();
         for (int i = 0; i < Main->PhysicalUnits->GetCount(); ++i)
           found.push_back(Main->PhysicalUnits->UnitAt(i));
         Main->LoadWith({"XMLReload"});
       },
       [&] {
         EXPECT_EQ(Main->GetNetworkNumber(), 254);
         EXPECT_EQ(Main->GetQualifiedAddress(), "254");
         EXPECT_EQ(Main->GetTagName(), mainName);
         EXPECT_GT(units, 0);
         EXPECT_GT(applications, 0);
         EXPECT_EQ(Main->Units->GetCount(), units);
         EXPECT_EQ(Main->Applications->GetCount(), applications);
         // The units found on the bus are the same objects, still the bus's: none is taken
         // for a database unit that a save would add.
         ASSERT_FALSE(found.empty());
         ASSERT_EQ(Main->PhysicalUnits->GetCount(), static_cast<int>(found.size()));
         for (size_t i = 0; i < found.size(); ++i) {
           EXPECT_EQ(Main->PhysicalUnits->UnitAt(static_cast<int>(i)), found[i]);
           EXPECT_TRUE(Main->PhysicalUnits->UnitAt(static_cast<int>(i))->Physical);
         }
       }},
  };
  // The number and the address the database gives the network, and the refusal.
  const struct {
    std::string Number, Address, Told;
  } numbers[] = {
      {"300", "254", "Network Number read as \"300\": a network is numbered from 0 to 255"},
      {"-1", "254", "Network Number read as \"-1\": a network is numbered from 0 to 255"},
      {"abc", "254", "Network Number read as \"abc\": no network number"},
      {"254", "abc", "Network Address read as \"abc\": no network number"},
      {"254", "300", "Network Address read as \"300\": a network is numbered from 0 to 255"},
  };
  // The gateway may send the number before the address or after it.
  for (const TRoad& road : roads)
    for (const auto& [number, address, told] : numbers)
      for (const bool numberFirst : {false, true}) {
        SCOPED_TRACE(road.Name + ", " + number + " at " + address +
                     (numberFirst ? ", number first" : ""));
        {
          sim::ServerState& state = Server->Sim().State();
          std::lock_guard lock(state.Mutex);
          for (auto& network : state.Db.FindProject("HOME")->ProjectObject()->Children)
            if (network->Oid == "20") {
              network->SetValue("NetworkNumber", number);
              network->SetValue("Address", address);
              network->SetValue("TagName", "Renamed Elsewhere");
              auto& values = network->Values;
              const auto at = std::find_if(values.begin(), values.end(), [](const auto& value) {
                return value.first == "NetworkNumber";
              });
              const auto address =
                  std::find_if(values.begin(), values.end(),
                               [](const auto& value) { return value.first == "Address"; });
              ASSERT_TRUE(at != values.end() && address != values.end());
              if ((at < address) != numberFirst) std::iter_swap(at, address);
            }
        }
        Sent();
        ExpectFailure<EQaldoUnitParameterFormatError>(road.Read, told);
        road.Check();
        ExpectNothingWritten();
      }
}

// Another program's object read back into the model (where an add met theirs, or an object
// made on demand that the gateway holds already) is read as the project's load reads it: what
// of it no bus can name is left out and refused by name, the rest stands, and no reader of the
// model meets a number that did not pass. Nothing is written.
TEST_F(NetworkAgentTest, AnotherProgramsObjectReadBackHoldsOnlyWhatTheBusCanName) {
  auto lighting = [this] { return Main->Applications->Find(56); };
  auto kitchen = [&] { return lighting() ? lighting()->Groups->GetGroup(7, false) : nullptr; };
  // The object taken out of the model's list, as if this program had never read it.
  auto forget = [](TKelCollection* list, TQaldoObject* object) {
    ASSERT_NE(object, nullptr);
    list->Delete(list->IndexOf(object));
  };
  struct TRoad {
    std::string Name;
    std::string Oid, Field, Text;  // what the other program's object holds on the gateway
    std::function<void()> Read;
    std::string Refusal;
    std::function<void()> Check;
  };
  const std::string noNumber = "no number the unit can hold";
  const std::string byte = "the unit holds a number from 0 to 255";
  auto readLighting = [&] {
    forget(Main->Applications, lighting());
    ReadServerObjectAt(Main, Main->GetObjectPath(), "Application", 56);
  };
  auto kitchenWithoutLevels = [&] {
    ASSERT_NE(kitchen(), nullptr);
    EXPECT_EQ(kitchen()->Levels->GetCount(), 0);
  };
  const std::vector<TRoad> roads{
      {"an application read back, one of its groups beyond the bus", "42", "Address", "abc",
       readLighting, "Group Address read as \"abc\": " + noNumber,
       [&] {
         ASSERT_NE(kitchen(), nullptr);
         EXPECT_EQ(lighting()->Groups->GetCount(), 1);
       }},
      {"an application read back, a level of its group as text", "41", "Value", "5x", readLighting,
       "Level Value read as \"5x\": " + noNumber, kitchenWithoutLevels},
      {"a group read back, its level beyond the bus", "41", "Value", "300",
       [&] {
         forget(lighting()->Groups, kitchen());
         ReadServerObjectAt(lighting(), lighting()->GetObjectPath(), "Group", 7);
       },
       "Level Value read as \"300\": " + byte, kitchenWithoutLevels},
      {"a level read back as text", "41", "Value", "5x",
       [&] {
         forget(kitchen()->Levels, kitchen()->Levels->LevelAt(0));
         ReadServerObjectAt(kitchen(), kitchen()->GetObjectPath(), "Level", 3);
       },
       "Level Value read as \"5x\": " + noNumber,
       [&] { EXPECT_EQ(kitchen()->Levels->GetCount(), 0); }},
      {"a network read back, its number as text", "25", "NetworkNumber", "abc",
       [&] {
         forget(Home->Networks, Home->Networks->FindByNumber(253));
         ReadServerObjectAt(Home, Home->GetObjectPath(), "Network", 253);
       },
       "Network Number read as \"abc\": no network number",
       [&] { EXPECT_EQ(Home->Networks->GetCount(), 1); }},
      {"an application made on demand that the gateway holds, a group beyond the bus", "42",
       "Address", "300",
       [&] {
         forget(Main->Applications, lighting());
         Main->GetApplication(56);
       },
       "Group Address read as \"300\": " + byte,
       [&] {
         ASSERT_NE(kitchen(), nullptr);
         EXPECT_FALSE(lighting()->HasPlaceholderOid());
         EXPECT_EQ(lighting()->Groups->GetCount(), 1);
       }},
  };
  for (const TRoad& road : roads) {
    SCOPED_TRACE(road.Name);
    std::string was;
    auto set = [&](const std::string& text) {
      sim::ServerState& state = Server->Sim().State();
      std::lock_guard lock(state.Mutex);
      sim::DbObject* object = state.Db.FindOid(road.Oid);
      ASSERT_NE(object, nullptr);
      if (was.empty()) was = *object->Value(road.Field);
      object->SetValue(road.Field, text);
    };
    // Each road on the network as the gateway holds it.
    Main->LoadWith({"XMLReload"});
    set(road.Text);
    Sent();
    ExpectFailure<EQaldoUnitParameterFormatError>(road.Read, road.Refusal);
    road.Check();
    for (int n = 0; n < Home->Networks->GetCount(); ++n) {
      TZarnNetwork* network = Home->Networks->NetworkAt(n);
      EXPECT_NO_THROW(EXPECT_LE(network->GetNetworkNumber(), 255));
      for (int i = 0; i < network->Applications->GetCount(); ++i) {
        TZarnGroupManager* groups = network->Applications->ApplicationAt(i)->Groups;
        for (int g = 0; g < groups->GetCount(); ++g) {
          TZarnGroup* group = groups->GroupAt(g);
          EXPECT_NO_THROW(EXPECT_LE(group->GetAddress(), 255));
          for (int l = 0; l < group->Levels->GetCount(); ++l)
            EXPECT_NO_THROW(EXPECT_LE(group->Levels->LevelAt(l)->GetValue(), 255));
        }
      }
    }
    ExpectNothingWritten();
    set(was);
  }
}

TEST_F(NetworkAgentTest, ANewNetworkTakesTheHighestFreeNumberAndIsCreatedOnTheServer) {
  TZarnNetwork* pool = Home->Networks->CreateNetwork(0);
  pool->TagName->SetAsString("Pool");
  pool->SaveWith({"GenerateAddress"});
  ASSERT_EQ(pool->GetNetworkNumber(), 252);
  const std::string oid = pool->GetOIDText();
  const Lines sent = Sent();
  EXPECT_EQ(sent.front(), "net list");
  EXPECT_THAT(sent, Contains("dbset !" + oid + "/NetworkNumber 252"));
  EXPECT_THAT(sent, Contains("DBAdd !" + oid + " Interface"));
  EXPECT_THAT(sent, Contains("net save db"));
  EXPECT_EQ(ServerValue("!" + oid + "/TagName"), "Pool");
  EXPECT_EQ(ServerValue("!" + oid + "/Address"), "252");
  // A number given is kept without asking the server.
  TZarnNetwork* seven = Home->Networks->CreateNetwork(7);
  AgentFor(seven)->GenerateAddress();
  EXPECT_EQ(seven->GetAddress(), 7);
  EXPECT_TRUE(Sent().empty());

  // The gateway never told the new network's run: the delete asks it first, so that a take-back
  // would run it again only where it ran.
  pool->Delete();
  EXPECT_EQ(Sent(), (Lines{"get //HOME/!" + oid + " InterfaceState",
                           "get //HOME/!" + oid + " State", "project use HOME", "net close !" + oid,
                           "net delete 252", "DBDelete !" + oid, "project save HOME"}));
  EXPECT_EQ(ServerValue("!" + oid + "/TagName"), "");
}

// Programs that expand one network each make its standard applications and their "<Unused>"
// groups. The gateway ends with one object at each address, whichever program came first
// and whether the last one read the network before or after another made them (the read
// meets nothing: its add is refused and it takes that back); a program that reads the network
// afterwards lists as many applications as its heading counts.
TEST_F(NetworkAgentTest, ProgramsOnOneGatewayMakeEachStandardApplicationOnce) {
  // Applications of network 254 by address, and the groups of each by address, as the
  // gateway's database holds them.
  auto onServer = [&] {
    std::map<std::string, std::map<std::string, int>> held;
    sim::ServerState& state = Server->Sim().State();
    std::lock_guard lock(state.Mutex);
    for (auto& application : state.Db.FindOid("20")->Children) {
      if (application->Kind != "Application") continue;
      const std::string* address = application->Value("Address");
      auto& groups = held[address ? *address : "none"];
      ++groups["count"];
      for (auto& group : application->Children)
        if (const std::string* at = group->Value("Address"); group->Kind == "Group")
          ++groups[at ? *at : "none"];
    }
    return held;
  };
  const std::vector<int32_t> standard = {56, 136, 202, 203, 224, 255};
  for (const int programs : {2, 3}) {
    for (const bool raced : {false, true}) {
      SCOPED_TRACE(std::to_string(programs) +
                   (raced ? " programs, the last one raced" : " programs, one after the other"));
      Server->Restart();
      std::vector<TOwned<TQaldoWorkSpace>> spaces;
      std::vector<TZarnNetwork*> networks;
      // Every program reads the network before any of them makes anything.
      for (int i = 0; i < programs; ++i) {
        spaces.push_back(Connect());
        networks.push_back(LoadHome(spaces.back().get())->Networks->FindByNumber(254));
      }
      for (int i = 0; i < programs; ++i) {
        if (raced && i == programs - 1)
          Server->Fault(Answer("dbgetxml", "401 Bad object or device ID: Element 136 not found."));
        networks[i]->CreateStandardApplications();
        for (int32_t number : standard) {
          TZarnApplication* application = networks[i]->Applications->Find(number);
          ASSERT_NE(application, nullptr) << number;
          EXPECT_FALSE(application->HasPlaceholderOid()) << number;
          ASSERT_NE(application->Groups->GetGroup(255, false), nullptr) << number;
          EXPECT_EQ(application->GetOIDText(),
                    networks[0]->Applications->Find(number)->GetOIDText())
              << number;
        }
      }
      const auto held = onServer();
      EXPECT_EQ(held.size(), standard.size());
      for (int32_t number : standard) {
        SCOPED_TRACE(number);
        ASSERT_EQ(held.count(std::to_string(number)), 1u);
        const auto& groups = held.at(std::to_string(number));
        EXPECT_EQ(groups.at("count"), 1);
        EXPECT_EQ(groups.at("255"), 1);
        EXPECT_EQ(groups.count("none"), 0u);
      }
      // A program that comes later lists a row for each application its heading counts.
      TOwned<TQaldoWorkSpace> later = Connect();
      TZarnNetwork* theirs = LoadHome(later.get())->Networks->FindByNumber(254);
      int rows = 0;
      for (int i = 0; i < theirs->Applications->GetCount(); ++i)
        if (theirs->Applications->ApplicationAt(i)->GetNumber() != UnusedApplicationNumber) ++rows;
      EXPECT_EQ(theirs->Applications->CountWithoutUnused(), rows);
      EXPECT_EQ(rows, static_cast<int>(standard.size()) - 1);
    }
  }
}

// Another program on the gateway made the unit or level first, at the address this program
// makes its own at, or the gateway is gone at the add: what this program made leaves its model
// again, the model holds the other program's object, and the gateway holds that one alone,
// with no half of ours beside it (an object without its address).
TEST_F(NetworkAgentTest, AnAddTheGatewayRefusesLeavesNoHalfOfItAnywhere) {
  // The objects the gateway holds below the parent, by their address ("none": without one).
  auto onServer = [&](const std::string& parent, const std::string& kind) {
    std::map<std::string, int> held;
    sim::ServerState& state = Server->Sim().State();
    std::lock_guard lock(state.Mutex);
    for (auto& child : state.Db.FindOid(parent)->Children)
      if (child->Kind == kind) {
        const std::string* address = child->Value("Address");
        ++held[address ? *address : "none"];
      }
    return held;
  };
  auto addUnit = [](TZarnNetwork* network, int32_t address) {
    TZarnUnit* unit = network->Units->CreateUnit();
    unit->SetUnitType("DIM4");
    unit->SetFirmwareVersion("2.1");
    unit->SetAddress(address);
    unit->TagName->SetAsString("PORCH");
    SaveNewOrTakeOut(unit, {"UnitCreate", "Database"});
  };
  auto levelsOf = [](TZarnNetwork* network) {
    return network->Applications->Find(56)->Groups->GetGroup(7, false)->Levels;
  };
  struct TRoad {
    const char* Name;
    std::string Parent;  // the OID of the gateway's parent object
    const char* Kind;
    std::function<void(TZarnNetwork*, int32_t)> Add;
    std::function<bool(TZarnNetwork*, int32_t)> Holds;
  };
  const std::vector<TRoad> roads = {
      {"a unit added", "20", "Unit", addUnit,
       [](TZarnNetwork* network, int32_t address) {
         return network->Units->FindByAddress(address) != nullptr;
       }},
      {"a level made on demand", "40", "Level",
       [&](TZarnNetwork* network, int32_t value) {
         levelsOf(network)->GetLevel(value, true, false);
       },
       [&](TZarnNetwork* network, int32_t value) {
         return levelsOf(network)->GetLevel(value, false, false) != nullptr;
       }},
  };
  int32_t address = 30;
  for (const TRoad& road : roads) {
    for (const bool gone : {false, true}) {
      SCOPED_TRACE(std::string(road.Name) + (gone ? ", the gateway gone" : ", another program's"));
      ++address;
      const std::string at = std::to_string(address);
      if (gone) {
        Server->Fault("disconnect for DBAdd times 1");
      } else {
        // The other program read the network as this one did, and adds first.
        Other = Connect();
        road.Add(LoadHome(Other.get())->Networks->FindByNumber(254), address);
      }
      const int before = onServer(road.Parent, road.Kind)[at];
      EXPECT_ANY_THROW(road.Add(Main, address));
      // Ours is gone; where another program's object took the address, the model shows that
      // one.
      EXPECT_EQ(road.Holds(Main, address), !gone);
      if (gone) {
        WaitUntilLost(Ws->Communicator);
        ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
      }
      const auto held = onServer(road.Parent, road.Kind);
      EXPECT_EQ(held.count("none"), 0u);
      EXPECT_EQ(held.count(at) ? held.at(at) : 0, before);
      // A program that comes later finds what the gateway holds and nothing more.
      TOwned<TQaldoWorkSpace> later = Connect();
      EXPECT_EQ(road.Holds(LoadHome(later.get())->Networks->FindByNumber(254), address), !gone);
    }
  }
}

TEST_F(NetworkAgentTest, LocksAreCancelledAndTheCalculatorAdvises) {
  Unit(12)->LoadWith({"ProgrammingLock"});
  Sent();
  Main->LoadWith({"CancelLock"});
  EXPECT_EQ(Sent(), (Lines{"project use HOME", "pp cancel_lock /db/!20", "pp cancel_lock !20"}));
  EXPECT_FALSE(Main->LiveLock.Held);
  EXPECT_EQ(Main->LiveLock.UseCount, 0);
  // The server dropped the session with the lock: a new one is taken afresh.
  Unit(12)->LiveSessionName.clear();
  Unit(12)->LoadWith({"ProgrammingLock"});
  EXPECT_THAT(Sent(), Contains("pp lock TheLock_Net254 !20"));
  // With the connection gone the project cannot be made active: the locks are let go all the
  // same, and nothing is raised.
  Ws->Communicator->Disconnect();
  EXPECT_NO_THROW(Main->LoadWith({"CancelLock"}));
  EXPECT_FALSE(Main->LiveLock.Held);
  EXPECT_EQ(Main->LiveLock.UseCount, 0);
  ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);

  Main->LoadWith({"CalculatorTest"});
  TCalculatorResults* results = Main->GetCalculatorResults();
  EXPECT_EQ(results->UnitsCalculated->GetValue(), 3);
  EXPECT_EQ(results->CurrentConsumption->GetValue(), 75);
  EXPECT_EQ(Trim(results->ResultString->GetAsString()), "OK");
  EXPECT_FALSE(Main->UnitsChanged);

  struct Row {
    int32_t Supply, Consumption;
    double Impedance;
    std::string Advice;
  };
  for (const Row& row : {Row{400, 900, 1200, "3 power supplies required 1 burden required"},
                         Row{900, 400, 500, ""}, Row{400, 600, 1000, "2 power supplies required"}})
    EXPECT_EQ(CalculatorAdvice(row.Supply, row.Consumption, row.Impedance), row.Advice);
}

TEST(NetworkXmlConversion, ItemsAreWrappedAndTheNetworkCutOut) {
  for (const TConversionCase& row : std::vector<TConversionCase>{
           {"applications, groups and levels wrapped",
            "<Network><OID>20</OID><Application><Group><Level "
            "Value=\"3\"></Level></Group></Application></Network>",
            "<Network><OID>20</OID><Applications><Application><Groups><Group><Levels><Level "
            "Value=\"3\"></Level>"
            "</Levels></Group></Groups></Application></Applications></Network>"},
           {"language OIDs dropped, any case",
            "<network><languages><oid>77</oid><ID>1</ID></languages></network>",
            "<network><Languages><ID>1</ID></languages></network>"},
           {"program blocks closed before the catalogue number",
            "<Network><Unit><ProgramBlock a=\"1\"/><ProgramBlock "
            "a=\"2\"/><CatalogNumber>5</CatalogNumber></Unit>"
            "</Network>",
            "<Network><Units><Unit><ProgramBlocks><ProgramBlock "
            "a=\"1\"/></ProgramBlocks><ProgramBlocks>"
            "<ProgramBlock "
            "a=\"2\"/></ProgramBlocks><CatalogNumber>5</CatalogNumber></Unit></Units></Network>"},
           {"text around the network and unprintable characters dropped",
            "junk <Network><TagName>a\tb\xc3\xa9</TagName></Network> tail",
            "<Network><TagName>ab</TagName></Network>"},
       }) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(ConvertNetworkXML(row.Reply), row.Expected);
  }
}

}  // namespace
