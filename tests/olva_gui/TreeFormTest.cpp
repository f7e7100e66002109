// The project tree: its nodes name their pages, choosing one hosts a new page in place of the
// previous one under a header that shows the way to the node, and the tree gives way when the
// body would get narrower than it needs, keeping its width as a preference. A page freed while
// it plays a word ends the playback and is not touched again.
#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <atomic>
#include <functional>

#include "OlvaGuiFixtures.h"
#include "olva/gui/TfrmTreeForm.h"
#include "olva/audio/TWaveSink.h"
#include "olva/gui/TAudioEditForm.h"
#include "olva/gui/TCustomWordsForm.h"
#include "olva/gui/TEditorPageRegistry.h"
#include "olva/gui/TKel_Header.h"
#include "keshxml/Kel_TKeshExpressionLink.h"
#include "keshxml/Kel_TKeshHandle.h"
#include "olva/model/OlvaPreferences.h"
#include "olva/model/TdornFirmwareUnit.h"
#include "olva/model/TdornFirmwareWord.h"
#include "platform/Messages.h"

namespace {

// A page whose activation fails.
class TFailingPage : public TOlvaPage {
 public:
  TFailingPage(const TOlvaPageLinks& links, QWidget* parent) : TOlvaPage(links, parent) {}

 protected:
  void FormCreate() override { throw Exception("page failed"); }
};

// The failing page in the registry for the scope's life: the registry is the program's,
// and a test that walks every page registered meets only the program's own.
class TFailingPageRegistration {
 public:
  TFailingPageRegistration() {
    RegisterEditorPage(Name, [](const TOlvaPageLinks& links, QWidget* parent) {
      return new TFailingPage(links, parent);
    });
  }
  ~TFailingPageRegistration() { UnregisterEditorPage(Name); }
  TFailingPageRegistration(const TFailingPageRegistration&) = delete;
  TFailingPageRegistration& operator=(const TFailingPageRegistration&) = delete;
  static constexpr const char* Name = "TFailingTestPage";
};

// Plays a buffer until the player stops it, counting the stops.
class THeldWaveSink : public TWaveSink {
 public:
  explicit THeldWaveSink(std::atomic<int>& stops) : Stops(stops) {}
  void Play(const TWaveFormatEx&, const uint8_t*, size_t, const std::atomic<bool>& stop) override {
    stop.wait(false);
    ++Stops;
  }

 private:
  std::atomic<int>& Stops;
};

QTreeWidgetItem* FindNode(QTreeWidgetItem* node, const std::vector<std::string>& path,
                          size_t depth = 0) {
  if (node->text(0).toStdString() != path[depth]) return nullptr;
  if (depth + 1 == path.size()) return node;
  for (int i = 0; i < node->childCount(); ++i)
    if (QTreeWidgetItem* found = FindNode(node->child(i), path, depth + 1)) return found;
  return nullptr;
}

}  // namespace

class TTreeFormTest : public TOlvaGuiTest {
 protected:
  std::unique_ptr<TfrmTreeForm> Tree;

  void SetUp() override {
    TOlvaGuiTest::SetUp();
    NewUnit();
  }
  void TearDown() override {
    Tree.reset();
    TOlvaGuiTest::TearDown();
  }
  TfrmTreeForm* MakeTree() {
    TOlvaPageLinks links;
    links.FirmwareUnitLink = DataModule->FirmwareUnitLink;
    links.InstallationLink = DataModule->InstallationLink;
    links.CurrentProjectLink = DataModule->CurrentProjectLink;
    Tree = std::make_unique<TfrmTreeForm>(links);
    return Tree.get();
  }
};

TEST_F(TTreeFormTest, ProjectNodesHostTheirPagesOneAtATime) {
  TfrmTreeForm* tree = MakeTree();
  QTreeWidgetItem* root = AddProjectNodes(tree, "Home");
  ASSERT_EQ(tree->NavigateTree->topLevelItemCount(), 1);
  EXPECT_EQ(tree->GetCurrentNode(), root);
  EXPECT_TRUE(root->isExpanded());
  EXPECT_EQ(tree->HeaderPanel->Caption().toStdString(), "Home");
  std::vector<std::string> sections;
  for (int i = 0; i < root->childCount(); ++i)
    sections.push_back(root->child(i)->text(0).toStdString());
  EXPECT_EQ(sections, (std::vector<std::string>{"Lighting Devices", "Users", "Telephony", "Audio",
                                                "Project", "Installer", "Mode", "Notification",
                                                "Operation", "Security Events", "Security Zones",
                                                "Custom Words", "Messages"}));

  // Every node in turn: its page when the class is registered (the one before it gone),
  // the body empty otherwise; only the installer's page is framed.
  int nodes = 0;
  QPointer<TOlvaPage> previous = tree->GetPage();
  for (QTreeWidgetItemIterator it(tree->NavigateTree); *it; ++it, ++nodes) {
    const TTreeNodeData* data = TfrmTreeForm::NodeData(*it);
    ASSERT_NE(data, nullptr);
    tree->NavigateTree->setCurrentItem(*it);
    // The page before goes once the click is over.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (*it != root) {
      EXPECT_TRUE(previous.isNull()) << data->Caption;
    }
    TOlvaPage* page = tree->GetPage();
    if (IsEditorPageRegistered(data->PageClassName)) {
      ASSERT_NE(page, nullptr) << data->PageClassName;
      EXPECT_EQ(page->PageClassName(), data->PageClassName);
      EXPECT_EQ(page->parentWidget(), tree->DockPanel);
      EXPECT_EQ(tree->GetHelpContext(), page->GetHelpContext());
    } else {
      EXPECT_EQ(page, nullptr) << data->PageClassName;
      EXPECT_EQ(tree->GetHelpContext(), 0);
    }
    EXPECT_EQ(tree->FramePanel->frameShape() != QFrame::NoFrame, data->Caption == "Installer")
        << data->Caption;
    EXPECT_EQ(tree->GetUpdateLockCount(), 0);
    previous = page;
  }
  EXPECT_EQ(nodes, 34);

  QTreeWidgetItem* ringCount =
      FindNode(root, {"Home", "Messages", "Main Menu", "Change Configuration", "Ring Count"});
  ASSERT_NE(ringCount, nullptr);
  tree->NavigateTree->setCurrentItem(ringCount);
  EXPECT_EQ(tree->HeaderPanel->Caption().toStdString(),
            "Home > Messages > Main Menu > Change Configuration > Ring Count");
  EXPECT_EQ(tree->GetCurrentCaption(), "Ring Count");
  EXPECT_NE(FindNode(root, {"Home", "Messages", "Main Menu", "Change Configuration", "Users",
                            "Query Users"}),
            nullptr);
}

// Qt moves the tree's current node inside work too (a transfer's waits): the node's page is
// hosted, and the header tells its way, once the work is over, never in its middle.
TEST_F(TTreeFormTest, ANodeMadeCurrentInsideAWaitHostsItsPageAfterIt) {
  TfrmTreeForm* tree = MakeTree();
  QTreeWidgetItem* root = AddProjectNodes(tree, "Home");
  QTreeWidgetItem* users = FindNode(root, {"Home", "Users"});
  ASSERT_NE(users, nullptr);
  const QPointer<TOlvaPage> before = tree->GetPage();
  bool moved = false;
  QMetaObject::invokeMethod(
      tree->NavigateTree,
      [&] {
        tree->NavigateTree->setCurrentItem(users);
        moved = true;
      },
      Qt::QueuedConnection);
  plat::ProcessMessagesWhileWaiting();
  ASSERT_TRUE(moved);
  EXPECT_EQ(tree->GetPage(), before.data());
  EXPECT_EQ(tree->HeaderPanel->Caption().toStdString(), "Home");
  QCoreApplication::processEvents();
  EXPECT_EQ(tree->GetCurrentNode(), users);
  EXPECT_EQ(tree->HeaderPanel->Caption().toStdString(), "Home > Users");
  ASSERT_NE(tree->GetPage(), nullptr);
  EXPECT_EQ(tree->GetPage()->PageClassName(), "TUserEditorForm");
}

// At the window's design size the tree keeps its default width, which the deepest captions
// outgrow, and the header is narrower than their way down: the node chosen comes into sight,
// each node says its caption as tooltip, and the header keeps the end of the way, where the
// page's own name is, with the whole of it as tooltip.
TEST_F(TTreeFormTest, TheDeepestNodesAndTheirWayCanBeReadAtTheDesignSize) {
  TfrmTreeForm* tree = MakeTree();
  QTreeWidgetItem* root = AddProjectNodes(tree, "Demo");
  tree->resize(790, 500);
  tree->show();
  Pump();
  QTreeWidget* view = tree->NavigateTree;
  for (const bool mouse : {true, false}) {
    // The view takes no click while it animates a branch open, as it takes none of the
    // installer's: the clicks go to branches that stand open, the keys open them.
    if (mouse) {
      view->expandAll();
    } else {
      view->collapseAll();
    }
    for (const char* caption : {"Add User", "Remove User", "Change Password", "Query Users"}) {
      SCOPED_TRACE(mouse ? "clicked" : "chosen by keys");
      const std::vector<std::string> way{"Demo",  "Messages", "Main Menu", "Change Configuration",
                                         "Users", caption};
      QTreeWidgetItem* node = FindNode(root, way);
      ASSERT_NE(node, nullptr) << caption;
      if (mouse) {
        view->setCurrentItem(root);
        view->scrollToItem(node);
        const QRect shown = view->visualItemRect(node);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          QPoint(std::max(shown.left(), 0) + 4, shown.center().y()));
        ASSERT_EQ(view->currentItem(), node);
        // A moment after a click (once it cannot be a double click) the view scrolls the
        // clicked node into sight as it sees fit.
        view->scrollTo(view->currentIndex());
      } else {
        view->setCurrentItem(node);
      }
      Pump();
      EXPECT_EQ(node->toolTip(0), caption);
      const QModelIndex index = view->indexFromItem(node);
      const QRect shown = view->visualRect(index);
      EXPECT_GE(shown.left(), 0) << caption;
      EXPECT_LE(shown.left() + view->sizeHintForIndex(index).width(), view->viewport()->width())
          << caption;

      const QString breadcrumb =
          QString::fromStdString(way[0] + " > " + way[1] + " > " + way[2] + " > " + way[3] + " > " +
                                 way[4] + " > " + caption);
      const QLabel* label = tree->HeaderPanel->Label;
      EXPECT_EQ(tree->HeaderPanel->Caption(), breadcrumb);
      EXPECT_LE(label->geometry().right(), tree->HeaderPanel->contentsRect().right()) << caption;
      EXPECT_TRUE(label->text().endsWith(caption)) << label->text().toStdString();
      EXPECT_EQ(label->toolTip(), label->text() == breadcrumb ? QString() : breadcrumb);
    }
  }
}

TEST_F(TTreeFormTest, PageThatCannotBeMadeLeavesTheFormUsable) {
  TFailingPageRegistration registration;
  TfrmTreeForm* tree = MakeTree();
  QTreeWidgetItem* node = tree->AddNode(nullptr, "Broken", false, -1, "TFailingTestPage", 0);
  EXPECT_THROW(tree->NavigateTreeChange(node), Exception);
  EXPECT_EQ(tree->GetPage(), nullptr);
  EXPECT_EQ(tree->GetUpdateLockCount(), 0);
  EXPECT_TRUE(tree->updatesEnabled());

  tree->ShowPage("TNoSuchForm");
  EXPECT_EQ(tree->GetPage(), nullptr);
  EXPECT_EQ(tree->GetHelpContext(), 0);
}

TEST_F(TTreeFormTest, TreeGivesWayToANarrowBody) {
  OlvaPreferences().ProjectTreeWidth->Value = 20;
  TfrmTreeForm* tree = MakeTree();
  EXPECT_EQ(OlvaPreferences().ProjectTreeWidth->Value, 100);
  tree->resize(900, 500);
  tree->show();
  Pump();
  EXPECT_EQ(tree->TreePanel->width(), 100);
  EXPECT_EQ(tree->GetUpdateLockCount(), 0);

  // At 650 the body keeps its 590 pixels beside the splitter.
  tree->resize(650, 500);
  Pump();
  EXPECT_EQ(tree->BodyPanel->width(), MinimumBodyWidth);
  EXPECT_EQ(tree->TreePanel->width(), 650 - tree->Splitter->handleWidth() - MinimumBodyWidth);

  tree->resize(500, 500);
  Pump();
  EXPECT_EQ(tree->TreePanel->width(), 50);
  EXPECT_EQ(tree->GetUpdateLockCount(), 0);
  EXPECT_TRUE(tree->updatesEnabled());

  // The narrowing lasts as long as the narrow window: the installer's width is what is kept.
  EXPECT_EQ(OlvaPreferences().ProjectTreeWidth->Value, 100);
  tree->resize(900, 500);
  Pump();
  EXPECT_EQ(tree->TreePanel->width(), 100);
}

// A window that opens at its design size and is maximised only afterwards, as a window
// manager does it, neither narrows nor forgets the width the installer gave the tree.
TEST_F(TTreeFormTest, TheInstallersTreeWidthSurvivesAStartAtTheDesignSize) {
  OlvaPreferences().ProjectTreeWidth->Value = 309;
  TfrmTreeForm* tree = MakeTree();
  tree->resize(790, 500);
  tree->show();
  Pump();
  EXPECT_EQ(tree->TreePanel->width(), 790 - tree->Splitter->handleWidth() - MinimumBodyWidth);
  tree->resize(1280, 900);
  Pump();
  EXPECT_EQ(tree->TreePanel->width(), 309);
  EXPECT_EQ(OlvaPreferences().ProjectTreeWidth->Value, 309);

  // Dragging the splitter is the installer's choice and is kept.
  QList<int> sizes = tree->Splitter->sizes();
  const int total = sizes[0] + sizes[1];
  tree->Splitter->setSizes({250, total - 250});
  emit tree->Splitter->splitterMoved(250, 1);
  EXPECT_EQ(OlvaPreferences().ProjectTreeWidth->Value, 250);
}

// A word plays until the page that plays it goes: choosing another node while it plays puts
// the page away, the wait ends with the playback stopped, and the page is freed once the
// click that played is over. While it plays, the page's own commands are off.
TEST_F(TTreeFormTest, APageFreedWhileItsWordPlaysStopsThePlayback) {
  TdornCustomWord* custom = Unit->CustomWords->AddCustomWord();
  custom->Word->SetAsString("chime");
  custom->AudioData->GetStream() = {128, 140, 120};
  Unit->DoorBellWord->SetObject(custom);
  std::atomic<int> stops = 0;
  SetWaveSinkFactory([&stops] { return std::make_unique<THeldWaveSink>(stops); });
  struct TCase {
    const char* Node;
    std::function<std::vector<QObject*>(TOlvaPage*)> Commands;
    std::function<void(TOlvaPage*)> Play;
  };
  const TCase cases[] = {
      {"Custom Words",
       [](TOlvaPage* page) {
         auto* words = dynamic_cast<TCustomWordsForm*>(page);
         return std::vector<QObject*>{words->aPlay, words->aAdd, words->aSelectWavFile,
                                      words->aDelete};
       },
       [](TOlvaPage* page) { dynamic_cast<TCustomWordsForm*>(page)->btnPlay->click(); }},
      {"Audio",
       [](TOlvaPage* page) {
         auto* audio = dynamic_cast<TAudioEditForm*>(page);
         return std::vector<QObject*>{audio->PlayButton, audio->ClearButton};
       },
       [](TOlvaPage* page) { dynamic_cast<TAudioEditForm*>(page)->PlayButton->click(); }},
  };
  TfrmTreeForm* tree = MakeTree();
  QTreeWidgetItem* root = AddProjectNodes(tree, "Home");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Node);
    stops = 0;
    tree->NavigateTree->setCurrentItem(FindNode(root, {"Home", c.Node}));
    QPointer<TOlvaPage> page = tree->GetPage();
    ASSERT_NE(page, nullptr);
    if (auto* words = dynamic_cast<TCustomWordsForm*>(page.data())) {
      words->CustomWordsLink->GetHandle()->SetItemIndex(0);
      words->UpdateActions();
    }
    const auto enabled = [&c, &page] {
      std::vector<bool> states;
      for (QObject* command : c.Commands(page))
        states.push_back(command->property("enabled").toBool());
      return states;
    };
    const std::vector<bool> before = enabled();
    std::vector<bool> whilePlaying;
    // Runs inside the wait for the end of the word, as the installer's click would.
    QTimer::singleShot(0, tree, [&] {
      whilePlaying = enabled();
      tree->NavigateTree->setCurrentItem(FindNode(root, {"Home", "Project"}));
    });
    c.Play(page);
    ASSERT_FALSE(page.isNull());
    EXPECT_TRUE(page->isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page.isNull());
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(before, std::vector<bool>(before.size(), true));
    EXPECT_EQ(whilePlaying, std::vector<bool>(before.size(), false));
    EXPECT_EQ(tree->GetCurrentCaption(), "Project");
  }
  SetWaveSinkFactory(nullptr);
}
