// The physical-units panel in the units node of the demonstration project's running network
// 254, against the simulator: the panel and its rows, the coupling with the database list,
// the scan with its duplicate check and cancel, and the companions of the scan.
#include <gmock/gmock.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolBar>
#include <QTreeWidget>
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "TobrinFixtures.h"
#include "UnitDialogSupport.h"
#include "UnitRunSupport.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnNetworkQaldoAgent.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/entity/TobrinPreferences.h"
#include "installation/gui/CurrentApplicationManager.h"
#include "installation/gui/Kel_TddPhysicalUnitsDisplay.h"
#include "installation/gui/Kel_TddZarnUnit.h"
#include "installation/gui/Kel_TfrmAddNetwork.h"
#include "installation/gui/Kel_TfrmUnitIdentification.h"
#include "installation/gui/Kel_TfrmUnravel.h"
#include "installation/gui/TBrowserContext.h"
#include "installation/gui/TfrmGetNewAddress.h"
#include "installation/gui/TfrmSerialReaddress.h"
#include "installation/gui/TnmNetwork.h"
#include "installation/gui/TnmUnits.h"
#include "installation/gui/TPhysicalUnitsCommands.h"
#include "installation/gui/TnmZarnUnit.h"
#include "installation/gui/TobrinStartup.h"
#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_Preferences.h"
#include "kel_common/Kel_ScopeEnd.h"
#include "kel_common/Kel_Strings.h"
#include "keshgui/ModalSeam.h"
#include "keshgui/QtMessagePump.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "qaldo/TqdCommandProcessor.h"
#include "shell/Kel_TApplicationManager.h"
#include "shell/Kel_TfrmDelay.h"
#include "sim/Database.h"
#include "sim/Faults.h"
#include "sim/Server.h"
#include "support/QaldoTestSupport.h"
#include "support/ReplyClock.h"

namespace {

class PhysicalUnitsPanel : public DemoBrowser {
 protected:
  void SetUp() override {
    DemoBrowser::SetUp();
    if (HasFatalFailure()) return;
    Network = Node->Network();
    Units = UnitsNodeOfNetwork();
    ASSERT_NE(Units, nullptr);
    Form->TreeView1->setCurrentItem(Units->TreeNode);
    Panel = Units->Display();
    ASSERT_NE(Panel, nullptr);
    List = Panel->Display()->lsvUnits;
    // Every modal form is recorded and closed at once.
    SetModalAnswerer(
        [this](QDialog& dialog) { Dialogs.push_back(dialog.objectName().toStdString()); });
    Shown.clear();
  }
  void TearDown() override {
    SetLegacy(true);
    SetModalAnswerer(nullptr);
    DemoBrowser::TearDown();
  }
  void SetLegacy(bool on) { TobrinPreferences().LegacyDuplicateUnitsDetection->Value = on; }
  std::string Heading() { return Panel->Display()->lblHeading->text().toStdString(); }
  std::vector<std::string> Addresses() {
    std::vector<std::string> texts;
    for (int i = 0; i < List->topLevelItemCount(); ++i)
      texts.push_back(List->topLevelItem(i)->text(2).toStdString());
    return texts;
  }
  TZarnUnit* PanelUnit(int32_t address) { return Network->PhysicalUnits->FindByAddress(address); }
  // The database's kitchen dimmer at 12 is found at 21, its serial number says: its readdress
  // to 12 moves the unit found there aside first.
  void DimmerFoundAt21() { FoundAt21As(Network->Units->FindByAddress(12)); }
  // The unit found at 21, on the bus as in the panel, carries the unit's type and serial number.
  void FoundAt21As(TZarnUnit* unit) {
    PanelUnit(21)->SetUnitType(unit->GetUnitType());
    PanelUnit(21)->SetSerialNumber(unit->GetSerialNumber());
    std::lock_guard lock(Server->Sim().State().Mutex);
    sim::LiveUnit* live = Server->Sim().State().Db.FindProject("DEMO")->LiveNet(254).FindUnit(21);
    live->Type = unit->GetUnitType();
    live->Serial = unit->GetSerialNumber();
  }
  QTreeWidgetItem* PanelRow(int32_t address) {
    TZarnUnit* unit = PanelUnit(address);
    for (int i = 0; i < List->topLevelItemCount(); ++i)
      if (List->topLevelItem(i)->data(0, Qt::UserRole).value<quintptr>() ==
          reinterpret_cast<quintptr>(unit))
        return List->topLevelItem(i);
    return nullptr;
  }
  // Readdresses the panel's unit at 21 to 30, as the installer does through the panel.
  void Readdress21To30() {
    SetModalAnswerer([](QDialog& dialog) {
      auto& form = dynamic_cast<TfrmGetNewAddress&>(dialog);
      form.cmbAddress->setCurrentIndex(form.cmbAddress->findText("30"));
      form.actOK->trigger();
    });
    List->setCurrentItem(PanelRow(21));
    Panel->Commands.SetAddress();
  }
  int PartNameColumn() {
    int column = 0;
    while (column < List->columnCount() && List->headerItem()->text(column) != "Part Name")
      ++column;
    return column;
  }
  QTreeWidgetItem* DatabaseRow(int32_t address) {
    for (int i = 0; i < Form->lsvMain->topLevelItemCount(); ++i) {
      auto* unit = dynamic_cast<TZarnUnit*>(NodeManagerOf(Form->lsvMain->topLevelItem(i))->Object);
      if (unit && unit->GetAddress() == address) return Form->lsvMain->topLevelItem(i);
    }
    return nullptr;
  }

  // The addresses the unravel form offers are added to rows each time it opens.
  void RecordUnravelRows(std::vector<std::string>& rows) {
    SetModalAnswerer([&rows](QDialog& dialog) {
      auto& form = dynamic_cast<TfrmUnravel&>(dialog);
      for (int i = 0; i < form.lsvUnits->topLevelItemCount(); ++i)
        rows.push_back(form.lsvUnits->topLevelItem(i)->text(0).toStdString());
    });
  }

  // Finds the units afresh; every numbered message shown is recorded, and the details of each
  // read error returned.
  std::vector<std::vector<std::string>> FindUnitsTellingRefusals(
      const std::function<void()>& find) {
    Shown.clear();
    Details.clear();
    Network->PhysicalUnits->Clear();
    find();
    std::vector<std::vector<std::string>> told;
    for (size_t i = 0; i < Shown.size(); ++i)
      if (Shown[i] == 20042) told.push_back(Details[i]);
    return told;
  }

  // The address the gateway's database holds the object of the OID at.
  std::string GatewayAddress(const std::string& oid) {
    std::lock_guard lock(Server->Sim().State().Mutex);
    const sim::DbObject* unit = Server->Sim().State().Db.FindOid(oid);
    const std::string* address = unit ? unit->Value("Address") : nullptr;
    return address ? *address : "none";
  }

  TZarnNetwork* Network = nullptr;
  TnmUnits* Units = nullptr;
  TddPhysicalUnitsDisplay* Panel = nullptr;
  QTreeWidget* List = nullptr;
  std::vector<std::string> Dialogs;
};

TEST_F(PhysicalUnitsPanel, ShowsTheCachedUnitsWithItsColumnsAndToolbarStates) {
  EXPECT_FALSE(Form->pnlSecondPanel->isHidden());
  EXPECT_EQ(Heading(), "Units on Network (5)");
  EXPECT_EQ(List->columnCount(), 21);
  EXPECT_EQ(List->headerItem()->text(20).toStdString(), "Network Specific");
  EXPECT_EQ(List->columnWidth(6), 105);
  TfrmPhysicalUnitsDisplay* form = Panel->Display();
  auto states = [&] {
    std::string text;
    for (QAction* item : form->tbMain->actions())
      if (!item->isSeparator())
        text += std::string(item->isVisible() ? "" : "-") + (item->isEnabled() ? "+" : "") + " ";
    return text;
  };
  // "-" hidden, "+" enabled: Scan, Scan New, Ping on; Identify hidden; Update only with a
  // wireless unit; the unit commands off; Match and Edit on; Voltages hidden; Unravel off;
  // Snapshot hidden. A selected unit that cannot start a network leaves Make Network off.
  EXPECT_EQ(states(), "+ + + - -   + + -      - ");
  EXPECT_EQ(form->btnReaddress->text().toStdString(), "Readdress");
  PanelRow(21)->setSelected(true);
  EXPECT_EQ(states(), "+ + + - - + + + + - + + + +  - ");
  EXPECT_TRUE(form->btnUnravel->isEnabled());  // the legacy check is on
}

TEST_F(PhysicalUnitsPanel, ScanListsTheUnitsOnTheBusAndSavesTheProjectOnce) {
  AddLiveUnit(5, "55.5");
  const size_t before = Server->ReceivedLines().size();
  Panel->ScanNetwork();
  EXPECT_TRUE(Shown.empty());
  EXPECT_EQ(Heading(), "Units on Network (6)");
  EXPECT_EQ(Addresses(), (std::vector<std::string>{"001 (01)", "002 (02)", "005 (05)", "012 (0C)",
                                                   "014 (0E)", "021 (15)"}));
  std::vector<std::string> sent = Server->ReceivedLines();
  sent.erase(sent.begin(), sent.begin() + static_cast<long>(before));
  auto count = [&](const std::string& text) {
    return std::count_if(sent.begin(), sent.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos;
    });
  };
  EXPECT_EQ(count("project save DEMO"), 1);
  EXPECT_EQ(count("check_unravel"), 1);
  EXPECT_GT(count("Partname"), 0);
  EXPECT_TRUE(Form->isEnabled());
  EXPECT_TRUE(Panel->Display()->tbMain->isEnabled());
  QDir().mkpath(SCREENSHOT_DIR);
  Form->resize(1200, 800);
  Form->show();
  BrowserShowNode(Form->Browser(), Units->TreeNode);
  Form->grab().save(QString(SCREENSHOT_DIR) + "/physical-units-panel.png");
}

// The panel is a part of the browser's window, not a dialog of its own: Escape in it closes
// nothing.
TEST_F(PhysicalUnitsPanel, EscapeInThePanelLeavesItInTheWindow) {
  Form->show();
  for (QWidget* field : {static_cast<QWidget*>(List), static_cast<QWidget*>(Panel->Display())}) {
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(Panel->Display()->isVisible()) << field->objectName().toStdString();
    EXPECT_TRUE(Form->isVisible());
  }
}

TEST_F(PhysicalUnitsPanel, EscapeAfterTheFirstUnitKeepsItAndStopsTheScan) {
  QObject::connect(List->model(), &QAbstractItemModel::rowsInserted, [&] {
    if (TApplicationManager* manager = CurrentApplicationManager(); manager && manager->WaitForm)
      manager->WaitForm->Cancelled = true;
  });
  const size_t before = Server->ReceivedLines().size();
  Panel->ScanNetwork();
  EXPECT_EQ(List->topLevelItemCount(), 1);
  EXPECT_EQ(Network->PhysicalUnits->GetCount(), 1);
  EXPECT_EQ(Heading(), "Units on Network (1)");
  std::vector<std::string> after = Server->ReceivedLines();
  after.erase(after.begin(), after.begin() + static_cast<long>(before));
  auto stop = std::find_if(after.begin(), after.end(), [](const std::string& line) {
    return line.rfind("STOP ", 0) == 0 &&
           line.find("# User cancelled Network Scan") != std::string::npos;
  });
  EXPECT_NE(stop, after.end());
  EXPECT_EQ(std::count_if(
                after.begin(), after.end(),
                [](const std::string& line) { return line.find("Partname") != std::string::npos; }),
            0);
  EXPECT_TRUE(Form->isEnabled());
}

TEST_F(PhysicalUnitsPanel, AScanWhileAnotherRunsSaysSoAndReadsNothing) {
  Server->Fault(qtest::Answer("NET SYNC", "120 Sync already in progress"));
  const size_t before = Server->ReceivedLines().size();
  Panel->ScanNetwork();
  EXPECT_EQ(Shown, std::vector<int>{22920});
  std::vector<std::string> after = Server->ReceivedLines();
  after.erase(after.begin(), after.begin() + static_cast<long>(before));
  EXPECT_EQ(std::count_if(
                after.begin(), after.end(),
                [](const std::string& line) { return line.find("Partname") != std::string::npos; }),
            0);
  EXPECT_TRUE(Form->isEnabled());
  EXPECT_TRUE(Panel->Display()->tbMain->isEnabled());
}

// A refusal at a road's gateway command is told in that road's own numbered message, the
// gateway's words under its own lines: never in the general error box, never as silence; and
// the model shows what the gateway holds after it. (The opens come last: each closes the
// network first, which empties the panel.)
TEST_F(PhysicalUnitsPanel, ARefusalIsToldInTheRoadsOwnMessageInTheGatewaysWords) {
  struct TCase {
    const char* Name;
    std::string Fault;
    std::function<void()> Run;
    int Message;
    std::string Words;
    std::function<void()> Then = [] {};
    // The questions the road asks before it tells its message.
    std::vector<int> Asked = {};
  };
  std::string twinSerial;
  // The database rows' match column of the unit at 14 as the failure is told.
  std::string matchWhenTold;
  // Another program readdresses a unit on the bus, unseen by this one.
  auto movedElsewhere = [this](long from, long to) {
    std::lock_guard lock(Server->Sim().State().Mutex);
    sim::LiveUnit* unit = Server->Sim().State().Db.FindProject("DEMO")->LiveNet(254).FindUnit(from);
    unit->Address = to;
    if (sim::Param* held = sim::FindParam(unit->Params, "UnitAddress"))
      held->Value = std::to_string(to);
  };
  auto reopen = [this] {
    Node->CloseNetwork();
    Node->OpenNetwork();
  };
  auto readdress21To30 = [this] { Readdress21To30(); };
  TZarnNetwork* upstream = Project->Networks->FindByNumber(253);
  ASSERT_NE(upstream, nullptr);
  const std::vector<std::string> scanned = {"001 (01)", "002 (02)", "012 (0C)", "014 (0E)",
                                            "021 (15)"};
  const std::vector<TCase> cases = {
      {"a unit's new address", qtest::Answer("set", "408 Operation failed: Busy"), readdress21To30,
       3059, "The gateway refused: Busy.", [&] { EXPECT_EQ(Addresses(), scanned); }},
      // The gateway's refusal names the unit the panel did not know: the panel reads it.
      {"a unit's new address another program took", "",
       [&] {
         movedElsewhere(14, 30);
         readdress21To30();
       },
       3059, "The gateway refused: Address 30 in use.",
       [this] {
         EXPECT_EQ(Addresses(), (std::vector<std::string>{"001 (01)", "002 (02)", "012 (0C)",
                                                          "021 (15)", "030 (1E)"}));
       }},
      // "Set Address to DB": the unit's database twin (by its serial number) stands at 12, where
      // the panel shows a unit; the address it is moved aside to another program took.
      {"a unit moved aside to an address another program took",
       "",
       [&] {
         movedElsewhere(30, 3);
         twinSerial = Network->Units->FindByAddress(12)->GetSerialNumber();
         Network->Units->FindByAddress(12)->SetSerialNumber(PanelUnit(21)->GetSerialNumber());
         List->setCurrentItem(PanelRow(21));
         Panel->Commands.SetAddressToDatabase();
       },
       3069,
       "The gateway refused: Address 3 in use.",
       [&] {
         Network->Units->FindByAddress(12)->SetSerialNumber(twinSerial);
         EXPECT_EQ(Addresses(), (std::vector<std::string>{"001 (01)", "002 (02)", "003 (03)",
                                                          "012 (0C)", "021 (15)"}));
       },
       {3055}},
      // The database unit's node readdresses the unit on the bus with it.
      {"the coupled unit's new address another program took", "",
       [&] {
         movedElsewhere(3, 50);
         SetModalAnswerer([](QDialog& dialog) {
           auto& form = dynamic_cast<TfrmGetNewAddress&>(dialog);
           if (!form.ReaddressCoupledUnit()) form.chkEnableReaddressCoupledUnit->click();
           form.cmbAddress->setCurrentIndex(form.cmbAddress->findText("50"));
           form.actOK->trigger();
         });
         auto* node = dynamic_cast<TnmZarnUnit*>(NodeManagerOf(DatabaseRow(12)));
         ASSERT_NE(node, nullptr);
         node->Readdress();
       },
       3059, "The gateway refused: Address 50 in use.",
       [this] {
         EXPECT_EQ(Addresses(), (std::vector<std::string>{"001 (01)", "002 (02)", "012 (0C)",
                                                          "021 (15)", "050 (32)"}));
       }},
      // The database unit's node takes the unit the panel shows at 255 for it; another program
      // has moved that unit to the database unit's address first. The database rows' match
      // column reads the units read back by the time the failure is told, the list behind the
      // box (a redraw put off until the box is answered comes too late).
      {"the replacement unit another program moved to its address first", "",
       [&] {
         TZarnUnit* keys = PanelUnit(50);
         ASSERT_NE(keys, nullptr);
         keys->SetNewAddress(255);
         keys->LoadWith({"ReAddress"});
         movedElsewhere(255, 14);
         auto* node = dynamic_cast<TnmZarnUnit*>(NodeManagerOf(DatabaseRow(14)));
         ASSERT_NE(node, nullptr);
         DialogHook.emplace([&](const TErrorDialogRequest& request) {
           Shown.push_back(request.Error->Number);
           ShownTexts.push_back(request.MessageText);
           Details.push_back(request.Details);
           matchWhenTold = DatabaseRow(14)->text(6).toStdString();
           return TErrorDialogAnswer{Answer, false};
         });
         node->Reinstall();
       },
       // The read of the bus right before the readdress finds it gone: nothing is sent.
       45123, "Not sent: the gateway holds no unit at address 255: another program may have moved it.",
       [&] {
         EXPECT_EQ(Addresses(), (std::vector<std::string>{"001 (01)", "002 (02)", "012 (0C)",
                                                          "014 (0E)", "021 (15)"}));
         EXPECT_EQ(matchWhenTold, "Yes");
       }},
      {"the scan's flush", qtest::Answer("net flush", "408 Operation failed: Busy"),
       [this] { Panel->ScanNetwork(); }, 52123, "The gateway refused: Busy."},
      {"the network's open", qtest::Answer("net open", "503 Gateway overloaded"), reopen, 3051,
       "The gateway refused: Gateway overloaded.",
       [this] { EXPECT_EQ(Network->GetInterfaceState(), "closed"); }},
      // The open stood: only the read after it failed.
      {"the network's status read after its open",
       qtest::Answer("get //DEMO/" + Network->GetObjectPath() + " InterfaceState",
                     "408 Operation failed: Busy"),
       reopen, StatusNotReadMessage, "The gateway refused: Busy.",
       [this] {
         EXPECT_EQ(Network->GetInterfaceState(), "running");
         EXPECT_EQ(Node->TreeNode->text(0).toStdString(), "Network (254) - Ground Floor (running)");
       }},
      // Network 254 reached through a bridge on 253: the open of 253 stood, and 254 is opened
      // after it. (Its first status read comes before its open.)
      {"the status read after the open of the network it is reached through",
       qtest::Answer("get //DEMO/" + upstream->GetObjectPath() + " InterfaceState",
                     "408 Operation failed: Busy") +
           " skip 1",
       [&] {
         Network->GetInterface()->InterfaceType->SetAsString("Bridge");
         Network->GetInterface()->InterfaceAddress->SetAsString("253/1");
         reopen();
       },
       StatusNotReadMessage, "The gateway refused: Busy.",
       [&] {
         EXPECT_EQ(ShownTexts.back(),
                   "The status of network First Floor (253) could not be read; it is shown as last "
                   "known: running.");
         EXPECT_EQ(upstream->GetInterfaceState(), "running");
         EXPECT_EQ(Network->GetInterfaceState(), "running");
         std::vector<std::string> captions;
         for (int i = 0; i < Form->TreeView1->topLevelItemCount(); ++i)
           captions.push_back(Form->TreeView1->topLevelItem(i)->text(0).toStdString());
         EXPECT_NE(
             std::find(captions.begin(), captions.end(), "Network (253) - First Floor (running)"),
             captions.end())
             << ::testing::PrintToString(captions);
       }},
  };
  Panel->ScanNetwork();
  for (const TCase& row : cases) {
    SCOPED_TRACE(row.Name);
    Shown.clear();
    Details.clear();
    if (!row.Fault.empty()) Server->Fault(row.Fault);
    EXPECT_NO_THROW(row.Run());
    std::vector<int> told = row.Asked;
    told.push_back(row.Message);
    ASSERT_EQ(Shown, told);
    ASSERT_FALSE(Details.back().empty());
    EXPECT_EQ(Details.back().back(), row.Words);
    row.Then();
  }
}

// Only the gateway's answer about a network changes its state in the model. On every road that
// reads the status of running network 254, a read the gateway refused, left unanswered or
// answered with no value leaves it running, its units shown, and is told once in its own
// message with the gateway's words; the road goes on.
TEST_F(PhysicalUnitsPanel, AStatusReadThatFailsLeavesTheNetworkRunningAndIsToldAsItself) {
  struct TRoad {
    const char* Name;
    std::function<void()> Run;
    // The road's status reads that go before the one that fails.
    int Skip = 0;
  };
  const TRoad roads[] = {
      {"the scan's read before it", [this] { Panel->ScanNetwork(); }},
      {"the scan's read after it", [this] { Panel->ScanNetwork(); }, 1},
      {"a unit's read",
       [this] {
         ASSERT_NE(PanelUnit(14), nullptr);
         PanelUnit(14)->LoadWith({"ProgrammingParameters"});
         PanelUnit(14)->LoadWith({"ProgrammingUnlock"});
       }},
      // The unit is read before it is saved: the save's read comes second.
      {"a unit's save",
       [this] {
         ASSERT_NE(PanelUnit(14), nullptr);
         PanelUnit(14)->LoadWith({"ProgrammingParameters"});
         PanelUnit(14)->SaveWith({"ProgrammingParameters", "Unit", "ChangesOnly"});
         PanelUnit(14)->LoadWith({"ProgrammingUnlock"});
       },
       1},
      {"the network-only scan's read after its open",
       [this] {
         SetNetworkOnlyMode(true);
         TScopeEnd back([] { SetNetworkOnlyMode(false); });
         Panel->ScanNetwork();
       },
       1},
      {"the open's read after it",
       [this] {
         Node->CloseNetwork();
         Node->OpenNetwork();
       }},
  };
  const std::string read = "get //DEMO/" + Network->GetObjectPath() + " InterfaceState";
  const struct {
    const char* Name;
    std::string Fault;
    std::string Words;
  } answers[] = {
      {"refused", qtest::Answer(read, "408 Operation failed: Busy"), "The gateway refused: Busy."},
      {"silent", "silence for \"" + read + "\" times 1",
       "The gateway did not answer within 2 seconds."},
      {"without a value", qtest::Answer(read, "300 OK"),
       "The gateway refused: Unknown Response Received \"300 OK\"."},
  };
  for (const TRoad& road : roads)
    for (const auto& answer : answers) {
      SCOPED_TRACE(std::string(road.Name) + ", " + answer.Name);
      // The gateway answers first: a failure after it is told again.
      Network->LoadWith({"LoadStatus"});
      ASSERT_EQ(Network->GetInterfaceState(), "running");
      Shown.clear();
      ShownTexts.clear();
      Details.clear();
      Server->Fault(answer.Fault + " skip " + std::to_string(road.Skip));
      {
        ztest::TReplyClock clock(Server->Sim());
        plat::TScopedClock scope(clock);
        if (std::string(answer.Name) == "silent") clock.JumpOnceFaultsTaken();
        EXPECT_NO_THROW(road.Run());
      }
      EXPECT_EQ(Server->Sim().State().Faults.Armed(), 0u) << "the read was never met";
      Server->Sim().State().Faults.Clear();
      EXPECT_EQ(Network->GetInterfaceState(), "running");
      EXPECT_EQ(Node->TreeNode->text(0).toStdString(), "Network (254) - Ground Floor (running)");
      BrowserShowNode(Form->Browser(), Units->TreeNode);
      EXPECT_FALSE(Form->pnlSecondPanel->isHidden());
      EXPECT_EQ(Shown, std::vector<int>{StatusNotReadMessage});
      EXPECT_EQ(ShownTexts, std::vector<std::string>{
                                "The status of network Ground Floor (254) could not be read; it "
                                "is shown as last known: running."});
      EXPECT_EQ(Details.empty() ? std::vector<std::string>{} : Details.back(),
                (std::vector<std::string>{answer.Words}));
      // A network the model closed is opened again for the next road.
      if (Network->GetInterfaceState() != "running") Node->OpenNetwork();
    }
}

// A refusal that lasts meets every status read of one action (the scan reads before and after
// itself, a run for every unit): the installer is told it once, and the next action again once
// the gateway has answered between them.
TEST_F(PhysicalUnitsPanel, AStatusReadRefusedAgainInOneActionIsToldOnce) {
  const std::string read = "get //DEMO/" + Network->GetObjectPath() + " InterfaceState";
  for (int action = 0; action < 2; ++action) {
    SCOPED_TRACE(action);
    if (action > 0) Network->LoadWith({"LoadStatus"});
    Shown.clear();
    Server->Fault("error \"408 Operation failed: Busy\" for \"" + read + "\" times 2");
    RunAsProgramStep([this] { Panel->ScanNetwork(); });
    EXPECT_EQ(Server->Sim().State().Faults.Armed(), 0u) << "a read was never met";
    Server->Sim().State().Faults.Clear();
    EXPECT_EQ(Shown, std::vector<int>{StatusNotReadMessage});
    EXPECT_EQ(Network->GetInterfaceState(), "running");
  }
}

// Steps no action of the installer started (the reads put off after the gateway is found again)
// share no action: a refusal one of them meets after the gateway answered is told, however long
// after the last refusal told.
TEST_F(PhysicalUnitsPanel, AStatusReadRefusedInAStepNoActionStartedIsToldAgainAfterAnAnswer) {
  const std::string read = "get //DEMO/" + Network->GetObjectPath() + " InterfaceState";
  for (int step = 0; step < 2; ++step) {
    SCOPED_TRACE(step);
    if (step > 0) Network->LoadWith({"LoadStatus"});
    Shown.clear();
    Server->Fault("error \"408 Operation failed: Busy\" for \"" + read + "\" times 1");
    bool over = false;
    AfterWork(List, [&] {
      Network->LoadWith({"LoadStatus"});
      over = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return over; }));
    EXPECT_EQ(Server->Sim().State().Faults.Armed(), 0u) << "the read was never met";
    EXPECT_EQ(Shown, std::vector<int>{StatusNotReadMessage});
  }
}

// A gateway that leaves the road's command unanswered says nothing after it either: each
// command that follows meets silence too. The clock jumps past each time-out as it is met, so
// that every time-out the installer waited is a STOP line in the gateway's log.
class TSilentFromClock : public ztest::TReplyClock {
 public:
  explicit TSilentFromClock(sim::Server& server) : TReplyClock(server), Sim(server) {
    JumpOnceFaultsTaken();
  }
  uint32_t TickCount() override {
    const uint32_t now = TReplyClock::TickCount();
    if (Sim.State().Faults.Armed() == 0 && !Silent.exchange(true)) {
      std::string error;
      for (int i = 0; i < 3; ++i)
        Sim.State().Faults.Add(*sim::ParseFault("silence times 1", error));
    }
    return now;
  }

 private:
  sim::Server& Sim;
  std::atomic<bool> Silent{false};
};

class SilentGatewayRoads : public PhysicalUnitsPanel,
                           public ::testing::WithParamInterface<std::string> {
 protected:
  struct TRoad {
    std::function<void()> Prepare;
    // The road's command the gateway leaves unanswered, and the fault that silences it.
    std::string Command;
    std::string Fault;
    std::function<void()> Run;
    std::vector<int> Told;
    // The gateway's words under the last message.
    std::string Words;
    std::function<void()> Then = [] {};
  };
  std::map<std::string, TRoad> Roads() {
    const std::string notRead =
        "The gateway did not answer within 8 seconds. The units on the bus were not read back: "
        "scan the network to see what the gateway holds.";
    auto once = [](const std::string& command) {
      return "silence for \"" + command + "\" times 1";
    };
    // The unit on the bus and the database's unit of its type share a serial number at two
    // addresses: the bus's unit is readdressed to its twin's, whose address the unit at 14 holds.
    auto keysAt25 = [this] {
      AddLiveUnit(25, Network->Units->FindByAddress(14)->GetSerialNumber());
      Panel->ScanNetwork();
    };
    auto unitNode = [this](int32_t address) {
      return dynamic_cast<TnmZarnUnit*>(NodeManagerOf(DatabaseRow(address)));
    };
    TZarnNetwork* upstream = Project->Networks->FindByNumber(253);
    const std::string upstreamStatus =
        "get //DEMO/" + (upstream ? upstream->GetObjectPath() : std::string()) + " InterfaceState";
    // Network 254 is reached through a bridge on 253, which is not open.
    auto bridged = [this] {
      Network->GetInterface()->InterfaceType->SetAsString("Bridge");
      Network->GetInterface()->InterfaceAddress->SetAsString("253/1");
      Node->CloseNetwork();
    };
    // 253 stays as its open left it; 254 is not opened.
    auto upstreamThen = [this, upstream](const char* state) {
      return [this, upstream, state] {
        EXPECT_EQ(upstream->GetInterfaceState(), state);
        EXPECT_EQ(Network->GetInterfaceState(), "closed");
      };
    };
    const std::string silentStatusRead = "The gateway did not answer within 2 seconds.";
    // The installer presses Readdress in the form, then closes it; every row's status is kept.
    auto matchSerials = [this] {
      SetModalAnswerer([this](QDialog& dialog) {
        auto& form = dynamic_cast<TfrmSerialReaddress&>(dialog);
        QTest::mouseClick(form.btnReaddress, Qt::LeftButton);
        for (int i = 0; i < form.RowCount(); ++i)
          RowStatuses.push_back(form.RowStatus(form.Row(i)));
        form.btnClose->click();
      });
      Panel->Commands.MatchSerials();
    };
    const std::string failed = "<FONT color =\"clRed\">Failed</FONT>";
    const std::string silence = ": The gateway did not answer within 8 seconds.";
    return {
        {"panel_readdress",
         {nullptr,
          "set 254/p/21 address 30",
          once("set 254/p/21 address 30"),
          [this] { Readdress21To30(); },
          {3059},
          notRead}},
        // "Set Address to DB": the twin (by serial) stands at 12, where the bus holds a unit.
        {"move_aside",
         {[this] {
            Network->Units->FindByAddress(12)->SetSerialNumber(PanelUnit(21)->GetSerialNumber());
            List->setCurrentItem(PanelRow(21));
          },
          "set 254/p/12 address",
          once("set 254/p/12 address"),
          [this] { Panel->Commands.SetAddressToDatabase(); },
          {3055, 3069},
          notRead}},
        // The installer presses Readdress in the form, then closes it; its row tells the
        // silence.
        {"match_serials",
         {keysAt25,
          "set 254/p/14 address",
          once("set 254/p/14 address"),
          matchSerials,
          {3760, 3059},
          notRead,
          [this, failed, silence] {
            EXPECT_EQ(RowStatuses, std::vector<std::string>{failed + silence});
          }}},
        // Two rows: the dimmer found at 21 goes to its twin's 12, the keys at 25 to 14. The
        // silent move-aside of the unit at 12 may have moved it anywhere: the keys' row sends
        // nothing, and says so.
        {"match_serials_after_a_silent_row",
         {[this, keysAt25] {
            keysAt25();
            DimmerFoundAt21();
          },
          "set 254/p/12 address",
          once("set 254/p/12 address"),
          matchSerials,
          {3760, 3059},
          notRead,
          [this, failed, silence] {
            EXPECT_EQ(RowStatuses,
                      (std::vector<std::string>{
                          failed + silence,
                          failed + ": Not sent: the gateway left an earlier readdress "
                                   "unanswered, so the units on the bus are not known. Scan the "
                                   "network to read them, then readdress again."}));
          }}},
        // The first row refused (another program's unit took 3 unseen), the second met by
        // silence: the closing message names both.
        {"match_serials_refused_then_silent",
         {[this, keysAt25] {
            keysAt25();
            DimmerFoundAt21();
            std::lock_guard lock(Server->Sim().State().Mutex);
            Server->Sim().State().Db.FindProject("DEMO")->LiveNet(254).FindUnit(2)->Address = 3;
          },
          "set 254/p/14 address",
          once("set 254/p/14 address"),
          matchSerials,
          {3760, 3059},
          "The gateway refused: Address 3 in use. " + notRead,
          [this, failed, silence] {
            EXPECT_EQ(RowStatuses,
                      (std::vector<std::string>{failed + ": The gateway refused: Address 3 in use.",
                                                failed + silence}));
          }}},
        // The database unit stands at its new address, which stood: so does its UnitAddress.
        {"node_readdress",
         {nullptr,
          "set 254/p/12 address 50",
          once("set 254/p/12 address 50"),
          [unitNode] {
            SetModalAnswerer([](QDialog& dialog) {
              auto& form = dynamic_cast<TfrmGetNewAddress&>(dialog);
              if (!form.ReaddressCoupledUnit()) form.chkEnableReaddressCoupledUnit->click();
              form.cmbAddress->setCurrentIndex(form.cmbAddress->findText("50"));
              form.actOK->trigger();
            });
            unitNode(12)->Readdress();
          },
          {3059},
          notRead,
          [this] {
            TZarnUnit* moved = Network->Units->FindByAddress(50);
            ASSERT_NE(moved, nullptr);
            EXPECT_EQ(moved->GetUnitAddress(), 50);
          }}},
        // The keys were replaced: a new unit of their type answers at 255.
        {"node_reinstall",
         {[this] {
            {
              std::lock_guard lock(Server->Sim().State().Mutex);
              Server->Sim().State().Db.FindProject("DEMO")->LiveNet(254).FindUnit(14)->Address =
                  255;
            }
            Panel->ScanNetwork();
          },
          "set 254/p/255 address 14",
          once("set 254/p/255 address 14"),
          [unitNode] { unitNode(14)->Reinstall(); },
          {45123},
          notRead}},
        // The status read after 253's open goes unanswered.
        {"upstream_read_after_its_open",
         {bridged,
          upstreamStatus,
          "silence for \"" + upstreamStatus + "\" skip 1 times 1",
          [this] { Node->OpenNetwork(); },
          {3051},
          silentStatusRead,
          upstreamThen("running")}},
        // The status read before 253's open goes unanswered: 253 is not opened either.
        {"upstream_read_before_its_open",
         {bridged,
          upstreamStatus,
          once(upstreamStatus),
          [this] { Node->OpenNetwork(); },
          {3051},
          silentStatusRead,
          upstreamThen("closed")}},
    };
  }
  std::vector<std::string> RowStatuses;
};

// After a command of the road went unanswered, the road reads nothing more back from the
// gateway: the installer waits out one time-out, and is told the silence and what was not read.
TEST_P(SilentGatewayRoads, WaitOnceAndTellTheSilence) {
  const TRoad road = Roads().at(GetParam());
  if (road.Prepare) road.Prepare();
  Shown.clear();
  Details.clear();
  uint64_t offset = 0;
  Server->ReceivedLines(offset);
  Server->Fault(road.Fault);
  {
    TSilentFromClock clock(Server->Sim());
    plat::TScopedClock scope(clock);
    road.Run();
  }
  Server->Sim().State().Faults.Clear();
  // A ping's answer comes after every line the road sent: the gateway's log holds them all.
  ASSERT_TRUE(PingAnswered(Ws->Communicator));
  std::vector<std::string> lines = Server->ReceivedLines(offset);
  ASSERT_FALSE(lines.empty());
  lines.pop_back();
  const auto silent = std::find_if(lines.rbegin(), lines.rend(), [&](const std::string& line) {
    return line.find(road.Command) != std::string::npos;
  });
  ASSERT_NE(silent, lines.rend()) << "the road never sent " << road.Command;
  // After the silent command the gateway got its STOP only.
  EXPECT_EQ(std::vector<std::string>(lines.rbegin(), silent).size(), 1u)
      << ::testing::PrintToString(std::vector<std::string>(silent.base(), lines.end()));
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) {
                            return line.rfind("STOP ", 0) == 0 &&
                                   line.find("Exceeded timeout") != std::string::npos;
                          }),
            1);
  EXPECT_EQ(Shown, road.Told);
  ASSERT_FALSE(Details.empty());
  ASSERT_FALSE(Details.back().empty());
  EXPECT_EQ(Details.back().back(), road.Words);
  road.Then();
}

INSTANTIATE_TEST_SUITE_P(Each, SilentGatewayRoads,
                         ::testing::Values("panel_readdress", "move_aside", "match_serials",
                                           "match_serials_after_a_silent_row",
                                           "match_serials_refused_then_silent", "node_readdress",
                                           "node_reinstall", "upstream_read_after_its_open",
                                           "upstream_read_before_its_open"));

// Match Serials pressed again after a press whose move-aside the gateway left unanswered: the
// new press reads the units on the bus back first. While the gateway stays silent it sends no
// readdress and the row says why; once it answers, the row that failed is readdressed.
class MatchSerialsPressedAgain : public PhysicalUnitsPanel,
                                 public ::testing::WithParamInterface<bool> {};

TEST_P(MatchSerialsPressedAgain, RetriesOnceTheGatewayAnswersAgain) {
  const bool answering = GetParam();
  // The keys at 25 carry the serial number of the database's keys at 14, where the bus has keys.
  AddLiveUnit(25, Network->Units->FindByAddress(14)->GetSerialNumber());
  Panel->ScanNetwork();
  std::vector<std::string> statuses;
  std::vector<std::string> sentAgain;
  SetModalAnswerer([&](QDialog& dialog) {
    auto& form = dynamic_cast<TfrmSerialReaddress&>(dialog);
    Server->Fault("silence for \"set 254/p/14 address\" times 1");
    {
      TSilentFromClock clock(Server->Sim());
      plat::TScopedClock scope(clock);
      QTest::mouseClick(form.btnReaddress, Qt::LeftButton);
    }
    Server->Sim().State().Faults.Clear();
    ASSERT_TRUE(PingAnswered(Ws->Communicator));
    uint64_t offset = 0;
    Server->ReceivedLines(offset);
    if (!answering) Server->Fault("silence for \"TreeXML 254\" times 1");
    {
      ztest::TReplyClock clock(Server->Sim());
      plat::TScopedClock scope(clock);
      clock.JumpOnceFaultsTaken();
      QTest::mouseClick(form.btnReaddress, Qt::LeftButton);
    }
    Server->Sim().State().Faults.Clear();
    ASSERT_TRUE(PingAnswered(Ws->Communicator));
    sentAgain = Server->ReceivedLines(offset);
    for (int i = 0; i < form.RowCount(); ++i) statuses.push_back(form.RowStatus(form.Row(i)));
    form.btnClose->click();
  });
  Panel->Commands.MatchSerials();
  const auto sent = [&](const std::string& text) {
    return std::any_of(sentAgain.begin(), sentAgain.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos;
    });
  };
  EXPECT_TRUE(sent("TreeXML 254"));
  if (answering) {
    EXPECT_EQ(statuses, std::vector<std::string>{"Readdressed"});
    EXPECT_TRUE(sent("set 254/p/14 address"));
    EXPECT_TRUE(sent("set 254/p/25 address 14"));
    TZarnUnit* keys = PanelUnit(14);
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(FormatUnitSerialNumber(keys),
              FormatUnitSerialNumber(Network->Units->FindByAddress(14)));
  } else {
    EXPECT_EQ(statuses,
              std::vector<std::string>{
                  "<FONT color =\"clRed\">Failed</FONT>: Not sent: the gateway left an "
                  "earlier readdress unanswered, so the units on the bus are not known. Scan "
                  "the network to read them, then readdress again."});
    EXPECT_FALSE(sent("set 254/p/"));
  }
}

INSTANTIATE_TEST_SUITE_P(Each, MatchSerialsPressedAgain, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "answering" : "still_silent");
                         });

// Every road that readdresses a unit on the bus, after: nothing out of the way; a readdress the
// gateway left unanswered, made by the same road or another; that, and the gateway restarted;
// another program's move of the road's unit away, or of its own unit onto the road's unit's
// address, or of a unit of the same type without a serial number there; with the read of the
// units on the bus before the readdress answered with no unit tree, left unanswered, or its link
// dropped; and with the link dropped at the read of the address the gateway holds for the
// database unit. Each readdress goes only right after the gateway answered a read of the
// network's units on the bus, and only where that read holds the unit the road means there; a
// road that may not send moves nothing, the database unit neither, and says why. A road acts on the address the gateway holds for the
// unit, read before it acts.
struct TReaddressRow {
  const char* Name;
  const char* Road;
  // "answered", "silent_same", "silent_other", "restarted", "moved", "swapped", "serialless",
  // "unparsable", "tree_silent", "tree_dropped" or "held_dropped".
  const char* Before;
};

class ReaddressRoads : public PhysicalUnitsPanel,
                       public ::testing::WithParamInterface<TReaddressRow> {
 protected:
  struct TRoad {
    std::function<void()> Prepare;
    // The first readdress the road sends, as the gateway's log holds it, and the address of the
    // unit it moves.
    std::string Command;
    long Source = 0;
    // The installer's action; the second of a row may act on another unit.
    std::function<void(int run)> Run;
    // Another program moves the road's unit on the gateway; then what this program did.
    std::function<void()> Move;
    std::function<void()> AfterMove;
    // The database unit whose address the gateway holds the road reads first (none: the road
    // reads none).
    std::string HeldOid = {};
  };
  void MoveLiveUnit(long from, long to) {
    std::lock_guard lock(Server->Sim().State().Mutex);
    Server->Sim().State().Db.FindProject("DEMO")->LiveNet(254).FindUnit(from)->Address = to;
  }
  TnmZarnUnit* UnitNode(TZarnUnit* unit) {
    return dynamic_cast<TnmZarnUnit*>(NodeManagerOf(DatabaseRow(unit->GetAddress())));
  }
  // The database's keys at 14 are found at 25 as well, with the same serial number.
  void KeysAt25() {
    AddLiveUnit(25, Network->Units->FindByAddress(14)->GetSerialNumber());
    Panel->ScanNetwork();
  }
  std::map<std::string, TRoad> Roads() {
    TZarnUnit* dimmer = Network->Units->FindByAddress(12);
    TZarnUnit* keys = Network->Units->FindByAddress(14);
    auto readdressNode = [this](TZarnUnit* unit, int32_t to) {
      SetModalAnswerer([this, to](QDialog& dialog) {
        AddressAsked = true;
        auto& form = dynamic_cast<TfrmGetNewAddress&>(dialog);
        if (!form.ReaddressCoupledUnit()) form.chkEnableReaddressCoupledUnit->click();
        form.cmbAddress->setCurrentIndex(form.cmbAddress->findText(QString::number(to)));
        form.actOK->trigger();
      });
      UnitNode(unit)->Readdress();
    };
    return {
        {"panel_set_address",
         {nullptr, "set 254/p/21 address 30", 21, [this](int) { Readdress21To30(); },
          [this] { MoveLiveUnit(21, 31); }, [this] { EXPECT_NE(PanelUnit(31), nullptr); }}},
        // The database's dimmer at 12 carries the serial number of the unit found at 21: the
        // unit at 12 goes aside first.
        {"set_address_to_database",
         {[this, dimmer] { dimmer->SetSerialNumber(PanelUnit(21)->GetSerialNumber()); },
          "set 254/p/12 address", 12,
          [this](int) {
            List->setCurrentItem(PanelRow(21));
            SetModalAnswerer([](QDialog& dialog) { dialog.reject(); });
            Panel->Commands.SetAddressToDatabase();
          },
          [this] { MoveLiveUnit(21, 31); }, [this] { EXPECT_NE(PanelUnit(31), nullptr); }}},
        // The form opened afresh for each action: Readdress pressed, then Close.
        {"match_serials",
         {[this] { KeysAt25(); }, "set 254/p/14 address", 14,
          [this](int) {
            SetModalAnswerer([this](QDialog& dialog) {
              // The box the run's end shows inside the form is closed.
              auto* form = dynamic_cast<TfrmSerialReaddress*>(&dialog);
              if (!form) {
                dialog.reject();
                return;
              }
              QTest::mouseClick(form->btnReaddress, Qt::LeftButton);
              for (int i = 0; i < form->RowCount(); ++i)
                RowStatuses.push_back(form->RowStatus(form->Row(i)));
              form->btnClose->click();
            });
            Panel->Commands.MatchSerials();
          },
          [this] { MoveLiveUnit(25, 26); }, [this] { EXPECT_NE(PanelUnit(26), nullptr); }}},
        // With its bus unit: the dimmer, the keys, then the telephone interface, each to an
        // address of its own.
        {"node_readdress",
         {nullptr, "set 254/p/12 address", 12,
          [this, readdressNode, dimmer, keys](int run) {
            TZarnUnit* units[] = {dimmer, keys, Network->Units->FindByAddress(1)};
            readdressNode(units[run], 50 + run);
          },
          // Both of the dimmer's units went to 31.
          [this, dimmer] {
            MoveLiveUnit(12, 31);
            std::lock_guard lock(Server->Sim().State().Mutex);
            Server->Sim().State().Db.FindOid(dimmer->GetOIDText())->SetValue("Address", "31");
          },
          [this, dimmer] {
            EXPECT_EQ(GatewayAddress(dimmer->GetOIDText()), "50");
            EXPECT_NE(PanelUnit(50), nullptr);
            EXPECT_EQ(PanelUnit(31), nullptr);
          },
          dimmer->GetOIDText()}},
        // The keys were replaced: a new unit of their type answers at 255.
        {"node_reinstall",
         {[this] {
            MoveLiveUnit(14, 255);
            Panel->ScanNetwork();
          },
          "set 254/p/255 address 14", 255, [this, keys](int) { UnitNode(keys)->Reinstall(); },
          // Another program reinstalled it first.
          [this] { MoveLiveUnit(255, 14); }, [this] { EXPECT_NE(PanelUnit(14), nullptr); },
          keys->GetOIDText()}},
    };
  }
  // Runs the action with the road's first readdress left unanswered.
  void Unanswered(const TRoad& road) {
    Server->Fault("silence for \"" + road.Command + "\" times 1");
    {
      ztest::TReplyClock clock(Server->Sim());
      plat::TScopedClock scope(clock);
      clock.JumpOnceFaultsTaken();
      road.Run(0);
    }
    ASSERT_EQ(Server->Sim().State().Faults.Armed(), 0u) << "never sent " << road.Command;
    Server->Sim().State().Faults.Clear();
    ASSERT_TRUE(PingAnswered(Ws->Communicator));
  }
  // The lines the gateway received since the offset, up to the answer of a ping after them.
  std::vector<std::string> Sent(uint64_t& offset) {
    EXPECT_TRUE(PingAnswered(Ws->Communicator));
    return Server->ReceivedLines(offset);
  }
  static bool IsReaddress(const std::string& line) {
    return line.find("set 254/p/") != std::string::npos &&
           line.find(" address ") != std::string::npos && line.find("dbset") == std::string::npos;
  }
  // The statuses of the Match Serials form's rows as its last press left them.
  std::vector<std::string> RowStatuses;
  // The node's Readdress asked the installer for the new address.
  bool AddressAsked = false;
};

TEST_P(ReaddressRoads, GoOnlyRightAfterAReadOfTheBusThatHoldsTheirUnit) {
  const TReaddressRow row = GetParam();
  const std::string before = row.Before;
  std::map<std::string, TRoad> roads = Roads();
  const TRoad road = roads.at(row.Road);
  const std::string otherName =
      std::string(row.Road) == "panel_set_address" ? "node_readdress" : "panel_set_address";
  const TRoad other = roads.at(otherName);
  if (road.Prepare) road.Prepare();
  uint64_t offset = 0;
  Server->ReceivedLines(offset);
  if (before == "silent_same" || before == "restarted") {
    Unanswered(road);
  } else if (before == "silent_other") {
    if (other.Prepare) other.Prepare();
    Unanswered(other);
  } else if (before == "moved") {
    road.Move();
  } else if (before == "swapped") {
    // Another program's unit, of another type and serial number, stands where the road's was.
    std::lock_guard lock(Server->Sim().State().Mutex);
    sim::LiveUnit* live =
        Server->Sim().State().Db.FindProject("DEMO")->LiveNet(254).FindUnit(road.Source);
    ASSERT_NE(live, nullptr);
    live->Type = "KEY6";
    live->Serial = "99.9";
  }
  // A unit of the road's unit's type stands at its address, telling no serial number.
  std::string serialless;
  if (before == "serialless") {
    std::lock_guard lock(Server->Sim().State().Mutex);
    sim::LiveUnit* live =
        Server->Sim().State().Db.FindProject("DEMO")->LiveNet(254).FindUnit(road.Source);
    ASSERT_NE(live, nullptr);
    ASSERT_FALSE(live->Serial.empty());
    live->Serial.clear();
    serialless = live->Type;
  }
  if (HasFatalFailure()) return;
  // The restarted gateway holds the bus of its fixture: the road's unit may be gone from it.
  bool gone = false;
  if (before == "restarted") {
    Server->Restart();
    WaitForTheLoss();
    ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
    std::lock_guard lock(Server->Sim().State().Mutex);
    gone = !Server->Sim().State().Db.FindProject("DEMO")->LiveNet(254).FindUnit(road.Source);
  }
  // What the silent action sent is behind us.
  Server->ReceivedLines(offset);
  if (before == "unparsable")
    Server->Fault("error \"347 <Network><Unit><Address>\" \"200 OK\" for \"TreeXML 254\" times 1");
  else if (before == "tree_silent")
    Server->Fault("silence for \"TreeXML 254\" times 1");
  else if (before == "tree_dropped")
    Server->Fault("disconnect for \"TreeXML 254\" times 1");
  else if (before == "held_dropped")
    Server->Fault("disconnect for \"dbget !" + road.HeldOid + "/Address\" times 1");
  // The road's action after its own acts on another unit where it has one to choose.
  const int run = before == "silent_same" || before == "restarted" ? 1 : 0;
  Shown.clear();
  Details.clear();
  RowStatuses.clear();
  {
    ztest::TReplyClock clock(Server->Sim());
    plat::TScopedClock scope(clock);
    if (before == "tree_silent") clock.JumpOnceFaultsTaken();
    try {
      road.Run(run);
    } catch (const std::exception&) {
      // A lost link passes on to the program's report of the action (its gateway watch).
    }
  }
  // Only the database unit's roads read the address the gateway holds for it.
  const bool dropped = before == "tree_dropped" || before == "held_dropped";
  EXPECT_EQ(Server->Sim().State().Faults.Armed(), 0u) << "the fault was never met";
  Server->Sim().State().Faults.Clear();
  if (dropped) {
    WaitForTheLoss();
    ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
  }
  const std::vector<std::string> lines = Sent(offset);
  // A set moves whatever unit stands at the address: each readdress goes right after a read of
  // the bus, never on a read another program's move may have made old.
  for (size_t i = 0; i < lines.size(); ++i) {
    if (IsReaddress(lines[i])) {
      EXPECT_TRUE(i > 0 && lines[i - 1].find("TreeXML 254") != std::string::npos)
          << "not right after a read of the bus: " << ::testing::PrintToString(lines);
    }
  }
  const bool sent = std::any_of(lines.begin(), lines.end(), IsReaddress);
  std::vector<std::string> told = RowStatuses;
  if (dropped) {
    EXPECT_FALSE(sent) << ::testing::PrintToString(lines);
    for (const std::string& line : lines)
      EXPECT_FALSE(line.find("dbset") != std::string::npos &&
                   line.find("/Address ") != std::string::npos)
          << line;
    // The address the gateway holds unread, the installer is not asked for a new one.
    EXPECT_FALSE(AddressAsked && before == "held_dropped");
    return;
  }
  for (const auto& details : Details) told.insert(told.end(), details.begin(), details.end());
  if (before == "moved") {
    road.AfterMove();
    // Only the node's Readdress reads where the gateway holds its unit before it picks one.
    if (std::string(row.Road) != "node_readdress") {
      EXPECT_THAT(told, ::testing::Contains(::testing::HasSubstr(
                            "Not sent: the gateway holds no unit at address")));
    }
    return;
  }
  const std::map<std::string, std::string> notSent = {
      {"restarted",
       "Not sent: the gateway holds no unit at address " + std::to_string(road.Source)},
      {"swapped", "Not sent: the gateway holds another unit at address " +
                      std::to_string(road.Source) + " (KEY6, serial number 99.9)"},
      {"serialless", "Not sent: the gateway holds another unit at address " +
                         std::to_string(road.Source) + " (" + serialless +
                         ", without a serial number)"},
      {"unparsable", "Not sent: The gateway's list of the units on the bus could not be read."},
      {"tree_silent", "The gateway did not answer within"}};
  if (!notSent.count(before) || (before == "restarted" && !gone)) {
    EXPECT_TRUE(sent) << ::testing::PrintToString(lines);
    return;
  }
  // Nothing moved: not the database unit either, which would stand apart from the bus unit it
  // was asked to move with.
  EXPECT_FALSE(sent) << ::testing::PrintToString(lines);
  for (const std::string& line : lines)
    EXPECT_FALSE(line.find("dbset") != std::string::npos &&
                 line.find("/Address ") != std::string::npos)
        << line;
  EXPECT_THAT(told, ::testing::Contains(::testing::HasSubstr(notSent.at(before))));
}

INSTANTIATE_TEST_SUITE_P(
    Each, ReaddressRoads,
    ::testing::ValuesIn([] {
      std::vector<TReaddressRow> rows;
      static std::vector<std::string> names;
      // Only the database unit's roads read the address the gateway holds for it first.
      const auto applies = [](const std::string& road, const std::string& before) {
        return before != "held_dropped" || road == "node_readdress" || road == "node_reinstall";
      };
      static const char* const Befores[] = {
          "answered",   "silent_same", "silent_other", "restarted",    "moved",       "swapped",
          "serialless", "unparsable",  "tree_silent",  "tree_dropped", "held_dropped"};
      for (const char* road : {"panel_set_address", "set_address_to_database", "match_serials",
                               "node_readdress", "node_reinstall"})
        for (const char* before : Befores)
          if (applies(road, before)) names.push_back(std::string(road) + "_" + before);
      size_t i = 0;
      for (const char* road : {"panel_set_address", "set_address_to_database", "match_serials",
                               "node_readdress", "node_reinstall"})
        for (const char* before : Befores)
          if (applies(road, before)) rows.push_back({names[i++].c_str(), road, before});
      return rows;
    }()),
    [](const ::testing::TestParamInfo<TReaddressRow>& info) {
      return std::string(info.param.Name);
    });

// The unit node reads the address the gateway holds before it acts; a Delete the installer
// gives while that read waits (the key pressed again, or after a Readdress or a Unit to
// Network) does not start
// inside the first action, which would go on with a unit the second freed, and he is told so
// once the first has ended. Left unanswered, the read ends the first action too: it does not go
// on with an address it could not check.
TEST_F(PhysicalUnitsPanel, AUnitActionGivenWhileTheHeldAddressIsReadWaitsForTheFirst) {
  // The Readdress and the Unit to Network first: the dimmer stays for the Delete.
  for (const std::string first : {"readdress", "transfer", "delete"}) {
    SCOPED_TRACE(first);
    TZarnUnit* dimmer = Network->Units->FindByAddress(12);
    ASSERT_NE(dimmer, nullptr);
    const std::string oid = dimmer->GetOIDText();
    auto* node = dynamic_cast<TnmZarnUnit*>(NodeManagerOf(DatabaseRow(12)));
    ASSERT_NE(node, nullptr);
    // The first action's read is left unanswered; the second comes inside its wait.
    Server->Fault("silence for \"dbget !" + oid + "/Address\" times 1");
    QMetaObject::invokeMethod(
        Form->lsvMain,
        [this] {
          if (TTreeNode* row = DatabaseRow(12)) NodeManagerOf(row)->Delete();
        },
        Qt::QueuedConnection);
    // The boxes in words of the program's own, in the order shown.
    std::vector<std::string> boxes;
    SetModalAnswerer([&boxes](QDialog& dialog) {
      if (auto* box = dynamic_cast<QMessageBox*>(&dialog))
        boxes.push_back(box->text().toStdString());
      dialog.reject();
    });
    Shown.clear();
    Details.clear();
    uint64_t offset = 0;
    Server->ReceivedLines(offset);
    std::string failure;
    {
      ztest::TReplyClock clock(Server->Sim());
      plat::TScopedClock scope(clock);
      clock.JumpOnceFaultsTaken();
      try {
        if (first == "delete")
          node->Delete();
        else if (first == "transfer")
          node->TransferToNetwork();
        else
          node->Readdress();
      } catch (const std::exception& e) {
        failure = e.what();
      }
    }
    Server->Sim().State().Faults.Clear();
    ASSERT_TRUE(PingAnswered(Ws->Communicator));
    const std::vector<std::string> toldInside = boxes;
    bool due = false;
    AfterWork(Form.get(), [&due] { due = true; });
    ASSERT_TRUE(QTest::qWaitFor([&due] { return due; }, 60000));
    // The Delete turned away is told once, not inside the first action's wait.
    EXPECT_THAT(toldInside,
                ::testing::Not(::testing::Contains(::testing::HasSubstr("was still under way"))));
    EXPECT_THAT(boxes, ::testing::ElementsAre(::testing::HasSubstr(
                           "Another action on the units was still under way, so the one you "
                           "chose was not started.")));
    // Neither action went on: no question, no delete, no readdress; the first told the silence.
    EXPECT_EQ(std::count(Shown.begin(), Shown.end(), 2011), 0);
    const std::vector<std::string> lines = Server->ReceivedLines(offset);
    for (const std::string& line : lines)
      EXPECT_TRUE(line.find("DBDelete") == std::string::npos &&
                  line.find("/Address ") == std::string::npos)
          << line;
    EXPECT_EQ(Network->Units->FindByAddress(12), dimmer);
    // Each tells the silence itself, with its own message.
    EXPECT_EQ(failure, "");
    EXPECT_EQ(Shown, std::vector<int>{first == "delete"     ? 2066
                                      : first == "transfer" ? 45127
                                                            : 3059});
    ASSERT_FALSE(Details.empty());
    EXPECT_THAT(Details.back().back(),
                ::testing::AllOf(::testing::HasSubstr("did not answer"),
                                 ::testing::HasSubstr("The unit's address was not read from "
                                                      "the gateway: nothing was changed.")));
  }
}

// A network the model let go (another program deleted it on the gateway) leaves the units panel
// without one: no action of the panel, by button, key or double click, reaches the gateway or
// the network it held.
TEST_F(PhysicalUnitsPanel, NoActionRunsOnceItsNetworkWasLetGo) {
  TfrmPhysicalUnitsDisplay* form = Panel->Display();
  // As the panel's watch on its network leaves it when the network goes.
  Panel->SetNetwork(nullptr);
  uint64_t offset = 0;
  Server->ReceivedLines(offset);
  Dialogs.clear();
  Shown.clear();
  for (QAction* item : form->findChildren<QAction*>()) {
    SCOPED_TRACE(item->objectName().toStdString());
    item->setEnabled(true);
    item->trigger();
  }
  for (const Qt::KeyboardModifiers shift :
       {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
    int key = Qt::Key_F6;
    Panel->KeyDown(key, shift);
  }
  Q_EMIT form->lsvUnits->itemDoubleClicked(nullptr, 0);
  ASSERT_TRUE(PingAnswered(Ws->Communicator));
  EXPECT_THAT(Server->ReceivedLines(offset), ::testing::ElementsAre(::testing::HasSubstr("noop")));
  EXPECT_THAT(Dialogs, ::testing::IsEmpty());
  EXPECT_THAT(Shown, ::testing::IsEmpty());
}

// A unit tree the gateway answers with text that is no tree is no empty bus: a read-back of it
// keeps the found units.
TEST_F(PhysicalUnitsPanel, AnUnreadableUnitTreeKeepsTheFoundUnits) {
  TZarnUnit* relays = PanelUnit(21);
  ASSERT_NE(relays, nullptr);
  const int count = Network->PhysicalUnits->GetCount();
  Server->Fault("error \"347 <Network><Unit><Address>\" \"200 OK\" for \"TreeXML 254\" times 1");
  EXPECT_FALSE(ReadFoundUnitsBack(Network, Form->Browser(), {}));
  EXPECT_EQ(Server->Sim().State().Faults.Armed(), 0u) << "the tree was never read";
  EXPECT_EQ(Network->PhysicalUnits->GetCount(), count);
  EXPECT_EQ(PanelUnit(21), relays);
}

TEST_F(PhysicalUnitsPanel, DuplicatesFoundByTheLegacyCheckOpenTheUnravelForm) {
  AddLiveUnit(14, "77.7");
  std::vector<std::string> rows;
  RecordUnravelRows(rows);
  Panel->ScanNetwork();
  EXPECT_EQ(Shown, std::vector<int>{7092});
  EXPECT_EQ(rows, std::vector<std::string>{"14"});
  // The scan goes on and lists both units.
  EXPECT_EQ(Heading(), "Units on Network (6)");
}

// The duplicate check reports an address no unit can have: it is told by the read error naming
// UnitAddress and never offered to unravel, whether the scan or the Unravel button ran the
// check; the other duplicates are.
TEST_F(PhysicalUnitsPanel, ADuplicateAddressBeyondTheBusIsToldByNameAndNotOfferedToUnravel) {
  AddLiveUnit(14, "77.7");
  AddLiveUnit(300, "88.8");
  AddLiveUnit(300, "88.9");
  std::vector<std::string> rows;
  RecordUnravelRows(rows);
  const std::pair<const char*, std::function<void()>> roads[] = {
      {"scan", [this] { Panel->ScanNetwork(); }}, {"Unravel", [this] { Panel->Unravel(); }}};
  for (const auto& [name, check] : roads) {
    SCOPED_TRACE(name);
    rows.clear();
    EXPECT_EQ(FindUnitsTellingRefusals(check),
              (std::vector<std::vector<std::string>>{
                  {"UnitAddress read as \"300\": the unit holds a number from 0 to 255"}}));
    EXPECT_EQ(rows, std::vector<std::string>{"14"});
  }
}

TEST_F(PhysicalUnitsPanel, WithoutTheLegacyCheckAConflictIsMarkedAndCannotBeEdited) {
  SetLegacy(false);
  Network->AddressConflicts = {"12"};
  Panel->RefreshUnitList();
  const std::string caption = PanelRow(12)->text(0).toStdString();
  EXPECT_EQ(caption.rfind("<FONT color =\"clRed\"><B>Unit Address Conflict - Unravel Required ", 0),
            0u)
      << caption;
  std::vector<std::string> rows;
  RecordUnravelRows(rows);
  Panel->UnravelConflicts();
  EXPECT_EQ(rows, std::vector<std::string>{"12"});
  EXPECT_TRUE(Shown.empty());  // nothing unravelled: no question to scan again
  PanelRow(12)->setSelected(true);
  EXPECT_TRUE(Panel->Display()->btnUnravel->isEnabled());
  Panel->EditUnit();
  EXPECT_EQ(Shown, std::vector<int>{26001});
}

TEST_F(PhysicalUnitsPanel, AWirelessUnitBringsGroupColumnsUpTo18AndTheyStay) {
  TZarnUnit* keys = Network->Units->FindByAddress(14);
  keys->SetUnitType("WKEY6");
  Panel->RefreshUnitList();
  ASSERT_EQ(List->columnCount(), 27);
  EXPECT_EQ(List->headerItem()->text(7 + 17).toStdString(), "Group 18");
  EXPECT_EQ(List->headerItem()->text(26).toStdString(), "Network Specific");
  EXPECT_TRUE(Panel->Display()->btnUpdateWirelessGatewayCache->isVisible());
  keys->SetUnitType("KEY6");
  Panel->RefreshUnitList();
  EXPECT_EQ(List->columnCount(), 27);
  EXPECT_FALSE(Panel->Display()->btnUpdateWirelessGatewayCache->isVisible());
}

TEST_F(PhysicalUnitsPanel, RowsMarkNewErrorAndUnusedCells) {
  TZarnUnit* error = Network->PhysicalUnits->FindByAddress(21);
  error->SetUnitType("ERROR");
  Network->PhysicalUnits->FindByAddress(14)->SetNewlyFound(true);
  Panel->RefreshUnitList();
  EXPECT_EQ(PanelRow(21)->text(0).toStdString(),
            "<FONT color =\"clRed\">Error - Failed to scan unit</FONT>");
  EXPECT_EQ(PanelRow(14)->text(2).toStdString(), "<B>014 (0E)</B>");
  EXPECT_EQ(PanelRow(14)->text(0).left(3).toStdString(), "<B>");
  EXPECT_EQ(PanelRow(12)->text(18).toStdString(), "<FONT color =\"clSilver\">Unused</FONT>");
  EXPECT_EQ(PanelRow(12)->text(6).toStdString(), "Yes");
  EXPECT_EQ(PanelRow(21)->text(6).toStdString(), "<FONT color =\"clRed\">No</FONT>");
}

// A click on a header sorts the units in the order the browser's lists keep: the user's
// locale's, without regard to case; a unit named afterwards takes its place.
TEST_F(PhysicalUnitsPanel, AHeaderClickSortsWithoutRegardToCaseAndKeepsTheOrder) {
  const char* names[] = {"Ober", "ZIMMER", "sand", "\u00c4USSEN2", "\u00e4ussen"};
  ASSERT_EQ(Network->PhysicalUnits->GetCount(), 5);
  for (int i = 0; i < 5; ++i) Network->PhysicalUnits->UnitAt(i)->SetUnitName(names[i]);
  Panel->RefreshUnitList();
  QHeaderView* header = List->header();
  const int column = PartNameColumn();
  ASSERT_LT(column, List->columnCount());
  // On the screen, wide enough that the column's header is in sight.
  Form->resize(2400, 900);
  Form->show();
  QApplication::processEvents();
  const QPoint click(header->sectionViewportPosition(column) + 4, header->height() / 2);
  ASSERT_EQ(header->logicalIndexAt(click), column);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, click);
  ASSERT_EQ(header->sortIndicatorSection(), column);
  auto shown = [&] {
    std::vector<std::string> texts;
    for (int i = 0; i < List->topLevelItemCount(); ++i)
      texts.push_back(List->topLevelItem(i)->text(column).toStdString());
    return texts;
  };
  auto caseBlind = [](const std::string& a, const std::string& b) {
    return AnsiCompareText(a, b) < 0;
  };
  std::vector<std::string> rows = shown();
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), caseBlind))
      << ::testing::PrintToString(rows);
  auto at = [&](const std::string& name) { return std::find(rows.begin(), rows.end(), name); };
  EXPECT_LT(at("Ober"), at("sand"));
  EXPECT_LT(at("sand"), at("ZIMMER"));
  // Named again, a unit moves to its place.
  Network->PhysicalUnits->UnitAt(0)->SetUnitName("aaa");
  QApplication::processEvents();
  rows = shown();
  EXPECT_EQ(rows.front(), "aaa");
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), caseBlind))
      << ::testing::PrintToString(rows);
}

// A unit changed by work (the scan reading groups, a dialog over the panel reading its unit)
// keeps its row as it was through the work's gateway waits, whether the change came before a
// wait or inside one: nothing of the row, the panel's or the database list's, is rebuilt or read
// from the gateway in the middle of the work, nor when a group the row names changes. The row
// shows it once the work is over, once however often it changed.
TEST_F(PhysicalUnitsPanel, AUnitChangedDuringWorkShowsInItsRowOnceTheWorkIsOver) {
  TZarnUnit* onTheBus = Network->PhysicalUnits->FindByAddress(21);
  TZarnUnit* inTheDatabase = Network->Units->FindByAddress(12);
  TZarnGroup* firstGroup = inTheDatabase->Groups->GroupAt(0);
  ASSERT_NE(firstGroup, nullptr);
  struct TCase {
    const char* Name;
    std::function<QTreeWidgetItem*()> Row;
    int Column;
    std::function<void(const std::string&)> Change;
  };
  const TCase cases[] = {
      {"the panel's row", [this] { return PanelRow(21); }, 3,
       [onTheBus](const std::string& name) { onTheBus->SetUnitName(name); }},
      {"the database list's row", [this] { return DatabaseRow(12); }, 3,
       [inTheDatabase](const std::string& name) { inTheDatabase->SetUnitName(name); }},
      {"the database list's row, a group it names", [this] { return DatabaseRow(12); },
       TnmZarnUnit::FirstGroupColumn,
       [firstGroup](const std::string& name) {
         firstGroup->TagName->SetAsString(name);
         firstGroup->Changed();
       }},
  };
  for (const TCase& c : cases) {
    ASSERT_NE(c.Row(), nullptr) << c.Name;
    QTreeWidget* list = c.Row()->treeWidget();
    auto shown = [&c] { return c.Row()->text(c.Column).toStdString(); };
    const std::string before = shown();
    ASSERT_NE(before, "Hall");
    for (const bool insideTheWait : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) +
                   (insideTheWait ? ", changed inside the wait" : ", changed before the wait"));
      c.Change(before);
      QApplication::processEvents();
      ASSERT_EQ(shown(), before);
      // A rebuild empties every cell of the row before it fills them (another unit's row may
      // name the group too).
      int rebuilt = 0;
      const QMetaObject::Connection counting = QObject::connect(
          list->model(), &QAbstractItemModel::dataChanged, list, [&](const QModelIndex& cell) {
            rebuilt += list->topLevelItem(cell.row()) == c.Row() && cell.column() == c.Column &&
                       cell.data().toString().isEmpty();
          });
      bool renamed = false;
      auto rename = [&c, &renamed] {
        c.Change("Hal");
        c.Change("Hall");
        renamed = true;
      };
      const size_t sent = Server->ReceivedLines().size();
      if (insideTheWait)
        QMetaObject::invokeMethod(list, rename, Qt::QueuedConnection);
      else
        rename();
      plat::ProcessMessagesWhileWaiting();
      EXPECT_TRUE(renamed);
      EXPECT_EQ(shown(), before);
      EXPECT_EQ(rebuilt, 0);
      EXPECT_EQ(Server->ReceivedLines().size(), sent);
      QApplication::processEvents();
      EXPECT_EQ(shown(), "Hall");
      EXPECT_EQ(rebuilt, 1);
      QObject::disconnect(counting);
    }
  }
}

TEST_F(PhysicalUnitsPanel, SelectionSelectsTheDatabaseTwinOrClearsTheBrowserToolbar) {
  PanelRow(12)->setSelected(true);
  EXPECT_TRUE(DatabaseRow(12)->isSelected());
  List->clearSelection();
  Form->lsvMain->clearSelection();
  Form->Browser()->ListViewActive = true;
  PanelRow(21)->setSelected(true);
  EXPECT_TRUE(Form->lsvMain->selectedItems().isEmpty());
  EXPECT_FALSE(Form->Browser()->ListViewActive);
  // And back: a database row selects its unit on the network.
  Form->lsvMain->setCurrentItem(DatabaseRow(14));
  DatabaseRow(14)->setSelected(true);
  Units->HighlightPhysicalUnit(Network->Units->FindByAddress(14));
  ASSERT_EQ(List->selectedItems().size(), 1);
  EXPECT_EQ(List->selectedItems().front(), PanelRow(14));
  int key = Qt::Key_A;
  Panel->KeyDown(key, Qt::ControlModifier);
  EXPECT_EQ(List->selectedItems().size(), List->topLevelItemCount());
}

// Qt emits the views' signals inside a gateway wait too (a scan removes rows, the program selects
// a twin): the step of each runs once the wait is over, reading the view as it then stands, and
// a selection the program made while it held the step (a database row's twin) stays its own.
TEST_F(PhysicalUnitsPanel, AViewsSignalInsideAWaitRunsItsStepOnceTheWaitIsOver) {
  TBrowserContext* browser = Form->Browser();
  TTreeNode* network = Form->TreeView1->topLevelItem(0);
  const struct {
    const char* Name;
    std::function<void()> Prepare;
    std::function<void()> Change;
    std::function<bool()> StepShown;
    bool ShownAfter;
  } cases[] = {
      {"a unit selected on the network selects its database twin", [this] {},
       [this] { PanelRow(12)->setSelected(true); },
       [this] { return DatabaseRow(12)->isSelected(); }, true},
      {"a database row selected highlights its unit on the network",
       [this] { List->clearSelection(); },
       [this] {
         Form->lsvMain->clearSelection();
         Form->lsvMain->setCurrentItem(DatabaseRow(14));
       },
       [this] { return PanelRow(14)->isSelected(); }, true},
      {"the program's selection of a twin is not the installer's",
       [this, browser] {
         List->clearSelection();
         Form->lsvMain->setCurrentItem(DatabaseRow(12));
         ASSERT_TRUE(browser->ListViewActive);
       },
       [this] { Panel->SelectUnitRow(Network->PhysicalUnits->FindByAddress(21), false); },
       [browser] { return !browser->ListViewActive; }, false},
      {"the tree's current node is shown", [] {},
       [this, network] { Form->TreeView1->setCurrentItem(network); },
       [browser, network] { return browser->LastNode == network; }, true},
      {"the rows follow the header's arrow",
       [this] {
         const char* names[] = {"Ober", "ZIMMER", "sand"};
         for (int i = 0; i < 3; ++i) Network->PhysicalUnits->UnitAt(i)->SetUnitName(names[i]);
         Panel->RefreshUnitList();
       },
       [this] { List->header()->setSortIndicator(PartNameColumn(), Qt::DescendingOrder); },
       [this] { return List->topLevelItem(0)->text(PartNameColumn()) == "ZIMMER"; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Prepare();
    ASSERT_FALSE(c.StepShown());
    QMetaObject::invokeMethod(Form->TreeView1, c.Change, Qt::QueuedConnection);
    plat::ProcessMessagesWhileWaiting("DBGet 254/12/1 TagName");
    EXPECT_FALSE(c.StepShown());
    UntilPutOffCallsAreDue();
    EXPECT_EQ(c.StepShown(), c.ShownAfter);
  }
}

// Unit after unit on the network: the database list shows the last one's twin alone, so that
// its toolbar (Delete Unit among them) acts on that twin only; a unit without one leaves no
// row's item behind.
TEST_F(PhysicalUnitsPanel, EachUnitClickedSelectsItsTwinAlone) {
  for (int32_t address : {12, 14, 1}) {
    List->setCurrentItem(PanelRow(address));
    ASSERT_EQ(Form->lsvMain->selectedItems().size(), 1) << address;
    EXPECT_EQ(Form->lsvMain->selectedItems().front(), DatabaseRow(address));
    EXPECT_NE(BrowserFindToolbarItem(Form->Browser(), "Edit Unit"), nullptr);
  }
  List->setCurrentItem(PanelRow(21));
  EXPECT_TRUE(Form->lsvMain->selectedItems().isEmpty());
  EXPECT_EQ(BrowserFindToolbarItem(Form->Browser(), "Edit Unit"), nullptr);
}

TEST_F(PhysicalUnitsPanel, AUnitMovedInTheFieldFindsItsTwinByTheSerialAsShown) {
  AddLiveUnit(5, "2002.33");  // the database's keys at 14, moved to 5
  Panel->ScanNetwork();
  ASSERT_NE(PanelRow(5), nullptr);
  Form->lsvMain->clearSelection();
  Form->Browser()->ListViewActive = true;
  PanelRow(5)->setSelected(true);
  ASSERT_EQ(Form->lsvMain->selectedItems().size(), 1);
  EXPECT_EQ(Form->lsvMain->selectedItems().front(), DatabaseRow(14));
  EXPECT_TRUE(Form->Browser()->ListViewActive);
  // And back: the database unit finds the unit on the network that shows its serial.
  TZarnUnit* relays = Network->Units->CreateUnit();  // the relays of 21, kept at 40
  relays->SetAddress(40);
  relays->SetUnitType("REL8");
  relays->SerialNumber->SetAsString("3003.4");
  List->clearSelection();
  Units->HighlightPhysicalUnit(relays);
  ASSERT_EQ(List->selectedItems().size(), 1);
  EXPECT_EQ(List->selectedItems().front(), PanelRow(21));
}

TEST_F(PhysicalUnitsPanel, EditUnitReadsANamelessUnitFirstAndGivesItsDialogTheBrowser) {
  TZarnUnit* unit = Network->PhysicalUnits->FindByAddress(1);
  unit->SetUnitName("");
  PanelRow(1)->setSelected(true);
  const size_t before = Server->ReceivedLines().size();
  Panel->EditUnit();
  std::vector<std::string> sent = Server->ReceivedLines();
  sent.erase(sent.begin(), sent.begin() + static_cast<long>(before));
  EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [](const std::string& line) {
    return line.find("Partname") != std::string::npos;
  }));
  TApplicationManager* manager = CurrentApplicationManager();
  ASSERT_EQ(manager->OpenDirectors.size(), 1u);
  auto* editor = dynamic_cast<TddZarnUnit*>(manager->OpenDirectors.front());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->Browser, Form->Browser());
  EXPECT_TRUE(Panel->Display()->btnEditUnit->isEnabled());
  // The installer empties the name in the dialog and presses Edit Unit on the row again: the
  // dialog only comes forward, and nothing is read into the unit over what he typed.
  unit->SetUnitName("");
  const size_t again = Server->ReceivedLines().size();
  Panel->EditUnit();
  EXPECT_EQ(Server->ReceivedLines().size(), again) << Server->ReceivedLines().back();
  EXPECT_EQ(unit->GetUnitName(), "");
  EXPECT_EQ(manager->OpenDirectors.size(), 1u);
  EXPECT_TRUE(Panel->Display()->btnEditUnit->isEnabled());
  // While it is open the scan is refused.
  Panel->ScanNetwork();
  EXPECT_EQ(Shown, std::vector<int>{23214});
  editor->Cancel();
}

TEST_F(PhysicalUnitsPanel, CommandsThatDisturbAnEditedUnitAreRefused) {
  TApplicationManager* manager = CurrentApplicationManager();
  TOwned<TddFoundationObject> editor(New<TddFoundationObject>());
  editor->EditedObject = Network->Units->FindByAddress(12);
  manager->OpenDirectors.push_back(editor.get());
  const size_t before = Server->ReceivedLines().size();
  Panel->ScanNetwork();
  Panel->Unravel();
  manager->OpenDirectors.clear();
  EXPECT_EQ(Shown, std::vector<int>(2, 23214));
  EXPECT_EQ(Server->ReceivedLines().size(), before);
}

// Every road that lets the found units go, walked with a dialog open on the found unit at 1 of
// network 254: each is refused up front in its own words, sends nothing, and leaves the dialog's
// unit standing; with the dialog closed, the same road runs.
class FoundUnitsFreed;
struct TFreeingRoad {
  const char* Name;
  void (FoundUnitsFreed::*Run)();
  int Refusal;
  // A command the road sends once it runs.
  const char* Sent;
  // What the refusal tells, where the road says it in words of its own.
  const char* Words = nullptr;
};

class FoundUnitsFreed : public PhysicalUnitsPanel,
                        public ::testing::WithParamInterface<TFreeingRoad> {
 public:
  void Scan() { Panel->ScanNetwork(); }
  void Readdress() {
    NewAddress = "30";
    List->setCurrentItem(PanelRow(21));
    Panel->Commands.SetAddress();
  }
  void ReaddressToDatabase() {
    DimmerFoundAt21();
    List->setCurrentItem(PanelRow(21));
    Panel->Commands.SetAddressToDatabase();
  }
  void MatchSerials() {
    DimmerFoundAt21();
    Panel->Commands.MatchSerials();
  }
  void ReaddressWithTheDatabaseUnit() {
    NewAddress = "50";
    auto* node = dynamic_cast<TnmZarnUnit*>(NodeManagerOf(DatabaseRow(12)));
    ASSERT_NE(node, nullptr);
    node->Readdress();
  }
  void CloseNetwork() { Node->CloseNetwork(); }
  void DeleteNetwork() { Node->Delete(); }
  void EditNetwork() { Node->Edit(); }
  void EditAnotherNetwork() {
    auto* other = dynamic_cast<TnmNetwork*>(NodeManagerOf(Form->TreeView1->topLevelItem(1)));
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other->Network(), Network);
    other->Edit();
  }

 protected:
  void SetUp() override {
    PhysicalUnitsPanel::SetUp();
    if (HasFatalFailure()) return;
    Answer = 1;
    SetModalAnswerer([this](QDialog& dialog) {
      if (auto* address = dynamic_cast<TfrmGetNewAddress*>(&dialog)) {
        QCheckBox* both = address->chkEnableReaddressCoupledUnit;
        if (both->isEnabled() && !both->isChecked()) both->click();
        address->cmbAddress->setCurrentIndex(address->cmbAddress->findText(NewAddress));
        address->actOK->trigger();
      } else if (auto* network = dynamic_cast<TfrmAddNetwork*>(&dialog)) {
        network->edtName->setText("Upstairs");
        network->btnOK->click();
      } else if (auto* serials = dynamic_cast<TfrmSerialReaddress*>(&dialog)) {
        serials->actReaddress->trigger();
        serials->accept();
      }
    });
  }
  QString NewAddress;
};

TEST_P(FoundUnitsFreed, AreRefusedWhileADialogEditsAFoundUnitAndRunOnceItCloses) {
  const TFreeingRoad& road = GetParam();
  TApplicationManager* manager = CurrentApplicationManager();
  TZarnUnit* edited = PanelUnit(1);
  ASSERT_NE(edited, nullptr);
  // Shown, as the installer has it: a delete checks first that no dialog is open.
  TOwned<TddFoundationObject> editor(New<TddFoundationObject>());
  editor->EditedObject = edited;
  editor->Form = new QDialog;
  editor->Form->show();
  manager->OpenDirectors.push_back(editor.get());
  const size_t before = Server->ReceivedLines().size();
  (this->*road.Run)();
  const bool standing = Network->PhysicalUnits->IndexOf(edited) >= 0;
  manager->OpenDirectors.clear();
  EXPECT_EQ(Shown, std::vector<int>{road.Refusal});
  if (road.Words) {
    EXPECT_THAT(ShownTexts, ::testing::ElementsAre(::testing::HasSubstr(road.Words)));
  }
  // The edited unit is on network 254, not on the network edited.
  if (road.Run == &FoundUnitsFreed::EditAnotherNetwork) {
    ASSERT_FALSE(ShownTexts.empty());
    EXPECT_EQ(ShownTexts.back().find("this network"), std::string::npos) << ShownTexts.back();
  }
  EXPECT_EQ(Server->ReceivedLines().size(), before);
  EXPECT_TRUE(standing) << "the model freed the found unit a dialog edits";

  Shown.clear();
  (this->*road.Run)();
  EXPECT_EQ(std::count(Shown.begin(), Shown.end(), road.Refusal), 0);
  const std::vector<std::string> lines = Server->ReceivedLines();
  EXPECT_TRUE(std::any_of(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end(),
                          [&](const std::string& line) {
                            return line.find(std::string("]") + road.Sent) != std::string::npos;
                          }))
      << ::testing::PrintToString(lines);
}

INSTANTIATE_TEST_SUITE_P(
    Each, FoundUnitsFreed,
    ::testing::Values(
        TFreeingRoad{"Scan", &FoundUnitsFreed::Scan, 23214, "net flush"},
        TFreeingRoad{"Readdress", &FoundUnitsFreed::Readdress, 23214, "set"},
        TFreeingRoad{"ReaddressToDatabase", &FoundUnitsFreed::ReaddressToDatabase, 23214, "set"},
        TFreeingRoad{"MatchSerials", &FoundUnitsFreed::MatchSerials, 23214, "set"},
        TFreeingRoad{"ReaddressWithTheDatabaseUnit", &FoundUnitsFreed::ReaddressWithTheDatabaseUnit,
                     23214, "set"},
        TFreeingRoad{"CloseNetwork", &FoundUnitsFreed::CloseNetwork, 23114, "net close"},
        TFreeingRoad{"DeleteNetwork", &FoundUnitsFreed::DeleteNetwork, 20023, "net close"},
        TFreeingRoad{"EditNetwork", &FoundUnitsFreed::EditNetwork, 20017, "project stop",
                     "Network cannot be edited, as units on this network are still being "
                     "edited."},
        // Its message names the network whose units are edited, in a number of its own.
        TFreeingRoad{"EditAnotherNetwork", &FoundUnitsFreed::EditAnotherNetwork,
                     OtherNetworksUnitsEditedMessage, "project stop",
                     "Network cannot be edited, as units on network Ground Floor (254) are still "
                     "being edited"}),
    [](const ::testing::TestParamInfo<TFreeingRoad>& info) {
      return std::string(info.param.Name);
    });

// Every road that moves a database unit (the panel's Set Address with its coupled unit, the
// node's Readdress, the conversion that puts its new unit where the old one was), its address
// write taken, refused, cut with the link, left unanswered or taken with its answer too late:
// once the gateway answers again, the unit's address and unit address are both the address the
// gateway's database holds.
struct TDatabaseAddressRoad {
  const char* Name;
  const char* Road;  // "panel", "node" or "conversion"
  const char* Stop;  // "taken", "refused", "dropped", "silent" or "late"
};

class DatabaseAddressRoads : public PhysicalUnitsPanel,
                             public ::testing::WithParamInterface<TDatabaseAddressRoad> {};

TEST_P(DatabaseAddressRoads, LeaveTheUnitWhereTheGatewayHoldsIt) {
  const std::string road = GetParam().Road;
  const std::string stop = GetParam().Stop;
  TZarnUnit* twin = Network->Units->FindByAddress(12);
  ASSERT_NE(twin, nullptr);
  auto* node = dynamic_cast<TnmZarnUnit*>(NodeManagerOf(DatabaseRow(12)));
  ASSERT_NE(node, nullptr);
  // The conversion's new unit is made at the first free address, then moved to 12.
  const bool converting = road == "conversion";
  const std::string oid = converting ? qtest::NextSimOid(*Server, "DEMO") : twin->GetOIDText();
  const std::string held = converting ? "3" : "12";
  const std::string moved = converting ? "12" : "30";
  const std::string write = "\"dbset !" + oid + "/Address\"" + (converting ? " skip 1" : "");
  if (stop == "refused")
    Server->Fault("error \"408 Operation failed: Busy\" for " + write + " times 1");
  else if (stop == "dropped")
    Server->Fault("disconnect for " + write + " times 1");
  else if (stop == "silent")
    Server->Fault("silence for " + write + " times 1");
  else if (stop == "late")
    Server->Fault("delay 20000 for " + write + " times 1");
  SetModalAnswerer([](QDialog& dialog) {
    auto& form = dynamic_cast<TfrmGetNewAddress&>(dialog);
    if (!form.ReaddressCoupledUnit()) form.chkEnableReaddressCoupledUnit->click();
    form.cmbAddress->setCurrentIndex(form.cmbAddress->findText("30"));
    form.actOK->trigger();
  });
  {
    ztest::TReplyClock clock(Server->Sim());
    plat::TScopedClock scope(clock);
    if (stop == "silent") clock.JumpOnceFaultsTaken();
    if (road == "panel") {
      List->setCurrentItem(PanelRow(12));
      // A lost connection passes on to the program's report, the panel's commands tell no loss.
      try {
        Panel->Commands.SetAddress();
      } catch (const std::exception& e) {
        EXPECT_EQ(stop, "dropped") << e.what();
      }
    } else if (road == "node") {
      node->Readdress();
    } else {
      auto* installation = dynamic_cast<TZarnInstallation*>(Ws->Installation);
      runtest::AddCatalogueType(installation->GetUnitCatalog(), "DIM4B", "DIM4.xml");
      PanelUnit(12)->SetUnitType("DIM4B");
      Answer = 1;
      node->OfferConversion();
    }
  }
  ASSERT_EQ(Server->Sim().State().Faults.Armed(), 0u) << "the address write was never met";
  // A gateway that left the write unanswered is not asked what it holds until it answers (a
  // road reads it before it acts, as another program may have moved the unit).
  const std::vector<std::string> lines = Server->ReceivedLines();
  const auto written = std::find_if(lines.rbegin(), lines.rend(), [&](const std::string& line) {
    return line.find("dbset !" + oid + "/Address") != std::string::npos;
  });
  const auto asked = std::count_if(lines.rbegin(), written, [&](const std::string& line) {
    return line.find("dbget !" + oid + "/Address") != std::string::npos;
  });
  if (stop == "silent" || stop == "late") {
    EXPECT_EQ(asked, 0);
  }
  if (stop == "dropped") {
    while (Ws->Communicator->IsConnected()) plat::ProcessMessages();
    ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
  }
  RunHeldRepairs(Ws->Communicator);
  TZarnUnit* unit = nullptr;
  for (int i = 0; i < Network->Units->GetCount(); ++i)
    if (Network->Units->UnitAt(i)->GetOIDText() == oid) unit = Network->Units->UnitAt(i);
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(GatewayAddress(oid), stop == "taken" || stop == "late" ? moved : held);
  EXPECT_EQ(unit->GetAddressDecimal(), GatewayAddress(oid));
  EXPECT_EQ(std::to_string(unit->GetUnitAddress()), GatewayAddress(oid));
}

INSTANTIATE_TEST_SUITE_P(
    Each, DatabaseAddressRoads,
    ::testing::Values(TDatabaseAddressRoad{"panel_taken", "panel", "taken"},
                      TDatabaseAddressRoad{"panel_refused", "panel", "refused"},
                      TDatabaseAddressRoad{"panel_dropped", "panel", "dropped"},
                      TDatabaseAddressRoad{"panel_silent", "panel", "silent"},
                      TDatabaseAddressRoad{"panel_late", "panel", "late"},
                      TDatabaseAddressRoad{"node_taken", "node", "taken"},
                      TDatabaseAddressRoad{"node_refused", "node", "refused"},
                      TDatabaseAddressRoad{"node_dropped", "node", "dropped"},
                      TDatabaseAddressRoad{"node_silent", "node", "silent"},
                      TDatabaseAddressRoad{"node_late", "node", "late"},
                      TDatabaseAddressRoad{"conversion_taken", "conversion", "taken"},
                      TDatabaseAddressRoad{"conversion_refused", "conversion", "refused"},
                      TDatabaseAddressRoad{"conversion_dropped", "conversion", "dropped"},
                      TDatabaseAddressRoad{"conversion_silent", "conversion", "silent"},
                      TDatabaseAddressRoad{"conversion_late", "conversion", "late"}),
    [](const ::testing::TestParamInfo<TDatabaseAddressRoad>& info) {
      return std::string(info.param.Name);
    });

// The kitchen dimmer, in the database and on the bus at 12, is readdressed to 30 with its bus
// unit. Its copy's "UnitAddress" parameter still says 12, as the readdress moves the copy's
// address alone: every road after it that reads the copy, or acts on the unit's address, finds
// both units at 30, sends nothing to 12, and writes no 12 into the unit's address parameter.
class UnitAddressAfterReaddress : public PhysicalUnitsPanel,
                                  public ::testing::WithParamInterface<std::string> {
 protected:
  TnmZarnUnit* UnitNode(int32_t address) {
    return dynamic_cast<TnmZarnUnit*>(NodeManagerOf(DatabaseRow(address)));
  }
  // The unit's dialog, opened as its row opens it, looked at while open, then cancelled.
  void WithOpenDialog(TZarnUnit* unit, const std::function<void()>& look) {
    TApplicationManager* manager = CurrentApplicationManager();
    manager->OpenDirector(unit, udtest::TddRecordingUnit::StaticClass());
    ASSERT_EQ(manager->OpenDirectors.size(), 1u);
    auto* editor = dynamic_cast<TddZarnUnit*>(manager->OpenDirectors.front());
    ASSERT_NE(editor, nullptr);
    look();
    editor->Cancel();
  }
  // The addresses the road showed or left for the kitchen dimmer, on either side.
  std::vector<int32_t> Seen;
  void See(TZarnUnit* unit) {
    Seen.push_back(unit->GetUnitAddress());
    Seen.push_back(unit->UnitAddress->GetValue());
  }
};

TEST_P(UnitAddressAfterReaddress, IsTheOneTheGatewayHolds) {
  const std::string road = GetParam();
  TZarnUnit* dimmer = Network->Units->FindByAddress(12);
  ASSERT_NE(dimmer, nullptr);
  const std::string oid = dimmer->GetOIDText();
  SetModalAnswerer([](QDialog& dialog) {
    auto& form = dynamic_cast<TfrmGetNewAddress&>(dialog);
    if (!form.ReaddressCoupledUnit()) form.chkEnableReaddressCoupledUnit->click();
    form.cmbAddress->setCurrentIndex(form.cmbAddress->findText("30"));
    form.actOK->trigger();
  });
  UnitNode(12)->Readdress();
  ASSERT_EQ(GatewayAddress(oid), "30");
  TZarnUnit* bus = PanelUnit(30);
  ASSERT_NE(bus, nullptr);
  uint64_t offset = 0;
  Server->ReceivedLines(offset);
  Shown.clear();
  SetModalAnswerer(nullptr);
  // The database unit's dialog reads its copy.
  auto openDialog = [this, dimmer] { WithOpenDialog(dimmer, [&] { See(dimmer); }); };
  // A unit found at 21 carries the dimmer's type and serial number.
  auto dimmerFoundAt21 = [this, dimmer] { FoundAt21As(dimmer); };
  if (road == "database_dialog") {
    openDialog();
  } else if (road == "bus_unit_dialog") {
    WithOpenDialog(bus, [&] { See(bus); });
  } else if (road == "database_to_bus") {
    Panel->Commands.TransferDatabaseToNetwork(dimmer);
  } else if (road == "bus_to_database") {
    Panel->Commands.TransferNetworkToDatabase(dimmer);
  } else if (road == "match_serials") {
    // The installer looked at the dimmer first; a bus unit with its serial number stands at 21.
    openDialog();
    dimmerFoundAt21();
    SetModalAnswerer([this](QDialog& dialog) {
      auto& form = dynamic_cast<TfrmSerialReaddress&>(dialog);
      ASSERT_EQ(form.RowCount(), 1);
      Seen.push_back(form.Row(0)->text(4).toInt());
      form.btnClose->click();
    });
    Panel->Commands.MatchSerials();
  } else if (road == "set_address_to_database") {
    // As above: the bus unit at 21 is moved to the dimmer's address, the bus unit there aside.
    openDialog();
    dimmerFoundAt21();
    List->setCurrentItem(PanelRow(21));
    Answer = 1;
    SetModalAnswerer([](QDialog& dialog) { dialog.reject(); });
    Panel->Commands.SetAddressToDatabase();
    // The bus unit that stood at 30 went aside: the unit from 21 stands there now.
    bus = PanelUnit(30);
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(FormatUnitSerialNumber(bus), FormatUnitSerialNumber(dimmer));
  } else if (road == "another_program") {
    // Another program opens the project and reads the dimmer's copy as its dialog does.
    TOwned<TQaldoWorkSpace> other(New<TQaldoWorkSpace>());
    other->Communicator->SetHost("localhost");
    other->Communicator->Port = Server->Port();
    ASSERT_TRUE(other->Communicator->TryConnectOrStartServer());
    dynamic_cast<TZarnInstallation*>(other->Installation)->LoadProjects();
    TProject* theirs = OpenBrowserProject(other.get(), "DEMO");
    ASSERT_NE(theirs, nullptr);
    TZarnUnit* copy = theirs->Networks->FindByNumber(254)->Units->FindByAddress(30);
    ASSERT_NE(copy, nullptr);
    copy->LoadWith({"UnitAttributes", "Database"});
    copy->LoadWith({"ProgrammingParameters", "Database"});
    if (copy->HasDatabaseSession()) copy->LoadWith({"ProgrammingUnlock", "Database"});
    See(copy);
  }
  See(dimmer);
  See(bus);
  EXPECT_THAT(Seen, ::testing::Each(30));
  EXPECT_EQ(GatewayAddress(oid), "30");
  for (const std::string& line : Server->ReceivedLines(offset)) {
    EXPECT_EQ(line.find("254/p/12 "), std::string::npos) << line;
    EXPECT_EQ(line.find("UnitAddress 12"), std::string::npos) << line;
  }
}

INSTANTIATE_TEST_SUITE_P(Each, UnitAddressAfterReaddress,
                         ::testing::Values("database_dialog", "bus_unit_dialog", "database_to_bus",
                                           "bus_to_database", "match_serials",
                                           "set_address_to_database", "another_program"));

// A road that reaches a step freeing the found units without asking the guard first, while a
// dialog edits one of them, stops there before it sends anything: the dialog's unit stands.
TEST_F(PhysicalUnitsPanel, AStepThatFreesFoundUnitsUnderADialogStopsBeforeItSends) {
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"the read-back", [this] { ReadFoundUnitsBack(Network, Form->Browser(), {}); }},
      {"the network's close", [this] { Network->LoadWith({"NetworkClose"}); }},
      {"the network's reload", [this] { Network->LoadWith({"XMLReload"}); }},
  };
  TApplicationManager* manager = CurrentApplicationManager();
  TZarnUnit* edited = PanelUnit(1);
  ASSERT_NE(edited, nullptr);
  TOwned<TddFoundationObject> editor(New<TddFoundationObject>());
  editor->EditedObject = edited;
  manager->OpenDirectors.push_back(editor.get());
  TScopeEnd closed([manager] { manager->OpenDirectors.clear(); });
  for (const auto& [name, step] : steps) {
    SCOPED_TRACE(name);
    const size_t before = Server->ReceivedLines().size();
    try {
      step();
      ADD_FAILURE() << "the step went on";
    } catch (const EAssertionFailed& e) {
      EXPECT_EQ(std::string(e.what()).rfind("A dialog edits a found unit", 0), 0u) << e.what();
    }
    EXPECT_EQ(Server->ReceivedLines().size(), before);
    EXPECT_GE(Network->PhysicalUnits->IndexOf(edited), 0);
  }
}

TEST_F(PhysicalUnitsPanel, ScanNewListsEachUnitOnceCountsTheNewOnesAndUpdateNeedsAGateway) {
  // The relay at 21 is in the list, from the gateway's tree, which is its network model: no
  // search reports it. A key unit at 40 has just been connected, and is in no model yet.
  {
    std::lock_guard lock(Server->Sim().State().Mutex);
    sim::LiveUnit added{40, "KEY6", "1.4", "88.8", {}, {}, {}, {}};
    added.Modelled = false;
    Server->Sim().State().Db.FindProject("DEMO")->LiveNet(254).Units.push_back(added);
  }
  std::vector<std::string> counts;
  TErrorDialogHookScope hook([&](const TErrorDialogRequest& request) {
    Shown.push_back(request.Error->Number);
    if (request.Error->Number == 41919) counts.push_back(request.MessageText);
    return TErrorDialogAnswer{1, false};
  });
  std::vector<std::string> waitTexts;
  QObject::connect(List->model(), &QAbstractItemModel::rowsInserted, [&] {
    if (TApplicationManager* manager = CurrentApplicationManager(); manager && manager->WaitForm)
      waitTexts.push_back(manager->WaitForm->lblDelay->text().toStdString());
  });
  std::vector<std::string> before = Addresses();
  Panel->ScanForNewUnits();
  ASSERT_FALSE(waitTexts.empty());
  for (const std::string& text : waitTexts) EXPECT_EQ(text, "New Unit Found at 40");
  std::vector<std::string> after = Addresses();
  ASSERT_EQ(after.size(), before.size() + 1);
  std::sort(after.begin(), after.end());
  EXPECT_EQ(std::adjacent_find(after.begin(), after.end()), after.end());
  // A second search finds nothing new and adds nothing.
  Panel->ScanForNewUnits();
  EXPECT_EQ(Addresses().size(), before.size() + 1);
  EXPECT_EQ(counts, (std::vector<std::string>{
                        "The Network has been scanned for new units, 1 new units were found",
                        "The Network has been scanned for new units, 0 new units were found"}));
  Panel->UpdateWirelessGatewayCache();
  EXPECT_EQ(Shown, (std::vector<int>{41919, 41919, 3079}));
}

// The gateway reports a unit at an address no unit can have: whichever way the panel finds
// units, that one gets no row (so nothing to add to the database), the others do, and the
// installer is told by the read error naming its UnitAddress.
TEST_F(PhysicalUnitsPanel, AUnitFoundBeyondTheBusIsToldByNameAndGetsNoRow) {
  struct TRoad {
    const char* Name;
    std::function<void()> Find;
    bool Modelled;  // the gateway's model holds it: a search for new units reports only others
  };
  const std::vector<TRoad> roads = {
      {"scan", [this] { Panel->ScanNetwork(); }, true},
      {"scan new", [this] { Panel->ScanForNewUnits(); }, false},
      {"unit tree", [this] { Panel->LoadFromCachedTree(); }, true},
  };
  {
    std::lock_guard lock(Server->Sim().State().Mutex);
    sim::LiveUnit found{300, "KEY6", "1.4", "88.8", {}, {}, {}, {}};
    Server->Sim().State().Db.FindProject("DEMO")->LiveNet(254).Units.push_back(found);
  }
  for (const TRoad& road : roads) {
    SCOPED_TRACE(road.Name);
    {
      std::lock_guard lock(Server->Sim().State().Mutex);
      Server->Sim().State().Db.FindProject("DEMO")->FindLiveUnit(254, 300)->Modelled =
          road.Modelled;
    }
    const std::vector<std::vector<std::string>> details = FindUnitsTellingRefusals(road.Find);
    EXPECT_EQ(std::count(Shown.begin(), Shown.end(), 20042), 1);
    EXPECT_EQ(details,
              (std::vector<std::vector<std::string>>{
                  {"UnitAddress read as \"300\": the unit holds a number from 0 to 255"}}));
    for (int32_t address : {300, 300 & 0xFF})
      EXPECT_EQ(Network->PhysicalUnits->FindByAddress(address), nullptr) << address;
    for (const std::string& row : Addresses()) EXPECT_EQ(row.find("12C"), std::string::npos);
    if (road.Modelled) {
      EXPECT_NE(Network->PhysicalUnits->FindByAddress(21), nullptr);
    }
  }
}

// A unit a search for new units finds shows at once the application and groups the gateway
// reports for it, as after a whole scan.
TEST_F(PhysicalUnitsPanel, AUnitScanNewFindsShowsItsApplicationAndGroupsAtOnce) {
  {
    std::lock_guard lock(Server->Sim().State().Mutex);
    sim::LiveUnit added{40, "RLY8", "1.0", "77.7", {}, {}, {}, {}};
    added.Params = {{"UnitName", "RELAY9", {}},
                    {"Application", "56 255", {}},
                    {"GroupAddress", "255 5 255 255 255 255 255 255", {}}};
    added.Modelled = false;
    Server->Sim().State().Db.FindProject("DEMO")->LiveNet(254).Units.push_back(added);
  }
  TErrorDialogHookScope hook([](const TErrorDialogRequest&) {
    return TErrorDialogAnswer{1, false};
  });
  Panel->ScanForNewUnits();
  QTreeWidgetItem* row = PanelRow(40);
  ASSERT_NE(row, nullptr);
  // The relay's first channel is its slot 1: the column "Group 2".
  int group2 = 0;
  while (group2 < List->columnCount() && List->headerItem()->text(group2) != "Group 2") ++group2;
  // A new unit's row is bold.
  auto shown = [row](int column) {
    return QTextDocumentFragment::fromHtml(row->text(column)).toPlainText().toStdString();
  };
  EXPECT_EQ(shown(4), "Lighting");
  EXPECT_EQ(shown(group2), "Garden");
}

// A unit on the bus reports a secondary application no bus can have: whichever way the panel
// reads the units' applications, the units after it are read all the same, the road ends as it
// would, and the installer is told by the read error naming the Application, once.
TEST_F(PhysicalUnitsPanel, AnApplicationBeyondTheBusStopsNoReadOfThePanel) {
  struct TRoad {
    const char* Name;
    std::function<void()> Read;
    std::vector<int> Shown;
  };
  const std::vector<TRoad> roads = {
      {"scan", [this] { Panel->ScanNetwork(); }, {20042}},
      {"scan new", [this] { Panel->ScanForNewUnits(); }, {20042, 41919}},
  };
  {
    std::lock_guard lock(Server->Sim().State().Mutex);
    sim::LiveUnit added{40, "RLY8", "1.0", "77.7", {}, {}, {}, {}};
    added.Params = {{"UnitName", "RELAY9", {}}, {"Application", "56 300", {}}};
    Server->Sim().State().Db.FindProject("DEMO")->LiveNet(254).Units.push_back(added);
  }
  for (const TRoad& road : roads) {
    SCOPED_TRACE(road.Name);
    {
      std::lock_guard lock(Server->Sim().State().Mutex);
      Server->Sim().State().Db.FindProject("DEMO")->FindLiveUnit(254, 40)->Modelled =
          road.Shown.size() == 1;
    }
    const std::vector<std::vector<std::string>> details = FindUnitsTellingRefusals(road.Read);
    EXPECT_EQ(Shown, road.Shown);
    EXPECT_EQ(details,
              (std::vector<std::vector<std::string>>{
                  {"Application read as \"300\": the unit holds a number from 0 to 255"}}));
    ASSERT_NE(Network->PhysicalUnits->FindByAddress(40), nullptr);
    EXPECT_EQ(Network->PhysicalUnits->FindByAddress(40)->GetApplication2(), nullptr);
  }
}

TEST(DuplicateCheckProgress, LinesBecomeTheWaitFormsPercentages) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"120-Completed MMI 1 of 8.", "Duplicate Unit Check 12% complete"},
      {"120-Completed MMI 3 of 8.", "Duplicate Unit Check 38% complete"},
      {"120-MMI completed 8 of 8.", "Duplicate Check Completed 8 of 8."},
      {"120-Completed MMI x of 16.", "Duplicate Unit Check 50% complete"},
      {"120-Completed MMI 2 of 0.", "Duplicate Unit Check 2 runs complete"},
      {"120-MMI failed - delaying for bridge recovery", "Waiting for Bridge..."},
      {"120-Checking unit addresses", "Checking unit addresses"},
      {"120-Starting CheckUnravel", ""},
      {"120-Unit errors at: 12", ""},
  };
  for (const auto& [line, text] : cases) EXPECT_EQ(DuplicateCheckText(line), text) << line;
}

}  // namespace
