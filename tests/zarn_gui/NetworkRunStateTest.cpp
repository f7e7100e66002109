// Network 254 of the demonstration runs on the gateway. Whatever the program guessed of it (the
// gateway lost) or never read (the start) while its status read was refused or went unanswered,
// every step that decides on its run treats it as running, and the model and tree end with what
// the gateway answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "TobrinFixtures.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/gui/Kel_TddPhysicalUnitsDisplay.h"
#include "installation/gui/TBrowserContext.h"
#include "installation/gui/TGatewayWatch.h"
#include "installation/gui/TNodeManager.h"
#include "installation/gui/TnmNetwork.h"
#include "installation/gui/TnmUnits.h"
#include "keshgui/ModalSeam.h"
#include "keshgui/QtMessagePump.h"
#include "platform/Clock.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "sim/Database.h"
#include "sim/Server.h"
#include "support/QaldoTestSupport.h"
#include "support/ReplyClock.h"

namespace {

// The gateway's read of network 254's run, or of another value of its status.
std::string StatusReadOf254(qtest::TSimServer& server,
                            const std::string& value = "InterfaceState") {
  std::lock_guard lock(server.Sim().State().Mutex);
  return "get //DEMO/!" + server.Sim().State().Db.FindProject("DEMO")->FindNetwork(254)->Oid + " " +
         value;
}

class GuessedRun;

struct TRunRoad {
  const char* Name;
  void (GuessedRun::*Walk)();
};

// The road, when the status read fails ("after a loss", "at start"), and how ("refused",
// "silent").
using TRunCase = std::tuple<TRunRoad, const char*, const char*>;

class GuessedRun : public DemoBrowser, public ::testing::WithParamInterface<TRunCase> {
 public:
  void ShowUnits() {
    Form->TreeView1->setCurrentItem(Units->TreeNode);
    UntilPutOffCallsAreDue();
    EXPECT_FALSE(Form->pnlSecondPanel->isHidden()) << "the units on the bus are hidden";
  }
  void OfferOpenAndClose() {
    // The installer comes to the network's node from its applications.
    ASSERT_GT(Node->TreeNode->childCount(), 1);
    Form->TreeView1->setCurrentItem(Node->TreeNode->child(1));
    UntilPutOffCallsAreDue();
    Form->TreeView1->setCurrentItem(Node->TreeNode);
    UntilPutOffCallsAreDue();
    ExpectOpenAndClose(false, true);
  }
  void Scan() {
    ShowUnits();
    TddPhysicalUnitsDisplay* panel = Units->Display();
    ASSERT_NE(panel, nullptr);
    const size_t before = Server->ReceivedLines().size();
    panel->ScanNetwork();
    const std::vector<std::string> lines = Server->ReceivedLines();
    EXPECT_TRUE(std::none_of(
        lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end(),
        [](const std::string& line) { return line.find("]net open") != std::string::npos; }))
        << "a running network opened again";
  }
  TZarnUnit* FoundKeys() {
    ShowUnits();
    return Node->Network()->PhysicalUnits->FindByAddress(14);
  }
  void ReadAUnit() {
    TZarnUnit* keys = FoundKeys();
    ASSERT_NE(keys, nullptr);
    keys->LoadWith({"ProgrammingParameters"});
    keys->LoadWith({"ProgrammingUnlock"});
  }
  void SaveAUnit() {
    TZarnUnit* keys = FoundKeys();
    ASSERT_NE(keys, nullptr);
    keys->LoadWith({"ProgrammingParameters"});
    keys->SaveWith({"ProgrammingParameters", "Unit", "ChangesOnly"});
    keys->LoadWith({"ProgrammingUnlock"});
  }
  // The database refuses the delete: the running side's delete is taken back at once.
  void DeleteTakenBack() {
    Answer = 1;
    Server->Fault(qtest::Answer("DBDelete", "408 Operation failed: Busy"));
    try {
      Node->Delete();
    } catch (const std::exception&) {}
  }
  // The running side's delete goes unanswered and so does the take-back's read: the take-back
  // is held for the installer's next action.
  void DeleteHeldThenTakenBack() {
    DeleteHoldingTheTakeBack("net delete 254");
    if (HasFatalFailure()) return;
    RunGatewayAction([] { BeforeGatewayAction(); });
    UntilPutOffCallsAreDue();
    EXPECT_FALSE(HasHeldRepairs(Ws->Communicator));
  }

 protected:
  void BeforeTheProjectOpens() override {
    if (std::string(Situation()) != "at start") return;
    // The program's read after the project opens, and the window's first view of the network.
    ArmTheFailure();
    ArmTheFailure();
    if (Silent()) {
      Clock.emplace(Server->Sim());
      Scope.emplace(*Clock);
      Clock->JumpOnceFaultsTaken();
    }
  }
  void SetUp() override {
    DemoBrowser::SetUp();
    Scope.reset();
    Clock.reset();
    if (HasFatalFailure()) return;
    SetModalAnswerer([this](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog))
        Boxes.push_back(box->text().toStdString());
    });
    Form->WatchGateway(Ws->Communicator);
    Units = UnitsNodeOfNetwork();
    ASSERT_NE(Units, nullptr);
    if (std::string(Situation()) == "after a loss") {
      LoseTheConnection();
      if (HasFatalFailure()) return;
      ArmTheFailure();
      ztest::TReplyClock clock(Server->Sim());
      plat::TScopedClock scope(clock);
      if (Silent()) clock.JumpOnceFaultsTaken();
      AnInstallersCommand();
      UntilPutOffCallsAreDue();
      ASSERT_FALSE(Form->Watch()->IsLost());
    }
    ASSERT_EQ(Server->Sim().State().Faults.Armed(), 0u) << "the status read was never met";
    // The failures are told once (the start is one step, however many of its reads fail), in
    // words that say what the node shows and since when: the gateway's answer is unknown at
    // start, and after a loss, where an answer from before the loss counts as none.
    const bool atStart = std::string(Situation()) == "at start";
    const std::vector<int>& told = atStart ? ShownAtStart : Shown;
    const std::vector<std::string>& texts = atStart ? ShownTextsAtStart : ShownTexts;
    EXPECT_EQ(std::count(told.begin(), told.end(), StatusNotReadMessage), 1)
        << ::testing::PrintToString(texts);
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        std::string("The status of network Ground Floor (254) could not be read; "
                                    "it is shown as unknown: the gateway has not told it ") +
                            (atStart ? "yet." : "since the connection to it came back.")),
              texts.end())
        << ::testing::PrintToString(texts);
    if (atStart) {
      EXPECT_EQ(Node->Network()->GetInterfaceState(), "unknown");
    }
    Shown.clear();
    ShownTexts.clear();
  }
  void TearDown() override {
    SetModalAnswerer(nullptr);
    DemoBrowser::TearDown();
  }
  const char* Situation() const { return std::get<1>(GetParam()); }
  bool Silent() const { return std::string(std::get<2>(GetParam())) == "silent"; }
  // A status read of network 254 fails.
  void ArmTheFailure() {
    const std::string read = StatusReadOf254(*Server);
    Server->Fault(Silent() ? "silence for \"" + read + "\" times 1"
                           : qtest::Answer(read, "408 Operation failed: Busy"));
  }
  std::string RunningOnTheGateway() {
    std::lock_guard lock(Server->Sim().State().Mutex);
    const sim::Project* demo = Server->Sim().State().Db.FindProject("DEMO");
    auto live = demo->Live.find(254);
    return live == demo->Live.end() ? std::string("(none)") : live->second.InterfaceState;
  }

  TnmUnits* Units = nullptr;
  std::vector<std::string> Boxes;
  std::optional<ztest::TReplyClock> Clock;
  std::optional<plat::TScopedClock> Scope;
};

TEST_P(GuessedRun, NeverHidesARunningNetworkAndEndsAsTheGatewayAnswers) {
  const TRunRoad& road = std::get<0>(GetParam());
  (this->*road.Walk)();
  EXPECT_EQ(RunningOnTheGateway(), "running");
  ASSERT_NE(Project->Networks->FindByNumber(254), nullptr);
  EXPECT_EQ(Node->Network()->GetInterfaceState(), "running");
  UntilPutOffCallsAreDue();
  EXPECT_EQ(Node->TreeNode->text(0).toStdString(), "Network (254) - Ground Floor (running)");
  EXPECT_EQ(std::count(Shown.begin(), Shown.end(), StatusNotReadMessage), 0)
      << "the road's own read answered";
}

INSTANTIATE_TEST_SUITE_P(
    EachRoad, GuessedRun,
    ::testing::Combine(
        ::testing::Values(
            TRunRoad{"UnitsShown", &GuessedRun::ShowUnits},
            TRunRoad{"OpenAndCloseOffered", &GuessedRun::OfferOpenAndClose},
            TRunRoad{"Scan", &GuessedRun::Scan}, TRunRoad{"UnitRead", &GuessedRun::ReadAUnit},
            TRunRoad{"UnitSave", &GuessedRun::SaveAUnit},
            TRunRoad{"DeleteTakenBack", &GuessedRun::DeleteTakenBack},
            TRunRoad{"DeleteHeldThenTakenBack", &GuessedRun::DeleteHeldThenTakenBack}),
        ::testing::Values("after a loss", "at start"), ::testing::Values("refused", "silent")),
    [](const ::testing::TestParamInfo<TRunCase>& info) {
      std::string name = std::string(std::get<0>(info.param).Name) + "_" + std::get<1>(info.param) +
                         "_" + std::get<2>(info.param);
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

}  // namespace

namespace {

// Another program opens or closes network 254 while this one has lost the gateway, and the read
// after the reconnect is refused: what this program answered before the loss is no answer about
// the network now. It neither hides the units of a network the gateway runs nor keeps an open
// from being offered for one the gateway closed.
class ChangedWhileLost : public DemoBrowser, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    DemoBrowser::SetUp();
    SetModalAnswerer([](QDialog&) {});
  }
  void TearDown() override {
    SetModalAnswerer(nullptr);
    DemoBrowser::TearDown();
  }
  void SetState(const std::string& state) {
    std::lock_guard lock(Server->Sim().State().Mutex);
    Server->Sim().State().Db.FindProject("DEMO")->LiveNet(254).InterfaceState = state;
  }
};

TEST_P(ChangedWhileLost, ARefusedReadAfterTheReconnectTakesNoEarlierAnswerForTheState) {
  const std::string other = GetParam();
  Form->WatchGateway(Ws->Communicator);
  TnmUnits* units = UnitsNodeOfNetwork();
  ASSERT_NE(units, nullptr);
  // This program last heard the state the other program changes.
  SetState(other == "opens" ? "closed" : "running");
  Node->Network()->LoadWith({"LoadStatus"});
  ASSERT_EQ(Node->Network()->GetInterfaceState(), other == "opens" ? "closed" : "running");
  LoseTheConnection();
  if (HasFatalFailure()) return;
  SetState(other == "opens" ? "running" : "closed");
  Server->Fault(qtest::Answer(StatusReadOf254(*Server), "408 Operation failed: Busy"));
  AnInstallersCommand();
  UntilPutOffCallsAreDue();
  ASSERT_FALSE(Form->Watch()->IsLost());
  ASSERT_EQ(Server->Sim().State().Faults.Armed(), 0u);
  if (other == "opens") {
    Form->TreeView1->setCurrentItem(units->TreeNode);
    UntilPutOffCallsAreDue();
    EXPECT_FALSE(Form->pnlSecondPanel->isHidden()) << "the units on the bus are hidden";
  } else {
    Form->TreeView1->setCurrentItem(Node->TreeNode);
    UntilPutOffCallsAreDue();
    QAction* open = BrowserFindToolbarItem(Form->Browser(), "Open Network");
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->isEnabled()) << "a network the gateway closed cannot be opened";
  }
}

INSTANTIATE_TEST_SUITE_P(Other, ChangedWhileLost, ::testing::Values("opens", "closes"));

}  // namespace

namespace {

// The gateway refuses every read of network 254's run from the program's start on. The
// installer hears of it once, however many views, runs and put-off steps meet it, until the
// gateway answers about the network again: a refusal after that answer is told again, and so is
// one after the connection came back, each in words that say what is shown and since when.
class LastingRefusal : public DemoBrowser {
 protected:
  void BeforeTheProjectOpens() override { Refuse(); }
  void SetUp() override {
    DemoBrowser::SetUp();
    if (HasFatalFailure()) return;
    SetModalAnswerer([](QDialog&) {});
    Form->WatchGateway(Ws->Communicator);
    Units = UnitsNodeOfNetwork();
    ASSERT_NE(Units, nullptr);
  }
  void TearDown() override {
    SetModalAnswerer(nullptr);
    DemoBrowser::TearDown();
  }
  void Refuse() {
    Server->Fault("error \"408 Operation failed: Busy\" for \"" + StatusReadOf254(*Server) + "\"");
  }
  void Show(QTreeWidgetItem* node) {
    // From another node, so that the view is shown anew.
    Form->TreeView1->setCurrentItem(node == Node->TreeNode ? Units->TreeNode : Node->TreeNode);
    UntilPutOffCallsAreDue();
    Form->TreeView1->setCurrentItem(node);
    UntilPutOffCallsAreDue();
  }
  void ReadPutOff() {
    bool over = false;
    AfterWork(Form.get(), [&] {
      Node->Network()->LoadWith({"LoadStatus"});
      over = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return over; }, EventWait));
  }

  TnmUnits* Units = nullptr;
};

TEST_F(LastingRefusal, IsToldOnceUntilTheGatewayAnswersAboutTheNetworkAgain) {
  const std::string told =
      "The status of network Ground Floor (254) could not be read; it is shown as ";
  ASSERT_EQ(std::count(ShownAtStart.begin(), ShownAtStart.end(), StatusNotReadMessage), 1);
  EXPECT_THAT(ShownTextsAtStart,
              ::testing::Contains(told + "unknown: the gateway has not told it yet."));
  struct TStep {
    const char* Name;
    std::function<void()> Acts;
    // The words of the one 20095 told; empty: none told.
    std::string Told;
  };
  const TStep steps[] = {
      {"the units shown", [&] { Show(Units->TreeNode); }, ""},
      {"the network's node shown", [&] { Show(Node->TreeNode); }, ""},
      {"the units shown again", [&] { Show(Units->TreeNode); }, ""},
      {"a read put off, of no action", [&] { ReadPutOff(); }, ""},
      {"a read of an installer's action",
       [&] { RunGatewayAction([&] { Node->Network()->LoadWith({"LoadStatus"}); }); }, ""},
      {"the gateway answers",
       [&] {
         Server->Sim().State().Faults.Clear();
         Show(Units->TreeNode);
         EXPECT_EQ(Node->Network()->GetInterfaceState(), "running");
       },
       ""},
      {"a refusal after the answer",
       [&] {
         Refuse();
         ReadPutOff();
       },
       told + "last known: running."},
      {"the refusal again, in an installer's action",
       [&] { RunGatewayAction([&] { Node->Network()->LoadWith({"LoadStatus"}); }); }, ""},
      {"the connection lost and found again, the refusal lasting",
       [&] {
         LoseTheConnection();
         AnInstallersCommand();
         UntilPutOffCallsAreDue();
         EXPECT_FALSE(Form->Watch()->IsLost());
       },
       told + "unknown: the gateway has not told it since the connection to it came back."},
      {"the units shown after it", [&] { Show(Units->TreeNode); }, ""},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.Name);
    uint64_t offset = 0;
    Server->ReceivedLines(offset);
    Shown.clear();
    ShownTexts.clear();
    step.Acts();
    UntilPutOffCallsAreDue();
    const std::vector<std::string> lines = Server->ReceivedLines(offset);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
      return line.find(" InterfaceState") != std::string::npos;
    })) << "the status was never read";
    EXPECT_EQ(std::count(Shown.begin(), Shown.end(), StatusNotReadMessage),
              step.Told.empty() ? 0 : 1)
        << ::testing::PrintToString(ShownTexts);
    if (!step.Told.empty()) {
      EXPECT_THAT(ShownTexts, ::testing::Contains(step.Told));
    }
  }
}

// The database refuses the network's delete while the gateway refuses every read of its run: the
// take-back's read meets the refusal and its box tells it. The views after it tell it no second
// time, as after any other telling, until the gateway answers about the network again.
TEST_F(LastingRefusal, ARefusalTheDeletesTakeBackToldIsNotToldAgainByTheViews) {
  Server->Sim().State().Faults.Clear();
  Show(Units->TreeNode);
  ASSERT_EQ(Node->Network()->GetInterfaceState(), "running");
  // The delete reads no status before its take-back does: the close before it is an answer.
  Refuse();
  Answer = 1;
  Server->Fault(qtest::Answer("DBDelete", "408 Operation failed: Busy"));
  Shown.clear();
  ShownTexts.clear();
  try {
    Node->Delete();
  } catch (const std::exception&) {}
  UntilPutOffCallsAreDue();
  ASSERT_NE(Project->Networks->FindByNumber(254), nullptr);
  ASSERT_EQ(Node->Network()->GetInterfaceState(), "running");
  ASSERT_THAT(ShownTexts, ::testing::Contains(::testing::HasSubstr("Busy")))
      << "the take-back's box tells the refused read";
  Shown.clear();
  ShownTexts.clear();
  Show(Units->TreeNode);
  Show(Node->TreeNode);
  ReadPutOff();
  UntilPutOffCallsAreDue();
  EXPECT_EQ(std::count(Shown.begin(), Shown.end(), StatusNotReadMessage), 0)
      << ::testing::PrintToString(ShownTexts);
}

// Another program closes the network while the gateway answers its run and refuses the rest of
// its status: the run answered is taken, and the installer, told once of the refusal while it
// ran, hears of it again in words that say it is now shown closed.
TEST_F(LastingRefusal, ARunAnsweredBesideARefusedStateIsTakenAndToldWhenItChanged) {
  Server->Sim().State().Faults.Clear();
  Show(Units->TreeNode);
  ASSERT_EQ(Node->Network()->GetInterfaceState(), "running");
  const std::string told =
      "The status of network Ground Floor (254) could not be read; it is shown as last known: ";
  Server->Fault("error \"408 Operation failed: Busy\" for \"" + StatusReadOf254(*Server, "State") +
                "\"");
  struct TStep {
    const char* Name;
    const char* Runs;  // what the gateway answers about the run
    const char* Told;  // the words of the one 20095 told; empty: none told
  };
  const TStep steps[] = {
      {"the state refused while it runs", "running", "running."},
      {"refused again", "running", ""},
      {"closed by another program, the state refused", "closed", "closed."},
      {"refused again while closed", "closed", ""},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.Name);
    {
      std::lock_guard lock(Server->Sim().State().Mutex);
      Server->Sim().State().Db.FindProject("DEMO")->LiveNet(254).InterfaceState = step.Runs;
    }
    Shown.clear();
    ShownTexts.clear();
    ReadPutOff();
    UntilPutOffCallsAreDue();
    EXPECT_EQ(Node->Network()->GetInterfaceState(), step.Runs);
    EXPECT_EQ(std::count(Shown.begin(), Shown.end(), StatusNotReadMessage),
              *step.Told == '\0' ? 0 : 1)
        << ::testing::PrintToString(ShownTexts);
    if (*step.Told != '\0') {
      EXPECT_THAT(ShownTexts, ::testing::Contains(told + step.Told));
    }
  }
}

}  // namespace
