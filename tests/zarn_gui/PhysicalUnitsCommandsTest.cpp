// The commands that bring the units found on a network and the project database together,
// run in the browser against the simulator's demonstration project (with a few units added
// to it per test): adding found units, readdressing by hand, to the database unit and by
// serial number, moving occupants aside, transfers of one unit, making a network behind a
// bridge and the snapshot's project name.
#include <gmock/gmock.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "GuiBaseFixtures.h"
#include "support/GatewayWrites.h"
#include "TobrinFixtures.h"
#include "UnitRunSupport.h"
#include "installation/entity/TZarnNetworkQaldoAgent.h"
#include "installation/entity/TZarnUnitQaldoAgent.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "installation/gui/Kel_TZarnApplicationGUIAgent.h"
#include "installation/gui/Kel_TfrmGroupsAdd.h"
#include "installation/gui/Kel_TfrmIdentifyUnit.h"
#include "installation/gui/Kel_TfrmUnitIdentification.h"
#include "installation/gui/Kel_TddPhysicalUnitsDisplay.h"
#include "installation/gui/THtmlCellDelegate.h"
#include "installation/gui/TBrowserContext.h"
#include "installation/gui/TPhysicalUnitsCommands.h"
#include "installation/gui/TfrmChooseProgrammingTransfer.h"
#include "installation/gui/TfrmCompatibleUnits.h"
#include "installation/gui/TfrmConfirmProject.h"
#include "installation/gui/TfrmGetNewAddress.h"
#include "installation/gui/TfrmUnitsRun.h"
#include "installation/gui/TGatewayWatch.h"
#include "installation/gui/TfrmConvertUnits.h"
#include "installation/gui/TfrmSerialReaddress.h"
#include "installation/gui/TfrmUnitsTransfer.h"
#include "installation/gui/TNodeManager.h"
#include "installation/gui/TnmNetwork.h"
#include "installation/gui/TnmUnits.h"
#include "installation/gui/Kel_TfrmSelectNetwork.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnUnit.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Strings.h"
#include "keshgui/Kel_TAdvStringGrid.h"
#include "keshgui/ModalSeam.h"
#include "keshgui/QtMessagePump.h"
#include "keshxml/Kel_TKeshCollectionVariable.h"
#include "platform/Messages.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/QaldoUnitCodes.h"
#include "qaldo/TQaldoObject.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/TQaldoUnitCatalog.h"
#include "shell/Kel_TApplicationManager.h"
#include "shell/Kel_TfrmProgressBar.h"
#include "sim/Commands.h"
#include "sim/Database.h"

namespace {

// Units the demonstration network gains before the simulator starts.
const char* const NewRelays =
    "<Unit Address=\"22\" UnitType=\"REL8\" FirmwareVersion=\"1.0\" SerialNumber=\"3003.9\""
    " in-db=\"no\" in-model=\"yes\">"
    "<param name=\"UnitType\" value=\"REL8\"/><param name=\"UnitAddress\" value=\"22\"/>"
    "<param name=\"Application\" value=\"56 255\"/></Unit>";
// In the database at 25 with the serial number of the relays found at 21.
const char* const SpareRelays =
    "<Unit Address=\"25\" TagName=\"SPARE RELAYS\" UnitType=\"REL8\" FirmwareVersion=\"1.0\""
    " UnitName=\"RELAY3\" SerialNumber=\"3003.4\" CatalogNumber=\"ZB-REL8\" on-bus=\"no\">"
    "<param name=\"UnitType\" value=\"REL8\"/><param name=\"UnitAddress\" value=\"25\"/>"
    "<param name=\"UnitName\" value=\"RELAY3\"/><param name=\"SerialNo\" value=\"3003.4\"/>"
    "<param name=\"FirmwareVersion\" value=\"1.0\"/><param name=\"Project\" value=\"DEMO\"/>"
    "<param name=\"Application\" value=\"56 255\"/>"
    "<param name=\"GroupAddress\" value=\"5 255 255 255 255 255 255 255\"/></Unit>";
// On the bus at 25, not in the database.
const char* const KeysAt25 =
    "<Unit Address=\"25\" UnitType=\"KEY6\" FirmwareVersion=\"1.4\" SerialNumber=\"2002.77\""
    " in-db=\"no\" in-model=\"yes\">"
    "<param name=\"UnitType\" value=\"KEY6\"/><param name=\"UnitAddress\" value=\"25\"/></Unit>";
// A bridge that can start a network, not in the database; it takes the dimmer's place.
const char* const BridgeAt12 =
    "<Unit Address=\"12\" UnitType=\"NBV1\" FirmwareVersion=\"1.0\" SerialNumber=\"4004.1\""
    " in-db=\"no\" in-model=\"yes\">"
    "<param name=\"UnitType\" value=\"NBV1\"/><param name=\"FirmwareVersion\" value=\"1.0\"/>"
    "<param name=\"UnitAddress\" value=\"12\"/><param name=\"UnitName\" value=\"BRIDGE1\"/>"
    "<param name=\"Project\" value=\"DEMO\"/><param name=\"SerialNo\" value=\"4004.1\"/>"
    "<param name=\"Application\" value=\"255 255\"/>"
    "<param name=\"ApplicationConnectEnabled\" value=\"0\"/>"
    "<param name=\"BridgeCount\" value=\"0\"/>"
    "<param name=\"BridgeAddress\" value=\"255 255 255 255 255 255 255\"/>"
    "<param name=\"Burden\" value=\"0\"/><param name=\"ClockGenEnable\" value=\"0\"/></Unit>";

// The dimmer at 12 replaced by a bridge that is not in the database yet.
std::string WithBridgeAt12() {
  std::string fixture = DemoFixture();
  const size_t from = fixture.find("<Unit Address=\"12\"");
  fixture.replace(from, fixture.find("</Unit>", from) + 7 - from, BridgeAt12);
  return fixture;
}

// The relays found at 21 know their project, as a unit programmed before does.
std::string WithUnits(const std::string& units) {
  std::string fixture =
      zarn_agent::ReplaceAllText(DemoFixture(), "<param name=\"UnitName\" value=\"RELAY1\"/>",
                                 "<param name=\"UnitName\" value=\"RELAY1\"/>"
                                 "<param name=\"Project\" value=\"DEMO\"/>",
                                 false);
  fixture.insert(fixture.find("</Network>"), units);
  return fixture;
}

class PhysicalUnitsCommands : public ::testing::Test {
 public:
  void Start(const std::string& fixture = DemoFixture()) {
    ASSERT_TRUE(ConnectToSimulator(fixture, Server, Ws));
    auto* installation = dynamic_cast<TZarnInstallation*>(Ws->Installation);
    for (const char* code : {"PC_TEL", "PC_SERIAL", "DIM4", "KEY6", "REL8", UnitCodes::BridgeV1}) {
      runtest::AddCatalogueType(installation->GetUnitCatalog(), code, std::string(code) + ".xml");
      FindUnitTypeByCode(installation->GetUnitCatalog()->Units, code)
          ->CatalogNumber->SetAsString(std::string("CAT-") + code);
    }
    DialogHook.emplace([this](const TErrorDialogRequest& request) {
      Shown.push_back(request.Error->Number);
      Details[request.Error->Number] = request.Details;
      Texts[request.Error->Number] = request.MessageText;
      if (Answers.empty()) return TErrorDialogAnswer{1, false};
      const int answer = Answers.front();
      Answers.erase(Answers.begin());
      return TErrorDialogAnswer{answer, false};
    });
    Project = OpenBrowserProject(Ws.get(), "DEMO");
    ASSERT_NE(Project, nullptr);
    Form = std::make_unique<TfrmTobrinMain>();
    Form->ShowProject(Project);
    auto* node = dynamic_cast<TnmNetwork*>(NodeManagerOf(Form->TreeView1->topLevelItem(0)));
    ASSERT_NE(node, nullptr);
    Network = node->Network();
    bool known = false;
    BrowserRebuildChildren(Form->Browser(), node->TreeNode, known);
    UnitsNode = node->TreeNode->child(0);
    Form->TreeView1->setCurrentItem(UnitsNode);
    // The units node's panel lists the units the gateway found.
    ASSERT_GT(Network->PhysicalUnits->GetCount(), 0);
    auto* units = dynamic_cast<TnmUnits*>(NodeManagerOf(UnitsNode));
    ASSERT_NE(units, nullptr);
    Panel = units->Display();
    ASSERT_NE(Panel, nullptr);
    Toolbar = Panel->Display();
    Commands = &Panel->Commands;
    std::function<void()> refresh = Commands->OnRefreshUnitList;
    Commands->OnRefreshUnitList = [this, refresh] {
      ++Refreshes;
      refresh();
    };
    Shown.clear();
    SentBefore = Server->ReceivedLines().size();
  }
  void TearDown() override {
    SetNetworkOnlyMode(false);
    SetModalAnswerer(nullptr);
    Form.reset();
    DialogHook.reset();
    UnitTypeFactory()->WorkSpace = nullptr;
    Ws.reset();
    Server.reset();
  }
  std::vector<std::string> SentSince() {
    std::vector<std::string> lines = Server->ReceivedLines();
    return {lines.begin() + static_cast<long>(SentBefore), lines.end()};
  }
  long Sent(const std::string& text) {
    std::vector<std::string> lines = SentSince();
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos;
    });
  }
  TZarnUnit* Found(int32_t address) { return Network->PhysicalUnits->FindByAddress(address); }
  // The addresses of the units the panel knows on the bus, and of those the gateway holds.
  std::vector<int32_t> FoundAddresses() {
    std::vector<int32_t> addresses;
    for (int i = 0; i < Network->PhysicalUnits->GetCount(); ++i)
      addresses.push_back(Network->PhysicalUnits->UnitAt(i)->GetAddress());
    std::sort(addresses.begin(), addresses.end());
    return addresses;
  }
  std::vector<int32_t> BusAddresses() {
    std::vector<int32_t> addresses;
    {
      std::lock_guard lock(Server->Sim().State().Mutex);
      for (const sim::LiveUnit& unit :
           Server->Sim().State().Db.FindProject("DEMO")->LiveNet(254).Units)
        addresses.push_back(static_cast<int32_t>(unit.Address));
    }
    std::sort(addresses.begin(), addresses.end());
    return addresses;
  }
  static TZarnUnit* RowUnit(const QTreeWidgetItem* row) {
    return reinterpret_cast<TZarnUnit*>(row->data(0, Qt::UserRole).value<quintptr>());
  }
  // The panel's rows of the units at these addresses selected, as the user would.
  void Select(const std::vector<int32_t>& addresses) {
    QTreeWidget* list = Toolbar->lsvUnits;
    list->clearSelection();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      if (std::find(addresses.begin(), addresses.end(),
                    RowUnit(list->topLevelItem(i))->GetAddress()) != addresses.end())
        list->topLevelItem(i)->setSelected(true);
  }
  int SelectedRow() {
    const QList<QTreeWidgetItem*> rows = Toolbar->lsvUnits->selectedItems();
    return rows.size() == 1 ? Toolbar->lsvUnits->indexOfTopLevelItem(rows.front()) : -1;
  }
  // A toolbar item of the panel pressed; it must be enabled.
  void Press(QAction* item) {
    ASSERT_TRUE(item->isEnabled()) << item->objectName().toStdString();
    item->trigger();
  }
  TZarnUnit* Stored(int32_t address) { return Network->Units->FindByAddress(address); }
  std::vector<std::string> BrowserTags() {
    std::vector<std::string> tags;
    for (int i = 0; i < Form->lsvMain->topLevelItemCount(); ++i)
      if (auto* unit =
              dynamic_cast<TZarnUnit*>(NodeManagerOf(Form->lsvMain->topLevelItem(i))->Object))
        tags.push_back(unit->GetTagName());
    return tags;
  }
  // Another program, which read the network as this one did, adds its unit at the address
  // first; the program stays connected while the test holds it. oid: its unit's.
  TOwned<TQaldoWorkSpace> OtherProgramAdds(int32_t address, const std::string& type,
                                           const std::string& serial, std::string& oid) {
    TOwned<TQaldoWorkSpace> other(New<TQaldoWorkSpace>());
    other->Communicator->SetHost("localhost");
    other->Communicator->Port = Server->Port();
    EXPECT_TRUE(other->Communicator->TryConnectOrStartServer());
    dynamic_cast<TZarnInstallation*>(other->Installation)->LoadProjects();
    TProject* theirs = OpenBrowserProject(other.get(), "DEMO");
    EXPECT_NE(theirs, nullptr);
    if (!theirs) return other;
    TZarnUnit* keys = theirs->Networks->FindByNumber(254)->Units->CreateUnit();
    keys->SetUnitType(type);
    keys->SetFirmwareVersion("1.4");
    keys->SetAddress(address);
    if (!serial.empty()) keys->SerialNumber->SetAsString(serial);
    keys->TagName->SetAsString("HALL KEYS");
    SaveNewOrTakeOut(keys, {"UnitCreate", "Database"});
    EXPECT_NE(keys, nullptr);
    oid = keys ? keys->GetOIDText() : std::string();
    return other;
  }
  // Every address from 2 to 255 in use on the network.
  void FillNetwork() {
    for (int32_t address = 2; address <= 255; ++address)
      if (!Found(address)) {
        TZarnUnit* unit = Network->PhysicalUnits->CreateUnit();
        unit->SetAddress(address);
        unit->SetUnitAddress(address);
        unit->SetUnitType("KEY6");
      }
  }

  std::unique_ptr<qtest::TSimServer> Server;
  TOwned<TQaldoWorkSpace> Ws;
  TProject* Project = nullptr;
  std::unique_ptr<TfrmTobrinMain> Form;
  TTreeNode* UnitsNode = nullptr;
  TZarnNetwork* Network = nullptr;
  TddPhysicalUnitsDisplay* Panel = nullptr;
  TfrmPhysicalUnitsDisplay* Toolbar = nullptr;
  TPhysicalUnitsCommands* Commands = nullptr;
  std::vector<int> Shown;
  std::map<int, std::vector<std::string>> Details;
  std::map<int, std::string> Texts;
  std::vector<int> Answers;
  int Refreshes = 0;
  size_t SentBefore = 0;
  std::optional<TErrorDialogHookScope> DialogHook;
};

// --- adding found units

TEST_F(PhysicalUnitsCommands, AUnitThatClashesWithTheDatabaseIsNotAdded) {
  struct TCase {
    const char* Name;
    int32_t Address;
    std::function<void(PhysicalUnitsCommands*)> Arrange;
    int Message;
  };
  const std::vector<TCase> cases = {
      {"same model at its address", 12, [](PhysicalUnitsCommands*) {}, 3056},
      {"same serial elsewhere", 21,
       [](PhysicalUnitsCommands* t) {
         t->Found(21)->SetSerialNumber("1234.567");
         t->Found(21)->SetUnitType("DIM4");
       },
       9088},
      {"address taken by another type", 12,
       [](PhysicalUnitsCommands* t) { t->Found(12)->SetUnitType("REL8"); }, 3060},
      {"failed to scan", 21, [](PhysicalUnitsCommands* t) { t->Found(21)->SetUnitType("ERROR"); },
       42923},
  };
  Start();
  const int units = Network->Units->GetCount();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Arrange(this);
    Select({c.Address});
    Shown.clear();
    Press(Toolbar->btnAddUnitToDatabase);
    EXPECT_EQ(Shown, std::vector<int>{c.Message});
    EXPECT_EQ(Network->Units->GetCount(), units);
    EXPECT_EQ(Sent("project save"), 0);
    EXPECT_EQ(Refreshes, 0);
  }
  EXPECT_EQ(Details[3060],
            (std::vector<std::string>{"You could delete the unit in the database",
                                      "You could readdress the unit in the database",
                                      "You could readdress the unit on the Network"}));
}

TEST_F(PhysicalUnitsCommands, FoundUnitsAreAddedWithOneProjectSaveAndTheirRows) {
  Start(WithUnits(NewRelays));
  Select({21, 22});
  Answers = {2};
  Press(Toolbar->btnAddUnitToDatabase);
  EXPECT_EQ(Shown, (std::vector<int>{3073, 3052}));
  EXPECT_TRUE(Details[3052].empty());
  EXPECT_EQ(Sent("project save"), 1);
  EXPECT_EQ(Sent("pp lock"), 0);
  ASSERT_NE(Stored(21), nullptr);
  ASSERT_NE(Stored(22), nullptr);
  EXPECT_EQ(Stored(21)->GetTagName(), Found(21)->GetUnitName());
  EXPECT_EQ(Stored(22)->GetTagName(), "NEWUNIT");
  EXPECT_EQ(Stored(22)->GetUnitName(), "NEWUNIT");
  EXPECT_EQ(Stored(22)->CatalogNumber->GetAsString(), "CAT-REL8");
  EXPECT_EQ(Stored(22)->SerialNumber->GetAsString(), Found(22)->GetSerialNumber());
  // The application went with the first save.
  ASSERT_NE(Stored(21)->GetApplication(), nullptr);
  EXPECT_EQ(Stored(21)->GetApplication()->GetNumber(), 56);
  EXPECT_EQ(Refreshes, 1);
  const std::vector<std::string> tags = BrowserTags();
  EXPECT_NE(std::find(tags.begin(), tags.end(), "NEWUNIT"), tags.end());
}

// Another program added a unit at the address since the network was read, or the gateway is
// gone at the add, right after it or at taking back the half the other's address refused: our
// unit leaves the model and the browser again, and the gateway holds the other program's unit
// alone, no half of ours (a unit without its address) beside it, once the connection stands
// again. The model and the Units in Database list show the other program's unit, read once the
// gateway answers, and the panel's row of the unit found there says whether it is that unit.
TEST_F(PhysicalUnitsCommands, AnAddTheGatewayRefusesLeavesNoHalfOfTheUnitAnywhere) {
  // The units of the network in the gateway's database, by address ("none": without one).
  auto onServer = [&] {
    std::map<std::string, int> held;
    sim::ServerState& state = Server->Sim().State();
    std::lock_guard lock(state.Mutex);
    for (auto& unit : state.Db.FindProject("DEMO")->FindNetwork(254)->Children)
      if (unit->Kind == "Unit") {
        const std::string* address = unit->Value("Address");
        ++held[address ? *address : "none"];
      }
    return held;
  };
  struct TCase {
    const char* Name;
    std::string Fault;      // what the gateway meets at our add; empty: nothing
    std::string OtherType;  // the type of the other program's unit at 22; empty: none
    std::string Exists;     // the panel's "Exists in Database" of the unit found at 22
  };
  for (const TCase& c :
       {TCase{"another program's unit at the address", "", "KEY6", "No"},
        TCase{"another program added the same unit", "", "REL8", "Yes"},
        TCase{"the gateway gone at the add", "disconnect for DBAdd times 1", "", "No"},
        TCase{"the gateway gone after the add", "disconnect for dbset times 1", "", "No"},
        TCase{"another program's unit at the address, the gateway gone at taking ours back",
              "disconnect for DBDelete times 1", "KEY6", "No"}}) {
    SCOPED_TRACE(c.Name);
    Start(WithUnits(NewRelays));
    if (HasFatalFailure()) return;
    // The browser's refresh that meets the lost gateway tells it; the box is closed.
    SetModalAnswerer([](QDialog&) {});
    std::string other;
    TOwned<TQaldoWorkSpace> otherProgram;
    const std::vector<std::string> tags = BrowserTags();
    if (!c.OtherType.empty()) {
      otherProgram = OtherProgramAdds(22, c.OtherType, "3003.9", other);
      if (HasFailure()) return;
    }
    if (!c.Fault.empty()) Server->Fault(c.Fault);
    const auto before = onServer();
    const int units = Network->Units->GetCount();
    Select({22});
    Answers = {2};
    EXPECT_ANY_THROW(Commands->AddUnitsToDatabase());
    if (!c.Fault.empty()) {
      EXPECT_EQ(BrowserTags(), tags);
      EXPECT_EQ(Stored(22), nullptr);
      EXPECT_EQ(Network->Units->GetCount(), units);
      while (Ws->Communicator->IsConnected()) plat::ProcessMessages();
      ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
      RunHeldRepairs(Ws->Communicator);
    }
    if (!other.empty()) {
      ASSERT_NE(Stored(22), nullptr);
      EXPECT_EQ(Stored(22)->GetOIDText(), other);
      EXPECT_EQ(Stored(22)->GetUnitType(), c.OtherType);
      EXPECT_EQ(Network->Units->GetCount(), units + 1);
      std::vector<std::string> shown = tags;
      shown.push_back("HALL KEYS");
      EXPECT_THAT(BrowserTags(), ::testing::UnorderedElementsAreArray(shown));
    }
    EXPECT_EQ(onServer(), before);
    for (int i = 0; i < Toolbar->lsvUnits->topLevelItemCount(); ++i) {
      if (RowUnit(Toolbar->lsvUnits->topLevelItem(i)) == Found(22)) {
        EXPECT_EQ(CellShownText(*Toolbar->lsvUnits->topLevelItem(i), 6).toStdString(), c.Exists);
      }
    }
    otherProgram.reset();
    TearDown();
  }
}

// The add of the unit found at 22 cut at each of its commands, the link dropped there: once
// the connection stands again the gateway holds no half unit, and the model, the Units in
// Database list and the panel's row hold what the gateway holds. An add that stood is told as
// saved, with the project not saved on the gateway.
TEST_F(PhysicalUnitsCommands, AnAddCutAtEachCommandLeavesEverySideAsTheGatewayHoldsIt) {
  // The type and the serial of each unit of the network by address: the model's.
  auto inModel = [&](const std::function<std::string(TZarnUnit*)>& value) {
    std::map<std::string, std::string> held;
    for (int i = 0; i < Network->Units->GetCount(); ++i)
      held[Network->Units->UnitAt(i)->GetAddressDecimal()] = value(Network->Units->UnitAt(i));
    return held;
  };
  auto modelTags = [&] {
    std::vector<std::string> tags;
    for (int i = 0; i < Network->Units->GetCount(); ++i)
      tags.push_back(Network->Units->UnitAt(i)->GetTagName());
    return tags;
  };
  std::vector<std::string> cuts = {"DBAdd"};
  for (int skip = 0; skip < 16; ++skip) cuts.push_back("dbset skip " + std::to_string(skip));
  cuts.push_back("\"project save\"");
  bool valuesLeft = true;
  for (const std::string& cut : cuts) {
    const bool value = cut.rfind("dbset", 0) == 0;
    if (value && !valuesLeft) continue;
    SCOPED_TRACE(cut);
    Start(WithUnits(NewRelays));
    if (HasFatalFailure()) return;
    SetModalAnswerer([](QDialog&) {});
    Server->Fault("disconnect for " + cut + " times 1");
    Select({22});
    Answers = {2};
    try {
      Commands->AddUnitsToDatabase();
    } catch (const std::exception&) {
      // Whatever the cut, the sides are compared below.
    }
    if (Server->Sim().State().Faults.Armed() > 0) {
      // The add has fewer values than this: the cuts after it are the project's save.
      valuesLeft = false;
      TearDown();
      continue;
    }
    while (Ws->Communicator->IsConnected()) plat::ProcessMessages();
    ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
    RunHeldRepairs(Ws->Communicator);
    EXPECT_EQ(inModel([](TZarnUnit* unit) { return unit->GetUnitType(); }),
              qtest::SimUnitValues(*Server, "DEMO", 254, "UnitType"));
    EXPECT_EQ(inModel([](TZarnUnit* unit) { return unit->GetSerialNumber(); }),
              qtest::SimUnitValues(*Server, "DEMO", 254, "SerialNumber"));
    if (cut == cuts.back()) {
      EXPECT_THAT(Shown, ::testing::Contains(SavedThenFailedMessage));
    }
    EXPECT_THAT(BrowserTags(), ::testing::UnorderedElementsAreArray(modelTags()));
    for (int i = 0; i < Toolbar->lsvUnits->topLevelItemCount(); ++i) {
      if (RowUnit(Toolbar->lsvUnits->topLevelItem(i)) == Found(22)) {
        EXPECT_EQ(CellShownText(*Toolbar->lsvUnits->topLevelItem(i), 6).toStdString(),
                  Stored(22) ? "Yes" : "No");
      }
    }
    TearDown();
  }
}

// An add that meets another program's unit at its address after a save stood on the same road
// (the first of two units added, the network made behind a bridge), where the gateway refuses
// to take back the half of ours: one box names the half that stays, and says whether the
// project was saved on the gateway after what stood before it.
TEST_F(PhysicalUnitsCommands, AHalfUnitAfterASaveThatStoodIsToldOnceWithTheProjectNotSaved) {
  struct TRoad {
    const char* Name;
    std::string Fixture;
    int32_t Address;  // where the other program adds first
    std::function<void(PhysicalUnitsCommands*)> Run;
    // After the save that stood: the network made saves it, and so do the units added once the
    // last one chosen was tried.
    bool ProjectSaved;
  };
  const std::vector<TRoad> roads = {
      {"Add Unit to DB, the second of two units", WithUnits(NewRelays), 22,
       [](PhysicalUnitsCommands* t) {
         t->Select({21, 22});
         t->Answers = {2};
         t->Commands->AddUnitsToDatabase();
       },
       true},
      {"Make Network, the bridge's unit", WithBridgeAt12(), 12,
       [](PhysicalUnitsCommands* t) {
         qtest::TJumpingClock clock;
         plat::TScopedClock scope(clock);
         t->Select({12});
         t->Commands->MakeNetwork();
       },
       true},
  };
  for (const TRoad& road : roads) {
    SCOPED_TRACE(road.Name);
    Start(road.Fixture);
    if (HasFatalFailure()) return;
    SetModalAnswerer([](QDialog&) {});
    std::string oid;
    TOwned<TQaldoWorkSpace> otherProgram = OtherProgramAdds(road.Address, "KEY6", "", oid);
    if (HasFailure()) return;
    Server->Fault(qtest::Answer("DBDelete", "408 Operation failed: Busy"));
    // What reaches the top is told there, as the program's exception hook does.
    if (!ErrorManager()->FindError(100000, false))
      ErrorManager()->RegisterError(100000, 100000, "%1", dtError);
    try {
      road.Run(this);
    } catch (const std::exception& e) {
      ErrorManager()->HandleException(e);
    }
    const long halfBoxes = std::count(Shown.begin(), Shown.end(), 20083);
    const long savedBoxes = std::count(Shown.begin(), Shown.end(), SavedThenFailedMessage);
    EXPECT_EQ(halfBoxes + savedBoxes, 1);
    const std::string text = Texts[halfBoxes > 0 ? 20083 : SavedThenFailedMessage];
    EXPECT_NE(text.find("half-made"), std::string::npos) << text;
    EXPECT_EQ(text.find("was not saved on the gateway") == std::string::npos, road.ProjectSaved)
        << text;
    otherProgram.reset();
    TearDown();
  }
}

// Three units chosen, the second of which the gateway will not take (another program's unit
// holds its address, and the half of ours stays where the gateway refuses to take it back):
// the first and the third are added all the same, the project saved once after the last, and
// one box at the end tells what was added and what was not, and why.
TEST_F(PhysicalUnitsCommands, AManyUnitCommandDoesEveryUnitItCanAndTellsTheRestOnceAtTheEnd) {
  struct TCase {
    const char* Name;
    std::string Fault;  // what the gateway does at taking the half of ours back; empty: takes it
    const char* Why;    // what the box says of the second unit
  };
  const char* const RelaysAt23 =
      "<Unit Address=\"23\" UnitType=\"REL8\" FirmwareVersion=\"1.0\" SerialNumber=\"3003.11\""
      " in-db=\"no\" in-model=\"yes\">"
      "<param name=\"UnitType\" value=\"REL8\"/><param name=\"UnitAddress\" value=\"23\"/>"
      "<param name=\"Application\" value=\"56 255\"/></Unit>";
  for (const TCase& c :
       {TCase{"refused", "", "Address 22 in use"},
        TCase{"half made", qtest::Answer("DBDelete", "408 Operation failed: Busy"), "half-made"}}) {
    SCOPED_TRACE(c.Name);
    Start(WithUnits(std::string(NewRelays) + RelaysAt23));
    if (HasFatalFailure()) return;
    SetModalAnswerer([](QDialog&) {});
    std::string theirs;
    TOwned<TQaldoWorkSpace> otherProgram = OtherProgramAdds(22, "KEY6", "", theirs);
    if (HasFailure()) return;
    if (!c.Fault.empty()) Server->Fault(c.Fault);
    Select({21, 22, 23});
    Answers = {2};
    const long saves = Sent("project save");
    EXPECT_NO_THROW(Commands->AddUnitsToDatabase());
    ASSERT_NE(Stored(21), nullptr);
    ASSERT_NE(Stored(23), nullptr);
    EXPECT_EQ(Stored(23)->GetUnitType(), "REL8");
    EXPECT_EQ(Shown, (std::vector<int>{3073, SavedThenFailedMessage}));
    const std::string told = Texts[SavedThenFailedMessage];
    EXPECT_THAT(told, ::testing::HasSubstr("REL8 at address 21"));
    EXPECT_THAT(told, ::testing::HasSubstr("REL8 at address 23"));
    EXPECT_THAT(told, ::testing::HasSubstr("Not added to the database: REL8 at address 22"));
    EXPECT_THAT(told, ::testing::HasSubstr(c.Why));
    EXPECT_THAT(told, ::testing::Not(::testing::HasSubstr("was not saved on the gateway")));
    EXPECT_EQ(Sent("project save") - saves, 1);
    std::map<std::string, std::string> model;
    for (int i = 0; i < Network->Units->GetCount(); ++i)
      model[Network->Units->UnitAt(i)->GetAddressDecimal()] =
          Network->Units->UnitAt(i)->GetUnitType();
    std::map<std::string, std::string> gateway =
        qtest::SimUnitValues(*Server, "DEMO", 254, "UnitType");
    // The half of ours the gateway kept has no address: the model does not show it.
    gateway.erase("none");
    EXPECT_EQ(model, gateway);
    otherProgram.reset();
    TearDown();
  }
  // The link dropped at the first unit's add: nothing was added and no other unit could be
  // tried, so the loss is the one failure, which passes on to the gateway's watch; no box of
  // the command's tells it a second time.
  Start(WithUnits(std::string(NewRelays) + RelaysAt23));
  if (HasFatalFailure()) return;
  SetModalAnswerer([](QDialog&) {});
  Server->Fault("disconnect for DBAdd times 1");
  Select({21, 22, 23});
  Answers = {2};
  EXPECT_ANY_THROW(Commands->AddUnitsToDatabase());
  EXPECT_EQ(Shown, std::vector<int>{3073});
}

TEST_F(PhysicalUnitsCommands, AFailedTransferOfTheFirstUnitStillAddsBothWithAWarning) {
  Start(WithUnits(NewRelays));
  Select({21, 22});
  Answers = {1};
  Server->Fault("error \"Operation failed: unit does not answer\" for \"pp get\" times 1");
  qtest::TJumpingClock clock;
  plat::TScopedClock scope(clock);
  Press(Toolbar->btnAddUnitToDatabase);
  ASSERT_GE(Shown.size(), 3u);
  EXPECT_EQ(Shown.front(), 3073);
  EXPECT_EQ(Shown.back(), 3052);
  EXPECT_EQ(Shown.size(), 3u) << "one failure report, for the first unit";
  EXPECT_EQ(Details[3052],
            std::vector<std::string>{
                "Warning: Transfer of programming information failed for one or more units"});
  EXPECT_NE(Stored(21), nullptr);
  EXPECT_NE(Stored(22), nullptr);
  EXPECT_EQ(Sent("project save"), 1);
}

// The relays found at 21 hold a value no bus can have: a secondary application, which keeps
// them out of the database, or a group, which their transfer takes into the database and the
// read after it refuses. Either is told by name, and the other relays' add and the project's
// save stand; relays kept out and chosen alone are not told as added, and nothing is saved.
TEST_F(PhysicalUnitsCommands, AValueBeyondTheBusOfOneFoundUnitStopsNoOtherAdd) {
  const std::string relays =
      "<param name=\"Application\" value=\"56 255\"/>\n"
      "        <param name=\"GroupAddress\" value=\"5 255 ";
  struct TCase {
    std::string Application, Groups, Refused;
    bool Added;
    std::vector<int32_t> Chosen;
  };
  for (const TCase& c : {TCase{"56 255", "5 300 ", "GroupAddress", true, {21, 22}},
                         TCase{"56 300", "5 255 ", "Application", false, {21, 22}},
                         TCase{"56 300", "5 255 ", "Application", false, {21}}}) {
    SCOPED_TRACE(c.Refused + " of " + std::to_string(c.Chosen.size()));
    const bool anyAdded = c.Added || c.Chosen.size() > 1;
    TearDown();
    Details.clear();
    Refreshes = 0;
    Start(zarn_agent::ReplaceAllText(WithUnits(NewRelays), relays,
                                     "<param name=\"Application\" value=\"" + c.Application +
                                         "\"/><param name=\"GroupAddress\" value=\"" + c.Groups,
                                     false));
    Select(c.Chosen);
    Answers = {1};
    Press(Toolbar->btnAddUnitToDatabase);
    EXPECT_EQ(Shown,
              (anyAdded ? std::vector<int>{3073, 20042, 3052} : std::vector<int>{3073, 20042}));
    EXPECT_EQ(Details[20042],
              std::vector<std::string>{c.Refused +
                                       " read as \"300\": the unit holds a number from 0 to 255"});
    EXPECT_TRUE(Details[3052].empty());
    EXPECT_EQ(Stored(21) != nullptr, c.Added);
    EXPECT_EQ(Stored(22) != nullptr, c.Chosen.size() > 1);
    EXPECT_EQ(Sent("project save"), anyAdded ? 1 : 0);
    EXPECT_EQ(Refreshes, anyAdded ? 1 : 0);
  }
}

// The unit and its database copy hold a value the model cannot hold: each transfer between
// them, and the add of a found unit with its programming, is told by the value's name as the
// read error and writes nothing to the gateway; the found unit is added without it, writing
// no more than an add without its programming.
TEST_F(PhysicalUnitsCommands, AValueBeyondTheModelStopsEachTransferOfTheUnitByName) {
  const std::string foundPhone =
      "<Unit Address=\"23\" UnitType=\"PC_TEL\" FirmwareVersion=\"4.2\" SerialNumber=\"1001.9\""
      " in-db=\"no\" in-model=\"yes\"><param name=\"UnitType\" value=\"PC_TEL\"/>"
      "<param name=\"UnitAddress\" value=\"23\"/><param name=\"Application\" value=\"224 255\"/>"
      "<param name=\"ClockGenEnable\" value=\"300\"/></Unit>";
  // What adding the found unit without its programming writes: all an add with it may write.
  Start(WithUnits(foundPhone));
  HoldOnBothSides(*Server, 1, "ClockGenEnable", "300");
  Select({23});
  Answers = {2};
  Press(Toolbar->btnAddUnitToDatabase);
  const std::vector<std::string> addOnly = qtest::GatewayWrites(SentSince());
  ASSERT_FALSE(addOnly.empty());
  struct TCase {
    const char* Name;
    std::function<void()> Run;
    std::vector<int> Shown;
    std::vector<std::string> Writes;
  };
  for (const TCase& c : {TCase{"the unit to database button",
                               [&] {
                                 Select({1});
                                 Press(Toolbar->btnSingleUnitProgrammingToDatabase);
                               },
                               {20042},
                               {}},
                         TCase{"network to database",
                               [&] { Commands->TransferNetworkToDatabase(Stored(1)); },
                               {20042},
                               {}},
                         TCase{"database to network",
                               [&] { Commands->TransferDatabaseToNetwork(Stored(1)); },
                               {20042},
                               {}},
                         TCase{"a found unit added with its programming",
                               [&] {
                                 Select({23});
                                 Answers = {1};
                                 Press(Toolbar->btnAddUnitToDatabase);
                                 EXPECT_NE(Stored(23), nullptr);
                                 EXPECT_EQ(Details[3052], std::vector<std::string>{
                                                              "Warning: Transfer of programming "
                                                              "information failed for one or "
                                                              "more units"});
                               },
                               {3073, 20042, 3052},
                               addOnly}}) {
    SCOPED_TRACE(c.Name);
    TearDown();
    Details.clear();
    Start(WithUnits(foundPhone));
    HoldOnBothSides(*Server, 1, "ClockGenEnable", "300");
    c.Run();
    EXPECT_EQ(Shown, c.Shown);
    EXPECT_EQ(Details[20042],
              std::vector<std::string>{
                  "ClockGenEnable read as \"300\": the unit holds a number from 0 to 1"});
    EXPECT_EQ(qtest::GatewayWrites(SentSince()), c.Writes);
  }
}

// A road that opens the unit's live session and is stopped on one side alone before its save
// stood (a value only the database copy holds that the model cannot hold, the save refused, the
// database copy's session in use, the link dropped at the save) ends the session without
// bringing the database copy up to the unit: no sync is sent, nothing but the stopped session's
// own values went out, and the unit and every database copy hold what they held, programming,
// names and firmware alike.
TEST_F(PhysicalUnitsCommands, ARoadStoppedOnOneSideLeavesTheUnitAndItsCopyAsTheyWere) {
  struct TStop {
    const char* Name;
    std::function<void()> Arm;
  };
  TOwned<TZarnUnitQaldoAgent> holder;
  const TStop databaseValue{
      "a value only the database copy holds", [&] {
        std::lock_guard lock(Server->Sim().State().Mutex);
        sim::Project* demo = Server->Sim().State().Db.FindProject("DEMO");
        sim::FindParam(demo->FindNetwork(254)->ChildByAddress(1, true)->Params, "ClockGenEnable")
            ->Value = "300";
      }};
  const TStop saveRefused{
      "the save refused",
      [&] { Server->Fault(qtest::Answer("pp save", "408 Operation failed: Unit save failed")); }};
  const TStop sessionInUse{"the database copy's session in use", [&] {
                             holder.reset(New<TZarnUnitQaldoAgent>());
                             holder->Target = Stored(1);
                             holder->AcquireNetworkLock(true);
                             holder->StartProgrammingSession(true, "", false);
                           }};
  const TStop linkDropped{"the link dropped at the save",
                          [&] { Server->Fault("disconnect for \"pp save\" times 1"); }};
  struct TRoad {
    const char* Name;
    std::function<void()> Run;
    std::vector<const TStop*> Stops;
  };
  // A value only the copy holds is the unit-to-database transfer's to write over, and the
  // project name's database write comes after the unit's save stood: neither stops its road.
  const std::vector<TRoad> roads = {
      {"unit to database",
       [&] { Commands->TransferNetworkToDatabase(Stored(1)); },
       {&saveRefused, &sessionInUse, &linkDropped}},
      {"database to unit",
       [&] { Commands->TransferDatabaseToNetwork(Stored(1)); },
       {&databaseValue, &saveRefused, &sessionInUse, &linkDropped}},
      {"the unit node's transfer, as Reinstall runs it",
       [&] {
         TListItem* row = BrowserListItemOf(Form->Browser(), Stored(1));
         ASSERT_NE(row, nullptr);
         auto* manager = dynamic_cast<TnmZarnUnit*>(NodeManagerOf(row));
         ASSERT_NE(manager, nullptr);
         manager->RunHandler([&] { manager->TransferToNetwork(); });
       },
       {&databaseValue, &saveRefused, &sessionInUse, &linkDropped}},
      {"project name of every unit",
       [&] {
         Answers = {1, 3};
         auto* node = dynamic_cast<TnmNetwork*>(NodeManagerOf(Form->TreeView1->topLevelItem(0)));
         node->SetProjectAll();
       },
       {&saveRefused, &linkDropped}}};
  // Everything every unit and database copy of the network holds, value by value: the
  // programming, and what the database holds of each copy beside it (its names among them).
  auto held = [&] {
    std::vector<std::string> values;
    std::lock_guard lock(Server->Sim().State().Mutex);
    sim::Project* demo = Server->Sim().State().Db.FindProject("DEMO");
    for (auto& unit : demo->FindNetwork(254)->Children)
      if (unit->Kind == "Unit") {
        const std::string copy = "copy " + std::to_string(unit->Address().value_or(-1)) + " ";
        for (const auto& [name, value] : unit->Values)
          values.push_back(copy + "value " + name + "=" + value);
        for (const sim::Param& param : unit->Params)
          values.push_back(copy + param.Name + "=" + param.Value);
      }
    for (const sim::LiveUnit& unit : demo->LiveNet(254).Units) {
      const std::string live = "unit " + std::to_string(unit.Address) + " ";
      values.push_back(live + unit.Type + " " + unit.Version + " " + unit.Serial);
      for (const sim::Param& param : unit.Params)
        values.push_back(live + param.Name + "=" + param.Value);
    }
    return values;
  };
  for (const TRoad& road : roads)
    for (const TStop* stop : road.Stops) {
      SCOPED_TRACE(std::string(road.Name) + ", " + stop->Name);
      TearDown();
      Start();
      if (HasFatalFailure()) return;
      SetModalAnswerer([](QDialog&) {});
      // The unit on the bus was renamed by hand: a sync shows in its database copy. The copy's
      // firmware is not the one the model read (another program recorded an earlier one): a
      // write of it shows too.
      {
        std::lock_guard lock(Server->Sim().State().Mutex);
        sim::Project* demo = Server->Sim().State().Db.FindProject("DEMO");
        sim::FindParam(demo->FindLiveUnit(254, 1)->Params, "UnitName")->Value = "PORCH";
        demo->FindNetwork(254)->ChildByAddress(1, true)->SetValue("FirmwareVersion", "0.9");
      }
      stop->Arm();
      const std::vector<std::string> before = held();
      SentBefore = Server->ReceivedLines().size();
      try {
        road.Run();
      } catch (const std::exception&) {
        // The browser's own report of the lost gateway: what counts is what was written.
      }
      if (holder) {
        holder->EndProgrammingSession(true, "", true);
        holder->ReleaseNetworkLock(true);
        holder.reset();
      }
      std::vector<std::string> syncs, beyondTheSession;
      for (const std::string& write : qtest::GatewayWrites(SentSince())) {
        const std::string lower = LowerCase(write);
        if (lower.starts_with("do ")) syncs.push_back(write);
        if (!lower.starts_with("pp set ") && !lower.starts_with("pp save "))
          beyondTheSession.push_back(write);
      }
      EXPECT_EQ(syncs, std::vector<std::string>{});
      EXPECT_EQ(beyondTheSession, std::vector<std::string>{});
      EXPECT_EQ(held(), before);
    }
}

TEST_F(PhysicalUnitsCommands, AUnitInALiveSessionEndsTheRunKeepingWhatWasAdded) {
  Start(WithUnits(NewRelays));
  Found(22)->LiveSessionName = "S1";
  Select({21, 22});
  Answers = {2};
  Press(Toolbar->btnAddUnitToDatabase);
  EXPECT_EQ(Shown, (std::vector<int>{3073, 42924}));
  EXPECT_NE(Stored(21), nullptr);
  EXPECT_EQ(Stored(22), nullptr);
  EXPECT_EQ(Sent("project save"), 1);
  EXPECT_EQ(Refreshes, 1);
}

TEST_F(PhysicalUnitsCommands, AParameterLoadFailureListsTheParametersAsDetails) {
  Start();
  TPhysicalUnitsCommands::ShowParameterLoadFailure("Zone|Delay|tail", "DIM4 at 12");
  EXPECT_EQ(Shown, std::vector<int>{3064});
  EXPECT_EQ(Details[3064], (std::vector<std::string>{"Zone", "Delay"}));
}

// --- readdressing

TEST_F(PhysicalUnitsCommands, AnOccupantMovesToTheLowestFreeAddressBeforeTheReaddress) {
  Start();
  Answers = {1};
  Commands->ReaddressUnit(Found(21), 12);
  EXPECT_EQ(Shown, std::vector<int>{3055});
  EXPECT_EQ(Found(12)->GetUnitType(), "REL8");
  EXPECT_EQ(Found(3)->GetUnitType(), "DIM4");
  const std::vector<std::string> lines = SentSince();
  const auto aside = std::find_if(lines.begin(), lines.end(),
                                  [](auto& l) { return l.find("address 3") != std::string::npos; });
  const auto onto = std::find_if(lines.begin(), lines.end(),
                                 [](auto& l) { return l.find("address 12") != std::string::npos; });
  ASSERT_NE(aside, lines.end());
  ASSERT_NE(onto, lines.end());
  EXPECT_LT(aside, onto);
}

TEST_F(PhysicalUnitsCommands, ReaddressIsRefusedForAnOccupantLeftInPlaceOrAFullNetwork) {
  Start(WithUnits(SpareRelays));
  // "Set Address to DB" finds the spare relays by serial; the dimmer stands in the way.
  TZarnUnit* dimmer = Found(12);
  dimmer->SetAddress(25);
  dimmer->SetUnitAddress(25);
  Select({21});
  Answers = {2};
  Press(Toolbar->btnReaddressToMatchDatabase);
  EXPECT_EQ(Shown, (std::vector<int>{3055, 3069}));
  EXPECT_EQ(Sent("address"), 0);

  Shown.clear();
  FillNetwork();
  Answers = {1};
  Press(Toolbar->btnReaddressToMatchDatabase);
  EXPECT_EQ(Shown, (std::vector<int>{3055, 2271, 3069}));
  EXPECT_EQ(Sent("address"), 0);
}

TEST_F(PhysicalUnitsCommands, ReaddressRefusesAUnitBeingProgrammed) {
  Start();
  Found(12)->LiveSessionName = "S1";
  Select({12});
  int forms = 0;
  SetModalAnswerer([&](QDialog&) { ++forms; });
  Press(Toolbar->btnReaddress);
  // Shift+F6 on the units node runs the same command and takes the key.
  int key = Qt::Key_F6;
  NodeManagerOf(UnitsNode)->KeyDown(key, Qt::ShiftModifier);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(Shown, (std::vector<int>{3084, 3084}));
  EXPECT_EQ(forms, 0);
}

TEST_F(PhysicalUnitsCommands, AKeyOnThePanelRunsItsCommandOnce) {
  Start();
  int forms = 0;
  SetModalAnswerer([&](QDialog& dialog) {
    ++forms;
    dialog.reject();
  });
  Select({12});
  // Shift+F6 in the list asks for the unit's new address; F6 readdresses the database unit
  // of the browser's selected row.
  QTest::keyClick(Toolbar->lsvUnits, Qt::Key_F6, Qt::ShiftModifier);
  EXPECT_EQ(forms, 1);
  Form->lsvMain->clearSelection();
  for (int i = 0; i < Form->lsvMain->topLevelItemCount(); ++i)
    if (NodeManagerOf(Form->lsvMain->topLevelItem(i))->Object == Stored(12))
      Form->lsvMain->topLevelItem(i)->setSelected(true);
  ASSERT_EQ(Form->lsvMain->selectedItems().size(), 1);
  QTest::keyClick(Toolbar->lsvUnits, Qt::Key_F6);
  EXPECT_EQ(forms, 2);
  QTest::keyClick(Toolbar, Qt::Key_F6, Qt::ShiftModifier);
  EXPECT_EQ(forms, 3);
}

TEST_F(PhysicalUnitsCommands,
       ReaddressKeepsTheSelectedPositionAndTakesTheDatabaseUnitAlongWhenTicked) {
  Start();
  bool ticked = false;
  bool coupled = true;
  std::string address;
  SetModalAnswerer([&](QDialog& dialog) {
    auto& form = dynamic_cast<TfrmGetNewAddress&>(dialog);
    EXPECT_EQ(form.chkEnableReaddressCoupledUnit->isEnabled(), coupled);
    if (coupled) form.chkEnableReaddressCoupledUnit->setChecked(ticked);
    form.FillAddressList();
    form.cmbAddress->setCurrentText(QString::fromStdString(address));
    form.actOK->trigger();
  });
  Select({12});
  const int position = SelectedRow();
  ASSERT_GE(position, 0);
  address = "30";
  Press(Toolbar->btnReaddress);
  EXPECT_TRUE(Shown.empty());
  EXPECT_EQ(Found(30)->GetUnitType(), "DIM4");
  EXPECT_NE(Stored(12), nullptr);
  // The list is in address order: the dimmer moved to the end, the position stays selected.
  EXPECT_EQ(SelectedRow(), position);
  EXPECT_NE(RowUnit(Toolbar->lsvUnits->topLevelItem(position)), Found(30));
  EXPECT_EQ(Sent("project save"), 0);

  // Away from its database unit there is nothing to take along.
  Select({30});
  coupled = false;
  address = "12";
  Press(Toolbar->btnReaddress);
  ASSERT_NE(Found(12), nullptr);
  EXPECT_EQ(Found(12)->GetUnitType(), "DIM4");
  Select({12});
  coupled = true;
  ticked = true;
  address = "13";
  Press(Toolbar->btnReaddress);
  ASSERT_NE(Stored(13), nullptr);
  EXPECT_EQ(Stored(13)->GetTagName(), "KITCHEN DIMMER");
  EXPECT_EQ(Sent("project save"), 1);
}

TEST_F(PhysicalUnitsCommands, SetAddressToDatabaseMatchesBySerialThenOffersTheTransfer) {
  Start(WithUnits(SpareRelays));
  Select({12});
  Press(Toolbar->btnReaddressToMatchDatabase);
  EXPECT_EQ(Shown, std::vector<int>{3057});

  struct TCase {
    const char* Choice;
    int Message;
  };
  for (const TCase& c : {TCase{"rdbNetwork", 3071}, TCase{"rdbDatabase", 3072}}) {
    SCOPED_TRACE(c.Choice);
    Shown.clear();
    // Back where it was found, so that the database unit is matched by serial again.
    if (Found(25)) {
      Found(25)->SetNewAddress(21);
      Found(25)->LoadWith({"ReAddress"});
    }
    Select({21});
    SetModalAnswerer([&](QDialog& dialog) {
      auto& form = dynamic_cast<TfrmChooseProgrammingTransfer&>(dialog);
      form.findChild<QRadioButton*>(c.Choice)->setChecked(true);
      form.btnOK->click();
    });
    Press(Toolbar->btnReaddressToMatchDatabase);
    EXPECT_EQ(Shown, std::vector<int>{c.Message});
    ASSERT_NE(Found(25), nullptr);
    EXPECT_EQ(Found(25)->GetSerialNumber(), "3003.4");
  }
}

// The panel matched the bus unit with its database unit from the model; another program may
// have moved or deleted that unit since. The bus unit goes only to the address the gateway
// holds, read right before, once for the readdress and the transfer after it; a read that
// confirms none readdresses nothing and is told once.
TEST_F(PhysicalUnitsCommands, SetAddressToDatabaseReaddressesOnlyToTheAddressTheGatewayHolds) {
  struct TCase {
    const char* Road;  // "serial": matched by serial number; "picked": in the compatible units
    const char* Stop;  // "moved", "refused", "deleted"
  };
  for (const TCase& c : {TCase{"serial", "moved"}, TCase{"serial", "refused"},
                         TCase{"serial", "deleted"}, TCase{"picked", "moved"}}) {
    const std::string road = c.Road, stop = c.Stop;
    SCOPED_TRACE(road + " " + stop);
    TearDown();
    Shown.clear();
    Details.clear();
    Start(road == "serial" ? WithUnits(SpareRelays)
                           : zarn_agent::ReplaceAllText(WithUnits(SpareRelays),
                                                        "SerialNumber=\"3003.4\" in-db=\"no\"",
                                                        "SerialNumber=\"30030008\" in-db=\"no\"",
                                                        false));
    TZarnUnit* spare = Stored(25);
    ASSERT_NE(spare, nullptr);
    const std::string oid = spare->GetOIDText();
    const std::vector<int32_t> bus = BusAddresses();
    if (stop == "refused") {
      Server->Fault("error \"408 Operation failed: Not taken\" for \"dbget !" + oid +
                    "/Address\" times 1");
    } else {
      std::lock_guard lock(Server->Sim().State().Mutex);
      sim::Database& db = Server->Sim().State().Db;
      if (stop == "moved")
        db.FindOid(oid)->SetValue("Address", "26");
      else
        db.DeleteObject(db.FindOid(oid));
    }
    Select({21});
    SetModalAnswerer([&](QDialog& dialog) {
      if (auto* form = dynamic_cast<TfrmCompatibleUnits*>(&dialog)) {
        form->lsvUnits->topLevelItem(0)->setSelected(true);
        form->actOK->trigger();
      } else if (auto* choice = dynamic_cast<TfrmChooseProgrammingTransfer*>(&dialog)) {
        choice->rdbNetwork->setChecked(true);
        choice->btnOK->click();
      } else {
        dialog.reject();
      }
    });
    Press(Toolbar->btnReaddressToMatchDatabase);
    EXPECT_EQ(Server->Sim().State().Faults.Armed(), 0u) << "the address was never read";
    EXPECT_EQ(Found(25), nullptr);
    if (stop == "moved") {
      EXPECT_EQ(spare->GetAddress(), 26);
      ASSERT_NE(Found(26), nullptr);
      EXPECT_EQ(Found(21), nullptr);
      EXPECT_EQ(std::count(Shown.begin(), Shown.end(), 8123), 0);
      if (road == "serial") {
        EXPECT_EQ(Shown, std::vector<int>{3071});
      }
      continue;
    }
    // Nothing was readdressed, on the bus or in the panel.
    EXPECT_EQ(BusAddresses(), bus);
    EXPECT_NE(Found(21), nullptr);
    EXPECT_EQ(Sent("dbget !" + oid + "/Address"), 1);
    if (stop == "deleted") {
      EXPECT_EQ(Shown, std::vector<int>{ObjectGoneAtReadMessage});
      // The unit leaves the model once the action's turn is over.
      auto due = std::make_shared<bool>(false);
      AfterWork(Form.get(), [due] { *due = true; });
      ASSERT_TRUE(QTest::qWaitFor([&] { return *due; }, 60000));
      EXPECT_EQ(Stored(25), nullptr);
      continue;
    }
    ASSERT_EQ(Shown, std::vector<int>{3059});
    ASSERT_FALSE(Details[3059].empty());
    EXPECT_THAT(Details[3059].back(),
                ::testing::AllOf(::testing::HasSubstr("Not taken"),
                                 ::testing::HasSubstr(HeldAddressNotRead)));
  }
}

TEST_F(PhysicalUnitsCommands, WithoutASerialMatchTheUserPicksACompatibleUnit) {
  Start();
  Select({21});
  Press(Toolbar->btnReaddressToMatchDatabase);
  EXPECT_EQ(Shown, std::vector<int>{3074});

  TearDown();
  Shown.clear();
  // The relays at 21 match no database unit by serial number; the gateway tells theirs without
  // the dot, as the unit does.
  Start(zarn_agent::ReplaceAllText(WithUnits(SpareRelays), "SerialNumber=\"3003.4\" in-db=\"no\"",
                                   "SerialNumber=\"30030008\" in-db=\"no\"", false));
  ASSERT_EQ(Found(21)->GetSerialNumber(), "3003.8");
  Select({21});
  int forms = 0;
  SetModalAnswerer([&](QDialog& dialog) {
    ++forms;
    if (auto* form = dynamic_cast<TfrmCompatibleUnits*>(&dialog)) {
      EXPECT_EQ(form->RowCount(), 1);
      ASSERT_NE(form->SelectedUnit(), nullptr);
      EXPECT_EQ(form->SelectedUnit()->GetTagName(), "SPARE RELAYS");
      form->lsvUnits->clearSelection();
      form->actOK->trigger();
      EXPECT_TRUE(form->isVisible());
      form->lsvUnits->topLevelItem(0)->setSelected(true);
      form->actOK->trigger();
    } else {
      dialog.reject();
    }
  });
  Press(Toolbar->btnReaddressToMatchDatabase);
  EXPECT_EQ(forms, 2);
  EXPECT_EQ(Shown, std::vector<int>{3750});
  ASSERT_NE(Found(25), nullptr);
  EXPECT_EQ(Found(25)->GetSerialNumber(), "3003.8");
}

// --- serial numbers

TEST_F(PhysicalUnitsCommands, MatchSerialsWithoutCandidatesOpensNoForm) {
  Start();
  // A unit without a serial is never a candidate, even beside a database unit without one.
  Found(21)->SerialNumber->SetAsString(NoSerialNumber);
  Stored(14)->SerialNumber->SetAsString(NoSerialNumber);
  Found(21)->SetUnitType("KEY6");
  int forms = 0;
  SetModalAnswerer([&](QDialog&) { ++forms; });
  Press(Toolbar->btnMatchSerials);
  EXPECT_EQ(Shown, std::vector<int>{4031});
  EXPECT_EQ(forms, 0);
}

TEST_F(PhysicalUnitsCommands, MatchSerialsMovesTheOccupantAsideAndRetriesOnlyCheckedRows) {
  Start(WithUnits(std::string(SpareRelays) + KeysAt25));
  std::vector<std::string> statuses;
  std::vector<int> presses;
  SetModalAnswerer([&](QDialog& dialog) {
    auto& form = dynamic_cast<TfrmSerialReaddress&>(dialog);
    ASSERT_EQ(form.RowCount(), 1);
    QTreeWidgetItem* row = form.Row(0);
    EXPECT_EQ(row->text(0).toStdString(), "Readdress");
    EXPECT_EQ(row->text(4).toStdString(), "25");
    EXPECT_EQ(form.btnCheckAll->text().toStdString(), "&Check All");
    QObject::connect(
        form.lsvUnits, &QTreeWidget::itemChanged, [&](QTreeWidgetItem* item, int column) {
          if (column == 5 && (statuses.empty() || statuses.back() != item->text(5).toStdString()))
            statuses.push_back(item->text(5).toStdString());
          // The cancel key and the close box during the run leave the form and its statuses.
          if (form.Running && item->text(5) == "Clearing Target Address") {
            QTest::keyClick(&form, Qt::Key_Escape);
            form.close();
            EXPECT_TRUE(form.isVisible());
          }
        });
    // Unchecked, the row is left alone.
    form.SetCheckedByHand(row, false);
    form.actReaddress->trigger();
    presses.push_back(static_cast<int>(Sent("address")));
    form.SetCheckedByHand(row, true);
    form.actReaddress->trigger();
    presses.push_back(static_cast<int>(Sent("address")));
    EXPECT_FALSE(form.IsChecked(row));
    EXPECT_EQ(row->text(3).toStdString(), "25");
    form.actReaddress->trigger();
    presses.push_back(static_cast<int>(Sent("address")));
    form.btnClose->click();
  });
  Press(Toolbar->btnMatchSerials);
  EXPECT_EQ(presses, (std::vector<int>{0, 2, 2}));
  EXPECT_EQ(Shown, (std::vector<int>{3760, 3760, 3760}));
  EXPECT_EQ(statuses, (std::vector<std::string>{"Readdressing", "Clearing Target Address",
                                                "Readdressing", "Readdressed"}));
  EXPECT_EQ(Found(3)->GetUnitType(), "KEY6");
  EXPECT_EQ(Found(25)->GetUnitType(), "REL8");
  EXPECT_EQ(Refreshes, 1);
}

TEST_F(PhysicalUnitsCommands, MatchSerialsFailsTheRowWhenAnOccupantOfTheTargetStays) {
  Start(WithUnits(std::string(SpareRelays) + KeysAt25));
  // A second unit answers at 25 too; the gateway never answers the first move aside.
  TZarnUnit* second = Network->PhysicalUnits->CreateUnit();
  second->SetAddress(25);
  second->SetUnitAddress(25);
  second->SetUnitType("KEY6");
  Server->Fault("silence for set times 1");
  std::string status;
  SetModalAnswerer([&](QDialog& dialog) {
    auto& form = dynamic_cast<TfrmSerialReaddress&>(dialog);
    qtest::TJumpingClock clock;
    plat::TScopedClock scope(clock);
    form.actReaddress->trigger();
    status = form.RowStatus(form.Row(0));
    EXPECT_EQ(form.Row(0)->text(3).toStdString(), "21");
    form.btnClose->click();
  });
  Press(Toolbar->btnMatchSerials);
  // The row gives the gateway's silence at the move aside.
  EXPECT_EQ(status,
            "<FONT color =\"clRed\">Failed</FONT>: The gateway did not answer within 8 seconds.");
  EXPECT_EQ(Found(21)->GetUnitType(), "REL8");
  EXPECT_EQ(Sent("address 25"), 0);
  // The silent move may have moved the first unit anywhere: the second is not sent, nothing
  // is read back from the silent gateway, and the closing message says so.
  EXPECT_EQ(Sent("set 254/p/25 address"), 1);
  EXPECT_EQ(Shown, (std::vector<int>{3760, 3059}));
}

TEST_F(PhysicalUnitsCommands, MatchSerialsOnAFullNetworkFailsTheRowAndMovesNothing) {
  Start(WithUnits(std::string(SpareRelays) + KeysAt25));
  FillNetwork();
  std::string status;
  SetModalAnswerer([&](QDialog& dialog) {
    auto& form = dynamic_cast<TfrmSerialReaddress&>(dialog);
    form.actReaddress->trigger();
    status = form.RowStatus(form.Row(0));
    EXPECT_TRUE(form.IsChecked(form.Row(0)));
    form.btnClose->click();
  });
  Press(Toolbar->btnMatchSerials);
  EXPECT_EQ(status, "<FONT color =\"clRed\">Failed</FONT>");
  EXPECT_EQ(Shown, std::vector<int>{3760});
  EXPECT_EQ(Sent("address"), 0);
}

// --- transfers, networks, snapshot

TEST_F(PhysicalUnitsCommands, UnitToDatabaseNeedsATwinAndShowsItsProgress) {
  Start();
  TApplicationManager* manager = CurrentApplicationManager();
  ASSERT_NE(manager, nullptr);
  // Whether the progress form was up when each message came.
  std::vector<bool> progress;
  TErrorDialogHookScope hook([&](const TErrorDialogRequest& request) {
    Shown.push_back(request.Error->Number);
    progress.push_back(!manager->ProgressForm.isNull());
    return TErrorDialogAnswer{1, false};
  });
  Select({21});
  Press(Toolbar->btnSingleUnitProgrammingToDatabase);
  EXPECT_EQ(Sent("pp"), 0);
  Select({12});
  Press(Toolbar->btnSingleUnitProgrammingToDatabase);
  EXPECT_EQ(Shown, (std::vector<int>{7132, 3077}));
  EXPECT_EQ(progress, (std::vector<bool>{false, true}));
  EXPECT_GT(Sent("pp get"), 0);
  EXPECT_TRUE(manager->ProgressForm.isNull());
  EXPECT_EQ(Sent("project save"), 1);
}

TEST_F(PhysicalUnitsCommands, AllUnitsToDatabaseRunsTheTransferFormIntoTheDatabase) {
  Start();
  int direction = -1;
  Select({12});
  SetModalAnswerer([&](QDialog& dialog) {
    auto& form = dynamic_cast<TfrmUnitsTransfer&>(dialog);
    direction = form.Direction;
    form.btnClose->click();
  });
  Press(Toolbar->btnTransferProgramming);
  EXPECT_EQ(direction, 1);
  EXPECT_FALSE(Panel->LastTransferDone);
}

TEST_F(PhysicalUnitsCommands, MakeNetworkRefusesABridgeThatCannotServeANewNetwork) {
  struct TCase {
    const char* Name;
    int32_t Address;
    bool EntryPoint;
    int Message;
  };
  Start();
  TZarnUnit* bridge = Found(21);
  bridge->SetUnitType(UnitCodes::BridgeV1);
  Select({21});
  const int networks = Project->Networks->GetCount();
  for (const TCase& c :
       {TCase{"an entry point already", 21, true, 32921},
        TCase{"a network number", 253, false, 32922}, TCase{"at 255", 255, false, 32923}}) {
    SCOPED_TRACE(c.Name);
    bridge->SetAddress(c.Address);
    bridge->SetUnitAddress(c.Address);
    Select({c.Address});
    TNetworkInterface* face = Project->Networks->FindByNumber(253)->GetInterface();
    face->InterfaceAddress->SetAsString(c.EntryPoint ? bridge->GetAddressText() : "192.168.1.50");
    Shown.clear();
    Press(Toolbar->btnMakeNetwork);
    EXPECT_EQ(Shown, std::vector<int>{c.Message});
    EXPECT_EQ(Project->Networks->GetCount(), networks);
  }
  EXPECT_EQ(Details[32921].size(), 0u);
  EXPECT_EQ(Details[32923], std::vector<std::string>{"Readdress the bridge"});
  EXPECT_EQ(Sent("net create"), 0);
}

TEST_F(PhysicalUnitsCommands, MakeNetworkOpensTheNetworkBehindABridgeAt12) {
  Start(WithBridgeAt12());
  Select({12});
  Press(Toolbar->btnMakeNetwork);
  TZarnNetwork* made = Project->Networks->FindByNumber(12);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetTagName(), "Net.  12");
  EXPECT_EQ(made->GetInterface()->GetInterfaceType(), nitBridge);
  EXPECT_EQ(made->GetInterface()->InterfaceAddress->GetAsString(), Found(12)->GetAddressText());
  ASSERT_NE(Stored(12), nullptr);
  EXPECT_EQ(Stored(12)->GetUnitType(), "NBV1");
  TTreeNode* current = Form->TreeView1->currentItem();
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(NodeManagerOf(current)->Object, made);
  EXPECT_EQ(current->parent(), nullptr);
  EXPECT_EQ(Shown, std::vector<int>{});
  EXPECT_EQ(made->GetInterfaceState(), "running");
  // Made, loaded and kept from synchronising, in this order; then opened.
  const std::vector<std::string> lines = SentSince();
  std::vector<std::string> steps;
  for (const std::string& line : lines)
    for (const char* step : {"net save db", "net load db", "autosync no", "net open"})
      if (line.find(step) != std::string::npos && (steps.empty() || steps.back() != step))
        steps.push_back(step);
  EXPECT_EQ(steps,
            (std::vector<std::string>{"net save db", "net load db", "autosync no", "net open"}));
}

// A node the installer clicks while Make Network waits on the gateway (a group, deeper than the
// units node whose panel runs it) becomes the tree's current node inside the wait: the network
// made is a top-level node all the same, once.
TEST_F(PhysicalUnitsCommands, MakeNetworkPutsTheNetworkAtTheTopWhateverTheTreeHighlights) {
  Start(WithBridgeAt12());
  TTreeNode* networkNode = UnitsNode->parent();
  TTreeNode* deep = nullptr;
  for (int i = 0; i < networkNode->childCount() && !deep; ++i) {
    TTreeNode* child = networkNode->child(i);
    if (child == UnitsNode) continue;
    bool known = false;
    BrowserRebuildChildren(Form->Browser(), child, known);
    if (child->childCount() > 0) deep = child->child(0);
  }
  ASSERT_NE(deep, nullptr);
  bool clicked = false;
  QMetaObject::invokeMethod(
      Form->TreeView1,
      [&] {
        Form->TreeView1->setCurrentItem(deep);
        clicked = true;
      },
      Qt::QueuedConnection);
  Select({12});
  Press(Toolbar->btnMakeNetwork);
  ASSERT_TRUE(clicked);
  TZarnNetwork* made = Project->Networks->FindByNumber(12);
  ASSERT_NE(made, nullptr);
  std::vector<TKeshElement*> top;
  for (int i = 0; i < Form->TreeView1->topLevelItemCount(); ++i)
    top.push_back(NodeManagerOf(Form->TreeView1->topLevelItem(i))->Object);
  std::vector<TKeshElement*> networks;
  for (int i = 0; i < Project->Networks->GetCount(); ++i)
    networks.push_back(Project->Networks->NetworkAt(i));
  EXPECT_THAT(top, ::testing::UnorderedElementsAreArray(networks));
  for (int i = 0; i < networkNode->childCount(); ++i)
    EXPECT_NE(NodeManagerOf(networkNode->child(i))->Object, made);
}

TEST_F(PhysicalUnitsCommands, AFailedMakeNetworkLeavesNoNetworkTheBrowserDoesNotShow) {
  struct TCase {
    const char* Name;
    std::string Fault;  // what the gateway meets at our make; empty: nothing
    bool Kept;          // the gateway's database holds the network
    bool Other;         // another program's network holds the number
  };
  // The networks of the project in the gateway's database.
  auto onServer = [&] {
    sim::ServerState& state = Server->Sim().State();
    std::lock_guard lock(state.Mutex);
    return std::count_if(state.Db.FindProject("DEMO")->ProjectObject()->Children.begin(),
                         state.Db.FindProject("DEMO")->ProjectObject()->Children.end(),
                         [](auto& child) { return child->Kind == "Network"; });
  };
  for (const TCase& c :
       {TCase{"the gateway refuses to add it", qtest::Answer("DBAdd", "400 Syntax Error"), false,
              false},
        TCase{"another program's network holds the number", "", false, true},
        TCase{"another program's network holds the number, the gateway gone at taking ours back",
              "disconnect for DBDelete times 1", false, true},
        TCase{"its database never loads", "silence for \"net load db\" times 1", true, false}}) {
    SCOPED_TRACE(c.Name);
    Start(WithBridgeAt12());
    if (HasFatalFailure()) return;
    const int networks = Project->Networks->GetCount();
    Select({12});
    std::string theirs;
    if (c.Other) {
      sim::ServerState& state = Server->Sim().State();
      std::lock_guard lock(state.Mutex);
      sim::DbObject& other =
          state.Db.AddObject(*state.Db.FindProject("DEMO")->ProjectObject(), "Network");
      other.SetValue("Address", "12");
      other.SetValue("NetworkNumber", "12");
      other.SetValue("TagName", "Their Net");
      theirs = other.Oid;
    }
    if (!c.Fault.empty()) Server->Fault(c.Fault);
    const long held = onServer();
    {
      qtest::TJumpingClock clock;
      plat::TScopedClock scope(clock);
      if (c.Kept) {
        // The network stood: what failed after it is told as following it.
        Commands->MakeNetwork();
        EXPECT_THAT(Shown, ::testing::Contains(SavedThenFailedMessage));
      } else {
        EXPECT_THROW(Commands->MakeNetwork(), std::exception);
      }
    }
    // Ours, kept, or the other program's, read once the link stands: the browser shows it.
    const bool dropped = c.Fault.rfind("disconnect", 0) == 0;
    TZarnNetwork* made = Project->Networks->FindByNumber(12);
    const bool shown = c.Kept || (c.Other && !dropped);
    EXPECT_EQ(made != nullptr, shown);
    EXPECT_EQ(Project->Networks->GetCount(), networks + (shown ? 1 : 0));
    TTreeNode* current = Form->TreeView1->currentItem();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(NodeManagerOf(current)->Object == made, shown);
    EXPECT_EQ(Sent("net open"), 0);
    if (dropped) {
      while (Ws->Communicator->IsConnected()) plat::ProcessMessages();
      ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
      RunHeldRepairs(Ws->Communicator);
    }
    if (c.Other) {
      made = Project->Networks->FindByNumber(12);
      ASSERT_NE(made, nullptr);
      EXPECT_EQ(made->GetOIDText(), theirs);
      EXPECT_EQ(made->GetTagName(), "Their Net");
    }
    // The tree shows each network of the project once, whichever road brought it into the
    // model.
    QApplication::processEvents();
    std::vector<TKeshElement*> nodes;
    std::vector<TKeshElement*> networksHeld;
    for (int i = 0; i < Form->TreeView1->topLevelItemCount(); ++i)
      nodes.push_back(NodeManagerOf(Form->TreeView1->topLevelItem(i))->Object);
    for (int i = 0; i < Project->Networks->GetCount(); ++i)
      networksHeld.push_back(Project->Networks->NetworkAt(i));
    std::sort(nodes.begin(), nodes.end());
    std::sort(networksHeld.begin(), networksHeld.end());
    EXPECT_EQ(nodes, networksHeld);
    // No half of a network refused: the gateway holds what it held, once it answers again.
    EXPECT_EQ(onServer(), held + (c.Kept ? 1 : 0));
    TearDown();
  }
}

TEST_F(PhysicalUnitsCommands, ConfirmProjectAsksBeforeOverwritingANameInAnyCase) {
  Start();
  TfrmConfirmProject form;
  form.SetNetwork(Network);
  form.ProposedName = "site";
  form.show();
  EXPECT_EQ(form.edtProject->text().toStdString(), "site");
  EXPECT_EQ(form.cmbExisting->itemText(0).toStdString(), "DEMO");
  EXPECT_FALSE(form.edtProject->isEnabled());
  form.rdbNew->click();
  EXPECT_TRUE(form.edtProject->isEnabled());
  EXPECT_FALSE(form.cmbExisting->isEnabled());
  form.edtProject->setText(" demo ");
  Answers = {2};
  form.btnOKClick();
  EXPECT_EQ(Shown, std::vector<int>{24000});
  EXPECT_TRUE(form.isVisible());
  Answers = {1};
  form.btnOKClick();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(form.ChosenName, " demo ");
}

TEST_F(PhysicalUnitsCommands, SnapshotReplacesTheDatabaseUnitsOnlyInNetworkOnlyMode) {
  Start();
  const int units = Network->Units->GetCount();
  EXPECT_FALSE(Toolbar->btnCreateDB->isVisible());
  Commands->Snapshot();
  EXPECT_EQ(Network->Units->GetCount(), units);

  TearDown();
  SetNetworkOnlyMode(true);
  Start();
  std::string proposed;
  SetModalAnswerer([&](QDialog& dialog) {
    if (auto* transfer = dynamic_cast<TfrmUnitsTransfer*>(&dialog)) {
      transfer->actTransfer->trigger();
      transfer->btnClose->click();
    } else if (auto* confirm = dynamic_cast<TfrmConfirmProject*>(&dialog)) {
      proposed = confirm->edtProject->text().toStdString();
      confirm->rdbNew->click();
      confirm->edtProject->setText("SNAP");
      confirm->btnOKClick();
    }
  });
  Press(Toolbar->btnCreateDB);
  EXPECT_TRUE(Panel->LastTransferDone);
  EXPECT_EQ(
      proposed,
      Network->PhysicalUnits->UnitAt(Network->PhysicalUnits->GetCount() - 1)->GetProjectName());
  ASSERT_FALSE(Shown.empty());
  EXPECT_EQ(Shown.back(), 24001);
  EXPECT_EQ(Sent("project copy"), 1);
}

// The gateway refuses the delete of one database unit of three or more: every other unit is
// deleted all the same, and one box tells which stayed. The units found are not copied over a
// database that still holds one, and no project is made of it.
TEST_F(PhysicalUnitsCommands, ASnapshotDeletesEveryUnitTheGatewayLetsGoAndTellsTheRestOnce) {
  SetNetworkOnlyMode(true);
  Start();
  if (HasFatalFailure()) return;
  ASSERT_GE(Network->Units->GetCount(), 3);
  bool transferOpened = false;
  SetModalAnswerer([&](QDialog& dialog) {
    if (dynamic_cast<TfrmUnitsTransfer*>(&dialog)) transferOpened = true;
  });
  // From the last unit to the first: the second of them is refused.
  TZarnUnit* refused = Network->Units->UnitAt(Network->Units->GetCount() - 2);
  const int32_t refusedAt = refused->GetUnitAddress();
  Server->Fault("error \"400 Operation failed: unit in use\" for dbdelete skip 1 times 1");
  EXPECT_NO_THROW(Commands->Snapshot());
  ASSERT_EQ(Network->Units->GetCount(), 1);
  EXPECT_EQ(Network->Units->UnitAt(0)->GetUnitAddress(), refusedAt);
  EXPECT_EQ(Shown, std::vector<int>{SavedThenFailedMessage});
  EXPECT_THAT(Texts[SavedThenFailedMessage],
              ::testing::HasSubstr(
                  "Not deleted from the database: " + Network->Units->UnitAt(0)->GetUnitType() +
                  " at address " + std::to_string(refusedAt)));
  EXPECT_FALSE(transferOpened);
  EXPECT_EQ(Sent("project copy"), 0);
}

// What a network holds, as the model or the gateway's database holds it: each unit's type and
// serial number, each application's groups and their levels by name. An object the gateway
// holds without its number (a half object told to the installer) is not listed.
std::map<std::string, std::string> ModelHolds(TZarnNetwork* network) {
  std::map<std::string, std::string> held;
  for (int i = 0; i < network->Units->GetCount(); ++i) {
    TZarnUnit* unit = network->Units->UnitAt(i);
    held["unit " + unit->GetAddressDecimal()] = unit->GetUnitType() + " " + unit->GetSerialNumber();
  }
  for (int i = 0; i < network->Applications->GetCount(); ++i) {
    TZarnApplication* application = network->Applications->ApplicationAt(i);
    const std::string at = std::to_string(application->GetNumber());
    for (int j = 0; j < application->Groups->GetCount(); ++j) {
      TZarnGroup* group = application->Groups->GroupAt(j);
      const std::string groupAt = at + "/" + std::to_string(group->GetAddress());
      held["group " + groupAt] = group->GetTagName();
      for (int k = 0; k < group->Levels->GetCount(); ++k)
        held["level " + groupAt + "/" + std::to_string(group->Levels->LevelAt(k)->GetAddress())] =
            group->Levels->LevelAt(k)->GetTagName();
    }
  }
  return held;
}

// A network neither holds: "network none".
std::map<std::string, std::string> ModelHolds(TProject* project, int32_t number) {
  TZarnNetwork* network = project->Networks->FindByNumber(number);
  return network ? ModelHolds(network) : std::map<std::string, std::string>{{"network", "none"}};
}

std::map<std::string, std::string> GatewayHolds(qtest::TSimServer& server, long number) {
  std::map<std::string, std::string> held;
  sim::ServerState& state = server.Sim().State();
  std::lock_guard lock(state.Mutex);
  auto value = [](const sim::DbObject& object, const char* name) {
    const std::string* text = object.Value(name);
    return text ? *text : std::string();
  };
  const sim::DbObject* network = state.Db.FindProject("DEMO")->FindNetwork(number);
  if (!network) return {{"network", "none"}};
  for (auto& object : network->Children) {
    const std::string at = value(*object, "Address");
    if (at.empty()) continue;
    if (object->Kind == "Unit")
      held["unit " + at] = value(*object, "UnitType") + " " + value(*object, "SerialNumber");
    if (object->Kind != "Application") continue;
    for (auto& group : object->Children) {
      const std::string groupAt = at + "/" + value(*group, "Address");
      if (group->Kind != "Group" || value(*group, "Address").empty()) continue;
      held["group " + groupAt] = value(*group, "TagName");
      for (auto& level : group->Children)
        if (level->Kind == "Level" && !value(*level, "Address").empty())
          held["level " + groupAt + "/" + value(*level, "Address")] = value(*level, "TagName");
    }
  }
  return held;
}

// Ground Floor holds group 10 already, by another name; First Floor's has a level.
std::string GroupTenOnBothFloors() {
  std::string groupTen =
      zarn_agent::ReplaceAllText(DemoFixture(), "<Group Address=\"10\" TagName=\"Bedroom 1\"/>",
                                 "<Group Address=\"10\" TagName=\"Bedroom 1\">"
                                 "<Level Value=\"127\" Address=\"127\" TagName=\"Half\"/></Group>",
                                 false);
  groupTen.insert(groupTen.find("<Group Address=\"1\" TagName=\"Kitchen\"/>"),
                  "<Group Address=\"10\" TagName=\"Study\"/>");
  return groupTen;
}

// The commands over several objects, each as the installer runs it.
void RunGetSerials(PhysicalUnitsCommands* t) {
  dynamic_cast<TnmUnits*>(NodeManagerOf(t->UnitsNode))->GetSerials();
}

void RunSnapshot(PhysicalUnitsCommands* t) { t->Commands->Snapshot(); }

// Copy Tags from First Floor into Ground Floor.
void RunCopyTags(PhysicalUnitsCommands* t) {
  SetModalAnswerer([](QDialog& dialog) {
    if (auto* form = dynamic_cast<TfrmSelectNetwork*>(&dialog)) {
      form->cmbNetwork->setCurrentIndex(form->cmbNetwork->findText("First Floor"));
      form->btnOK->click();
    }
  });
  dynamic_cast<TnmNetwork*>(NodeManagerOf(t->Form->TreeView1->topLevelItem(0)))->CopyTags();
}

// The units form, opened by open, run over every row it checks, then closed.
void RunUnitsTransferForm(PhysicalUnitsCommands* t,
                          const std::function<void(PhysicalUnitsCommands*)>& open) {
  SetModalAnswerer([](QDialog& dialog) {
    if (auto* form = dynamic_cast<TfrmUnitsTransfer*>(&dialog)) {
      form->actTransfer->trigger();
      form->btnClose->click();
    }
  });
  open(t);
}

void RunTransferToNetwork(PhysicalUnitsCommands* t) {
  RunUnitsTransferForm(t, [](PhysicalUnitsCommands* c) {
    dynamic_cast<TnmUnits*>(NodeManagerOf(c->UnitsNode))->AllToNetwork();
  });
}

void RunTransferToDatabase(PhysicalUnitsCommands* t) {
  RunUnitsTransferForm(t, [](PhysicalUnitsCommands* c) { c->Commands->AllUnitsToDatabase(); });
}

// The database's dimmer at 12 and keys at 14 converted to the compatible types the bus holds.
void RunConvertUnits(PhysicalUnitsCommands* t) {
  auto* installation = dynamic_cast<TZarnInstallation*>(t->Ws->Installation);
  runtest::AddCatalogueType(installation->GetUnitCatalog(), "DIM8", "DIM4.xml");
  runtest::AddCatalogueType(installation->GetUnitCatalog(), "KEY8", "KEY6.xml");
  t->Found(12)->SetUnitType("DIM8");
  t->Found(14)->SetUnitType("KEY8");
  SetModalAnswerer([](QDialog& dialog) {
    if (auto* form = dynamic_cast<TfrmConvertUnits*>(&dialog)) {
      form->actConvertUnits->trigger();
      form->btnClose->click();
    }
  });
  dynamic_cast<TnmUnits*>(NodeManagerOf(t->UnitsNode))->ConvertUnits();
}

// The relays found at 22 added to the database, with their programming.
void RunAddUnitsToDatabase(PhysicalUnitsCommands* t) {
  t->Select({22});
  t->Commands->AddUnitsToDatabase();
}

// The one-unit transfers of the panel, of the unit at 12.
void RunDatabaseUnitToBus(PhysicalUnitsCommands* t) {
  t->Commands->TransferDatabaseToNetwork(t->Stored(12));
}

void RunBusUnitToDatabase(PhysicalUnitsCommands* t) {
  t->Commands->TransferNetworkToDatabase(t->Stored(12));
}

void RunUnitToDatabase(PhysicalUnitsCommands* t) {
  t->Select({12});
  t->Commands->UnitToDatabase();
}

// Three groups of Lighting at once, as the installer pastes them into the groups table.
void RunAddGroups(PhysicalUnitsCommands* t) {
  SetModalAnswerer([](QDialog& dialog) {
    if (auto* form = dynamic_cast<TfrmGroupsAdd*>(&dialog)) {
      form->grdGroups->OnClipboardPaste(form->grdGroups, "20\tStairs\r21\tLanding\r22\tPorch\r");
      form->btnOK->click();
    }
  });
  TOwned<TKeshCollectionVariable> added(
      TZarnApplicationGUIAgent::AddGroupsTo(t->Network->Applications->Find(56), ""));
}

// Every command over several objects the installer chose, each met by one object's refusal of
// each kind, a link cut after an object stood, a half object, or its project's save refused or
// cut at the end: one box at the end says which objects were done and which not, and whether
// the project was saved on the gateway as it really went; only a lost link ends a run (adding
// units ends at any failure, as a save followed by a failure); the model holds what the
// gateway holds.
TEST_F(PhysicalUnitsCommands,
       EveryRunOverSeveralObjectsTellsEachObjectAndTheProjectSaveAsTheyWent) {
  const std::string foundRelays = WithUnits(
      std::string(NewRelays) +
      "<Unit Address=\"23\" UnitType=\"REL8\" FirmwareVersion=\"1.0\""
      " SerialNumber=\"3003.11\" in-db=\"no\" in-model=\"yes\">"
      "<param name=\"UnitType\" value=\"REL8\"/><param name=\"UnitAddress\" value=\"23\"/>"
      "<param name=\"Application\" value=\"56 255\"/></Unit>");
  const std::string groupTen = GroupTenOnBothFloors();
  // Group 10 stands here with a level of its own at 127, by another name than theirs.
  const std::string levelHere =
      zarn_agent::ReplaceAllText(groupTen, "<Group Address=\"10\" TagName=\"Study\"/>",
                                 "<Group Address=\"10\" TagName=\"Study\">"
                                 "<Level Value=\"127\" Address=\"127\" TagName=\"Quarter\"/>"
                                 "</Group>",
                                 false);
  using TRun = std::function<void(PhysicalUnitsCommands*)>;
  const TRun addUnits = [](PhysicalUnitsCommands* t) {
    t->Select({21, 22, 23});
    t->Answers = {2};
    t->Commands->AddUnitsToDatabase();
  };
  const TRun addAndTransfer = [](PhysicalUnitsCommands* t) {
    t->Select({21, 22, 23});
    t->Answers = {1};
    t->Commands->AddUnitsToDatabase();
  };
  const TRun addOneAndTransfer = [](PhysicalUnitsCommands* t) {
    t->Select({21});
    t->Answers = {1};
    t->Commands->AddUnitsToDatabase();
  };
  const TRun getSerials = RunGetSerials;
  const TRun snapshot = RunSnapshot;
  const TRun setProjectName = [](PhysicalUnitsCommands* t) {
    t->Answers = {1, 1};
    dynamic_cast<TnmNetwork*>(NodeManagerOf(t->Form->TreeView1->topLevelItem(0)))->SetProjectAll();
  };
  const TRun copyTags = RunCopyTags;
  // Three relays added at once, each at the first address free when it is named.
  const TRun addThree = [](PhysicalUnitsCommands* t) {
    TUnitType* type =
        FindUnitTypeByCode(InstallationOf(t->Network)->GetUnitCatalog()->Units, "REL8");
    AnswerAddingUnits(type, 3);
    dynamic_cast<TnmUnits*>(NodeManagerOf(t->UnitsNode))->Add();
  };
  const TRun transferToNetwork = RunTransferToNetwork;
  const TRun addGroups = RunAddGroups;
  const char* const refusedSave = "error \"400 Operation failed: refused\" for \"project save\"";
  const char* const cutSave = "disconnect for \"project save\"";
  const std::string added =
      "These were added to the database: REL8 at address 21, REL8 at "
      "address 22, REL8 at address 23.";
  const std::string notSaved = "The project was not saved on the gateway";
  const std::string firstUnitStood =
      "The project database has saved the new unit REL8 at address 0. What follows the save "
      "failed: ";
  struct TRow {
    const char* Name;
    std::string Fixture;
    std::string Fault;
    TRun Run;
    std::vector<int> Shown;
    // What the end box says (message 20081, or the one named first in Shown after the
    // command's own questions), and what it must not.
    std::vector<std::string> Says;
    std::vector<std::string> NotSays;
    bool SnapshotMode = false;
    // Values the gateway holds afterwards, beside what the model holds.
    std::map<std::string, std::string> Holds = {};
    // Set Project Name: the units on the bus that hold the project's name afterwards (none
    // given: every unit but the one refused).
    std::optional<int> Named = std::nullopt;
  };
  const std::string lostBefore = "the connection was lost before it was reached";
  const std::vector<TRow> rows = {
      {"Add Unit to DB, the link cut inside the first unit's transfer after its add stood",
       foundRelays,
       "disconnect for \"pp start\" times 1",
       addAndTransfer,
       {3073, SavedThenFailedMessage},
       {"These were added to the database: REL8 at address 21.",
        "Not added to the database: REL8 at address 22: the connection was lost before it was "
        "reached",
        "Not added to the database: REL8 at address 23: the connection was lost before it was "
        "reached",
        notSaved},
       {}},
      {"Add Unit to DB of one unit, the database copy's serial refused after its transfer saved",
       foundRelays,
       "error \"400 Operation failed: refused\" for \"dbset !1045/SerialNumber\" skip 1 times 1",
       addOneAndTransfer,
       {3073, SavedThenFailedMessage},
       {"What follows the save failed"},
       {notSaved}},
      {"Add Unit to DB, the project's save refused at the end",
       foundRelays,
       refusedSave,
       addUnits,
       {3073, SavedThenFailedMessage},
       {added, notSaved},
       {}},
      {"Add Unit to DB, the link cut at the project's save",
       foundRelays,
       cutSave,
       addUnits,
       {3073, SavedThenFailedMessage},
       {added, notSaved},
       {}},
      {"Get Serials, the project's save refused at the end",
       DemoFixture(),
       refusedSave,
       getSerials,
       {SavedThenFailedMessage},
       {"These were given the serial number found on the network:", notSaved},
       {}},
      {"Snapshot, the project's save refused after the deletes",
       DemoFixture(),
       refusedSave,
       snapshot,
       {SavedThenFailedMessage},
       {"These were deleted from the database:", notSaved},
       {},
       true},
      {"Snapshot, the link cut at the project's save after the deletes",
       DemoFixture(),
       cutSave,
       snapshot,
       {SavedThenFailedMessage},
       {"These were deleted from the database:", notSaved},
       {},
       true},
      // Each unit's name is written to the unit, then to its database copy: skip 2 meets the
      // second unit's own write.
      {"Set Project Name, one unit's save refused",
       WithUnits(""),
       "error \"408 Operation failed: Unit save failed\" for \"pp save\" skip 2 times 1",
       setProjectName,
       {23116, 3035, 3034, 23118},
       {},
       {}},
      {"Set Project Name, one unit's firmware not the session's",
       WithUnits(""),
       "error \"408 Operation failed: Destination version or type do not match source\" for \"pp "
       "save\" skip 2 times 1",
       setProjectName,
       {23116, 3035, 3034, 23118},
       {},
       {}},
      {"Set Project Name, one unit's value out of range",
       WithUnits(""),
       "error \"462 value out of range in parameter Project\" for \"pp set\" skip 2 times 1",
       setProjectName,
       {23116, 3035, 3034, 23118},
       {},
       {}},
      {"Set Project Name, one unit's session not found",
       WithUnits(""),
       "error \"408 Operation failed: Programming session not found\" for \"pp save\" skip 2 "
       "times 1",
       setProjectName,
       {23116, 3035, 3034, 23118},
       {},
       {}},
      {"Set Project Name, the first unit's database copy refused after the unit took the name",
       WithUnits(""),
       "error \"408 Operation failed: Unit save failed\" for \"pp save\" skip 1 times 1",
       setProjectName,
       {23116, SavedThenFailedMessage},
       {"These were given the project name: PC_TEL at address 1, ", "After PC_TEL at address 1:"},
       {}},
      {"Set Project Name, the link cut at the third unit's save",
       WithUnits(""),
       "disconnect for \"pp save\" skip 4 times 1",
       setProjectName,
       {23116, SavedThenFailedMessage},
       {"These were given the project name: PC_TEL at address 1, ", lostBefore, notSaved},
       {},
       false,
       {},
       2},
      {"Set Project Name, the project's save refused at the end",
       WithUnits(""),
       refusedSave,
       setProjectName,
       {23116, SavedThenFailedMessage},
       {"These were given the project name: PC_TEL at address 1, ", notSaved},
       {"After "}},
      // One project save, after the last unit: the gateway refuses none but a second.
      {"Set Project Name, a project save refused that a later one would have made good",
       WithUnits(""),
       "error \"400 Operation failed: refused\" for \"project save\" times 1",
       setProjectName,
       {23116, SavedThenFailedMessage},
       {notSaved},
       {"After "}},
      // Adding units saves the project after each unit, and whatever fails after the first
      // stood ends the adding there, told as a failure after that unit's save, which names it.
      {"Add Unit of three at once, the second's add refused",
       WithUnits(""),
       "error \"400 Operation failed: refused\" for DBAdd skip 1 times 1",
       addThree,
       {SavedThenFailedMessage},
       {firstUnitStood + "refused"},
       {notSaved, "These were added"}},
      {"Add Unit of three at once, the link cut at the second's add",
       WithUnits(""),
       "disconnect for DBAdd skip 1 times 1",
       addThree,
       {SavedThenFailedMessage},
       {firstUnitStood + "Socket Closed, cannot write data", notSaved},
       {"These were added"}},
      {"Add Unit of three at once, the first unit's project save refused",
       WithUnits(""),
       refusedSave,
       addThree,
       {SavedThenFailedMessage},
       {firstUnitStood, notSaved},
       {"These were added"}},
      {"Transfer Units to the network, the link cut at the second unit's save",
       DemoFixture(),
       "disconnect for \"pp save\" skip 1 times 1",
       transferToNetwork,
       {SavedThenFailedMessage},
       {"These were transferred to the network: ", lostBefore, notSaved},
       {}},
      {"Transfer Units to the network, the project's save refused at the end",
       DemoFixture(),
       refusedSave,
       transferToNetwork,
       {SavedThenFailedMessage, 5071},
       {"These were transferred to the network: ", notSaved},
       {"Not transferred", "After "}},
      {"Copy Tags, the project's save refused at the end",
       groupTen,
       refusedSave,
       copyTags,
       {23115, SavedThenFailedMessage},
       {"These were copied: ", notSaved},
       {"After "}},
      // The level's name is cut; its value, the same here, is not written: nothing of the level
      // stood, and the groups after it are not tried.
      {"Copy Tags, the link cut at a level's new name",
       levelHere,
       "disconnect for dbset skip 1 times 1",
       copyTags,
       {23115, SavedThenFailedMessage},
       {"Not copied: level \"Half\" (127)",
        "Not copied: group \"Bedroom 2\" (11) of application 56: " + lostBefore, notSaved},
       {"After level"}},
      {"Copy Tags, the new name of a group that stands here refused",
       groupTen,
       "error \"400 Operation failed: value refused\" for dbset times 1",
       copyTags,
       {23115, SavedThenFailedMessage},
       {"Not copied: group \"Bedroom 1\" (10)"},
       {},
       false,
       {{"level 56/10/127", "Half"}}},
      {"Add Groups, the second's add refused",
       DemoFixture(),
       "error \"400 Operation failed: refused\" for DBAdd skip 1 times 1",
       addGroups,
       {20009, 20015, SavedThenFailedMessage},
       {"These were added: group \"Stairs\" (20), group \"Porch\" (22).",
        "Not added: group \"Landing\" (21): "},
       {notSaved},
       false,
       {{"group 56/20", "Stairs"}, {"group 56/22", "Porch"}}},
      {"Add Groups, the link cut at the second's add",
       DemoFixture(),
       "disconnect for DBAdd skip 1 times 1",
       addGroups,
       {20009, 20015, SavedThenFailedMessage},
       {"These were added: group \"Stairs\" (20).", "Not added: group \"Landing\" (21): ",
        "Not added: group \"Porch\" (22): " + lostBefore, notSaved},
       {},
       false,
       {{"group 56/20", "Stairs"}}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    SetNetworkOnlyMode(row.SnapshotMode);
    Start(row.Fixture);
    if (HasFatalFailure()) return;
    SetModalAnswerer([](QDialog&) {});
    // Each unit on the bus holds another project's name until Set Project Name writes this one.
    {
      std::lock_guard lock(Server->Sim().State().Mutex);
      for (sim::LiveUnit& unit : Server->Sim().State().Db.FindProject("DEMO")->LiveNet(254).Units)
        if (sim::Param* name = sim::FindParam(unit.Params, "Project")) name->Value = "OLD";
    }
    // What reaches the top is told there, as the program's exception hook does.
    if (!ErrorManager()->FindError(100000, false))
      ErrorManager()->RegisterError(100000, 100000, "%1", dtError);
    Server->Fault(row.Fault);
    Texts.clear();
    try {
      row.Run(this);
    } catch (const std::exception& e) {
      ErrorManager()->HandleException(e);
    }
    EXPECT_EQ(Shown, row.Shown);
    const std::string told = Texts[SavedThenFailedMessage];
    for (const std::string& says : row.Says) EXPECT_THAT(told, ::testing::HasSubstr(says));
    for (const std::string& never : row.NotSays)
      EXPECT_THAT(told, ::testing::Not(::testing::HasSubstr(never)));
    // The project's save is the run's: told once, where it is told.
    size_t notSavedCount = 0;
    for (size_t at = told.find(notSaved); at != std::string::npos; at = told.find(notSaved, at + 1))
      ++notSavedCount;
    EXPECT_LE(notSavedCount, 1u) << told;
    if (!Ws->Communicator->IsConnected()) {
      ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
      RunHeldRepairs(Ws->Communicator);
    }
    const std::map<std::string, std::string> held = GatewayHolds(*Server, 254);
    EXPECT_EQ(ModelHolds(Network), held);
    for (const auto& [name, value] : row.Holds) {
      auto found = held.find(name);
      EXPECT_TRUE(found != held.end() && found->second == value) << name;
    }
    if (row.SnapshotMode) {
      // Every unit the gateway let go is gone, and nothing is copied over what stays.
      EXPECT_EQ(Network->Units->GetCount(), 0);
      EXPECT_EQ(Sent("project copy"), 0);
    }
    if (row.Shown.front() == 23116) {
      // Every unit but one refused took the name.
      std::lock_guard lock(Server->Sim().State().Mutex);
      int named = 0, units = 0;
      for (sim::LiveUnit& unit : Server->Sim().State().Db.FindProject("DEMO")->LiveNet(254).Units) {
        ++units;
        const sim::Param* name = sim::FindParam(unit.Params, "Project");
        named += name && name->Value == "DEMO" ? 1 : 0;
      }
      EXPECT_EQ(named, row.Named                                              ? *row.Named
                       : std::count(row.Shown.begin(), row.Shown.end(), 3035) ? units - 1
                                                                              : units);
    }
    TearDown();
  }
}

// Every command over several objects and every one-unit transfer of the panel, each met by one
// object another program deleted (its own, or the whole network), one the gateway refuses or the
// link dropped at one: the gone object is told as gone (in a run's one closing box; a delete as
// done already), the rest of a run goes on as for a refusal, and once the road has ended the
// model holds what the gateway holds, the gone object out of it, and no window shows it.
TEST_F(PhysicalUnitsCommands, EveryRunOverSeveralObjectsHoldsWhatTheGatewayHoldsAfterAGoneObject) {
  enum TMeets { mGone, mNetworkGone, mRefused, mDropped };
  using TRun = void (*)(PhysicalUnitsCommands*);
  // What another program deletes on the gateway: the object the road meets.
  using TObject = std::function<TQaldoObject*(TZarnNetwork*)>;
  const TObject unit12 = [](TZarnNetwork* network) -> TQaldoObject* {
    return network->Units->FindByAddress(12);
  };
  const TObject group10 = [](TZarnNetwork* network) -> TQaldoObject* {
    return network->Applications->Find(56)->Groups->GetGroup(10, false);
  };
  const TObject lighting = [](TZarnNetwork* network) -> TQaldoObject* {
    return network->Applications->Find(56);
  };
  const TObject groundFloor = [](TZarnNetwork* network) -> TQaldoObject* { return network; };
  struct TRoad {
    const char* Name;
    TRun Run;
    std::string Fixture;
    bool SnapshotMode;
    TObject Gone;
    // The fault that refuses one object, and the one that drops the link at one.
    std::string Refused;
    std::string Dropped;
    // The other program deletes the object just before this command of the road reaches the
    // gateway; none: before the road starts.
    std::string GoneBetween = {};
    // What else holds once the road that met the object gone has ended.
    std::function<void(PhysicalUnitsCommands*)> AfterGone = {};
  };
  const std::string goneWords = "deleted on the gateway, by another program";
  // The panel's "Exists in Database" of the unit found at 12, once it has been shown again.
  auto panelSays = [](const char* exists) {
    return [exists](PhysicalUnitsCommands* t) {
      auto shown = [t]() -> std::string {
        QTreeWidget* list = t->Toolbar->lsvUnits;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
          if (PhysicalUnitsCommands::RowUnit(list->topLevelItem(i)) == t->Found(12))
            return CellShownText(*list->topLevelItem(i), 6).toStdString();
        return "no row";
      };
      EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == exists; }, 60000)) << shown();
    };
  };
  const auto notInDatabase = panelSays("No");
  // The conversion stands: the new dimmer holds the source's place on the gateway and here.
  const auto converted = [](PhysicalUnitsCommands* t) {
    ASSERT_NE(t->Stored(12), nullptr);
    EXPECT_EQ(t->Stored(12)->GetUnitType(), "DIM8");
    EXPECT_EQ(GatewayHolds(*t->Server, 254)["unit 12"].rfind("DIM8", 0), 0u);
  };
  const std::vector<TRoad> roads = {
      {"Snapshot",
       RunSnapshot,
       DemoFixture(),
       true,
       unit12,
       "error \"400 Operation failed: unit in use\" for dbdelete skip 1 times 1",
       "disconnect for dbdelete skip 1 times 1",
       {},
       notInDatabase},
      {"Get Serials",
       RunGetSerials,
       DemoFixture(),
       false,
       unit12,
       "error \"400 Operation failed: value refused\" for dbset skip 2 times 1",
       "disconnect for dbset skip 2 times 1",
       {},
       notInDatabase},
      {"Transfer Units to the network",
       RunTransferToNetwork,
       DemoFixture(),
       false,
       unit12,
       "error \"408 Operation failed: Unit save failed\" for \"pp save\" skip 1 times 1",
       "disconnect for \"pp save\" skip 1 times 1",
       {},
       notInDatabase},
      {"Transfer Units to the database",
       RunTransferToDatabase,
       DemoFixture(),
       false,
       unit12,
       "error \"408 Operation failed: Unit save failed\" for \"pp save\" skip 1 times 1",
       "disconnect for \"pp save\" skip 1 times 1",
       {},
       notInDatabase},
      // The source's delete, after its values stood in the new unit.
      {"Convert Units", RunConvertUnits, DemoFixture(), false, unit12,
       "error \"400 Operation failed: unit in use\" for dbdelete times 1",
       "disconnect for dbdelete times 1", "vanish for dbdelete times 1", converted},
      {"Copy Tags", RunCopyTags, GroupTenOnBothFloors(), false, group10,
       "error \"400 Operation failed: value refused\" for dbset times 1",
       "disconnect for dbset times 1"},
      {"Add Groups", RunAddGroups, DemoFixture(), false, lighting,
       "error \"400 Operation failed: refused\" for DBAdd skip 1 times 1",
       "disconnect for DBAdd skip 1 times 1"},
      {"Add Units to DB", RunAddUnitsToDatabase, WithUnits(NewRelays), false, groundFloor,
       "error \"408 Operation failed: refused\" for DBAdd times 1", "disconnect for DBAdd times 1"},
      {"the unit's database programming to the bus", RunDatabaseUnitToBus, DemoFixture(), false,
       unit12, "error \"408 Operation failed: Unit save failed\" for \"pp save\" times 1",
       "disconnect for \"pp save\" times 1", {}, notInDatabase},
      {"the unit's bus programming to the database", RunBusUnitToDatabase, DemoFixture(), false,
       unit12, "error \"408 Operation failed: Unit save failed\" for \"pp save\" times 1",
       "disconnect for \"pp save\" times 1", {}, notInDatabase},
      {"Unit to DB", RunUnitToDatabase, DemoFixture(), false, unit12,
       "error \"408 Operation failed: Unit save failed\" for \"pp save\" times 1",
       "disconnect for \"pp save\" times 1", {}, notInDatabase},
  };
  for (const TRoad& road : roads)
    for (TMeets meets : {mGone, mNetworkGone, mRefused, mDropped}) {
      SCOPED_TRACE(std::string(road.Name) + (meets == mGone          ? ", gone"
                                             : meets == mNetworkGone ? ", network gone"
                                             : meets == mRefused     ? ", refused"
                                                                     : ", dropped"));
      SetNetworkOnlyMode(road.SnapshotMode);
      Start(road.Fixture);
      if (HasFatalFailure()) return;
      TQaldoObject* met = meets == mNetworkGone ? Network : road.Gone(Network);
      ASSERT_NE(met, nullptr);
      const std::string oid = met->GetOIDText();
      const bool gone = meets == mGone || meets == mNetworkGone;
      if (meets == mNetworkGone || (meets == mGone && road.GoneBetween.empty())) {
        std::lock_guard lock(Server->Sim().State().Mutex);
        sim::Database& db = Server->Sim().State().Db;
        ASSERT_NE(db.FindOid(oid), nullptr);
        db.DeleteObject(db.FindOid(oid));
      } else {
        Server->Fault(meets == mGone      ? road.GoneBetween
                      : meets == mRefused ? road.Refused
                                          : road.Dropped);
      }
      // The units panel goes with its network's node, or stays: its form tells which.
      QPointer<TfrmPhysicalUnitsDisplay> shown = Toolbar;
      // A snapshot goes on to the copy over the database it emptied: its form is offered.
      bool copyOffered = false;
      SetModalAnswerer([&copyOffered](QDialog& dialog) {
        copyOffered = copyOffered || dynamic_cast<TfrmUnitsTransfer*>(&dialog);
      });
      if (!ErrorManager()->FindError(100000, false))
        ErrorManager()->RegisterError(100000, 100000, "%1", dtError);
      Texts.clear();
      try {
        road.Run(this);
      } catch (const std::exception& e) {
        ErrorManager()->HandleException(e);
      }
      SetModalAnswerer(nullptr);
      if (!Ws->Communicator->IsConnected()) {
        ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
        RunHeldRepairs(Ws->Communicator);
      }
      // Once every step the run put off has come due.
      auto due = std::make_shared<bool>(false);
      AfterWork(Form.get(), [due] { *due = true; });
      ASSERT_TRUE(QTest::qWaitFor([&] { return *due; }, 60000));
      std::string told;
      for (const auto& [number, text] : Texts) told += text + "\n";
      if (gone) {
        EXPECT_THAT(told, ::testing::HasSubstr(goneWords));
        EXPECT_EQ(Ws->FindObjectByOID(oid), nullptr);
        // The run stops at the first answer that its network is gone, and tells it once.
        if (meets == mNetworkGone) {
          size_t times = 0;
          for (size_t at = told.find(goneWords); at != std::string::npos;
               at = told.find(goneWords, at + 1))
            ++times;
          EXPECT_EQ(times, 1u) << told;
        }
        if (meets == mGone && road.AfterGone) road.AfterGone(this);
      } else {
        EXPECT_THAT(told, ::testing::Not(::testing::HasSubstr(goneWords)));
      }
      if (road.SnapshotMode) {
        EXPECT_EQ(copyOffered, meets == mGone);
      }
      EXPECT_EQ(ModelHolds(Project, 254), GatewayHolds(*Server, 254)) << told;
      // The browser shows no network the model let go, and the units panel still standing
      // reads its rows afresh without touching what was freed.
      std::vector<TZarnNetwork*> networks;
      for (int i = 0; i < Project->Networks->GetCount(); ++i)
        networks.push_back(Project->Networks->NetworkAt(i));
      for (int i = 0; i < Form->TreeView1->topLevelItemCount(); ++i)
        if (auto* node =
                dynamic_cast<TnmNetwork*>(NodeManagerOf(Form->TreeView1->topLevelItem(i)))) {
          EXPECT_NE(std::find(networks.begin(), networks.end(), node->Network()), networks.end());
        }
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      if (shown) Panel->RefreshUnitList();
      TearDown();
    }
}

}  // namespace

namespace {

// The command texts the gateway received from the first line on, without their ids.
std::vector<std::string> CommandTexts(const std::vector<std::string>& lines, size_t from) {
  std::vector<std::string> texts;
  for (size_t i = from; i < lines.size(); ++i) {
    const size_t close = lines[i].find(']');
    if (lines[i].rfind("--", 0) == 0 || close == std::string::npos) continue;
    texts.push_back(lines[i].substr(close + 1));
  }
  return texts;
}

// The first two words of a command, lower case: what a fault matches it by.
std::string CommandWords(const std::string& text) {
  std::vector<std::string> words = zarn_agent::SplitWords(text);
  std::string result;
  for (size_t i = 0; i < words.size() && i < 2; ++i) result += (i ? " " : "") + LowerCase(words[i]);
  return result;
}

// What a road that saves to a unit does, and where its save is answered.
struct TSaveRoadCase {
  const char* Name;
  // The first command from the road's start that saves: its first words, or a part of its
  // text with a slash (a value's path, the command's first words holding an object's id).
  const char* Answer;
  // Numbers that would tell the answered save failed (a later unit's own save may fail).
  std::vector<int> Failures;
  // The save is the database's: the project's own save follows it.
  bool ProjectSaveFollows;
  std::function<void(sim::Project&)> Prepare;
  std::function<void()> Run;
  // The value the road carries, as the model holds it and as the gateway does.
  std::function<std::string()> ModelValue;
  std::function<std::string(sim::Project&)> GatewayValue;
  // The simulator's fixture; empty: the demonstration project with the relays at 22.
  std::string Fixture = {};
  // Each command is refused instead of cut.
  bool Refuses = false;
  // Refused from the add of this element on (its own number, address and name among them),
  // not only after the answer; none: after the answer.
  const char* RefusedFromAdd = nullptr;
  // How the box that tells a save stood gives its account of what stood (a run over units
  // names those done, however many it holds).
  std::string Stood = "has saved the new values";
};

}  // namespace

// Every road that saves a unit's programming or adds a unit or a network, cut at each command
// after the unit or the database answered the save or the add stood whole: the save is told
// as saved (with what failed after it, the project's own save in the installer's words),
// never as a save that failed, and once the gateway answers again the model holds what the
// gateway holds.
// A road walks a dozen cuts or more, each with the browser started anew: each road runs in a
// process of its own, so that no run of the table outlasts a test's time.
namespace {
class SaveRoadCuts : public PhysicalUnitsCommands,
                     public ::testing::WithParamInterface<std::string> {};
}  // namespace

TEST_P(SaveRoadCuts, ASaveCutAfterItsAnswerIsToldAsSavedAndTheModelIsTheGateways) {
  auto liveParam = [](sim::Project& project, long address, const char* name) {
    const sim::Param* param = sim::FindParam(project.FindLiveUnit(254, address)->Params, name);
    return param ? param->Value : std::string();
  };
  auto storedParam = [](sim::Project& project, long address, const char* name) {
    for (auto& unit : project.FindNetwork(254)->Children)
      if (unit->Kind == "Unit" && unit->Address() == address)
        if (const sim::Param* param = sim::FindParam(unit->Params, name)) return param->Value;
    return std::string();
  };
  auto setParam = [](sim::ParamList& list, const char* name, const std::string& value) {
    if (sim::Param* param = sim::FindParam(list, name))
      param->Value = value;
    else
      list.push_back({name, value, std::nullopt});
  };
  auto storedName = [&](sim::Project& project) {
    for (auto& unit : project.FindNetwork(254)->Children)
      if (unit->Kind == "Unit" && unit->Address() == 12)
        setParam(unit->Params, "UnitName", "PORCH");
  };
  auto liveName = [&](sim::Project& project) {
    setParam(project.FindLiveUnit(254, 12)->Params, "UnitName", "PORCH");
  };
  // The transfer form in the direction, run for the unit at 12 alone; a unit that saved is
  // never shown as failed in its row.
  auto transferForm = [&](int direction) {
    SetModalAnswerer([&](QDialog& dialog) {
      auto* form = dynamic_cast<TfrmUnitsTransfer*>(&dialog);
      if (!form) return;
      ASSERT_EQ(form->Direction, direction);
      QTreeWidgetItem* twelve = nullptr;
      for (int i = 0; i < form->RowCount(); ++i) {
        const bool chosen = TfrmUnitsTransfer::RowUnit(form->Row(i))->GetAddress() == 12;
        form->SetCheckedByHand(form->Row(i), chosen);
        if (chosen) twelve = form->Row(i);
      }
      ASSERT_NE(twelve, nullptr);
      form->actTransfer->trigger();
      EXPECT_THAT(form->RowStatus(twelve), ::testing::Not(::testing::HasSubstr("failed")));
      form->btnClose->click();
    });
    auto* units = dynamic_cast<TnmUnits*>(NodeManagerOf(UnitsNode));
    if (direction == 0)
      units->AllToNetwork();
    else
      units->TransferNetworkToDatabase();
  };
  auto sortedText = [](std::vector<std::string> items) {
    std::sort(items.begin(), items.end());
    std::string text;
    for (const std::string& item : items) text += item + "; ";
    return text;
  };
  // One value of each database unit by address, as the model and as the gateway hold it.
  auto modelByAddress = [&](const std::function<std::string(TZarnUnit*)>& value) {
    std::vector<std::string> units;
    for (int i = 0; i < Network->Units->GetCount(); ++i)
      units.push_back(Network->Units->UnitAt(i)->GetAddressDecimal() + " " +
                      value(Network->Units->UnitAt(i)));
    return sortedText(units);
  };
  auto gatewayByAddress = [&](sim::Project& project, const char* name) {
    std::vector<std::string> units;
    for (auto& unit : project.FindNetwork(254)->Children)
      if (unit->Kind == "Unit") {
        const std::string* address = unit->Value("Address");
        const std::string* value = unit->Value(name);
        units.push_back((address ? *address : "none") + " " + (value ? *value : ""));
      }
    return sortedText(units);
  };
  auto modelUnits = [&] {
    return modelByAddress([](TZarnUnit* unit) { return unit->GetUnitType(); });
  };
  auto gatewayUnits = [&](sim::Project& project) { return gatewayByAddress(project, "UnitType"); };
  // The application of the relays at 21, as the model and as the unit hold them.
  auto relaysApplication = [&] {
    TZarnApplication* application = Found(21)->GetApplication();
    return application ? std::to_string(application->GetAddress()) : std::string("none");
  };
  auto liveRelaysApplication = [&](sim::Project& project) {
    const std::string value = liveParam(project, 21, "Application");
    return std::to_string(std::stol(value.substr(0, value.find(' ')), nullptr, 0));
  };
  const std::vector<TSaveRoadCase> roads = {
      {"unit to database",
       "pp save",
       {3063, 3064, 4032},
       true,
       [&](sim::Project& project) {
         setParam(project.FindLiveUnit(254, 12)->Params, "UnitName", "PORCH");
       },
       [&] {
         Select({12});
         Press(Toolbar->btnSingleUnitProgrammingToDatabase);
       },
       [&] { return Stored(12)->GetUnitName(); },
       [&](sim::Project& project) { return storedParam(project, 12, "UnitName"); }},
      {"unit to network",
       "pp save",
       {3064, 20046, 20050},
       false,
       [&](sim::Project& project) {
         for (auto& unit : project.FindNetwork(254)->Children)
           if (unit->Kind == "Unit" && unit->Address() == 12)
             setParam(unit->Params, "UnitName", "PORCH");
       },
       [&] { Commands->TransferDatabaseToNetwork(Stored(12)); },
       [&] { return Stored(12)->GetUnitName(); },
       [&](sim::Project& project) { return liveParam(project, 12, "UnitName"); }},
      {"project name of every unit",
       "pp save",
       {},
       false,
       [&](sim::Project& project) {
         for (sim::LiveUnit& unit : project.LiveNet(254).Units)
           setParam(unit.Params, "Project", "ELSEWHERE");
       },
       [&] {
         auto* node = dynamic_cast<TnmNetwork*>(NodeManagerOf(Form->TreeView1->topLevelItem(0)));
         node->SetProjectAll();
       },
       // The units the road reached: the model knows no project name of the others.
       [&] {
         std::string names;
         for (int i = 0; i < Network->PhysicalUnits->GetCount(); ++i)
           if (TZarnUnit* unit = Network->PhysicalUnits->UnitAt(i); !unit->GetProjectName().empty())
             names += UpperCase(unit->GetProjectName()) + " ";
         return names;
       },
       [&](sim::Project& project) {
         std::string names;
         for (int i = 0; i < Network->PhysicalUnits->GetCount(); ++i)
           if (TZarnUnit* unit = Network->PhysicalUnits->UnitAt(i); !unit->GetProjectName().empty())
             names += UpperCase(liveParam(project, unit->GetAddress(), "Project")) + " ";
         return names;
       },
       {},
       false,
       nullptr,
       // A run over the units: the first, whose save answered, is named as done.
       "These were given the project name: PC_TEL at address 1"},
  };
  auto modelSerials = [&] {
    return modelByAddress([](TZarnUnit* unit) { return unit->GetSerialNumber(); });
  };
  auto gatewaySerials = [&](sim::Project& project) {
    return gatewayByAddress(project, "SerialNumber");
  };
  // The networks of the project, "number name", and the units of 254 with their serials.
  auto modelNetworksAndUnits = [&] {
    std::vector<std::string> networks;
    for (int i = 0; i < Project->Networks->GetCount(); ++i)
      networks.push_back(std::to_string(Project->Networks->NetworkAt(i)->GetNetworkNumber()) + " " +
                         Project->Networks->NetworkAt(i)->GetTagName());
    // The applications of the network made, by address, with their names.
    std::vector<std::string> applications;
    if (TZarnNetwork* made = Project->Networks->FindByNumber(12))
      for (int i = 0; i < made->Applications->GetCount(); ++i)
        applications.push_back(made->Applications->ApplicationAt(i)->GetAddressDecimal() + " " +
                               made->Applications->ApplicationAt(i)->GetTagName());
    return sortedText(networks) + sortedText(applications) + modelUnits() + modelSerials();
  };
  auto gatewayNetworksAndUnits = [&](sim::Project& project) {
    std::vector<std::string> networks;
    std::vector<std::string> applications;
    for (auto& network : project.ProjectObject()->Children)
      if (network->Kind == "Network") {
        const std::string* number = network->Value("NetworkNumber");
        const std::string* name = network->Value("TagName");
        networks.push_back((number ? *number : "none") + " " + (name ? *name : ""));
        if (!number || *number != "12") continue;
        for (auto& application : network->Children)
          if (application->Kind == "Application") {
            const std::string* address = application->Value("Address");
            const std::string* tag = application->Value("TagName");
            applications.push_back((address ? *address : "none") + " " + (tag ? *tag : ""));
          }
      }
    return sortedText(networks) + sortedText(applications) + gatewayUnits(project) +
           gatewaySerials(project);
  };
  // The adds: a unit found on the bus into the database, and a network behind the bridge
  // found at 12 (the dimmer's place).
  std::vector<TSaveRoadCase> adds = {
      {"add to database",
       "/catalognumber",
       {},
       true,
       [](sim::Project&) {},
       [&] {
         Select({22});
         Commands->AddUnitsToDatabase();
       },
       [&] { return modelUnits() + modelSerials(); },
       [&](sim::Project& project) { return gatewayUnits(project) + gatewaySerials(project); }},
      {"make network",
       "/interfaceaddress",
       {},
       true,
       [](sim::Project&) {},
       [&] {
         // What a cut leaves to a time-out ends at once.
         qtest::TJumpingClock clock;
         plat::TScopedClock scope(clock);
         Select({12});
         Commands->MakeNetwork();
       },
       modelNetworksAndUnits,
       gatewayNetworksAndUnits,
       WithBridgeAt12()},
  };
  // Add Unit to DB is a run over the units chosen: it names those that were added.
  adds[0].Stood = "These were added to the database: REL8 at address 22.";
  const std::vector<TSaveRoadCase> formRoads = {
      {"transfer form to the database",
       "pp save",
       {},
       true,
       liveName,
       [&] { transferForm(1); },
       [&] { return Stored(12)->GetUnitName(); },
       [&](sim::Project& project) { return storedParam(project, 12, "UnitName"); },
       {},
       false,
       nullptr,
       // A run over the units checked: the one whose save answered is named as done.
       "These were transferred to the database: DIM4 at address 12."},
      {"transfer form to the network",
       "pp save",
       {},
       false,
       storedName,
       [&] { transferForm(0); },
       [&] { return Stored(12)->GetUnitName(); },
       [&](sim::Project& project) { return liveParam(project, 12, "UnitName"); },
       {},
       false,
       nullptr,
       "These were transferred to the network: DIM4 at address 12."},
      // The dimmer found at 12 is of a compatible type the database unit converts to.
      {"conversion",
       "pp save",
       {},
       true,
       [](sim::Project&) {},
       [&] {
         auto* installation = dynamic_cast<TZarnInstallation*>(Ws->Installation);
         if (!FindUnitTypeByCode(installation->GetUnitCatalog()->Units, "DIM8"))
           runtest::AddCatalogueType(installation->GetUnitCatalog(), "DIM8", "DIM4.xml");
         Found(12)->SetUnitType("DIM8");
         TListItem* row = BrowserListItemOf(Form->Browser(), Stored(12));
         ASSERT_NE(row, nullptr);
         auto* manager = dynamic_cast<TnmZarnUnit*>(NodeManagerOf(row));
         ASSERT_NE(manager, nullptr);
         manager->RunHandler([&] { manager->OfferConversion(); });
       },
       modelUnits,
       gatewayUnits},
      // The relays at 21 are left in the identification application: identifying the
      // dimmer moves them to Lighting first.
      {"identify's move to lighting",
       "pp save",
       {},
       false,
       [&](sim::Project& project) {
         setParam(project.FindLiveUnit(254, 21)->Params, "Application", "251 255");
       },
       [&] {
         Found(21)->SetApplication(Network->Applications->GetApplication(251, true));
         TfrmIdentifyUnit form;
         form.Unit = Found(12);
         form.btnStart->click();
         form.timID->stop();
       },
       relaysApplication,
       liveRelaysApplication},
  };
  // The scan read new serials from every unit: each database unit at an address the scan
  // found takes its unit's.
  TSaveRoadCase serials = {"get serials",
                           "/serialnumber",
                           {},
                           true,
                           [](sim::Project&) {},
                           [&] {
                             for (int i = 0; i < Network->PhysicalUnits->GetCount(); ++i) {
                               TZarnUnit* unit = Network->PhysicalUnits->UnitAt(i);
                               unit->SetSerialNumber("77." + unit->GetAddressDecimal());
                             }
                             dynamic_cast<TnmUnits*>(NodeManagerOf(UnitsNode))->GetSerials();
                           },
                           modelSerials,
                           gatewaySerials};
  // A run over several units names those whose serial stood, the first whose save answered
  // among them.
  serials.Stood = "These were given the serial number found on the network: PC_TEL at address 1";
  std::vector<TSaveRoadCase> every = roads;
  every.push_back(serials);
  every.insert(every.end(), formRoads.begin(), formRoads.end());
  every.insert(every.end(), adds.begin(), adds.end());
  TSaveRoadCase refusedMakeNetwork = adds.back();
  refusedMakeNetwork.Name = "make network refused";
  refusedMakeNetwork.Refuses = true;
  refusedMakeNetwork.RefusedFromAdd = "network";
  every.push_back(refusedMakeNetwork);
  std::map<int, std::string> texts;
  auto start = [&](const TSaveRoadCase& road) {
    Start(road.Fixture.empty() ? WithUnits(NewRelays) : road.Fixture);
    if (HasFatalFailure()) return;
    SetModalAnswerer([](QDialog&) {});
    DialogHook.emplace([&](const TErrorDialogRequest& request) {
      Shown.push_back(request.Error->Number);
      texts[request.Error->Number] = request.MessageText;
      return TErrorDialogAnswer{1, false};
    });
    sim::ServerState& state = Server->Sim().State();
    std::lock_guard lock(state.Mutex);
    road.Prepare(*state.Db.FindProject("DEMO"));
  };
  auto modelIsTheGateways = [&](const TSaveRoadCase& road) {
    sim::ServerState& state = Server->Sim().State();
    std::string gateway;
    {
      std::lock_guard lock(state.Mutex);
      gateway = road.GatewayValue(*state.Db.FindProject("DEMO"));
    }
    EXPECT_EQ(road.ModelValue(), gateway);
  };
  ASSERT_TRUE(std::any_of(every.begin(), every.end(),
                          [](const TSaveRoadCase& road) { return road.Name == GetParam(); }))
      << "no road " << GetParam();
  for (const TSaveRoadCase& road : every) {
    if (road.Name != GetParam()) continue;
    SCOPED_TRACE(road.Name);
    start(road);
    if (HasFatalFailure()) return;
    const size_t from = Server->ReceivedLines().size();
    road.Run();
    const std::vector<std::string> sent = CommandTexts(Server->ReceivedLines(), from);
    TearDown();
    const auto answer = std::find_if(sent.begin(), sent.end(), [&](const std::string& text) {
      const std::string answerText = road.Answer;
      if (answerText.find('/') != std::string::npos)
        return LowerCase(text).find(answerText) != std::string::npos;
      return CommandWords(text) == answerText;
    });
    ASSERT_NE(answer, sent.end()) << "the road never saved";
    const auto firstProjectSave = std::find_if(answer, sent.end(), [](const std::string& text) {
      return CommandWords(text) == "project save";
    });
    // The add of the element, by its command's first and last words.
    const auto added = std::find_if(sent.begin(), answer, [&](const std::string& text) {
      const std::vector<std::string> words = zarn_agent::SplitWords(LowerCase(text));
      return road.RefusedFromAdd && words.size() > 2 && words.front() == "dbadd" &&
             words.back() == road.RefusedFromAdd;
    });
    if (road.RefusedFromAdd) {
      ASSERT_NE(added, answer) << "no add of " << road.RefusedFromAdd;
    }
    for (auto cut = road.RefusedFromAdd ? added : answer + 1; cut != sent.end(); ++cut) {
      const std::string words = CommandWords(*cut);
      const long before = std::count_if(
          sent.begin(), cut, [&](const std::string& text) { return CommandWords(text) == words; });
      SCOPED_TRACE((road.Refuses ? "refused at " : "cut at ") + *cut);
      start(road);
      if (HasFatalFailure()) return;
      texts.clear();
      Server->Fault((road.Refuses ? "error \"408 Operation failed: Busy\"" : "disconnect") +
                    std::string(" for \"") + words + "\" skip " + std::to_string(before) +
                    " times 1");
      try {
        road.Run();
      } catch (const std::exception&) {
        // The browser's own report of the lost gateway: what counts is what was told.
      }
      if (!road.Refuses && Server->Sim().State().Faults.Armed() == 0) {
        // Compared once the gateway answers again.
        while (Ws->Communicator->IsConnected()) plat::ProcessMessages();
        ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
        RunHeldRepairs(Ws->Communicator);
      }
      for (int failure : road.Failures)
        EXPECT_THAT(Shown, ::testing::Not(::testing::Contains(failure)));
      std::string told;
      for (const auto& [number, text] : texts) told += std::to_string(number) + ": " + text + "\n";
      if (road.ProjectSaveFollows && words == "project save" && cut == firstProjectSave) {
        EXPECT_THAT(told, ::testing::HasSubstr("The project was not saved on the gateway"));
      }
      if (std::find(Shown.begin(), Shown.end(), SavedThenFailedMessage) != Shown.end()) {
        EXPECT_THAT(texts[SavedThenFailedMessage], ::testing::HasSubstr(road.Stood));
      }
      modelIsTheGateways(road);
      TearDown();
    }
  }
}

namespace {

// A case's name as a test's: its words joined by underscores.
std::string CaseName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    EveryRoad, SaveRoadCuts,
    ::testing::Values("unit to database", "unit to network", "project name of every unit",
                      "transfer form to the database", "transfer form to the network", "conversion",
                      "identify's move to lighting", "get serials", "add to database",
                      "make network", "make network refused"),
    CaseName);

namespace {

// Keys found on the bus at 24, not in the database, and the database's keys at 26 with their
// serial number, not on the bus.
const char* const KeysAt24 =
    "<Unit Address=\"24\" UnitType=\"KEY6\" FirmwareVersion=\"1.4\" SerialNumber=\"2002.44\""
    " in-db=\"no\" in-model=\"yes\">"
    "<param name=\"UnitType\" value=\"KEY6\"/><param name=\"UnitAddress\" value=\"24\"/></Unit>";
const char* const SpareKeys =
    "<Unit Address=\"26\" TagName=\"SPARE KEYS\" UnitType=\"KEY6\" FirmwareVersion=\"1.4\""
    " UnitName=\"KEYS2\" SerialNumber=\"2002.44\" CatalogNumber=\"ZB-KEY6\" on-bus=\"no\">"
    "<param name=\"UnitType\" value=\"KEY6\"/><param name=\"UnitAddress\" value=\"26\"/>"
    "<param name=\"UnitName\" value=\"KEYS2\"/><param name=\"SerialNo\" value=\"2002.44\"/>"
    "<param name=\"FirmwareVersion\" value=\"1.4\"/><param name=\"Project\" value=\"DEMO\"/>"
    "</Unit>";

// Each item once, sorted, as one text.
std::string SortedItems(std::vector<std::string> items) {
  std::sort(items.begin(), items.end());
  std::string text;
  for (const std::string& item : items) text += item + "; ";
  return text;
}

class UnitsFormCuts : public PhysicalUnitsCommands,
                      public ::testing::WithParamInterface<std::string> {};

}  // namespace

// A units form run over two units, its link cut at each command the run sends: the run ends
// there (nothing more reaches the gateway), the installer is told once (the run's box, or the
// watch's notice where nothing stood yet; never both, never the form's word that it completed),
// and once the gateway answers again the model holds what the gateway holds.
TEST_P(UnitsFormCuts, ALinkCutAtEachCommandEndsTheRunToldOnce) {
  // Converting: the database's dimmer at 12 and keys at 14 to the compatible types found on
  // the bus. Readdressing by serial: the relays found at 21 to 25 (whose keys move aside), the
  // keys found at 24 to 26.
  const bool convert = GetParam() == "convert units";
  const std::string fixture =
      convert ? DemoFixture()
              : WithUnits(std::string(SpareRelays) + KeysAt25 + KeysAt24 + SpareKeys);
  std::vector<std::string> boxes;
  size_t runEnd = 0;
  auto start = [&] {
    Start(fixture);
    if (HasFatalFailure()) return;
    RegisterUnexpectedFailureError();
    Form->WatchGateway(Ws->Communicator);
    if (convert) {
      auto* installation = dynamic_cast<TZarnInstallation*>(Ws->Installation);
      runtest::AddCatalogueType(installation->GetUnitCatalog(), "DIM8", "DIM4.xml");
      runtest::AddCatalogueType(installation->GetUnitCatalog(), "KEY8", "KEY6.xml");
      Found(12)->SetUnitType("DIM8");
      Found(14)->SetUnitType("KEY8");
    }
    boxes.clear();
    SetModalAnswerer([&](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog))
        boxes.push_back(box->text().toStdString());
      auto* form = dynamic_cast<TfrmUnitsRun*>(&dialog);
      if (!form) return;
      EXPECT_EQ(form->RowCount(), 2);
      if (auto* converting = dynamic_cast<TfrmConvertUnits*>(form))
        converting->actConvertUnits->trigger();
      if (auto* readdressing = dynamic_cast<TfrmSerialReaddress*>(form))
        readdressing->actReaddress->trigger();
      runEnd = Server->ReceivedLines().size();
      form->btnClose->click();
    });
    Shown.clear();
  };
  auto run = [&] {
    if (convert) {
      RunGatewayAction([&] { dynamic_cast<TnmUnits*>(NodeManagerOf(UnitsNode))->ConvertUnits(); });
    } else {
      Press(Toolbar->btnMatchSerials);
    }
  };
  // The database's units when converting, those on the bus when readdressing: "address type".
  auto modelHolds = [&] {
    std::vector<std::string> units;
    TZarnUnitManager* side = convert ? Network->Units : Network->PhysicalUnits;
    for (int i = 0; i < side->GetCount(); ++i)
      units.push_back(side->UnitAt(i)->GetAddressDecimal() + " " + side->UnitAt(i)->GetUnitType());
    return SortedItems(units);
  };
  auto gatewayHolds = [&] {
    std::vector<std::string> units;
    std::lock_guard lock(Server->Sim().State().Mutex);
    sim::Project& demo = *Server->Sim().State().Db.FindProject("DEMO");
    if (convert) {
      for (auto& unit : demo.FindNetwork(254)->Children)
        if (unit->Kind == "Unit") {
          const std::string* address = unit->Value("Address");
          const std::string* type = unit->Value("UnitType");
          units.push_back((address ? *address : "none") + " " + (type ? *type : ""));
        }
    } else {
      for (const sim::LiveUnit& unit : demo.LiveNet(254).Units)
        units.push_back(std::to_string(unit.Address) + " " + unit.Type);
    }
    return SortedItems(units);
  };
  // Shared: a wait given up leaves the put-off call a flag of its own to write. The minute is a
  // guard against a hang only, as every browser test's wait for put-off calls.
  auto settled = [&] {
    auto due = std::make_shared<bool>(false);
    AfterWork(Form.get(), [due] { *due = true; });
    return QTest::qWaitFor([due] { return *due; }, 60000);
  };
  start();
  if (HasFatalFailure()) return;
  const size_t from = Server->ReceivedLines().size();
  run();
  // The run's own commands: the lists shown afresh after the form are no step of it.
  std::vector<std::string> lines = Server->ReceivedLines();
  lines.resize(runEnd);
  const std::vector<std::string> sent = CommandTexts(lines, from);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  TearDown();
  for (auto cut = sent.begin(); cut != sent.end(); ++cut) {
    const std::string words = CommandWords(*cut);
    const long before = std::count_if(
        sent.begin(), cut, [&](const std::string& text) { return CommandWords(text) == words; });
    SCOPED_TRACE("cut at " + *cut);
    start();
    if (HasFatalFailure()) return;
    Server->Fault("disconnect for \"" + words + "\" skip " + std::to_string(before) + " times 1");
    const size_t mark = Server->ReceivedLines().size();
    run();
    ASSERT_EQ(Server->Sim().State().Faults.Armed(), 0u) << "the link was never cut";
    ASSERT_TRUE(settled());
    // Nothing after the cut: the run never found the gateway again.
    const std::vector<std::string> after = CommandTexts(Server->ReceivedLines(), mark);
    EXPECT_EQ(after.size(), static_cast<size_t>(cut - sent.begin() + 1)) << after.back();
    EXPECT_TRUE(Shown.empty() || Shown == std::vector<int>{SavedThenFailedMessage})
        << ::testing::PrintToString(Shown);
    EXPECT_EQ(Shown.size() + boxes.size(), 1u) << ::testing::PrintToString(boxes);
    while (Ws->Communicator->IsConnected()) plat::ProcessMessages();
    ASSERT_TRUE(Form->Watch()->Reconnect());
    // A half object the reconnect showed and deleted on the installer's Yes leaves the model
    // once no work uses it.
    ASSERT_TRUE(settled());
    EXPECT_EQ(modelHolds(), gatewayHolds());
    TearDown();
  }
}

INSTANTIATE_TEST_SUITE_P(Each, UnitsFormCuts,
                         ::testing::Values("convert units", "serial readdress"), CaseName);
