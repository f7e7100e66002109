#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QLineEdit>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QProgressBar>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <algorithm>
#include <clocale>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TobrinFixtures.h"
#include "support/GatewayWrites.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/entity/ZarnCollections.h"
#include "installation/gui/CurrentApplicationManager.h"
#include "installation/gui/Kel_TImageFactory.h"
#include "installation/gui/Kel_TfrmAddNetwork.h"
#include "installation/gui/THtmlCellDelegate.h"
#include "installation/gui/TnmNetwork.h"
#include "keshgui/ModalSeam.h"
#include "sim/Database.h"
#include "shell/Kel_TApplicationManager.h"
#include "shell/Kel_TfrmProgressBar.h"
#include "shell/Kel_TDialogDirector.h"

namespace {

using NetworkNode = DemoBrowser;

TEST_F(NetworkNode, AStoppedNetworkShowsItsFailMessageAndTheBrokenImage) {
  TZarnNetwork* network = Node->Network();
  network->SetNetFailMessage("timeout (x)");
  network->SetInterfaceState("stopped");
  Node->UpdateTreeNode();
  const std::string text = Node->TreeNode->text(0).toStdString();
  EXPECT_EQ(text, "Network (254) - Ground Floor (stopped) : timeout x");
  EXPECT_EQ(TreeNodeImage(Node->TreeNode), ImageFactory()->ImageIndex("TreeNodes", "netbroke"));
  EXPECT_NE(ImageFactory()->ImageIndex("TreeNodes", "netbroke"), 0);
  // An unchanged caption leaves the image alone.
  SetTreeNodeImage(Node->TreeNode, 3);
  Node->TreeNode->setText(0, QString::fromStdString(Node->TreeCaption()));
  Node->UpdateTreeNode();
  EXPECT_EQ(TreeNodeImage(Node->TreeNode), 3);
}

TEST_F(NetworkNode, TheCalculatorRowsFollowInTheirOrderWithRoundedValues) {
  TCalculatorResults* results = Node->Network()->GetCalculatorResults();
  results->Impedance->SetValue(812.6);
  results->CurrentSupply->SetValue(350);
  BrowserShowNode(Form->Browser(), Node->TreeNode);
  EXPECT_EQ(RowTexts(0),
            (std::vector<std::string>{"Current Consumption", "Current Supply", "Impedance",
                                      "Units Calculated", "Units Not Calculated", "Result"}));
  EXPECT_EQ(RowTexts(1)[1], "350mA");
  EXPECT_EQ(RowTexts(1)[2], "813ohms");

  // A wireless unit on the network: no calculator rows.
  Node->Network()->Units->UnitAt(0)->UnitType->SetAsString("WRC4");
  BrowserShowNode(Form->Browser(), Node->TreeNode);
  EXPECT_EQ(Form->lsvMain->topLevelItemCount(), 0);
}

TEST_F(NetworkNode, ACloseTimeOutShowsItsMessage) {
  Server->Fault("silence for \"net close\" times 1");
  TimingOut([&] { Node->CloseNetwork(); });
  EXPECT_EQ(Shown, std::vector<int>{23120});
  EXPECT_NE(Node->Network()->GetInterfaceState(), InterfaceStateOpening);
}

TEST_F(NetworkNode, OpenFailuresShowTheirNumbersAndTheStateNeverStaysOpening) {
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
  Node->CloseNetwork();
  ASSERT_EQ(Node->Network()->GetInterfaceState(), InterfaceStateClosed);
  for (const auto& [reply, number] : replies) {
    Shown.clear();
    Server->Fault(std::string("error \"") + reply + "\" for \"net open\" times 1");
    Node->OpenNetwork();
    EXPECT_EQ(Shown, std::vector<int>{number}) << reply;
    EXPECT_NE(Node->Network()->GetInterfaceState(), InterfaceStateOpening) << reply;
    EXPECT_TRUE(Form->TreeView1->isEnabled());
  }
  // A silent server: the open times out.
  Shown.clear();
  Server->Fault("silence for \"net open\" times 1");
  TimingOut([&] { Node->OpenNetwork(); });
  EXPECT_EQ(Shown, std::vector<int>{3051});
  EXPECT_EQ(Node->Network()->GetInterfaceState(), InterfaceStateClosed);
}

TEST_F(NetworkNode, OpeningAfterCloseRunsTheNetworkAgain) {
  Node->CloseNetwork();
  EXPECT_EQ(Node->Network()->GetInterfaceState(), InterfaceStateClosed);
  EXPECT_TRUE(FindMenuItem(Form->PopupMenu2, "Open Network")->isEnabled());
  Node->OpenNetwork();
  EXPECT_TRUE(Shown.empty());
  EXPECT_EQ(Node->Network()->GetInterfaceState(), InterfaceStateRunning);
  EXPECT_FALSE(FindMenuItem(Form->PopupMenu2, "Open Network")->isEnabled());
  EXPECT_TRUE(FindMenuItem(Form->PopupMenu2, "Close Network")->isEnabled());
  EXPECT_FALSE(BrowserFindToolbarItem(Form->Browser(), "Open Network")->isEnabled());
  EXPECT_TRUE(BrowserFindToolbarItem(Form->Browser(), "Close Network")->isEnabled());
  EXPECT_TRUE(Form->TreeView1->isEnabled());
}

// The path line names the network by its caption, which holds its state: it follows the state,
// also for a node shown below the network.
TEST_F(NetworkNode, ThePathLineFollowsTheNetworksState) {
  auto path = [this] { return Form->lblPath->text().toStdString(); };
  Form->TreeView1->setCurrentItem(Node->TreeNode);
  Node->CloseNetwork();
  EXPECT_EQ(path(), " Contents of 'Network (254) - Ground Floor (closed)'");
  Node->OpenNetwork();
  EXPECT_EQ(path(), " Contents of 'Network (254) - Ground Floor (running)'");
  Node->TreeNode->setExpanded(true);
  Form->TreeView1->setCurrentItem(Node->TreeNode->child(0));
  Node->CloseNetwork();
  EXPECT_EQ(path().substr(0, 59), " Contents of 'Network (254) - Ground Floor (closed)\\Units (");
}

// A node's own Add and Delete are on the toolbar as soon as it is shown, before any row is
// selected: Delete Network for a network, Add for a groups node.
TEST_F(NetworkNode, TheShownNodesAddAndDeleteAreOnTheToolbar) {
  Form->TreeView1->setCurrentItem(Node->TreeNode);
  ASSERT_TRUE(Form->lsvMain->selectedItems().isEmpty());
  EXPECT_TRUE(Form->tbDelete->isEnabled());
  EXPECT_EQ(Form->tbDelete->text().toStdString(), "Delete Network");
  EXPECT_FALSE(Form->tbNew->isEnabled());
  Node->TreeNode->setExpanded(true);
  QTreeWidgetItem* applications = Node->TreeNode->child(1);
  applications->setExpanded(true);
  QTreeWidgetItem* lighting = nullptr;
  for (int i = 0; i < applications->childCount(); ++i)
    if (applications->child(i)->text(0).startsWith("Lighting")) lighting = applications->child(i);
  ASSERT_NE(lighting, nullptr);
  lighting->setExpanded(true);
  Form->TreeView1->setCurrentItem(lighting->child(1));  // after the application log
  ASSERT_TRUE(Form->lsvMain->selectedItems().isEmpty());
  EXPECT_TRUE(Form->tbNew->isEnabled());
  EXPECT_EQ(Form->tbNew->text().toStdString(), "Add Group");
}

TEST_F(NetworkNode, SetProjectAllNeedsUnitsFoundOnTheNetworkAndShowsItsProgress) {
  ASSERT_EQ(Node->Network()->PhysicalUnits->GetCount(), 0);
  Node->SetProjectAll();
  EXPECT_EQ(Shown, std::vector<int>{23117});

  TApplicationManager* manager = CurrentApplicationManager();
  // A user locale that reads decimal commas changes nothing; a side that is no number with a
  // full stop leaves the form as it was.
  const std::string oldLocale = std::setlocale(LC_NUMERIC, nullptr);
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "scripts/setup makes it";
  const std::pair<const char*, int> progress[] = {{" 3 / 4 ", 75}, {"1/3", 33}, {"2,6/4", 33},
                                                  {"2.6/4", 75},   {"x/1", 75}, {"1/", 75}};
  for (const auto& [text, percent] : progress) {
    SCOPED_TRACE(text);
    Node->SetProjectProgress(text);
    ASSERT_NE(manager->ProgressForm, nullptr);
    EXPECT_EQ(manager->ProgressForm->lblDelay->text().toStdString(),
              "Setting Project parameter: " + std::to_string(percent) + "% complete");
    EXPECT_EQ(manager->ProgressForm->ProgressBar->value(), percent);
  }
  std::setlocale(LC_NUMERIC, oldLocale.c_str());
  manager->HideProgress();
}

TEST_F(NetworkNode, AsAListRowTheNetworkShowsItsFiguresAndMarksAStatusOtherThanOk) {
  auto* row = New<TnmNetwork>();
  TZarnNetwork* network = Node->Network();
  TListItem* item = BrowserAddListItem(Form->Browser(), network, row);
  std::vector<std::string> texts;
  for (int column = 0; column < 8; ++column) texts.push_back(item->text(column).toStdString());
  EXPECT_EQ(texts, (std::vector<std::string>{"Network Ground Floor",
                                             std::to_string(network->Units->GetCount()), "254",
                                             "Serial", "/dev/ttyS0", "ok", "running", ""}));
  EXPECT_EQ(row->RowFormat, 0);
  network->SetStatus("closed");
  // The row shows the change once the change's handling is over.
  QApplication::processEvents();
  EXPECT_EQ(row->RowFormat, 255);
  EXPECT_EQ(item->text(5).toStdString(), "closed");
}

// The cell as the delegate draws it; given a colour, its text is drawn in that colour.
QImage DrawnCell(QTreeWidgetItem* item, int column, const QAbstractItemDelegate& delegate,
                 std::optional<QColor> colour = {}) {
  QTreeWidget* list = item->treeWidget();
  const QModelIndex index = list->model()->index(list->indexOfTopLevelItem(item), column);
  QStyleOptionViewItem option;
  option.initFrom(list->viewport());
  option.widget = list;
  option.rect = QRect(0, 0, 240, 18);
  if (colour)
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::HighlightedText})
      option.palette.setColor(role, *colour);
  QImage image(option.rect.size(), QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  delegate.paint(&painter, option, index);
  return image;
}

// Names and messages come from the gateway and the installer: a row shows them as the text they
// are, in black or, for a network whose status is not "ok", in red. Only what the program marks
// up is drawn as marks.
TEST_F(NetworkNode, ListRowsShowNamesAndMessagesAsText) {
  auto* row = New<TnmNetwork>();
  TZarnNetwork* network = Node->Network();
  TListItem* item = BrowserAddListItem(Form->Browser(), network, row);
  // The name, and the gateway's message in the last column.
  item->treeWidget()->setColumnCount(8);
  const QAbstractItemDelegate& shown = *item->treeWidget()->itemDelegate();
  const QStyledItemDelegate asText;
  network->SetNetFailMessage("no answer <5s> & gone");
  for (const char* name : {"<B>x</B>", "a<b", "<FONT color =\"clRed\">y"}) {
    network->TagName->SetAsString(name);
    for (const char* status : {"ok", "closed"}) {
      network->SetStatus(status);
      row->UpdateListItem();
      const std::optional<QColor> red =
          row->RowFormat == 255 ? std::optional<QColor>(Qt::red) : std::nullopt;
      for (int column : {0, 7})
        EXPECT_EQ(DrawnCell(item, column, shown), DrawnCell(item, column, asText, red))
            << name << " " << status << " " << column;
    }
  }
  SetListCell(item, 0, {"<B>x</B>", true});
  EXPECT_NE(DrawnCell(item, 0, shown), DrawnCell(item, 0, asText, Qt::red));
}

// A unit dialog stand-in: a director that edits a unit and shows a form.
struct TUnitDialog {
  explicit TUnitDialog(TZarnUnit* unit, bool visible) {
    Director = New<TddFoundationObject>();
    Director->EditedObject = unit;
    Director->Form = new QDialog;
    if (visible) Director->Form->show();
    CurrentApplicationManager()->OpenDirectors.push_back(Director);
  }
  TddFoundationObject* Director;
};

// Edit Network from the popup of the shown network, to a serial port as the list offers it:
// the gateway gets the device path as it stands, and the heading and the menu follow what the
// network then is, as the tree does.
TEST_F(NetworkNode, AfterEditNetworkTheHeadingAndMenuFollowTheNetwork) {
  QTreeWidgetItem* item = Form->TreeView1->topLevelItem(1);
  auto* node = dynamic_cast<TnmNetwork*>(NodeManagerOf(item));
  ASSERT_NE(node, nullptr);
  Form->TreeView1->setCurrentItem(item);
  node->OpenNetwork();
  ASSERT_TRUE(node->IsRunning());
  ASSERT_TRUE(FindMenuItem(Form->PopupMenu2, "Close Network")->isEnabled());
  SetModalAnswerer([](QDialog& dialog) {
    auto* form = dynamic_cast<TfrmAddNetwork*>(&dialog);
    if (!form) return;
    form->cmbNetworkType->setCurrentIndex(form->cmbNetworkType->findText("Serial"));
    form->cmbAddress->setCurrentIndex(form->cmbAddress->findText("/dev/ttyS0"));
    form->edtName->setText("Upstairs");
    form->btnOK->click();
  });
  FindMenuItem(Form->PopupMenu2, "Edit Network")->trigger();
  SetModalAnswerer(nullptr);
  const std::vector<std::string> lines = Server->ReceivedLines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("/InterfaceAddress /dev/ttyS0") != std::string::npos;
  }));
  TNetworkInterface* link = node->Network()->GetInterface();
  EXPECT_EQ(link->InterfaceAddress->GetAsString(), "/dev/ttyS0");
  EXPECT_EQ(Form->lblHeading->text().toStdString(),
            "Network Upstairs : " + link->GetInterfaceTypeCaption() + " - /dev/ttyS0");
  const bool running = node->IsRunning();
  EXPECT_EQ(item->text(0).contains("(running)"), running);
  EXPECT_EQ(FindMenuItem(Form->PopupMenu2, "Close Network")->isEnabled(), running);
  EXPECT_EQ(FindMenuItem(Form->PopupMenu2, "Open Network")->isEnabled(), !running);
  EXPECT_EQ(BrowserFindToolbarItem(Form->Browser(), "Close Network")->isEnabled(), running);
}

TEST_F(NetworkNode, DeleteAsksFirstAndRefusesWhileAUnitIsEdited) {
  Answer = 2;
  Node->Delete();
  EXPECT_EQ(Shown, std::vector<int>{2054});
  ASSERT_EQ(Form->TreeView1->topLevelItemCount(), 2);

  // The unit's dialog stays; a hidden editor examined after it is let go.
  Shown.clear();
  TUnitDialog editing(Node->Network()->Units->UnitAt(0), true);
  TUnitDialog hidden(Node->Network()->Units->UnitAt(1), false);
  Node->Delete();
  EXPECT_EQ(Shown, std::vector<int>{23114});
  Shown.clear();
  Node->Edit();
  EXPECT_EQ(Shown, std::vector<int>{20017});
  // Closing proceeds while only a database unit is open.
  Shown.clear();
  Node->CloseNetwork();
  EXPECT_TRUE(Shown.empty());
  CurrentApplicationManager()->OpenDirectors.clear();
  delete editing.Director->Form;
  FreeObject(editing.Director);
}

TEST_F(NetworkNode, DeletingFromThePopupRemovesTheNodeInsideItsOwnHandler) {
  Answer = 1;
  BrowserShowNode(Form->Browser(), Node->TreeNode);
  QAction* remove = FindMenuItem(Form->PopupMenu2, "Delete Network");
  ASSERT_NE(remove, nullptr);
  remove->trigger();
  EXPECT_EQ(Shown, std::vector<int>{2054});
  ASSERT_EQ(Form->TreeView1->topLevelItemCount(), 1);
  EXPECT_EQ(Form->TreeView1->topLevelItem(0)->text(0).left(13), "Network (253)");
  EXPECT_EQ(Project->Networks->GetCount(), 1);
}

TEST_F(NetworkNode, AModelObjectFreedRemovesItsNodeExceptWhileClearing) {
  TBrowserContext* browser = Form->Browser();
  QTreeWidgetItem* secondNode = Form->TreeView1->topLevelItem(1);
  browser->Clearing = true;
  Project->Networks->NetworkAt(1)->Free();
  browser->Clearing = false;
  ASSERT_EQ(Form->TreeView1->topLevelItemCount(), 2);
  BrowserRemoveNode(browser, secondNode);

  int emptied = 0;
  browser->OnTreeEmptied = [&](TBrowserContext*) { ++emptied; };
  Project->Networks->NetworkAt(0)->Free();
  EXPECT_EQ(Form->TreeView1->topLevelItemCount(), 0);
  EXPECT_EQ(emptied, 1);
}

// The browser on a demonstration project with some of its names changed on the gateway.
class RenamedProject : public DemoBrowser {
 protected:
  std::string FixtureText() override {
    std::string text = DemoFixture();
    for (const auto& [from, to] : Renames) {
      const size_t at = text.find(from);
      EXPECT_NE(at, std::string::npos) << from;
      if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    return text;
  }
  std::vector<std::pair<std::string, std::string>> Renames;
};

// Expanding a network makes the standard applications it lacks and nothing else: once they are
// there, looking again writes nothing, and the old lighting name gives way to "Lighting" only
// where no other application already carries it, as Edit Application would have it.
TEST_F(RenamedProject, ExpandingANetworkWritesOnlyWhatItLacks) {
  const std::string ground56 = R"(<Application Address="56" TagName="Lighting")";
  const std::string ground56Old = R"(<Application Address="56" TagName="GF_a56")";
  const struct TCase {
    const char* Name;
    // The first match of each is renamed; Ground Floor comes before First Floor.
    std::vector<std::pair<std::string, std::string>> Renames;
    std::string Lighting;  // application 56's name after the expansion
  } cases[] = {
      {"the demonstration project", {}, "Lighting"},
      {"the old lighting name, no other Lighting", {{ground56, ground56Old}}, "Lighting"},
      {"the old lighting name, another application of the network called Lighting",
       {{ground56, ground56Old}, {R"(TagName="Security")", R"(TagName="LIGHTING")"}},
       "GF_a56"},
      {"the old lighting name, Lighting another number on another network",
       {{ground56, ground56Old},
        {ground56, R"(<Application Address="56" TagName="FF_a56")"},
        {R"(TagName="Trigger Control" Description="Trigger Control">
        <Group Address="255")",
         R"(TagName="Lighting" Description="Trigger Control">
        <Group Address="255")"}},
       "GF_a56"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();
    Renames = c.Renames;
    SetUp();
    ASSERT_FALSE(HasFatalFailure());
    uint64_t mark = 0;
    Server->ReceivedLines(mark);
    Node->TreeNode->setExpanded(true);
    ASSERT_EQ(Node->TreeNode->childCount(), 2);
    const std::vector<std::string> made = qtest::GatewayWrites(Server->ReceivedLines(mark));
    TZarnApplication* lighting = Node->Network()->Applications->Find(56);
    ASSERT_NE(lighting, nullptr);
    EXPECT_EQ(lighting->GetTagName(), c.Lighting);
    const bool renamed = std::any_of(made.begin(), made.end(), [](const std::string& line) {
      return line.find("TagName Lighting") != std::string::npos;
    });
    EXPECT_EQ(renamed, c.Lighting == "Lighting" && !c.Renames.empty());
    for (int number : {56, 224, 202, 203, 136, 255})
      EXPECT_NE(Node->Network()->Applications->Find(number), nullptr) << number;
    // Shown again as it stands, the network is only read.
    Node->Refresh();
    EXPECT_EQ(Node->TreeNode->childCount(), 2);
    EXPECT_EQ(qtest::GatewayWrites(Server->ReceivedLines(mark)), std::vector<std::string>());
    EXPECT_TRUE(Shown.empty());
  }
}

// An application the gateway holds without its address is what an add cut after the gateway
// made it leaves, whichever program made it and whether or not that one still runs: expanding
// the network completes nothing on it (no Unused group below it), while the standard set is
// made as ever.
TEST_F(RenamedProject, ExpandingANetworkBuildsNothingOnAnApplicationWithoutAnAddress) {
  TearDown();
  Renames = {{R"(<Application Address="208" TagName="Security")",
              R"(<Application TagName="Security")"}};
  SetUp();
  ASSERT_FALSE(HasFatalFailure());
  Node->TreeNode->setExpanded(true);
  ASSERT_EQ(Node->TreeNode->childCount(), 2);
  EXPECT_NE(Node->Network()->Applications->Find(255), nullptr);
  sim::ServerState& state = Server->Sim().State();
  std::lock_guard lock(state.Mutex);
  const sim::DbObject* half = nullptr;
  const sim::DbObject* network = state.Db.FindOid(Node->Network()->GetOIDText());
  ASSERT_NE(network, nullptr);
  for (const auto& application : network->Children)
    if (const std::string* name = application->Value("TagName"); name && *name == "Security")
      half = application.get();
  ASSERT_NE(half, nullptr);
  EXPECT_TRUE(half->Children.empty())
      << "the expansion built on an application without its address";
}

}  // namespace
