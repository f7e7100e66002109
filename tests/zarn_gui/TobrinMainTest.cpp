#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string_view>

#include "TobrinFixtures.h"
#include "installation/gui/Kel_TImageFactory.h"
#include "kel_common/CommandLine.h"
#include "kel_common/Kel_Files.h"
#include "installation/units/InstallationWindow.h"
#include "kel_common/CmdParam.h"
#include "kel_common/Kel_UnhandledExceptionManager.h"
#include "keshgui/ModalSeam.h"
#include "keshxml/Kel_TPersistableObject.h"
#include "platform/Environment.h"
#include "platform/KeyStore.h"
#include "platform/Messages.h"
#include "qaldo/TQaldoUnitCatalog.h"
#include "qaldo/commands/TqdcProject.h"
#include "shell/Kel_Screen.h"
#include "shell/Kel_TApplicationManager.h"
#include "support/KeyStoreFolder.h"
#include "support/UnwritableSettings.h"
#include "support/TempFolder.h"

namespace {

TfrmTobrinMain* TobrinWindow() {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* form = qobject_cast<TfrmTobrinMain*>(window)) return form;
  return nullptr;
}

TEST(TobrinProgram, WithoutAGatewayItSaysSoAndEnds) {
  TCommandLine commandLine({"/qaldo=qaldo.invalid"}, "tobrin");
  std::vector<std::string> boxes;
  SetModalAnswerer([&](QDialog& dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) boxes.push_back(box->text().toStdString());
  });
  EXPECT_EQ(TobrinMainBlock(), 1);
  SetModalAnswerer(nullptr);
  EXPECT_EQ(boxes,
            std::vector<std::string>{
                "Unable to connect to Qaldo located at \"qaldo.invalid\", application will exit."});
  EXPECT_EQ(UnhandledExceptionManager()->RegistryKey, "\\Software\\Quarvelco\\Tobrin");
  EXPECT_EQ(TobrinWindow(), nullptr);
  // Failures without a number of their own have their error from the program's start.
  EXPECT_NE(ErrorManager()->FindError(UnexpectedFailureError, false), nullptr);
}

// A gateway too old for the program refuses it: the refusal is shown as its numbered error,
// and the program ends as it ends without a gateway, its settings saved, instead of aborting.
TEST(TobrinProgram, AGatewayThatRefusesTheProgramEndsItWithAFailureStatus) {
  TKeyStoreFolder keys;
  sim::ServerConfig old;
  old.Version = "2.6.0";
  old.Build = "9999";
  qtest::TSimServer server(old);
  setenv("QALDO_PORT", std::to_string(server.Port()).c_str(), 1);
  TCommandLine commandLine({"/qaldo=127.0.0.1", "/project=DEMO"}, "tobrin");
  std::vector<std::string> shown;
  SetModalAnswerer([&](QDialog& dialog) {
    std::string text;
    for (QLabel* label : dialog.findChildren<QLabel*>()) text += label->text().toStdString();
    shown.push_back(text);
  });
  bool looped = false;
  SetTobrinMessageLoop([&] {
    looped = true;
    return 0;
  });
  EXPECT_EQ(TobrinMainBlock(), 1);
  SetTobrinMessageLoop(nullptr);
  SetModalAnswerer(nullptr);
  unsetenv("QALDO_PORT");
  EXPECT_FALSE(looped);
  EXPECT_EQ(TobrinWindow(), nullptr);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("You have connected to Qaldo version 2.6.0.  This software requires "
                          "version 2.6.1"),
            std::string::npos)
      << shown[0];
  EXPECT_TRUE(
      plat::TKeyStore::Hive(plat::THive::User)
          .ValueExists("\\Software\\Quarvelco\\Tobrin\\Preferences", "QaldoShutdownOnExit"));
}

TEST(TobrinProgram, TheInstallerChoosesTheProjectAndTheWindowShowsItsNetworks) {
  qtest::TSimServer server(sim::ServerConfig{}, DemoFixture());
  setenv("QALDO_PORT", std::to_string(server.Port()).c_str(), 1);
  TCommandLine commandLine({"/qaldo=127.0.0.1"}, "tobrin");
  std::vector<std::string> offered;
  SetModalAnswerer([&](QDialog& dialog) {
    auto* list = dialog.findChild<QListWidget*>("lstProjects");
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < list->count(); ++i) offered.push_back(list->item(i)->text().toStdString());
    list->setCurrentRow(
        static_cast<int>(std::find(offered.begin(), offered.end(), "DEMO") - offered.begin()));
    dialog.accept();
  });
  std::vector<std::string> roots;
  std::vector<int32_t> images;
  std::string caption;
  SetTobrinMessageLoop([&] {
    TfrmTobrinMain* form = TobrinWindow();
    EXPECT_NE(form, nullptr);
    if (!form) return 1;
    caption = form->windowTitle().toStdString();
    for (int i = 0; i < form->TreeView1->topLevelItemCount(); ++i) {
      roots.push_back(form->TreeView1->topLevelItem(i)->text(0).toStdString());
      images.push_back(TreeNodeImage(form->TreeView1->topLevelItem(i)));
    }
    return 0;
  });
  EXPECT_EQ(TobrinMainBlock(), 0);
  SetTobrinMessageLoop(nullptr);
  SetModalAnswerer(nullptr);
  unsetenv("QALDO_PORT");
  EXPECT_NE(std::find(offered.begin(), offered.end(), "DEMO"), offered.end());
  EXPECT_EQ(roots, (std::vector<std::string>{"Network (254) - Ground Floor (running)",
                                             "Network (253) - First Floor (closed)"}));
  EXPECT_EQ(images, (std::vector<int32_t>{ImageFactory()->ImageIndex("TreeNodes", "network16b"),
                                          ImageFactory()->ImageIndex("TreeNodes", "netbroke")}));
  EXPECT_EQ(caption, InstallationWindowCaption());
}

// A mistyped project is said; the installer may choose another, and when none is chosen the
// window offers nothing that would do nothing.
// A key store that cannot be written, as with a full disk: the window closes and the program
// ends as always, and says once, in words, that the settings could not be saved.
TEST(TobrinProgram, AKeyStoreThatCannotBeWrittenEndsTheProgramWithOneWordOfIt) {
  qtest::TSimServer server(sim::ServerConfig{}, DemoFixture());
  setenv("QALDO_PORT", std::to_string(server.Port()).c_str(), 1);
  TCommandLine commandLine({"/qaldo=127.0.0.1", "/project=DEMO"}, "tobrin");
  TUnwritableSettings keys;
  std::vector<std::string> boxes;
  SetModalAnswerer([&](QDialog& dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) boxes.push_back(box->text().toStdString());
  });
  SetTobrinMessageLoop([&] {
    TfrmTobrinMain* form = TobrinWindow();
    EXPECT_NE(form, nullptr);
    if (form) form->close();
    plat::ProcessMessages();
    return 0;
  });
  EXPECT_EQ(TobrinMainBlock(), 0);
  SetTobrinMessageLoop(nullptr);
  SetModalAnswerer(nullptr);
  unsetenv("QALDO_PORT");
  ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
  EXPECT_EQ(boxes[0].rfind("The settings could not be saved: ", 0), 0u) << boxes[0];
}

TEST(TobrinProgram, AProjectTheGatewayDoesNotHoldIsSaidAndTheEmptyWindowOffersNothing) {
  qtest::TSimServer server(sim::ServerConfig{}, DemoFixture());
  setenv("QALDO_PORT", std::to_string(server.Port()).c_str(), 1);
  TCommandLine commandLine({"/qaldo=127.0.0.1", "/project=NOPE"}, "tobrin");
  std::vector<std::string> shown;
  SetModalAnswerer([&](QDialog& dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(&dialog))
      shown.push_back(box->text().toStdString());
    else
      shown.push_back(dialog.objectName().toStdString());
    dialog.reject();
  });
  std::vector<bool> enabled;
  int nodes = -1;
  TScreenCursor cursor = crHourGlass;
  std::string heading = "?";
  int arrow = 0;
  SetTobrinMessageLoop([&] {
    TfrmTobrinMain* form = TobrinWindow();
    if (!form) return 1;
    cursor = ScreenCursor();
    heading = form->lsvMain->headerItem()->text(0).toStdString();
    arrow = form->lsvMain->header()->sortIndicatorSection();
    nodes = form->TreeView1->topLevelItemCount();
    for (QAction* item : form->tbContext->actions()) enabled.push_back(item->isEnabled());
    enabled.push_back(form->btnEdit->isEnabled());
    return 0;
  });
  EXPECT_EQ(TobrinMainBlock(), 0);
  SetTobrinMessageLoop(nullptr);
  SetModalAnswerer(nullptr);
  unsetenv("QALDO_PORT");
  EXPECT_EQ(shown, (std::vector<std::string>{TobrinProjectNotFoundText("NOPE", "127.0.0.1"),
                                             "dlgSelectProject"}));
  EXPECT_EQ(nodes, 0);
  EXPECT_EQ(enabled, std::vector<bool>(4, false));
  // Nothing is being waited for in the empty window: no hourglass over it, and its list has
  // neither a heading nor an order.
  EXPECT_EQ(cursor, crDefault);
  EXPECT_EQ(heading, "");
  EXPECT_EQ(arrow, -1);
}

// A catalogue that cannot be read stops the start with an error that names the file and,
// for a damaged one, the place.
TEST(TobrinProgram, AnUnreadableUnitCatalogueIsNamedWithItsLine) {
  TTempFolder folder("catalogue");
  const std::string savedHome = std::getenv("OLVA_HOME") ? std::getenv("OLVA_HOME") : "";
  setenv("OLVA_HOME", folder.Path.c_str(), 1);
  const std::string file = folder.Path + "/UnitCatalog.xml";
  std::string deep = "<UnitCatalog><Units>\n";
  for (int i = 0; i < 10000; ++i) deep += "<Unit><SubUnits>\n";
  const struct {
    std::string Content;  // a folder when empty
    std::string Error;
  } cases[] = {
      {"<UnitCatalog>\n<Units>\n<Unit><Description>a&b</Description></Unit>\n",
       "File \"" + file + "\": not well-formed (invalid token) at line 3, column 23"},
      {deep, "File \"" + file + "\": Elements are nested more than 256 deep at line 129, column 1"},
      {"", "Cannot open file \"" + file + "\". Is a directory"},
  };
  TOwned<TQaldoWorkSpace> workSpace(New<TQaldoWorkSpace>());
  for (const auto& c : cases) {
    std::filesystem::remove_all(file);
    if (c.Content.empty())
      std::filesystem::create_directory(file);
    else
      std::ofstream(file, std::ios::binary) << c.Content;
    try {
      LoadUnitCatalogFile(workSpace.get());
      ADD_FAILURE() << "read " << c.Error;
    } catch (const Exception& e) {
      EXPECT_EQ(e.what(), c.Error);
    }
  }
  setenv("OLVA_HOME", savedHome.c_str(), 1);
}

// A catalogue stored in UTF-16, with its byte-order mark and declaration, loads the units the
// same catalogue holds in UTF-8, its characters beyond ASCII intact, in either byte order.
TEST(TobrinProgram, AUnitCatalogueInUTF16LoadsWithItsUnits) {
  // The catalogue the program folder is given, from the source tree's data folder.
  const std::string data = std::filesystem::path(QALDO_DEMO_FIXTURE).parent_path().string() + "/";
  std::string text = ReadRegularFile(FindFileInFolder(data, "UnitCatalog.xml"));
  const size_t author = text.find("<Author>olva</Author>");
  ASSERT_NE(author, std::string::npos);
  text.replace(author, 21, "<Author>olv\xC3\xA9 \xE2\x82\xAC</Author>");
  text = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n" + text;
  const QString wide = QString::fromStdString(text);
  TTempFolder folder("catalogue16");
  const std::string savedHome = std::getenv("OLVA_HOME") ? std::getenv("OLVA_HOME") : "";
  setenv("OLVA_HOME", folder.Path.c_str(), 1);
  for (bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : std::u16string_view(reinterpret_cast<const char16_t*>(wide.utf16()),
                                                   static_cast<size_t>(wide.size()))) {
      const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
      bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    std::ofstream(folder.Path + "/UnitCatalog.xml", std::ios::binary) << bytes;
    TOwned<TQaldoWorkSpace> workSpace(New<TQaldoWorkSpace>());
    ASSERT_TRUE(LoadUnitCatalogFile(workSpace.get()));
    TQaldoUnitCatalog* catalogue =
        dynamic_cast<TZarnInstallation*>(workSpace->Installation)->GetUnitCatalog();
    EXPECT_EQ(catalogue->Units->GetCount(), 145);
    EXPECT_EQ(catalogue->Author->GetAsString(), "olv\xC3\xA9 \xE2\x82\xAC");
    EXPECT_NE(FindUnitTypeByCode(catalogue->Units, "PC_SERIAL"), nullptr);
  }
  setenv("OLVA_HOME", savedHome.c_str(), 1);
}

// The program as it runs, started and driven by its own message loop: a group switched on
// from its node's popup reaches the gateway.
TEST(TobrinProgram, SetGroupOnReachesTheGatewayFromTheMessageLoop) {
  qtest::TSimServer server(sim::ServerConfig{}, DemoFixture());
  setenv("QALDO_PORT", std::to_string(server.Port()).c_str(), 1);
  TCommandLine commandLine({"/qaldo=127.0.0.1", "/project=DEMO"}, "tobrin");
  auto received = [&server](const std::string& start) {
    // Each line as the program sent it: its sequence number in brackets first.
    for (const std::string& line : server.ReceivedLines())
      if (line.find("]" + start) != std::string::npos) return true;
    return false;
  };
  SetTobrinMessageLoop([&] {
    TfrmTobrinMain* form = TobrinWindow();
    if (!form) return 1;
    QTreeWidgetItem* node = form->TreeView1->topLevelItem(0);
    for (const char* caption : {"Applications", "Lighting", "Groups", "Kitchen"}) {
      node->setExpanded(true);
      QTreeWidgetItem* child = nullptr;
      for (int i = 0; i < node->childCount() && !child; ++i)
        if (node->child(i)->text(0).startsWith(caption)) child = node->child(i);
      if (!child) return 2;
      node = child;
    }
    form->TreeView1->setCurrentItem(node);
    QAction* on = FindMenuItem(form->PopupMenu2, "Set Group On");
    if (!on) return 3;
    on->trigger();
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
      if (received("on ")) loop.quit();
    });
    look.start(10);
    QTimer::singleShot(10000, &loop, [&] { loop.exit(4); });
    return loop.exec();
  });
  EXPECT_EQ(TobrinMainBlock(), 0);
  SetTobrinMessageLoop(nullptr);
  unsetenv("QALDO_PORT");
  EXPECT_TRUE(received("on "));
}

TEST(TobrinWindow, HasTheBrowserControlsByName) {
  TfrmTobrinMain form;
  for (const char* name :
       {"TreeView1", "PopupMenu2", "lblHeading", "btnEdit", "pnlHTML", "HTMLViewer1",
        "pnlSecondPanel", "Splitter2", "lsvMain", "PopupMenu1", "tbContext"})
    EXPECT_NE(form.findChild<QObject*>(name), nullptr) << name;
  EXPECT_NE(form.statusBar(), nullptr);
  std::vector<std::string> fixed;
  for (QAction* item : form.tbContext->actions())
    if (item->property("tag").toInt() == FixedToolbarTag)
      fixed.push_back(item->text().toStdString());
  EXPECT_EQ(fixed, (std::vector<std::string>{"&New", "&Print", "&Delete"}));
  EXPECT_EQ(form.windowTitle().toStdString(), InstallationWindowCaption());
  EXPECT_NE(FindWindow(InstallationWindowClass, InstallationWindowCaption()), 0u);
}

// The window opens inside the screen, whatever the screen's size; the bounds the installer
// gives it are there at the next start, and kept bounds that lie off the screen come back
// onto it.
TEST(TobrinWindow, OpensOnTheScreenAndKeepsTheBoundsTheInstallerGaveIt) {
  TKeyStoreFolder keys;
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect given(screen.left() + 10, screen.top() + 20, screen.width() / 2, screen.height() / 2);
  {
    TfrmTobrinMain first;
    EXPECT_TRUE(screen.contains(first.geometry())) << first.geometry().bottom();
    first.show();
    first.setGeometry(given);
    first.close();
  }
  {
    TfrmTobrinMain again;
    EXPECT_EQ(again.geometry(), given);
    again.show();
    again.move(screen.right() + 400, screen.bottom() + 300);
    again.close();
  }
  TfrmTobrinMain moved;
  EXPECT_TRUE(screen.contains(moved.geometry()));
  EXPECT_EQ(moved.size(), given.size());
}

// Bounds kept as large as the screen's free area hold the window's frame too: the whole window
// comes back on the screen, its frame included.
TEST(TobrinWindow, BoundsAsLargeAsTheScreenKeepTheFrameOnIt) {
  TKeyStoreFolder keys;
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  {
    TfrmTobrinMain first;
    first.show();
    first.setGeometry(screen);
    QApplication::processEvents();
    first.close();
  }
  TfrmTobrinMain again;
  again.show();
  QApplication::processEvents();
  EXPECT_TRUE(screen.contains(again.frameGeometry())) << again.frameGeometry().right();
  EXPECT_EQ(again.frameGeometry().size(), screen.size());
}

TEST(TobrinWindow, CaptionNamesTheProgramVersionAndItsMarks) {
  // Flags as the version information keeps them: pre-release 0x02, private 0x08, special 0x20.
  const std::pair<uint16_t, const char*> cases[] = {
      {0x00, "Zarn Bavik Version 1.2.3"},
      {0x02, "Zarn Bavik Version 1.2.3 Public Beta"},
      {0x0A, "Zarn Bavik Version 1.2.3 Beta"},
      {0x08, "Zarn Bavik Version 1.2.3"},
      {0x22, "Zarn Bavik Version 1.2.3 Public Beta Special Build"},
  };
  for (const auto& [flags, caption] : cases) {
    SetFixedFileVersion(plat::ExecutablePath(), {1, 2, 3, 4, flags});
    EXPECT_EQ(InstallationWindowCaption(), caption) << flags;
  }
}

// A row's node manager that records what the host asks of it.
class TRecordingNode : public TnmBASE {
  KEL_CLASS(TRecordingNode, TnmBASE)
 public:
  TRecordingNode() {
    EditEnabled = true;
    DeleteEnabled = true;
    DeleteCaption = "Delete Row";
    AddColumn("Name", 100);
  }
  std::string ActionCaption = "Row Action";
  int Key = 0;
  int Selections = 0;
  int Edits = 0;
  int Shows = 0;
  void KeyDown(int& key, Qt::KeyboardModifiers) override {
    Key = key;
    key = 0;
  }
  void UpdateSelectionState() override { ++Selections; }
  void Edit() override { ++Edits; }
  void ShowContent() override {
    TnmBASE::ShowContent();
    ++Shows;
    SetCaption("Recorded");
  }
  void BuildPopupMenu(QMenu* menu) override {
    TnmBASE::BuildPopupMenu(menu);
    AddPopupMenuItem(
        menu, ActionCaption, true, {}, {}, 1, [] {}, this);
  }
};

TEST(TobrinWindow, DoesTheHostsDutiesForRowsKeysAndTheEmptiedTree) {
  TfrmTobrinMain form;
  TBrowserContext* browser = form.Browser();
  auto* shown = New<TRecordingNode>();
  TTreeNode* node = BrowserAddTreeNode(browser, nullptr, nullptr, shown, nullptr, false);
  form.TreeView1->setCurrentItem(node);
  EXPECT_EQ(shown->Shows, 1);
  EXPECT_EQ(form.lblHeading->text(), "Recorded");

  auto* rowNode = New<TRecordingNode>();
  TListItem* row = BrowserAddListItem(browser, nullptr, rowNode);
  row->setText(0, "row");
  form.lsvMain->setCurrentItem(row);
  EXPECT_TRUE(browser->ListViewActive);
  EXPECT_EQ(rowNode->Selections, 1);
  EXPECT_NE(FindMenuItem(form.PopupMenu1, "Row Action"), nullptr);
  EXPECT_NE(BrowserFindToolbarItem(browser, "Row Action"), nullptr);

  QTest::keyClick(form.lsvMain, Qt::Key_F5);
  EXPECT_EQ(rowNode->Key, Qt::Key_F5);
  emit form.lsvMain->itemDoubleClicked(row, 0);
  EXPECT_EQ(rowNode->Edits, 1);

  // Rows added while an action waits on the gateway: the list's menu and the toolbar are
  // rebuilt once the action is over, not inside its wait.
  QPointer<QAction> rowAction = FindMenuItem(form.PopupMenu1, "Row Action");
  const int selections = rowNode->Selections;
  BrowserAddListItem(browser, nullptr, New<TRecordingNode>())->setText(0, "added");
  plat::ProcessMessagesWhileWaiting();
  EXPECT_EQ(rowNode->Selections, selections);
  EXPECT_NE(rowAction, nullptr);
  QCoreApplication::processEvents();
  EXPECT_EQ(rowNode->Selections, selections + 1);
  EXPECT_NE(FindMenuItem(form.PopupMenu1, "Row Action"), nullptr);

  // Message 1199 shows the shown node again, once no action runs: arriving while one waits on
  // the gateway, it rebuilds nothing under that action and shows the node after it.
  form.lblHeading->clear();
  plat::PostMessage(FindWindow(InstallationWindowClass, InstallationWindowCaption()),
                    WM_REFRESH_INSTALLATION);
  plat::ProcessMessagesWhileWaiting();
  EXPECT_EQ(shown->Shows, 1);
  QCoreApplication::processEvents();
  EXPECT_EQ(shown->Shows, 2);
  EXPECT_EQ(form.lblHeading->text(), "Recorded");

  // The toolbar's Delete is the row's until the list goes with the last tree node; then a
  // click finds no node manager to run.
  EXPECT_EQ(form.tbDelete->text(), "Delete Row");
  BrowserRemoveNode(browser, node);
  EXPECT_TRUE(form.lblHeading->text().isEmpty());
  EXPECT_FALSE(form.btnEdit->isEnabled());
  form.tbDelete->setEnabled(true);
  form.tbDelete->trigger();
}

// The heading's Edit edits what the toolbar's Edit edits: the selected row while one drives
// the toolbar, else the shown node. Every road that shows the node afresh hands both back to
// it, with its own item states, as the node's selection in the tree does.
TEST(TobrinWindow, TheHeadingsEditFollowsTheSelectedRow) {
  TfrmTobrinMain form;
  TBrowserContext* browser = form.Browser();
  auto* shown = New<TRecordingNode>();
  shown->EditEnabled = false;
  TTreeNode* node = BrowserAddTreeNode(browser, nullptr, nullptr, shown, nullptr, false);
  form.TreeView1->setCurrentItem(node);
  EXPECT_FALSE(form.btnEdit->isEnabled());
  auto selectRow = [&] {
    auto* rowNode = New<TRecordingNode>();
    form.lsvMain->setCurrentItem(BrowserAddListItem(browser, nullptr, rowNode));
    return rowNode;
  };
  TRecordingNode* rowNode = selectRow();
  EXPECT_TRUE(form.btnEdit->isEnabled());
  form.btnEdit->click();
  EXPECT_EQ(rowNode->Edits, 1);
  EXPECT_EQ(shown->Edits, 0);
  form.lsvMain->clearSelection();
  EXPECT_FALSE(form.btnEdit->isEnabled());

  struct TRoad {
    const char* Name;
    std::function<void()> ShowsAgain;
  };
  const TRoad roads[] = {
      // All to Network, Convert Units and the units panel's refresh show their node so.
      {"shown again by an action of its own", [&] { BrowserShowNode(browser, node); }},
      {"refreshed with its children", [&] { BrowserRefreshNode(browser, node); }},
  };
  for (const TRoad& road : roads) {
    SCOPED_TRACE(road.Name);
    selectRow();
    ASSERT_TRUE(form.btnEdit->isEnabled());
    const int selections = shown->Selections;
    road.ShowsAgain();
    EXPECT_FALSE(form.btnEdit->isEnabled());
    EXPECT_EQ(shown->Selections, selections + 1);
  }
}

// A click beside the rows leaves none selected: the toolbar is the shown node's again, with
// nothing left of the row's items, and the heading's Edit goes grey.
TEST(TobrinWindow, AClickBesideTheRowsHandsTheToolbarBackToTheNode) {
  TfrmTobrinMain form;
  form.resize(900, 600);
  form.show();
  TBrowserContext* browser = form.Browser();
  auto* shown = New<TRecordingNode>();
  shown->EditEnabled = false;
  TTreeNode* node = BrowserAddTreeNode(browser, nullptr, nullptr, shown, nullptr, false);
  form.TreeView1->setCurrentItem(node);
  auto* rowNode = New<TRecordingNode>();
  rowNode->ActionCaption = "Act On Row";
  TListItem* row = BrowserAddListItem(browser, nullptr, rowNode);
  row->setText(0, "row");
  QApplication::processEvents();
  const QRect rowRect = form.lsvMain->visualItemRect(row);
  QTest::mouseClick(form.lsvMain->viewport(), Qt::LeftButton, {}, rowRect.center());
  ASSERT_TRUE(row->isSelected());
  EXPECT_NE(BrowserFindToolbarItem(browser, "Act On Row"), nullptr);
  EXPECT_TRUE(form.btnEdit->isEnabled());
  // The row's item was under the mouse a moment ago, and its hint is in the status bar.
  form.StatusBar1->showMessage("Act On Row");
  QTest::mouseClick(form.lsvMain->viewport(), Qt::LeftButton, {},
                    rowRect.center() + QPoint(0, 8 * rowRect.height()));
  ASSERT_TRUE(form.lsvMain->selectedItems().isEmpty());
  EXPECT_FALSE(browser->ListViewActive);
  EXPECT_EQ(BrowserFindToolbarItem(browser, "Act On Row"), nullptr);
  EXPECT_NE(BrowserFindToolbarItem(browser, "Row Action"), nullptr);
  EXPECT_FALSE(form.btnEdit->isEnabled());
  EXPECT_TRUE(form.StatusBar1->currentMessage().isEmpty());
}

// Answers "SetActive" with the failure it is given.
class TFailingTarget : public TPersistableObject {
  KEL_CLASS(TFailingTarget, TPersistableObject)
 public:
  using inherited::inherited;
  std::function<void()> Fail;
  void LoadWith(const TRequestList&) override { Fail(); }
};

class TActivatedNode : public TnmBASE {
  KEL_CLASS(TActivatedNode, TnmBASE)
 public:
  TPersistableObject* Target = nullptr;
  TPersistableObject* ActiveTarget() override { return Target; }
};

using TobrinActivation = DemoBrowser;

TEST_F(TobrinActivation, AFailedActivationShows13046AndPassesUnlessTheProjectMustBeUpgraded) {
  auto* target = New<TFailingTarget>(Ws.get());
  auto* manager = New<TActivatedNode>();
  manager->Target = target;
  TTreeNode* node = BrowserAddTreeNode(Form->Browser(), nullptr, nullptr, manager, nullptr, false);
  target->Fail = [] { throw EQaldoCommandError("refused"); };
  EXPECT_THROW(BrowserShowNode(Form->Browser(), node), EQaldoCommandError);
  EXPECT_EQ(Shown, std::vector<int>{13046});
  EXPECT_FALSE(Form->Browser()->Clearing);
  EXPECT_TRUE(Form->TreeView1->isEnabled());

  Shown.clear();
  target->Fail = [] { throw ETransformProjectRequired("upgrade", "DEMO"); };
  EXPECT_THROW(BrowserShowNode(Form->Browser(), node), ETransformProjectRequired);
  EXPECT_TRUE(Shown.empty());
  BrowserRemoveNode(Form->Browser(), node);
  target->Free();
}

}  // namespace
