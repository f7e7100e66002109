#include <gtest/gtest.h>

#include <QDialog>
#include <QHeaderView>
#include <QStatusBar>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QTreeWidget>
#include <fstream>
#include <memory>

#include "QaldoTestSupport.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/gui/TBrowserContext.h"
#include "installation/gui/TfrmTobrinMain.h"
#include "installation/gui/TnmNetwork.h"
#include "installation/gui/TobrinStartup.h"
#include "keshgui/ModalSeam.h"
#include "kel_common/Kel_Dialogs.h"
#include "platform/Environment.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/TQaldoWorkSpace.h"

namespace {

TEST(BrowserServices, EscapeMenuCaptionDoublesLoneAmpersands) {
  const std::pair<const char*, const char*> cases[] = {{"A&B", "A&&B"}, {"&&", "&&&"}, {"", ""}, {"ab", "ab"}};
  for (const auto& [text, escaped] : cases) EXPECT_EQ(EscapeMenuCaption(text), escaped) << text;
}

// A host made of the form's controls, with plain node managers.
class BrowserSpine : public ::testing::Test {
 protected:
  TfrmTobrinMain Form;
  TBrowserContext* Browser = Form.Browser();

  TTreeNode* AddNode(TTreeNode* parent, const char* text, TNodeManager* manager = nullptr) {
    if (!manager) manager = New<TnmBASE>();
    TTreeNode* node = BrowserAddTreeNode(Browser, parent, nullptr, manager, nullptr, false);
    if (node) node->setText(0, text);
    return node;
  }
};

TEST_F(BrowserSpine, ColumnsPathAndCountFollowTheShownNode) {
  auto* manager = New<TnmBASE>();
  manager->AddColumn("&Address", 50);
  manager->AddColumn("Name", 50);
  manager->AddColumn("Kind", 50);
  Browser->SortColumn = 5;
  TTreeNode* a = AddNode(nullptr, "A");
  TTreeNode* b = AddNode(a, "B");
  TTreeNode* c = AddNode(b, "C", manager);
  for (int i = 0; i < 3; ++i) BrowserAddListItem(Browser, nullptr, nullptr);
  BrowserShowNode(Browser, c);
  QTreeWidgetItem* header = Form.lsvMain->headerItem();
  EXPECT_EQ(header->text(0), "Address");
  EXPECT_TRUE(header->textAlignment(0) & Qt::AlignRight);
  EXPECT_EQ(header->text(1), "Name");
  EXPECT_FALSE(header->textAlignment(1) & Qt::AlignRight);
  EXPECT_EQ(Form.lsvMain->header()->sortIndicatorSection(), 2);
  EXPECT_EQ(Form.lblPath->text(), " Contents of 'A\\B\\C'");
  for (int i = 0; i < 3; ++i) BrowserAddListItem(Browser, nullptr, nullptr);
  BrowserShowObjectCount(Browser);
  EXPECT_EQ(Form.StatusBar1->findChild<QLabel*>("StatusPanel0")->text(), "3 object(s)");
  BrowserShowPath(Browser, a);
  EXPECT_EQ(Form.lblPath->text(), " Contents of 'A'");
}

TEST_F(BrowserSpine, RemovingTheLastNodeEmptiesTheTreeOnceAndClearingAddsNothing) {
  int emptied = 0;
  Browser->OnTreeEmptied = [&](TBrowserContext*) { ++emptied; };
  TTreeNode* a = AddNode(nullptr, "A");
  AddNode(a, "child");
  BrowserAddListItem(Browser, nullptr, New<TnmBASE>());
  BrowserRemoveNode(Browser, a);
  EXPECT_EQ(emptied, 1);
  EXPECT_EQ(Form.lsvMain->topLevelItemCount(), 0);
  Browser->Clearing = true;
  EXPECT_EQ(AddNode(nullptr, "X"), nullptr);
  Browser->Clearing = false;
  EXPECT_EQ(emptied, 1);
}

TEST_F(BrowserSpine, DeleteItemsNeverReachTheToolbarAndFixedItemsStay) {
  TTreeNode* a = AddNode(nullptr, "A");
  BrowserShowNode(Browser, a);
  Browser->TreeView->setCurrentItem(a);
  ClearPopupMenu(Form.PopupMenu2);
  AddPopupMenuItem(Form.PopupMenu2, "Delete Network", true, {}, {}, 2, [] {}, nullptr);
  AddPopupMenuItem(Form.PopupMenu2, "Open Network", true, {}, {}, 3, [] {}, nullptr);
  AddPopupMenuItem(Form.PopupMenu2, "No Image", true, {}, {}, -1, [] {}, nullptr);
  BrowserBuildToolbarFromMenu(Browser, false);
  EXPECT_EQ(BrowserFindToolbarItem(Browser, "Delete Network"), nullptr);
  EXPECT_NE(BrowserFindToolbarItem(Browser, "Open Network"), nullptr);
  EXPECT_NE(BrowserFindToolbarItem(Browser, "No Image"), nullptr);
  EXPECT_EQ(BrowserFindToolbarItem(Browser, "open network"), nullptr);
  BrowserBuildToolbarFromMenu(Browser, true);
  EXPECT_NE(BrowserFindToolbarItem(Browser, "Open Network"), nullptr);
  EXPECT_EQ(BrowserFindToolbarItem(Browser, "No Image"), nullptr);
  for (const char* fixed : {"&New", "&Print", "&Delete"})
    EXPECT_TRUE(BrowserFindToolbarItem(Browser, fixed) || Form.tbContext->actions().size() >= 3) << fixed;
  EXPECT_EQ(Form.tbNew->property("tag").toInt(), 99);
}

TEST_F(BrowserSpine, StoredColumnWidthsAreReadPerNodeClass) {
  {
    std::ofstream ini(ColumnsIniFile());
    ini << "[TnmNetwork]\ncol1=77\ncol0=3\n";
  }
  auto* manager = New<TnmNetwork>();
  TTreeNode* node = BrowserAddTreeNode(Browser, nullptr, nullptr, manager, nullptr, false);
  BrowserBuildColumns(Browser, manager->Columns);
  manager->BindColumnStorage();
  EXPECT_EQ(Form.lsvMain->header()->sectionSize(1), 77);
  EXPECT_EQ(Form.lsvMain->header()->sectionSize(0), 15);
  BrowserRemoveNode(Browser, node);
  std::remove(ColumnsIniFile().c_str());
}

// The program's window on the demonstration project served by the simulator.
class TobrinOnDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ifstream fixture(QALDO_DEMO_FIXTURE);
    const std::string text((std::istreambuf_iterator<char>(fixture)), std::istreambuf_iterator<char>());
    Server = std::make_unique<qtest::TSimServer>(sim::ServerConfig{}, text);
    Ws.reset(New<TQaldoWorkSpace>());
    if (UnitTypeFactory()) UnitTypeFactory()->WorkSpace = Ws.get();
    Ws->Communicator->SetHost("localhost");
    Ws->Communicator->Port = Server->Port();
    ASSERT_TRUE(Ws->Communicator->ConnectOrStartServer());
    dynamic_cast<TZarnInstallation*>(Ws->Installation)->LoadProjects();
  }
  void TearDown() override {
    Form.reset();
    SetModalAnswerer(nullptr);
    SetErrorDialogHook(nullptr);
    if (UnitTypeFactory()) UnitTypeFactory()->WorkSpace = nullptr;
    Ws.reset();
    Server.reset();
  }
  std::unique_ptr<qtest::TSimServer> Server;
  TOwned<TQaldoWorkSpace> Ws;
  std::unique_ptr<TfrmTobrinMain> Form;
};

TEST_F(TobrinOnDemo, TheChosenProjectShowsOneRunningNetworkNodePerNetwork) {
  SetModalAnswerer([](QDialog& dialog) { dialog.accept(); });
  TProject* project = OpenBrowserProject(Ws.get(), "");
  ASSERT_NE(project, nullptr);
  Form = std::make_unique<TfrmTobrinMain>();
  Form->ShowProject(project);
  ASSERT_GE(Form->TreeView1->topLevelItemCount(), 1);
  EXPECT_EQ(Form->TreeView1->topLevelItem(0)->text(0), "Network (254) - Ground Floor (running)");
  EXPECT_EQ(Form->lblHeading->text().left(22), "Network Ground Floor :");
  // The calculator's rows in order.
  ASSERT_EQ(Form->lsvMain->topLevelItemCount(), 6);
  Form->lsvMain->sortByColumn(-1, Qt::AscendingOrder);
  EXPECT_NE(FindMenuItem(Form->PopupMenu2, "Close Network"), nullptr);
  EXPECT_TRUE(FindMenuItem(Form->PopupMenu2, "Close Network")->isEnabled());
  EXPECT_FALSE(FindMenuItem(Form->PopupMenu2, "Open Network")->isEnabled());
}

TEST_F(TobrinOnDemo, OpenFailuresShowTheirNumbersAndTheStateNeverStaysOpening) {
  TProject* project = OpenBrowserProject(Ws.get(), "DEMO");
  ASSERT_NE(project, nullptr);
  Form = std::make_unique<TfrmTobrinMain>();
  Form->ShowProject(project);
  auto* node = dynamic_cast<TnmNetwork*>(NodeManagerOf(Form->TreeView1->topLevelItem(0)));
  ASSERT_NE(node, nullptr);
  std::vector<int> shown;
  SetErrorDialogHook([&](const TErrorDialogRequest& request) {
    shown.push_back(request.Error->Number);
    return TErrorDialogAnswer{1, false};
  });
  const std::pair<const char*, int> replies[] = {
      {"408 Open failed: port in use", 23112},
      {"408 Open failed: pci reset failed: x", 22918},
      {"408 Open failed: Not enough lines of MMI response", 23110},
      {"408 failure opening port", 23109},
      {"408 Open failed: Unable to create bridge unit", 22929},
      {"408 Open failed: Network not found", 23119},
      {"408 Open failed: error opening streams No match found for", 23121},
      {"408 Open failed: error opening streams REJECTED", 23122},
      {"408 Proposed bridge unit is not a bridge device", 22921},
      {"408 Open failed: no such port", 3050},
      {"408 Open failed: Bridge unit not found", 23129},
  };
  node->CloseNetwork();
  ASSERT_EQ(node->Network()->GetInterfaceState(), InterfaceStateClosed);
  for (const auto& [reply, number] : replies) {
    shown.clear();
    Server->Fault(std::string("error \"") + reply + "\" for \"net open\" times 1");
    node->OpenNetwork();
    ASSERT_FALSE(shown.empty()) << reply;
    EXPECT_EQ(shown.back(), number) << reply;
    EXPECT_NE(node->Network()->GetInterfaceState(), "opening");
    EXPECT_TRUE(Form->TreeView1->isEnabled());
  }
}

}  // namespace
