#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QEventLoop>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaObject>
#include <QMessageBox>
#include <QPointer>
#include <QPoint>
#include <QPointF>
#include <QPushButton>
#include <QRect>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QTimer>
#include <QTimerEvent>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

#include "TobrinFixtures.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnNetworkQaldoAgent.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/entity/TobrinPreferences.h"
#include "installation/gui/CurrentApplicationManager.h"
#include "installation/gui/Kel_TddApplication.h"
#include "installation/gui/Kel_TddGroup.h"
#include "installation/gui/Kel_TClientGraphic.h"
#include "installation/gui/Kel_TImageFactory.h"
#include "installation/gui/Kel_TPaintImage.h"
#include "installation/gui/Kel_TddLanguageTagLbxExplorer.h"
#include "installation/gui/Kel_TddLevel.h"
#include "installation/gui/Kel_TfrmLbxGraphicManager.h"
#include "installation/gui/TBrowserContext.h"
#include "installation/gui/Kel_TddPhysicalUnitsDisplay.h"
#include "installation/gui/Kel_TddZarnUnit.h"
#include "installation/gui/Kel_TfTobrinBaseGUI.h"
#include "installation/gui/Kel_TfrmApplication.h"
#include "installation/gui/Kel_TfrmGroupAssign.h"
#include "installation/gui/Kel_TfrmLevelAssign.h"
#include "installation/gui/Kel_TfrmIdentifyUnit.h"
#include "installation/gui/Kel_TfrmPingUnits.h"
#include "installation/gui/Kel_TfrmSaveUnit.h"
#include "installation/gui/Kel_TfrmUnitIdentification.h"
#include "installation/gui/Kel_TfrmUnravel.h"
#include "installation/gui/TGatewayWatch.h"
#include "installation/gui/TNodeManager.h"
#include "installation/gui/TfrmGetNewAddress.h"
#include "installation/gui/TfrmUnitsTransfer.h"
#include "installation/gui/TnmApplication.h"
#include "installation/gui/TnmUnits.h"
#include "installation/gui/TnmZarnUnit.h"
#include "installation/gui/TobrinStartup.h"
#include "installation/units/InstallationWindow.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Look.h"
#include "kel_common/Kel_Picture.h"
#include "kel_common/Kel_Preferences.h"
#include "kel_common/Kel_ScopeEnd.h"
#include "keshgui/Kel_TKeshEdit.h"
#include "keshgui/Kel_TfrmError.h"
#include "keshgui/ModalSeam.h"
#include "keshgui/QtMessagePump.h"
#include "keshgui/ReportingApplication.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "support/EnvironmentSetting.h"
#include "keshxml/Kel_TKeshAttribute.h"
#include "keshxml/Kel_TKeshEntityManager.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/QaldoUnitCodes.h"
#include "qaldo/TGroupLanguage.h"
#include "qaldo/TQaldoLook.h"
#include "qaldo/TLanguageTag.h"
#include "qaldo/TLbxGraphic.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/TQaldoObject.h"
#include "qaldo/TQaldoUnitCatalog.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "qaldo/commands/TqdcNoop.h"
#include "qaldo/commands/TqdcPP.h"
#include "support/ReplyClock.h"
#include "shell/Kel_TApplicationManager.h"
#include "shell/Kel_TDialogDirector.h"
#include "sim/Database.h"
#include "support/GatewayWrites.h"
#include "support/QaldoTestSupport.h"
#include "support/QuestionBoxes.h"
#include "support/TempFolder.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// A widget whose own timer runs a step, as Qt's timers inside widgets (a layout put off, a
// cursor blinking) run theirs.
class TTickingWidget : public QWidget {
 public:
  explicit TTickingWidget(std::function<void()> tick) : Tick(std::move(tick)) { startTimer(0); }

 protected:
  void timerEvent(QTimerEvent* event) override {
    killTimer(event->timerId());
    Tick();
  }

 private:
  std::function<void()> Tick;
};

// The demonstration browser watching its gateway, with every box the installer would read.
class LostGateway : public DemoBrowser {
 protected:
  void SetUp() override {
    DemoBrowser::SetUp();
    RegisterUnexpectedFailureError();
    SetModalAnswerer([this](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog))
        Boxes.push_back(box->text().toStdString());
    });
    Form->WatchGateway(Ws->Communicator);
  }
  void TearDown() override {
    SetModalAnswerer(nullptr);
    DemoBrowser::TearDown();
  }
  // A box or the wait form over the installer's window has gone: the window has the activation
  // back, so that his keys and its shortcuts reach it.
  [[nodiscard]] static bool ActiveAgain(QWidget* window) {
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
  }
  void SelectUnitsNode() {
    Node->TreeNode->setExpanded(true);
    ASSERT_GT(Node->TreeNode->childCount(), 0);
    Form->TreeView1->setCurrentItem(Node->TreeNode->child(0));
  }
  std::string NetworkText() { return Node->TreeNode->text(0).toStdString(); }
  // Two dynamic icons of the project, 2100 and 2101.
  void AddTwoProjectGraphics() {
    TProjectGraphics* graphics = Project->GetGraphics();
    for (int32_t number : {2100, 2101}) {
      TLbxGraphic* graphic = graphics->LbxGraphics->AddGraphic();
      graphic->SetIdentifier(number);
      graphic->SetDescription("Icon " + std::to_string(number));
      graphic->SetFileName("Pic" + std::to_string(number) + ".bmp");
    }
    graphics->Save();
  }
  // An English label row of the network's first group, in the container; the caller owns it.
  TTagPanelDirector* MakeLabelRow(QWidget* container, TLanguageTagType type,
                                  const std::string& value) {
    TZarnGroup* group = FirstGroupOf(Node->Network());
    if (!group) throw std::runtime_error("the demonstration network has no group");
    TGroupLanguage* language = group->Languages->AddLanguage();
    language->SetLanguageType(LanguageTypeFactory()->FindByIdentifier(1));
    language->Flavours->AddFlavour()->SetFlavour(1);
    TLanguageTag* tag = language->Flavours->GetItem(0)->GetLanguageTag();
    tag->SetTagType(type);
    tag->SetTagValue(value);
    TTagPanelDirector* row = New<TTagPanelDirector>();
    row->Setup(container, "Kitchen", language, Project, tag, "English");
    return row;
  }
  // A numbered message is a modal box: the window's events run while it shows.
  void ShowNumberedMessagesAsModalBoxes() {
    DialogHook.emplace([this](const TErrorDialogRequest& request) {
      Shown.push_back(request.Error->Number);
      plat::ProcessMessages();
      QApplication::processEvents();
      return TErrorDialogAnswer{Answer, false};
    });
  }
  // Numbered messages show as modal boxes; every other box's text is kept in Boxes, and the
  // question where to save is answered with OK.
  void AnswerTheUnitDialogsBoxes() {
    ShowNumberedMessagesAsModalBoxes();
    SetModalAnswerer([this](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog))
        Boxes.push_back(box->text().toStdString());
      else if (auto* where = dynamic_cast<TfrmSaveUnit*>(&dialog))
        where->btnOK->click();
    });
  }
  // The unit dialog of PC_TEL, opened by a double click on its row of the list (the
  // database's unless another is given).
  TDialogDirector* OpenPhone(QTreeWidget* list = nullptr) {
    SelectUnitsNode();
    if (!list) list = Form->lsvMain;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      if (QTreeWidgetItem* row = list->topLevelItem(i); row->text(0).startsWith("PC_TEL")) {
        list->setCurrentItem(row);
        emit list->itemDoubleClicked(row, 0);
      }
    auto& open = CurrentApplicationManager()->OpenDirectors;
    return open.size() == 1 ? open.front() : nullptr;
  }
  // The dialog of PC_TEL on the bus, opened from the bus's list, its advanced pages shown.
  QPointer<TfTobrinBaseGUI> OpenLivePhone() {
    SelectUnitsNode();
    auto* bus = Form->findChild<TfrmPhysicalUnitsDisplay*>();
    TDialogDirector* director = bus ? OpenPhone(bus->lsvUnits) : nullptr;
    QPointer<TfTobrinBaseGUI> dialog =
        director ? qobject_cast<TfTobrinBaseGUI*>(director->Form.data()) : nullptr;
    if (dialog) dialog->SetAdvancedView(true);
    return dialog;
  }
  // The unit the one open unit dialog edits.
  static TZarnUnit* EditedUnit() {
    auto& open = CurrentApplicationManager()->OpenDirectors;
    auto* director = open.size() == 1 ? dynamic_cast<TddZarnUnit*>(open.front()) : nullptr;
    return director ? director->Unit() : nullptr;
  }
  // The tries of a lost gateway among the lines it received: each connection begins by asking
  // the gateway's version.
  static long TriesAmong(const std::vector<std::string>& lines) {
    return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.find("get qaldo version") != std::string::npos;
    });
  }
  // PC_TEL of the database, the dialogs' unit.
  TZarnUnit* Phone() { return Project->Networks->FindByNumber(254)->Units->FindByAddress(1); }
  // A parameter of the unit's database copy.
  std::string Held(TZarnUnit* unit, const std::string& name) {
    TOwned<TqdcppQuickGet> get(New<TqdcppQuickGet>(Ws->Communicator));
    get->Unit = "/db/" + unit->GetObjectPath();
    get->SetParameter(name);
    get->Execute();
    return get->Value;
  }
  std::string NameHeld(TZarnUnit* unit) { return Held(unit, "UnitName"); }
  // Another installer ends the unit's sessions knowingly and saves its database copy with the
  // burden switched; the burden it saved.
  std::string AnotherInstallerSwitchesTheBurden(TZarnUnit* unit) {
    std::lock_guard lock(Server->Sim().State().Mutex);
    sim::Database& db = Server->Sim().State().Db;
    std::erase_if(db.Sessions, [](const sim::ProgSession& session) {
      return session.Name.rfind("TheLockSession_", 0) == 0;
    });
    sim::DbObject* copy = db.FindOid(unit->GetOIDText());
    sim::Param* burden = copy ? sim::FindParam(copy->Params, "Burden") : nullptr;
    if (!burden) return {};
    burden->Value = burden->Value == "1" ? "0" : "1";
    return burden->Value;
  }

  std::vector<std::string> Boxes;
};

TEST_F(LostGateway, IsToldOnceShownOnTheTreeNeverCalledACorruptProjectAndClosesQuietly) {
  SelectUnitsNode();
  Form->TreeView1->setCurrentItem(Node->TreeNode);
  Shown.clear();
  Server->Sim().Stop();
  WaitForTheLoss();
  EXPECT_EQ(Boxes, std::vector<std::string>{GatewayLostText("localhost")});
  EXPECT_EQ(NetworkText(), "Network (254) - Ground Floor (running) : Qaldo connection lost");

  // An action that needs the gateway says so, without a class name and without 13046.
  SelectUnitsNode();
  EXPECT_EQ(Boxes, (std::vector<std::string>{GatewayLostText("localhost"),
                                             GatewayStillLostText("localhost")}));
  EXPECT_TRUE(Shown.empty());

  Boxes.clear();
  Form.reset();
  EXPECT_TRUE(Boxes.empty());
  EXPECT_TRUE(Shown.empty());
}

// A loss heard while an action waits on the gateway is told once that action is over, never
// in the middle of its next wait.
TEST_F(LostGateway, ALossHeardInsideAnActionIsToldAfterIt) {
  Server->Sim().Stop();
  while (Ws->Communicator->IsConnected()) plat::ProcessMessagesWhileWaiting();
  plat::ProcessMessagesWhileWaiting();
  EXPECT_TRUE(Boxes.empty());
  QApplication::processEvents();
  EXPECT_EQ(Boxes, std::vector<std::string>{GatewayLostText("localhost")});
}

// A command over several units that loses the link after a unit stood tells the loss in its
// one box at the end; the watch marks the networks and tells it no second time. Each command
// meets the gateway in a browser of its own.
class LostGatewayRuns : public LostGateway, public ::testing::WithParamInterface<std::string> {};

TEST_P(LostGatewayRuns, ARunOverSeveralUnitsTellsItsLossOnce) {
  SelectUnitsNode();
  auto* units = dynamic_cast<TnmUnits*>(NodeManagerOf(Form->TreeView1->currentItem()));
  ASSERT_NE(units, nullptr);
  ShowNumberedMessagesAsModalBoxes();
  Shown.clear();
  Boxes.clear();
  if (GetParam() == "get serials") {
    // The first unit's save is refused; the second's first write loses the link.
    TZarnNetwork* network = Project->Networks->FindByNumber(254);
    network->PhysicalUnits->Clear();
    TOwned<TZarnNetworkQaldoAgent> agent(New<TZarnNetworkQaldoAgent>());
    agent->Target = network;
    LoadPhysicalUnitsFromTree(agent.get());
    // Every unit's serial is out of date, on the gateway as in the model: each has one to write.
    {
      std::lock_guard lock(Server->Sim().State().Mutex);
      for (auto& unit : Server->Sim().State().Db.FindProject("DEMO")->FindNetwork(254)->Children)
        if (unit->Kind == "Unit") unit->SetValue("SerialNumber", "9.9");
    }
    for (int i = 0; i < network->Units->GetCount(); ++i)
      network->Units->UnitAt(i)->SerialNumber->SetAsString("9.9");
    Server->Fault("error \"400 Operation failed: value refused\" for dbset times 1");
    Server->Fault("disconnect for dbset times 1");
    RunGatewayAction([&] { units->GetSerials(); });
  } else {
    // Three relays added at once: the second's add loses the link.
    units = UnitsNodeOfNetwork();
    ASSERT_NE(units, nullptr);
    TUnitType* type = FindUnitTypeByCode(InstallationOf(Project)->GetUnitCatalog()->Units, "REL8");
    ASSERT_NE(type, nullptr);
    AnswerAddingUnits(type, 3, [this](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) Boxes.push_back(box->text().toStdString());
    });
    Server->Fault("disconnect for DBAdd skip 1 times 1");
    RunGatewayAction([&] { units->Add(); });
  }
  ASSERT_EQ(Server->Sim().State().Faults.Armed(), 0u) << "the link was never cut";
  while (Ws->Communicator->IsConnected()) plat::ProcessMessages();
  UntilPutOffCallsAreDue();
  EXPECT_EQ(Shown, std::vector<int>{SavedThenFailedMessage});
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
  EXPECT_EQ(NetworkText(), "Network (254) - Ground Floor (running) : Qaldo connection lost");
}

INSTANTIATE_TEST_SUITE_P(Each, LostGatewayRuns, ::testing::Values("get serials", "add three units"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (c == ' ') c = '_';
                           return name;
                         });

// A node clicked while the gateway is gone shows what it can as a view of its own: its
// heading, its path and the count of the rows it shows, never those of the node before.
TEST_F(LostGateway, ANodeClickedMeanwhileShowsAWholeViewOfItself) {
  SelectUnitsNode();
  ASSERT_GT(Form->lsvMain->topLevelItemCount(), 0);
  const QString before = Form->lblPath->text();
  Server->Sim().Stop();
  WaitForTheLoss();
  Form->TreeView1->setCurrentItem(Node->TreeNode);
  EXPECT_EQ(Boxes.size(), 2u);
  EXPECT_NE(Form->lblPath->text(), before);
  EXPECT_EQ(Form->lblPath->text().toStdString(), " Contents of '" + NetworkText() + "'");
  EXPECT_FALSE(Form->lblHeading->text().isEmpty());
  auto* status = Form->StatusBar1->findChild<QLabel*>("StatusPanel0");
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->text(), QString::number(Form->lsvMain->topLevelItemCount()) + " object(s)");
  // The next node is shown as whole again.
  SelectUnitsNode();
  EXPECT_EQ(Form->lblPath->text().toStdString(),
            " Contents of '" + NetworkText() + "\\" +
                Node->TreeNode->child(0)->text(0).toStdString() + "'");
  EXPECT_EQ(status->text(), QString::number(Form->lsvMain->topLevelItemCount()) + " object(s)");
}

// A show the program asks for while a node's rows are still being read (the fresh show after
// the gateway is found again, a refresh message from another program) comes after that show:
// the list holds the clicked node's rows alone, counted as shown.
TEST_F(LostGateway, AShowAskedForWhileANodeFillsTheListComesAfterIt) {
  SelectUnitsNode();
  TTreeNode* units = Form->TreeView1->currentItem();
  TTreeNode* applications = nullptr;
  for (int i = 0; i < Node->TreeNode->childCount(); ++i)
    if (Node->TreeNode->child(i)->text(0).startsWith("Applications"))
      applications = Node->TreeNode->child(i);
  ASSERT_NE(applications, nullptr);
  const std::vector<std::string> unitRows = RowTexts(0);
  Form->TreeView1->setCurrentItem(applications);
  const std::vector<std::string> applicationRows = RowTexts(0);
  ASSERT_FALSE(unitRows.empty());
  ASSERT_FALSE(applicationRows.empty());
  auto* status = Form->StatusBar1->findChild<QLabel*>("StatusPanel0");
  ASSERT_NE(status, nullptr);

  struct TRoad {
    const char* Name;
    std::function<void()> Arrange;
  };
  for (const TRoad& road : {
           TRoad{"the gateway found again by the click",
                 [this] {
                   Server->Fault("disconnect for noop times 1");
                   TOwned<TqdcNoop> noop(New<TqdcNoop>(Ws->Communicator));
                   EXPECT_ANY_THROW(noop->Execute());
                   WaitForTheLoss();
                 }},
           TRoad{"a refresh message",
                 [] {
                   plat::PostMessage(
                       FindWindow(InstallationWindowClass, InstallationWindowCaption()),
                       WM_REFRESH_INSTALLATION, 0, 0);
                 }},
       })
    for (TTreeNode* clicked : {applications, units}) {
      SCOPED_TRACE(std::string(road.Name) + ", " + clicked->text(0).toStdString());
      Form->TreeView1->setCurrentItem(clicked == units ? applications : units);
      road.Arrange();
      Form->TreeView1->setCurrentItem(clicked);
      QApplication::processEvents();
      EXPECT_TRUE(Ws->Communicator->IsConnected());
      EXPECT_EQ(RowTexts(0), clicked == units ? unitRows : applicationRows);
      EXPECT_EQ(status->text(), QString::number(Form->lsvMain->topLevelItemCount()) + " object(s)");
      EXPECT_EQ(Form->lblPath->text().toStdString(),
                " Contents of '" + NetworkText() + "\\" + clicked->text(0).toStdString() + "'");
    }
  EXPECT_TRUE(Shown.empty());
}

TEST_F(LostGateway, AGatewayThatAnswersAgainIsReconnectedByTheNextAction) {
  Server->Fault("disconnect for noop times 1");
  TOwned<TqdcNoop> noop(New<TqdcNoop>(Ws->Communicator));
  EXPECT_ANY_THROW(noop->Execute());
  WaitForTheLoss();
  ASSERT_EQ(NetworkText(), "Network (254) - Ground Floor (running) : Qaldo connection lost");

  SelectUnitsNode();
  EXPECT_TRUE(Ws->Communicator->IsConnected());
  EXPECT_EQ(NetworkText(), "Network (254) - Ground Floor (running)");
  EXPECT_EQ(Boxes, std::vector<std::string>{GatewayLostText("localhost")});
  EXPECT_TRUE(Shown.empty());
  EXPECT_FALSE(Form->Watch()->IsLost());
}

// The network shown when the gateway is found again offers in its menu and in the toolbar what
// its state read anew allows: running, it can be closed and not opened.
TEST_F(LostGateway, TheShownNetworkFoundAgainOffersWhatItsStateAllows) {
  Form->TreeView1->setCurrentItem(Node->TreeNode);
  UntilPutOffCallsAreDue();
  Server->Sim().Stop();
  WaitForTheLoss();
  Server->Restart();
  BeforeGatewayAction();
  ASSERT_FALSE(Form->Watch()->IsLost());
  UntilPutOffCallsAreDue();
  ASSERT_EQ(NetworkText(), "Network (254) - Ground Floor (running)");
  ExpectOpenAndClose(false, true);
}

// A unit's row drawn while a question is open meets the lost gateway, told before, and what
// its read met waits for the question. Whether or not the installer's action in the question
// finds the gateway again, the failure that comes due then is of the loss told before: it
// tells nothing more, and marks a gateway that is up by then lost no more.
TEST_F(LostGateway, ARowsReadThatMetALossToldBeforeTellsNothingMoreWhenItsTurnComes) {
  SelectUnitsNode();
  LoseTheConnection();
  const std::vector<std::string> toldOnce{GatewayLostText("localhost")};
  ASSERT_EQ(Boxes, toldOnce);
  for (const bool foundAgain : {false, true}) {
    SCOPED_TRACE(foundAgain ? "found again in the question" : "still lost");
    Shown.clear();
    {
      QDialog question(Form.get());
      TModalInput asking(&question);
      Phone()->ApplicationsRead = false;
      Phone()->GroupsRead = false;
      ReadGroupsForRow(Form->lsvMain, Phone());
      if (foundAgain) {
        GatewayActionSlot([] {})();
        ASSERT_TRUE(Ws->Communicator->IsConnected());
      }
    }
    UntilPutOffCallsAreDue();
    EXPECT_EQ(Boxes, toldOnce);
    EXPECT_TRUE(Shown.empty()) << ::testing::PrintToString(Shown);
    EXPECT_EQ(Form->Watch()->IsLost(), !foundAgain);
    EXPECT_EQ(NetworkText(),
              foundAgain ? "Network (254) - Ground Floor (running)"
                         : "Network (254) - Ground Floor (running) : Qaldo connection lost");
  }
}

// The action that finds the gateway again reads the networks again first; the list row it was
// started from stays the one it acts on, and the list is shown afresh once it is over. A row
// of either list, the database's or the bus's, opens its unit so.
TEST_F(LostGateway, ADoubleClickedRowThatReconnectsOpensItsUnit) {
  SelectUnitsNode();
  auto* bus = Form->findChild<TfrmPhysicalUnitsDisplay*>();
  ASSERT_NE(bus, nullptr);
  struct TRoad {
    QTreeWidget* List;
    const char* Title;
    bool NameUnknown;  // read from the unit before its dialog opens
  };
  for (const TRoad& road : {TRoad{Form->lsvMain, "PC_TEL - Unit in Database at Address 1", false},
                            TRoad{bus->lsvUnits, "PC_TEL - Unit on Network at Address 1", false},
                            TRoad{bus->lsvUnits, "PC_TEL - Unit on Network at Address 1", true}}) {
    SCOPED_TRACE(road.Title + std::string(road.NameUnknown ? ", its name unknown" : ""));
    if (road.NameUnknown)
      Project->Networks->FindByNumber(254)->PhysicalUnits->FindByAddress(1)->SetUnitName("");
    QTreeWidgetItem* row = nullptr;
    for (int i = 0; i < road.List->topLevelItemCount() && !row; ++i)
      if (road.List->topLevelItem(i)->text(0).startsWith("PC_TEL"))
        row = road.List->topLevelItem(i);
    ASSERT_NE(row, nullptr);
    road.List->setCurrentItem(row);
    Server->Fault("disconnect for noop times 1");
    TOwned<TqdcNoop> noop(New<TqdcNoop>(Ws->Communicator));
    EXPECT_ANY_THROW(noop->Execute());
    WaitForTheLoss();
    Boxes.clear();

    emit road.List->itemDoubleClicked(row, 0);
    EXPECT_TRUE(Ws->Communicator->IsConnected());
    ASSERT_EQ(CurrentApplicationManager()->OpenDirectors.size(), 1u);
    TDialogDirector* director = CurrentApplicationManager()->OpenDirectors.front();
    EXPECT_EQ(director->Form->windowTitle().toStdString(), road.Title);
    QApplication::processEvents();
    EXPECT_GT(road.List->topLevelItemCount(), 0);
    EXPECT_TRUE(Shown.empty());
    EXPECT_TRUE(Boxes.empty()) << ::testing::PrintToString(Boxes);
    qobject_cast<QDialog*>(director->Form)->reject();
    QApplication::processEvents();
    ASSERT_TRUE(CurrentApplicationManager()->OpenDirectors.empty());
  }
}

// The unit dialog of PC_TEL meets a connection lost in the middle of its steps: told what
// stood and what failed, never a save that did not stand, and the gateway, up all along, is
// found again by the dialog's next step (its save, its close by OK, Cancel, Esc or the close
// box). After it the unit is programmed again as ever.
TEST_F(LostGateway, AUnitDialogMeetingALostConnectionTellsWhatStoodAndFindsTheGatewayAgain) {
  AnswerTheUnitDialogsBoxes();
  auto click = [](const char* button) {
    return [button](QDialog& form) { form.findChild<QPushButton*>(button)->click(); };
  };
  const std::function<void(QDialog&)> ok = click("btnOk");
  const std::function<void(QDialog&)> cancel = click("btnCancel");
  const std::function<void(QDialog&)> escape = [](QDialog& form) {
    QTest::keyClick(&form, Qt::Key_Escape);
  };
  // As the window system closes it: a platform window's close is the close box's.
  const std::function<void(QDialog&)> closeBox = [](QDialog& form) {
    form.winId();
    form.windowHandle()->close();
  };
  const std::string lost = GatewayLostText("localhost");
  struct TRoad {
    const char* Name;
    std::string Fault;  // armed on the open dialog; empty: the connection is lost before
    std::function<void(QDialog&)> Action;
    std::vector<int> Told;  // the numbered messages
    bool Failed = false;    // the save did not stand: the dialog stays with the edits
  };
  for (const TRoad& road : {
           // The unit answered; the project's save after it met the loss.
           TRoad{"saved, then the project save",
                 "disconnect for \"project save\" times 1",
                 ok,
                 {SavedThenFailedMessage}},
           // The unit's "pp save" met the loss: its outcome is unknown, nothing is called saved.
           TRoad{"lost at the save", "disconnect for \"pp save\" times 1", ok, {20037}, true},
           TRoad{"OK", "", ok, {}},
           TRoad{"Cancel", "", cancel, {}},
           TRoad{"Esc", "", escape, {}},
           TRoad{"the close box", "", closeBox, {}},
       }) {
    SCOPED_TRACE(road.Name);
    TDialogDirector* director = OpenPhone();
    ASSERT_NE(director, nullptr);
    QPointer<QDialog> form = qobject_cast<QDialog*>(director->Form);
    ASSERT_TRUE(form);
    if (road.Fault.empty()) {
      Server->Fault("disconnect for noop times 1");
      TOwned<TqdcNoop> noop(New<TqdcNoop>(Ws->Communicator));
      EXPECT_ANY_THROW(noop->Execute());
      WaitForTheLoss();
    } else {
      Server->Fault(road.Fault);
    }
    Shown.clear();
    if (road.Failed) Phone()->SetUnitName("ANNEX");
    road.Action(*form);
    QApplication::processEvents();
    EXPECT_EQ(Shown, road.Told);
    if (road.Failed) {
      // Nothing is lost: OK again saves the edits, over the connection found again.
      ASSERT_TRUE(form);
      EXPECT_EQ(CurrentApplicationManager()->OpenDirectors.size(), 1u);
      EXPECT_EQ(Phone()->GetUnitName(), "ANNEX");
      Shown.clear();
      ok(*form);
      QApplication::processEvents();
      EXPECT_TRUE(Shown.empty()) << ::testing::PrintToString(Shown);
      EXPECT_EQ(NameHeld(Phone()), "ANNEX");
    }
    EXPECT_TRUE(CurrentApplicationManager()->OpenDirectors.empty());
    // The loss is told once; no step says the gateway cannot be reached while it is up.
    EXPECT_EQ(Boxes, std::vector<std::string>{lost});

    // The unit is the installer's to program again; a session the lost connection left is
    // ours by its name, and went unasked.
    Boxes.clear();
    Shown.clear();
    director = OpenPhone();
    ASSERT_NE(director, nullptr);
    EXPECT_TRUE(Ws->Communicator->IsConnected());
    ok(*qobject_cast<QDialog*>(director->Form));
    EXPECT_TRUE(CurrentApplicationManager()->OpenDirectors.empty());
    EXPECT_TRUE(Shown.empty()) << ::testing::PrintToString(Shown);
    EXPECT_TRUE(Boxes.empty()) << ::testing::PrintToString(Boxes);
    Boxes.clear();
  }
}

// A save of the unit on the bus that failed, then Cancel: the bus list shows the Part Name the
// unit holds, not the one typed, whether the gateway refused the save, lost the link and came
// back, or is gone when Cancel reads the unit.
TEST_F(LostGateway, CancelAfterAFailedLiveSaveShowsThePartNameTheUnitHolds) {
  AnswerTheUnitDialogsBoxes();
  const auto clickOn = [](QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); };
  auto heldOnTheBus = [this] {
    std::lock_guard lock(Server->Sim().State().Mutex);
    sim::Project* demo = Server->Sim().State().Db.FindProject("DEMO");
    return sim::FindParam(demo->FindLiveUnit(254, 1)->Params, "UnitName")->Value;
  };
  auto shownOnTheBus = [this]() -> std::string {
    QTreeWidget* list = Form->findChild<TfrmPhysicalUnitsDisplay*>()->lsvUnits;
    int column = 0;
    while (column < list->columnCount() && list->headerItem()->text(column) != "Part Name")
      ++column;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      if (QTreeWidgetItem* row = list->topLevelItem(i); row->text(0).startsWith("PC_TEL"))
        return row->text(column).toStdString();
    return "no row";
  };
  const struct TRoad {
    const char* Name;
    std::string Fault;
    bool GatewayGoneAtCancel;
  } roads[] = {
      {"refused by the unit", "error \"408 Operation failed: Unit did not respond\" for \"pp save\"",
       false},
      {"the link dropped at the save, found again", "disconnect for \"pp save\"", false},
      {"the link dropped at the save, the gateway gone at Cancel", "disconnect for \"pp save\"",
       true},
  };
  for (const TRoad& road : roads) {
    SCOPED_TRACE(road.Name);
    Boxes.clear();
    QPointer<TfTobrinBaseGUI> dialog = OpenLivePhone();
    ASSERT_NE(dialog, nullptr);
    const std::string held = heldOnTheBus();
    ASSERT_EQ(shownOnTheBus(), held);
    auto* name = dialog->findChild<QLineEdit*>("edtUnitName");
    ASSERT_NE(name, nullptr);
    name->selectAll();
    QTest::keyClicks(name, "ANNEX");
    Server->Fault(road.Fault + " times 1");
    clickOn(dialog->btnOk);
    ASSERT_TRUE(dialog) << "a failed save keeps the dialog";
    ASSERT_EQ(heldOnTheBus(), held) << "the unit never took the name";
    if (road.GatewayGoneAtCancel) {
      Server->Sim().Stop();
      WaitForTheLoss();
    }
    clickOn(dialog->btnCancel);
    QApplication::processEvents();
    EXPECT_TRUE(CurrentApplicationManager()->OpenDirectors.empty());
    EXPECT_EQ(shownOnTheBus(), held);
    if (road.GatewayGoneAtCancel) {
      Server->Restart();
      ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
    }
  }
}

// Given up, the unit dialog only reads what the gateway holds: a write its read tried would be
// refused before it left and told as this program's fault, once, for the database's unit and
// the bus's.
TEST_F(LostGateway, TheUnitDialogsReadAfterCancelWritesNothing) {
  AnswerTheUnitDialogsBoxes();
  for (const bool live : {false, true}) {
    SCOPED_TRACE(live ? "the unit on the bus" : "the database's unit");
    Boxes.clear();
    QPointer<TfTobrinBaseGUI> dialog;
    if (live) {
      dialog = OpenLivePhone();
    } else if (TDialogDirector* director = OpenPhone()) {
      dialog = qobject_cast<TfTobrinBaseGUI*>(director->Form.data());
    }
    ASSERT_NE(dialog, nullptr);
    uint64_t mark = 0;
    Server->ReceivedLines(mark);
    Shown.clear();
    qtest::TWriteTriedInALook tried("dbset !1/TagName Tried");
    QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
    // The refusal is told once the dialog's close has ended.
    UntilPutOffCallsAreDue();
    EXPECT_TRUE(CurrentApplicationManager()->OpenDirectors.empty());
    EXPECT_EQ(tried.TriedIn, "the unit dialog's read after Cancel");
    EXPECT_EQ(qtest::GatewayWrites(Server->ReceivedLines(mark)), std::vector<std::string>());
    EXPECT_EQ(Shown, std::vector<int>{WriteInLookMessage});
    EXPECT_EQ(Boxes, std::vector<std::string>());
  }
}

namespace {

// The ways a dialog is left without OK: its Cancel button, the Esc key, the platform's close.
struct TDialogClose {
  const char* Name;
  std::function<void(TfTobrinBaseGUI&)> Close;
};
const std::vector<TDialogClose>& ClosesWithoutOk() {
  static const std::vector<TDialogClose> closes = {
      {"Cancel",
       [](TfTobrinBaseGUI& dialog) { QTest::mouseClick(dialog.btnCancel, Qt::LeftButton); }},
      {"Esc", [](TfTobrinBaseGUI& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }},
      {"the close box",
       [](TfTobrinBaseGUI& dialog) {
         dialog.winId();
         dialog.windowHandle()->close();
       }},
  };
  return closes;
}

}  // namespace

// A save of the unit on the bus that did not stand whole, then the dialog closed without OK
// (Cancel, Esc, the close box): everything the dialog could have changed is as the gateway holds
// it, whether the gateway refused the save, lost the link and came back, or is gone when the
// dialog closes. A value, a reference, the unit's group slots and a field kept by the database
// alike; what a target took stays as it took it.
TEST_F(LostGateway, ADialogClosedAfterAFailedLiveSaveHoldsWhatTheGatewayHolds) {
  AnswerTheUnitDialogsBoxes();
  TZarnNetwork* network = Node->Network();
  TZarnUnit* copy = Phone();
  ASSERT_NE(copy, nullptr);
  auto groupsOf = [](TZarnUnit* unit) {
    std::string names;
    for (int i = 0; i < unit->Groups->GetCount(); ++i)
      if (auto* group = dynamic_cast<TZarnGroup*>(unit->Groups->GetItem(i)))
        names += group->GetTagName() + ";";
    return names;
  };
  auto applicationOf = [](TZarnUnit* unit) {
    TZarnApplication* application = unit->GetApplication();
    return application ? application->GetTagName() : std::string("(none)");
  };
  auto storedNotes = [this, copy] {
    std::lock_guard lock(Server->Sim().State().Mutex);
    const sim::DbObject* held = Server->Sim().State().Db.FindOid(copy->GetOIDText());
    const std::string* notes = held ? held->Value("Description") : nullptr;
    return notes ? *notes : std::string();
  };
  struct TField {
    const char* Kind;
    std::function<void(TZarnUnit*)> Change;
    std::function<std::string(TZarnUnit*)> Held;
    bool KeptByTheDatabase = false;
  };
  const TField fields[] = {
      {"a value",
       [](TZarnUnit* unit) {
         unit->SetUnitName(unit->GetUnitName() == "ANNEX" ? "LOBBY" : "ANNEX");
       },
       [](TZarnUnit* unit) { return unit->GetUnitName(); }},
      {"a reference",
       [network, applicationOf](TZarnUnit* unit) {
         for (int i = 0; i < network->Applications->GetCount(); ++i)
           if (TZarnApplication* other = network->Applications->ApplicationAt(i);
               applicationOf(unit) != other->GetTagName()) {
             unit->SetApplication(other);
             return;
           }
       },
       applicationOf},
      {"the group slots",
       [network](TZarnUnit* unit) {
         TZarnGroup* group = FirstGroupOf(network);
         const bool held = unit->Groups->IndexOf(group) >= 0;
         unit->Groups->Clear();
         if (!held) unit->Groups->Add(group);
       },
       groupsOf},
      {"a field kept by the database",
       [](TZarnUnit* unit) {
         unit->Description->SetAsString(
             unit->Description->GetAsString() == "Typed here" ? "Typed there" : "Typed here");
       },
       [](TZarnUnit* unit) { return unit->Description->GetAsString(); }, true},
  };
  const struct TRoad {
    const char* Name;
    std::string Fault;
    bool UnitTookIt;
    bool GatewayGoneAtClose;
  } roads[] = {
      {"refused by the unit",
       "error \"408 Operation failed: Unit did not respond\" for \"pp save\"", false, false},
      {"the link dropped at the save, found again", "disconnect for \"pp save\"", false, false},
      {"the link dropped at the save, the gateway gone at the close", "disconnect for \"pp save\"",
       false, true},
      {"the unit took it, the database refused, the gateway gone at the close",
       "error \"408 Operation failed: Busy\" for \"pp save\" skip 1", true, true},
  };
  for (const TRoad& road : roads)
    for (const TDialogClose& close : ClosesWithoutOk()) {
      SCOPED_TRACE(std::string(road.Name) + ", " + close.Name);
      Boxes.clear();
      QPointer<TfTobrinBaseGUI> dialog = OpenLivePhone();
      ASSERT_NE(dialog, nullptr);
      TZarnUnit* unit = EditedUnit();
      ASSERT_NE(unit, nullptr);
      std::vector<std::string> asRead;
      std::vector<std::string> asChanged;
      for (const TField& field : fields) asRead.push_back(field.Held(unit));
      for (const TField& field : fields) field.Change(unit);
      for (const TField& field : fields) asChanged.push_back(field.Held(unit));
      for (size_t i = 0; i < std::size(fields); ++i)
        ASSERT_NE(asChanged[i], asRead[i]) << fields[i].Kind << " was not changed";
      Server->Fault(road.Fault + " times 1");
      QTest::mouseClick(dialog->btnOk, Qt::LeftButton);
      ASSERT_TRUE(dialog) << "a failed save keeps the dialog";
      const std::string notesStored = storedNotes();
      // What the unit holds after a save it took is what the save read back from it.
      std::vector<std::string> asSaved;
      for (const TField& field : fields) asSaved.push_back(field.Held(unit));
      if (road.GatewayGoneAtClose) {
        Server->Sim().Stop();
        WaitForTheLoss();
      }
      close.Close(*dialog);
      QApplication::processEvents();
      EXPECT_TRUE(CurrentApplicationManager()->OpenDirectors.empty());
      for (size_t i = 0; i < std::size(fields); ++i) {
        const TField& field = fields[i];
        const std::string held = field.KeptByTheDatabase
                                     ? (notesStored == asChanged[i] ? asChanged[i] : asRead[i])
                                     : (road.UnitTookIt ? asSaved[i] : asRead[i]);
        EXPECT_EQ(field.Held(unit), held) << field.Kind;
      }
      if (road.GatewayGoneAtClose) {
        Server->Restart();
        ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
      }
    }
}

// Another program writes the unit while the dialog's session is gone with the dropped link: the
// dialog closed without OK then leaves what the unit holds now, not what it held at the open.
TEST_F(LostGateway, ADialogClosedAfterAFailedLiveSaveHoldsWhatAnotherProgramWroteSince) {
  AnswerTheUnitDialogsBoxes();
  auto setLiveParam = [this](const char* name, const std::string& value) {
    std::lock_guard lock(Server->Sim().State().Mutex);
    sim::LiveUnit* live = Server->Sim().State().Db.FindProject("DEMO")->FindLiveUnit(254, 1);
    sim::FindParam(live->Params, name)->Value = value;
  };
  for (const TDialogClose& close : ClosesWithoutOk()) {
    SCOPED_TRACE(close.Name);
    Boxes.clear();
    setLiveParam("Application", "224 255");
    setLiveParam("Burden", "1");
    QPointer<TfTobrinBaseGUI> dialog = OpenLivePhone();
    ASSERT_NE(dialog, nullptr);
    TZarnUnit* unit = EditedUnit();
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(unit->GetApplication(), nullptr);
    ASSERT_EQ(unit->GetApplication()->GetTagName(), "Telephony");
    ASSERT_TRUE(unit->GetBurden());
    unit->SetUnitName("TYPED");
    Server->Fault("disconnect for \"pp save\" times 1");
    QTest::mouseClick(dialog->btnOk, Qt::LeftButton);
    ASSERT_TRUE(dialog) << "a failed save keeps the dialog";
    // The other program's save.
    setLiveParam("Application", "56 255");
    setLiveParam("Burden", "0");
    close.Close(*dialog);
    QApplication::processEvents();
    ASSERT_TRUE(CurrentApplicationManager()->OpenDirectors.empty());
    EXPECT_EQ(unit->GetUnitName(), "PHONE");
    TZarnApplication* application = unit->GetApplication();
    EXPECT_EQ(application ? application->GetTagName() : std::string("(none)"), "Lighting");
    EXPECT_FALSE(unit->GetBurden());
  }
}

// A read-back held for the database unit (a save of its Notes from another window, which the
// gateway left unanswered after taking it) while the installer types his Notes into the unit's
// dialog. OK writes exactly what he typed on top of what the gateway holds; Cancel, Esc and the
// close box leave the model as the gateway holds it, or, gone, as it last told it. He is told
// nothing but the loss, and the dialog never shows the gateway's value over his.
TEST_F(LostGateway, AUnitDialogsTypedValuesMeetWhatWasHeldForTheUnitOnlyAtItsClose) {
  AnswerTheUnitDialogsBoxes();
  const std::string lost = GatewayLostText("localhost");
  auto stored = [this](TZarnUnit* unit) {
    std::lock_guard lock(Server->Sim().State().Mutex);
    const sim::DbObject* held = Server->Sim().State().Db.FindOid(unit->GetOIDText());
    const std::string* notes = held ? held->Value("Description") : nullptr;
    return notes ? *notes : std::string("(none)");
  };
  auto store = [this](TZarnUnit* unit, const std::string& notes) {
    std::lock_guard lock(Server->Sim().State().Mutex);
    if (sim::DbObject* held = Server->Sim().State().Db.FindOid(unit->GetOIDText()))
      held->SetValue("Description", notes);
  };
  struct TClose {
    const char* Name;
    std::function<void(TfTobrinBaseGUI&)> Close;
    bool Ok = false;
  };
  std::vector<TClose> closes{
      {"OK", [](TfTobrinBaseGUI& dialog) { QTest::mouseClick(dialog.btnOk, Qt::LeftButton); },
       true}};
  for (const TDialogClose& close : ClosesWithoutOk()) closes.push_back({close.Name, close.Close});
  enum class TGateway { FoundAgain, StillGone, FoundByAnotherWindowThenGone, AnotherProgramWrote };
  const struct TRoad {
    const char* Name;
    TGateway Gateway;
  } roads[] = {
      {"the link dropped, the gateway found again at the close", TGateway::FoundAgain},
      {"the gateway gone at the close", TGateway::StillGone},
      {"another window's action found the gateway again and ran the repairs, gone at the close",
       TGateway::FoundByAnotherWindowThenGone},
      {"another program wrote the Notes after the held save", TGateway::AnotherProgramWrote},
  };
  for (const TRoad& road : roads)
    for (const TClose& close : closes) {
      SCOPED_TRACE(std::string(road.Name) + ", " + close.Name);
      Boxes.clear();
      Shown.clear();
      TDialogDirector* director = OpenPhone();
      ASSERT_NE(director, nullptr);
      QPointer<TfTobrinBaseGUI> dialog = qobject_cast<TfTobrinBaseGUI*>(director->Form.data());
      ASSERT_NE(dialog, nullptr);
      dialog->SetAdvancedView(true);
      TZarnUnit* unit = EditedUnit();
      ASSERT_NE(unit, nullptr);
      const std::string asRead = unit->GetDescription();
      // The other window's save: the gateway took it, the model gives it back and holds its
      // read for the next action.
      store(unit, "Elsewhere");
      {
        TQaldoObjectChange change(unit, "Description");
        unit->SetDescription("Elsewhere");
        change.ReadBack(false);
      }
      ASSERT_EQ(unit->GetDescription(), asRead);
      TKeshEdit* notes = dialog->IdentificationPanel()->edtDescription;
      notes->setFocus();
      notes->selectAll();
      QTest::keyClicks(notes, "Typed");
      std::string gatewayHolds = "Elsewhere";
      if (road.Gateway == TGateway::AnotherProgramWrote) {
        gatewayHolds = "Another's";
        store(unit, gatewayHolds);
      } else {
        Server->Fault("disconnect for noop times 1");
        TOwned<TqdcNoop> noop(New<TqdcNoop>(Ws->Communicator));
        EXPECT_ANY_THROW(noop->Execute());
        WaitForTheLoss();
        if (road.Gateway == TGateway::FoundByAnotherWindowThenGone) {
          RunGatewayAction([] { BeforeGatewayAction(); });
          ASSERT_TRUE(Ws->Communicator->IsConnected());
          Server->Fault("disconnect for noop times 1");
          TOwned<TqdcNoop> again(New<TqdcNoop>(Ws->Communicator));
          EXPECT_ANY_THROW(again->Execute());
          WaitForTheLoss();
        }
        if (road.Gateway != TGateway::FoundAgain) Server->Sim().Stop();
      }
      // Whatever ran meanwhile, the dialog shows what he typed.
      EXPECT_EQ(notes->text().toStdString(), "Typed");
      close.Close(*dialog);
      QApplication::processEvents();
      if (road.Gateway == TGateway::StillGone ||
          road.Gateway == TGateway::FoundByAnotherWindowThenGone) {
        EXPECT_THAT(Boxes, Contains(lost));
        if (close.Ok) {
          // Nothing of his is lost: the dialog stays with it until he leaves it.
          ASSERT_TRUE(dialog);
          EXPECT_EQ(unit->GetDescription(), "Typed");
          QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
          QApplication::processEvents();
        }
        EXPECT_TRUE(CurrentApplicationManager()->OpenDirectors.empty());
        EXPECT_EQ(unit->GetDescription(), asRead) << "the model holds what the gateway last told";
        Server->Restart();
        ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
        // The next open shows the units afresh, as a click on another node and back does.
        Form->TreeView1->setCurrentItem(Node->TreeNode);
        continue;
      }
      EXPECT_TRUE(CurrentApplicationManager()->OpenDirectors.empty());
      const std::string expected = close.Ok ? "Typed" : gatewayHolds;
      EXPECT_EQ(stored(unit), expected) << "the gateway";
      EXPECT_EQ(unit->GetDescription(), expected) << "the model";
      EXPECT_TRUE(Shown.empty()) << ::testing::PrintToString(Shown);
      for (const std::string& box : Boxes) EXPECT_EQ(box, lost);
    }
}

// A session another program left open on the unit (a program that lost its connection, its
// name bare of any mark of ours) is put to the installer when he opens the unit. The question's
// long text wraps within the screen, both answers on it, and Escape leaves the session to its
// holder rather than leave ending it the only answer at hand.
TEST_F(LostGateway, TheQuestionOfALeftSessionFitsTheScreenAndEscapeLeavesTheSession) {
  AnswerTheUnitDialogsBoxes();
  {
    std::lock_guard lock(Server->Sim().State().Mutex);
    sim::ProgSession left;
    left.Name = "TheLockSession_DbDEMONet254_Unit1";
    Server->Sim().State().Db.Sessions.push_back(left);
  }

  // The error dialog as the installer meets it.
  DialogHook.reset();
  std::vector<std::pair<QString, int>> answered;
  SetModalAnswerer([&](QDialog& dialog) {
    auto* box = dynamic_cast<TfrmError*>(&dialog);
    if (!box) return;
    ExpectBoxFitsTheScreen(*box);
    QTest::keyClick(box, Qt::Key_Escape);
    answered.emplace_back(box->windowTitle(), box->result());
  });
  if (TDialogDirector* again = OpenPhone())
    qobject_cast<QDialog*>(again->Form)->findChild<QPushButton*>("btnCancel")->click();
  QApplication::processEvents();
  ASSERT_FALSE(answered.empty());
  EXPECT_EQ(answered.front(), std::make_pair(QString("Warning - 20080"), 2));
}

// The unit dialog of PC_TEL on the bus saves to the unit and to the database, and the
// connection is lost in the middle of it. The steps after the loss find the gateway, up all
// along, again: the installer hears of the loss once and of the part that failed, never that
// the gateway cannot be reached, and the part after the loss still reaches its target.
TEST_F(LostGateway, AConnectionLostInTheMiddleOfASaveIsFoundAgainByTheSavesNextStep) {
  AnswerTheUnitDialogsBoxes();
  SelectUnitsNode();
  auto* bus = Form->findChild<TfrmPhysicalUnitsDisplay*>();
  ASSERT_NE(bus, nullptr);
  // The sessions' names the save uses, with this program's mark of the current connection.
  const auto database = [this] {
    return "TheLockSession_DbDEMONet254_Unit1" + Ws->Communicator->SessionMark();
  };
  const auto live = [this] {
    return "TheLockSession_Net254_Unit1" + Ws->Communicator->SessionMark();
  };
  // OK; true when the dialog closed.
  auto save = [this] {
    QApplication::processEvents();
    auto& open = CurrentApplicationManager()->OpenDirectors;
    EXPECT_EQ(open.size(), 1u);
    if (open.size() != 1) return false;
    qobject_cast<QDialog*>(open.front()->Form)->findChild<QPushButton*>("btnOk")->click();
    QApplication::processEvents();
    return open.empty();
  };
  std::string otherNetwork;
  for (int i = 0; i < Project->Networks->GetCount(); ++i)
    if (TZarnNetwork* network = Project->Networks->NetworkAt(i); network != Node->Network())
      otherNetwork = network->GetOIDText();
  ASSERT_FALSE(otherNetwork.empty());
  struct TRoad {
    const char* Name;
    std::string Command;  // the one whose connection drops, and its session
    bool DatabaseSession;
    std::vector<int> Told;    // the numbered messages
    bool DatabaseSavedAfter;  // the database's save goes out after the loss
  };
  for (const TRoad& road : {
           // The unit's part, the dialog's own, goes first and fails; the database's, over a
           // connection found again, starts a session of its own.
           TRoad{"the unit's write", "pp set", false, {20037}, true},
           TRoad{"the unit's save", "pp save", false, {20037}, true},
           // The database's part fails last; the unit's session, opened through the lost
           // connection, is ours by its name and ended unasked.
           TRoad{"the database's write", "pp set", true, {20037}, false},
           TRoad{"the database's save", "pp save", true, {20037}, false},
       }) {
    SCOPED_TRACE(road.Name);
    ASSERT_NE(OpenPhone(bus->lsvUnits), nullptr);
    const std::string session = road.DatabaseSession ? database() : live();
    Server->Fault("disconnect for \"" + road.Command + " " + session + "\" times 1");
    uint64_t offset = 0;
    Server->ReceivedLines(offset);
    Boxes.clear();
    Shown.clear();
    // A part failed: the dialog stays with the installer's edits, and OK again saves them.
    EXPECT_FALSE(save());
    EXPECT_EQ(Shown, road.Told);
    EXPECT_EQ(Boxes, std::vector<std::string>{GatewayLostText("localhost")});
    EXPECT_TRUE(Ws->Communicator->IsConnected());
    const std::vector<std::string> lines = Server->ReceivedLines(offset);
    if (road.DatabaseSavedAfter) {
      EXPECT_THAT(lines, Contains(HasSubstr("pp save " + database())));
    }
    // The networks' state, read anew once the gateway is found (the other network's, which the
    // save never reads), waits until the save is over.
    const auto lineWith = [&](const std::string& text) {
      return [text](const std::string& line) { return line.find(text) != std::string::npos; };
    };
    const auto statusRead =
        std::find_if(lines.begin(), lines.end(), lineWith(otherNetwork + " InterfaceState"));
    const auto saved = std::find_if(lines.rbegin(), lines.rend(), lineWith("project save"));
    ASSERT_NE(statusRead, lines.end()) << ::testing::PrintToString(lines);
    ASSERT_NE(saved, lines.rend()) << ::testing::PrintToString(lines);
    EXPECT_GT(statusRead - lines.begin(), lines.rend() - saved - 1)
        << ::testing::PrintToString(lines);
    Shown.clear();
    EXPECT_TRUE(save());
    EXPECT_TRUE(Shown.empty()) << ::testing::PrintToString(Shown);
    // The unit is the installer's to program again; the sessions the lost connection left are
    // put to him, and go.
    Boxes.clear();
    Shown.clear();
    ASSERT_NE(OpenPhone(bus->lsvUnits), nullptr);
    EXPECT_TRUE(save());
    EXPECT_TRUE(Shown.empty()) << ::testing::PrintToString(Shown);
    EXPECT_TRUE(Boxes.empty()) << ::testing::PrintToString(Boxes);
    TOwned<TqdcPPUnits> sessions(New<TqdcPPUnits>(Ws->Communicator));
    sessions->Execute();
    EXPECT_TRUE(sessions->SessionLines.empty()) << ::testing::PrintToString(sessions->SessionLines);
  }
}

// The database copy of PC_TEL changes while its dialog is open: another installer ends the
// dialog's session knowingly and saves, the link dropped first or not. OK does not write over
// his change unknowingly: the installer is told which value differs, and reads the unit again
// (his edits give way, the dialog stays open) or writes his own over it knowingly. Cancel, Esc
// and the close box drop the edits: the session ended already, and nothing failed.
TEST_F(LostGateway, AUnitDialogAsksBeforeWritingOverAnotherInstallersChange) {
  AnswerTheUnitDialogsBoxes();
  // The save goes to the database copy.
  SetModalAnswerer([this](QDialog& dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(&dialog))
      Boxes.push_back(box->text().toStdString());
    else if (auto* where = dynamic_cast<TfrmSaveUnit*>(&dialog)) {
      where->chkUnit->setChecked(false);
      where->chkDatabase->setChecked(true);
      where->btnOK->click();
    }
  });
  const std::function<void(QDialog&)> ok = [](QDialog& form) {
    form.findChild<QPushButton*>("btnOk")->click();
  };
  const std::function<void(QDialog&)> cancel = [](QDialog& form) {
    form.findChild<QPushButton*>("btnCancel")->click();
  };
  const std::function<void(QDialog&)> escape = [](QDialog& form) {
    QTest::keyClick(&form, Qt::Key_Escape);
  };
  const std::function<void(QDialog&)> closeBox = [](QDialog& form) { form.close(); };
  struct TRoad {
    const char* Name;
    bool LinkDropped;
    std::function<void(QDialog&)> Action;
    int Answer;  // to the question after OK: 1 reads the unit again, 2 overwrites, 3 cancels
  };
  for (const TRoad& road :
       {TRoad{"read again", false, ok, 1}, TRoad{"overwrite", false, ok, 2},
        TRoad{"cancel", false, ok, 3}, TRoad{"the link dropped, read again", true, ok, 1},
        TRoad{"the link dropped, overwrite", true, ok, 2}, TRoad{"Cancel", false, cancel, 0},
        TRoad{"Esc", false, escape, 0}, TRoad{"the close box", false, closeBox, 0}}) {
    SCOPED_TRACE(road.Name);
    TDialogDirector* director = OpenPhone();
    ASSERT_NE(director, nullptr);
    QPointer<QDialog> form = qobject_cast<QDialog*>(director->Form);
    const std::string name = Phone()->GetUnitName();
    const std::string burden = Held(Phone(), "Burden");
    Phone()->SetUnitName("ANNEX");
    if (road.LinkDropped) LoseTheConnection();
    const std::string theirs = AnotherInstallerSwitchesTheBurden(Phone());
    ASSERT_FALSE(theirs.empty());
    Shown.clear();
    Boxes.clear();
    Answer = road.Answer;
    road.Action(*form);
    QApplication::processEvents();
    Answer = 1;
    if (road.Answer == 0) {
      // Dropped: their change stands, and no failure is told.
      EXPECT_TRUE(Shown.empty()) << ::testing::PrintToString(Shown);
      EXPECT_TRUE(Boxes.empty()) << ::testing::PrintToString(Boxes);
      EXPECT_EQ(Held(Phone(), "Burden"), theirs);
      EXPECT_EQ(NameHeld(Phone()), name);
    } else {
      EXPECT_EQ(Shown, std::vector<int>{20082});
    }
    if (road.Answer == 1) {
      ASSERT_TRUE(form);
      // Read again: the dialog stays and shows the unit as it is now, the edits given way.
      EXPECT_EQ(CurrentApplicationManager()->OpenDirectors.size(), 1u);
      EXPECT_EQ(form->findChild<QLineEdit*>("edtUnitName")->text().toStdString(), name);
      EXPECT_EQ(Phone()->GetBurden(), theirs == "1");
      EXPECT_EQ(Held(Phone(), "Burden"), theirs);
      form->reject();
      QApplication::processEvents();
    } else if (road.Answer == 3) {
      ASSERT_TRUE(form);
      // Cancelled: the dialog stays with the installer's edits, and nothing is written.
      EXPECT_EQ(CurrentApplicationManager()->OpenDirectors.size(), 1u);
      EXPECT_EQ(form->findChild<QLineEdit*>("edtUnitName")->text().toStdString(), "ANNEX");
      EXPECT_EQ(Held(Phone(), "Burden"), theirs);
      EXPECT_EQ(NameHeld(Phone()), name);
      form->reject();
      QApplication::processEvents();
    } else if (road.Answer == 2) {
      EXPECT_EQ(Held(Phone(), "Burden"), burden);
      EXPECT_EQ(NameHeld(Phone()), "ANNEX");
    }
    EXPECT_TRUE(CurrentApplicationManager()->OpenDirectors.empty());
  }
}

// PC_TEL on the bus is saved to the unit and to its database copy. Another installer ends the
// dialog's session knowingly and saves both with the burden switched; the installer presses
// OK without touching anything. He is told of the unit's change before anything of his is
// written: read again or left as it stands, neither the unit nor the database copy takes the
// dialog's values, and the other's change stands in both; written over, both take them.
TEST_F(LostGateway, ADialogToldTheUnitChangedWritesNoTargetUnlessWrittenOver) {
  AnswerTheUnitDialogsBoxes();
  SelectUnitsNode();
  auto* bus = Form->findChild<TfrmPhysicalUnitsDisplay*>();
  ASSERT_NE(bus, nullptr);
  auto onTheBus = [this] {
    TOwned<TqdcppQuickGet> get(New<TqdcppQuickGet>(Ws->Communicator));
    get->Unit = "//DEMO/p/254/1";
    get->SetParameter("Burden");
    get->Execute();
    return get->Value;
  };
  for (const int answer : {1, 3, 2}) {
    SCOPED_TRACE(answer == 1 ? "read again" : answer == 3 ? "cancel" : "overwrite");
    TDialogDirector* director = OpenPhone(bus->lsvUnits);
    ASSERT_NE(director, nullptr);
    QPointer<QDialog> form = qobject_cast<QDialog*>(director->Form);
    const std::string burden = onTheBus();
    ASSERT_EQ(Held(Phone(), "Burden"), burden);
    const std::string theirs = AnotherInstallerSwitchesTheBurden(Phone());
    {
      std::lock_guard lock(Server->Sim().State().Mutex);
      sim::Project* demo = Server->Sim().State().Db.FindProject("DEMO");
      sim::LiveUnit* unit = demo ? demo->FindLiveUnit(254, 1) : nullptr;
      sim::Param* onBus = unit ? sim::FindParam(unit->Params, "Burden") : nullptr;
      ASSERT_NE(onBus, nullptr);
      onBus->Value = theirs;
    }
    Shown.clear();
    Boxes.clear();
    Answer = answer;
    form->findChild<QPushButton*>("btnOk")->click();
    QApplication::processEvents();
    Answer = 1;
    EXPECT_EQ(Shown, std::vector<int>{20082});
    EXPECT_TRUE(Boxes.empty()) << ::testing::PrintToString(Boxes);
    const std::string stands = answer == 2 ? burden : theirs;
    EXPECT_EQ(onTheBus(), stands);
    EXPECT_EQ(Held(Phone(), "Burden"), stands);
    if (form) {
      form->reject();
      QApplication::processEvents();
    }
    EXPECT_TRUE(CurrentApplicationManager()->OpenDirectors.empty());
  }
}

// What no installer asked for comes while the gateway is known lost: the network's units
// changed inside the wait that meets the loss (a scan or an add cut by it) or inside a later
// one (their test values to read), another program's change (the shown node to show afresh),
// nodes Qt made current inside waits (to show), a row Qt selected inside a wait. Nothing tells
// the loss again; the node and the row the tree and the list highlight are the ones shown and
// acted on meanwhile; and what was due is done once an action of the installer finds the
// gateway.
TEST_F(LostGateway, WhatComesWhileTheGatewayIsLostTellsNothingMoreAndIsDoneOnceItIsFound) {
  TZarnNetwork* network = Project->Networks->FindByNumber(254);
  auto unitsChangeInsideAWait = [&](const std::function<bool()>& until) {
    bool changed = false;
    QMetaObject::invokeMethod(
        Form->lsvMain,
        [&] {
          network->UnitsChanged = true;
          network->Changed();
          changed = true;
        },
        Qt::QueuedConnection);
    // Bounded only so that a loss never seen fails the test instead of hanging it.
    QDeadlineTimer bound(20000);
    do plat::ProcessMessagesWhileWaiting();
    while ((!changed || !until()) && !bound.hasExpired());
    ASSERT_TRUE(changed) << "no wait delivered the change";
    ASSERT_TRUE(until()) << "the wait never met what the row needs (the loss)";
  };
  auto insideAWait = [](const std::function<void()>& comes) {
    bool came = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
          comes();
          came = true;
        },
        Qt::QueuedConnection);
    plat::ProcessMessagesWhileWaiting();
    ASSERT_TRUE(came);
  };
  // What the tree and the list highlight is what the view shows, and what Edit edits.
  auto viewAgrees = [this] {
    const QList<QTreeWidgetItem*> rows = Form->lsvMain->selectedItems();
    QTreeWidgetItem* highlighted = rows.isEmpty() ? Form->TreeView1->currentItem() : rows.first();
    return Form->Browser()->LastNode == Form->TreeView1->currentItem() &&
           Form->EditedNodeManager() == NodeManagerOf(highlighted);
  };
  // The node Qt made current, shown once the gateway is found (none: the Units node stays).
  QTreeWidgetItem* other = nullptr;
  // The lighting application's log, its node made while the gateway answers.
  QTreeWidgetItem* logNode = Node->TreeNode;
  for (const QString caption : {"Applications", "Lighting", "Application Log"}) {
    logNode->setExpanded(true);
    QTreeWidgetItem* child = nullptr;
    for (int i = 0; i < logNode->childCount(); ++i)
      if (logNode->child(i)->text(0).startsWith(caption)) child = logNode->child(i);
    ASSERT_NE(child, nullptr) << caption.toStdString();
    logNode = child;
  }
  struct TRoad {
    const char* Name;
    bool MeetsTheLoss;  // comes in the wait that meets the loss, not after the loss is told
    std::function<void()> Comes;
    const char* SentOnceFound;  // a line the gateway receives once it is found
    const char* OwnItem;        // of the node shown once found; none: its rows show instead
  };
  const TRoad roads[] = {
      {"units changed inside the wait that meets the loss", true,
       [&] { unitsChangeInsideAWait([&] { return !Ws->Communicator->IsConnected(); }); },
       "calculator test", "Get Serials"},
      {"units changed inside a wait", false, [&] { unitsChangeInsideAWait([] { return true; }); },
       "calculator test", "Get Serials"},
      {"another program's change", false,
       [] {
         plat::PostMessage(FindWindow(InstallationWindowClass, InstallationWindowCaption()),
                           WM_REFRESH_INSTALLATION, 0, 0);
         plat::ProcessMessages();
       },
       nullptr, "Get Serials"},
      {"nodes Qt makes current inside waits", false,
       [&] {
         QTreeWidgetItem* first = Node->TreeNode->child(Node->TreeNode->childCount() - 1);
         ASSERT_NE(first, Form->Browser()->LastNode);
         insideAWait([&] { Form->TreeView1->setCurrentItem(first); });
         UntilPutOffCallsAreDue();
         EXPECT_TRUE(viewAgrees());
         other = Node->TreeNode;
         insideAWait([&] { Form->TreeView1->setCurrentItem(other); });
       },
       nullptr, "Close Network"},
      {"a row Qt selects inside a wait", false,
       [&] {
         ASSERT_GT(Form->lsvMain->topLevelItemCount(), 1);
         insideAWait([&] { Form->lsvMain->setCurrentItem(Form->lsvMain->topLevelItem(1)); });
       },
       nullptr, "Get Serials"},
      {"a node shown without content whose objects change", false,
       [&] {
         for (int i = 0; i < Node->TreeNode->childCount(); ++i)
           if (dynamic_cast<TnmApplications*>(NodeManagerOf(Node->TreeNode->child(i))))
             other = Node->TreeNode->child(i);
         ASSERT_NE(other, nullptr);
         insideAWait([&] { Form->TreeView1->setCurrentItem(other); });
         UntilPutOffCallsAreDue();
         ASSERT_EQ(Form->Browser()->LastNode, other);
         NodeManagerOf(other)->Object->Changed();
         UntilPutOffCallsAreDue();
         EXPECT_EQ(Form->lsvMain->topLevelItemCount(), 0);
       },
       nullptr, nullptr},
      {"the log shown without content whose entries come", false,
       [&] {
         other = logNode;
         insideAWait([&] { Form->TreeView1->setCurrentItem(other); });
         UntilPutOffCallsAreDue();
         ASSERT_EQ(Form->Browser()->LastNode, other);
         ASSERT_EQ(Form->lsvMain->topLevelItemCount(), 0);
         network->Applications->Find(56)->Log->AddEntry(0, 1, {}, "On", -1);
         UntilPutOffCallsAreDue();
         EXPECT_EQ(Form->lsvMain->topLevelItemCount(), 0);
       },
       nullptr, nullptr},
  };
  for (const TRoad& road : roads) {
    SCOPED_TRACE(road.Name);
    Boxes.clear();
    other = nullptr;
    SelectUnitsNode();
    UntilPutOffCallsAreDue();
    Server->Sim().Stop();
    // What comes inside the wait that meets the loss is put off until after it.
    if (road.MeetsTheLoss)
      road.Comes();
    else
      WaitForTheLoss();
    // The gateway is back at once, but none of what comes is the installer's action: it must
    // neither read the gateway nor find it. The link is made again behind the watch's back, so
    // that the gateway sees whatever would read it while the watch holds it lost.
    Server->Restart();
    uint64_t offset = 0;
    Server->ReceivedLines(offset);
    ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
    UntilPutOffCallsAreDue();
    const std::vector<std::string> told{GatewayLostText("localhost")};
    ASSERT_EQ(Boxes, told);
    ASSERT_TRUE(Form->Watch()->IsLost());
    if (!road.MeetsTheLoss) {
      road.Comes();
      UntilPutOffCallsAreDue();
    }
    EXPECT_EQ(Boxes, told);
    EXPECT_TRUE(viewAgrees());
    EXPECT_TRUE(Form->Watch()->IsLost());
    EXPECT_THAT(Server->ReceivedLines(offset), Not(Contains(HasSubstr("calculator test"))));
    Ws->Communicator->Disconnect();

    // The step every action of the installer takes first.
    BeforeGatewayAction();
    UntilPutOffCallsAreDue();
    EXPECT_FALSE(Form->Watch()->IsLost());
    EXPECT_FALSE(network->UnitsChanged);
    EXPECT_EQ(Form->Browser()->LastNode, other ? other : Node->TreeNode->child(0));
    // Shown with its content, not only named the shown one: the node's own menu is there.
    EXPECT_TRUE(QTest::qWaitFor([&] {
      return road.OwnItem ? FindMenuItem(Form->PopupMenu2, road.OwnItem) != nullptr
                          : Form->lsvMain->topLevelItemCount() > 0;
    })) << (road.OwnItem ? road.OwnItem : "its rows");
    EXPECT_TRUE(viewAgrees());
    if (road.SentOnceFound) {
      EXPECT_THAT(Server->ReceivedLines(offset), Contains(HasSubstr(road.SentOnceFound)));
    }
    EXPECT_EQ(Boxes, told);
  }
}

// What needs no gateway is done after the wait it comes in while the gateway is known lost: a
// row added to the list is counted, a unit selected in the bus's list sets its buttons and
// selects its twin in the main list. The gateway is back meanwhile, but none of it is the
// installer's action: the gateway stays lost until he acts.
TEST_F(LostGateway, WhatNeedsNoGatewayIsDoneWhileItIsLost) {
  SelectUnitsNode();
  auto* bus = Form->findChild<TfrmPhysicalUnitsDisplay*>();
  ASSERT_NE(bus, nullptr);
  ASSERT_GT(bus->lsvUnits->topLevelItemCount(), 0);
  bus->lsvUnits->clearSelection();
  Form->lsvMain->clearSelection();
  auto* status = Form->StatusBar1->findChild<QLabel*>("StatusPanel0");
  ASSERT_NE(status, nullptr);
  Server->Sim().Stop();
  WaitForTheLoss();
  const std::vector<std::string> told{GatewayLostText("localhost")};
  ASSERT_EQ(Boxes, told);
  Server->Restart();
  struct TRoad {
    const char* Name;
    std::function<void()> Comes;  // inside a wait
    std::function<bool()> Done;
  };
  const TRoad roads[] = {
      {"a row added to the list", [&] { new QTreeWidgetItem(Form->lsvMain, QStringList{"added"}); },
       [&] {
         return status->text() ==
                QString::number(Form->lsvMain->topLevelItemCount()) + " object(s)";
       }},
      {"a unit selected in the bus's list",
       [&] { bus->lsvUnits->topLevelItem(0)->setSelected(true); },
       [&] {
         return bus->btnAddUnitToDatabase->isEnabled() && !Form->lsvMain->selectedItems().empty();
       }},
  };
  ASSERT_FALSE(bus->btnAddUnitToDatabase->isEnabled());
  for (const TRoad& road : roads) {
    SCOPED_TRACE(road.Name);
    bool came = false;
    QMetaObject::invokeMethod(
        Form.get(),
        [&] {
          road.Comes();
          came = true;
        },
        Qt::QueuedConnection);
    plat::ProcessMessagesWhileWaiting();
    ASSERT_TRUE(came);
    UntilPutOffCallsAreDue();
    EXPECT_TRUE(road.Done());
    EXPECT_TRUE(Form->Watch()->IsLost());
    EXPECT_EQ(Boxes, told);
  }
}

// What a step of the installer selects on its way (the rows an action added, a unit's copy, the
// twin in the main list of a unit selected in the bus's list) is the program's doing: the step
// tries a lost gateway once if it needs it, and the selection never tries it again, but waits
// for it with the view made to agree meanwhile. A second try could take the window for a
// time-out, and find the gateway in the middle of the step.
TEST_F(LostGateway, WhatAStepOfTheInstallerSelectsOnItsWayDoesNotTryTheGatewayAgain) {
  SelectUnitsNode();
  UntilPutOffCallsAreDue();
  auto* bus = Form->findChild<TfrmPhysicalUnitsDisplay*>();
  ASSERT_NE(bus, nullptr);
  ASSERT_GT(bus->lsvUnits->topLevelItemCount(), 0);
  ASSERT_GT(Form->lsvMain->topLevelItemCount(), 1);
  const std::vector<std::string> told{GatewayLostText("localhost")};
  struct TRoad {
    const char* Name;
    std::function<void()> Acts;  // the gateway answers again after the step's own try
  };
  const TRoad roads[] = {
      {"a menu item that selects a row",
       [&] {
         AddPopupMenuItem(
             Form->PopupMenu1, "Select", true, {}, {}, -1,
             [&] {
               Server->Restart();
               Form->lsvMain->setCurrentItem(Form->lsvMain->topLevelItem(1));
             },
             nullptr)
             ->trigger();
       }},
      {"a unit the installer selects in the bus's list",
       [&] {
         Server->Restart();
         bus->lsvUnits->topLevelItem(0)->setSelected(true);
       }},
  };
  for (const TRoad& road : roads) {
    SCOPED_TRACE(road.Name);
    Form->lsvMain->clearSelection();
    bus->lsvUnits->clearSelection();
    UntilPutOffCallsAreDue();
    Boxes.clear();
    Server->Sim().Stop();
    WaitForTheLoss();
    ASSERT_EQ(Boxes, told);
    road.Acts();
    EXPECT_TRUE(Form->Watch()->IsLost());
    UntilPutOffCallsAreDue();
    EXPECT_TRUE(Form->Watch()->IsLost());
    const QList<QTreeWidgetItem*> selected = Form->lsvMain->selectedItems();
    ASSERT_FALSE(selected.isEmpty());
    EXPECT_EQ(Form->EditedNodeManager(), NodeManagerOf(selected.first()));
    EXPECT_EQ(Boxes, told);
    // Found by the installer's next action.
    BeforeGatewayAction();
    ASSERT_FALSE(Form->Watch()->IsLost());
  }
}

// One action of the installer (a click, a key or a chord, a held key, a double-click, the expand
// arrow, a right-click, a shortcut) tries a lost gateway once, however many of its steps, and of
// the steps Qt and the program make of it on their way, need the gateway; what is not his action
// (a modifier key alone, a timer, a posted call) never tries it. A node expanded meanwhile gets
// its children once the gateway is found. Each try that meets a dropped link can hold the window
// for a time-out.
TEST_F(LostGateway, OneActionOfTheInstallerTriesALostGatewayOnce) {
  // A bridge on the bus of network 254, behind which the installer can make a network.
  const long bridgeAddress = 40;
  {
    std::lock_guard lock(Server->Sim().State().Mutex);
    Server->Sim().State().Db.FindProject("DEMO")->LiveNet(254).Units.push_back(
        {bridgeAddress, UnitCodes::BridgeV1, "1.0", "4004.1", {}, {}, {}, {}});
  }
  Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  QTreeWidget* tree = Form->TreeView1;
  QTreeWidget* list = Form->lsvMain;
  QTreeWidgetItem* network = Node->TreeNode;
  ASSERT_GT(tree->topLevelItemCount(), 1);
  QTreeWidgetItem* otherNetwork = tree->topLevelItem(1);
  ASSERT_EQ(otherNetwork->childCount(), 0);
  network->setExpanded(true);
  auto childOf = [](QTreeWidgetItem* parent, const QString& caption) -> QTreeWidgetItem* {
    for (int i = 0; i < parent->childCount(); ++i)
      if (parent->child(i)->text(0).startsWith(caption)) return parent->child(i);
    return nullptr;
  };
  QTreeWidgetItem* units = network->child(0);
  QTreeWidgetItem* applications = childOf(network, "Applications");
  ASSERT_NE(applications, nullptr);
  applications->setExpanded(true);
  QTreeWidgetItem* lighting = childOf(applications, "Lighting");
  ASSERT_NE(lighting, nullptr);
  // Where the installer's mouse goes, in the window: on a node's caption, or on its arrow.
  auto onCaption = [&](QTreeWidgetItem* node) {
    return tree->viewport()->mapTo(Form.get(), tree->visualItemRect(node).center());
  };
  auto onArrow = [&](QTreeWidgetItem* node) {
    const QRect caption = tree->visualItemRect(node);
    return tree->viewport()->mapTo(
        Form.get(), QPoint(caption.left() - tree->indentation() / 2, caption.center().y()));
  };
  QWindow* window = Form->windowHandle();
  ASSERT_NE(window, nullptr);
  // Steps of the program that would take an action's try if they were one: each counts its run.
  int stepsRun = 0;
  const auto programStep = [&] { RunGatewayAction([&] { ++stepsRun; }); };
  TfrmPhysicalUnitsDisplay* bus = nullptr;
  struct TRoad {
    const char* Name;
    int Tries;
    std::function<void()> Before;  // while the gateway answers
    std::function<void()> Acts;    // once
    std::function<bool()> Shows;   // once the gateway is found (none: nothing more)
    // What the gateway does with the tries: take each connection and drop it at once, so that
    // every try is seen and none finds it; or answer the try and drop the link at a command.
    const char* Fault = "disconnect for \"get qaldo version\"";
    std::function<void()> Told = nullptr;  // what the installer reads of it (none: not looked at)
  };
  const std::vector<std::string> told{GatewayLostText("localhost")};
  // The installer selects the bridge in the bus's list, and clicks Make Network.
  const auto selectBridge = [&] {
    UntilPutOffCallsAreDue();
    bus = Form->findChild<TfrmPhysicalUnitsDisplay*>();
    ASSERT_NE(bus, nullptr);
    bus->lsvUnits->clearSelection();
    for (int i = 0; i < bus->lsvUnits->topLevelItemCount(); ++i)
      if (QTreeWidgetItem* row = bus->lsvUnits->topLevelItem(i);
          row->text(0).startsWith(UnitCodes::BridgeV1))
        row->setSelected(true);
    UntilPutOffCallsAreDue();
    ASSERT_TRUE(bus->btnMakeNetwork->isEnabled());
  };
  const auto makeNetwork = [&] {
    QTest::mouseClick(bus->tbMain->widgetForAction(bus->btnMakeNetwork), Qt::LeftButton);
  };
  const auto onTheListsFirstRow = [&] {
    UntilPutOffCallsAreDue();
    ASSERT_GT(list->topLevelItemCount(), 2);
    list->setCurrentItem(list->topLevelItem(0));
    list->setFocus();
  };
  // Down pressed on the list as X tells it: each press offered to the shortcuts first at its
  // own time, and let go that long before the next press (0: at one time, as a held key).
  const auto downsOnTheList = [&](int presses, ulong letGo) {
    const auto key = [&](QEvent::Type type, ulong time) {
      QKeyEvent event(type, Qt::Key_Down, Qt::NoModifier);
      event.setTimestamp(time);
      QApplication::sendEvent(list, &event);
    };
    ulong time = 1000;
    for (int press = 0; press < presses; ++press, time += 40) {
      if (press > 0) {
        key(QEvent::KeyRelease, time);
        time += letGo;
      }
      key(QEvent::ShortcutOverride, time);
      key(QEvent::KeyPress, time);
    }
    key(QEvent::KeyRelease, time + 100);
  };
  const TRoad roads[] = {
      // First, while no action of the installer has been: none is going on to take a try for.
      {"a program's timer, a widget's own timer, a posted call and a step put off", 0, nullptr,
       [&] {
         stepsRun = 0;
         QTimer timer;
         timer.setSingleShot(true);
         QObject::connect(&timer, &QTimer::timeout, programStep);
         timer.start(0);
         TTickingWidget ticking(programStep);
         QMetaObject::invokeMethod(Form.get(), programStep, Qt::QueuedConnection);
         AfterWork(Form.get(), programStep);
         ASSERT_TRUE(QTest::qWaitFor([&] { return stepsRun == 4; }));
       },
       nullptr},
      {"a click on an application, which its show expands", 1,
       [&] { lighting->setExpanded(false); },
       [&] { QTest::mouseClick(window, Qt::LeftButton, {}, onCaption(lighting)); }, nullptr},
      {"an arrow key on the tree", 1, nullptr, [&] { QTest::keyClick(tree, Qt::Key_Down); },
       nullptr},
      {"an arrow key held on the tree, repeating", 1, nullptr,
       [&] {
         QTest::keyPress(tree, Qt::Key_Down);
         for (int repeat = 0; repeat < 2; ++repeat)
           QTest::simulateEvent(tree, true, Qt::Key_Down, {}, {}, true);
         QTest::keyRelease(tree, Qt::Key_Down);
       },
       nullptr},
      {"a key chord on the tree", 1, nullptr,
       [&] { QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier); }, nullptr},
      {"a key chord on the list", 1, onTheListsFirstRow,
       [&] { QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier); }, nullptr},
      // As X tells a held key: each repeat a release and a press at one time, which Qt marks as
      // repeats only when the press has already come when it reads the release.
      {"an arrow key held on the list, told as releases and presses at one time", 1,
       onTheListsFirstRow, [&] { downsOnTheList(3, 0); }, nullptr},
      {"an arrow key pressed twice on the list, let go in between", 2, onTheListsFirstRow,
       [&] { downsOnTheList(2, 30); }, nullptr},
      {"modifier keys alone", 0, nullptr,
       [&] {
         for (Qt::Key modifier : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt})
           QTest::keyClick(tree, modifier);
       },
       nullptr},
      {"a double-click on a collapsed node", 1, [&] { applications->setExpanded(false); },
       [&] { QTest::mouseDClick(window, Qt::LeftButton, {}, onCaption(applications)); }, nullptr},
      {"the arrow of a network never expanded", 1, nullptr,
       [&] { QTest::mouseClick(window, Qt::LeftButton, {}, onArrow(otherNetwork)); },
       [&] { return otherNetwork->isExpanded() && otherNetwork->childCount() > 0; }},
      {"a right-click on an application, which its show expands", 1,
       [&] { lighting->setExpanded(false); },
       [&] {
         QTest::mouseClick(window, Qt::RightButton, {}, onCaption(lighting));
         Form->PopupMenu2->close();
       },
       nullptr},
      {"the shortcut of an item whose step expands a node", 1,
       [&] { applications->setExpanded(false); },
       [&] {
         Form->addAction(AddPopupMenuItem(
             Form->PopupMenu2, "Expand", true, "Ctrl+E", {}, -1,
             [&] {
               tree->setCurrentItem(applications);
               applications->setExpanded(true);
             },
             nullptr));
         QTest::keyClick(tree, Qt::Key_E, Qt::ControlModifier);
       },
       [&] { return applications->isExpanded() && tree->currentItem() == applications; }},
      // Make Network on a bridge of the bus, its try not finding the gateway: the installer is
      // told that the action needs it, and no network is left behind.
      {"Make Network, the gateway not found", 1, selectBridge, makeNetwork,
       [&] {
         return !Project->Networks->FindByNumber(bridgeAddress) && tree->topLevelItemCount() == 2;
       },
       "disconnect for \"get qaldo version\"",
       [&] {
         EXPECT_EQ(Shown, std::vector<int>{});
         EXPECT_EQ(Boxes,
                   (std::vector<std::string>{told.front(), GatewayStillLostText("localhost")}));
       }},
      // Its try finding the gateway, the link drops once the network stands on it: the loss is
      // told in what stood, and the network's node is made current and expanded without a
      // second try; it fills once the gateway is found.
      {"Make Network, the link dropped once the network stands", 1, selectBridge, makeNetwork,
       [&] {
         TZarnNetwork* made = Project->Networks->FindByNumber(bridgeAddress);
         QTreeWidgetItem* node = tree->currentItem();
         return made && node && NodeManagerOf(node)->Object == made && node->isExpanded() &&
                node->childCount() > 0;
       },
       "disconnect for \"net load db\" times 1",
       [&] {
         EXPECT_EQ(Shown, std::vector<int>{SavedThenFailedMessage});
         EXPECT_EQ(Boxes, told);
       }},
  };
  for (const TRoad& road : roads) {
    SCOPED_TRACE(road.Name);
    tree->setCurrentItem(units);
    tree->setFocus();
    if (road.Before) road.Before();
    UntilPutOffCallsAreDue();
    Boxes.clear();
    Server->Sim().Stop();
    WaitForTheLoss();
    ASSERT_EQ(Boxes, told);
    ASSERT_TRUE(ActiveAgain(Form.get()));
    Server->Restart();
    Server->Fault(road.Fault);
    uint64_t offset = 0;
    Server->ReceivedLines(offset);
    Shown.clear();
    road.Acts();
    UntilPutOffCallsAreDue();
    EXPECT_EQ(TriesAmong(Server->ReceivedLines(offset)), road.Tries);
    EXPECT_TRUE(Form->Watch()->IsLost());
    if (road.Told) road.Told();
    // Found by the installer's next action.
    Server->Sim().State().Faults.Clear();
    BeforeGatewayAction();
    ASSERT_FALSE(Form->Watch()->IsLost());
    UntilPutOffCallsAreDue();
    if (road.Shows) {
      EXPECT_TRUE(QTest::qWaitFor(road.Shows, EventWait));
    }
  }
}

// A network's first fill writes to the gateway (its standard applications, a project save). A
// fill the gateway refuses, while it is there, is told once and given up: the installer's next
// expansion fills only what he opened, and writes nothing more to the network he left.
TEST_F(LostGateway, AFillTheGatewayRefusesIsToldOnceAndNotTakenUpByTheNextExpansion) {
  Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  QTreeWidget* tree = Form->TreeView1;
  ASSERT_GT(tree->topLevelItemCount(), 1);
  QTreeWidgetItem* upper = tree->topLevelItem(0);
  QTreeWidgetItem* lower = tree->topLevelItem(1);
  auto* upperNetwork = dynamic_cast<TZarnNetwork*>(NodeManagerOf(upper)->Object);
  auto* lowerNetwork = dynamic_cast<TZarnNetwork*>(NodeManagerOf(lower)->Object);
  ASSERT_NE(upperNetwork, nullptr);
  ASSERT_NE(lowerNetwork, nullptr);
  QWindow* window = Form->windowHandle();
  ASSERT_NE(window, nullptr);
  auto onArrow = [&](QTreeWidgetItem* node) {
    const QRect caption = tree->visualItemRect(node);
    return tree->viewport()->mapTo(
        Form.get(), QPoint(caption.left() - tree->indentation() / 2, caption.center().y()));
  };
  auto told = [&] { return Boxes.size() + Shown.size(); };
  // The reads and additions, since the offset, of objects below the network on the gateway.
  auto below = [&](const std::vector<std::string>& lines, TZarnNetwork* network) {
    const std::string number = std::to_string(network->GetNetworkNumber());
    std::lock_guard lock(Server->Sim().State().Mutex);
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
      const size_t path = line.find(" !");
      if (path == std::string::npos ||
          (line.find("dbgetxml") == std::string::npos && line.find("DBAdd") == std::string::npos))
        return false;
      const std::string oid = line.substr(path + 2, line.find_first_of("/ ", path + 2) - path - 2);
      for (sim::DbObject* at = Server->Sim().State().Db.FindOid(oid); at; at = at->Parent)
        if (at->Kind == "Network")
          return at->Value("NetworkNumber") && *at->Value("NetworkNumber") == number;
      return false;
    });
  };
  struct TRow {
    const char* Fault;
    size_t ToldOfTheLower;  // the lower network's own save refused too, or not
  };
  for (const TRow& row :
       {TRow{"error \"408 Operation failed: Busy\" for \"project save\"", 1},
        TRow{"error \"408 Operation failed: Busy\" for \"project save\" times 1", 0}}) {
    const char* fault = row.Fault;
    SCOPED_TRACE(fault);
    for (QTreeWidgetItem* node : {upper, lower}) {
      node->setExpanded(false);
      qDeleteAll(node->takeChildren());
    }
    UntilPutOffCallsAreDue();
    Boxes.clear();
    Shown.clear();
    Server->Fault(fault);
    QTest::mouseClick(window, Qt::LeftButton, {}, onArrow(upper));
    UntilPutOffCallsAreDue();
    ASSERT_TRUE(upper->isExpanded());
    EXPECT_EQ(told(), 1u);
    Boxes.clear();
    Shown.clear();
    uint64_t offset = 0;
    Server->ReceivedLines(offset);
    QTest::mouseClick(window, Qt::LeftButton, {}, onArrow(lower));
    UntilPutOffCallsAreDue();
    const std::vector<std::string> lines = Server->ReceivedLines(offset);
    EXPECT_EQ(below(lines, upperNetwork), 0) << ::testing::PrintToString(lines);
    EXPECT_GT(below(lines, lowerNetwork), 0) << ::testing::PrintToString(lines);
    EXPECT_EQ(told(), row.ToldOfTheLower);
    Server->Sim().State().Faults.Clear();
  }
}

// The name a group's or a level's dialog proposes follows the address chosen. Qt changes the
// address inside a wait while the gateway is known lost: the name follows once the wait is over,
// the gateway still lost, since it reads nothing of it; the dialog never shows one group's
// address beside another's name for its OK to store.
TEST_F(LostGateway, ADialogFollowsAChoiceQtMakesInsideAWaitWhileTheGatewayIsLost) {
  TZarnApplication* lighting = Project->Networks->FindByNumber(254)->Applications->Find(56);
  ASSERT_NE(lighting, nullptr);
  ASSERT_GT(lighting->Groups->GetCount(), 0);
  TZarnGroup* group = lighting->Groups->GroupAt(0);
  TOwned<TZarnGroup> newGroup(New<TZarnGroup>(lighting->TCustomKeshObject::GetWorkSpace()));
  newGroup->SetAddress(lighting->Groups->FirstFreeNumber());
  newGroup->TagName->SetAsString("Group " + newGroup->GetAddressDecimal());
  TOwned<TLevel> newLevel(New<TLevel>(group->TCustomKeshObject::GetWorkSpace()));
  TOwned<TddGroup> groupDialog(New<TddGroup>());
  groupDialog->Group = newGroup.get();
  groupDialog->Application = lighting;
  groupDialog->AddMode = true;
  TOwned<TddLevel> levelDialog(New<TddLevel>());
  levelDialog->Level = newLevel.get();
  levelDialog->Group = group;
  levelDialog->AddMode = true;
  struct TDialog {
    const char* Name;
    TDialogDirector* Director;
    const char* Address;
    const char* Proposed;
    const char* Noun;
  } dialogs[] = {
      {"a group", groupDialog.get(), "cmbGroupAddress", "edtGroupName", "Group"},
      {"a level", levelDialog.get(), "cmbLevelAddress", "edtName", "Level"},
  };
  Server->Sim().Stop();
  WaitForTheLoss();
  const std::vector<std::string> told{GatewayLostText("localhost")};
  ASSERT_EQ(Boxes, told);
  for (const TDialog& d : dialogs) {
    SCOPED_TRACE(d.Name);
    SetModalAnswerer([&](QDialog& dialog) {
      auto* address = dialog.findChild<QComboBox*>(d.Address);
      auto* name = dialog.findChild<QLineEdit*>(d.Proposed);
      ASSERT_NE(address, nullptr);
      ASSERT_NE(name, nullptr);
      ASSERT_GT(address->count(), 1);
      bool changed = false;
      QMetaObject::invokeMethod(
          address,
          [&] {
            address->setCurrentIndex(1);
            changed = true;
          },
          Qt::QueuedConnection);
      plat::ProcessMessagesWhileWaiting();
      ASSERT_TRUE(changed);
      bool due = false;
      AfterWork(&dialog, [&] { due = true; });
      ASSERT_TRUE(QTest::qWaitFor([&] { return due; }));
      EXPECT_EQ(name->text().toStdString(),
                std::string(d.Noun) + " " + address->currentData().toString().toStdString());
      EXPECT_TRUE(Form->Watch()->IsLost());
      dialog.findChild<QPushButton*>("btnCancel")->click();
    });
    d.Director->Execute();
  }
  EXPECT_EQ(Boxes, told);
}

// A label row's icon and the graphic manager's preview are the project's graphics, read from the
// gateway. Qt's choice of a type, an icon or a project graphic inside a wait while the gateway is
// known lost shows them once it is found: the installer is told of the loss once, and nothing
// tries it again. A label's type or icon is the label's at once all the same, the row modified,
// so that leaving it asks whether to save it.
TEST_F(LostGateway, AGraphicQtChoosesInsideAWaitWhileTheGatewayIsLostWaitsForIt) {
  TTempFolder home{"lost-gallery"};
  std::filesystem::create_directories(home.Path + "/Images/LBXD");
  std::ofstream(home.Path + "/Images/LBXD/index.txt");
  const TEnvironmentSetting programFolder("OLVA_HOME", home.Path);
  TImageFactory registry;
  TClientGraphicFactory gallery{&registry};
  AddTwoProjectGraphics();
  QWidget container;
  TOwned<TTagPanelDirector> row;
  auto makeRow = [&](TLanguageTagType type, const std::string& value) {
    row.reset(MakeLabelRow(&container, type, value));
    return row->RowPanel;
  };
  std::unique_ptr<TfrmLbxGraphicManager> manager;
  const auto label = [&] { return row->Flavour()->GetLanguageTag(); };
  struct TRoad {
    const char* Name;
    std::function<QWidget*()> Open;  // while the gateway answers; the view whose step it is
    std::function<void()> Choose;    // Qt's, inside a wait
    std::function<bool()> Kept;      // the choice, while the gateway is lost
    std::function<bool()> Shown;     // its graphics, once the gateway is found
  };
  const TRoad roads[] = {
      {"a label's type", [&] { return makeRow(ttText, "Hall"); },
       [&] { row->TagTypeCombo->setCurrentText("Dynamic Icon"); },
       [&] { return row->Modified() && label()->GetTagType() == ttDynamic; },
       [&] { return row->IconCombo->count() == 2 && row->TextEdit->isHidden(); }},
      {"a label's icon",
       [&] {
         // The picture of 2101 on the gateway, for its preview to show.
         TLbxGraphic* graphic = Project->GetGraphics()->LbxGraphics->FindByIdentifier(2101);
         TBitmap* bitmap = graphic->GetGraphic()->GetBitmap();
         bitmap->SetSize(62, 16);
         bitmap->SetPixel(7, 0, rgbBlack);
         graphic->Save();
         return makeRow(ttDynamic, "2100");
       },
       [&] { row->IconCombo->setCurrentIndex(1); },
       [&] { return row->Modified() && label()->GetTagValue() == "2101"; },
       [&] { return row->Preview->GetPixel(7, 0) == 0x000000u; }},
      {"a project graphic in the manager",
       [&]() -> QWidget* {
         manager = std::make_unique<TfrmLbxGraphicManager>(nullptr, &gallery);
         manager->SetProject(Project);
         return manager.get();
       },
       [&] { manager->lvwRight->topLevelItem(0)->setSelected(true); }, [] { return true; },
       [] { return true; }},
  };
  const std::vector<std::string> told{GatewayLostText("localhost")};
  for (const TRoad& road : roads) {
    SCOPED_TRACE(road.Name);
    QWidget* view = road.Open();
    if (manager) {
      ASSERT_GT(manager->lvwRight->topLevelItemCount(), 0);
    }
    Boxes.clear();
    // The gateway found again still holds the files uploaded to it before the loss.
    const auto files = [&] {
      std::lock_guard lock(Server->Sim().State().Mutex);
      return Server->Sim().State().Db.Files;
    }();
    Server->Sim().Stop();
    WaitForTheLoss();
    ASSERT_EQ(Boxes, told);
    bool chosen = false;
    QMetaObject::invokeMethod(
        view,
        [&] {
          road.Choose();
          chosen = true;
        },
        Qt::QueuedConnection);
    plat::ProcessMessagesWhileWaiting();
    ASSERT_TRUE(chosen);
    bool due = false;
    AfterWork(view, [&] { due = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return due; }));
    EXPECT_EQ(Boxes, told);
    EXPECT_TRUE(Form->Watch()->IsLost());
    EXPECT_TRUE(road.Kept()) << "the choice is not the label's while the gateway is lost";
    Server->Restart();
    {
      std::lock_guard lock(Server->Sim().State().Mutex);
      Server->Sim().State().Db.Files = files;
    }
    BeforeGatewayAction();
    UntilPutOffCallsAreDue();
    ASSERT_FALSE(Form->Watch()->IsLost());
    EXPECT_TRUE(road.Shown()) << "the graphics are not shown once the gateway is found";
  }
  manager.reset();
}

// A label row sits in a modal explorer, which no action of the main window reaches: the
// installer's own choice of a label's type in it is his action, and takes its one try of a lost
// gateway, so that what the choice shows of the project's graphics comes with the gateway found.
TEST_F(LostGateway, AnInstallersTypeChosenInALabelRowTriesALostGatewayOnce) {
  AddTwoProjectGraphics();
  QWidget container;
  container.show();
  TOwned<TTagPanelDirector> row(MakeLabelRow(&container, ttText, "Hall"));
  Boxes.clear();
  Server->Sim().Stop();
  WaitForTheLoss();
  Server->Restart();
  row->TagTypeCombo->setFocus();
  QTest::keyClick(row->TagTypeCombo, Qt::Key_Down);
  UntilPutOffCallsAreDue();
  ASSERT_EQ(row->TagTypeCombo->currentText().toStdString(), "Dynamic Icon");
  EXPECT_FALSE(Form->Watch()->IsLost()) << "the installer's choice never tried the gateway";
  EXPECT_EQ(row->IconCombo->count(), 2);
  EXPECT_TRUE(row->TextEdit->isHidden());
  EXPECT_EQ(Boxes, std::vector<std::string>{GatewayLostText("localhost")});
}

// The status page of a live unit's dialog reads the unit as it comes up. Brought up by Qt inside
// a wait while the gateway is known lost, it tells nothing beyond the loss told already, and it
// reads the unit once the installer's next action has found the gateway.
TEST_F(LostGateway, AStatusPageQtBringsUpInsideAWaitReadsTheUnitOnceTheGatewayIsFound) {
  AnswerTheUnitDialogsBoxes();
  QPointer<TfTobrinBaseGUI> dialog = OpenLivePhone();
  ASSERT_TRUE(dialog);
  ASSERT_NE(dialog->pcMain->currentWidget(), dialog->tsStatus);
  Boxes.clear();
  Shown.clear();
  Server->Sim().Stop();
  WaitForTheLoss();
  const std::vector<std::string> told{GatewayLostText("localhost")};
  ASSERT_EQ(Boxes, told);

  bool turned = false;
  QMetaObject::invokeMethod(
      dialog,
      [&] {
        dialog->pcMain->setCurrentWidget(dialog->tsStatus);
        turned = true;
      },
      Qt::QueuedConnection);
  plat::ProcessMessagesWhileWaiting();
  ASSERT_TRUE(turned);
  UntilPutOffCallsAreDue();
  EXPECT_EQ(Boxes, told);
  EXPECT_TRUE(Shown.empty()) << ::testing::PrintToString(Shown);

  Server->Restart();
  uint64_t offset = 0;
  Server->ReceivedLines(offset);
  Form->TreeView1->setCurrentItem(Node->TreeNode);
  ASSERT_FALSE(Form->Watch()->IsLost());
  // The page held for the gateway is released once it is found, after the action that found it.
  UntilPutOffCallsAreDue();
  EXPECT_THAT(Server->ReceivedLines(offset), Contains(HasSubstr("Psync")));
  EXPECT_EQ(Boxes, told);
  EXPECT_TRUE(Shown.empty()) << ::testing::PrintToString(Shown);
  dialog->findChild<QPushButton*>("btnCancel")->click();
}

// The status page of a live unit's dialog reads the unit as it comes up, and again at Update
// Status. Each way the installer brings it up or updates it is his action: it takes its one try
// of a lost gateway, and the page reads the unit from the gateway found.
TEST_F(LostGateway, AnInstallersStatusPageTriesALostGatewayOnceAndReadsTheUnit) {
  AnswerTheUnitDialogsBoxes();
  QPointer<TfTobrinBaseGUI> dialog = OpenLivePhone();
  ASSERT_TRUE(dialog);
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
  QTabBar* tabs = dialog->pcMain->tabBar();
  const int status = dialog->pcMain->indexOf(dialog->tsStatus);
  // The page the installer sees before the status page: a step to the next page from it (a
  // wheel's turn, an arrow key, Ctrl+Tab) brings the status page up, over the hidden XML page.
  int before = status - 1;
  while (before >= 0 && !(tabs->isTabVisible(before) && tabs->isTabEnabled(before))) --before;
  ASSERT_GE(before, 0);
  auto* update = dialog->findChild<QPushButton*>("btnUpdateStatus");
  ASSERT_NE(update, nullptr);
  struct TRoad {
    const char* Name;
    int Page;  // while the gateway answers
    std::function<void()> Acts;
  };
  const TRoad roads[] = {
      {"a click on its tab", before,
       [&] { QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(status).center()); }},
      {"its mnemonic", before, [&] { QTest::keyClick(dialog, Qt::Key_U, Qt::AltModifier); }},
      {"a wheel's turn on the tabs", before,
       [&] {
         const QPointF at = tabs->tabRect(before).center();
         QWheelEvent turn(at, tabs->mapToGlobal(at), {},
                          QPoint(0, -QWheelEvent::DefaultDeltasPerStep), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
         QApplication::sendEvent(tabs, &turn);
       }},
      {"an arrow key on the tabs", before,
       [&] {
         tabs->setFocus();
         QTest::keyClick(tabs, Qt::Key_Right);
       }},
      {"Ctrl+Tab on the pages", before,
       [&] {
         tabs->setFocus();
         QTest::keyClick(tabs, Qt::Key_Tab, Qt::ControlModifier);
       }},
      {"Update Status", status, [&] { QTest::mouseClick(update, Qt::LeftButton); }},
  };
  const std::vector<std::string> told{GatewayLostText("localhost")};
  for (const TRoad& road : roads) {
    SCOPED_TRACE(road.Name);
    // Whatever the row before left, this one starts from a found gateway.
    BeforeGatewayAction();
    ASSERT_FALSE(Form->Watch()->IsLost());
    dialog->pcMain->setCurrentIndex(road.Page);
    UntilPutOffCallsAreDue();
    if (road.Page == status) {
      ASSERT_TRUE(update->isVisible() && update->isEnabled());
    }
    Boxes.clear();
    Server->Sim().Stop();
    WaitForTheLoss();
    ASSERT_EQ(Boxes, told);
    ASSERT_TRUE(ActiveAgain(dialog));
    Server->Restart();
    uint64_t offset = 0;
    Server->ReceivedLines(offset);
    road.Acts();
    UntilPutOffCallsAreDue();
    EXPECT_EQ(dialog->pcMain->currentIndex(), status);
    EXPECT_FALSE(Form->Watch()->IsLost()) << "the installer's action never tried the gateway";
    const std::vector<std::string> lines = Server->ReceivedLines(offset);
    EXPECT_EQ(TriesAmong(lines), 1);
    EXPECT_THAT(lines, Contains(HasSubstr("Psync")));
    EXPECT_EQ(Boxes, told);
  }
  dialog->findChild<QPushButton*>("btnCancel")->click();
}

// Every road that holds a take-back or a read-back over a lost link, and the program closing
// before the gateway is found again: the installer is told what may stay half done on the
// gateway, in the words of the road's object, and nothing of it is dropped unsaid; what was only
// to be read back into the model goes with the model, unsaid.
struct TLeftAtClose {
  const char* Name;
  const char* Road;
  std::vector<std::string> Faults;
  const char* Words;
  // Only a read-back of the model is held.
  bool ReadBack = false;
  // The gateway refused a write of the half object's identity (then the link was lost).
  bool Refused = false;
};

class HeldRoadsBase : public LostGateway {
 protected:
  // Takes the row's road with its faults, up to the loss: what it held waits for the gateway.
  void DriveToTheLoss(const TLeftAtClose& row) {
    Drive(row.Road, [&] {
      for (std::string fault : row.Faults) {
        const size_t oid = fault.find("$network");
        if (oid != std::string::npos) fault.replace(oid, 8, Node->Network()->GetOIDText());
        Server->Fault(fault);
      }
    });
    if (HasFatalFailure()) return;
    ASSERT_EQ(Server->Sim().State().Faults.Armed(), 0u) << "the link was never cut";
    while (Ws->Communicator->IsConnected()) plat::ProcessMessages();
    ASSERT_TRUE(HasHeldRepairs(Ws->Communicator));
  }
  // The road taken up to its action; arm sets the faults the action meets.
  void Drive(const std::string& road, const std::function<void()>& arm) {
    TZarnNetwork* network = Node->Network();
    TZarnApplication* lighting = network->Applications->Find(56);
    if (road == "copy") {
      UnitsNodeOfNetwork();
      SelectUnitsNode();
      UntilPutOffCallsAreDue();
      TnmZarnUnit* copied = nullptr;
      for (int i = 0; i < Form->lsvMain->topLevelItemCount(); ++i) {
        auto* manager = dynamic_cast<TnmZarnUnit*>(NodeManagerOf(Form->lsvMain->topLevelItem(i)));
        if (manager && dynamic_cast<TZarnUnit*>(manager->Object)->GetAddress() == 12)
          copied = manager;
      }
      ASSERT_NE(copied, nullptr);
      arm();
      RunGatewayAction([&] { copied->CopyUnit(); });
    } else if (road == "transfer") {
      UnitsNodeOfNetwork();
      TOwned<TZarnNetworkQaldoAgent> agent(New<TZarnNetworkQaldoAgent>());
      agent->Target = network;
      LoadPhysicalUnitsFromTree(agent.get());
      TfrmUnitsTransfer form;
      form.SetNetwork(network);
      form.SetDirection(1);
      form.FillList();
      form.actUncheckAll->trigger();
      for (int i = 0; i < form.RowCount(); ++i)
        if (TfrmUnitsTransfer::RowUnit(form.Row(i))->GetAddress() == 21)
          form.SetCheckedByHand(form.Row(i), true);
      arm();
      form.actTransfer->trigger();
    } else if (road == "add") {
      arm();
      RunGatewayAction([&] { lighting->Groups->GetGroup(lighting->Groups->FirstFreeNumber(), true); });
    } else if (road == "level") {
      TZarnGroup* kitchen = lighting->Groups->GetGroup(1, false);
      int32_t number = 40;
      while (kitchen->Levels->GetLevel(number, false, false)) ++number;
      arm();
      RunGatewayAction([&] { kitchen->Levels->GetLevel(number, true, false); });
    } else if (road == "network") {
      TProject* project = network->GetProject();
      arm();
      RunGatewayAction([&] {
        TZarnNetwork* made = project->Networks->CreateNetwork(0);
        made->SetNetworkNumber(200);
        made->TagName->SetAsString("Annex");
        SaveNewOrTakeOut(made, {"CreateNetwork"});
      });
    } else if (road == "application") {
      int32_t number = 200;
      while (network->Applications->Find(number)) ++number;
      arm();
      RunGatewayAction([&] { network->Applications->GetApplication(number, true); });
    } else if (road == "rename") {
      TZarnGroup* kitchen = lighting->Groups->GetGroup(1, false);
      TQaldoObjectChange change(kitchen);
      arm();
      RunGatewayAction(
          [&] { change.Save({""}, [&] { kitchen->TagName->SetAsString("Scullery"); }); });
    } else if (road == "theirs") {
      // Another program's group holds the number the add takes.
      const int32_t number = lighting->Groups->FirstFreeNumber();
      {
        std::lock_guard lock(Server->Sim().State().Mutex);
        sim::Database& db = Server->Sim().State().Db;
        sim::DbObject& theirs = db.AddObject(*db.FindOid(lighting->GetOIDText()), "Group");
        theirs.SetValue("Address", std::to_string(number));
        theirs.SetValue("TagName", "Theirs");
      }
      arm();
      RunGatewayAction([&] { lighting->Groups->GetGroup(number, true); });
    } else if (road == "delete network") {
      arm();
      RunGatewayAction([&] { Node->Delete(); });
    }
  }
};

class HeldRoads : public HeldRoadsBase, public ::testing::WithParamInterface<TLeftAtClose> {
 protected:
  void DriveToTheLoss() { HeldRoadsBase::DriveToTheLoss(GetParam()); }
};

// The roads that hold only a read-back of the model.
const TLeftAtClose ReadBackOfARename{"SaveCut",
                                     "rename",
                                     {"disconnect for dbset times 1"},
                                     "the TagName of the group \"Kitchen\"",
                                     true};
const TLeftAtClose ReadBackOfTheirs{
    "AddInUseCutAtTheReadOfTheirs",
    "theirs",
    // Theirs comes after the add looked for a group at the number.
    {"error \"401 Bad object or device ID: Element not found\" for dbgetxml times 1",
     "disconnect for dbgetxml times 1"},
    "the group the gateway holds at",
    true};

// Every road that holds the take-back of a half object it added, cut at each command after
// the add.
const std::vector<TLeftAtClose> TakeBackRoads = {
  TLeftAtClose{"CopyCutAtTheClonesName",
               "copy",
               {"disconnect for \"dbset\" times 1"},
               "the copy of unit \"KITCHEN DIMMER\""},
  TLeftAtClose{"CopyCutAtTheClonesAddress",
               "copy",
               {"disconnect for \"dbset\" skip 1 times 1"},
               "the copy of unit \"KITCHEN DIMMER\""},
  TLeftAtClose{"CopyCutAtTheCopysSave",
               "copy",
               {"disconnect for \"pp save\" times 1"},
               "the copy of unit \"KITCHEN DIMMER\""},
  TLeftAtClose{"CopyRefusedItsNameCutAtTheTakeBack",
               "copy",
               {"error \"408 Operation failed: Not taken\" for \"dbset\" times 1",
                "disconnect for DBDelete times 1"},
               "the copy of unit \"KITCHEN DIMMER\"",
               false,
               true},
  TLeftAtClose{"TransferCutAtTheAddedUnitsIdentity",
               "transfer",
               {"disconnect for \"dbset\" times 1"},
               "the unit"},
  TLeftAtClose{"TransferCutAtTheAddedUnitsSave",
               "transfer",
               {"disconnect for \"pp save\" times 1"},
               "at address 21"},
  TLeftAtClose{"GroupCutAtItsNumber", "add", {"disconnect for dbset times 1"}, "the group"},
  TLeftAtClose{"GroupCutAtItsName",
               "add",
               {"disconnect for dbset skip 1 times 1"},
               "the group"},
  TLeftAtClose{"GroupRefusedItsNameCutAtTheTakeBack",
               "add",
               {"error \"408 Operation failed: Not taken\" for dbset skip 1 times 1",
                "disconnect for DBDelete times 1"},
               "the group",
               false,
               true},
  TLeftAtClose{"LevelCutAtItsNumber", "level", {"disconnect for dbset times 1"}, "the level"},
  TLeftAtClose{"NetworkCutAtItsNumber", "network", {"disconnect for dbset times 1"}, "the network"},
  TLeftAtClose{"ApplicationCutAtItsNumber",
               "application",
               {"disconnect for dbset times 1"},
               "the application"}
};

std::vector<TLeftAtClose> AndTakeBackRoads(std::vector<TLeftAtClose> others) {
  others.insert(others.begin(), TakeBackRoads.begin(), TakeBackRoads.end());
  return others;
}

using LeftAtClose = HeldRoads;

TEST_P(LeftAtClose, IsToldInTheWordsOfWhatStaysOnTheGateway) {
  const TLeftAtClose& row = GetParam();
  DriveToTheLoss();
  if (HasFatalFailure()) return;
  Shown.clear();
  ShownTexts.clear();
  // The program closes while the gateway is lost.
  EndHeldRepairs(Ws->Communicator);
  if (row.ReadBack) {
    EXPECT_EQ(Shown, std::vector<int>{}) << ::testing::PrintToString(ShownTexts);
    return;
  }
  ASSERT_EQ(Shown, std::vector<int>{RepairsLeftMessage}) << ::testing::PrintToString(ShownTexts);
  EXPECT_THAT(ShownTexts[0], HasSubstr(row.Words));
}

INSTANTIATE_TEST_SUITE_P(
    Each, LeftAtClose,
    ::testing::ValuesIn(AndTakeBackRoads(
        {ReadBackOfARename, ReadBackOfTheirs,
         TLeftAtClose{"NetworkDeleteCutAtTheDatabase",
                      "delete network",
                      {"disconnect for \"DBDelete !$network\" times 1"},
                      "the change taken back"}})),
    [](const ::testing::TestParamInfo<TLeftAtClose>& info) { return info.param.Name; });

// The take-back of a half object held over a lost link deletes nothing unasked: once the gateway
// is found again, what it holds under the object's number is shown where the installer sees it,
// and he is asked once, with what this program wrote to it beside. The gateway may have
// restarted meanwhile from a project saved without the half object, and another program's add
// have taken the number: with values of its own, which the question names as differing, or as
// the twin of what this program left, which nothing tells from its own. Either goes only on his
// Yes, and stays shown when he takes the question's default. Each road that adds, cut at each
// command after its add.
enum class THolder { Ours, Theirs, Twin };
const char* HolderName(THolder holder) {
  switch (holder) {
    case THolder::Ours:
      return "_SameGateway";
    case THolder::Theirs:
      return "_Restarted";
    case THolder::Twin:
      return "_RestartedTwin";
  }
  return "";
}
using THalfObjectCase = std::tuple<TLeftAtClose, THolder, bool /*yes*/>;

class HalfObjectRoads : public HeldRoadsBase {
 protected:
  // The half object the road left when its link was lost: the gateway's newest object.
  std::string Oid;
  std::string Parent;
  std::string Kind;
  // What the gateway held of it when the link was lost.
  std::vector<std::pair<std::string, std::string>> HalfValues;
  // Takes the row's road to the loss; a restart brings the gateway back from the project as
  // saved before the add, which holds no half object.
  void LoseTheLinkAfterTheAdd(const TLeftAtClose& row, bool restart) {
    sim::ServerState* state = &Server->Sim().State();
    std::map<std::string, std::unique_ptr<sim::DbObject>> saved;
    {
      std::lock_guard lock(state->Mutex);
      state->Db.SaveProject(*state->Db.FindProject("DEMO"));
      saved = state->Db.TakeSaved();
    }
    DriveToTheLoss(row);
    if (HasFatalFailure()) return;
    {
      std::lock_guard lock(state->Mutex);
      for (long n = 1000; n < 3000; ++n)
        if (state->Db.FindOid(std::to_string(n))) Oid = std::to_string(n);
      ASSERT_FALSE(Oid.empty());
      sim::DbObject* half = state->Db.FindOid(Oid);
      ASSERT_NE(half->Parent, nullptr);
      Parent = half->Parent->Oid;
      Kind = half->Kind;
      HalfValues = half->Values;
    }
    if (!restart) return;
    Server->Restart();
    state = &Server->Sim().State();
    std::lock_guard lock(state->Mutex);
    state->Db.RestoreSaved(std::move(saved));
    ASSERT_EQ(state->Db.FindOid(Oid), nullptr);
  }
  // The words of the one box of the message the installer was shown.
  std::string ShownOnce(int32_t message) {
    EXPECT_EQ(std::count(Shown.begin(), Shown.end(), message), 1)
        << ::testing::PrintToString(ShownTexts);
    const auto at = std::find(Shown.begin(), Shown.end(), message);
    return at == Shown.end() ? std::string() : ShownTexts[at - Shown.begin()];
  }
  bool GatewayHolds(const std::string& oid) {
    sim::ServerState& state = Server->Sim().State();
    std::lock_guard lock(state.Mutex);
    return state.Db.FindOid(oid) != nullptr;
  }
};

class HalfObjectsFound : public HalfObjectRoads,
                         public ::testing::WithParamInterface<THalfObjectCase> {};

TEST_P(HalfObjectsFound, AreDeletedOnlyOnTheInstallersYesAndShownOtherwise) {
  const auto& [row, holder, answersYes] = GetParam();
  const bool yes = answersYes;
  const bool restarted = holder != THolder::Ours;
  LoseTheLinkAfterTheAdd(row, restarted);
  if (HasFatalFailure()) return;
  const std::string oid = Oid;
  if (restarted) {
    sim::ServerState* state = &Server->Sim().State();
    std::lock_guard lock(state->Mutex);
    // Other programs add and delete meanwhile; the last adds the same kind below the same
    // owner, and is given the number.
    sim::DbObject* theirs = &state->Db.AddObject(*state->Db.FindOid(Parent), Kind);
    while (theirs->Oid != oid) {
      ASSERT_LT(std::stol(theirs->Oid), std::stol(oid));
      state->Db.DeleteObject(theirs);
      theirs = &state->Db.AddObject(*state->Db.FindOid(Parent), Kind);
    }
    if (holder == THolder::Twin) {
      theirs->Values = HalfValues;
    } else {
      theirs->SetValue("Address", "3");
      theirs->SetValue("TagName", "THEIRS");
    }
  }
  Shown.clear();
  ShownTexts.clear();
  // He answers Yes, or presses Enter.
  DialogHook.emplace([this, yes](const TErrorDialogRequest& request) {
    Shown.push_back(request.Error->Number);
    ShownTexts.push_back(request.MessageText);
    return TErrorDialogAnswer{yes ? 1 : request.Error->DefaultButton, false};
  });
  RunGatewayAction([] { BeforeGatewayAction(); });
  ASSERT_TRUE(Ws->Communicator->IsConnected());
  EXPECT_FALSE(HasHeldRepairs(Ws->Communicator));
  const std::string question = ShownOnce(HalfObjectsFoundMessage);
  EXPECT_THAT(question, HasSubstr(row.Words));
  EXPECT_THAT(question, HasSubstr("gateway object !" + oid));
  EXPECT_THAT(question, HasSubstr("restarted"));
  EXPECT_THAT(question, HasSubstr("this program wrote its "));
  // A write the gateway refused is told as refused, not as lost with the link.
  if (row.Refused) {
    EXPECT_THAT(question, HasSubstr("(the gateway refused it)"));
    EXPECT_THAT(question, Not(HasSubstr("(the link was lost before the gateway answered)")));
  }
  if (holder == THolder::Theirs) {
    EXPECT_THAT(question, HasSubstr("\"THEIRS\""));
    EXPECT_THAT(question, HasSubstr("differs from what this program wrote"));
  } else {
    EXPECT_THAT(question, Not(HasSubstr("differs")));
    EXPECT_THAT(question, HasSubstr("does not show it to be this program's"));
    // The cut write never reached this gateway: the object is not told to hold it.
    if (question.find("(the link was lost before the gateway answered)") != std::string::npos) {
      EXPECT_THAT(question, HasSubstr("It holds what this program wrote, but not its "));
    }
  }
  EXPECT_EQ(GatewayHolds(oid), !yes)
      << (yes ? "kept after the installer's Yes" : "deleted without the installer's Yes");
  // What the gateway holds is shown as it holds it; what it let go is shown no more.
  UntilPutOffCallsAreDue();
  TQaldoObject* shown = DatabaseObjectByOID(Ws.get(), oid);
  EXPECT_EQ(shown != nullptr, !yes);
  if (shown && holder == THolder::Theirs) {
    EXPECT_EQ(shown->GetTagName(), "THEIRS");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Each, HalfObjectsFound,
    ::testing::Combine(::testing::ValuesIn(TakeBackRoads),
                       ::testing::Values(THolder::Ours, THolder::Theirs, THolder::Twin),
                       ::testing::Bool()),
    [](const ::testing::TestParamInfo<THalfObjectCase>& info) {
      return std::string(std::get<0>(info.param).Name) + HolderName(std::get<1>(info.param)) +
             (std::get<2>(info.param) ? "_Yes" : "_No");
    });

// Where the installer meets the gateway found again decides when he is asked about the half
// object a lost link left, never what he is shown: at the start of his action, before its
// dialog opens; from a button of a dialog already open, once that dialog has closed, never
// under it; as the program closes, at once, since no later run knows of it. The question shows
// what the gateway holds as it asks (another program renamed the object while the dialog was
// open); the model takes the object in only with the installer's No, as the gateway then holds
// it; a Yes deletes only what still holds what he was shown: an object another program changed
// while he read is asked about again, and so is one that gained an object below it, the
// question then naming that object, which goes with it only on his Yes to that question. Each
// road that adds, cut after its add.
enum class TQuestionPlace { ActionStart, OpenDialogsButton, Close };
std::string QuestionPlaceName(TQuestionPlace place) {
  switch (place) {
    case TQuestionPlace::ActionStart:
      return "AtTheActionsStart";
    case TQuestionPlace::OpenDialogsButton:
      return "FromAnOpenDialogsButton";
    case TQuestionPlace::Close:
      return "AtClose";
  }
  return "";
}
enum class THalfAnswer { Yes, No, ChangedBeforeTheYes, GainedAnObjectBelowBeforeTheYes };
std::string HalfAnswerName(THalfAnswer answer) {
  switch (answer) {
    case THalfAnswer::Yes:
      return "Yes";
    case THalfAnswer::No:
      return "No";
    case THalfAnswer::ChangedBeforeTheYes:
      return "ChangedBeforeTheYes";
    case THalfAnswer::GainedAnObjectBelowBeforeTheYes:
      return "GainedAnObjectBelowBeforeTheYes";
  }
  return "";
}
using THalfQuestionCase = std::tuple<TLeftAtClose, TQuestionPlace, THalfAnswer>;

class HalfObjectQuestion : public HalfObjectRoads,
                           public ::testing::WithParamInterface<THalfQuestionCase> {
 protected:
  int64_t Asked() { return std::count(Shown.begin(), Shown.end(), HalfObjectsFoundMessage); }
  // Another program renames the half object.
  void Rename(const std::string& name) {
    sim::ServerState& state = Server->Sim().State();
    std::lock_guard lock(state.Mutex);
    state.Db.FindOid(Oid)->SetValue("TagName", name);
  }
  // Another program adds an object of its own below the half object.
  std::string AddBelow() {
    sim::ServerState& state = Server->Sim().State();
    std::lock_guard lock(state.Mutex);
    sim::DbObject& theirs = state.Db.AddObject(*state.Db.FindOid(Oid), "Property");
    theirs.SetValue("Name", "Theirs");
    return theirs.Oid;
  }
  bool InTheModel() { return DatabaseObjectByOID(Ws.get(), Oid) != nullptr; }
};

TEST_P(HalfObjectQuestion, ShowsWhatTheGatewayHoldsAndTheModelTakesItOnlyWithTheAnswer) {
  const auto& [row, place, answer] = GetParam();
  LoseTheLinkAfterTheAdd(row, false);
  if (HasFatalFailure()) return;
  Shown.clear();
  ShownTexts.clear();
  bool inTheModelWhenAsked = false;
  std::string theirs;
  // Whether the gateway still held the half object and theirs when asked the second time.
  bool heldWhenAskedAgain = false;
  DialogHook.emplace([&](const TErrorDialogRequest& request) {
    Shown.push_back(request.Error->Number);
    ShownTexts.push_back(request.MessageText);
    if (request.Error->Number != HalfObjectsFoundMessage)
      return TErrorDialogAnswer{request.Error->DefaultButton, false};
    inTheModelWhenAsked = inTheModelWhenAsked || InTheModel();
    if (answer == THalfAnswer::ChangedBeforeTheYes && Asked() == 1) {
      Rename("CHANGED MEANWHILE");
      return TErrorDialogAnswer{1, false};
    }
    if (answer == THalfAnswer::GainedAnObjectBelowBeforeTheYes && Asked() == 1)
      theirs = AddBelow();
    if (Asked() == 2) heldWhenAskedAgain = GatewayHolds(Oid) && GatewayHolds(theirs);
    // Asked again about the changed one, he keeps it.
    const bool keeps = answer == THalfAnswer::No || answer == THalfAnswer::ChangedBeforeTheYes;
    return TErrorDialogAnswer{keeps ? request.Error->DefaultButton : 1, false};
  });
  QDialog dialog;
  int64_t askedUnderTheDialog = -1;
  bool inTheModelUnderTheDialog = false;
  switch (place) {
    case TQuestionPlace::ActionStart:
      SetModalAnswerer([&](QDialog&) { askedUnderTheDialog = Asked(); });
      RunGatewayAction([&] {
        BeforeGatewayAction();
        ExecModal(dialog);
      });
      EXPECT_GE(askedUnderTheDialog, 1) << "not asked before the action's dialog opened";
      break;
    case TQuestionPlace::OpenDialogsButton: {
      // The dialog opened without the gateway; its button reads it.
      auto* read = new QPushButton("Read", &dialog);
      QObject::connect(read, &QPushButton::clicked,
                       [] { RunGatewayAction([] { BeforeGatewayAction(); }); });
      SetModalAnswerer([&](QDialog&) {
        QTest::mouseClick(read, Qt::LeftButton);
        askedUnderTheDialog = Asked();
        inTheModelUnderTheDialog = InTheModel();
        Rename("RENAMED UNDER THE DIALOG");
      });
      ExecModal(dialog);
      EXPECT_EQ(askedUnderTheDialog, 0) << "asked under the open dialog";
      EXPECT_FALSE(inTheModelUnderTheDialog) << "in the model before the installer answered";
      UntilPutOffCallsAreDue();
      break;
    }
    case TQuestionPlace::Close:
      ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
      EndHeldRepairs(Ws->Communicator);
      break;
  }
  ASSERT_TRUE(Ws->Communicator->IsConnected());
  EXPECT_FALSE(inTheModelWhenAsked) << "in the model before the installer answered";
  const bool changed = answer == THalfAnswer::ChangedBeforeTheYes;
  const bool gained = answer == THalfAnswer::GainedAnObjectBelowBeforeTheYes;
  const bool deleted = answer == THalfAnswer::Yes || gained;
  ASSERT_EQ(Asked(), changed || gained ? 2 : 1) << ::testing::PrintToString(ShownTexts);
  const std::string question = ShownTexts[0];
  EXPECT_THAT(question, HasSubstr(row.Words));
  EXPECT_THAT(question, HasSubstr("gateway object !" + Oid));
  if (place == TQuestionPlace::OpenDialogsButton) {
    EXPECT_THAT(question, HasSubstr("\"RENAMED UNDER THE DIALOG\""));
  }
  if (changed) {
    EXPECT_THAT(ShownTexts[1], HasSubstr("\"CHANGED MEANWHILE\""));
  }
  // The Yes to a question that did not name theirs deleted nothing; the one that named it
  // deleted both.
  if (gained) {
    EXPECT_THAT(question, Not(HasSubstr("Theirs")));
    EXPECT_TRUE(heldWhenAskedAgain) << "deleted on a Yes to a question that did not show it";
    EXPECT_THAT(ShownTexts[1], HasSubstr("below it: a property named \"Theirs\""));
    EXPECT_FALSE(GatewayHolds(theirs));
  }
  // What the installer answered is not told again as left on the gateway.
  EXPECT_EQ(std::count(Shown.begin(), Shown.end(), RepairsLeftMessage), 0)
      << ::testing::PrintToString(ShownTexts);
  EXPECT_FALSE(HasHeldRepairs(Ws->Communicator));
  EXPECT_EQ(GatewayHolds(Oid), !deleted);
  if (place == TQuestionPlace::Close) return;
  UntilPutOffCallsAreDue();
  TQaldoObject* shown = DatabaseObjectByOID(Ws.get(), Oid);
  EXPECT_EQ(shown != nullptr, !deleted);
  if (shown && changed) {
    EXPECT_EQ(shown->GetTagName(), "CHANGED MEANWHILE");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Each, HalfObjectQuestion,
    ::testing::Combine(::testing::ValuesIn(TakeBackRoads),
                       ::testing::Values(TQuestionPlace::ActionStart,
                                         TQuestionPlace::OpenDialogsButton, TQuestionPlace::Close),
                       ::testing::Values(THalfAnswer::Yes, THalfAnswer::No,
                                         THalfAnswer::ChangedBeforeTheYes,
                                         THalfAnswer::GainedAnObjectBelowBeforeTheYes)),
    [](const ::testing::TestParamInfo<THalfQuestionCase>& info) {
      return std::string(std::get<0>(info.param).Name) + "_" +
             QuestionPlaceName(std::get<1>(info.param)) + "_" +
             HalfAnswerName(std::get<2>(info.param));
    });

// A half application or network is known by what the gateway holds of it: the expansion,
// which makes the standard set a network must have, builds nothing on it (no Unused group below the application, no
// application below the network), in the program that kept it, after its link was found
// again, after the gateway restarted from a project saved with it, and in a second program
// that never saw the question. Each add cut before the object's address, and after it,
// before its name.
const TLeftAtClose KeptHalfFamilies[] = {
    TLeftAtClose{"ApplicationCutAtItsNumber",
                 "application",
                 {"disconnect for dbset times 1"},
                 "the application"},
    TLeftAtClose{"ApplicationCutAtItsName",
                 "application",
                 {"disconnect for dbset skip 1 times 1"},
                 "the application"},
    TLeftAtClose{"NetworkCutAtItsNumber",
                 "network",
                 {"disconnect for dbset times 1"},
                 "the network"},
    TLeftAtClose{"NetworkCutAtItsName",
                 "network",
                 {"disconnect for dbset skip 2 times 1"},
                 "the network"}};
enum class TKeptRoad { Kept, LinkFoundAgain, GatewayRestarted, SecondProgram };
std::string KeptRoadName(TKeptRoad road) {
  switch (road) {
    case TKeptRoad::Kept:
      return "Kept";
    case TKeptRoad::LinkFoundAgain:
      return "LinkFoundAgain";
    case TKeptRoad::GatewayRestarted:
      return "GatewayRestarted";
    case TKeptRoad::SecondProgram:
      return "SecondProgram";
  }
  return "";
}
using TKeptHalfCase = std::tuple<TLeftAtClose, TKeptRoad>;

class KeptHalfObject : public HalfObjectRoads,
                       public ::testing::WithParamInterface<TKeptHalfCase> {};

TEST_P(KeptHalfObject, IsNotCompletedByTheNextExpansion) {
  const auto& [row, road] = GetParam();
  LoseTheLinkAfterTheAdd(row, false);
  if (HasFatalFailure()) return;
  Answer = 2;
  RunGatewayAction([] { BeforeGatewayAction(); });
  UntilPutOffCallsAreDue();
  ASSERT_NE(DatabaseObjectByOID(Ws.get(), Oid), nullptr) << "not kept";
  if (road == TKeptRoad::LinkFoundAgain) {
    Server->Fault("disconnect for noop times 1");
    TOwned<TqdcNoop> noop(New<TqdcNoop>(Ws->Communicator));
    EXPECT_ANY_THROW(noop->Execute());
    WaitForTheLoss();
  } else if (road == TKeptRoad::GatewayRestarted) {
    std::map<std::string, std::unique_ptr<sim::DbObject>> saved;
    {
      sim::ServerState& state = Server->Sim().State();
      std::lock_guard lock(state.Mutex);
      state.Db.SaveProject(*state.Db.FindProject("DEMO"));
      saved = state.Db.TakeSaved();
    }
    Server->Restart();
    sim::ServerState& state = Server->Sim().State();
    std::lock_guard lock(state.Mutex);
    state.Db.RestoreSaved(std::move(saved));
    ASSERT_NE(state.Db.FindOid(Oid), nullptr);
  }
  RunGatewayAction([] { BeforeGatewayAction(); });
  ASSERT_TRUE(Ws->Communicator->IsConnected());
  TOwned<TQaldoWorkSpace> second;
  TQaldoWorkSpace* expanding = Ws.get();
  TZarnNetwork* network = Node->Network();
  if (road == TKeptRoad::SecondProgram) {
    second.reset(New<TQaldoWorkSpace>());
    second->Communicator->SetHost("localhost");
    second->Communicator->Port = Server->Port();
    ASSERT_TRUE(second->Communicator->TryConnectOrStartServer());
    dynamic_cast<TZarnInstallation*>(second->Installation)->LoadProjects();
    TProject* demo = OpenBrowserProject(second.get(), "DEMO");
    ASSERT_NE(demo, nullptr);
    network = demo->Networks->FindByNumber(Node->Network()->GetAddress());
    ASSERT_NE(network, nullptr);
    expanding = second.get();
  }
  // The half network is expanded where the program's model shows it; one a second program
  // cannot place without its address has nothing to expand.
  TKeshObject* half = DatabaseObjectByOID(expanding, Oid);
  if (std::string(row.Road) == "network") network = dynamic_cast<TZarnNetwork*>(half);
  if (network) {
    TInstallerWrites asked;
    RunGatewayAction([&] { network->CreateStandardApplications(); });
  }
  sim::ServerState& state = Server->Sim().State();
  std::lock_guard lock(state.Mutex);
  sim::DbObject* held = state.Db.FindOid(Oid);
  ASSERT_NE(held, nullptr);
  EXPECT_TRUE(held->Children.empty()) << "the expansion built on the half object";
}

INSTANTIATE_TEST_SUITE_P(
    Each, KeptHalfObject,
    ::testing::Combine(::testing::ValuesIn(KeptHalfFamilies),
                       ::testing::Values(TKeptRoad::Kept, TKeptRoad::LinkFoundAgain,
                                         TKeptRoad::GatewayRestarted, TKeptRoad::SecondProgram)),
    [](const ::testing::TestParamInfo<TKeptHalfCase>& info) {
      return std::string(std::get<0>(info.param).Name) + "_" +
             KeptRoadName(std::get<1>(info.param));
    });

// A half object the installer kept that the gateway holds at its number stands at that number:
// the look-ups find it, the number is not free for another add, and no road makes a second
// object at that number beside it.
class KeptHalfObjectAtItsNumber : public HalfObjectRoads,
                                  public ::testing::WithParamInterface<TLeftAtClose> {};

TEST_P(KeptHalfObjectAtItsNumber, StandsAtItsNumber) {
  LoseTheLinkAfterTheAdd(GetParam(), false);
  if (HasFatalFailure()) return;
  const auto address = std::find_if(HalfValues.begin(), HalfValues.end(),
                                    [](const auto& value) { return value.first == "Address"; });
  ASSERT_NE(address, HalfValues.end()) << "the road left no number on the half object";
  const int32_t number = std::stoi(address->second);
  Answer = 2;
  RunGatewayAction([] { BeforeGatewayAction(); });
  UntilPutOffCallsAreDue();
  TKeshObject* kept = DatabaseObjectByOID(Ws.get(), Oid);
  ASSERT_NE(kept, nullptr);
  ASSERT_TRUE(IsHalfObject(dynamic_cast<TQaldoObject*>(kept)));
  TZarnNetwork* network = Node->Network();
  TKeshObject* found = nullptr;
  TKeshObject* taken = nullptr;
  TKeshObject* made = nullptr;
  if (auto* group = dynamic_cast<TZarnGroup*>(kept)) {
    TZarnGroupManager* groups = group->GetApplication()->Groups;
    found = groups->GetGroup(number, false);
    taken = groups->FindByNumberExcept(number, nullptr);
    RunGatewayAction([&] { made = groups->GetGroup(number, true); });
  } else {
    TZarnApplicationManager* applications = network->Applications;
    found = applications->Find(number);
    taken = applications->FindByNumberExcept(number, nullptr);
    RunGatewayAction([&] { made = applications->GetApplication(number, true); });
  }
  EXPECT_EQ(found, kept);
  EXPECT_EQ(taken, kept);
  EXPECT_EQ(made, kept);
  sim::ServerState& state = Server->Sim().State();
  std::lock_guard lock(state.Mutex);
  sim::DbObject* parent = state.Db.FindOid(Parent);
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(std::count_if(parent->Children.begin(), parent->Children.end(),
                          [&](const auto& child) {
                            return child->Kind == Kind && child->Address() == number;
                          }),
            1);
}

INSTANTIATE_TEST_SUITE_P(
    Each, KeptHalfObjectAtItsNumber,
    ::testing::Values(TakeBackRoads[7],
                      TLeftAtClose{"ApplicationCutAtItsName",
                                   "application",
                                   {"disconnect for dbset skip 1 times 1"},
                                   "the application"}),
    [](const ::testing::TestParamInfo<TLeftAtClose>& info) { return info.param.Name; });

// Another program deletes the half object while the installer reads the question: his Yes
// finds it gone, as he wanted, and he is told so, not that something could not be put right.
using HalfObjectGoneBeforeTheYes = HalfObjectRoads;

TEST_F(HalfObjectGoneBeforeTheYes, IsToldAsGone) {
  const TLeftAtClose& row = TakeBackRoads[7];
  LoseTheLinkAfterTheAdd(row, false);
  if (HasFatalFailure()) return;
  Shown.clear();
  ShownTexts.clear();
  DialogHook.emplace([this](const TErrorDialogRequest& request) {
    Shown.push_back(request.Error->Number);
    ShownTexts.push_back(request.MessageText);
    if (request.Error->Number == HalfObjectsFoundMessage) {
      sim::ServerState& state = Server->Sim().State();
      std::lock_guard lock(state.Mutex);
      state.Db.DeleteObject(state.Db.FindOid(Oid));
    }
    return TErrorDialogAnswer{1, false};
  });
  RunGatewayAction([] { BeforeGatewayAction(); });
  ShownOnce(HalfObjectsFoundMessage);
  EXPECT_THAT(ShownOnce(HalfObjectGoneMessage), HasSubstr(row.Words));
  EXPECT_EQ(std::count(Shown.begin(), Shown.end(), RepairFailedMessage), 0)
      << ::testing::PrintToString(ShownTexts);
  EXPECT_FALSE(HasHeldRepairs(Ws->Communicator));
  UntilPutOffCallsAreDue();
  EXPECT_EQ(DatabaseObjectByOID(Ws.get(), Oid), nullptr);
}

// A gateway restarted from a project saved before the add, whose number no other program took
// since, holds nothing left half made: the program drops what it showed, tells the installer
// so in the road's words, and asks nothing.
class HalfObjectsGone : public HalfObjectRoads,
                        public ::testing::WithParamInterface<TLeftAtClose> {};

TEST_P(HalfObjectsGone, AreDroppedAndToldWithoutAQuestion) {
  const TLeftAtClose& row = GetParam();
  LoseTheLinkAfterTheAdd(row, true);
  if (HasFatalFailure()) return;
  Shown.clear();
  ShownTexts.clear();
  RunGatewayAction([] { BeforeGatewayAction(); });
  ASSERT_TRUE(Ws->Communicator->IsConnected());
  EXPECT_FALSE(HasHeldRepairs(Ws->Communicator));
  EXPECT_EQ(std::count(Shown.begin(), Shown.end(), HalfObjectsFoundMessage), 0)
      << ::testing::PrintToString(ShownTexts);
  const std::string told = ShownOnce(HalfObjectGoneMessage);
  EXPECT_THAT(told, HasSubstr(row.Words));
  EXPECT_THAT(told, HasSubstr("gateway object !" + Oid));
  EXPECT_FALSE(GatewayHolds(Oid));
  UntilPutOffCallsAreDue();
  EXPECT_EQ(DatabaseObjectByOID(Ws.get(), Oid), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Each, HalfObjectsGone, ::testing::ValuesIn(TakeBackRoads),
                         [](const ::testing::TestParamInfo<TLeftAtClose>& info) {
                           return info.param.Name;
                         });

// A read-back held over a lost link finds, once the gateway is found again, that another program
// moved the object it reads to another address: the installer is told that what the program
// shows could not be read back, not that something half done could not be put right.
using ReadBackFindsTheObjectMoved = HeldRoads;

TEST_P(ReadBackFindsTheObjectMoved, IsToldAsNotReadBack) {
  const TLeftAtClose& row = GetParam();
  DriveToTheLoss();
  if (HasFatalFailure()) return;
  TZarnApplication* lighting = Node->Network()->Applications->Find(56);
  ASSERT_NE(lighting, nullptr);
  // The rename reads its group back, the add the application it looked in.
  const std::string oid = std::string(row.Road) == "rename"
                              ? lighting->Groups->GetGroup(1, false)->GetOIDText()
                              : lighting->GetOIDText();
  {
    std::lock_guard lock(Server->Sim().State().Mutex);
    sim::DbObject* moved = Server->Sim().State().Db.FindOid(oid);
    ASSERT_NE(moved, nullptr);
    moved->SetValue("Address", "99");
  }
  Shown.clear();
  ShownTexts.clear();
  RunGatewayAction([] { BeforeGatewayAction(); });
  ASSERT_TRUE(Ws->Communicator->IsConnected());
  EXPECT_FALSE(HasHeldRepairs(Ws->Communicator));
  ASSERT_EQ(Shown, std::vector<int>{ReadBackFailedMessage}) << ::testing::PrintToString(ShownTexts);
  EXPECT_THAT(ShownTexts[0],
              HasSubstr("could not read back from the gateway " + std::string(row.Words)));
  EXPECT_THAT(ShownTexts[0], Not(HasSubstr("put right")));
}

INSTANTIATE_TEST_SUITE_P(Each, ReadBackFindsTheObjectMoved,
                         ::testing::Values(ReadBackOfARename, ReadBackOfTheirs),
                         [](const ::testing::TestParamInfo<TLeftAtClose>& info) {
                           return info.param.Name;
                         });

// The same read-back finds instead that another program deleted what it reads (the rename's
// group; the application the add looked in, with the group of theirs it was to read): it is
// told once, as a write that meets it gone is, naming the highest object gone, and that object
// leaves the model.
using ReadBackFindsTheObjectGone = HeldRoads;

TEST_P(ReadBackFindsTheObjectGone, IsToldGoneOnceAndLeavesTheModel) {
  const TLeftAtClose& row = GetParam();
  DriveToTheLoss();
  if (HasFatalFailure()) return;
  TZarnApplication* lighting = Node->Network()->Applications->Find(56);
  ASSERT_NE(lighting, nullptr);
  const bool rename = std::string(row.Road) == "rename";
  const std::string oid =
      rename ? lighting->Groups->GetGroup(1, false)->GetOIDText() : lighting->GetOIDText();
  DeleteOnTheGateway(oid);
  Shown.clear();
  ShownTexts.clear();
  RunGatewayAction([] { BeforeGatewayAction(); });
  UntilPutOffCallsAreDue();
  ASSERT_TRUE(Ws->Communicator->IsConnected());
  EXPECT_FALSE(HasHeldRepairs(Ws->Communicator));
  ASSERT_EQ(Shown, std::vector<int>{ObjectGoneMessage}) << ::testing::PrintToString(ShownTexts);
  EXPECT_THAT(ShownTexts[0], HasSubstr(std::string("The ") + (rename ? "group" : "application") +
                                       " was deleted on the gateway"));
  EXPECT_EQ(Ws->FindObjectByOID(oid), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Each, ReadBackFindsTheObjectGone,
                         ::testing::Values(ReadBackOfARename, ReadBackOfTheirs),
                         [](const ::testing::TestParamInfo<TLeftAtClose>& info) {
                           return info.param.Name;
                         });

// Each action of the installer that meets a lost gateway takes its one try of it, whatever
// window it starts in: found, his action goes on; not found, he is told so once. The action that
// told the loss is told nothing more, and what no action of his started tells nothing.
TEST_F(LostGateway, EachActionMeetingALostGatewayTriesItAndIsToldOnce) {
  Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  QTreeWidget* tree = Form->TreeView1;
  QTreeWidgetItem* network = Node->TreeNode;
  network->setExpanded(true);
  ASSERT_GT(network->childCount(), 0);
  QTreeWidgetItem* units = network->child(0);
  const std::string lost = GatewayLostText("localhost");
  const std::string stillLost = GatewayStillLostText("localhost");
  TOwned<TqdcNoop> noop(New<TqdcNoop>(Ws->Communicator));
  // The gateway is there again, but drops each try at once: every try is seen, none finds it.
  const auto droppingEachTry = [&] { Server->Fault("disconnect for \"get qaldo version\""); };
  // The gateway went and came back: the window heard of the loss (told at once in the main
  // window; in a question the notice waits for it to close).
  const auto restarted = [&] {
    Server->Sim().Stop();
    WaitForTheLoss();
    Server->Restart();
  };
  const auto loseAndTell = [&] {
    restarted();
    droppingEachTry();
  };
  const auto clickOn = [](QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); };
  // A step the installer takes, what it leaves on the gateway's log and what he reads of it: the
  // watch's boxes, and the numbered messages of the window's own.
  struct TStep {
    std::function<void()> Acts;
    long Tries;
    std::vector<std::string> Told;
    std::vector<int> Numbered = {};
  };
  struct TRoad {
    std::string Name;
    // Runs the steps where the road acts: in the main window, or in a window it opens.
    std::function<void(const std::function<void()>&)> Within;
    // The window is a question's: what the main window put off waits until it has gone.
    bool InQuestion;
    std::vector<TStep> Steps;
    // What the opener's work after the window tries and tells, its questions answered Yes.
    std::optional<TStep> Then = std::nullopt;
  };
  const auto inTheMainWindow = [](const std::function<void()>& steps) { steps(); };
  TfrmUnitsTransfer* transfer = nullptr;
  // The transfer form's run, the link cut at its first command to the gateway.
  const auto transferCut = [&] {
    uint64_t offset = 0;
    Server->ReceivedLines(offset);
    Server->Fault("disconnect times 1");
    clickOn(transfer->btnTransfer);
    while (Ws->Communicator->IsConnected()) plat::ProcessMessages();
    droppingEachTry();
  };
  TDialogDirector* phone = nullptr;
  // Runs the steps in the form a question of the program opens, as the installer meets it there.
  const auto inTheFormOf = [&](const std::function<QDialog*(QDialog&)>& isTheForm,
                               std::function<void()> open) {
    return [&, isTheForm, open](const std::function<void()>& steps) {
      bool opened = false;
      SetModalAnswerer([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog))
          Boxes.push_back(box->text().toStdString());
        if (opened || !isTheForm(dialog)) return;
        opened = true;
        steps();
      });
      open();
      ASSERT_TRUE(opened);
    };
  };
  const auto clickTheUnitsNode = [&] {
    tree->setCurrentItem(network);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(units).center());
  };
  const auto inTheTransferForm = [&](const std::function<void()>& steps) {
    SetModalAnswerer([&](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog))
        Boxes.push_back(box->text().toStdString());
      auto* form = dynamic_cast<TfrmUnitsTransfer*>(&dialog);
      if (!form) return;
      transfer = form;
      steps();
      transfer->btnClose->click();
    });
    RunGatewayAction([&] { dynamic_cast<TnmUnits*>(NodeManagerOf(units))->AllToNetwork(); });
    ASSERT_NE(transfer, nullptr);
  };
  std::vector<TRoad> roads{
      {"a click on the main window's tree",
       inTheMainWindow,
       false,
       {{loseAndTell, 0, {lost}}, {clickTheUnitsNode, 1, {stillLost}}}},
      {"a click on the main window's tree, the gateway restarted",
       inTheMainWindow,
       false,
       {{restarted, 0, {lost}}, {clickTheUnitsNode, 1, {}}}},
      {"a run form's button pressed again after its run met the cut",
       inTheTransferForm,
       true,
       {{transferCut, 0, {lost}},
        {[&] { clickOn(transfer->btnTransfer); }, 1, {stillLost}},
        {[&] { clickOn(transfer->btnTransfer); }, 1, {stillLost}}}},
      {"a run form's button, the gateway restarted while the form stood",
       inTheTransferForm,
       true,
       // Found, the run reads the bus's supply and ends: no unit was ticked.
       {{restarted, 0, {}}, {[&] { clickOn(transfer->btnTransfer); }, 1, {}, {5073}}}},
      {"a unit dialog's OK",
       [&](const std::function<void()>& steps) {
         phone = OpenPhone();
         ASSERT_NE(phone, nullptr);
         auto* name = phone->Form->findChild<QLineEdit*>("edtUnitName");
         ASSERT_NE(name, nullptr);
         name->setText("ANNEX");
         SetModalAnswerer([this](QDialog& dialog) {
           if (auto* box = qobject_cast<QMessageBox*>(&dialog))
             Boxes.push_back(box->text().toStdString());
           else if (auto* where = dynamic_cast<TfrmSaveUnit*>(&dialog))
             where->btnOK->click();
         });
         steps();
       },
       false,
       {{loseAndTell, 0, {lost}},
        // The dialog's own message tells that the edits were not saved.
        {[&] { clickOn(phone->Form->findChild<QPushButton*>("btnOk")); }, 1, {}, {20037}}}},
      // The installer's action tries and meets nothing more of the gateway; a timer then does.
      {"a timer after an action whose try failed",
       inTheMainWindow,
       false,
       {{loseAndTell, 0, {lost}},
        {[&] { RunGatewayAction([] {}); }, 1, {}},
        {[&] {
           bool ticked = false;
           TTickingWidget ticking([&] {
             RunReporting([&] { noop->Execute(); });
             ticked = true;
           });
           ASSERT_TRUE(QTest::qWaitFor([&] { return ticked; }));
         },
         0,
         {}}}},
      // The action that met the cut tries the gateway on a later step, and fails again.
      {"a later step of the action that told the loss",
       inTheMainWindow,
       false,
       {{[&] {
           Server->Fault("disconnect for noop times 1");
           RunGatewayAction([&] {
             TellingGatewayFailure([&] { noop->Execute(); });
             droppingEachTry();
             BeforeGatewayAction();
             noop->Execute();
           });
         },
         1,
         {lost}}}},
  };
  // Each road twice. The gateway restarted while lost: the installer's action finds it on its
  // one try and goes on, told nothing. Still down: the try fails, and the action is told once,
  // the loss itself where a question held the notice back; a later action of his again.
  const auto bothWays = [&](const std::string& name,
                            std::function<void(const std::function<void()>&)> within,
                            bool inQuestion, std::function<void()> act, bool actsAgain,
                            std::vector<int> numberedFound = {}) {
    const std::vector<std::string> heard =
        inQuestion ? std::vector<std::string>{} : std::vector<std::string>{lost};
    roads.push_back(
        {name + ", the gateway restarted", within, inQuestion,
         {{restarted, 0, heard}, {act, 1, {}, std::move(numberedFound)}}});
    std::vector<TStep> down{{loseAndTell, 0, heard},
                            {act, 1, {inQuestion ? lost : stillLost}}};
    if (actsAgain) down.push_back({act, 1, {stillLost}});
    roads.push_back({name + ", the gateway still down", within, inQuestion, std::move(down)});
  };
  TfrmApplication* applicationForm = nullptr;
  TZarnNetwork* ground = Project->Networks->FindByNumber(254);
  bothWays("an application dialog's OK",
           inTheFormOf(
               [&](QDialog& dialog) {
                 applicationForm = dynamic_cast<TfrmApplication*>(&dialog);
                 if (applicationForm) applicationForm->edtDescription->setText("Lights");
                 return applicationForm;
               },
               [&] {
                 RunGatewayAction([&] {
                   TOwned<TddApplication> director(New<TddApplication>());
                   director->Application = ground->Applications->Find(56);
                   director->AddMode = false;
                   director->Execute();
                 });
               }),
           true, [&] { clickOn(applicationForm->btnOK); }, true);
  TfrmGroupAssign* groupForm = nullptr;
  TZarnGroup* kitchen = ground->Applications->Find(56)->Groups->GetGroup(1, false);
  // The level the button sets reaches the bus in the press.
  const auto setOn = [&] {
    uint64_t offset = 0;
    Server->ReceivedLines(offset);
    clickOn(groupForm->btnGroupOn);
    if (Ws->Communicator->IsConnected()) {
      EXPECT_THAT(Server->ReceivedLines(offset),
                  Contains(HasSubstr("on " + kitchen->GetObjectPath())));
    }
  };
  bothWays("a group dialog's Set ON",
           inTheFormOf(
               [&](QDialog& dialog) {
                 return groupForm = dynamic_cast<TfrmGroupAssign*>(&dialog);
               },
               [&] {
                 RunGatewayAction([&] {
                   TOwned<TddGroup> director(New<TddGroup>());
                   director->Group = kitchen;
                   director->AddMode = false;
                   director->Execute();
                 });
               }),
           true, setOn, true);
  TfrmUnravel* unravel = nullptr;
  const auto inTheUnravelForm =
      inTheFormOf([&](QDialog& dialog) { return unravel = dynamic_cast<TfrmUnravel*>(&dialog); },
                  [&] {
                    TfrmUnravel form;
                    form.SetNetwork(ground);
                    form.SetAddresses("12");
                    ExecModal(form);
                  });
  bothWays("an unravel form's Unravel", inTheUnravelForm, true,
           [&] { clickOn(unravel->btnUnravel); }, true, {3770});
  // The identification runs: the unit stands in the identification application until Stop, Esc
  // or the close box puts it back.
  TfrmIdentifyUnit* identify = nullptr;
  const auto identifying = inTheFormOf(
      [&](QDialog& dialog) {
        identify = dynamic_cast<TfrmIdentifyUnit*>(&dialog);
        if (identify) {
          QTest::mouseClick(identify->btnStart, Qt::LeftButton);
          EXPECT_TRUE(identify->Identifying);
        }
        return identify;
      },
      [&] {
        TfrmIdentifyUnit form;
        form.Unit = ground->PhysicalUnits->FindByAddress(12);
        if (!form.Unit) {
          form.Unit = UnitTypeFactory()->CreateUnit("DIM4", "2.1");
          ground->PhysicalUnits->Add(form.Unit);
          form.Unit->SetPhysical(true);
          form.Unit->SetAddress(12);
          form.Unit->SetUnitAddress(12);
        }
        ExecModal(form);
      });
  bothWays("an identify form's Stop", identifying, true, [&] { clickOn(identify->btnStop); },
           true);
  bothWays("an identify form's Esc", identifying, true,
           [&] { QTest::keyClick(identify, Qt::Key_Escape); }, false);
  bothWays("an identify form's close box", identifying, true,
           [&] {
             identify->winId();
             identify->windowHandle()->close();
           },
           false);
  // The opener made its try of the lost gateway before its form opened, in vain; the gateway
  // is back (or not) when the installer's OK sends the opener on. The bus's panel shows its
  // units while the gateway is there.
  TddPhysicalUnitsDisplay* panel = nullptr;
  const auto inTheBusPanel = [&](const std::function<void()>& steps) {
    TnmUnits* unitsNode = UnitsNodeOfNetwork();
    ASSERT_NE(unitsNode, nullptr);
    tree->setCurrentItem(unitsNode->TreeNode);
    panel = unitsNode->Display();
    ASSERT_NE(panel, nullptr);
    QTreeWidget* list = panel->Display()->lsvUnits;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      if (list->topLevelItem(i)->data(0, Qt::UserRole).value<quintptr>() ==
          reinterpret_cast<quintptr>(ground->PhysicalUnits->FindByAddress(21)))
        list->setCurrentItem(list->topLevelItem(i));
    steps();
  };
  const auto changeAddress = [&](bool back) {
    return [&, back] {
      bool asked = false;
      SetModalAnswerer([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog))
          Boxes.push_back(box->text().toStdString());
        auto* form = dynamic_cast<TfrmGetNewAddress*>(&dialog);
        if (!form) return;
        asked = true;
        if (back) Server->Sim().State().Faults.Clear();
        form->cmbAddress->setCurrentIndex(form->cmbAddress->findText("30"));
        clickOn(form->btnOK);
      });
      RunGatewayAction([&] { panel->Commands.SetAddress(); });
      EXPECT_TRUE(asked);
      EXPECT_EQ(ground->PhysicalUnits->FindByAddress(30) != nullptr, back);
    };
  };
  // Down first: the unit at 21 stays there for the second.
  roads.push_back({"an opener after its form's OK, the gateway still down",
                   inTheBusPanel,
                   false,
                   {{loseAndTell, 0, {lost}}, {changeAddress(false), 2, {stillLost}}}});
  roads.push_back({"an opener after its form's OK, the gateway restarted meanwhile",
                   inTheBusPanel,
                   false,
                   {{loseAndTell, 0, {lost}}, {changeAddress(true), 2, {}}}});
  // A form whose Close sends nothing on: closing it is no action on the gateway, and makes
  // no try of a lost one.
  TfrmPingUnits* ping = nullptr;
  roads.push_back(
      {"a form's Close that sends nothing on, the gateway still down",
       inTheFormOf([&](QDialog& dialog) { return ping = dynamic_cast<TfrmPingUnits*>(&dialog); },
                   [&] {
                     TfrmPingUnits form;
                     form.SetNetwork(ground);
                     ExecModal(form);
                   }),
       true,
       {{loseAndTell, 0, {}}, {[&] { clickOn(ping->btnClose); }, 0, {}}}});
  // Nor after a run the loss cut: the opener's question that follows makes the try it needs.
  roads.push_back(
      {"an unravel form's Close after its run met the loss",
       inTheUnravelForm,
       true,
       {{loseAndTell, 0, {}},
        {[&] { clickOn(unravel->btnUnravel); }, 1, {lost}},
        {[&] { clickOn(unravel->btnClose); }, 0, {}}}});
  // The unit dialog's opening has read the unit and locked its network when its question about
  // another connection's session stands; the gateway goes and comes back meanwhile. The Yes goes
  // on with that opening: its cut is told as the loss, and it finds no gateway in its middle.
  const auto yesInsideAnActionThatMetTheGateway = [&] {
    {
      std::lock_guard lock(Server->Sim().State().Mutex);
      sim::ProgSession left;
      left.Name = "TheLockSession_DbDEMONet254_Unit1";
      Server->Sim().State().Db.Sessions.push_back(left);
    }
    // The program's own question, as the installer meets it; the fixture's answers after it.
    TErrorDialogHook answers = SetErrorDialogHook({});
    SetErrorDialogHook(answers);
    DialogHook.reset();
    TScopeEnd answersBack([&] { DialogHook.emplace(answers); });
    bool asked = false;
    SetModalAnswerer([&](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog))
        Boxes.push_back(box->text().toStdString());
      auto* question = dynamic_cast<TfrmError*>(&dialog);
      if (!question || asked) return;
      asked = true;
      restarted();
      clickOn(question->btn1);
    });
    RunGatewayAction([&] { OpenPhone(); });
    EXPECT_TRUE(asked);
  };
  roads.push_back({"a question's Yes inside an action that met the gateway before the loss",
                   inTheMainWindow,
                   false,
                   {{yesInsideAnActionThatMetTheGateway, 0, {lost}}}});
  // The unit dialog's save with the program's own messages, as the installer meets them: his
  // choice where to save and the OK of each message of what failed send the save on, and the
  // one press of OK tries the lost gateway once.
  QPointer<TfTobrinBaseGUI> livePhone;
  const auto inTheLiveUnitDialog = [&](const std::function<void()>& steps) {
    livePhone = OpenLivePhone();
    ASSERT_NE(livePhone, nullptr);
    auto* name = livePhone->findChild<QLineEdit*>("edtUnitName");
    ASSERT_NE(name, nullptr);
    name->setText("ANNEX");
    TErrorDialogHook answers = SetErrorDialogHook({});
    SetErrorDialogHook(answers);
    DialogHook.reset();
    TScopeEnd answersBack([&] { DialogHook.emplace(answers); });
    SetModalAnswerer([&](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog))
        Boxes.push_back(box->text().toStdString());
      else if (auto* where = dynamic_cast<TfrmSaveUnit*>(&dialog))
        clickOn(where->btnOK);
      else if (auto* message = dynamic_cast<TfrmError*>(&dialog)) {
        Shown.push_back(message->windowTitle().section(" - ", -1).toInt());
        clickOn(message->btn1);
      }
    });
    steps();
  };
  roads.push_back({"a unit dialog's OK with its own messages, the gateway still down",
                   inTheLiveUnitDialog,
                   false,
                   {{loseAndTell, 0, {lost}},
                    {[&] { clickOn(livePhone->btnOk); }, 1, {stillLost}, {20037, 20037}}}});
  // The bus panel's Unravel with the older check reads the bus before its form opens: the
  // action has met the gateway. Its run meets the loss and tells it; the gateway comes back, and
  // the Yes to the opener's question to scan, given once the installer was told, is his new
  // request: it tries the gateway and finds it. Last: the unit it adds stays on the bus.
  const auto inTheBusPanelsUnravel = [&](const std::function<void()>& steps) {
    AddLiveUnit(14, "77.7");
    TnmUnits* unitsNode = UnitsNodeOfNetwork();
    ASSERT_NE(unitsNode, nullptr);
    tree->setCurrentItem(unitsNode->TreeNode);
    panel = unitsNode->Display();
    ASSERT_NE(panel, nullptr);
    TBooleanPreference* legacy = TobrinPreferences().LegacyDuplicateUnitsDetection;
    TScopeEnd checkBack([legacy, was = legacy->Value] { legacy->Value = was; });
    legacy->Value = true;
    panel->RefreshUnitList();
    UntilPutOffCallsAreDue();
    panel->Display()->lsvUnits->setCurrentItem(panel->Display()->lsvUnits->topLevelItem(0));
    UntilPutOffCallsAreDue();
    ASSERT_TRUE(panel->Display()->btnUnravel->isEnabled());
    TErrorDialogHook answers = SetErrorDialogHook({});
    SetErrorDialogHook(answers);
    DialogHook.reset();
    TScopeEnd answersBack([&] { DialogHook.emplace(answers); });
    bool opened = false;
    SetModalAnswerer([&](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog))
        Boxes.push_back(box->text().toStdString());
      else if (auto* form = dynamic_cast<TfrmUnravel*>(&dialog); form && !opened) {
        opened = true;
        unravel = form;
        steps();
      } else if (auto* question = dynamic_cast<TfrmError*>(&dialog)) {
        Shown.push_back(question->windowTitle().section(" - ", -1).toInt());
        clickOn(question->btn1);
      }
    });
    QTest::mouseClick(panel->Display()->tbMain->widgetForAction(panel->Display()->btnUnravel),
                      Qt::LeftButton);
    EXPECT_TRUE(opened);
  };
  roads.push_back({"a Yes to scan after an unravel form whose run met the loss, the gateway back",
                   inTheBusPanelsUnravel,
                   true,
                   {{loseAndTell, 0, {}},
                    {[&] { clickOn(unravel->btnUnravel); }, 1, {lost}},
                    {[&] {
                       Server->Sim().State().Faults.Clear();
                       clickOn(unravel->btnClose);
                     },
                     0,
                     {}}},
                   TStep{nullptr, 1, {}, {4033}}});
  for (const TRoad& road : roads) {
    SCOPED_TRACE(road.Name);
    Server->Sim().State().Faults.Clear();
    BeforeGatewayAction();
    ASSERT_FALSE(Form->Watch()->IsLost());
    UntilPutOffCallsAreDue();
    Boxes.clear();
    Shown.clear();
    uint64_t offset = 0;
    road.Within([&] {
      for (size_t step = 0; step < road.Steps.size(); ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        Server->ReceivedLines(offset);
        Boxes.clear();
        Shown.clear();
        road.Steps[step].Acts();
        if (!road.InQuestion) UntilPutOffCallsAreDue();
        EXPECT_EQ(TriesAmong(Server->ReceivedLines(offset)), road.Steps[step].Tries);
        EXPECT_EQ(Boxes, road.Steps[step].Told);
        EXPECT_EQ(Shown, road.Steps[step].Numbered);
      }
      Boxes.clear();
      Shown.clear();
    });
    if (road.Then) {
      SCOPED_TRACE("after the window");
      UntilPutOffCallsAreDue();
      EXPECT_EQ(TriesAmong(Server->ReceivedLines(offset)), road.Then->Tries);
      EXPECT_EQ(Boxes, road.Then->Told);
      EXPECT_EQ(Shown, road.Then->Numbered);
    }
    SetModalAnswerer([this](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog))
        Boxes.push_back(box->text().toStdString());
    });
    for (TDialogDirector* open : CurrentApplicationManager()->OpenDirectors)
      if (QDialog* dialog = qobject_cast<QDialog*>(open->Form)) dialog->reject();
  }
}

}  // namespace

// An edit dialog's OK that fails part way, or whose link drops, leaves in the model only what
// the gateway took, and the installer is told; a second OK once the gateway answers saves what
// the dialog shows, also where the loss left a read-back held: the read-back runs before the
// values go into the model, never between them and their writes. Every command after the
// reconnect goes out under a number above those sent before it.
TEST_F(LostGateway, AnEditDialogsOkSavesWhatTheInstallerSeesAgainstWhatTheGatewayHolds) {
  TZarnApplication* lighting = Node->Network()->Applications->Find(56);
  ASSERT_NE(lighting, nullptr);
  TZarnGroup* kitchen = lighting->Groups->GetGroup(1, false);
  ASSERT_NE(kitchen, nullptr);
  // An edit dialog opened on its object and filled as the installer fills it: its object, the
  // values it writes (in the order it writes them) and their new texts, its OK button, and
  // whether it closed.
  struct TOpened {
    TQaldoObject* Object;
    std::vector<std::pair<std::string, std::string>> Values;
    QPushButton* Ok;
    std::function<bool()> Closed;
  };
  // An application of this network alone: a number that another network names too takes
  // that name.
  TZarnApplication* heating = Node->Network()->Applications->Find(136);
  ASSERT_NE(heating, nullptr);
  TZarnGroup* livingRoom = lighting->Groups->GetGroup(2, false);
  ASSERT_NE(livingRoom, nullptr);
  TLevel* half = livingRoom->Levels->GetLevel(127, false, false);
  ASSERT_NE(half, nullptr);
  TOwned<TddApplication> applicationDialog;
  TOwned<TddGroup> groupDialog;
  TOwned<TddLevel> levelDialog;
  struct TDialog {
    std::string Name;
    std::function<TOpened()> Open;
  };
  const std::vector<TDialog> dialogs = {
      {"application",
       [&] {
         applicationDialog.reset(New<TddApplication>());
         applicationDialog->Application = heating;
         applicationDialog->AddMode = false;
         applicationDialog->DisplayMode = 2;
         applicationDialog->Execute();
         TfrmApplication* form = applicationDialog->ApplicationForm();
         form->edtName->setText("Warmth");
         form->edtDescription->setText("Warmth and comfort");
         return TOpened{heating,
                        {{"Description", "Warmth and comfort"}, {"TagName", "Warmth"}},
                        form->btnOK,
                        [form] { return form->result() == mrOk; }};
       }},
      {"group",
       [&] {
         groupDialog.reset(New<TddGroup>());
         groupDialog->Group = kitchen;
         groupDialog->AddMode = false;
         groupDialog->DisplayMode = 2;
         groupDialog->Execute();
         TfrmGroupAssign* form = groupDialog->GroupForm();
         form->edtGroupName->setText("Scullery");
         return TOpened{kitchen, {{"TagName", "Scullery"}}, form->btnOK, [form] {
                          return form->result() == mrOk;
                        }};
       }},
      {"level",
       [&] {
         levelDialog.reset(New<TddLevel>());
         levelDialog->Level = half;
         levelDialog->Group = livingRoom;
         levelDialog->AddMode = false;
         levelDialog->Noun = "Level";
         levelDialog->DisplayMode = 2;
         levelDialog->Execute();
         TfrmLevelAssign* form = levelDialog->LevelForm();
         form->edtName->setText("Halfway");
         return TOpened{half, {{"TagName", "Halfway"}}, form->btnOK, [form] {
                          return form->result() == mrOk;
                        }};
       }},
  };
  struct TRoad {
    std::string Name;
    // The fault armed for the first OK, given the path of the dialog's object and the values it
    // writes, in order; none where the dialog writes no such value.
    std::function<std::string(const std::string&, const std::vector<std::string>&)> Fault;
  };
  using TNames = std::vector<std::string>;
  std::vector<TRoad> roads = {
      {"the link cut at the project save",
       [](const std::string&, const TNames&) { return "disconnect for \"project save\" times 1"; }},
      {"the gateway silent at the first write",
       [](const std::string& path, const TNames& names) {
         return "silence for \"dbset " + path + "/" + names[0] + "\" times 1";
       }},
  };
  for (size_t write = 0; write < 2; ++write) {
    roads.push_back({"the link cut at write " + std::to_string(write + 1),
                     [write](const std::string& path, const TNames& names) {
                       return write < names.size() ? "disconnect for \"dbset " + path + "/" +
                                                         names[write] + "\" times 1"
                                                   : std::string();
                     }});
    roads.push_back({"write " + std::to_string(write + 1) + " refused",
                     [write](const std::string& path, const TNames& names) {
                       return write < names.size()
                                  ? "error \"408 Operation failed: Busy\" for \"dbset " + path +
                                        "/" + names[write] + "\" times 1"
                                  : std::string();
                     }});
  }
  const auto gatewayValue = [&](const std::string& oid, const std::string& name) {
    std::lock_guard lock(Server->Sim().State().Mutex);
    const sim::DbObject* held = Server->Sim().State().Db.FindOid(oid);
    const std::string* value = held ? held->Value(name) : nullptr;
    return value ? *value : std::string("(none)");
  };
  const auto press = [](QPushButton* ok) {
    RunGatewayAction([ok] { ok->click(); });
    plat::ProcessMessages();
    QApplication::processEvents();
  };
  // The numbers in brackets that lead the lines the gateway received from the mark on.
  const auto numbersSent = [&](uint64_t& mark) {
    std::vector<long> numbers;
    for (const std::string& line : Server->ReceivedLines(mark))
      if (line.rfind('[', 0) == 0) numbers.push_back(std::strtol(line.c_str() + 1, nullptr, 10));
    return numbers;
  };
  for (const TDialog& dialog : dialogs) {
    for (const TRoad& road : roads) {
      SCOPED_TRACE(dialog.Name + ", " + road.Name);
      TOpened opened = dialog.Open();
      const std::string oid = opened.Object->GetOIDText();
      TNames names;
      for (const auto& value : opened.Values) names.push_back(value.first);
      const std::string fault = road.Fault("!" + oid, names);
      if (fault.empty()) continue;
      std::vector<std::string> was;
      for (const auto& [name, value] : opened.Values) was.push_back(gatewayValue(oid, name));
      Server->Fault(fault);
      Boxes.clear();
      Shown.clear();
      {
        // A silence is waited out on the replies' clock.
        ztest::TReplyClock clock(Server->Sim());
        plat::TScopedClock scope(clock);
        clock.JumpOnceFaultsTaken();
        press(opened.Ok);
      }
      ASSERT_EQ(Server->Sim().State().Faults.Armed(), 0u)
          << "the fault was never met" << ::testing::PrintToString(ShownTexts)
          << ::testing::PrintToString(Boxes) << Ws->Communicator->IsConnected()
          << Form->Watch()->IsLost() << opened.Closed() << fault;
      // What the model holds is what the gateway holds, and the installer heard of the failure.
      for (const auto& [name, value] : opened.Values)
        EXPECT_EQ(opened.Object->Attributes()->FindAttribute(name)->GetAsString(),
                  gatewayValue(oid, name))
            << name;
      EXPECT_FALSE(Boxes.empty() && Shown.empty()) << "the failure was not told";
      if (!Ws->Communicator->IsConnected()) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return Form->Watch()->IsLost(); }));
      }
      // Again, with the gateway answering: what the dialog shows is saved.
      if (opened.Closed()) opened = dialog.Open();
      uint64_t mark = 0;
      Server->ReceivedLines(mark);
      Boxes.clear();
      Shown.clear();
      press(opened.Ok);
      EXPECT_TRUE(opened.Closed());
      EXPECT_TRUE(Ws->Communicator->IsConnected());
      const std::vector<long> numbers = numbersSent(mark);
      EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()))
          << ::testing::PrintToString(numbers);
      for (const auto& [name, value] : opened.Values) {
        EXPECT_EQ(gatewayValue(oid, name), value) << name;
        EXPECT_EQ(opened.Object->Attributes()->FindAttribute(name)->GetAsString(), value) << name;
      }
      EXPECT_EQ(Shown, std::vector<int>{}) << ::testing::PrintToString(ShownTexts);
      // The next row starts from the values the gateway held.
      for (size_t i = 0; i < opened.Values.size(); ++i) {
        opened.Object->Attributes()->FindAttribute(opened.Values[i].first)->SetAsString(was[i]);
        std::lock_guard lock(Server->Sim().State().Mutex);
        Server->Sim().State().Db.FindOid(oid)->SetValue(opened.Values[i].first, was[i]);
      }
    }
  }
}
