// The units transfer form against the simulator's demonstration project: the rows each
// direction offers, the bus supply questions before a run, the event port paused around each
// unit taken into the database, an occupied address, Stop, and one project save per run.
#include <QAction>
#include <QDialog>
#include <QMessageBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QWidget>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/GatewayWrites.h"
#include "support/QaldoTestSupport.h"
#include "TobrinFixtures.h"
#include "UnitRunSupport.h"
#include "installation/entity/TZarnNetworkQaldoAgent.h"
#include "installation/gui/CurrentApplicationManager.h"
#include "installation/gui/TGatewayWatch.h"
#include "installation/gui/TfrmUnitsTransfer.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_ScopeEnd.h"
#include "keshgui/ModalSeam.h"
#include "keshxml/Kel_TKeshAttribute.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "shell/Kel_TApplicationManager.h"
#include "support/PostedInput.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "platform/Messages.h"

namespace {

// The demonstration project with a unit at address 23 on the bus that the database lacks,
// holding the clock generator value given.
std::string FoundOnlyOnTheBus(const std::string& clock) {
  std::string fixture = DemoFixture();
  const std::string anchor =
      "<!-- On the bus and in the gateway's model but not yet in the project. -->";
  fixture.insert(fixture.find(anchor) + anchor.size(),
                 "<Unit Address=\"23\" UnitType=\"PC_TEL\" FirmwareVersion=\"4.2\""
                 " SerialNumber=\"1001.9\" in-db=\"no\" in-model=\"yes\">"
                 "<param name=\"UnitType\" value=\"PC_TEL\"/>"
                 "<param name=\"UnitAddress\" value=\"23\"/>"
                 "<param name=\"Application\" value=\"224 255\"/>"
                 "<param name=\"ClockGenEnable\" value=\"" +
                     clock + "\"/></Unit>");
  return fixture;
}

class UnitsTransferTest : public ::testing::Test {
 protected:
  void Start(const std::string& fixture = DemoFixture()) {
    Server = std::make_unique<qtest::TSimServer>(sim::ServerConfig{}, fixture);
    Ws.reset(New<TQaldoWorkSpace>());
    UnitTypeFactory()->WorkSpace = Ws.get();
    Ws->Communicator->SetHost("localhost");
    Ws->Communicator->Port = Server->Port();
    ASSERT_TRUE(Ws->Communicator->TryConnectOrStartServer());
    auto* installation = dynamic_cast<TZarnInstallation*>(Ws->Installation);
    installation->LoadProjects();
    for (const char* code : {"PC_TEL", "PC_SERIAL", "DIM4", "REL8"})
      runtest::AddCatalogueType(installation->GetUnitCatalog(), code, std::string(code) + ".xml");
    DialogHook.emplace([this](const TErrorDialogRequest& request) {
      Shown.push_back(request.Error->Number);
      return TErrorDialogAnswer{Answers.empty() ? 1 : Answers.front(), false};
    });
    TProject* project = OpenBrowserProject(Ws.get(), "DEMO");
    ASSERT_NE(project, nullptr);
    Network = project->Networks->FindByNumber(254);
    TOwned<TZarnNetworkQaldoAgent> agent(New<TZarnNetworkQaldoAgent>());
    agent->Target = Network;
    LoadPhysicalUnitsFromTree(agent.get());
    Form = std::make_unique<TfrmUnitsTransfer>();
    Form->SetNetwork(Network);
  }
  void TearDown() override {
    Form.reset();
    DialogHook.reset();
    UnitTypeFactory()->WorkSpace = nullptr;
    Ws.reset();
    Server.reset();
  }
  void Fill(int direction) {
    Form->SetDirection(direction);
    Form->FillList();
    Shown.clear();
    SentBefore = Server->ReceivedLines().size();
  }
  QTreeWidgetItem* RowAt(int32_t address) {
    for (int i = 0; i < Form->RowCount(); ++i)
      if (Form->RowUnit(Form->Row(i))->GetAddress() == address) return Form->Row(i);
    return nullptr;
  }
  // Only the rows of these addresses checked, as the user would.
  void CheckOnly(std::initializer_list<int32_t> addresses) {
    Form->actUncheckAll->trigger();
    for (int32_t address : addresses) Form->SetCheckedByHand(RowAt(address), true);
  }
  std::vector<std::string> SentSince() {
    std::vector<std::string> lines = Server->ReceivedLines();
    return {lines.begin() + static_cast<long>(SentBefore), lines.end()};
  }
  long ProjectSaves() {
    std::vector<std::string> lines = SentSince();
    return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.find("project save") != std::string::npos;
    });
  }
  std::vector<std::string> Statuses() {
    std::vector<std::string> texts;
    for (int i = 0; i < Form->RowCount(); ++i) texts.push_back(Form->RowStatus(Form->Row(i)));
    return texts;
  }

  std::unique_ptr<qtest::TSimServer> Server;
  TOwned<TQaldoWorkSpace> Ws;
  TZarnNetwork* Network = nullptr;
  std::unique_ptr<TfrmUnitsTransfer> Form;
  std::vector<int> Shown;
  std::vector<int> Answers;
  size_t SentBefore = 0;
  std::optional<TErrorDialogHookScope> DialogHook;
};

TEST_F(UnitsTransferTest, EachDirectionListsItsSourceUnitsWithWhatTheOtherSideHolds) {
  Start();
  Fill(0);
  const std::string blue = "<FONT color =\"clBlue\">No matching unit, unit will be added</FONT>";
  const std::string unsupported = "<FONT color =\"clRed\">Unit Unsupported</FONT>";
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"Ready to Transfer", "Ready to Transfer",
                                                  "Ready to Transfer", unsupported}));
  EXPECT_FALSE(Form->IsChecked(RowAt(14)));
  EXPECT_EQ(RowAt(12)->text(2).toStdString(), "KITCHEN DIMMER");
  EXPECT_EQ(RowAt(12)->text(4).toStdString(), "0000 1234 0567");
  Fill(1);
  EXPECT_EQ(Statuses().back(), blue);
  EXPECT_TRUE(Form->IsChecked(RowAt(21)));
  // A unit the catalogue does not know cannot be checked by hand.
  Form->SetCheckedByHand(RowAt(14), true);
  EXPECT_EQ(Shown, std::vector<int>{7097});
  EXPECT_FALSE(Form->IsChecked(RowAt(14)));
}

TEST_F(UnitsTransferTest, WithoutBurdenOrClockTheUserIsAskedBeforeAnythingIsTransferred) {
  std::string fixture = DemoFixture();
  fixture = zarn_agent::ReplaceAllText(fixture, "name=\"Burden\" value=\"1\"",
                                       "name=\"Burden\" value=\"0\"", false);
  fixture = zarn_agent::ReplaceAllText(fixture, "name=\"ClockGenEnable\" value=\"1\"",
                                       "name=\"ClockGenEnable\" value=\"0\"", false);
  Start(fixture);
  Fill(0);
  CheckOnly({12});
  Answers = {2};
  Form->actTransfer->trigger();
  EXPECT_EQ(Shown, std::vector<int>{5032});
  EXPECT_EQ(Form->RowStatus(RowAt(12)), "Ready to Transfer");
  for (const std::string& line : SentSince())
    EXPECT_NE(line.find("pp quickget"), std::string::npos) << line;

  Answers = {1};
  Shown.clear();
  Form->actTransfer->trigger();
  EXPECT_EQ(Shown, (std::vector<int>{5032, 5033, 5072}));
  EXPECT_EQ(Form->RowStatus(RowAt(12)), "Transfer completed");
  EXPECT_FALSE(Form->IsChecked(RowAt(12)));
  EXPECT_TRUE(Form->AnyTransferred);
  EXPECT_EQ(ProjectSaves(), 1);
}

TEST_F(UnitsTransferTest, IntoTheDatabaseThePortPausesPerUnitAndAnOccupiedAddressFails) {
  Start();
  TZarnUnit* other = Network->Units->CreateUnit();
  other->SetAddress(21);
  other->SetUnitType("DIM4");
  Fill(1);
  CheckOnly({12, 21});
  TQaldoCommunicator* communicator = Ws->Communicator;
  communicator->ConnectEventPort();
  std::vector<bool> states;
  std::vector<bool> waiting;
  TApplicationManager* manager = CurrentApplicationManager();
  ASSERT_NE(manager, nullptr);
  communicator->GetConnectedEventPortOnlyAttribute()->OnChange = [&](TKeshAttribute*) {
    states.push_back(communicator->IsEventPortConnected());
    waiting.push_back(manager->WaitCount > 0);
  };
  Form->actTransfer->trigger();
  communicator->GetConnectedEventPortOnlyAttribute()->OnChange = nullptr;
  EXPECT_EQ(states, (std::vector<bool>{false, true}));
  // The run holds the wait state throughout and gives it back at its end.
  EXPECT_EQ(waiting, (std::vector<bool>{true, true}));
  EXPECT_EQ(manager->WaitCount, 0);
  EXPECT_EQ(Form->RowStatus(RowAt(12)), "Transfer completed");
  EXPECT_EQ(Form->RowStatus(RowAt(21)), "Cannot transfer, destination address occupied");
  EXPECT_EQ(Shown, std::vector<int>{5071});
  EXPECT_EQ(ProjectSaves(), 1);
}

// A unit whose database values the model cannot hold fails alone; the refusal is told once,
// as a read error, before the run's summary.
TEST_F(UnitsTransferTest, AValueBeyondTheModelFailsItsUnitAloneAndIsToldOnce) {
  Start();
  HoldOnBothSides(*Server, 1, "ClockGenEnable", "300");
  Fill(0);
  CheckOnly({1, 12});
  Form->actTransfer->trigger();
  // The telephone interface's clock is not known to be on: that is asked first.
  EXPECT_EQ(Shown, (std::vector<int>{5033, 20042, 5071}));
  EXPECT_EQ(Form->RowStatus(RowAt(1)), "<FONT color =\"clRed\">Transfer failed</FONT>");
  EXPECT_EQ(Form->RowStatus(RowAt(12)), "Transfer completed");
}

// A unit on the bus that the database lacks, holding a value the model cannot hold, is refused
// by the value's name before it is added: nothing is written, and no unit without programming
// stands in the database.
TEST_F(UnitsTransferTest, AFoundUnitWhoseValueTheModelCannotHoldIsNotAdded) {
  Start(FoundOnlyOnTheBus("300"));
  std::vector<std::string> details;
  DialogHook.emplace([&](const TErrorDialogRequest& request) {
    Shown.push_back(request.Error->Number);
    if (request.Error->Number == 20042) details = request.Details;
    return TErrorDialogAnswer{1, false};
  });
  Fill(1);
  CheckOnly({23});
  Form->actTransfer->trigger();
  ASSERT_GE(Shown.size(), 2u);
  EXPECT_EQ(std::vector<int>(Shown.end() - 2, Shown.end()), (std::vector<int>{20042, 5071}));
  ASSERT_EQ(details.size(), 1u);
  EXPECT_EQ(details[0].rfind("ClockGenEnable read as \"300\"", 0), 0u) << details[0];
  EXPECT_EQ(Form->RowStatus(RowAt(23)), "<FONT color =\"clRed\">Transfer failed</FONT>");
  EXPECT_EQ(qtest::GatewayWrites(SentSince()), std::vector<std::string>());
  EXPECT_EQ(Network->Units->FindByAddress(23), nullptr);
}

// A unit on the bus that the database lacks is added for its programming: its add, or a save of
// it, that the gateway refuses, or whose link drops, leaves no database unit of it, on the
// gateway (once the link stands again where it was lost, and the installer asked said Yes) nor
// in the model, and the row can be transferred again.
TEST_F(UnitsTransferTest, AnAddedUnitWhoseSaveDidNotStandIsTakenBack) {
  const std::string fixture = FoundOnlyOnTheBus("0");
  struct TRow {
    const char* Name;
    std::string Fault;
    bool Drops;
  };
  const std::string refused = "error \"408 Operation failed: Not taken\" for ";
  for (const TRow& row :
       {TRow{"the add refused", refused + "\"dbadd\" times 1", false},
        // The third identity write after the add is the unit's address.
        TRow{"the added unit's address refused", refused + "\"dbset\" skip 3 times 1", false},
        TRow{"the save refused", qtest::Answer("pp save", "408 Operation failed: Unit save failed"),
             false},
        TRow{"the link dropped at the save", "disconnect for \"pp save\" times 1", true}}) {
    SCOPED_TRACE(row.Name);
    TearDown();
    Start(fixture);
    Fill(1);
    CheckOnly({23});
    Server->Fault(row.Fault);
    // A lone unit's lost link passes on to the program, whose watch of the gateway tells it.
    TGatewayWatch watch(Ws->Communicator);
    SetGatewayWatch(&watch);
    ErrorManager()->OnFailure = [&watch](const std::exception& e) {
      return watch.ReportFailure(e);
    };
    std::vector<std::string> boxes;
    SetModalAnswerer([&boxes](QDialog& dialog) {
      if (auto* box = dynamic_cast<QMessageBox*>(&dialog))
        boxes.push_back(box->text().toStdString());
    });
    int asked = 0;
    TErrorDialogHookScope yes([&asked](const TErrorDialogRequest& request) {
      asked += request.Error->Number == HalfObjectsFoundMessage;
      return TErrorDialogAnswer{request.Error->Number == HalfObjectsFoundMessage ? 1 : 0, false};
    });
    TScopeEnd unwatch([] {
      ErrorManager()->OnFailure = nullptr;
      SetGatewayWatch(nullptr);
      SetModalAnswerer({});
    });
    Form->actTransfer->trigger();
    EXPECT_EQ(Server->Sim().State().Faults.Armed(), 0u) << "the fault was never met";
    if (row.Drops) {
      while (Ws->Communicator->IsConnected()) plat::ProcessMessages();
      ASSERT_TRUE(watch.Reconnect());
    }
    EXPECT_EQ(boxes, row.Drops ? std::vector<std::string>{GatewayLostText(Ws->Communicator->Host)}
                               : std::vector<std::string>{});
    EXPECT_EQ(asked, row.Drops ? 1 : 0);
    EXPECT_EQ(Form->RowStatus(RowAt(23)), "<FONT color =\"clRed\">Transfer failed</FONT>");
    // The half unit the reconnect showed leaves the model once the Yes deleted it, after the
    // action.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Network->Units->FindByAddress(23) == nullptr; },
                                60000));
    auto onGateway = [this] {
      std::lock_guard lock(Server->Sim().State().Mutex);
      return Server->Sim().State().Db.FindProject("DEMO")->FindNetwork(254)->ChildByAddress(
                 23, true) != nullptr;
    };
    EXPECT_FALSE(onGateway());
    Fill(1);
    CheckOnly({23});
    Form->actTransfer->trigger();
    EXPECT_NE(Network->Units->FindByAddress(23), nullptr) << Form->RowStatus(RowAt(23));
    EXPECT_TRUE(onGateway());
  }
}

TEST_F(UnitsTransferTest, NothingCheckedOrStoppedEndsWithoutASummary) {
  Start();
  Fill(1);
  Form->actUncheckAll->trigger();
  Form->actTransfer->trigger();
  EXPECT_EQ(Shown, std::vector<int>{5073});
  EXPECT_EQ(ProjectSaves(), 0);

  // Stop pressed with the mouse while the first unit goes: it finishes, the next one is not
  // started. A click on another window meanwhile starts nothing.
  Shown.clear();
  Form->show();
  CheckOnly({12, 21});
  QWidget other;
  auto* button = new QPushButton("Edit", &other);
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
  other.show();
  EXPECT_FALSE(Form->actStop->isEnabled());
  PostClick(Form->btnTransfer);
  PostClick(Form->btnStop);
  PostClick(button);
  QCoreApplication::processEvents();
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(Shown, std::vector<int>{5074});
  EXPECT_EQ(Form->RowStatus(RowAt(12)), "Transfer completed");
  EXPECT_NE(Form->RowStatus(RowAt(21)), "Transfer completed");
  EXPECT_TRUE(Form->IsChecked(RowAt(21)));
  EXPECT_FALSE(Form->actStop->isEnabled());
  EXPECT_TRUE(Form->actTransfer->isEnabled());
}

}  // namespace
