// Looking writes nothing to the gateway: every road the installer takes to see what the project
// holds (help topics, labels, trees filled and shown, dialogs opened and given up) leaves the
// gateway's log without a write, whether the project lacks objects, another program made them
// meanwhile, or the gateway restarted. Expanding a network makes the standard applications it
// lacks, and only those this program made are its to save.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDialog>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "AppNodeFixtures.h"
#include "TobrinFixtures.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnApplicationQaldoAgent.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/gui/Kel_AssignDialogParts.h"
#include "installation/gui/Kel_TddPhysicalUnitsDisplay.h"
#include "installation/gui/TBrowserContext.h"
#include "installation/gui/TNodeManager.h"
#include "installation/gui/TnmNetwork.h"
#include "keshgui/ModalSeam.h"
#include "keshgui/ReportingApplication.h"
#include "qaldo/TQaldoLook.h"
#include "sim/Database.h"
#include "support/GatewayWrites.h"
#include "support/QaldoTestSupport.h"

namespace {

// The demonstration project the simulator serves, with a third network that holds nothing yet.
class Looking : public AppNodeTest {
 protected:
  std::string FixtureText() override {
    std::ifstream file(QALDO_DEMO_FIXTURE);
    std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const size_t end = text.find("</project>");
    EXPECT_NE(end, std::string::npos);
    text.insert(end, R"(<Network TagName="Annex" Address="252" NetworkNumber="252">
      <Interface InterfaceType="Serial" InterfaceAddress="/dev/ttyS1"/>
    </Network>
  )");
    return text;
  }
  // Another program makes the standard applications the network lacks, and group 255 in every
  // application, after this one read the project.
  void AnotherProgramMakesTheStandardSet(long network) {
    std::lock_guard lock(Server->Sim().State().Mutex);
    sim::Database& db = Server->Sim().State().Db;
    sim::DbObject* net = db.FindProject("DEMO")->FindNetwork(network);
    ASSERT_NE(net, nullptr);
    for (int number : {56, 224, 202, 203, 136, 255})
      if (!net->ChildByAddress(number, false)) {
        sim::DbObject& application = db.AddObject(*net, "Application");
        application.SetValue("Address", std::to_string(number));
        application.SetValue("TagName", "Theirs " + std::to_string(number));
      }
    for (const auto& child : net->Children)
      if (child->Kind == "Application" && !child->ChildByAddress(255, false)) {
        sim::DbObject& group = db.AddObject(*child, "Group");
        group.SetValue("Address", "255");
        group.SetValue("TagName", "<Unused>");
      }
  }
  // A group the gateway holds without its address, in network 254's Security application,
  // which holds no group 255: an add cut before its address was written, this program's or
  // another's. It reads as 255; it is no <Unused> group.
  void BeforeTheProjectOpens() override {
    if (!HalfGroup) return;
    std::lock_guard lock(Server->Sim().State().Mutex);
    sim::Database& db = Server->Sim().State().Db;
    sim::DbObject* security = db.FindProject("DEMO")->FindNetwork(254)->ChildByAddress(208, false);
    ASSERT_NE(security, nullptr);
    sim::DbObject& half = db.AddObject(*security, "Group");
    half.SetValue("TagName", "<Unused>");
    HalfOid = half.Oid;
  }
  bool HalfGroup = false;
  std::string HalfOid;
  std::vector<std::string> Writes(uint64_t& mark) {
    std::vector<std::string> writes = qtest::GatewayWrites(Server->ReceivedLines(mark));
    // Whatever is made, nothing is made on the half object nor names it.
    for (const std::string& line : writes) {
      if (!HalfOid.empty()) {
        EXPECT_EQ(line.find(HalfOid), std::string::npos) << line;
      }
    }
    return writes;
  }
  // The node at the path of child indexes from the top, or none where the tree has changed.
  QTreeWidgetItem* NodeAt(const std::vector<int>& path) {
    QTreeWidgetItem* node = nullptr;
    for (int index : path) {
      const int count = node ? node->childCount() : Form->TreeView1->topLevelItemCount();
      if (index >= count) return nullptr;
      node = node ? node->child(index) : Form->TreeView1->topLevelItem(index);
    }
    return node;
  }
  // Expands every node below the path as the installer would; the paths of all, in order.
  void ExpandAll(std::vector<int> path, std::vector<std::vector<int>>& all) {
    QTreeWidgetItem* node = NodeAt(path);
    if (!node) return;
    all.push_back(path);
    node->setExpanded(true);
    for (int i = 0; node && i < node->childCount(); ++i) {
      std::vector<int> child = path;
      child.push_back(i);
      ExpandAll(child, all);
      node = NodeAt(path);
    }
  }
  TNodeManager* RowAt(int index) {
    return index < Form->lsvMain->topLevelItemCount()
               ? NodeManagerOf(Form->lsvMain->topLevelItem(index))
               : nullptr;
  }
};

TEST_F(Looking, NoLookWritesToTheGateway) {
  // How each dialog is given up: Cancel, Esc, the close box, in turn.
  int givenUp = 0;
  auto giveUp = [&](QDialog& dialog) {
    switch (givenUp++ % 3) {
      case 0:
        dialog.reject();
        break;
      case 1:
        QTest::keyClick(&dialog, Qt::Key_Escape);
        break;
      default:
        dialog.close();
    }
  };
  const struct TRow {
    const char* Name;
    std::function<void()> Before;
    // The networks whose expansion makes what they lack, and saves the project.
    std::set<long> Making;
    bool Half = false;
  } rows[] = {
      {"the demonstration project", nullptr, {254, 253, 252}},
      {"the gateway restarted after the project was read",
       [this] {
         Server->Restart();
         WaitForTheLoss();
         UntilPutOffCallsAreDue();
         // The installer's next command finds the gateway again.
         AnInstallersCommand();
         UntilPutOffCallsAreDue();
         Shown.clear();
         ShownTexts.clear();
       },
       {254, 253, 252}},
      {"another program made the standard applications after the project was read",
       [this] {
         for (long network : {254, 253, 252}) AnotherProgramMakesTheStandardSet(network);
       },
       {}},
      {"a group the gateway holds without its address", nullptr, {254, 253, 252}, true},
  };
  bool first = true;
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    HalfGroup = row.Half;
    HalfOid.clear();
    StartRow(first);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(HalfOid.empty(), !row.Half);
    SetModalAnswerer(giveUp);
    if (row.Before) row.Before();
    uint64_t mark = 0;
    Server->ReceivedLines(mark);
    auto looked = [&](const std::string& look) {
      EXPECT_EQ(Writes(mark), std::vector<std::string>()) << look;
      // A unit of a type this program has no dialog for says so (2064); nothing else is told.
      std::erase(Shown, 2064);
      EXPECT_TRUE(Shown.empty()) << look << ": " << ::testing::PrintToString(ShownTexts);
      Shown.clear();
      ShownTexts.clear();
    };
    std::vector<TZarnNetwork*> networks;
    for (int i = 0; i < Project->Networks->GetCount(); ++i)
      networks.push_back(Project->Networks->NetworkAt(i));
    ASSERT_EQ(networks.size(), 3u);

    // Before any expansion: what the model holds of each network is all the looks see.
    for (TZarnNetwork* network : networks)
      for (int a = 0; a < network->Applications->GetCount(); ++a) {
        TZarnApplication* application = network->Applications->ApplicationAt(a);
        for (TAssignHelp kind : {ahGroupAdd, ahGroupEdit, ahLevelAdd, ahLevelEdit})
          AssignHelpTopic(application, kind);
        TQaldoLbxAgent::GetApplicationKind(application);
      }
    looked("help topics and label kinds");
    std::vector<QTreeWidgetItem*> networkNodes;
    for (int i = 0; i < Form->TreeView1->topLevelItemCount(); ++i)
      networkNodes.push_back(Form->TreeView1->topLevelItem(i));
    for (QTreeWidgetItem* node : networkNodes) {
      auto* manager = dynamic_cast<TnmNetwork*>(NodeManagerOf(node));
      ASSERT_NE(manager, nullptr);
      BrowserShowNode(Form->Browser(), node);
      manager->EditLabels();
      manager->RunHandler([&] { BrowserExecuteDefaultAction(Form->Browser(), manager); });
      looked("network " + manager->Network()->GetTagName() + " shown, its dialogs given up");
    }

    // The installer's expansion: the standard set, made where it is missing.
    for (QTreeWidgetItem* node : networkNodes) {
      auto* manager = dynamic_cast<TnmNetwork*>(NodeManagerOf(node));
      const long number = manager->Network()->GetNetworkNumber();
      SCOPED_TRACE(number);
      node->setExpanded(true);
      const std::vector<std::string> made = Writes(mark);
      const bool saved = std::any_of(made.begin(), made.end(), [](const std::string& line) {
        return line.find("project save") != std::string::npos;
      });
      EXPECT_EQ(saved, row.Making.count(number) == 1) << ::testing::PrintToString(made);
      if (!row.Making.count(number)) {
        EXPECT_EQ(made, std::vector<std::string>());
      }
      for (int standard : {56, 224, 202, 203, 136, 255})
        EXPECT_NE(manager->Network()->Applications->Find(standard), nullptr) << standard;
      // Every application has its <Unused> group held at 255, not the half group.
      for (int a = 0; a < manager->Network()->Applications->GetCount(); ++a) {
        TZarnApplication* application = manager->Network()->Applications->ApplicationAt(a);
        TZarnGroup* unused = application->Groups->GetGroup(UnusedGroupNumber, false);
        ASSERT_NE(unused, nullptr) << application->GetTagName();
        EXPECT_NE(unused->GetOIDText(), HalfOid) << application->GetTagName();
      }
      EXPECT_TRUE(Shown.empty()) << ::testing::PrintToString(ShownTexts);
      Shown.clear();
      ShownTexts.clear();
    }

    // Now every node: expanded, shown, each row chosen, each dialog opened and given up.
    std::vector<std::vector<int>> all;
    for (int i = 0; i < static_cast<int>(networkNodes.size()); ++i) ExpandAll({i}, all);
    looked("every node expanded");
    for (const std::vector<int>& path : all) {
      QTreeWidgetItem* node = NodeAt(path);
      if (!node) continue;
      const std::string caption = node->text(0).toStdString();
      BrowserShowNode(Form->Browser(), node);
      for (int r = 0; TNodeManager* listed = RowAt(r); ++r) {
        Form->lsvMain->setCurrentItem(listed->ListItem);
        if (TNodeManager* chosen = RowAt(r))
          chosen->RunHandler([&] { BrowserExecuteDefaultAction(Form->Browser(), chosen); });
      }
      if (TNodeManager* manager = (node = NodeAt(path)) ? NodeManagerOf(node) : nullptr)
        manager->RunHandler([&] { BrowserExecuteDefaultAction(Form->Browser(), manager); });
      UntilPutOffCallsAreDue();
      looked(caption + " shown, its rows chosen, its dialogs given up");
    }
    for (int i = 0; i < Form->TreeView1->topLevelItemCount(); ++i)
      BrowserRefreshNode(Form->Browser(), Form->TreeView1->topLevelItem(i));
    UntilPutOffCallsAreDue();
    looked("every network refreshed");
    EXPECT_GE(givenUp, 3);
    SetModalAnswerer(nullptr);
  }
}

// A write a look tries (here sent from inside each look's own reads) never leaves, and the
// installer reads it once as this program's fault, never as the gateway's answer nor as a
// project that failed to open; the log names the look and the command.
TEST_F(Looking, AWriteTriedInsideALookIsToldAsThisProgramsFault) {
  const struct TRoad {
    const char* Name;
    std::function<void(TnmNetwork* network)> Take;
  } roads[] = {
      {"a node shown",
       [this](TnmNetwork* network) { BrowserShowNode(Form->Browser(), network->TreeNode); }},
  };
  bool first = true;
  for (const TRoad& road : roads) {
    SCOPED_TRACE(road.Name);
    StartRow(first);
    ASSERT_FALSE(HasFatalFailure());
    SetModalAnswerer([](QDialog& dialog) { dialog.reject(); });
    // A box inside the look would run its loop under the action still looking.
    bool toldInLook = false;
    DialogHook.emplace([this, &toldInLook](const TErrorDialogRequest& request) {
      toldInLook = toldInLook || TLook::Standing();
      Shown.push_back(request.Error->Number);
      ShownTexts.push_back(request.MessageText);
      return TErrorDialogAnswer{Answer, false};
    });
    TnmNetwork* network = Node;
    qtest::TWriteTriedInALook tried("dbset !" + network->Network()->GetOIDText() +
                                    "/TagName Tried");
    uint64_t mark = 0;
    Server->ReceivedLines(mark);
    ::testing::internal::CaptureStderr();
    // As the program's handlers run: what passes on reaches the report.
    RunReporting([&] { network->RunHandler([&] { road.Take(network); }); });
    UntilPutOffCallsAreDue();
    const std::string logged = ::testing::internal::GetCapturedStderr();
    const std::string triedIn = tried.TriedIn;
    SetModalAnswerer(nullptr);
    EXPECT_FALSE(toldInLook);
    // Whichever look of the road sent it first.
    ASSERT_FALSE(triedIn.empty()) << "the road sent nothing while it looked";
    EXPECT_EQ(Writes(mark), std::vector<std::string>());
    EXPECT_EQ(Shown, std::vector<int>{WriteInLookMessage}) << ::testing::PrintToString(ShownTexts);
    EXPECT_THAT(
        ShownTexts,
        ::testing::ElementsAre(::testing::AllOf(
            ::testing::HasSubstr("fault of this program, not an answer of the gateway"),
            ::testing::HasSubstr("(" + triedIn + ")"), ::testing::HasSubstr("/TagName Tried"))));
    EXPECT_THAT(logged, ::testing::HasSubstr("Refused while looking at the gateway (" + triedIn +
                                             "): dbset !"));
    EXPECT_THAT(logged, ::testing::Not(::testing::HasSubstr("Exception '")));
  }
}

// Units that name a group the project lacks (deleted while the units kept it, or programmed
// elsewhere): the database's units and the bus's still show when the installer looks at them.
class UnitsNamingAMissingGroup : public Looking {
 protected:
  std::string FixtureText() override {
    std::string text = Looking::FixtureText();
    const std::string porch = R"(<Group Address="4" TagName="Porch Light"/>)";
    const size_t at = text.find(porch);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) text.erase(at, porch.size());
    return text;
  }
};

TEST_F(UnitsNamingAMissingGroup, TheUnitsNodeShowsTheirRows) {
  Form->WatchGateway(Ws->Communicator);
  QTreeWidgetItem* network = Form->TreeView1->topLevelItem(0);
  network->setExpanded(true);
  QTreeWidgetItem* units = nullptr;
  for (int i = 0; i < network->childCount() && !units; ++i)
    if (network->child(i)->text(0).startsWith("Units")) units = network->child(i);
  ASSERT_NE(units, nullptr);
  NodeManagerOf(units)->RunHandler([&] { BrowserShowNode(Form->Browser(), units); });
  UntilPutOffCallsAreDue();
  EXPECT_TRUE(Shown.empty()) << ::testing::PrintToString(ShownTexts);
  EXPECT_EQ(Form->lsvMain->topLevelItemCount(), 4);
  auto* bus = Form->findChild<TfrmPhysicalUnitsDisplay*>();
  ASSERT_NE(bus, nullptr);
  EXPECT_EQ(bus->lsvUnits->topLevelItemCount(), 4);
}

}  // namespace
