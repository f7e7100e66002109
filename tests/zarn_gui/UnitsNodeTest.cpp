// The network's Units node and its unit rows in the browser on the demonstration project: the
// node text and caption, the columns, the rows' cells, the node's actions (serial numbers from
// the network, the documentation file, the guard while a unit is edited) and the rows' actions
// (delete, transfer, copy, reinstall, readdress, conversion before the editor opens).
#include <gmock/gmock.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QMetaObject>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "GuiBaseFixtures.h"
#include "support/GatewayWrites.h"
#include "TobrinFixtures.h"
#include "UnitRunSupport.h"
#include "support/QaldoTestSupport.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnNetworkQaldoAgent.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/entity/TZarnUnitQaldoAgent.h"
#include "installation/gui/TBrowserContext.h"
#include "installation/gui/TGatewayWatch.h"
#include "installation/entity/TobrinPreferences.h"
#include "kel_common/Kel_Preferences.h"
#include "installation/gui/TfrmGetNewAddress.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/gui/TPhysicalUnitsCommands.h"
#include "installation/gui/TfrmUnitsTransfer.h"
#include "installation/gui/TfrmChooseProgrammingTransfer.h"
#include "installation/gui/TfrmGetSerial.h"
#include "installation/gui/TfrmSelectUnitNew.h"
#include "installation/gui/Kel_TddPhysicalUnitsDisplay.h"
#include "installation/gui/TnmUnits.h"
#include "installation/gui/TnmZarnUnit.h"
#include "kel_common/Kel_FileDialogs.h"
#include "keshgui/FileDialogs.h"
#include "keshgui/ModalSeam.h"
#include "keshgui/ReportingApplication.h"
#include "shell/Kel_TApplicationManager.h"
#include "shell/Kel_TDialogDirector.h"
#include "installation/gui/CurrentApplicationManager.h"
#include "installation/gui/TNodeManager.h"
#include "kel_common/Kel_Dialogs.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/TqdCommandProcessor.h"
#include "sim/Database.h"

namespace {

// Records that the default action reached the row of a new unit.
class TCountingUnitNode : public TnmZarnUnit {
  KEL_CLASS(TCountingUnitNode, TnmZarnUnit)
 public:
  inline static int Hooked = 0;
  void NodeHookE() override {
    ++Hooked;
    TnmZarnUnit::NodeHookE();
  }
};

class UnitsNode : public DemoBrowser {
 protected:
  void SetUp() override {
    DemoBrowser::SetUp();
    if (HasFatalFailure()) return;
    Network = Node->Network();
    Units = UnitsNodeOfNetwork();
    ASSERT_NE(Units, nullptr);
    Shown.clear();
  }
  void TearDown() override {
    SetModalAnswerer(nullptr);
    DemoBrowser::TearDown();
  }
  // Showing the node of the running network loads them too: the list starts afresh.
  void LoadPhysicalUnits() {
    Network->PhysicalUnits->Clear();
    TOwned<TZarnNetworkQaldoAgent> agent(New<TZarnNetworkQaldoAgent>());
    agent->Target = Network;
    LoadPhysicalUnitsFromTree(agent.get());
  }
  void ShowUnits() {
    if (Form->TreeView1->currentItem() == Units->TreeNode)
      BrowserShowNode(Form->Browser(), Units->TreeNode);
    else
      Form->TreeView1->setCurrentItem(Units->TreeNode);
    Shown.clear();
  }
  QTreeWidgetItem* RowOf(int32_t address) {
    for (int i = 0; i < Form->lsvMain->topLevelItemCount(); ++i) {
      QTreeWidgetItem* row = Form->lsvMain->topLevelItem(i);
      auto* unit = dynamic_cast<TZarnUnit*>(NodeManagerOf(row)->Object);
      if (unit && unit->GetAddress() == address) return row;
    }
    return nullptr;
  }
  TnmZarnUnit* ManagerOf(int32_t address) {
    return dynamic_cast<TnmZarnUnit*>(NodeManagerOf(RowOf(address)));
  }
  std::string Cell(int32_t address, int column) {
    return RowOf(address)->text(column).toStdString();
  }
  std::vector<std::string> Received() { return Server->ReceivedLines(); }
  // The units of network 254 the gateway's database holds.
  long GatewayUnits() {
    std::lock_guard lock(Server->Sim().State().Mutex);
    long units = 0;
    for (auto& child : Server->Sim().State().Db.FindProject("DEMO")->FindNetwork(254)->Children)
      units += child->Kind == "Unit";
    return units;
  }
  // This program's own read-only database session of the unit, started and still in use (a
  // read of the unit that waits): the next read of the unit finds it open. Empty: none held.
  TOwned<TZarnUnitQaldoAgent> HoldReadSession(TZarnUnit* unit) {
    TOwned<TZarnUnitQaldoAgent> holder(New<TZarnUnitQaldoAgent>());
    holder->Target = unit;
    holder->AcquireNetworkLock(true);
    holder->StartProgrammingSession(true, "", true);
    return holder;
  }
  static void EndReadSession(TOwned<TZarnUnitQaldoAgent>& holder) {
    if (!holder) return;
    holder->EndProgrammingSession(true, "", true);
    holder->ReleaseNetworkLock(true);
    holder.reset();
  }
  static long Count(const std::vector<std::string>& lines, const std::string& text) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos;
    });
  }

  TZarnNetwork* Network = nullptr;
  TnmUnits* Units = nullptr;
};

TEST_F(UnitsNode, TheNodeCountsTheUnitsOfBothSidesAndTheListSortsByAddress) {
  EXPECT_EQ(Units->TreeNode->text(0).toStdString(), "Units (4)");
  LoadPhysicalUnits();
  Units->UpdateTreeNode();
  EXPECT_EQ(Units->TreeNode->text(0).toStdString(), "Units (4/5)");
  ShowUnits();
  EXPECT_EQ(Form->Browser()->CaptionLabel->text().toStdString(), "Units in Database (4) - DEMO");
  QTreeWidget* list = Form->lsvMain;
  ASSERT_EQ(list->columnCount(), 22);
  EXPECT_EQ(list->headerItem()->text(9).toStdString(), "Group 1");
  EXPECT_EQ(list->headerItem()->text(21).toStdString(), "Firmware");
  EXPECT_EQ(list->topLevelItemCount(), 4);
  EXPECT_EQ(list->header()->sortIndicatorSection(), 2);
  EXPECT_EQ(RowTexts(2),
            (std::vector<std::string>{"001 (01)", "002 (02)", "012 (0C)", "014 (0E)"}));
  Form->resize(1200, 700);
  SavePicture(*Form, "units-node");

  // A wireless unit in the database brings six more group columns.
  Network->Units->UnitAt(0)->SetUnitType("WRC4");
  Units->UpdateTreeNode();
  EXPECT_EQ(list->columnCount(), 28);
}

// The network's units change in the middle of work (a scan, an add): the shown Units node's
// header and the network's read of its test values follow once the work is over, never under
// its wait.
TEST_F(UnitsNode, AChangeOfTheUnitsDuringWorkIsShownAndReadOnceTheWorkIsOver) {
  ShowUnits();
  QTreeWidget* list = Form->lsvMain;
  ASSERT_EQ(list->columnCount(), 22);
  const size_t sent = Received().size();
  bool changed = false;
  QMetaObject::invokeMethod(
      list,
      [&] {
        // A wireless unit brings six more group columns.
        Network->Units->UnitAt(0)->SetUnitType("WRC4");
        Network->UnitsChanged = true;
        Network->Changed();
        changed = true;
      },
      Qt::QueuedConnection);
  plat::ProcessMessagesWhileWaiting();
  ASSERT_TRUE(changed);
  EXPECT_EQ(list->columnCount(), 22);
  EXPECT_EQ(Received().size(), sent);
  UntilPutOffCallsAreDue();
  EXPECT_EQ(list->columnCount(), 28);
  EXPECT_GT(Received().size(), sent);
  EXPECT_FALSE(Network->UnitsChanged);
}

TEST_F(UnitsNode, ARowShowsTheUnitItsMatchOnTheNetworkAndItsGroups) {
  ShowUnits();
  LoadPhysicalUnits();
  EXPECT_EQ(Cell(12, 1), "0000 1234 0567");
  EXPECT_EQ(Cell(12, 3), "DIMMER1");
  EXPECT_EQ(Cell(12, 4), "KITCHEN DIMMER");
  EXPECT_EQ(Cell(12, 6), "Yes");
  // A unit of no registered model names no primary application.
  EXPECT_EQ(Cell(12, 7), "<FONT color =\"clSilver\"><Unused></FONT>");
  EXPECT_EQ(Cell(12, 21), "2.1");
  EXPECT_EQ(Cell(12, 9), "Kitchen");
  EXPECT_EQ(Cell(12, 12), "Porch Light");
  EXPECT_EQ(Cell(12, 20), "<FONT color =\"clSilver\">Unused</FONT>");
  // A group of the secondary application is marked.
  TZarnUnit* keys = Network->Units->FindByAddress(14);
  EXPECT_EQ(Cell(14, 8), "Trigger Control");
  keys->Groups->SetItem(1, keys->GetApplication2()->Groups->GetGroup(1, false));
  ManagerOf(14)->UpdateGroupColumns();
  EXPECT_EQ(Cell(14, 9), "Hall");
  EXPECT_EQ(Cell(14, 10), "(S) Scenes");

  struct TCase {
    std::string Serial;
    int32_t Address;
    std::string Shown, AddressShown, Match;
  };
  TZarnUnit* unit = Network->Units->FindByAddress(12);
  TnmZarnUnit* manager = ManagerOf(12);
  for (const TCase& c : std::vector<TCase>{
           {NoSerialNumber, 12, "N/A", "012 (0C)", "Address Only"},
           {"1234.567", 200, "0000 1234 0567", "200 (C8)", "Serial Number Only"},
           {"9.9", 5, "0000 0009 0009", "005 (05)", "<FONT color =\"clRed\">No</FONT>"},
       }) {
    unit->SerialNumber->SetAsString(c.Serial);
    unit->SetAddress(c.Address);
    manager->UpdateListItem();
    EXPECT_EQ(manager->ListItem->text(1).toStdString(), c.Shown);
    EXPECT_EQ(manager->ListItem->text(2).toStdString(), c.AddressShown);
    EXPECT_EQ(manager->ListItem->text(6).toStdString(), c.Match) << c.Serial;
  }
  // The row follows a renamed group, once the rename's handling is over.
  unit->SetAddress(12);
  manager->UpdateListItem();
  unit->Groups->GroupAt(0)->TagName->SetAsString("Cooking");
  unit->Groups->GroupAt(0)->Changed();
  UntilPutOffCallsAreDue();
  EXPECT_EQ(manager->ListItem->text(9).toStdString(), "Cooking");
}

// The gateway reports for two units an application no bus can have, on the bus and in their
// database copies (the primary of one, the secondary of the other): every row of both lists
// stands, and the installer reads the read error naming the Application once, whichever of the
// node's reads met it.
TEST_F(UnitsNode, AnApplicationNoBusCanHaveIsToldOnceByNameAndEveryRowStands) {
  {
    std::lock_guard lock(Server->Sim().State().Mutex);
    sim::Project* demo = Server->Sim().State().Db.FindProject("DEMO");
    for (auto [address, held] : {std::pair{1L, "300 255"}, std::pair{14L, "56 300"}})
      for (sim::ParamList* params : {&demo->FindNetwork(254)->ChildByAddress(address, true)->Params,
                                     &demo->FindLiveUnit(254, address)->Params}) {
        sim::Param* application = sim::FindParam(*params, "Application");
        ASSERT_NE(application, nullptr);
        application->Value = held;
      }
  }
  Form->TreeView1->setCurrentItem(Units->TreeNode);
  EXPECT_EQ(Shown, std::vector<int>{20042});
  EXPECT_EQ(Details, (std::vector<std::vector<std::string>>{
                         {"Application read as \"300\": the unit holds a number from 0 to 255"}}));
  EXPECT_EQ(RowTexts(2),
            (std::vector<std::string>{"001 (01)", "002 (02)", "012 (0C)", "014 (0E)"}));
  std::vector<int32_t> onTheBus;
  for (int i = 0; i < Network->PhysicalUnits->GetCount(); ++i)
    onTheBus.push_back(Network->PhysicalUnits->UnitAt(i)->GetUnitAddress());
  EXPECT_EQ(onTheBus, (std::vector<int32_t>{1, 2, 12, 14, 21}));
  auto* bus = Form->findChild<TfrmPhysicalUnitsDisplay*>();
  ASSERT_NE(bus, nullptr);
  EXPECT_EQ(bus->lblHeading->text().toStdString(), "Units on Network (5)");
}

// The hall keys hold a group no bus can have, told when the Units node shows their row. Each
// later redraw of the row (the unit changed by work elsewhere) reads the groups again, so that
// the row shows them once the gateway holds them mended, and tells a refusal that stands no
// more.
TEST_F(UnitsNode, ARowWhoseGroupsWereRefusedIsReadAgainWhenRedrawn) {
  auto hold = [this](const std::string& groups) {
    HoldOnBothSides(*Server, 14, "GroupAddress", groups);
  };
  auto groups = [this] {
    std::vector<std::string> texts;
    for (int column = 0; column < 3; ++column)
      texts.push_back(Cell(14, TnmZarnUnit::FirstGroupColumn + column));
    return texts;
  };
  hold("3 4 300 2 5 1");
  TZarnUnit* keys = Network->Units->FindByAddress(14);
  // Read anew, as after a save of the keys.
  keys->GroupsRead = false;
  Form->TreeView1->setCurrentItem(Units->TreeNode);
  EXPECT_EQ(Shown, std::vector<int>{20042});
  EXPECT_EQ(groups(), (std::vector<std::string>{"Hall", "Porch Light", "Living Room"}));
  Shown.clear();
  keys->Changed();
  UntilPutOffCallsAreDue();
  EXPECT_EQ(Shown, std::vector<int>{});
  hold("3 4 1 2 5 1");
  keys->Changed();
  UntilPutOffCallsAreDue();
  EXPECT_EQ(groups(), (std::vector<std::string>{"Hall", "Porch Light", "Kitchen"}));
  EXPECT_EQ(Shown, std::vector<int>{});
}

TEST_F(UnitsNode, StoredPanelHeightsAreClampedTo20To95Percent) {
  for (auto [stored, percent] : std::vector<std::pair<std::string, double>>{
           {"", 50}, {"10", 20}, {"99.5", 95}, {"57.5", 57.5}, {"x", 50}})
    EXPECT_DOUBLE_EQ(TnmUnits::PanelPercentage(stored), percent) << stored;
  // Read per user under the preferences' key, in the section of the host form.
  for (auto [stored, percent] :
       std::vector<std::pair<std::string, double>>{{"10", 20}, {"99.5", 95}}) {
    WriteRegistrySectionValues(PreferenceManager()->ApplicationKey + "\\Forms", "frmTobrinMain",
                               {"SecondPanelHeightPercentage=" + stored});
    ShowUnits();
    EXPECT_DOUBLE_EQ(Units->SecondPanelPercentValue, percent) << stored;
  }
}

TEST_F(UnitsNode, GetSerialsCopiesEachMatchedUnitsSerialAndSavesOnce) {
  ShowUnits();
  LoadPhysicalUnits();
  Network->Units->FindByAddress(12)->SerialNumber->SetAsString("1.1");
  Network->Units->FindByAddress(14)->SerialNumber->SetAsString("");
  const size_t before = Received().size();
  Units->GetSerials();
  const std::vector<std::string> all = Received();
  const std::vector<std::string> sent(all.begin() + static_cast<long>(before), all.end());
  EXPECT_EQ(Shown, std::vector<int>{32088});
  EXPECT_EQ(Network->Units->FindByAddress(12)->GetSerialNumber(), "1234.567");
  EXPECT_EQ(Network->Units->FindByAddress(14)->GetSerialNumber(), "2002.33");
  // Each matched unit's serial is written, also one that holds the bus's already: the write is
  // what the command does, and it meets a unit another program deleted.
  EXPECT_EQ(Count(sent, "SerialNumber"), 4);
  EXPECT_EQ(Count(sent, "project save"), 1);
}

// A serial refused at one matched unit (each unit's save writes its serial alone: its tag name
// stays as the gateway holds it) stops no other: every other unit takes its serial, and the installer is told once, at the
// end, which stood and which not. A link lost ends the run; lost at the first unit, its loss
// is the one failure and passes on. Either way the model holds each serial the gateway holds,
// read back where the gateway refused or never got one. The link dropped at each command after
// a serial stood is walked by the table of save roads.
TEST_F(UnitsNode, GetSerialsRefusedOrLostTellsWhatStoodAndHoldsWhatTheGatewayHolds) {
  ShowUnits();
  LoadPhysicalUnits();
  SetModalAnswerer([](QDialog&) {});
  std::vector<std::string> told;
  DialogHook.emplace([&](const TErrorDialogRequest& request) {
    Shown.push_back(request.Error->Number);
    told.push_back(request.MessageText);
    return TErrorDialogAnswer{Answer, false};
  });
  // The serial of each database unit of the network: the gateway's, or the model's.
  auto onServer = [&] { return qtest::SimUnitValues(*Server, "DEMO", 254, "SerialNumber"); };
  auto inModel = [&] {
    std::map<std::string, std::string> serials;
    for (int i = 0; i < Network->Units->GetCount(); ++i)
      serials[Network->Units->UnitAt(i)->GetAddressDecimal()] =
          Network->Units->UnitAt(i)->GetSerialNumber();
    return serials;
  };
  // The units whose serial on the gateway is the one found on the bus.
  auto copied = [&] {
    std::vector<std::string> addresses;
    for (const auto& [address, serial] : onServer())
      if (serial != "9.9") addresses.push_back(address);
    return addresses;
  };
  struct TCase {
    std::string Fault;
    bool Raised;  // nothing stood: the failure itself passes on
    // The gateway gone: the installer reads that the project was not saved on it.
    bool Gone;
    std::vector<std::string> Copied;
  };
  for (const TCase& c :
       {TCase{"error \"400 Operation failed: value refused\" for dbset times 1",
              false,
              false,
              {"12", "14", "2"}},
        TCase{"error \"400 Operation failed: value refused\" for dbset skip 1 times 1",
              false,
              false,
              {"1", "12", "14"}},
        TCase{"disconnect for dbset skip 1 times 1", false, true, {"1"}},
        TCase{"disconnect for dbset times 1", true, true, {}}}) {
    SCOPED_TRACE(c.Fault);
    // Every matched unit's serial is out of date, on the gateway as in the model.
    {
      std::lock_guard lock(Server->Sim().State().Mutex);
      for (auto& unit : Server->Sim().State().Db.FindProject("DEMO")->FindNetwork(254)->Children)
        if (unit->Kind == "Unit") unit->SetValue("SerialNumber", "9.9");
    }
    for (int i = 0; i < Network->Units->GetCount(); ++i)
      Network->Units->UnitAt(i)->SerialNumber->SetAsString("9.9");
    Shown.clear();
    told.clear();
    Server->Fault(c.Fault);
    if (c.Raised)
      EXPECT_ANY_THROW(Units->GetSerials());
    else
      EXPECT_NO_THROW(Units->GetSerials());
    if (c.Gone) {
      while (Ws->Communicator->IsConnected()) plat::ProcessMessages();
      ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
      RunHeldRepairs(Ws->Communicator);
    }
    EXPECT_EQ(inModel(), onServer());
    EXPECT_EQ(copied(), c.Copied);
    EXPECT_EQ(std::count(Shown.begin(), Shown.end(), 32088), 0);
    if (c.Raised) {
      EXPECT_EQ(std::count(Shown.begin(), Shown.end(), SavedThenFailedMessage), 0);
      continue;
    }
    // One box tells the whole run.
    ASSERT_EQ(Shown, std::vector<int>{SavedThenFailedMessage});
    const std::string& text = told.front();
    EXPECT_EQ(text.find("The project was not saved on the gateway") != std::string::npos, c.Gone)
        << text;
  }
}

TEST_F(UnitsNode, TheDocumentationFileListsTheDatabaseUnits) {
  ShowUnits();
  qtest::TTempFolder folder;
  SetFileDialogHook([&](TFileDialogRequest& request) {
    EXPECT_TRUE(request.Save);
    EXPECT_EQ(request.Filter, "CSV Files (*.csv)|*.CSV");
    request.FileName = folder.Path + "/units.txt";
    return true;
  });
  Units->Document();
  InitialiseFileDialogs();
  const std::string written = folder.Path + "/units.CSV";
  EXPECT_EQ(Shown, std::vector<int>{32089});
  std::ifstream file(written, std::ios::binary),
      golden(TEST_DATA_DIR "/UnitsDocument.csv", std::ios::binary);
  std::stringstream text, expected;
  text << file.rdbuf();
  expected << golden.rdbuf();
  EXPECT_EQ(text.str(), expected.str());
}

TEST_F(UnitsNode, WhileAUnitOfTheNetworkIsEditedTheActionsAreRefused) {
  ShowUnits();
  LoadPhysicalUnits();
  TApplicationManager* manager = CurrentApplicationManager();
  TOwned<TddFoundationObject> editor(New<TddFoundationObject>());
  editor->EditedObject = Network->Units->FindByAddress(2);
  manager->OpenDirectors.push_back(editor.get());
  const size_t before = Received().size();
  Units->GetSerials();
  Units->AllToNetwork();
  Units->ConvertUnits();
  ManagerOf(12)->Reinstall();
  ManagerOf(12)->Readdress();
  ManagerOf(12)->Delete();
  manager->OpenDirectors.clear();
  EXPECT_EQ(Shown, std::vector<int>(6, 23214));
  EXPECT_EQ(Received().size(), before);
}

TEST_F(UnitsNode, DeletingTheLastRowSelectsTheNewLastRow) {
  ShowUnits();
  QTreeWidget* list = Form->lsvMain;
  list->setCurrentItem(RowOf(14));
  ManagerOf(14)->Delete();
  EXPECT_EQ(Shown, std::vector<int>{2011});
  EXPECT_EQ(list->topLevelItemCount(), 3);
  EXPECT_EQ(Network->Units->FindByAddress(14), nullptr);
  ASSERT_NE(list->currentItem(), nullptr);
  EXPECT_EQ(list->currentItem(), RowOf(12));
  EXPECT_TRUE(RowOf(12)->isSelected());

  // A refused delete keeps the unit, its type and its row. (A "not found" is no refusal: the
  // unit is gone already.)
  Shown.clear();
  Server->Fault(qtest::Answer("DBDelete", "408 Operation failed: Object in use"));
  list->setCurrentItem(RowOf(12));
  EXPECT_ANY_THROW(ManagerOf(12)->Delete());
  EXPECT_EQ(Network->Units->FindByAddress(12)->GetUnitType(), "DIM4");
  EXPECT_EQ(list->topLevelItemCount(), 3);
}

TEST_F(UnitsNode, UnitToNetworkNeedsItsTwinOnTheNetwork) {
  ShowUnits();
  Network->PhysicalUnits->Clear();
  ManagerOf(12)->TransferToNetwork();
  EXPECT_EQ(Shown, std::vector<int>{8123});
  LoadPhysicalUnits();
  Shown.clear();
  EXPECT_TRUE(ManagerOf(12)->TransferToNetwork());
  EXPECT_EQ(Shown, std::vector<int>{8122});
  Shown.clear();
  Server->Fault(qtest::Answer("pp load", "408 Operation failed: Read failed at address 12"));
  EXPECT_FALSE(ManagerOf(12)->TransferToNetwork());
  EXPECT_EQ(Shown, std::vector<int>{45127});
}

TEST_F(UnitsNode, ReinstallWithAUnitAtTheAddressSendsNothing) {
  ShowUnits();
  LoadPhysicalUnits();
  const size_t before = Received().size();
  ManagerOf(12)->Reinstall();
  EXPECT_EQ(Shown, std::vector<int>{45126});
  // Only the address the gateway holds for the database unit is read.
  const std::vector<std::string> lines = Received();
  ASSERT_EQ(lines.size(), before + 1) << ::testing::PrintToString(lines);
  EXPECT_THAT(lines.back(), ::testing::HasSubstr(
                                "dbget !" + Network->Units->FindByAddress(12)->GetOIDText() +
                                "/Address"));
}

TEST_F(UnitsNode, ReinstallTakesTheUnitAt255AndReportsTheTransfersOutcome) {
  ShowUnits();
  LoadPhysicalUnits();
  // The dimmer was replaced: a new one of its type answers at 255.
  TZarnUnit* fresh = Network->PhysicalUnits->FindByAddress(12);
  auto toAddress255 = [&] {
    if (fresh->GetAddress() == 255) return;
    fresh->SetNewAddress(255);
    fresh->LoadWith({"ReAddress"});
  };
  struct TCase {
    std::string Fault;
    std::vector<int> Messages;
    int32_t AddressAfter;
    bool TimesOut = false;
    int LostBoxes = 0;
    bool ReadSessionInUse = false;
    // Another program moved the unit at 255 on to this address first.
    long MovedElsewhere = 0;
    // The gateway's words under the last message.
    std::string Words = {};
  };
  int lostBoxes = 0;
  SetModalAnswerer([&](QDialog& dialog) {
    auto* box = dynamic_cast<QMessageBox*>(&dialog);
    if (box && box->text().toStdString() == GatewayLostText(Ws->Communicator->Host)) ++lostBoxes;
  });
  Form->WatchGateway(Ws->Communicator);
  // A failed transfer after the readdress is no success; the database unit's programming, read
  // before anything moves, that cannot be read moves nothing and is told as the read it is,
  // once: neither a transfer nor a readdress failed, and a lost gateway is told as lost.
  const std::string readFailed = "408 Operation failed: Read failed at address 12";
  for (const TCase& c : std::vector<TCase>{
           {"", {8122, 45125}, 12},
           {"error \"" + readFailed + "\" for \"pp load\" skip 1 times 1", {45127, 45124}, 12},
           {qtest::Answer("pp load", readFailed), {3036}, 255},
           {"silence for \"pp load\" times 1", {3036}, 255, true},
           {"disconnect for \"pp load\" times 1", {}, 255, false, 1},
           {"", {8125}, 255, false, 0, true},
           // The read of the bus right before the readdress finds no unit at 255: nothing is
           // sent, and the units read back show the dimmer where it stands.
           {"",
            {45123},
            40,
            false,
            0,
            false,
            40,
            "Not sent: the gateway holds no unit at address 255: another program may have moved "
            "it."},
       }) {
    SCOPED_TRACE(c.Fault);
    BeforeGatewayAction();
    toAddress255();
    Shown.clear();
    lostBoxes = 0;
    if (!c.Fault.empty()) Server->Fault(c.Fault);
    if (c.MovedElsewhere) {
      std::lock_guard lock(Server->Sim().State().Mutex);
      Server->Sim().State().Db.FindProject("DEMO")->LiveNet(254).FindUnit(255)->Address =
          c.MovedElsewhere;
    }
    TOwned<TZarnUnitQaldoAgent> held;
    if (c.ReadSessionInUse) held = HoldReadSession(Network->Units->FindByAddress(12));
    {
      std::optional<qtest::TJumpingClock> clock;
      std::optional<plat::TScopedClock> scope;
      if (c.TimesOut) scope.emplace(clock.emplace());
      // As its menu item runs it: what it leaves to the program's report is told there.
      RunReporting([&] { ManagerOf(12)->Reinstall(); });
    }
    plat::ProcessMessages();
    EndReadSession(held);
    EXPECT_EQ(Shown, c.Messages);
    if (!c.Words.empty()) {
      ASSERT_FALSE(Details.empty());
      EXPECT_EQ(Details.back(), (std::vector<std::string>{c.Words}));
    }
    EXPECT_EQ(lostBoxes, c.LostBoxes);
    // A read-back makes the found units anew.
    for (int i = 0; i < Network->PhysicalUnits->GetCount(); ++i)
      if (Network->PhysicalUnits->UnitAt(i)->GetUnitType() == "DIM4")
        fresh = Network->PhysicalUnits->UnitAt(i);
    EXPECT_EQ(fresh->GetAddress(), c.AddressAfter);
  }
  BeforeGatewayAction();
  // Another type at 255 is not taken; nothing at 255 after a scan neither.
  toAddress255();
  fresh->SetUnitType("REL8");
  Shown.clear();
  ManagerOf(12)->Reinstall();
  EXPECT_EQ(Shown, std::vector<int>{45122});
  fresh->SetUnitType("DIM4");
  fresh->SetNewAddress(40);
  fresh->LoadWith({"ReAddress"});
  Server->Fault(qtest::Answer("NET SYNC", "200 Finished"));
  Shown.clear();
  ManagerOf(12)->Reinstall();
  EXPECT_EQ(Shown, std::vector<int>{45121});
}

TEST_F(UnitsNode, CopyUnitAddsASelectedNewUnitWithoutSerial) {
  ShowUnits();
  ManagerOf(12)->CopyUnit();
  EXPECT_TRUE(Shown.empty()) << Shown.front();
  ASSERT_EQ(Form->lsvMain->topLevelItemCount(), 5);
  QTreeWidgetItem* row = Form->lsvMain->currentItem();
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->isSelected());
  auto* copy = dynamic_cast<TZarnUnit*>(NodeManagerOf(row)->Object);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetUnitName(), "NEWUNIT");
  EXPECT_EQ(copy->GetSerialNumber(), "");
  EXPECT_EQ(copy->GetUnitType(), "DIM4");
  EXPECT_EQ(row->text(1).toStdString(), "N/A");
  EXPECT_EQ(Network->Units->GetCount(), 5);
  // The gateway's copy is a unit of its own, its programming too.
  std::lock_guard lock(Server->Sim().State().Mutex);
  sim::DbObject* held =
      Server->Sim().State().Db.FindProject("DEMO")->FindNetwork(254)->ChildByAddress(
          copy->GetAddress(), true);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(sim::FindParam(held->Params, "UnitAddress")->Value, std::to_string(copy->GetAddress()));
  ASSERT_NE(held->Value("SerialNumber"), nullptr);
  EXPECT_EQ(*held->Value("SerialNumber"), "");
}

// A copy starts from the unit as the gateway holds it now: moved in the database by this
// program, or by another to the address the copy would take first, the copy takes an address
// no unit of the gateway holds, names it in its programming too, and the source stands at the
// address the gateway holds. A unit another program added at the first address the model has
// free is passed over for the next one the gateway has free.
TEST_F(UnitsNode, ACopyOfAMovedUnitTakesAnAddressOfItsOwn) {
  bool first = true;
  for (const std::string by : {"moved by this program", "moved by another program",
                               "another program's new unit at the first free address"}) {
    SCOPED_TRACE(by);
    StartRow(first);
    if (HasFatalFailure()) return;
    ShowUnits();
    TZarnUnit* source = Network->Units->FindByAddress(12);
    ASSERT_NE(source, nullptr);
    const bool added = by.starts_with("another program's new unit");
    if (by == "moved by this program") {
      source->ReaddressInDatabase(3);
    } else {
      std::lock_guard lock(Server->Sim().State().Mutex);
      sim::Database& db = Server->Sim().State().Db;
      if (added) {
        sim::DbObject& theirs = db.AddObject(*db.FindProject("DEMO")->FindNetwork(254), "Unit");
        theirs.SetValue("Address", "3");
        theirs.SetValue("TagName", "THEIRS");
        theirs.SetValue("UnitType", "KEY6");
      } else {
        db.FindOid(source->GetOIDText())->SetValue("Address", "3");
      }
    }
    TnmZarnUnit* manager = ManagerOf(source->GetAddress());
    ASSERT_NE(manager, nullptr);
    manager->CopyUnit();
    UntilPutOffCallsAreDue();
    EXPECT_TRUE(Shown.empty()) << ::testing::PrintToString(ShownTexts);
    EXPECT_EQ(source->GetAddress(), added ? 12 : 3);
    ASSERT_EQ(Network->Units->GetCount(), 5);
    TZarnUnit* copy = Network->Units->UnitAt(4);
    EXPECT_NE(copy->GetAddress(), 3);
    if (added) {
      EXPECT_EQ(copy->GetAddress(), 4);
    }
    EXPECT_EQ(copy->GetUnitAddress(), copy->GetAddress());
    const auto [model, gateway] = DatabaseUnitAddresses(Network);
    if (!added) {
      EXPECT_EQ(model, gateway);
    }
    EXPECT_EQ(std::adjacent_find(gateway.begin(), gateway.end()), gateway.end())
        << "two units at one address: " << ::testing::PrintToString(gateway);
    std::lock_guard lock(Server->Sim().State().Mutex);
    sim::DbObject* held = Server->Sim().State().Db.FindOid(copy->GetOIDText());
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(*held->Value("Address"), std::to_string(copy->GetAddress()));
    EXPECT_EQ(sim::FindParam(held->Params, "UnitAddress")->Value,
              std::to_string(copy->GetAddress()));
  }
}

// Each action on a database unit acts only on the address the gateway confirmed for it right
// before. A read of it that the gateway refuses or leaves unanswered, that loses the link, or
// that finds the unit deleted by another program, stops the action before anything acts (no
// clone, no delete, no programming, no readdress, in the model neither) and is told once: the
// refusal and the silence with the action's own message in the gateway's words, the deleted
// unit as gone (it leaves the model and the list), the lost link by the gateway's watch.
// Another program's move is acted on where the gateway holds the unit.
struct THeldAddressRow {
  const char* Name;
  // "copy", "delete", "transfer", "reinstall", "readdress"; "all_to_network" (the transfer
  // form's row), "panel_transfer" (the bus panel's transfer to a unit it matched), "conversion"
  // (the offer before the editor opens)
  const char* Action;
  const char* Stop;    // "refused", "silent", "dropped", "deleted", "moved"
};

class HeldAddressRead : public UnitsNode, public ::testing::WithParamInterface<THeldAddressRow> {};

TEST_P(HeldAddressRead, ActionsGoOnlyFromTheAddressTheGatewayConfirmed) {
  const std::string action = GetParam().Action;
  const std::string stop = GetParam().Stop;
  ShowUnits();
  LoadPhysicalUnits();
  TZarnUnit* unit = Network->Units->FindByAddress(12);
  ASSERT_NE(unit, nullptr);
  const std::string oid = unit->GetOIDText();
  const long held = GatewayUnits();
  if (stop == "deleted") {
    DeleteOnTheGateway(oid);
  } else if (stop == "moved") {
    std::lock_guard lock(Server->Sim().State().Mutex);
    Server->Sim().State().Db.FindOid(oid)->SetValue("Address", "3");
  } else {
    Server->Fault(std::string(stop == "refused"  ? "error \"408 Operation failed: Not taken\""
                              : stop == "silent" ? "silence"
                                                 : "disconnect") +
                  " for \"dbget !" + oid + "/Address\" times 1");
  }
  TZarnUnit* bus = Network->PhysicalUnits->FindByAddress(12);
  ASSERT_NE(bus, nullptr);
  // The delete's question is answered No; the transfer form's questions of the bus supply Yes.
  Answer = action == "all_to_network" ? 1 : 2;
  Shown.clear();
  Details.clear();
  ShownTexts.clear();
  int reported = 0;
  bool addressAsked = false;
  SetModalAnswerer([&](QDialog& dialog) {
    if (auto* choice = dynamic_cast<TfrmChooseProgrammingTransfer*>(&dialog)) {
      choice->rdbNetwork->setChecked(true);
      choice->btnOK->click();
      return;
    }
    if (dynamic_cast<TfrmGetNewAddress*>(&dialog))
      addressAsked = true;
    else
      ++reported;
    dialog.reject();
  });
  TfrmUnitsTransfer form;
  form.SetNetwork(Network);
  form.SetDirection(0);
  form.FillList();
  form.actUncheckAll->trigger();
  QTreeWidgetItem* formRow = nullptr;
  for (int i = 0; i < form.RowCount(); ++i)
    if (form.RowUnit(form.Row(i)) == unit) formRow = form.Row(i);
  ASSERT_NE(formRow, nullptr);
  form.SetCheckedByHand(formRow, true);
  ASSERT_NE(Units->Display(), nullptr);
  TPhysicalUnitsCommands& panel = Units->Display()->Commands;
  Units->RefreshPhysicalUnitsDisplay();
  // The bus panel's match of the unit found at 12.
  auto busMatchAt12 = [this] {
    QTreeWidget* list = Units->Display()->Display()->lsvUnits;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      if (list->topLevelItem(i)->text(2).section(' ', 0, 0).toInt() == 12)
        return list->topLevelItem(i)->text(6).toStdString();
    return std::string("no row");
  };
  ASSERT_EQ(busMatchAt12(), "Yes");
  if (action == "conversion") {
    // The bus unit at the model's address is of a type the unit converts to.
    auto* installation = dynamic_cast<TZarnInstallation*>(Ws->Installation);
    runtest::AddCatalogueType(installation->GetUnitCatalog(), "DIM4B", "DIM4.xml");
    bus->SetUnitType("DIM4B");
  }
  const std::map<std::string, std::pair<std::function<void()>, int>> actions = {
      {"copy", {[this] { ManagerOf(12)->CopyUnit(); }, 45128}},
      {"delete", {[this] { ManagerOf(12)->Delete(); }, 2066}},
      {"transfer", {[this] { ManagerOf(12)->TransferToNetwork(); }, 45127}},
      {"reinstall", {[this] { ManagerOf(12)->Reinstall(); }, 45123}},
      {"readdress", {[this] { ManagerOf(12)->Readdress(); }, 3059}},
      {"all_to_network", {[&form] { form.actTransferExecute(); }, 5071}},
      {"panel_transfer", {[&] { panel.ChooseProgrammingTransfer(bus, unit); }, 3064}},
      {"conversion", {[this] { ManagerOf(12)->OfferConversion(); }, 45131}},
  };
  const auto& [run, number] = actions.at(action);
  uint64_t offset = 0;
  Server->ReceivedLines(offset);
  {
    std::optional<qtest::TJumpingClock> clock;
    std::optional<plat::TScopedClock> scope;
    if (stop == "silent") scope.emplace(clock.emplace());
    RunReporting(run);
  }
  EXPECT_EQ(Server->Sim().State().Faults.Armed(), 0u) << "the address was never read";
  if (stop == "dropped") {
    WaitForTheLoss();
    ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
    RunHeldRepairs(Ws->Communicator);
  }
  Server->Sim().State().Faults.Clear();
  UntilPutOffCallsAreDue();
  ASSERT_TRUE(PingAnswered(Ws->Communicator));
  const std::vector<std::string> lines = Server->ReceivedLines(offset);
  // The form asks first whether any unit gives the bus its burden and clock.
  std::erase_if(Shown, [](int number) { return number == 5032 || number == 5033; });
  // The address is read once for the whole action.
  EXPECT_LE(std::count_if(lines.begin(), lines.end(),
                          [&](const std::string& line) {
                            return line.find("dbget !" + oid + "/Address") != std::string::npos;
                          }),
            1);
  if (stop == "moved") {
    // The model follows the gateway before the action picks its bus unit or asks, and so do
    // the row and the bus panel's matches (the form's node shows its units anew after it).
    EXPECT_EQ(unit->GetAddress(), 3);
    EXPECT_NE(RowOf(3), nullptr);
    if (action != "all_to_network") {
      EXPECT_NE(busMatchAt12(), "Yes");
    }
    if (action == "delete") {
      ASSERT_EQ(Shown, std::vector<int>{2011});
      EXPECT_THAT(ShownTexts.back(), ::testing::HasSubstr("3"));
      EXPECT_THAT(ShownTexts.back(), ::testing::Not(::testing::HasSubstr("12")));
    } else if (action == "conversion") {
      // No unit stands on the bus at 3: nothing is offered, nothing converted.
      EXPECT_TRUE(Shown.empty()) << ::testing::PrintToString(Shown);
      EXPECT_EQ(Network->Units->GetCount(), 4);
      EXPECT_EQ(unit->GetUnitType(), "DIM4");
    } else if (action == "all_to_network") {
      EXPECT_EQ(Shown, std::vector<int>{5071});
      EXPECT_THAT(form.RowStatus(formRow), ::testing::HasSubstr("No matching unit"));
      EXPECT_EQ(formRow->text(3).toStdString(), "3");
      for (const std::string& line : lines)
        EXPECT_EQ(line.find("254/p/12"), std::string::npos) << line;
    } else {
      // No unit stands on the bus at 3: nothing goes to the one at 12.
      EXPECT_EQ(Shown, std::vector<int>{8123});
      for (const std::string& line : lines) EXPECT_EQ(line.find("254/p/12"), std::string::npos) << line;
    }
    return;
  }
  // Nothing acted: no clone, add, delete, programming, readdress or write of any kind (the
  // form's questions read the units' supply first).
  for (const std::string& line : lines)
    for (const char* act : {"DBCopy", "DBAdd", "DBDelete", "dbset", "pp ", "set 254/p/"}) {
      if (line.find("pp quickget") == std::string::npos) {
        EXPECT_EQ(line.find(act), std::string::npos) << line;
      }
    }
  EXPECT_FALSE(addressAsked);
  EXPECT_EQ(std::count(Shown.begin(), Shown.end(), 2011), 0) << "the delete was asked";
  EXPECT_EQ(GatewayUnits(), held - (stop == "deleted" ? 1 : 0));
  if (stop == "deleted") {
    if (action == "all_to_network") {
      // Told gone where it was met; the run's end points at the rows.
      EXPECT_EQ(Shown, (std::vector<int>{ObjectGoneAtReadMessage, 5071}));
    } else {
      EXPECT_EQ(Shown, std::vector<int>{ObjectGoneAtReadMessage});
    }
    EXPECT_EQ(reported, 0);
    EXPECT_EQ(Network->Units->FindByAddress(12), nullptr);
    EXPECT_EQ(Network->Units->GetCount(), 3);
    EXPECT_EQ(Form->lsvMain->topLevelItemCount(), 3);
    return;
  }
  EXPECT_EQ(Network->Units->GetCount(), 4);
  EXPECT_EQ(Form->lsvMain->topLevelItemCount(), 4);
  EXPECT_EQ(unit->GetAddress(), 12);
  if (stop == "dropped") {
    EXPECT_FALSE(Shown.empty() && reported == 0) << "nothing was told";
    return;
  }
  // Told once, with the action's own message, in the gateway's words (the form's in the row's
  // status, its end pointing there); no report of the program.
  EXPECT_EQ(reported, 0);
  ASSERT_EQ(Shown, std::vector<int>{number});
  const std::string told = action == "all_to_network" ? form.RowStatus(formRow)
                           : Details.back().empty()   ? std::string()
                                                      : Details.back().back();
  EXPECT_THAT(told, ::testing::AllOf(
                        ::testing::HasSubstr(stop == "refused" ? "Not taken" : "did not answer"),
                        ::testing::HasSubstr("The unit's address was not read from "
                                             "the gateway: nothing was changed.")));
}

INSTANTIATE_TEST_SUITE_P(
    Each, HeldAddressRead,
    ::testing::ValuesIn([] {
      static std::vector<std::string> names;
      std::vector<std::pair<std::string, std::string>> pairs;
      for (const char* action : {"copy", "delete", "transfer", "reinstall", "readdress",
                                 "all_to_network", "panel_transfer", "conversion"})
        for (const char* stop : {"refused", "silent", "dropped", "deleted", "moved"}) {
          const std::string a = action, b = stop;
          // Another program's move is shown for the copy and the readdress by their own rows;
          // the reinstall's search at 255 has no unit to find here.
          if (b == "moved" && (a == "copy" || a == "reinstall" || a == "readdress")) continue;
          pairs.emplace_back(a, b);
        }
      names.reserve(pairs.size());
      for (const auto& [a, b] : pairs) names.push_back(a + "_" + b);
      static std::vector<std::string> actions, stops;
      actions.reserve(pairs.size());
      stops.reserve(pairs.size());
      std::vector<THeldAddressRow> rows;
      for (size_t i = 0; i < pairs.size(); ++i) {
        actions.push_back(pairs[i].first);
        stops.push_back(pairs[i].second);
        rows.push_back({names[i].c_str(), actions[i].c_str(), stops[i].c_str()});
      }
      return rows;
    }()),
    [](const ::testing::TestParamInfo<THeldAddressRow>& info) {
      return std::string(info.param.Name);
    });

// The source's programming that cannot be read copies nothing and is told as the unit dialog
// tells its read's failure, once, not as a failure of the program.
TEST_F(UnitsNode, ACopyWhoseSourceCannotBeReadIsToldAsTheReadAndCopiesNothing) {
  ShowUnits();
  struct TCase {
    std::string Fault;
    bool ReadSessionInUse;
    std::vector<int> Messages;
  };
  for (const TCase& c : std::vector<TCase>{
           {qtest::Answer("pp load", "408 Operation failed: Read failed at address 12"),
            false,
            {3036}},
           // A copy moves nothing to the unit: its source is told as being edited.
           {"", true, {23214}},
       }) {
    SCOPED_TRACE(c.Fault);
    BeforeGatewayAction();
    Shown.clear();
    if (!c.Fault.empty()) Server->Fault(c.Fault);
    TOwned<TZarnUnitQaldoAgent> held;
    if (c.ReadSessionInUse) held = HoldReadSession(Network->Units->FindByAddress(12));
    const size_t mark = Received().size();
    // A box of the program's report is no telling of the read.
    int reported = 0;
    SetModalAnswerer([&](QDialog&) { ++reported; });
    RunReporting([&] { ManagerOf(12)->CopyUnit(); });
    plat::ProcessMessages();
    EndReadSession(held);
    EXPECT_EQ(Shown, c.Messages);
    EXPECT_EQ(reported, 0);
    const std::vector<std::string> lines = Received();
    EXPECT_EQ(Count({lines.begin() + static_cast<long>(mark), lines.end()}, "DBCopy"), 0);
    EXPECT_EQ(Network->Units->GetCount(), 4);
  }
}

// A copy stopped at any command of its road, the gateway refusing it, the link dropping at it
// or the gateway answering it without a copy or not at all, is no copy: the gateway's clone
// holds the source's serial number and is taken back (once the link stands again where it was
// lost), the model holds no unit nor row of it, and the installer is told in words that the
// copy failed and why. A take-back the gateway refuses leaves the clone, told with the refusal,
// and the copy's row where the model made one.
TEST_F(UnitsNode, ACopyStoppedAnywhereLeavesNoCloneBehindAndSaysWhy) {
  ShowUnits();
  struct TCase {
    const char* Step;
    std::string Command;
    int Skip;
    std::string Stop;  // refused, dropped, answered (without a copy), silent
    bool TakeBackRefused = false;
    bool CopyMade = false;  // the model made the copy before the stop
  };
  // The clone's name and address are the cloning's own steps: a clone whose link dropped at
  // them is told as "Copy Unit failed" alone, one they refused in the gateway's words.
  const std::vector<TCase> cases = {
      {"the clone", "dbcopy", 0, "refused"},
      {"the clone", "dbcopy", 0, "answered"},
      {"the clone", "dbcopy", 0, "silent"},
      {"the clone's name", "dbset", 0, "refused"},
      {"the clone's name", "dbset", 0, "dropped"},
      {"the clone's name", "dbset", 0, "silent"},
      {"the clone's address", "dbset", 1, "refused"},
      {"the clone's address", "dbset", 1, "dropped"},
      {"the clone's project save", "project save", 0, "refused"},
      {"the clone's project save", "project save", 0, "dropped"},
      {"the copy's first read", "dbget", 1, "dropped"},
      {"the copy's save", "pp save", 0, "refused"},
      {"the copy's save", "pp save", 0, "dropped"},
      {"the copy's tag name", "dbset", 2, "refused"},
      {"the copy's tag name", "dbset", 2, "dropped"},
      {"the copy's unit name", "dbset", 3, "refused"},
      {"the copy's serial number", "dbset", 4, "refused"},
      {"the copy's serial number", "dbset", 4, "dropped"},
      {"the copy's project save", "project save", 1, "refused"},
      // Left last: the clones they leave stay on the gateway.
      {"the clone's name, its take-back refused", "dbset", 0, "refused", true},
      {"the copy's save, its take-back refused", "pp save", 0, "refused", true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Step) + ", " + c.Stop);
    const long held = GatewayUnits();
    const int units = Network->Units->GetCount();
    Shown.clear();
    Details.clear();
    const std::string rule =
        " for \"" + c.Command + "\" skip " + std::to_string(c.Skip) + " times 1";
    Server->Fault(c.Stop == "refused"    ? "error \"408 Operation failed: Not taken\"" + rule
                  : c.Stop == "answered" ? "error \"200 OK\"" + rule
                  : c.Stop == "silent"   ? "silence" + rule
                                         : "disconnect" + rule);
    if (c.TakeBackRefused)
      Server->Fault(qtest::Answer("DBDelete", "408 Operation failed: Object busy"));
    SetModalAnswerer([](QDialog&) {});
    {
      // A silent gateway's time-out comes at once.
      std::optional<qtest::TJumpingClock> clock;
      std::optional<plat::TScopedClock> scope;
      if (c.Stop == "silent") scope.emplace(clock.emplace());
      RunReporting([&] { ManagerOf(12)->CopyUnit(); });
    }
    EXPECT_EQ(Server->Sim().State().Faults.Armed(), 0u) << "the fault was never met";
    if (c.Stop == "dropped") {
      while (Ws->Communicator->IsConnected()) plat::ProcessMessages();
      ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
      RunHeldRepairs(Ws->Communicator);
    }
    if (c.Stop == "silent") {
      // Whatever the silent gateway left waits for the installer's next action.
      Server->Sim().State().Faults.Clear();
      RunHeldRepairs(Ws->Communicator);
    }
    const int kept = c.TakeBackRefused ? 1 : 0;
    const bool rowKept = c.TakeBackRefused && c.CopyMade;
    EXPECT_EQ(GatewayUnits(), held + kept);
    EXPECT_EQ(Network->Units->GetCount(), units + (rowKept ? 1 : 0));
    EXPECT_EQ(Form->lsvMain->topLevelItemCount(), units + (rowKept ? 1 : 0));
    const auto told = std::find(Shown.begin(), Shown.end(), 45128);
    ASSERT_NE(told, Shown.end());
    const std::vector<std::string>& words = Details[told - Shown.begin()];
    ASSERT_FALSE(words.empty());
    for (const std::string& line : words) {
      EXPECT_FALSE(line.empty());
      EXPECT_EQ(line.find("Read the unit"), std::string::npos) << line;
    }
    const char* reason = c.Stop == "refused"    ? "Not taken"
                         : c.Stop == "answered" ? "200 OK"
                         : c.Stop == "silent"   ? "did not answer"
                                                : "connection";
    EXPECT_NE(words[0].find(reason), std::string::npos) << words[0];
    if (c.TakeBackRefused) {
      EXPECT_THAT(words, ::testing::Contains(::testing::AllOf(
                             ::testing::HasSubstr("could not be taken back"),
                             ::testing::HasSubstr("busy"))));
    }
  }
}

// The telephone interface's database unit holds a value the model cannot hold: the transfer to
// the unit, the copy and a reinstall are told by its name, as the unit dialog's read tells it,
// and none writes anything to the gateway, moves a unit or leaves a copy behind, in the model
// neither. A copy whose clone alone refuses (its source changed between) takes the clone back,
// once the link stands again where it was lost.
TEST_F(UnitsNode, AValueBeyondTheModelStopsATransferOrACopyByName) {
  ShowUnits();
  LoadPhysicalUnits();
  HoldOnBothSides(*Server, 1, "ClockGenEnable", "300");
  // The telephone interface was replaced: the new one answers at 255.
  TZarnUnit* fresh = Network->PhysicalUnits->FindByAddress(1);
  ASSERT_NE(fresh, nullptr);
  struct TCase {
    const char* Name;
    std::function<void()> Prepare;
    std::function<void()> Run;
    const char* Refused;  // the value told
    bool WritesNothing;
  };
  const char* const formatError = "Number format error";
  for (const TCase& c :
       {TCase{"unit to network", [] {}, [&] { ManagerOf(1)->TransferToNetwork(); }, "300", true},
        TCase{"copy", [] {}, [&] { ManagerOf(1)->CopyUnit(); }, "300", true},
        TCase{"copy, its clone's read alone refused and the link lost at its take-back",
              [&] {
                HoldOnBothSides(*Server, 1, "ClockGenEnable", "0");
                // The first read is the source's, the second the clone's.
                Server->Fault(
                    "error \"315-Burden=0\" \"408 Operation failed: Number format error in "
                    "parameter: ClockGenEnable\" \"315 UnitName=NEWUNIT\" for \"pp get\" skip 1 "
                    "times 1");
              },
              [&] {
                // The loss is the gateway watch's to tell.
                Form->WatchGateway(Ws->Communicator);
                SetModalAnswerer([](QDialog&) {});
                Server->Fault("disconnect for DBDelete times 1");
                const long deletes = Count(Received(), "DBDelete");
                ManagerOf(1)->CopyUnit();
                ASSERT_EQ(Count(Received(), "DBDelete"), deletes + 1);
                while (Ws->Communicator->IsConnected()) plat::ProcessMessages();
                ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
                RunHeldRepairs(Ws->Communicator);
              },
              formatError, false},
        TCase{"reinstall",
              [&] {
                HoldOnBothSides(*Server, 1, "ClockGenEnable", "300");
                fresh->SetNewAddress(255);
                fresh->LoadWith({"ReAddress"});
              },
              [&] {
                ManagerOf(1)->Reinstall();
                EXPECT_EQ(fresh->GetAddress(), 255);
              },
              "300", true}}) {
    SCOPED_TRACE(c.Name);
    c.Prepare();
    Shown.clear();
    Details.clear();
    const long held = GatewayUnits();
    const size_t mark = Received().size();
    EXPECT_NO_THROW(c.Run());
    // A take-back the lost link cut asks once, on the reconnect, before it deletes (Yes); what
    // it showed leaves the model once no work uses it.
    UntilPutOffCallsAreDue();
    const std::vector<int> shown = c.WritesNothing
                                       ? std::vector<int>{20042}
                                       : std::vector<int>{20042, HalfObjectsFoundMessage};
    EXPECT_EQ(Shown, shown);
    ASSERT_EQ(Details.size(), shown.size());
    ASSERT_EQ(Details[0].size(), 1u);
    const std::string told = std::string("ClockGenEnable read as \"") + c.Refused + "\"";
    EXPECT_EQ(Details[0][0].rfind(told, 0), 0u) << Details[0][0];
    const std::vector<std::string> lines = Received();
    const std::vector<std::string> sent(lines.begin() + static_cast<long>(mark), lines.end());
    if (c.WritesNothing) {
      EXPECT_EQ(qtest::GatewayWrites(sent), std::vector<std::string>());
    }
    EXPECT_EQ(GatewayUnits(), held);
    EXPECT_EQ(Network->Units->GetCount(), 4);
    EXPECT_EQ(Form->lsvMain->topLevelItemCount(), 4);
  }
}

TEST_F(UnitsNode, ReaddressMovesTheDatabaseUnitAndTheTickedCoupledUnit) {
  ShowUnits();
  LoadPhysicalUnits();
  std::vector<std::string> offered;
  std::string target = "30";
  SetModalAnswerer([&](QDialog& dialog) {
    auto& form = dynamic_cast<TfrmGetNewAddress&>(dialog);
    EXPECT_TRUE(form.chkEnableReaddressCoupledUnit->isEnabled());
    if (!form.ReaddressCoupledUnit()) form.chkEnableReaddressCoupledUnit->click();
    for (int i = 0; i < form.cmbAddress->count(); ++i)
      offered.push_back(form.cmbAddress->itemText(i).toStdString());
    form.cmbAddress->setCurrentIndex(form.cmbAddress->findText(QString::fromStdString(target)));
    form.actOK->trigger();
  });
  const size_t before = Received().size();
  ManagerOf(12)->Readdress();
  const std::vector<std::string> all = Received();
  const std::vector<std::string> sent(all.begin() + static_cast<long>(before), all.end());
  EXPECT_TRUE(Shown.empty());
  // Free on both sides: neither the database's nor the network's addresses.
  for (const char* taken : {"1", "2", "12", "14", "21"})
    EXPECT_EQ(std::count(offered.begin(), offered.end(), taken), 0) << taken;
  EXPECT_EQ(Network->Units->UnitAt(2)->GetAddress(), 30);
  EXPECT_EQ(Count(sent, "Address 30"), 1);
  EXPECT_EQ(Count(sent, " address 30"), 1);

  // A readdress the server refuses.
  Server->Fault(qtest::Answer("dbset", "400 Syntax Error: dbset"));
  target = "31";
  ManagerOf(30)->Readdress();
  EXPECT_EQ(Shown, std::vector<int>{3059});
  EXPECT_EQ(Network->Units->UnitAt(2)->GetAddress(), 30);
}

// F6, the shortcut of a row's Readdress, asks for the unit's new address while the list has the
// focus, as the item of the row's menu does.
TEST_F(UnitsNode, F6OnASelectedRowAsksForItsUnitsNewAddress) {
  Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  ShowUnits();
  QTreeWidgetItem* row = RowOf(12);
  ASSERT_NE(row, nullptr);
  Form->lsvMain->setCurrentItem(row);
  Form->lsvMain->setFocus();
  UntilPutOffCallsAreDue();
  int asked = 0;
  SetModalAnswerer([&](QDialog& dialog) {
    if (dynamic_cast<TfrmGetNewAddress*>(&dialog)) ++asked;
  });
  QTest::keyClick(Form->lsvMain, Qt::Key_F6);
  EXPECT_EQ(asked, 1);
}

TEST_F(UnitsNode, ADatabaseUnitOfAnotherCompatibleTypeIsConvertedBeforeItsEditorOpens) {
  auto* installation = dynamic_cast<TZarnInstallation*>(Ws->Installation);
  runtest::AddCatalogueType(installation->GetUnitCatalog(), "DIM4B", "DIM4.xml");
  LoadPhysicalUnits();
  Network->PhysicalUnits->FindByAddress(12)->SetUnitType("DIM4B");
  ShowUnits();
  TZarnUnit* old = Network->Units->FindByAddress(12);
  Form->lsvMain->setCurrentItem(RowOf(12));
  // A dimmer has no dialog in this program: the editor's place says so after the question.
  Answer = 2;
  ManagerOf(12)->OpenEditor();
  EXPECT_EQ(Shown, (std::vector<int>{45129, 2064}));
  EXPECT_EQ(Network->Units->FindByAddress(12), old);
  Answer = 1;
  Shown.clear();
  ManagerOf(12)->OpenEditor();
  EXPECT_EQ(Shown, (std::vector<int>{45129, 2064}));
  TZarnUnit* made = Network->Units->FindByAddress(12);
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made, old);
  EXPECT_EQ(made->GetUnitType(), "DIM4B");
  EXPECT_EQ(made->GetTagName(), "KITCHEN DIMMER");
  EXPECT_EQ(Form->lsvMain->topLevelItemCount(), 4);
  EXPECT_EQ(NodeManagerOf(Form->lsvMain->currentItem())->Object, made);

  // Another firmware of the same type asks 45130; a failed conversion shows 45131 and keeps
  // the unit and its row.
  Network->PhysicalUnits->FindByAddress(12)->SetFirmwareVersion("2.5");
  made->SetFirmwareVersion("2.1");
  Shown.clear();
  Server->Fault(qtest::Answer("pp load", "408 Operation failed: Read failed at address 12"));
  Form->lsvMain->setCurrentItem(RowOf(12));
  ManagerOf(12)->OpenEditor();
  EXPECT_EQ(Shown, (std::vector<int>{45130, 45131, 2064}));
  EXPECT_EQ(Network->Units->FindByAddress(12), made);
  EXPECT_EQ(NodeManagerOf(RowOf(12))->Object, made);
  EXPECT_EQ(Network->Units->GetCount(), 4);
}

// A dimmer's family has no unit dialog in this program: every place that offers Edit Unit
// says so once, with the installation tool's message, and opens nothing.
TEST_F(UnitsNode, EditUnitOfAFamilyWithoutADialogSaysSoWhereverItIsOffered) {
  ShowUnits();
  QTreeWidgetItem* row = RowOf(12);
  ASSERT_NE(row, nullptr);
  Form->lsvMain->setCurrentItem(row);
  TddPhysicalUnitsDisplay* panel = Units->Display();
  ASSERT_NE(panel, nullptr);
  const std::pair<const char*, std::function<void()>> places[] = {
      {"double click on the row", [&] { emit Form->lsvMain->itemDoubleClicked(row, 0); }},
      {"the row's popup", [&] { FindMenuItem(Form->PopupMenu1, "Edit Unit")->trigger(); }},
      {"the physical units' Edit Unit",
       [&] {
         QTreeWidget* list = panel->Display()->lsvUnits;
         for (int i = 0; i < list->topLevelItemCount(); ++i)
           list->topLevelItem(i)->setSelected(list->topLevelItem(i)->text(2) == "012 (0C)");
         panel->Display()->btnEditUnit->trigger();
       }},
  };
  for (const auto& [place, edit] : places) {
    SCOPED_TRACE(place);
    Shown.clear();
    edit();
    EXPECT_EQ(Shown, std::vector<int>{2064});
    EXPECT_TRUE(CurrentApplicationManager()->OpenDirectors.empty());
  }
}

// A computer interface added in the program opens its dialog on the demonstration gateway,
// which knows the parameters of the interface types that have one.
TEST_F(UnitsNode, AnInterfaceAddedInTheProgramOpensItsDialog) {
  ShowUnits();
  runtest::AddCatalogueType(InstallationOf(Network)->GetUnitCatalog(), "PC_SERIAL4",
                            "PC_SERIAL4.xml");
  TUnitType* type =
      FindUnitTypeByCode(InstallationOf(Network)->GetUnitCatalog()->Units, "PC_SERIAL4");
  ASSERT_NE(type, nullptr);
  SetModalAnswerer([&](QDialog& dialog) {
    if (auto* select = dynamic_cast<TfrmSelectUnitNew*>(&dialog)) {
      select->SelectedUnitType = type;
      select->accept();
    } else if (auto* identity = dynamic_cast<TfrmGetSerial*>(&dialog)) {
      identity->edtTag->setText("NEW INTERFACE");
      identity->accept();
    }
  });
  Form->Browser()->AddItem->trigger();
  SetModalAnswerer(nullptr);
  const QList<QTreeWidgetItem*> added = Form->lsvMain->selectedItems();
  ASSERT_EQ(added.size(), 1);
  emit Form->lsvMain->itemDoubleClicked(added.front(), 0);
  EXPECT_TRUE(Shown.empty());
  TApplicationManager* manager = CurrentApplicationManager();
  ASSERT_EQ(manager->OpenDirectors.size(), 1u);
  TDialogDirector* dialog = manager->OpenDirectors.front();
  EXPECT_EQ(dialog->ClassName(), "TddComputerInterfaceUnit");
  dialog->SetFinished(true);
  manager->DirectorFinished(dialog);
}

TEST_F(UnitsNode, AddGivesEachNewUnitASelectedRowAndOneAloneItsEditor) {
  ShowUnits();
  EXPECT_TRUE(Form->Browser()->AddItem->isEnabled());
  UnitNodeManagerFactory()->Register("DIM4", TCountingUnitNode::StaticClass());
  TobrinPreferences().AutoInvokeDatabaseUnitDialog->Value = true;
  TUnitType* type = FindUnitTypeByCode(InstallationOf(Network)->GetUnitCatalog()->Units, "DIM4");
  int wanted = 2;
  int named = 0;
  SetModalAnswerer([&](QDialog& dialog) {
    if (auto* select = dynamic_cast<TfrmSelectUnitNew*>(&dialog)) {
      select->SelectedUnitType = type;
      select->edtNumberToAdd->SetValue(wanted);
      select->accept();
    } else if (auto* identity = dynamic_cast<TfrmGetSerial*>(&dialog)) {
      identity->edtTag->setText(QString("ADDED%1").arg(++named));
      identity->accept();
    }
  });
  for (int round : {2, 1}) {
    wanted = round;
    TCountingUnitNode::Hooked = 0;
    Form->Browser()->AddItem->trigger();
    const QList<QTreeWidgetItem*> selected = Form->lsvMain->selectedItems();
    ASSERT_EQ(selected.size(), round);
    for (QTreeWidgetItem* row : selected)
      EXPECT_EQ(row->text(4).toStdString().substr(0, 5), "ADDED");
    EXPECT_EQ(TCountingUnitNode::Hooked, round == 1 ? 1 : 0);
  }
  EXPECT_EQ(Form->lsvMain->topLevelItemCount(), 7);

  // A wireless unit is refused on a wired network.
  runtest::AddCatalogueType(InstallationOf(Network)->GetUnitCatalog(), "WRC4", "WRC4.xml");
  type = FindUnitTypeByCode(InstallationOf(Network)->GetUnitCatalog()->Units, "WRC4");
  Units->Add();
  // The one dimmer added alone opened its editor, which says it has no dialog.
  EXPECT_EQ(Shown, (std::vector<int>{2064, 32087}));
  EXPECT_EQ(Form->lsvMain->topLevelItemCount(), 7);
  TobrinPreferences().AutoInvokeDatabaseUnitDialog->Value = false;
}

// After another program deleted the database unit at 12, this program's readdress, delete or
// transfer of it finds it gone at the read of its address, before anything is asked or saved,
// and is told so once: the unit leaves the model and the list, which then hold the gateway's
// units, and no project save follows; its unit on the bus stays where it is.
TEST_F(UnitsNode, AUnitAnotherProgramDeletedLeavesWhenReaddressedOrDeletedHere) {
  struct TRoad {
    const char* Name;
    std::function<void()> Run;
    std::vector<int> Told;
    const char* Words;
    // The readdress asked to move the unit on the bus with it.
    bool Coupled = false;
  };
  const std::vector<TRoad> roads = {
      {"readdress", [&] { ManagerOf(12)->Readdress(); }, {ObjectGoneAtReadMessage},
       "The unit was deleted on the gateway, by another program: nothing could be read from it"},
      {"readdress with its bus unit", [&] { ManagerOf(12)->Readdress(); },
       {ObjectGoneAtReadMessage},
       "The unit was deleted on the gateway, by another program: nothing could be read from it",
       true},
      {"delete", [&] { ManagerOf(12)->Delete(); }, {ObjectGoneAtReadMessage},
       "The unit was deleted on the gateway, by another program: nothing could be read from it"},
      // Nothing was asked to change, and nothing reached the unit on the bus.
      {"transfer to the network", [&] { ManagerOf(12)->TransferToNetwork(); },
       {ObjectGoneAtReadMessage},
       "The unit was deleted on the gateway, by another program: nothing could be read from it"},
  };
  bool first = true;
  for (const TRoad& road : roads) {
    SCOPED_TRACE(road.Name);
    StartRow(first);
    SetModalAnswerer([&road](QDialog& dialog) {
      if (auto* form = dynamic_cast<TfrmGetNewAddress*>(&dialog)) {
        if (road.Coupled) {
          ASSERT_TRUE(form->chkEnableReaddressCoupledUnit->isEnabled());
          form->chkEnableReaddressCoupledUnit->setChecked(true);
        }
        form->cmbAddress->setCurrentIndex(form->cmbAddress->findText("30"));
        form->actOK->trigger();
      }
    });
    ShowUnits();
    ASSERT_NE(RowOf(12), nullptr);
    // The model's bus unit keeps what the unit holds: the database unit's name never reached it.
    TZarnUnit* bus = Network->PhysicalUnits->FindByAddress(12);
    ASSERT_NE(bus, nullptr);
    const std::string busName = bus->GetUnitName();
    Network->Units->FindByAddress(12)->SetUnitName("NOTSENT");
    DeleteOnTheGateway(Network->Units->FindByAddress(12)->GetOIDText());
    const size_t mark = Received().size();
    ExpectTold(road.Run, road.Told, road.Words);
    const std::vector<std::string> all = Received();
    EXPECT_EQ(Count({all.begin() + static_cast<long>(mark), all.end()}, "project save"), 0);
    const auto [model, gateway] = DatabaseUnitAddresses(Network);
    EXPECT_EQ(model, gateway);
    EXPECT_EQ(RowOf(12), nullptr);
    EXPECT_EQ(RowOf(30), nullptr);
    ASSERT_NE(Network->PhysicalUnits->FindByAddress(12), nullptr);
    EXPECT_EQ(Network->PhysicalUnits->FindByAddress(12)->GetUnitName(), busName);
    std::lock_guard lock(Server->Sim().State().Mutex);
    sim::Project* demo = Server->Sim().State().Db.FindProject("DEMO");
    EXPECT_NE(demo->FindLiveUnit(254, 12), nullptr);
    EXPECT_EQ(demo->FindLiveUnit(254, 30), nullptr);
  }
}

}  // namespace
