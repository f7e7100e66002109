#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaObject>
#include <QPoint>
#include <QPushButton>
#include <QHeaderView>
#include <QTest>
#include <QTreeWidget>
#include <QWidget>
#include <algorithm>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AppNodeFixtures.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/entity/TobrinPreferences.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "installation/gui/Kel_AssignDialogParts.h"
#include "installation/gui/Kel_TZarnApplicationGUIAgent.h"
#include "installation/gui/Kel_TfrmApplication.h"
#include "installation/gui/Kel_TfrmGroupAssign.h"
#include "installation/gui/Kel_TfrmGroupsAdd.h"
#include "installation/gui/Kel_TfrmLevelAssign.h"
#include "installation/gui/Kel_TfrmUnitIdentification.h"
#include "installation/gui/TcdGroupComboMicroButtons.h"
#include "installation/gui/TobrinStartup.h"
#include "installation/gui/TBrowserContext.h"
#include "installation/gui/TNodeManager.h"
#include "installation/gui/TnmApplication.h"
#include "installation/gui/TnmGroup.h"
#include "installation/gui/TnmLevel.h"
#include "installation/units/wireless/Kel_TZarnWirelessInputUnit.h"
#include "kel_common/Kel_DateTime.h"
#include "kel_common/Kel_Dialogs.h"
#include "keshgui/Kel_TAdvStringGrid.h"
#include "keshgui/Kel_TKeshComboBox.h"
#include "kel_common/Kel_Preferences.h"
#include "kel_common/Kel_Strings.h"
#include "platform/Messages.h"
#include "platform/Clock.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/QaldoUnitCodes.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/TQaldoObject.h"
#include "qaldo/TQaldoUnitCatalog.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "keshxml/Kel_TKeshObjectCollection.h"
#include "sim/Commands.h"
#include "sim/Database.h"
#include "support/ExpectFailure.h"

namespace {

class ApplicationNodes : public AppNodeTest {
 protected:
  TnmApplications* ApplicationsNode() {
    TTreeNode* node = Path({"Applications"});
    return node ? dynamic_cast<TnmApplications*>(NodeManagerOf(node)) : nullptr;
  }
  int ShownApplications() {
    return Ground()->Applications->GetCount() - (Ground()->Applications->Find(255) ? 1 : 0);
  }
  // A second program on the fixture's gateway, with the demonstration project open.
  TOwned<TQaldoWorkSpace> SecondProgram() {
    TOwned<TQaldoWorkSpace> second(New<TQaldoWorkSpace>());
    second->Communicator->SetHost("localhost");
    second->Communicator->Port = Server->Port();
    EXPECT_TRUE(second->Communicator->TryConnectOrStartServer());
    dynamic_cast<TZarnInstallation*>(second->Installation)->LoadProjects();
    return second;
  }
  // Names what an application, group or level form asks for and accepts it: false for any
  // other dialog.
  static bool AnswerNamingForm(QDialog& dialog) {
    if (auto* form = dynamic_cast<TfrmApplication*>(&dialog)) {
      form->edtName->setText("Blinds");
      form->edtDescription->setText("Roller");
      form->btnOK->click();
    } else if (auto* group = dynamic_cast<TfrmGroupAssign*>(&dialog)) {
      group->edtGroupName->setText("Gate");
      group->btnOK->click();
    } else if (auto* level = dynamic_cast<TfrmLevelAssign*>(&dialog)) {
      level->edtName->setText("Bright");
      level->btnOK->click();
    } else {
      return false;
    }
    return true;
  }
  // The application at 48 as the model makes it on demand, its group 9, Shed, and that
  // group's level 30, Dim.
  TZarnApplication* Custom() { return Ground()->Applications->GetApplication(48, true); }
  TZarnGroup* Shed() { return Custom()->Groups->GetGroup(9, true); }
  TLevel* Dim() { return Shed()->Levels->GetLevel(30, true, false); }
  // The child node of the parent that shows the object, the parent expanded; none, failing
  // the test, where none does.
  TTreeNode* NodeOf(TTreeNode* parent, TKeshElement* object) {
    parent->setExpanded(true);
    for (int i = 0; i < parent->childCount(); ++i)
      if (NodeManagerOf(parent->child(i))->Object == object) return parent->child(i);
    ADD_FAILURE() << "no node shows the object";
    return nullptr;
  }
  // The nodes of those objects and their managers, shown down from the applications node.
  TnmApplication* CustomManager() {
    TListItem* row = BrowserListItemOf(Form->Browser(), Custom());
    auto* manager = row ? dynamic_cast<TnmApplication*>(NodeManagerOf(row)) : nullptr;
    if (!manager) ADD_FAILURE() << "the application at 48 has no row";
    return manager;
  }
  TTreeNode* GroupsNode() {
    TTreeNode* application = NodeOf(ApplicationsNode()->TreeNode, Custom());
    return application ? NodeOf(application, Custom()->Groups) : nullptr;
  }
  TTreeNode* ShedNode() {
    TTreeNode* groups = GroupsNode();
    return groups ? NodeOf(groups, Shed()) : nullptr;
  }
  TTreeNode* LevelsNode() {
    TTreeNode* group = ShedNode();
    return group ? NodeOf(group, Shed()->Levels) : nullptr;
  }
  TnmLevel* DimManager() {
    TTreeNode* levels = LevelsNode();
    TTreeNode* level = levels ? NodeOf(levels, Dim()) : nullptr;
    return level ? dynamic_cast<TnmLevel*>(NodeManagerOf(level)) : nullptr;
  }
  // The half object of the kind below the owner's path taken off the gateway by hand, as
  // message 20083 asks.
  void TakeOffHalf(const std::string& owner, const std::string& kind) {
    std::lock_guard lock(Server->Sim().State().Mutex);
    sim::DbObject* parent = Server->Sim().State().Db.FindOid(owner.substr(1));
    for (auto& child : parent->Children)
      if (child->Kind == kind && !child->Value("Address")) {
        Server->Sim().State().Db.DeleteObject(child.get());
        return;
      }
  }
};

TEST_F(ApplicationNodes, TheApplicationsNodeCountsAndListsAllButApplication255) {
  Ground()->Applications->GetApplication(255, true);
  TnmApplications* node = ApplicationsNode();
  ASSERT_NE(node, nullptr);
  const int count = ShownApplications();
  EXPECT_EQ(node->TreeNode->text(0).toStdString(), "Applications (" + std::to_string(count) + ")");
  EXPECT_EQ(TreeNodeImage(node->TreeNode), ImageOf("TreeNodes", "network_places16"));
  node->TreeNode->setExpanded(true);
  const std::vector<std::string> children = ChildTexts(node->TreeNode);
  EXPECT_EQ(static_cast<int>(children.size()), count);
  EXPECT_EQ(std::count(children.begin(), children.end(), UnusedText), 0);
  EXPECT_EQ(children[0], "Lighting");

  Select(node->TreeNode);
  EXPECT_EQ(RowCount(), count);
  for (int i = 0; i < RowCount(); ++i) EXPECT_NE(Row(i)[2], "255");
  EXPECT_EQ(Form->lblHeading->text(), "Applications");
  EXPECT_EQ(BrowserFindToolbarItem(Form->Browser(), "Add Application to Network"),
            Form->Browser()->AddItem);
}

TEST_F(ApplicationNodes, ACancelledAddFreesTheApplicationAndSendsNothing) {
  TnmApplications* node = ApplicationsNode();
  Select(node->TreeNode);
  const int count = Ground()->Applications->GetCount();
  const size_t mark = SimMark();
  bool shown = false;
  SetModalAnswerer([&](QDialog& dialog) {
    shown = dynamic_cast<TfrmApplication*>(&dialog) != nullptr;
    dialog.reject();
  });
  node->Add();
  EXPECT_TRUE(shown);
  EXPECT_EQ(Ground()->Applications->GetCount(), count);
  EXPECT_EQ(SimMark(), mark);
  EXPECT_EQ(RowCount(), ShownApplications());
}

TEST_F(ApplicationNodes, AnAcceptedAddSavesTheApplicationWithItsGroup255AndShowsIt) {
  TnmApplications* node = ApplicationsNode();
  node->TreeNode->setExpanded(true);
  Select(node->TreeNode);
  const int rows = RowCount();
  const size_t mark = SimMark();
  SetModalAnswerer([](QDialog& dialog) {
    auto* form = dynamic_cast<TfrmApplication*>(&dialog);
    ASSERT_NE(form, nullptr);
    form->edtName->setText("Blinds");
    form->btnOK->click();
  });
  node->Add();
  TZarnApplication* blinds = Ground()->Applications->FindByTagName("Blinds");
  ASSERT_NE(blinds, nullptr);
  ASSERT_NE(blinds->Groups->GetGroup(255, false), nullptr);
  EXPECT_GT(SimLines("Blinds", mark), 0);
  EXPECT_GT(SimLines("<Unused>", mark), 0);
  EXPECT_EQ(RowCount(), rows + 1);
  // The status bar counts the new row once the action is over.
  QApplication::processEvents();
  EXPECT_EQ(Form->Browser()->StatusPanel->text().toStdString(),
            std::to_string(rows + 1) + " object(s)");
  EXPECT_EQ(ChildTexts(node->TreeNode).back(), "Blinds");
  EXPECT_EQ(node->TreeNode->text(0).toStdString(),
            "Applications (" + std::to_string(ShownApplications()) + ")");
}

// With the arrow on Name, clicked by the installer, an application added through its dialog or
// renamed takes its place in that order.
TEST_F(ApplicationNodes, WithTheArrowOnNameAnAddedOrRenamedApplicationTakesItsPlace) {
  Form->resize(1200, 900);
  Form->show();
  TnmApplications* node = ApplicationsNode();
  Select(node->TreeNode);
  QHeaderView* header = Form->lsvMain->header();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(0) + 4, header->height() / 2));
  ASSERT_EQ(header->sortIndicatorSection(), 0);
  auto names = [this] {
    std::vector<std::string> texts;
    for (int i = 0; i < RowCount(); ++i) texts.push_back(Row(i)[0]);
    return texts;
  };
  auto inOrder = [&] {
    const std::vector<std::string> texts = names();
    return std::is_sorted(
        texts.begin(), texts.end(),
        [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; });
  };
  ASSERT_TRUE(inOrder());
  auto answerName = [](const char* name) {
    SetModalAnswerer([name](QDialog& dialog) {
      auto* form = dynamic_cast<TfrmApplication*>(&dialog);
      if (!form) return;
      form->edtName->selectAll();
      QTest::keyClicks(form->edtName, name);
      form->btnOK->click();
    });
  };
  answerName("Garage");
  Form->Browser()->AddItem->trigger();
  QApplication::processEvents();
  std::vector<std::string> shown = names();
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "Garage"), 1);
  EXPECT_TRUE(inOrder()) << ::testing::PrintToString(names());
  EXPECT_EQ(header->sortIndicatorSection(), 0);

  // Renamed, as its dialog's OK renames it.
  TZarnApplication* garage = Ground()->Applications->FindByTagName("Garage");
  ASSERT_NE(garage, nullptr);
  garage->TagName->SetAsString("Attic");
  garage->Changed();
  // The row shows the new name once the change's handling is over, and the list takes its
  // order once that is.
  QApplication::processEvents();
  QApplication::processEvents();
  shown = names();
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "Attic"), 1);
  EXPECT_TRUE(inOrder()) << ::testing::PrintToString(names());
}

// Every add of the browser and the model meets a gateway that refuses the new object or is
// gone at that moment: the object leaves the model again, no row or node shows it, and once
// the gateway answers again it holds none either. What the gateway took before stays.
TEST_F(ApplicationNodes, AnAddTheGatewayNeverTookLeavesTheModelAgain) {
  TnmApplications* node = ApplicationsNode();
  node->TreeNode->setExpanded(true);
  TZarnGroup* living = Lighting()->Groups->GetGroup(2, false);
  ASSERT_NE(living, nullptr);
  // Every dialog is answered as an installer does: the name "Blinds" where one is asked, OK.
  SetModalAnswerer([](QDialog& dialog) {
    for (const char* name : {"edtName", "edtGroupName"})
      if (auto* edit = dialog.findChild<QLineEdit*>(name)) edit->setText("Blinds");
    if (auto* ok = dialog.findChild<QPushButton*>("btnOK")) ok->click();
  });
  struct TRoad {
    const char* Name;
    std::function<void()> Add;
  };
  const std::vector<TRoad> roads = {
      {"Add Application", [&] { node->Add(); }},
      {"an application made on demand", [&] { Ground()->GetApplication(48); }},
      {"Add Group", [&] { TZarnApplicationGUIAgent::AddGroupTo(Lighting(), ""); }},
      {"a group made on demand", [&] { Lighting()->Groups->GetGroup(200, true); }},
      {"Add Level", [&] { TZarnApplicationGUIAgent::AddLevelTo(living, Lighting(), ""); }},
  };
  // What the model and the browser hold of the network's applications.
  auto held = [&] {
    std::vector<std::string> texts = {"applications " +
                                      std::to_string(Ground()->Applications->GetCount())};
    for (int i = 0; i < Ground()->Applications->GetCount(); ++i) {
      TZarnApplication* application = Ground()->Applications->ApplicationAt(i);
      texts.push_back(application->GetTagName() + " " + application->GetOIDText() + " groups " +
                      std::to_string(application->Groups->GetCount()));
    }
    texts.push_back("levels " + std::to_string(living->Levels->GetCount()));
    texts.push_back("rows " + std::to_string(RowCount()));
    for (const std::string& child : ChildTexts(node->TreeNode)) texts.push_back(child);
    return texts;
  };
  for (const bool gone : {false, true}) {
    for (const TRoad& road : roads) {
      SCOPED_TRACE(std::string(road.Name) + (gone ? ", the gateway gone" : ", refused"));
      Select(node->TreeNode);
      const std::vector<std::string> before = held();
      const size_t mark = SimMark();
      Server->Fault(gone ? "disconnect for DBAdd times 1"
                         : qtest::Answer("DBAdd", "400 Syntax Error: DBAdd <path> <element>"));
      EXPECT_ANY_THROW(road.Add());
      EXPECT_EQ(held(), before);
      if (gone) {
        while (Ws->Communicator->IsConnected()) plat::ProcessMessages();
        ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
      }
      EXPECT_EQ(SimLines("DBAdd", mark), 1);
      EXPECT_EQ(SimLines("Blinds", mark), 0);
      Select(node->TreeNode);
      EXPECT_EQ(held(), before);
    }
  }
}

// Another program holds an object at the number this one adds at: the installer's add, whose
// dialog offered the number while the other program took it, is refused by its address; one
// made on demand serves as the other's. Either way the gateway keeps no half of ours and the
// model holds the other program's object as the gateway does, shown where the installer adds.
TEST_F(ApplicationNodes, AnAddAtANumberAnotherProgramTookLeavesTheirsInTheModel) {
  TnmApplications* node = ApplicationsNode();
  node->TreeNode->setExpanded(true);
  // The gateway's object at the path of addresses below the network.
  auto onServer = [&](const std::vector<std::string>& path) {
    sim::DbObject* object =
        Server->Sim().State().Db.FindProject("DEMO")->FindNetwork(Ground()->GetAddress());
    for (size_t i = 0; object && i < path.size(); ++i) {
      sim::DbObject* found = nullptr;
      for (auto& child : object->Children)
        if (child->Kind != "Unit" && child->Value("Address") && *child->Value("Address") == path[i])
          found = child.get();
      object = found;
    }
    return object;
  };
  struct TRoad {
    const char* Name;
    const char* Kind;
    std::vector<std::string> Owner;  // the addresses down to the owner of the new object
    int32_t Number;                  // -1: the number the installer's dialog offers
    std::function<void(int32_t)> Add;
    std::function<TQaldoObject*(int32_t)> Held;  // the model's object at the number
    std::function<TTreeNode*()> Shown;           // the node whose list the installer adds to
  };
  auto groupsNode = [&] { return Path({"Applications", "Lighting", "Groups"}); };
  const std::vector<TRoad> roads = {
      {"Add Application",
       "Application",
       {},
       -1,
       [&](int32_t) { node->Add(); },
       [&](int32_t number) { return Ground()->Applications->Find(number); },
       [&] { return node->TreeNode; }},
      {"Add Group",
       "Group",
       {"56"},
       -1,
       [&](int32_t) { NodeManagerOf(groupsNode())->Add(); },
       [&](int32_t number) { return Lighting()->Groups->GetGroup(number, false); },
       groupsNode},
      {"Add Groups",
       "Group",
       {"56"},
       -1,
       [&](int32_t) { dynamic_cast<TnmGroups*>(NodeManagerOf(groupsNode()))->AddGroupRows(); },
       [&](int32_t number) { return Lighting()->Groups->GetGroup(number, false); },
       groupsNode},
      {"an application made on demand",
       "Application",
       {},
       60,
       [&](int32_t number) { Ground()->GetApplication(number); },
       [&](int32_t number) { return Ground()->Applications->Find(number); },
       nullptr},
      {"a group made on demand",
       "Group",
       {"56"},
       200,
       [&](int32_t number) { Lighting()->Groups->GetGroup(number, true); },
       [&](int32_t number) { return Lighting()->Groups->GetGroup(number, false); },
       nullptr},
  };
  for (const TRoad& road : roads) {
    SCOPED_TRACE(road.Name);
    // Each road's is named apart: the list may still show an earlier road's.
    const std::string name = "Theirs " + std::to_string(&road - roads.data());
    TTreeNode* shown = road.Shown ? road.Shown() : nullptr;
    if (shown) Select(shown);
    int32_t number = road.Number;
    std::string theirs;
    auto plant = [&] {
      std::lock_guard lock(Server->Sim().State().Mutex);
      sim::DbObject* owner = onServer(road.Owner);
      ASSERT_NE(owner, nullptr);
      sim::DbObject& other = Server->Sim().State().Db.AddObject(*owner, road.Kind);
      other.SetValue("Address", std::to_string(number));
      other.SetValue("TagName", name);
      theirs = other.Oid;
    };
    SetModalAnswerer([&](QDialog& dialog) {
      if (auto* rows = dynamic_cast<TfrmGroupsAdd*>(&dialog)) {
        number = 20;
        plant();
        rows->grdGroups->OnClipboardPaste(rows->grdGroups, "20\tOurs\r");
        rows->btnOK->click();
        return;
      }
      auto* combo = dialog.findChild<QComboBox*>("cmbApplication");
      if (!combo) combo = dialog.findChild<QComboBox*>("cmbGroupAddress");
      ASSERT_NE(combo, nullptr);
      number = SelectedNumber(combo);
      plant();
      for (const char* name : {"edtName", "edtGroupName"})
        if (auto* edit = dialog.findChild<QLineEdit*>(name)) edit->setText("Ours");
      if (auto* edit = dialog.findChild<QLineEdit*>("edtDescription")) edit->setText("Roller");
      dialog.findChild<QPushButton*>("btnOK")->click();
    });
    if (number >= 0) {
      plant();
      road.Add(number);
    } else {
      EXPECT_ANY_THROW(road.Add(number));
    }
    ASSERT_FALSE(theirs.empty());
    {
      std::lock_guard lock(Server->Sim().State().Mutex);
      sim::DbObject* owner = onServer(road.Owner);
      ASSERT_NE(owner, nullptr);
      EXPECT_EQ(std::count_if(owner->Children.begin(), owner->Children.end(),
                              [&](auto& child) {
                                return child->Kind == road.Kind && !child->Value("Address");
                              }),
                0);
    }
    TQaldoObject* held = road.Held(number);
    EXPECT_NE(held, nullptr);
    if (!held) continue;
    EXPECT_EQ(held->GetOIDText(), theirs);
    EXPECT_EQ(held->GetTagName(), name);
    if (auto* application = dynamic_cast<TZarnApplication*>(held)) {
      EXPECT_EQ(application->GetDescription(), "");
    }
    if (shown) {
      // The list takes in what the gateway holds once the add is over.
      QApplication::processEvents();
      const std::vector<std::string> rows = RowTexts(0);
      EXPECT_EQ(std::count(rows.begin(), rows.end(), name), 1);
      EXPECT_EQ(std::count(rows.begin(), rows.end(), "Ours"), 0);
    }
  }
}

// A second program on the gateway adds at the number this program's dialog offers while the
// dialog is open: this program's add is refused by its address, and its model and the list the
// browser shows hold the second program's object, whichever road added it; where the link
// drops as this program reads that object, it is read once the link stands again; where the
// gateway refuses to take back the half of ours, the installer is told which object stays.
TEST_F(ApplicationNodes, AnAddAnotherProgramBeatListsTheirsAlsoAfterADroppedRead) {
  TOwned<TQaldoWorkSpace> second = SecondProgram();
  TProject* secondDemo = OpenBrowserProject(second.get(), "DEMO");
  ASSERT_NE(secondDemo, nullptr);
  TZarnNetwork* secondGround = secondDemo->Networks->FindByNumber(Ground()->GetAddress());
  ASSERT_NE(secondGround, nullptr);
  auto livingIn = [](TZarnNetwork* network) {
    return network->Applications->Find(56)->Groups->FindByTagName("Living Room");
  };
  ASSERT_NE(livingIn(Ground()), nullptr);
  // The object the list holds at the number, among those the gateway gave.
  auto atNumber = [](TCustomKeshObjectCollection* objects, int32_t number) -> TQaldoObject* {
    for (int i = 0; i < objects->GetCount(); ++i)
      if (auto* object = dynamic_cast<TQaldoObject*>(objects->GetItem(i));
          object && !object->HasPlaceholderOid() && object->GetAddress() == number)
        return object;
    return nullptr;
  };
  auto groupsNode = [&] { return Path({"Applications", "Lighting", "Groups"}); };
  auto levelsNode = [&] {
    return Path({"Applications", "Lighting", "Groups", "Living Room", "Levels"});
  };
  struct TKind {
    const char* Name;
    const char* Combo;
    std::function<TTreeNode*()> Shown;  // the node whose list is open
    std::function<void()> Add;
    // The list of this program, or of the second, that the object joins.
    std::function<TCustomKeshObjectCollection*(TZarnNetwork*)> Objects;
  };
  const std::vector<TKind> kinds = {
      {"Add Application", "cmbApplication", [&] { return ApplicationsNode()->TreeNode; },
       [&] { ApplicationsNode()->Add(); },
       [](TZarnNetwork* network) -> TCustomKeshObjectCollection* { return network->Applications; }},
      {"the unit dialog's + beside the application", "cmbApplication",
       [&] { return ApplicationsNode()->TreeNode; },
       [&] {
         QWidget panel;
         TcdApplicationComboMicroButtons strip(new TKeshComboBox(&panel));
         strip.Network = Ground();
         strip.DoAdd();
       },
       [](TZarnNetwork* network) -> TCustomKeshObjectCollection* { return network->Applications; }},
      {"Add Group", "cmbGroupAddress", groupsNode, [&] { NodeManagerOf(groupsNode())->Add(); },
       [](TZarnNetwork* network) -> TCustomKeshObjectCollection* {
         return network->Applications->Find(56)->Groups;
       }},
      {"the unit dialog's + beside the group", "cmbGroupAddress", groupsNode,
       [&] {
         QWidget panel;
         TcdGroupComboMicroButtons strip(new TKeshComboBox(&panel), Lighting());
         strip.DoAdd();
       },
       [](TZarnNetwork* network) -> TCustomKeshObjectCollection* {
         return network->Applications->Find(56)->Groups;
       }},
      {"Add Level", "cmbLevelAddress", levelsNode, [&] { NodeManagerOf(levelsNode())->Add(); },
       [&](TZarnNetwork* network) -> TCustomKeshObjectCollection* {
         return livingIn(network)->Levels;
       }},
  };
  // Whatever the link or the gateway does after the refusal of ours.
  struct TAfter {
    const char* Name;
    std::string Fault;  // set once the second program's object stands; empty: none
    bool Dropped;
    bool TakeBackRefused;
  };
  const std::vector<TAfter> afters = {
      {"", "", false, false},
      {", the link dropped at the read of theirs", "disconnect for dbgetxml times 1", true, false},
      {", the take-back of ours refused", qtest::Answer("DBDelete", "408 Operation failed: Busy"),
       false, true},
  };
  // The objects of the kind below the owner on the gateway that have no address.
  auto halvesOnServer = [&](const std::string& owner, const char* kind) {
    std::lock_guard lock(Server->Sim().State().Mutex);
    sim::DbObject* parent = Server->Sim().State().Db.FindOid(owner.substr(1));
    int count = 0;
    for (auto& child : parent->Children) count += child->Kind == kind && !child->Value("Address");
    return count;
  };
  for (const TAfter& after : afters) {
    for (const TKind& kind : kinds) {
      SCOPED_TRACE(std::string(kind.Name) + after.Name);
      const std::string name =
          "Theirs " + std::to_string(&kind - kinds.data()) + std::to_string(&after - afters.data());
      Select(kind.Shown());
      Shown.clear();
      int32_t number = -1;
      std::string theirs;
      std::string owner;
      std::string element;
      SetModalAnswerer([&](QDialog& dialog) {
        auto* combo = dialog.findChild<QComboBox*>(kind.Combo);
        ASSERT_NE(combo, nullptr);
        number = SelectedNumber(combo);
        // The second program adds at that number through its own model.
        auto* objects = dynamic_cast<TKeshObjectCollection*>(kind.Objects(secondGround));
        ASSERT_NE(objects, nullptr);
        auto* made = dynamic_cast<TQaldoObject*>(objects->AddNew());
        ASSERT_NE(made, nullptr);
        made->SetAddress(number);
        if (auto* level = dynamic_cast<TLevel*>(made)) level->SetValue(number);
        made->TagName->SetAsString(name);
        element = made->GetGatewayKind();
        owner = dynamic_cast<TQaldoObject*>(made->GetParent())->GetObjectPath();
        SaveNewOrTakeOut(made, {"GroupSave"});
        ASSERT_NE(made, nullptr);
        theirs = made->GetOIDText();
        if (!after.Fault.empty()) Server->Fault(after.Fault);
        for (const char* field : {"edtName", "edtGroupName"})
          if (auto* edit = dialog.findChild<QLineEdit*>(field)) edit->setText("Ours");
        dialog.findChild<QPushButton*>("btnOK")->click();
      });
      EXPECT_ANY_THROW(kind.Add());
      ASSERT_FALSE(theirs.empty());
      if (after.Dropped) {
        while (Ws->Communicator->IsConnected()) plat::ProcessMessages();
        ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
        RunHeldRepairs(Ws->Communicator);
      }
      QApplication::processEvents();
      TQaldoObject* held = atNumber(kind.Objects(Ground()), number);
      ASSERT_NE(held, nullptr);
      EXPECT_EQ(held->GetOIDText(), theirs);
      EXPECT_EQ(held->GetTagName(), name);
      const std::vector<std::string> rows = RowTexts(0);
      EXPECT_EQ(std::count(rows.begin(), rows.end(), name), 1);
      EXPECT_EQ(std::count(rows.begin(), rows.end(), "Ours"), 0);
      // Half of ours stays on the gateway only where it refused to take it back, and the
      // installer is told which.
      const bool refused = after.TakeBackRefused;
      EXPECT_EQ(halvesOnServer(owner, element.c_str()), refused ? 1 : 0);
      EXPECT_EQ(std::count(Shown.begin(), Shown.end(), 20083), refused ? 1 : 0);
      // Taken off by hand, as the message asks, for the next road.
      if (refused) TakeOffHalf(owner, element);
    }
  }
}

// Whatever adds at a number another program took first goes the one road of every add: an
// application or group made on demand, a remote paired with a wireless unit. Where the gateway
// refuses to take back the half of ours, the installer is told once which object stays, in
// words; where the link drops at the take-back, the refusal is the one box and the half goes
// once the link stands again. Either way the model holds at that number what the gateway holds.
TEST_F(ApplicationNodes, AnAddMeetingAnotherProgramsNumberIsToldOnceWhateverMakesIt) {
  TOwned<TQaldoWorkSpace> second = SecondProgram();
  TProject* secondDemo = OpenBrowserProject(second.get(), "DEMO");
  ASSERT_NE(secondDemo, nullptr);
  TZarnNetwork* secondGround = secondDemo->Networks->FindByNumber(Ground()->GetAddress());
  ASSERT_NE(secondGround, nullptr);
  // A wireless unit of this program's model, whose remotes the catalogue knows.
  auto* wireless = dynamic_cast<TZarnWirelessInputUnit*>(
      UnitTypeFactory()->CreateUnitIn(Ws.get(), UnitCodes::SorrelHexaCodes[0], "1.4.92"));
  ASSERT_NE(wireless, nullptr);
  wireless->SetAddress(40);
  Ground()->Units->Add(wireless);
  auto* remoteType =
      dynamic_cast<TUnitType*>(InstallationOf(Ground())->GetUnitCatalog()->Units->AddNew());
  remoteType->UnitCode->SetAsString(UnitCodes::RemoteTenKey);
  remoteType->CatalogNumber->SetAsString("5410RC");
  auto freeApplication = [&] {
    int32_t number = 1;
    while (Ground()->Applications->Find(number)) ++number;
    return number;
  };
  struct TRoad {
    const char* Name;
    // The list of this program, or of the second, that the object joins.
    std::function<TKeshObjectCollection*(TZarnNetwork*)> Objects;
    std::function<int32_t()> Number;
    // This program's add at the number.
    std::function<void(int32_t)> Add;
    // Made on demand: the other program's object is the one, and the road goes on.
    bool UsesTheirs;
  };
  const std::vector<TRoad> roads = {
      {"a group made on demand",
       [](TZarnNetwork* network) -> TKeshObjectCollection* {
         return network->Applications->Find(56)->Groups;
       },
       [&] { return Lighting()->Groups->FirstFreeNumber(); },
       [&](int32_t number) { Lighting()->Groups->GetGroup(number, true); }, true},
      {"an application made on demand",
       [](TZarnNetwork* network) -> TKeshObjectCollection* { return network->Applications; },
       freeApplication,
       [&](int32_t number) { Ground()->Applications->GetApplication(number, true); }, true},
      {"a paired remote",
       [](TZarnNetwork* network) -> TKeshObjectCollection* { return network->Units; },
       [&] { return wireless->FirstFreeRemoteAddress(); },
       [&](int32_t) { wireless->CreatePairedRemote(); }, false},
  };
  struct TAfter {
    const char* Name;
    std::string Fault;
    bool Dropped;
  };
  const std::vector<TAfter> afters = {
      {", the take-back of ours refused", qtest::Answer("dbdelete", "408 Operation failed: Busy"),
       false},
      {", the link dropped at the take-back", "disconnect for dbdelete times 1", true},
  };
  // The gateway's objects of the kind below the owner: at the number, and without one.
  auto onServer = [&](const std::string& owner, const std::string& kind, int32_t number) {
    std::lock_guard lock(Server->Sim().State().Mutex);
    sim::DbObject* parent = Server->Sim().State().Db.FindOid(owner.substr(1));
    std::vector<std::string> at;
    int halves = 0;
    for (auto& child : parent->Children) {
      if (child->Kind != kind) continue;
      const std::string* address = child->Value("Address");
      if (!address)
        ++halves;
      else if (*address == std::to_string(number))
        at.push_back(child->Oid);
    }
    return std::make_pair(at, halves);
  };
  for (const TAfter& after : afters) {
    for (const TRoad& road : roads) {
      SCOPED_TRACE(std::string(road.Name) + after.Name);
      const int32_t number = road.Number();
      const std::string name =
          "Theirs " + std::to_string(&road - roads.data()) + std::to_string(&after - afters.data());
      // The second program adds at that number first.
      TQaldoObject* made = nullptr;
      if (road.Objects(secondGround) == secondGround->Units) {
        auto* unit = UnitTypeFactory()->CreateUnitIn(second.get(), UnitCodes::RemoteTenKey, "0");
        unit->SetUnitAddress(number);
        unit->SetUnitName("REMOTE");
        secondGround->Units->Add(unit);
        made = unit;
      } else {
        made = dynamic_cast<TQaldoObject*>(road.Objects(secondGround)->AddNew());
      }
      ASSERT_NE(made, nullptr);
      made->SetAddress(number);
      made->TagName->SetAsString(name);
      const std::string kind = made->GetGatewayKind();
      const std::string owner = dynamic_cast<TQaldoObject*>(made->GetParent())->GetObjectPath();
      SaveNewOrTakeOut(made, {"GroupSave"});
      ASSERT_NE(made, nullptr);
      const std::string theirs = made->GetOIDText();
      // What is made on demand looks at the number first: theirs comes just after that look.
      if (road.UsesTheirs)
        Server->Fault(qtest::Answer("dbgetxml", "401 Bad object or device ID: Object not found"));
      Server->Fault(after.Fault);
      Shown.clear();
      std::vector<std::string> texts;
      DialogHook.emplace([&](const TErrorDialogRequest& request) {
        Shown.push_back(request.Error->Number);
        texts.push_back(request.MessageText);
        for (const std::string& line : request.Details) texts.back() += "\n" + line;
        return TErrorDialogAnswer{1, false};
      });
      // Any other box (a failure a handler left to the exception hook) counts as one more.
      SetModalAnswerer([&](QDialog& dialog) {
        Shown.push_back(0);
        texts.push_back(dialog.metaObject()->className());
        dialog.reject();
      });
      // What reaches the top is told there, as the program's exception hook does.
      if (!ErrorManager()->FindError(100000, false))
        ErrorManager()->RegisterError(100000, 100000, "%1", dtError);
      bool failed = false;
      try {
        road.Add(number);
      } catch (const std::exception& e) {
        failed = true;
        ErrorManager()->HandleException(e);
      }
      if (after.Dropped) {
        while (Ws->Communicator->IsConnected()) plat::ProcessMessages();
        ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
        RunHeldRepairs(Ws->Communicator);
      }
      QApplication::processEvents();
      // One box: which object stays where it does, else the refusal; a take-back the lost link
      // cut asks once more, on the reconnect, before it deletes the half (answered Yes).
      ASSERT_EQ(Shown.size(), after.Dropped ? 2u : 1u) << ::testing::PrintToString(texts);
      if (after.Dropped) {
        EXPECT_TRUE(failed);
        EXPECT_NE(Shown[0], 20083);
        EXPECT_EQ(Shown[1], HalfObjectsFoundMessage);
      } else {
        EXPECT_EQ(failed, !road.UsesTheirs);
        EXPECT_EQ(Shown[0], 20083);
        // In the installer's words, each value once, the gateway's name of it as the detail.
        EXPECT_THAT(texts[0], ::testing::HasSubstr(" " + std::to_string(number)));
        EXPECT_THAT(texts[0], ::testing::HasSubstr("network \"" + Ground()->GetTagName() + "\""));
        EXPECT_THAT(texts[0], ::testing::HasSubstr("in use"));
        EXPECT_THAT(texts[0], ::testing::Not(::testing::HasSubstr("%")));
        EXPECT_THAT(texts[0], ::testing::HasSubstr("\n"
                                                   "Gateway object: !"));
      }
      // The model holds at the number what the gateway holds there, and no half of ours.
      const auto [at, halves] = onServer(owner, kind, number);
      EXPECT_EQ(at, std::vector<std::string>{theirs});
      EXPECT_EQ(halves, after.Dropped ? 0 : 1);
      TKeshObjectCollection* objects = road.Objects(Ground());
      std::vector<std::string> held;
      for (int i = 0; i < objects->GetCount(); ++i)
        if (auto* object = dynamic_cast<TQaldoObject*>(objects->GetItem(i));
            object && object != wireless && object->GetAddress() == number)
          held.push_back(object->GetOIDText());
      EXPECT_EQ(held, std::vector<std::string>{theirs});
      // Taken off by hand, as the message asks, for the next road.
      TakeOffHalf(owner, kind);
    }
  }
}

// The half of an add cut by a lost link is taken off the gateway on the installer's Yes once the
// link stands again; a project another program saved meanwhile held it, so the gateway's saved
// project is saved again after the take-back: a gateway restarted from it holds no half object
// either.
TEST_F(ApplicationNodes, AHalfObjectTakenOffOnTheReconnectStaysOffWhenTheGatewayRestarts) {
  const int32_t number = Lighting()->Groups->FirstFreeNumber();
  const std::string lighting = Lighting()->GetOIDText();
  sim::ServerState& state = Server->Sim().State();
  auto halves = [&] {
    std::lock_guard lock(state.Mutex);
    int count = 0;
    for (auto& child : state.Db.FindOid(lighting)->Children)
      count += child->Kind == "Group" && !child->Value("Address");
    return count;
  };
  // The link drops as the new group's number is written.
  Server->Fault("disconnect for dbset times 1");
  EXPECT_ANY_THROW(Lighting()->Groups->GetGroup(number, true));
  while (Ws->Communicator->IsConnected()) plat::ProcessMessages();
  ASSERT_EQ(halves(), 1);
  {
    // Another program saves the project meanwhile.
    std::lock_guard lock(state.Mutex);
    state.Db.SaveProject(*state.Db.FindProject("DEMO"));
  }
  ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
  RunHeldRepairs(Ws->Communicator);
  EXPECT_EQ(halves(), 0);
  // The gateway restarts from its saved project.
  std::map<std::string, std::unique_ptr<sim::DbObject>> saved;
  {
    std::lock_guard lock(state.Mutex);
    saved = state.Db.TakeSaved();
  }
  Server->Restart();
  {
    sim::ServerState& restarted = Server->Sim().State();
    std::lock_guard lock(restarted.Mutex);
    restarted.Db.RestoreSaved(std::move(saved));
  }
  sim::ServerState& restarted = Server->Sim().State();
  std::lock_guard lock(restarted.Mutex);
  int left = 0;
  for (auto& child : restarted.Db.FindOid(lighting)->Children)
    left += child->Kind == "Group" && !child->Value("Address");
  EXPECT_EQ(left, 0);
}

// The project save owed by the repairs of a reconnect: one the gateway refuses is told once, in
// words, and not tried again; one the link cuts again is told by nobody and goes with the next
// reconnect.
TEST_F(ApplicationNodes, TheProjectSaveAfterTheReconnectsRepairsIsToldOnlyWhereRefused) {
  struct TCase {
    const char* Name;
    std::string Fault;  // what the save meets
    bool Refused;
  };
  const std::vector<TCase> cases = {
      {"refused", qtest::Answer("project save", "408 Operation failed: Busy"), true},
      {"the link dropped again", "disconnect for \"project save\" times 1", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The link drops as a new group's number is written: its take-back is held.
    Server->Fault("disconnect for dbset times 1");
    EXPECT_ANY_THROW(Lighting()->Groups->GetGroup(Lighting()->Groups->FirstFreeNumber(), true));
    while (Ws->Communicator->IsConnected()) plat::ProcessMessages();
    Server->Fault(c.Fault);
    std::vector<std::string> texts;
    DialogHook.emplace([&](const TErrorDialogRequest& request) {
      Shown.push_back(request.Error->Number);
      texts.push_back(request.MessageText);
      return TErrorDialogAnswer{1, false};
    });
    Shown.clear();
    ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
    RunHeldRepairs(Ws->Communicator);
    if (!c.Refused) {
      while (Ws->Communicator->IsConnected()) plat::ProcessMessages();
      ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
    }
    const size_t mark = SimMark();
    RunHeldRepairs(Ws->Communicator);
    EXPECT_EQ(SimLines("project save", mark), c.Refused ? 0 : 1);
    // The installer was asked, once, before the half group was deleted.
    const std::vector<int> told =
        c.Refused ? std::vector<int>{HalfObjectsFoundMessage, RepairsNotSavedMessage}
                  : std::vector<int>{HalfObjectsFoundMessage};
    ASSERT_EQ(Shown, told);
    if (c.Refused) {
      EXPECT_THAT(texts[1], ::testing::HasSubstr("\"DEMO\""));
      EXPECT_THAT(texts[1], ::testing::HasSubstr("Busy"));
      EXPECT_THAT(texts[1], ::testing::HasSubstr("Save the project again"));
    }
  }
}

TEST_F(ApplicationNodes, DeleteRefusesStandardApplicationsAndOpenUnitDialogsThenAsks) {
  TZarnApplication* custom = Ground()->Applications->GetApplication(48, true);
  TnmApplications* node = ApplicationsNode();
  TTreeNode* lighting = Child(node->TreeNode, "Lighting");
  TTreeNode* customNode = Child(node->TreeNode, custom->GetTagName());
  ASSERT_NE(customNode, nullptr);
  // Its log and groups are made below it.
  Child(customNode, "Application Log");
  auto* customManager = dynamic_cast<TnmApplication*>(NodeManagerOf(customNode));
  auto* lightingManager = dynamic_cast<TnmApplication*>(NodeManagerOf(lighting));

  lightingManager->Delete();
  EXPECT_EQ(Shown, std::vector<int>{2045});

  Shown.clear();
  TDialogDirector* dialog = OpenUnitDialog(Ground()->Units->UnitAt(0));
  customManager->Delete();
  EXPECT_EQ(Shown, std::vector<int>{20020});
  dialog->Form->hide();

  Shown.clear();
  Answer = 2;
  customManager->Delete();
  EXPECT_EQ(Shown, std::vector<int>{2044});
  EXPECT_EQ(Ground()->Applications->Find(48), custom);

  Shown.clear();
  Answer = 1;
  Select(customNode);
  const size_t mark = SimMark();
  QAction* remove = FindMenuItem(Form->PopupMenu2, "Delete Application");
  ASSERT_NE(remove, nullptr);
  remove->trigger();
  EXPECT_EQ(Shown, std::vector<int>{2044});
  EXPECT_EQ(Ground()->Applications->Find(48), nullptr);
  EXPECT_EQ(Child(node->TreeNode, "048"), nullptr);
  EXPECT_GT(SimLines("DBDelete", mark), 0);
  EXPECT_EQ(node->TreeNode->text(0).toStdString(),
            "Applications (" + std::to_string(ShownApplications()) + ")");
}

// A delete the gateway refuses takes nothing away: the application and its node with its
// children stay as they were, and the refusal is read, not waited out.
TEST_F(ApplicationNodes, ADeleteTheGatewayRefusesTakesNoNodeAway) {
  TZarnApplication* custom = Ground()->Applications->GetApplication(48, true);
  TnmApplications* node = ApplicationsNode();
  TTreeNode* customNode = Child(node->TreeNode, custom->GetTagName());
  ASSERT_NE(customNode, nullptr);
  Child(customNode, "Application Log");
  const int children = customNode->childCount();
  ASSERT_GT(children, 0);
  Select(customNode);
  auto* manager = dynamic_cast<TnmApplication*>(NodeManagerOf(customNode));
  Answer = 1;
  Server->Fault(qtest::Answer("DBDelete", "408 Operation failed: Object in use"));
  {
    // A reply waited out would end at once, as a time-out.
    qtest::TJumpingClock clock;
    plat::TScopedClock scope(clock);
    ExpectFailure<EQaldoCommandError>([&] { manager->Delete(); }, "Object in use");
  }
  EXPECT_EQ(Ground()->Applications->Find(48), custom);
  EXPECT_EQ(Child(node->TreeNode, custom->GetTagName()), customNode);
  EXPECT_EQ(customNode->childCount(), children);
}

// Every save of an application, a group or a level through the browser's forms (add, edit,
// delete) and every one the model makes on demand, the link dropped or the command refused at
// each command from the first one that writes: what stood is told as saved (with the project
// not saved on the gateway where that save was lost, and what did not stand where only part of
// an edit did), and once the gateway answers again the model's applications, and the groups
// and levels of the one at 48, are the gateway's.
TEST_F(ApplicationNodes, ASaveCutAtEachCommandLeavesTheModelAsTheGatewayHoldsIt) {
  std::map<int, std::string> texts;
  DialogHook.emplace([&](const TErrorDialogRequest& request) {
    Shown.push_back(request.Error->Number);
    texts[request.Error->Number] = request.MessageText;
    return TErrorDialogAnswer{1, false};
  });
  SetModalAnswerer([](QDialog& dialog) {
    if (AnswerNamingForm(dialog)) return;
    if (auto* groups = dynamic_cast<TfrmGroupsAdd*>(&dialog)) {
      groups->grdGroups->OnClipboardPaste(groups->grdGroups, "20\tStairs\r21\tLanding\r");
      groups->btnOK->click();
    }
  });
  TnmApplications* node = ApplicationsNode();
  node->TreeNode->setExpanded(true);
  struct TRoad {
    const char* Name;
    // The first words of the command that first writes.
    const char* Writes;
    std::function<void()> Run;
    // The cut after which the save stood in part, "command #n", and what it tells stood and
    // what not.
    const char* InPartAt = nullptr;
    const char* InPartStood = nullptr;
    const char* InPartNotStood = nullptr;
    // Made by the model: what stood is told to its caller, which the browser's own report
    // then shows.
    bool Model = false;
  };
  const std::vector<TRoad> roads = {
      {"add", "dbadd", [&] { node->Add(); }},
      {"edit", "dbset",
       [&] {
         if (TnmApplication* manager = CustomManager()) manager->EditApplication();
       },
       "dbset #1", "has saved the new Application Description.", " the new Application Name: "},
      {"delete", "dbdelete",
       [&] {
         if (TnmApplication* manager = CustomManager()) manager->Delete();
       }},
      {"group add", "dbadd",
       [&] {
         if (TTreeNode* groups = GroupsNode()) NodeManagerOf(groups)->Add();
       }},
      {"groups add", "dbadd",
       [&] {
         if (TTreeNode* groups = GroupsNode())
           dynamic_cast<TnmGroups*>(NodeManagerOf(groups))->AddGroupRows();
       }},
      {"group made on demand", "dbadd", [&] { Custom()->Groups->GetGroup(10, true); }, nullptr,
       nullptr, nullptr, true},
      {"group edit", "dbset",
       [&] {
         if (TTreeNode* group = ShedNode()) {
           Select(group);
           FindMenuItem(Form->PopupMenu2, "Edit Group")->trigger();
         }
       }},
      {"group delete", "dbdelete",
       [&] {
         if (TTreeNode* group = ShedNode()) NodeManagerOf(group)->Delete();
       }},
      {"level add", "dbadd",
       [&] {
         if (TTreeNode* levels = LevelsNode()) NodeManagerOf(levels)->Add();
       }},
      {"level made on demand", "dbadd", [&] { Shed()->Levels->GetLevel(40, true, false); }, nullptr,
       nullptr, nullptr, true},
      {"level edit", "dbset",
       [&] {
         if (TnmLevel* level = DimManager()) level->Edit();
       },
       "dbset #1", "has saved the new Level Value.", " the new Level Description: "},
      {"level delete", "dbdelete",
       [&] {
         if (TnmLevel* level = DimManager()) level->Delete();
       }},
  };
  auto words = [](const std::string& line) {
    std::vector<std::string> split = zarn_agent::SplitWords(line.substr(line.find(']') + 1));
    // A database command's second word is a path whose ids change from run to run.
    const size_t count = !split.empty() && LowerCase(split[0]).rfind("db", 0) == 0 ? 1 : 2;
    std::string text;
    for (size_t i = 0; i < split.size() && i < count; ++i)
      text += (i ? " " : "") + LowerCase(split[i]);
    return text;
  };
  auto sent = [&](size_t from) {
    std::vector<std::string> commands;
    const std::vector<std::string> lines = Server->ReceivedLines();
    for (size_t i = from; i < lines.size(); ++i)
      if (lines[i].rfind("--", 0) != 0 && lines[i].find(']') != std::string::npos)
        commands.push_back(words(lines[i]));
    return commands;
  };
  // The applications of the network, "address name description", as each side holds them.
  auto modelApplications = [&] {
    std::vector<std::string> held;
    for (int i = 0; i < Ground()->Applications->GetCount(); ++i) {
      TZarnApplication* application = Ground()->Applications->ApplicationAt(i);
      held.push_back(application->GetAddressDecimal() + " " + application->GetTagName() + " " +
                     application->GetDescription());
    }
    std::sort(held.begin(), held.end());
    return held;
  };
  auto gatewayApplications = [&] {
    std::vector<std::string> held;
    std::lock_guard lock(Server->Sim().State().Mutex);
    for (auto& child : Server->Sim()
                           .State()
                           .Db.FindProject("DEMO")
                           ->FindNetwork(Ground()->GetAddress())
                           ->Children)
      if (child->Kind == "Application") {
        const std::string* address = child->Value("Address");
        const std::string* name = child->Value("TagName");
        const std::string* description = child->Value("Description");
        held.push_back((address ? *address : "none") + " " + (name ? *name : "") + " " +
                       (description ? *description : ""));
      }
    std::sort(held.begin(), held.end());
    return held;
  };
  // The groups of the application at 48, "address name", and their levels, "group/address
  // name value", as each side holds them.
  auto modelGroups = [&] {
    std::vector<std::string> held;
    TZarnApplication* found = Ground()->Applications->Find(48);
    for (int i = 0; found && i < found->Groups->GetCount(); ++i) {
      TZarnGroup* group = found->Groups->GroupAt(i);
      held.push_back(group->GetAddressDecimal() + " " + group->GetTagName());
      for (int j = 0; j < group->Levels->GetCount(); ++j) {
        TLevel* level = group->Levels->LevelAt(j);
        held.push_back(group->GetAddressDecimal() + "/" + level->GetAddressDecimal() + " " +
                       level->GetTagName() + " " + level->Value->GetAsString());
      }
    }
    std::sort(held.begin(), held.end());
    return held;
  };
  auto gatewayGroups = [&] {
    std::vector<std::string> held;
    auto text = [](const sim::DbObject& object, const char* name) {
      const std::string* value = object.Value(name);
      return value ? *value : std::string("none");
    };
    std::lock_guard lock(Server->Sim().State().Mutex);
    for (auto& application : Server->Sim()
                                 .State()
                                 .Db.FindProject("DEMO")
                                 ->FindNetwork(Ground()->GetAddress())
                                 ->Children)
      if (application->Kind == "Application" && text(*application, "Address") == "48")
        for (auto& group : application->Children)
          if (group->Kind == "Group") {
            held.push_back(text(*group, "Address") + " " + text(*group, "TagName"));
            for (auto& level : group->Children)
              if (level->Kind == "Level")
                held.push_back(text(*group, "Address") + "/" + text(*level, "Address") + " " +
                               text(*level, "TagName") + " " + text(*level, "Value"));
          }
    std::sort(held.begin(), held.end());
    return held;
  };
  // Each run starts from the application at 48 as the gateway holds it, and Blinds gone.
  auto again = [&] {
    TZarnApplication* blinds = Ground()->Applications->FindByTagName("Blinds");
    if (blinds && blinds->GetAddress() != 48) {
      blinds->Delete();
      blinds->Free();
    }
    Custom()->TagName->SetAsString("Custom");
    Custom()->SetDescription("");
    Custom()->Save();
    for (int i = Custom()->Groups->GetCount() - 1; i >= 0; --i)
      if (TZarnGroup* group = Custom()->Groups->GroupAt(i); group->GetAddress() != 9) {
        group->Delete();
        group->Free();
      }
    Shed()->TagName->SetAsString("Shed");
    Shed()->Save();
    for (int i = Shed()->Levels->GetCount() - 1; i >= 0; --i)
      if (TLevel* level = Shed()->Levels->LevelAt(i); level->GetAddress() != 30) {
        level->Delete();
        level->Free();
      }
    Dim()->TagName->SetAsString("Dim");
    Dim()->Save();
    // Shown afresh: an application made again after its delete has a new row and node.
    Select(Node->TreeNode);
    node->Refresh();
    Select(node->TreeNode);
    Shown.clear();
    texts.clear();
  };
  for (const TRoad& road : roads) {
    SCOPED_TRACE(road.Name);
    again();
    ASSERT_NE(Custom(), nullptr);
    const size_t mark = SimMark();
    road.Run();
    std::vector<std::string> commands = sent(mark);
    EXPECT_EQ(modelGroups(), gatewayGroups());
    const auto first = std::find(commands.begin(), commands.end(), road.Writes);
    ASSERT_NE(first, commands.end()) << ::testing::PrintToString(commands);
    commands.erase(commands.begin(), first);
    for (const bool gone : {true, false})
      for (size_t cut = 0; cut < commands.size(); ++cut) {
        const long before = std::count(commands.begin(), commands.begin() + cut, commands[cut]);
        const std::string at = commands[cut] + " #" + std::to_string(before);
        SCOPED_TRACE((gone ? "link dropped at " : "refused at ") + at);
        again();
        const std::string where = "for \"" + commands[cut] + "\" skip " + std::to_string(before);
        Server->Fault(gone ? "disconnect " + where + " times 1"
                           : "error \"400 Syntax Error\" " + where + " times 1");
        try {
          road.Run();
        } catch (const EQaldoUnitSavedThenFailed& e) {
          if (road.Model) {
            Shown.push_back(SavedThenFailedMessage);
            texts[SavedThenFailedMessage] = e.what();
          }
        } catch (const std::exception&) {
          // The browser's own report: what counts is what was told and what is held.
        }
        if (Server->Sim().State().Faults.Armed() > 0) {
          ADD_FAILURE() << "the road never sent " << at << " again";
          Server->Sim().State().Faults.Clear();
        } else if (gone) {
          while (Ws->Communicator->IsConnected()) plat::ProcessMessages();
          ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
          RunHeldRepairs(Ws->Communicator);
        }
        if (road.InPartAt && at == road.InPartAt) {
          EXPECT_THAT(Shown, ::testing::Contains(SavedThenFailedMessage));
          EXPECT_THAT(texts[SavedThenFailedMessage], ::testing::HasSubstr(road.InPartStood));
          EXPECT_THAT(texts[SavedThenFailedMessage], ::testing::HasSubstr(road.InPartNotStood));
        }
        if (cut > 0 && commands[cut] == "project save") {
          EXPECT_THAT(Shown, ::testing::Contains(SavedThenFailedMessage));
          // Only what was written since the last project save that went through is lost.
          bool written = false;
          for (size_t i = cut; i-- > 0 && commands[i] != "project save";)
            written =
                written || (commands[i].rfind("db", 0) == 0 && commands[i].rfind("dbget", 0) != 0);
          EXPECT_EQ(texts[SavedThenFailedMessage].find(
                        "The project was not saved on the gateway") != std::string::npos,
                    written);
        }
        EXPECT_EQ(modelApplications(), gatewayApplications());
        EXPECT_EQ(modelGroups(), gatewayGroups());
      }
  }
}

TEST_F(ApplicationNodes, AnApplicationNodeHoldsItsLogAndGroupsAndShowsItselfAsARow) {
  TTreeNode* lighting = Path({"Applications", "Lighting"});
  ASSERT_NE(lighting, nullptr);
  lighting->setExpanded(true);
  EXPECT_EQ(ChildTexts(lighting), (std::vector<std::string>{"Application Log", "Groups (5)"}));
  Select(lighting);
  EXPECT_EQ(Form->lblHeading->text(), "Lighting");
  ASSERT_EQ(RowCount(), 1);
  EXPECT_EQ(Row(0), (std::vector<std::string>{"Lighting", "Lighting", "56"}));
  EXPECT_NE(FindMenuItem(Form->PopupMenu2, "Edit Application"), nullptr);
  EXPECT_NE(FindMenuItem(Form->PopupMenu2, "Delete Application"), nullptr);
}

class TnmLightingStandIn : public TnmApplication {
  KEL_CLASS(TnmLightingStandIn, TnmApplication)
};

TEST_F(ApplicationNodes, TheFactoryMakesTheFirstRegisteredClassOrAPlainApplicationNode) {
  TApplicationNodeManagerFactory* factory = ApplicationNodeManagerFactory();
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->GetCount(), 0);
  TOwned<TApplicationNodeManagerFactory> own(New<TApplicationNodeManagerFactory>());
  own->Register(56, TnmLightingStandIn::StaticClass());
  own->Register(56, TnmApplication::StaticClass());
  TOwned<TnmApplication> lighting(own->CreateNodeManager(56));
  TOwned<TnmApplication> heating(own->CreateNodeManager(136));
  EXPECT_EQ(lighting->ClassType(), TnmLightingStandIn::StaticClass());
  EXPECT_EQ(heating->ClassType(), TnmApplication::StaticClass());
}

// --- The log

class ApplicationLogNode : public AppNodeTest {
 protected:
  void SetUp() override {
    AppNodeTest::SetUp();
    LogNode = Path({"Applications", "Lighting", "Application Log"});
    ASSERT_NE(LogNode, nullptr);
    Log = Lighting()->Log;
  }
  void TearDown() override {
    TobrinPreferences().ApplicationLogDisable->Value = false;
    AppNodeTest::TearDown();
  }
  TApplicationLogEntry* AddEntry(int32_t group, const std::string& oid, int32_t unit,
                                 int second = 9) {
    return Log->AddEntry(EncodeDateTimeParts({2026, 3, 5, 14, 7, second, 0}), group, oid, "On",
                         unit);
  }
  TnmApplicationLog* Manager() { return dynamic_cast<TnmApplicationLog*>(NodeManagerOf(LogNode)); }
  TTreeNode* LogNode = nullptr;
  TApplicationLog* Log = nullptr;
};

TEST_F(ApplicationLogNode, RowsShowTimeGroupEventAndTheOriginatingUnit) {
  TZarnGroup* garden = Lighting()->Groups->GetGroup(5, false);
  AddPhysicalUnit(12, "DIM4");  // the database dimmer is on the network too
  AddPhysicalUnit(21, "REL8");  // found on the network only
  AddPhysicalUnit(14, "REL8");  // the database keys' address holds another model
  AddEntry(5, garden->GetOIDText(), -1);
  AddEntry(5, garden->GetOIDText(), 12);
  AddEntry(200, {}, 21);
  AddEntry(5, {}, 14);
  AddEntry(5, {}, 30);
  Select(LogNode);
  ASSERT_EQ(RowCount(), 5);
  EXPECT_EQ(Row(0), (std::vector<std::string>{"05 Mar 2026 14:07:09", "005 (05)", "Garden", "On"}));
  EXPECT_EQ(Form->lsvMain->topLevelItem(0)->text(4), "");
  EXPECT_EQ(Row(1)[4], "12, KITCHEN DIMMER (DIM4)");
  EXPECT_EQ(Row(2), (std::vector<std::string>{"05 Mar 2026 14:07:09", "200 (C8)", "", "On",
                                              "21, Network Unit (REL8)"}));
  EXPECT_EQ(Row(3)[4], "14, Network Unit (REL8)");
  EXPECT_EQ(Row(4)[4], "30");
  EXPECT_EQ(Form->lblHeading->text(), "Application Log");
}

TEST_F(ApplicationLogNode, PendingEntriesWaitUntilTheLogIsShown) {
  AddEntry(1, {}, -1);
  Select(LogNode->parent());
  AddEntry(2, {}, -1);
  EXPECT_EQ(Log->PendingEntryCount(), 2);
  Select(LogNode);
  EXPECT_EQ(RowCount(), 2);
  EXPECT_EQ(Log->PendingEntryCount(), 0);
  // While it is shown, a new entry becomes a row at once.
  AddEntry(3, {}, -1, 10);
  EXPECT_EQ(RowCount(), 3);
  EXPECT_EQ(Log->PendingEntryCount(), 0);
  EXPECT_EQ(Form->lsvMain->topLevelItem(2)->text(1), "003 (03)");
}

// The gateway's events come in the middle of any wait: an entry that comes while work waits
// becomes a row once the work is over, the list never growing or scrolling under the installer.
TEST_F(ApplicationLogNode, AnEntryThatComesInsideAWaitBecomesARowOnceTheWaitIsOver) {
  AddEntry(1, {}, -1);
  Select(LogNode);
  ASSERT_EQ(RowCount(), 1);
  QMetaObject::invokeMethod(
      Form->lsvMain,
      [this] {
        AddEntry(2, {}, -1, 10);
        AddEntry(3, {}, -1, 11);
      },
      Qt::QueuedConnection);
  plat::ProcessMessagesWhileWaiting("DBGet 254/56/1 TagName");
  EXPECT_EQ(RowCount(), 1);
  for (int pass = 0; pass < 3 && RowCount() == 1; ++pass) QApplication::processEvents();
  ASSERT_EQ(RowCount(), 3);
  EXPECT_EQ(Form->lsvMain->topLevelItem(2)->text(1), "003 (03)");
  EXPECT_EQ(Log->PendingEntryCount(), 0);
}

// The time stamps read day first: with the arrow on Date/Time the rows stand in the order of
// time, an entry of a new month or year after the others, whether it comes while the log is
// shown or the installer clicks the header.
TEST_F(ApplicationLogNode, WithTheArrowOnDateTimeTheRowsStandInTheOrderOfTime) {
  auto add = [this](const TDateTimeParts& when, int32_t group) {
    Log->AddEntry(EncodeDateTimeParts(when), group, {}, "On", -1);
  };
  add({2026, 11, 28, 9, 0, 0, 0}, 1);
  add({2026, 11, 30, 23, 59, 59, 0}, 2);
  Form->resize(1200, 900);
  Form->show();
  Select(LogNode);
  QHeaderView* header = Form->lsvMain->header();
  ASSERT_EQ(header->sortIndicatorSection(), 0);
  add({2026, 12, 1, 0, 0, 1, 0}, 3);
  add({2027, 1, 2, 8, 0, 0, 0}, 4);
  QApplication::processEvents();
  auto groups = [this] {
    std::vector<std::string> texts;
    for (int i = 0; i < RowCount(); ++i) texts.push_back(Row(i)[1]);
    return texts;
  };
  const std::vector<std::string> inTime = {"001 (01)", "002 (02)", "003 (03)", "004 (04)"};
  EXPECT_EQ(groups(), inTime);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(0) + 4, header->height() / 2));
  EXPECT_EQ(header->sortIndicatorSection(), 0);
  EXPECT_EQ(groups(), inTime);
}

TEST_F(ApplicationLogNode, TheDisabledLogSaysSoAndStillListsItsEntries) {
  TobrinPreferences().ApplicationLogDisable->Value = true;
  AddEntry(1, {}, -1);
  Select(LogNode);
  EXPECT_EQ(LogNode->text(0), "Application Log (disabled)");
  EXPECT_EQ(Form->lblHeading->text(), "Application Log (disabled)");
  EXPECT_EQ(RowCount(), 1);
  EXPECT_EQ(TreeNodeImage(LogNode), ImageOf("TreeNodes", "attach16"));
}

TEST_F(ApplicationLogNode, PauseAndResumeSwapTheirItemsAndClearEmptiesTheLog) {
  AddEntry(1, {}, -1);
  AddEntry(2, {}, -1);
  Select(LogNode);
  TBrowserContext* browser = Form->Browser();
  auto enabled = [&](const char* caption) {
    QAction* menuItem = FindMenuItem(Form->PopupMenu2, caption);
    QAction* toolItem = BrowserFindToolbarItem(browser, caption);
    EXPECT_NE(menuItem, nullptr) << caption;
    EXPECT_NE(toolItem, nullptr) << caption;
    return std::make_pair(menuItem && menuItem->isEnabled(), toolItem && toolItem->isEnabled());
  };
  EXPECT_EQ(enabled("&Pause"), std::make_pair(true, true));
  EXPECT_EQ(enabled("&Resume"), std::make_pair(false, false));
  BrowserFindToolbarItem(browser, "&Pause")->trigger();
  EXPECT_TRUE(Log->Paused);
  EXPECT_EQ(enabled("&Pause"), std::make_pair(false, false));
  EXPECT_EQ(enabled("&Resume"), std::make_pair(true, true));
  FindMenuItem(Form->PopupMenu2, "&Resume")->trigger();
  EXPECT_FALSE(Log->Paused);
  EXPECT_EQ(enabled("&Pause"), std::make_pair(true, true));

  FindMenuItem(Form->PopupMenu2, "&Clear Log")->trigger();
  EXPECT_EQ(Log->GetCount(), 0);
  EXPECT_EQ(RowCount(), 0);
}

TEST_F(ApplicationLogNode, TheFirstShowAsksEveryGroupForItsLevelOnce) {
  const size_t mark = SimMark();
  Select(LogNode);
  const int groups = Lighting()->Groups->GetCount();
  EXPECT_EQ(SimLines(" level", mark), groups);
  Select(LogNode->parent());
  Select(LogNode);
  EXPECT_EQ(SimLines(" level", mark), groups);
}

TEST_F(ApplicationLogNode, RowActionsTellWhenTheUnitOrGroupIsMissing) {
  AddEntry(5, {}, 30);
  Select(LogNode);
  auto* row = dynamic_cast<TnmApplicationMessage*>(NodeManagerOf(Form->lsvMain->topLevelItem(0)));
  ASSERT_NE(row, nullptr);
  row->BuildPopupMenu(Form->PopupMenu1);
  std::vector<std::string> captions;
  for (QAction* item : Form->PopupMenu1->actions()) captions.push_back(item->text().toStdString());
  EXPECT_EQ(captions, (std::vector<std::string>{"Modify Unit", "Modify Group", "Lbx Labels"}));
  row->ModifyUnit();
  row->ModifyGroup();
  row->GroupLabels();
  EXPECT_EQ(Shown, (std::vector<int>{3790, 3791, 3791}));
  // A unit whose type registered no dialog cannot be programmed here.
  Shown.clear();
  Log->GetEntry(0);
  dynamic_cast<TApplicationLogEntry*>(Log->GetEntry(0))->UnitAddress = 12;
  row->ModifyUnit();
  EXPECT_EQ(Shown, (std::vector<int>{2064}));
}

// Another program's application taken in after a refused add shows in the open Applications
// tree as it does in the list, once.
TEST_F(ApplicationNodes, TheirsTakenInAfterARefusedAddShowsInTheOpenTreeAsInTheList) {
  TnmApplications* node = ApplicationsNode();
  node->TreeNode->setExpanded(true);
  struct TRoad {
    const char* Name;
    std::function<void()> Add;
  };
  const std::vector<TRoad> roads = {
      {"Add Application", [&] { node->Add(); }},
      {"the unit dialog's +",
       [&] {
         QWidget panel;
         TcdApplicationComboMicroButtons strip(new TKeshComboBox(&panel));
         strip.Network = Ground();
         strip.DoAdd();
       }},
  };
  for (const TRoad& road : roads) {
    SCOPED_TRACE(road.Name);
    Select(node->TreeNode);
    const std::string name = "Theirs P" + std::to_string(&road - roads.data());
    SetModalAnswerer([&](QDialog& dialog) {
      auto* combo = dialog.findChild<QComboBox*>("cmbApplication");
      ASSERT_NE(combo, nullptr);
      const int32_t number = SelectedNumber(combo);
      {
        std::lock_guard lock(Server->Sim().State().Mutex);
        sim::DbObject* owner =
            Server->Sim().State().Db.FindProject("DEMO")->FindNetwork(Ground()->GetAddress());
        sim::DbObject& other = Server->Sim().State().Db.AddObject(*owner, "Application");
        other.SetValue("Address", std::to_string(number));
        other.SetValue("TagName", name);
      }
      if (auto* edit = dialog.findChild<QLineEdit*>("edtName")) edit->setText("Ours");
      dialog.findChild<QPushButton*>("btnOK")->click();
    });
    EXPECT_ANY_THROW(road.Add());
    SetModalAnswerer(nullptr);
    QApplication::processEvents();
    const std::vector<std::string> rows = RowTexts(0);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), name), 1);
    int inTree = 0;
    std::string texts;
    for (int i = 0; i < node->TreeNode->childCount(); ++i) {
      inTree += node->TreeNode->child(i)->text(0).contains(QString::fromStdString(name));
      texts += node->TreeNode->child(i)->text(0).toStdString() + " | ";
    }
    EXPECT_EQ(inTree, 1) << name << " in the Applications tree: " << texts;
  }
}

// Every object the model holds below a node has one node below it once the node's children
// were made, and one row while the list shows the node, whichever road put it into the model
// and whether the node is open, was opened and shut again, or was never opened.
TEST_F(ApplicationNodes, EveryObjectBelowANodeHasOneNodeAndOneRowWhicheverRoadAddedIt) {
  auto livingRoom = [&] { return Lighting()->Groups->FindByTagName("Living Room"); };
  struct TKind {
    const char* Name;
    std::vector<std::string> Path;  // below the network: the node that shows the objects
    const char* Combo;
    const char* Element;
    std::function<TQaldoObject*()> Owner;
    std::function<TCustomKeshObjectCollection*()> Objects;
    std::function<bool(TKeshObject*)> Listed;  // the unused application or group is not
    std::function<void()> Plus;                // the unit dialog's add button, where it has one
  };
  const std::vector<TKind> kinds = {
      {"application",
       {"Applications"},
       "cmbApplication",
       "Application",
       [&] { return Ground(); },
       [&] { return Ground()->Applications; },
       [](TKeshObject* object) {
         return dynamic_cast<TZarnApplication*>(object)->GetNumber() != UnusedApplicationNumber;
       },
       [&] {
         QWidget panel;
         TcdApplicationComboMicroButtons strip(new TKeshComboBox(&panel));
         strip.Network = Ground();
         strip.DoAdd();
       }},
      {"group",
       {"Applications", "Lighting", "Groups"},
       "cmbGroupAddress",
       "Group",
       [&] { return Lighting(); },
       [&] { return Lighting()->Groups; },
       [](TKeshObject* object) {
         return dynamic_cast<TZarnGroup*>(object)->GetAddress() != UnusedGroupNumber;
       },
       [&] {
         QWidget panel;
         TcdGroupComboMicroButtons strip(new TKeshComboBox(&panel), Lighting());
         strip.DoAdd();
       }},
      {"level",
       {"Applications", "Lighting", "Groups", "Living Room", "Levels"},
       "cmbLevelAddress",
       "Level",
       [&] { return livingRoom(); },
       [&] { return livingRoom()->Levels; },
       [](TKeshObject*) { return true; },
       nullptr},
  };
  enum TRoad { rAdd, rPlus, rRefused, rHeldRead };
  const std::vector<std::pair<TRoad, const char*>> roads = {
      {rAdd, "an add"},
      {rPlus, "the unit dialog's +"},
      {rRefused, "an add refused by its address, theirs taken in"},
      {rHeldRead, "the same with the link dropped at the read of theirs"}};
  enum TState { sNeverOpened, sOpen, sOpenedAndShut };
  const std::vector<std::pair<TState, const char*>> states = {
      {sNeverOpened, "never opened"}, {sOpen, "open"}, {sOpenedAndShut, "opened and shut"}};
  for (const auto& [state, stateName] : states) {
    for (const TKind& kind : kinds) {
      for (const auto& [road, roadName] : roads) {
        if (road == rPlus && !kind.Plus) continue;
        SCOPED_TRACE(std::string(kind.Name) + ", " + roadName + ", the node " + stateName);
        TTreeNode* node = Path(kind.Path);
        ASSERT_NE(node, nullptr);
        // The node as the installer left it.
        node->setExpanded(false);
        BrowserClearChildNodes(Form->Browser(), node);
        if (state != sNeverOpened) node->setExpanded(true);
        if (state == sOpenedAndShut) node->setExpanded(false);
        Select(node);
        const std::string name = std::string(road >= rRefused ? "Theirs " : "Ours ") + kind.Name +
                                 std::to_string(road) + std::to_string(state);
        SetModalAnswerer([&](QDialog& dialog) {
          auto* combo = dialog.findChild<QComboBox*>(kind.Combo);
          ASSERT_NE(combo, nullptr);
          const int32_t number = SelectedNumber(combo);
          if (road >= rRefused) {
            std::lock_guard lock(Server->Sim().State().Mutex);
            sim::DbObject* owner = Server->Sim().State().Db.FindOid(kind.Owner()->GetOIDText());
            ASSERT_NE(owner, nullptr);
            sim::DbObject& other = Server->Sim().State().Db.AddObject(*owner, kind.Element);
            other.SetValue("Address", std::to_string(number));
            if (kind.Element == std::string("Level"))
              other.SetValue("Value", std::to_string(number));
            other.SetValue("TagName", name);
          }
          if (road == rHeldRead) Server->Fault("disconnect for dbgetxml times 1");
          for (const char* field : {"edtName", "edtGroupName"})
            if (auto* edit = dialog.findChild<QLineEdit*>(field))
              edit->setText(QString::fromStdString(name));
          dialog.findChild<QPushButton*>("btnOK")->click();
        });
        auto run = [&] { road == rPlus ? kind.Plus() : NodeManagerOf(node)->Add(); };
        if (road >= rRefused)
          EXPECT_ANY_THROW(run());
        else
          EXPECT_NO_THROW(run());
        SetModalAnswerer(nullptr);
        if (road == rHeldRead) {
          while (Ws->Communicator->IsConnected()) plat::ProcessMessages();
          ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
          RunHeldRepairs(Ws->Communicator);
        }
        QApplication::processEvents();
        // Each by its name, which the table's roads keep apart.
        auto nameOf = [](TKeshElement* object) {
          return dynamic_cast<TQaldoObject*>(object)->GetTagName();
        };
        std::vector<std::string> held;
        TCustomKeshObjectCollection* objects = kind.Objects();
        for (int i = 0; i < objects->GetCount(); ++i)
          if (kind.Listed(objects->GetItem(i))) held.push_back(nameOf(objects->GetItem(i)));
        EXPECT_THAT(held, ::testing::Contains(name));
        EXPECT_EQ(node->isExpanded(), state == sOpen);
        // The list the installer has open, then the tree as the installer opens the node.
        std::vector<std::string> rows;
        for (int i = 0; i < Form->lsvMain->topLevelItemCount(); ++i)
          rows.push_back(nameOf(NodeManagerOf(Form->lsvMain->topLevelItem(i))->Object));
        node->setExpanded(true);
        std::vector<std::string> children;
        for (int i = 0; i < node->childCount(); ++i)
          children.push_back(nameOf(NodeManagerOf(node->child(i))->Object));
        for (auto* shown : {&held, &rows, &children}) std::sort(shown->begin(), shown->end());
        EXPECT_EQ(rows, held) << "the list";
        EXPECT_EQ(children, held) << "the tree";
      }
    }
  }
}

// After another program deleted the application at 48, its group Shed or that group's level Dim,
// this program's edit of it saves nothing and is told so, and its delete stands, told as done
// already; either way the object leaves the model and the tree, which then hold what the gateway
// holds.
TEST_F(ApplicationNodes, AnObjectAnotherProgramDeletedLeavesWhenEditedOrDeletedHere) {
  // The application at 48 with its groups and levels, "group/address name", as each side
  // holds them.
  auto model = [&] {
    std::vector<std::string> held;
    TZarnApplication* found = Ground()->Applications->Find(48);
    held.push_back(found ? "application " + found->GetTagName() : "no application");
    for (int i = 0; found && i < found->Groups->GetCount(); ++i) {
      TZarnGroup* group = found->Groups->GroupAt(i);
      held.push_back(group->GetAddressDecimal() + " " + group->GetTagName());
      for (int j = 0; j < group->Levels->GetCount(); ++j) {
        TLevel* level = group->Levels->LevelAt(j);
        held.push_back(group->GetAddressDecimal() + "/" + level->GetAddressDecimal() + " " +
                       level->GetTagName());
      }
    }
    std::sort(held.begin(), held.end());
    return held;
  };
  auto gateway = [&] {
    std::vector<std::string> held{"no application"};
    auto text = [](const sim::DbObject& object, const char* name) {
      const std::string* value = object.Value(name);
      return value ? *value : std::string("none");
    };
    std::lock_guard lock(Server->Sim().State().Mutex);
    for (auto& application :
         Server->Sim().State().Db.FindProject("DEMO")->FindNetwork(Ground()->GetAddress())->Children)
      if (application->Kind == "Application" && text(*application, "Address") == "48") {
        held = {"application " + text(*application, "TagName")};
        for (auto& group : application->Children)
          if (group->Kind == "Group") {
            held.push_back(text(*group, "Address") + " " + text(*group, "TagName"));
            for (auto& level : group->Children)
              if (level->Kind == "Level")
                held.push_back(text(*group, "Address") + "/" + text(*level, "Address") + " " +
                               text(*level, "TagName"));
          }
      }
    std::sort(held.begin(), held.end());
    return held;
  };
  // Every caption of the tree below the applications node, as far as it is made.
  std::function<void(TTreeNode*, std::vector<std::string>&)> captions =
      [&](TTreeNode* node, std::vector<std::string>& texts) {
        for (int i = 0; i < node->childCount(); ++i) {
          texts.push_back(node->child(i)->text(0).toStdString());
          captions(node->child(i), texts);
        }
      };
  struct TRoad {
    const char* Name;
    // The object the other program deleted: 0 the application, 1 the group, 2 the level.
    int Gone;
    std::function<void()> Run;
    // What the installer is told, and the words of the last message.
    std::vector<int> Told;
    const char* Words;
  };
  const std::vector<TRoad> roads = {
      {"group edit", 1,
       [&] {
         if (TTreeNode* group = ShedNode()) {
           Select(group);
           FindMenuItem(Form->PopupMenu2, "Edit Group")->trigger();
         }
       },
       {ObjectGoneMessage}, "The group was deleted on the gateway, by another program"},
      {"group delete", 1,
       [&] {
         if (TTreeNode* group = ShedNode()) NodeManagerOf(group)->Delete();
       },
       {2043, ObjectGoneAtDeleteMessage}, "The group had already been deleted on the gateway"},
      {"level edit", 2,
       [&] {
         if (TnmLevel* level = DimManager()) level->Edit();
       },
       {ObjectGoneMessage}, "The level was deleted on the gateway, by another program"},
      {"level delete", 2,
       [&] {
         if (TnmLevel* level = DimManager()) level->Delete();
       },
       {2034, ObjectGoneAtDeleteMessage}, "The level had already been deleted on the gateway"},
      {"application edit", 0,
       [&] {
         if (TnmApplication* manager = CustomManager()) manager->EditApplication();
       },
       {ObjectGoneMessage}, "The application was deleted on the gateway, by another program"},
      {"application delete", 0,
       [&] {
         if (TnmApplication* manager = CustomManager()) manager->Delete();
       },
       {2044, ObjectGoneAtDeleteMessage},
       "The application had already been deleted on the gateway"},
      // What the other program deleted is the owner: it is what leaves, and what is told.
      {"group edit, its application gone", 0,
       [&] {
         if (TTreeNode* group = ShedNode()) {
           Select(group);
           FindMenuItem(Form->PopupMenu2, "Edit Group")->trigger();
         }
       },
       {ObjectGoneMessage}, "The application was deleted on the gateway, by another program"},
      {"level edit, its group gone", 1,
       [&] {
         if (TnmLevel* level = DimManager()) level->Edit();
       },
       {ObjectGoneMessage}, "The group was deleted on the gateway, by another program"},
      {"level delete, its application gone", 0,
       [&] {
         if (TnmLevel* level = DimManager()) level->Delete();
       },
       {2034, ObjectGoneAtDeleteMessage},
       "The application had already been deleted on the gateway"},
      {"group add, its application gone", 0,
       [&] { TZarnApplicationGUIAgent::AddGroupTo(Custom(), ""); },
       {ObjectGoneMessage}, "The application was deleted on the gateway, by another program"},
      // An owner's read answered by a 401 that names no missing object says nothing of it: only
      // the group, known gone, leaves.
      {"group edit, its application's read answered Object is null", 1,
       [&] {
         Server->Fault(qtest::Answer("dbgetxml !" + Custom()->GetOIDText(),
                                     "401 Bad object or device ID: Object is null"));
         if (TTreeNode* group = ShedNode()) {
           Select(group);
           FindMenuItem(Form->PopupMenu2, "Edit Group")->trigger();
         }
       },
       {ObjectGoneMessage}, "The group was deleted on the gateway, by another program"},
  };
  bool first = true;
  for (const TRoad& road : roads) {
    SCOPED_TRACE(road.Name);
    // Each row from the demonstration project as the gateway holds it, in the program as it runs.
    StartRow(first);
    SetModalAnswerer([](QDialog& dialog) { AnswerNamingForm(dialog); });
    // Made on demand, then shown down to the level as the installer sees it before the other
    // program's delete.
    ASSERT_NE(Dim(), nullptr);
    Select(ApplicationsNode()->TreeNode);
    ApplicationsNode()->Refresh();
    Select(ApplicationsNode()->TreeNode);
    ASSERT_NE(DimManager(), nullptr);
    Select(ApplicationsNode()->TreeNode);
    TKeshElement* gone = road.Gone == 0 ? static_cast<TKeshElement*>(Custom())
                         : road.Gone == 1 ? static_cast<TKeshElement*>(Shed())
                                          : static_cast<TKeshElement*>(Dim());
    const std::string oid = dynamic_cast<TQaldoObject*>(gone)->GetOIDText();
    const std::vector<std::string> names =
        road.Gone == 0 ? std::vector<std::string>{"Custom", "Blinds"}
        : road.Gone == 1 ? std::vector<std::string>{"Shed", "Gate"}
                         : std::vector<std::string>{"Dim", "Bright"};
    DeleteOnTheGateway(oid);
    const size_t mark = SimMark();
    ExpectTold(road.Run, road.Told, road.Words);
    // Nothing written after the gateway's answer, and nothing saved for it.
    EXPECT_LE(SimLines("dbset", mark), 1);
    EXPECT_EQ(SimLines("project save", mark), 0);
    EXPECT_EQ(model(), gateway());
    EXPECT_EQ(Ws->FindObjectByOID(oid), nullptr);
    std::vector<std::string> shown;
    captions(ApplicationsNode()->TreeNode, shown);
    for (const std::string& name : names)
      EXPECT_THAT(shown, ::testing::Not(::testing::Contains(name)));
  }
}

}  // namespace
