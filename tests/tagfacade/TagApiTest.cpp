// The tag API against the simulator: the connection and its host, projects and networks by
// name and address, the distinct applications of a project, groups and levels, and what the
// API makes in the server's tag database.
#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TagTestSupport.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Exception.h"
#include "keshgui/QtMessagePump.h"
#include "platform/Messages.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "sim/Commands.h"
#include "sim/Database.h"
#include "sim/Server.h"
#include "tagfacade/TagApi.h"

using namespace ttest;

namespace {

std::string ProjectName(int index) {
  std::string buffer;
  TagProjectName(index, buffer);
  return buffer;
}

std::string LocalNetwork(const std::string& project) {
  std::string buffer;
  TagLocalNetworkName(project, buffer);
  return buffer;
}

std::string GroupName(const std::string& network, const std::string& application, int index) {
  std::string buffer;
  TagGroupName("HOME", network, application, index, buffer);
  return buffer;
}

std::string FreeGroup(const std::string& network, const std::string& application) {
  std::string buffer;
  TagFreeGroupAddress("HOME", network, application, buffer);
  return buffer;
}

}  // namespace

TEST_F(TagApiTest, ProjectsAreListedFoundAndSelectedByName) {
  ASSERT_EQ(TagProjectCount(), 3);
  EXPECT_EQ(ProjectName(0), "HOME    ");
  EXPECT_EQ(ProjectName(2), "TWELVE_CHARS");
  EXPECT_THROW(ProjectName(3), EListError);
  EXPECT_TRUE(TagProjectExists("  home "));
  EXPECT_FALSE(TagProjectExists("GARDEN"));

  EXPECT_TRUE(TagSelectProject(" Home"));
  EXPECT_EQ(Sent(), (std::vector<std::string>{"project load HOME", "project use HOME",
                                              "dbgetxml //HOME/Installation/Project"}));
  EXPECT_EQ(TagNetworkCount("HOME"), 2);
  std::string name;
  TagNetworkName("HOME", 1, name);
  EXPECT_EQ(name, Padded("Main"));
  EXPECT_EQ(LocalNetwork("home"), Padded("Main"));
  EXPECT_TRUE(TagNetworkNameExists("HOME", " MAIN "));
  EXPECT_FALSE(TagNetworkNameExists("HOME", "Garden"));
  EXPECT_TRUE(TagNetworkAddressExists("HOME", "fe"));
  EXPECT_TRUE(TagNetworkAddressExists("HOME", " FE "));
  EXPECT_FALSE(TagNetworkAddressExists("HOME", "01"));
  EXPECT_THROW(TagNetworkAddressExists("HOME", "xyz"), EConvertError);
  std::string address = "untouched";
  TagNetworkAddress("HOME", "upstairs", address);
  EXPECT_EQ(address, Padded("FD"));
  EXPECT_EQ(Raised([&] { TagNetworkAddress("HOME", " garden ", address); }),
            "Network \"GARDEN\" does not exist");
  EXPECT_EQ(Raised([] { TagNetworkCount(" nowhere"); }), "Project \"NOWHERE\" does not exist");
  EXPECT_EQ(Raised([] { TagNetworkNameExists("nowhere", "Main"); }),
            "Project \"NOWHERE\" does not exist");

  // Every network a bridge: no local network.
  TagSelectProject("BRIDGED");
  EXPECT_EQ(LocalNetwork("BRIDGED"), Padded(""));

  // A new name makes a project in the workspace only.
  Sent();
  EXPECT_TRUE(TagSelectProject("Garden"));
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(TagProjectCount(), 4);
  EXPECT_EQ(ProjectName(3), "Garden  ");
  EXPECT_EQ(TagNetworkCount("GARDEN"), 0);

  TProject* home = FindProjectByName("home");
  EXPECT_FALSE(LoadProjectNetworks(home));
  EXPECT_FALSE(LoadProjectNetworks(nullptr));
}

// What the database numbers beyond the bus, or writes as no number at all (a label's language
// or flavour, a network's language entry among them), is left out of the project's load:
// selecting the project reads the rest and goes on, as its load for a project's networks does.
TEST_F(TagApiTest, SelectingAProjectLeavesOutWhatNoBusCanHold) {
  const struct {
    std::string Name;
    long Network;
    std::vector<long> Below;  // application, group, level
    std::string Field, Text;
    int Networks;
    std::vector<std::string> Made = {};  // a folder and its item made below, which holds Field
  } cases[] = {{"application", 253, {136}, "Address", "300", 2},
               {"group", 254, {56, 3}, "Address", "300", 2},
               {"application as text", 254, {56}, "Address", "5x", 2},
               {"level address", 254, {56, 1, 3}, "Address", "5x", 2},
               {"level value", 254, {56, 1, 3}, "Value", "5x", 2},
               {"network number", 253, {}, "NetworkNumber", "abc", 1},
               {"label language", 254, {56, 1}, "LanguageID", "5x", 2, {"TagsLbx", "TagLbx"}},
               {"label flavour", 254, {56, 1}, "FlavourID", "x", 2, {"TagsLbx", "TagLbx"}},
               {"network language", 254, {}, "ID", "abc", 2, {"Languages", "Language"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    sim::DbObject* moved = nullptr;
    std::string was;
    auto set = [&](const std::string& text) {
      sim::ServerState& state = Server->Sim().State();
      std::lock_guard lock(state.Mutex);
      if (!moved) {
        for (auto& network : state.Db.FindProject("HOME")->ProjectObject()->Children)
          if (network->Address() == c.Network) moved = network.get();
        for (long address : c.Below)
          if (moved) moved = moved->ChildByAddress(address, false);
        if (!moved) return;
        if (!c.Made.empty()) {
          moved = &state.Db.AddObject(state.Db.AddObject(*moved, c.Made[0]), c.Made[1]);
          moved->SetValue(c.Field, "1");
        }
        was = *moved->Value(c.Field);
      }
      moved->SetValue(c.Field, text);
    };
    set(c.Text);
    ASSERT_NE(moved, nullptr);
    // Networks read once are not read again: each row reads the project anew.
    FindProjectByName("HOME")->NetworksLoaded = false;
    bool selected = false;
    EXPECT_NO_THROW(selected = TagSelectProject("HOME"));
    EXPECT_TRUE(selected);
    EXPECT_EQ(TagNetworkCount("HOME"), c.Networks);
    set(was);
  }
}

TEST_F(TagApiTest, TheHostDecidesWhetherTheWorkspaceStays) {
  TQaldoWorkSpace* connected = GatewayWorkspace();
  TagSetHost("127.0.0.1");
  EXPECT_EQ(GatewayWorkspace(), connected);
  EXPECT_TRUE(TagIsConnected());

  // Another name of this machine: a new workspace, connected again.
  TagSetHost("localhost");
  EXPECT_TRUE(TagIsConnected());
  EXPECT_EQ(GatewayWorkspace()->Communicator->Host, "localhost");
  EXPECT_EQ(TagProjectCount(), 3);

  // No server answers there and none can be started: connecting fails quietly.
  SetGatewayPort(qtest::FreePort());
  TagSetHost("127.0.0.2");
  EXPECT_TRUE(HasGatewayWorkspace());
  EXPECT_FALSE(TagIsConnected());
  EXPECT_EQ(Raised([] { TagProjectCount(); }), "No Connection to Qaldo present");
  EXPECT_EQ(Raised([] { TagProjectExists("HOME"); }), "No Connection to Qaldo present");

  // Unconnected, another host gives another unconnected workspace.
  TagSetHost("127.0.0.3");
  ASSERT_TRUE(HasGatewayWorkspace());
  EXPECT_EQ(GatewayWorkspace()->Communicator->Host, "127.0.0.3");
  EXPECT_FALSE(TagIsConnected());

  TagDisconnect();
  EXPECT_FALSE(HasGatewayWorkspace());
  EXPECT_FALSE(TagIsConnected());
  TagSetHost("127.0.0.1");
  EXPECT_FALSE(HasGatewayWorkspace());
  EXPECT_EQ(GetGatewayHost(), "127.0.0.1");
}

TEST_F(TagApiTest, ApplicationsOfAProjectAreItsDistinctNumbers) {
  TagSelectProject("HOME");
  ASSERT_EQ(TagApplicationCount("HOME"), 2);
  std::string name;
  // Application 56 carries the name of the first network that has it.
  TagApplicationName("HOME", 0, name);
  EXPECT_EQ(name, Padded("Lights Up"));
  TagApplicationName("HOME", 1, name);
  EXPECT_EQ(name, Padded("Heating"));
  EXPECT_THROW(TagApplicationName("HOME", 2, name), EListError);
  std::string address = "as it was";
  TagApplicationAddress("HOME", "lighting", address);
  EXPECT_EQ(address, "as it was");
  TagApplicationAddress("HOME", " heating ", address);
  EXPECT_EQ(address, Padded("88"));
  EXPECT_TRUE(TagApplicationAddressExists("HOME", "38"));
  EXPECT_FALSE(TagApplicationAddressExists("HOME", "CA"));
  EXPECT_TRUE(TagApplicationNameExists("HOME", "LIGHTS UP"));
  EXPECT_EQ(ApplicationNameByAddress("HOME", "88"), "Heating");
  EXPECT_EQ(ApplicationNameByAddress("HOME", "CA"), "Application 202");

  // Made in every network, each with its group 255, and kept by the server.
  Sent();
  TagCreateApplication("HOME", "ca", "  Trigger ");
  EXPECT_FALSE(Sent().empty());
  EXPECT_EQ(Raised([] { TagCreateApplication("HOME", "CA", "Again"); }),
            "Cannot create an Application at address \"202\", as an application already exists at "
            "that address");
  Reconnect();
  EXPECT_EQ(TagApplicationCount("HOME"), 3);
  for (const char* network : {"Upstairs", "Main"}) {
    EXPECT_EQ(TagGroupCount("HOME", network, "CA"), 1) << network;
    EXPECT_EQ(GroupName(network, "CA", 0), Padded("<Unused>")) << network;
  }
  EXPECT_TRUE(TagApplicationNameExists("HOME", "trigger"));
}

TEST_F(TagApiTest, GroupsAreFoundMadeAndRenamedInTheApplicationOfOneNetwork) {
  TagSelectProject("HOME");
  EXPECT_EQ(TagGroupCount("HOME", "Main", "38"), 4);
  EXPECT_EQ(TagGroupCount("HOME", "Main", "88"), 0);  // Main has no application 136
  EXPECT_EQ(GroupName("Main", "38", 1), Padded("Kitchen"));
  EXPECT_EQ(Raised([] { GroupName("Main", "88", 0); }), "group at index \"0\" does not exist");
  EXPECT_EQ(Raised([] { TagGroupNameExists("HOME", "Main", "88", "Hall"); }),
            "Auto create of application failed");
  EXPECT_EQ(Raised([] { TagGroupCount("HOME", "Cellar", "38"); }),
            "Network \"CELLAR\" does not exist");
  std::string address;
  TagGroupAddress("HOME", "Main", "38", " porch", address);
  EXPECT_EQ(address, Padded("03"));
  EXPECT_EQ(Raised([&] { TagGroupAddress("HOME", "Main", "38", " Attic ", address); }),
            "Group \"Attic\" does not exist in application \"56\"");
  EXPECT_EQ(FreeGroup("Main", "38"), Padded("02"));

  EXPECT_EQ(Raised([] { TagCreateGroup("HOME", "Main", "38", "09", " kitchen "); }),
            "Group with the tag name \"kitchen\" already exists");
  EXPECT_EQ(Raised([] { TagCreateGroup("HOME", "Main", "38", "3", "Garage"); }),
            "Group with that address already exists");
  TagCreateGroup("HOME", "Main", "38", "2", " Garage ");
  TagRenameGroup("HOME", "Main", "38", "0", "hall");  // its own name is no conflict
  EXPECT_EQ(Raised([] { TagRenameGroup("HOME", "Main", "38", "0", "PORCH"); }),
            "Group with the tag name \"PORCH\" already exists");
  // A group that is missing is made first, then renamed.
  TagRenameGroup("HOME", "Main", "38", "10", "Study");

  // Asking about a group makes the application the network lacks, under the project's name.
  EXPECT_TRUE(TagGroupAddressExists("HOME", "Main", "88", "FF"));
  EXPECT_EQ(TagGroupCount("HOME", "Main", "88"), 1);
  EXPECT_EQ(FreeGroup("Main", "88"), Padded("00"));  // made with its group 255 only

  Reconnect();
  EXPECT_TRUE(TagGroupNameExists("HOME", "Main", "38", "garage"));
  EXPECT_EQ(GroupName("Main", "38", 0), Padded("hall"));
  TagGroupAddress("HOME", "Main", "38", "Study", address);
  EXPECT_EQ(address, Padded("10"));
  EXPECT_TRUE(TagApplicationNameExists("HOME", "Heating"));
  EXPECT_EQ(GroupName("Main", "88", 0), Padded("<Unused>"));
}

// A group or application the gateway holds without its address (an add cut before its address
// was written, this program's or another's) reads as 255 but stands at no number: the API finds
// nothing there, so a reference to 255 never names the half object.
TEST_F(TagApiTest, WhatTheGatewayHoldsWithoutItsAddressStandsAtNoNumber) {
  {
    std::lock_guard lock(Server->Sim().State().Mutex);
    sim::Database& db = Server->Sim().State().Db;
    sim::DbObject* upstairs = db.FindProject("HOME")->FindNetwork(253);
    sim::DbObject* lights = upstairs->ChildByAddress(56, false);
    ASSERT_NE(lights, nullptr);
    db.AddObject(*lights, "Group").SetValue("TagName", "<Unused>");
    db.AddObject(*upstairs, "Application").SetValue("TagName", "Half");
  }
  Reconnect();
  EXPECT_FALSE(TagGroupAddressExists("HOME", "Upstairs", "38", "FF"));
  EXPECT_EQ(Raised([] { TagGroupNameExists("HOME", "Upstairs", "FF", "Hall"); }),
            "Auto create of application failed");
}

// Every road of the API that adds or renames meets another program that made the object at
// the address first (its model read before), a refusal, or a gateway gone at that moment:
// the model keeps what the gateway holds, and the gateway holds nothing half made by the API
// (an object without its address, a second one at an address). An application the API makes
// on demand is the other program's one where that program made it first.
TEST_F(TagApiTest, WhatTheGatewayNeverTookLeavesTheModelAgain) {
  TagSelectProject("HOME");
  // Applications and groups of both networks: "<kind> <address> <name>", in order.
  const std::vector<int32_t> networks = {253, 254};
  auto inModel = [&] {
    std::vector<std::string> texts;
    for (int32_t number : networks) {
      TZarnNetwork* network = FindProjectByName("HOME")->Networks->FindByNumber(number);
      texts.push_back("network " + std::to_string(number));
      for (int i = 0; i < network->Applications->GetCount(); ++i) {
        TZarnApplication* application = network->Applications->ApplicationAt(i);
        texts.push_back("application " + application->GetAddressDecimal() + " " +
                        application->GetTagName());
        for (int j = 0; j < application->Groups->GetCount(); ++j) {
          TZarnGroup* group = application->Groups->GroupAt(j);
          texts.push_back("group " + group->GetAddressDecimal() + " " + group->GetTagName());
        }
      }
    }
    return texts;
  };
  auto onServer = [&] {
    std::vector<std::string> texts;
    sim::ServerState& state = Server->Sim().State();
    std::lock_guard lock(state.Mutex);
    auto text = [](const sim::DbObject& object, const char* kind) {
      const std::string* address = object.Value("Address");
      const std::string* name = object.Value("TagName");
      return std::string(kind) + " " + (address ? *address : "none") + " " + (name ? *name : "");
    };
    for (int32_t number : networks) {
      texts.push_back("network " + std::to_string(number));
      for (auto& application : state.Db.FindProject("HOME")->FindNetwork(number)->Children) {
        if (application->Kind != "Application") continue;
        texts.push_back(text(*application, "application"));
        for (auto& group : application->Children)
          if (group->Kind == "Group") texts.push_back(text(*group, "group"));
      }
    }
    return texts;
  };
  // The other program makes what is given in the network Main, from its own read of it.
  TOwned<TQaldoWorkSpace> other;
  auto otherMakes = [&](const std::function<void(TZarnNetwork*)>& make) {
    other = MakeOwned<TQaldoWorkSpace>();
    other->Communicator->SetHost("127.0.0.1");
    other->Communicator->Port = Server->Port();
    ASSERT_EQ(other->Communicator->Connect(), TQaldoCommunicator::crConnected);
    auto* installation = dynamic_cast<TZarnInstallation*>(other->Installation);
    TProject* home = installation->Projects->CreateProject();
    home->Address->SetAsString("HOME");
    home->TagName->SetAsString("HOME");
    home->LoadWith({"Networks"});
    make(home->Networks->FindByNumber(254));
  };
  struct TRoad {
    const char* Name;
    std::function<void()> Meet;  // what the call meets
    std::function<void()> Call;
    bool Drops = false;     // the connection goes
    bool Adopts = false;    // the call succeeds with the other program's object
    bool Stands = false;    // what the call added stood before the failure
    const char* Says = "";  // what the failure tells
  };
  auto refused = [&](const char* words, const char* reply) {
    return [&, words, reply] { Server->Fault(qtest::Answer(words, reply)); };
  };
  auto refusedAt = [&](const char* command, int skip) {
    return [&, command, skip] {
      Server->Fault(std::string("error \"446 Bad attribute\" for ") + command + " skip " +
                    std::to_string(skip) + " times 1");
    };
  };
  auto gone = [&](const char* command) {
    return [&, command] { Server->Fault(std::string("disconnect for ") + command + " times 1"); };
  };
  auto otherGroup = [&] {
    otherMakes([](TZarnNetwork* main) { main->Applications->Find(56)->Groups->GetGroup(2, true); });
  };
  auto otherHeating = [&] { otherMakes([](TZarnNetwork* main) { main->GetApplication(136); }); };
  // Another program deletes the group Hall (0) of Lighting in Main.
  auto otherDeletesHall = [&] {
    TZarnApplication* lighting =
        FindProjectByName("HOME")->Networks->FindByNumber(254)->Applications->Find(56);
    const std::string oid = lighting->Groups->GetGroup(0, false)->GetOIDText();
    std::lock_guard lock(Server->Sim().State().Mutex);
    sim::Database& db = Server->Sim().State().Db;
    ASSERT_NE(db.FindOid(oid), nullptr);
    db.DeleteObject(db.FindOid(oid));
  };
  auto createGroup = [] { TagCreateGroup("HOME", "Main", "38", "2", "Garage"); };
  auto renameGroup = [] { TagRenameGroup("HOME", "Main", "38", "0", "Lobby"); };
  auto groupOnDemand = [] { TagRenameGroup("HOME", "Main", "38", "10", "Study"); };
  auto heatingOnDemand = [] { TagGroupAddressExists("HOME", "Main", "88", "FF"); };
  auto createApplication = [] { TagCreateApplication("HOME", "30", "Blinds"); };
  const std::vector<TRoad> roads = {
      {"a group created, another program's at the address", otherGroup, createGroup},
      {"a group created, the gateway gone", gone("DBAdd"), createGroup, true},
      {"a group renamed, refused", refused("dbset", "446 Bad attribute"), renameGroup},
      {"a group renamed, the gateway gone", gone("dbset"), renameGroup, true},
      // The message says the group leaves the project: it does, once the call has ended.
      {"a group renamed, another program deleted it", otherDeletesHall, renameGroup, false, false,
       false, "it is taken out of the project here too"},
      {"a group made on demand, the gateway gone", gone("DBAdd"), groupOnDemand, true},
      {"an application made on demand, the gateway gone", gone("DBAdd"), heatingOnDemand, true},
      {"an application created, the gateway gone", gone("DBAdd"), createApplication, true},
      // A half object's take-back outlives the disconnect: the next connect runs it.
      {"an application created, the gateway gone at its address", gone("dbset"), createApplication,
       true},
      {"an application made on demand, its description refused", refusedAt("dbset", 1),
       heatingOnDemand},
      {"an application made on demand, another program's", otherHeating, heatingOnDemand, false,
       true},
      {"a group made on demand, its name refused", refusedAt("dbset", 1), groupOnDemand},
      {"an application created, its group 255 refused", refusedAt("DBAdd", 1), createApplication,
       false, false, true},
  };
  // The half object a lost link left is deleted on the reconnect once the installer asked says
  // Yes; nothing else is asked.
  int asked = 0;
  TErrorDialogHookScope yes([&asked](const TErrorDialogRequest& request) {
    asked += request.Error->Number == HalfObjectsFoundMessage;
    return TErrorDialogAnswer{request.Error->Number == HalfObjectsFoundMessage ? 1 : 0, false};
  });
  for (const TRoad& road : roads) {
    SCOPED_TRACE(road.Name);
    asked = 0;
    const std::vector<std::string> model = inModel();
    road.Meet();
    const std::vector<std::string> server = onServer();
    if (road.Adopts) {
      // The model holds the other program's application, with the group 255 it lacked.
      road.Call();
      const std::vector<std::string> after = onServer();
      EXPECT_EQ(std::count(after.begin(), after.end(), "application 136 Heating"),
                std::count(server.begin(), server.end(), "application 136 Heating"));
      EXPECT_EQ(inModel(), after);
      continue;
    }
    if (road.Stands) {
      EXPECT_NE(Raised(road.Call).find("has saved the new values"), std::string::npos);
      EXPECT_EQ(inModel(), onServer());
      continue;
    }
    const std::string raised = Raised(road.Call);
    EXPECT_NE(raised, "");
    EXPECT_NE(raised.find(road.Says), std::string::npos) << raised;
    if (road.Drops) {
      EXPECT_EQ(inModel(), model);
      Server->Sim().State().Faults.Clear();  // a call that failed before the command left it
      Reconnect();
      EXPECT_EQ(asked, std::string(road.Name).find("at its address") != std::string::npos);
    } else {
      // Once every step the call put off has come due.
      auto due = std::make_shared<bool>(false);
      AfterWork(QCoreApplication::instance(), [due] { *due = true; });
      while (!*due) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      // Refused: the model holds what the gateway holds, another program's object among it.
      EXPECT_EQ(inModel(), server);
    }
    EXPECT_EQ(onServer(), server);
  }
}

// The gateway's host changes while the take-back of an application left half made waits for
// the gateway it was made on. The same gateway under another name of its machine takes it on
// connecting, where the installer is asked before it is deleted (he says Yes); for another
// gateway it is told at the program's end, naming the one it waits for, though nothing speaks
// to that any more.
TEST_F(TagApiTest, ATakeBackLeftForTheHostBeforeWaitsForThatGatewayUnderAnyName) {
  struct TRow {
    const char* Host;
    bool SameGateway;
    // The connection that left the take-back spoke TLS to the gateway, the next one does not:
    // one gateway as the installer configured it.
    bool TlsBefore = false;
  };
  for (const TRow row :
       {TRow{"localhost", true}, TRow{"localhost", true, true}, TRow{"127.0.0.2", false}}) {
    SCOPED_TRACE(std::string(row.Host) + (row.TlsBefore ? ", TLS before" : ""));
    Connect();
    TagSelectProject("HOME");
    Server->Fault("disconnect for dbset times 1");
    EXPECT_NE(Raised([] { TagCreateApplication("HOME", "30", "Blinds"); }), "");
    while (GatewayWorkspace()->Communicator->IsConnected()) plat::ProcessMessages();
    ASSERT_TRUE(HasHeldRepairs(GatewayWorkspace()->Communicator));
    GatewayWorkspace()->Communicator->UseTls = row.TlsBefore;
    TagSetHost(row.Host);
    std::vector<std::string> shown;
    TErrorDialogHookScope hook([&shown](const TErrorDialogRequest& request) {
      shown.push_back(std::to_string(request.Error->Number) + " " + request.MessageText);
      return TErrorDialogAnswer{request.Error->Number == HalfObjectsFoundMessage ? 1 : 0};
    });
    if (row.SameGateway) {
      TagConnect();
      ASSERT_TRUE(TagIsConnected());
      ASSERT_EQ(shown.size(), 1u) << ::testing::PrintToString(shown);
      EXPECT_EQ(shown[0].rfind(std::to_string(HalfObjectsFoundMessage) + " ", 0), 0u) << shown[0];
      EXPECT_NE(shown[0].find("\"Blinds\""), std::string::npos) << shown[0];
      shown.clear();
      std::lock_guard lock(Server->Sim().State().Mutex);
      for (auto& application :
           Server->Sim().State().Db.FindProject("HOME")->FindNetwork(254)->Children)
        EXPECT_FALSE(application->Kind == "Application" && !application->Value("TagName"))
            << "the half application is left on the gateway";
    }
    EndHeldRepairs(GatewayWorkspace()->Communicator);
    if (row.SameGateway) {
      EXPECT_EQ(shown, std::vector<std::string>{});
      continue;
    }
    ASSERT_EQ(shown.size(), 1u) << ::testing::PrintToString(shown);
    EXPECT_EQ(shown[0].rfind(std::to_string(RepairsLeftMessage) + " ", 0), 0u) << shown[0];
    EXPECT_NE(shown[0].find("\"Blinds\""), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find(" on the gateway at \"127.0.0.1\""), std::string::npos) << shown[0];
  }
}

TEST_F(TagApiTest, LevelsAreReadFromTheGroup) {
  TagSelectProject("HOME");
  EXPECT_EQ(TagLevelCount("HOME", "Main", "38", "1"), 2);
  std::string text;
  TagLevelName("HOME", "Main", "38", "01", 0, text);
  EXPECT_EQ(text, Padded("Dim"));
  // Two levels share the name: the later one answers.
  TagLevelAddress("HOME", "Main", "38", "1", " dim ", text);
  EXPECT_EQ(text, Padded("C8"));
  EXPECT_TRUE(TagLevelNameExists("HOME", "Main", "38", "1", "DIM"));
  EXPECT_FALSE(TagLevelNameExists("HOME", "Main", "38", "1", "Bright"));
  EXPECT_EQ(Raised([&] { TagLevelAddress("HOME", "Main", "38", "1", "Bright", text); }),
            "Level description does not exist");
  EXPECT_EQ(Raised([] { TagLevelCount("HOME", "Main", "38", "7"); }), "Group does not exist");
  EXPECT_EQ(Raised([] { TagLevelNameExists("HOME", "Main", "38", "7", "Dim"); }),
            "Group does not exist");
}
