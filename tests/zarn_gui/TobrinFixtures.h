// The browser window on a project shaped as the demonstration project that scripts/run
// serves, with the simulator in this process: the project DEMO with network 254 (Ground Floor,
// running) and network 253. Its units are of plain types (DIM4, KEY6, REL8) that the suites
// add to the catalogue themselves. Numbered messages shown are recorded and answered with the
// button in Answer.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QObject>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <exception>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "UnitRunSupport.h"
#include "support/QaldoTestSupport.h"
#include "support/ReplyClock.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/gui/TBrowserContext.h"
#include "installation/gui/TGatewayWatch.h"
#include "installation/gui/TNodeManager.h"
#include "installation/gui/TfrmGetSerial.h"
#include "installation/gui/TfrmSelectUnitNew.h"
#include "installation/gui/TfrmTobrinMain.h"
#include "installation/gui/TnmNetwork.h"
#include "installation/gui/TnmUnits.h"
#include "installation/gui/TnmZarnUnit.h"
#include "installation/gui/TobrinStartup.h"
#include "kel_common/Kel_Class.h"
#include "kel_common/Kel_Dialogs.h"
#include "keshgui/ModalSeam.h"
#include "keshgui/QtMessagePump.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/TQaldoUnitCatalog.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "qaldo/commands/TqdcNoop.h"
#include "sim/Database.h"

inline std::string DemoFixture() {
  std::ifstream file(TEST_DATA_DIR "/BrowserProject.xml");
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A parameter of the unit at the address as its database copy and the unit on the bus hold it
// (another program wrote it meanwhile).
inline void HoldOnBothSides(qtest::TSimServer& server, int32_t address, const char* name,
                            const std::string& value) {
  std::lock_guard lock(server.Sim().State().Mutex);
  sim::Project* demo = server.Sim().State().Db.FindProject("DEMO");
  for (sim::ParamList* params : {&demo->FindNetwork(254)->ChildByAddress(address, true)->Params,
                                 &demo->FindLiveUnit(254, address)->Params})
    sim::FindParam(*params, name)->Value = value;
}

// Adding units answered: so many of the type at once, each at the identity the form offers (the
// first free address); every other modal dialog goes to other.
inline void AnswerAddingUnits(TUnitType* type, int count,
                              const std::function<void(QDialog&)>& other = {}) {
  SetModalAnswerer([type, count, other](QDialog& dialog) {
    if (auto* select = dynamic_cast<TfrmSelectUnitNew*>(&dialog)) {
      select->SelectedUnitType = type;
      select->edtNumberToAdd->SetValue(count);
      select->accept();
    } else if (auto* identity = dynamic_cast<TfrmGetSerial*>(&dialog)) {
      identity->accept();
    } else if (other) {
      other(dialog);
    }
  });
}

// The first group of the first application that has one; none when no application has.
inline TZarnGroup* FirstGroupOf(TZarnNetwork* network) {
  TZarnApplicationManager* applications = network->Applications;
  for (int i = 0; i < applications->GetCount(); ++i)
    if (applications->ApplicationAt(i)->Groups->GetCount() > 0)
      return applications->ApplicationAt(i)->Groups->GroupAt(0);
  return nullptr;
}

// The simulator serving the fixture, and a workspace (the unit factory's) connected to it
// with the installation's projects loaded; false when it could not connect.
inline bool ConnectToSimulator(const std::string& fixture,
                               std::unique_ptr<qtest::TSimServer>& server,
                               TOwned<TQaldoWorkSpace>& ws) {
  server = std::make_unique<qtest::TSimServer>(sim::ServerConfig{}, fixture);
  ws.reset(New<TQaldoWorkSpace>());
  UnitTypeFactory()->WorkSpace = ws.get();
  ws->Communicator->SetHost("localhost");
  ws->Communicator->Port = server->Port();
  if (!ws->Communicator->TryConnectOrStartServer()) return false;
  dynamic_cast<TZarnInstallation*>(ws->Installation)->LoadProjects();
  return true;
}

class DemoBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    // A test may register node managers of its own or clear them; the program's come back
    // after it, for the tests that look at what the program starts with.
    if (TUnitNodeManagerFactory* factory = UnitNodeManagerFactory())
      for (int i = 0; i < factory->GetCount(); ++i)
        NodeManagers.emplace_back(factory->GetItem(i)->UnitTypeName,
                                  factory->GetItem(i)->NodeManagerClass);
    ASSERT_TRUE(ConnectToSimulator(FixtureText(), Server, Ws));
    DialogHook.emplace([this](const TErrorDialogRequest& request) {
      Shown.push_back(request.Error->Number);
      ShownTexts.push_back(request.MessageText);
      Details.push_back(request.Details);
      return TErrorDialogAnswer{Answer, false};
    });
    BeforeTheProjectOpens();
    if (HasFatalFailure()) return;
    // As the program starts.
    Project = StartBrowsing(Ws.get(), "DEMO", [this](TProject* project) {
      if (!project) return;
      Form = std::make_unique<TfrmTobrinMain>();
      Form->ShowProject(project);
    });
    ASSERT_NE(Project, nullptr);
    Node = dynamic_cast<TnmNetwork*>(NodeManagerOf(Form->TreeView1->topLevelItem(0)));
    ASSERT_NE(Node, nullptr);
    ShownAtStart = Shown;
    ShownTextsAtStart = ShownTexts;
    Shown.clear();
    ShownTexts.clear();
    Details.clear();
  }
  // The simulator's project; a suite may vary the demonstration project.
  virtual std::string FixtureText() { return DemoFixture(); }
  // Runs with the simulator up, before the program opens the project and reads its networks.
  virtual void BeforeTheProjectOpens() {}
  void TearDown() override {
    Form.reset();
    DialogHook.reset();
    UnitTypeFactory()->WorkSpace = nullptr;
    Ws.reset();
    Server.reset();
    if (TUnitNodeManagerFactory* factory = UnitNodeManagerFactory()) {
      factory->Clear();
      for (auto& [name, nodeManager] : NodeManagers) factory->Register(name, nodeManager);
    }
    // A table that starts its rows afresh in one test runs SetUp again: a list kept from
    // before would double the program's node managers at each row.
    NodeManagers.clear();
  }
  // How long a wait for an event may last before the test gives it up as never coming: a guard
  // against a hang only. Work the window waits on (a node shown from the gateway) can outlast
  // Qt's five seconds on a loaded machine.
  static constexpr int EventWait = 60000;
  // Runs the window's events until every call put off until after work before now has come
  // due: run, or kept for the gateway.
  void UntilPutOffCallsAreDue() {
    auto due = std::make_shared<bool>(false);
    AfterWork(Form.get(), [due] { *due = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return *due; }, EventWait));
  }
  // Runs the window's events until the communicator has heard of the loss and the window has
  // had its turn.
  void WaitForTheLoss() {
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
      plat::ProcessMessages();
      if (!Ws->Communicator->IsConnected()) loop.quit();
    });
    look.start(5);
    QTimer::singleShot(20000, &loop, [&] { loop.exit(1); });
    ASSERT_EQ(loop.exec(), 0) << "the loss never arrived";
    QApplication::processEvents();
  }
  // The link drops at a command; the window has heard of the loss, and its watch, where it has
  // one, knows the gateway lost.
  void LoseTheConnection() {
    Server->Fault("disconnect for noop times 1");
    TOwned<TqdcNoop> noop(New<TqdcNoop>(Ws->Communicator));
    EXPECT_ANY_THROW(noop->Execute());
    WaitForTheLoss();
    if (HasFatalFailure()) return;
    UntilPutOffCallsAreDue();
    if (Form->Watch()) {
      ASSERT_TRUE(Form->Watch()->IsLost());
    }
  }
  // The installer's next action, which sends a command to the gateway: it tries a gateway lost.
  void AnInstallersCommand() {
    RunGatewayAction([this] {
      TOwned<TqdcNoop> noop(New<TqdcNoop>(Ws->Communicator));
      noop->Execute();
    });
  }
  // Another program's delete of the object under the OID, as the gateway's database takes it.
  void DeleteOnTheGateway(const std::string& oid) {
    std::lock_guard lock(Server->Sim().State().Mutex);
    sim::Database& db = Server->Sim().State().Db;
    ASSERT_NE(db.FindOid(oid), nullptr) << oid;
    db.DeleteObject(db.FindOid(oid));
  }
  // A table's row after the first starts from the program as SetUp leaves it; each runs with
  // the gateway's watch, as the browser does.
  void StartRow(bool& first) {
    if (!std::exchange(first, false)) {
      TearDown();
      SetUp();
    }
    Form->WatchGateway(Ws->Communicator);
  }
  // The addresses of the network's database units as the model holds them, then as the
  // gateway does, each sorted.
  std::pair<std::vector<std::string>, std::vector<std::string>> DatabaseUnitAddresses(
      TZarnNetwork* network) {
    std::vector<std::string> model, gateway;
    for (int i = 0; i < network->Units->GetCount(); ++i)
      model.push_back(network->Units->UnitAt(i)->GetAddressDecimal());
    std::lock_guard lock(Server->Sim().State().Mutex);
    for (auto& child :
         Server->Sim().State().Db.FindProject("DEMO")->FindNetwork(network->GetAddress())->Children)
      if (child->Kind == "Unit") gateway.push_back(*child->Value("Address"));
    std::sort(model.begin(), model.end());
    std::sort(gateway.begin(), gateway.end());
    return {model, gateway};
  }
  // Runs the installer's action: once the calls it put off are due he was told the messages,
  // one of them in the words; a failure that reaches the browser's report fails the test.
  void ExpectTold(const std::function<void()>& action, const std::vector<int>& told,
                  const std::string& words) {
    Shown.clear();
    ShownTexts.clear();
    try {
      action();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the browser's report shows " << e.what();
    }
    UntilPutOffCallsAreDue();
    EXPECT_EQ(Shown, told);
    EXPECT_THAT(ShownTexts, ::testing::Contains(::testing::HasSubstr(words)));
  }
  // Runs the action on a clock that jumps past every time-out.
  template <class F>
  void TimingOut(F action) {
    qtest::TJumpingClock clock;
    plat::TScopedClock scope(clock);
    action();
  }
  // The shown network's Open Network and Close Network, in the toolbar and the tree's menu.
  void ExpectOpenAndClose(bool open, bool close) {
    for (const auto& [caption, enabled] :
         {std::pair{"Open Network", open}, std::pair{"Close Network", close}}) {
      SCOPED_TRACE(caption);
      QAction* item = BrowserFindToolbarItem(Form->Browser(), caption);
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->isEnabled(), enabled);
      ASSERT_NE(FindMenuItem(Form->PopupMenu2, caption), nullptr);
      EXPECT_EQ(FindMenuItem(Form->PopupMenu2, caption)->isEnabled(), enabled);
    }
  }
  // Deletes the first node's network with the answer to the delete's command cut lost and the
  // take-back's read left unanswered: the take-back waits for the installer's next action.
  void DeleteHoldingTheTakeBack(const std::string& cut) {
    Answer = 1;
    Server->Fault("delay 600000 for \"" + cut + "\" times 1");
    Server->Fault("silence for \"dbget !" + Node->Network()->GetOIDText() + "/Address\" times 1");
    {
      ztest::TReplyClock clock(Server->Sim());
      plat::TScopedClock scope(clock);
      clock.JumpOnceFaultsTaken();
      try {
        Node->Delete();
      } catch (const std::exception&) {}
    }
    ASSERT_TRUE(HasHeldRepairs(Ws->Communicator));
  }
  // The Units node below the network's node, with the demonstration's unit types in the
  // catalogue.
  TnmUnits* UnitsNodeOfNetwork() {
    auto* installation = dynamic_cast<TZarnInstallation*>(Ws->Installation);
    for (const char* code : {"PC_TEL", "PC_SERIAL", "DIM4", "KEY6", "REL8"})
      runtest::AddCatalogueType(installation->GetUnitCatalog(), code, std::string(code) + ".xml");
    bool known = false;
    BrowserRebuildChildren(Form->Browser(), Node->TreeNode, known);
    return Node->TreeNode->childCount() > 0
               ? dynamic_cast<TnmUnits*>(NodeManagerOf(Node->TreeNode->child(0)))
               : nullptr;
  }
  // A unit on the bus of network 254 only.
  void AddLiveUnit(long address, const std::string& serial) {
    std::lock_guard lock(Server->Sim().State().Mutex);
    Server->Sim().State().Db.FindProject("DEMO")->LiveNet(254).Units.push_back(
        {address, "KEY6", "1.4", serial, {}, {}, {}, {}});
  }
  std::vector<std::string> RowTexts(int column) {
    std::vector<std::string> texts;
    for (int i = 0; i < Form->lsvMain->topLevelItemCount(); ++i)
      texts.push_back(Form->lsvMain->topLevelItem(i)->text(column).toStdString());
    return texts;
  }

  std::vector<std::pair<std::string, TClass>> NodeManagers;
  std::unique_ptr<qtest::TSimServer> Server;
  TOwned<TQaldoWorkSpace> Ws;
  TProject* Project = nullptr;
  std::unique_ptr<TfrmTobrinMain> Form;
  TnmNetwork* Node = nullptr;
  std::vector<int> Shown;
  // The text of each numbered message, as the installer reads it.
  std::vector<std::string> ShownTexts;
  // The details of each numbered message shown, as Shown holds its number.
  std::vector<std::vector<std::string>> Details;
  // What the program's start showed, before the test's own steps.
  std::vector<int> ShownAtStart;
  std::vector<std::string> ShownTextsAtStart;
  int Answer = 1;
  // Subclasses put their own answerer in its place; keshgui's comes back at the end.
  std::optional<TErrorDialogHookScope> DialogHook;
};
