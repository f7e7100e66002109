#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QPoint>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "TobrinFixtures.h"
#include "support/PostedInput.h"
#include "installation/gui/TBrowserContext.h"
#include "installation/gui/TGatewayWatch.h"
#include "installation/gui/TnmApplication.h"
#include "installation/units/InstallationWindow.h"
#include "keshgui/ModalSeam.h"
#include "keshgui/QtMessagePump.h"
#include "platform/Messages.h"

namespace {

// The browser shown on the screen with a gateway that answers every command late, driven with
// the mouse through its window as the installer drives it.
class ContextMenus : public DemoBrowser {
 protected:
  void SetUp() override {
    DemoBrowser::SetUp();
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    // A node of each kind in sight: the first network's, its first application's and that
    // application's first group's nodes are opened.
    for (TTreeNode* node = Form->TreeView1->topLevelItem(0); node;
         node = node->childCount() > 0 ? node->child(node->parent() ? 0 : 1) : nullptr)
      node->setExpanded(true);
    Server->Fault("delay 50");
  }
  std::vector<TTreeNode*> Nodes() {
    std::vector<TTreeNode*> nodes;
    for (QTreeWidgetItemIterator it(Form->TreeView1); *it; ++it) nodes.push_back(*it);
    return nodes;
  }
  // Right-clicks the node where the window shows it; what happens meanwhile (input that reaches
  // the window while the click is handled) is made ready just before.
  void RightClick(TTreeNode* node, const std::function<void()>& meanwhile = {}) {
    // Where the installer sees it: the tree has laid out and scrolled what the last show changed.
    Form->TreeView1->scrollToItem(node);
    QApplication::processEvents();
    const QPoint at = Form->TreeView1->viewport()->mapTo(
        Form.get(), Form->TreeView1->visualItemRect(node).center());
    if (meanwhile) meanwhile();
    QTest::mouseClick(Form->windowHandle(), Qt::RightButton, {}, at);
  }
  static std::vector<std::string> Items(const QMenu* menu) {
    std::vector<std::string> items;
    for (const QAction* item : menu->actions())
      if (!item->isSeparator() && item->isVisible()) items.push_back(item->text().toStdString());
    return items;
  }
};

// A right-click on a node that is not selected selects and shows it and opens its own menu, on
// the screen, or no menu where the node has no item, whatever the node before offered: no
// popup is left holding the pointer for the click that follows.
TEST_F(ContextMenus, ARightClickOnAnyNodeOpensItsOwnMenuAndNoHiddenMenuTakesTheNextClick) {
  const std::vector<TTreeNode*> nodes = Nodes();
  ASSERT_GT(nodes.size(), 3u);
  QMenu* menu = Form->PopupMenu2;
  bool someWithout = false;
  bool someWith = false;
  for (TTreeNode* node : nodes) {
    SCOPED_TRACE(node->text(0).toStdString());
    TTreeNode* other = node == nodes.front() ? nodes.back() : nodes.front();
    Form->TreeView1->setCurrentItem(other);
    ASSERT_EQ(QApplication::activePopupWidget(), nullptr);

    RightClick(node);
    EXPECT_EQ(Form->TreeView1->currentItem(), node);
    EXPECT_TRUE(node->isSelected());
    EXPECT_EQ(Form->lblPath->text().endsWith(node->text(0) + "'"), true);
    const std::vector<std::string> items = Items(menu);
    if (items.empty()) {
      someWithout = true;
      EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
      continue;
    }
    someWith = true;
    EXPECT_EQ(QApplication::activePopupWidget(), menu);
    ASSERT_NE(menu->windowHandle(), nullptr);
    EXPECT_TRUE(menu->windowHandle()->isVisible());
    EXPECT_EQ(menu->size(), menu->sizeHint());
    // Escape closes it as it was opened.
    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(Items(menu), items);
  }
  EXPECT_TRUE(someWith);
  EXPECT_TRUE(someWithout);
}

// The shown node is shown afresh (a refresh message from another program) while its menu is
// open: the menu closes before its items are replaced, and no popup is left on the pointer.
TEST_F(ContextMenus, AMenuIsClosedBeforeItsItemsAreReplaced) {
  TTreeNode* network = Form->TreeView1->topLevelItem(0);
  RightClick(network);
  ASSERT_EQ(QApplication::activePopupWidget(), Form->PopupMenu2);
  const std::vector<std::string> items = Items(Form->PopupMenu2);
  plat::PostMessage(FindWindow(InstallationWindowClass, InstallationWindowCaption()),
                    WM_REFRESH_INSTALLATION, 0, 0);
  // The refresh runs from the event loop, once no action runs.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Form->PopupMenu2->isVisible(); }));
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_EQ(Items(Form->PopupMenu2), items);
}

// The same with the toolbar's "››" menu, opened with the mouse on a window too narrow for the
// toolbar's items: it closes before the items it shows are replaced.
TEST_F(ContextMenus, TheToolbarsMoreMenuIsClosedBeforeItsItemsAreReplaced) {
  Form->resize(420, Form->height());
  Form->TreeView1->setCurrentItem(Form->TreeView1->topLevelItem(0));
  QApplication::processEvents();
  auto* more = Form->tbContext->findChild<QToolButton*>("qt_toolbar_ext_button");
  ASSERT_NE(more, nullptr);
  ASSERT_TRUE(more->isVisible());
  QMenu* menu = more->menu();
  ASSERT_NE(menu, nullptr);
  // The refresh comes while the menu is open; an item removed under it is noted, and the menu
  // closed, so that the click's loop ends either way.
  struct TRemovals : QObject {
    QMenu* Menu = nullptr;
    bool Shown = false;
    bool UnderTheMenu = false;
    bool Removed = false;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() != QEvent::ActionRemoved) return false;
      Removed = true;
      if (!Menu->isVisible()) return false;
      UnderTheMenu = true;
      QMetaObject::invokeMethod(Menu, &QWidget::close, Qt::QueuedConnection);
      return false;
    }
  } removals;
  removals.Menu = menu;
  const QMetaObject::Connection refresh = QObject::connect(menu, &QMenu::aboutToShow, [&] {
    removals.Shown = true;
    plat::PostMessage(FindWindow(InstallationWindowClass, InstallationWindowCaption()),
                      WM_REFRESH_INSTALLATION, 0, 0);
  });
  Form->tbContext->installEventFilter(&removals);
  QTest::mouseClick(more, Qt::LeftButton);
  QObject::disconnect(refresh);
  Form->tbContext->removeEventFilter(&removals);
  EXPECT_TRUE(removals.Shown);
  EXPECT_TRUE(removals.Removed);
  EXPECT_FALSE(removals.UnderTheMenu);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// A click that reaches the window while the right-clicked node's show waits on the gateway
// (on another node, on the heading's Edit button) starts nothing inside the show: the node is
// the one shown and selected, and its own menu is the one open.
TEST_F(ContextMenus, AClickWhileTheShowWaitsOnTheGatewayStartsNothing) {
  const std::vector<TTreeNode*> nodes = Nodes();
  TTreeNode* network = nodes.front();
  TTreeNode* other = nodes.back();
  int asked = 0;
  SetModalAnswerer([&](QDialog&) { ++asked; });
  struct TTarget {
    const char* Name;
    std::function<std::pair<QWidget*, QPoint>()> Where;
  };
  const TTarget targets[] = {
      {"another node",
       [&] {
         return std::pair<QWidget*, QPoint>(Form->TreeView1->viewport(),
                                            Form->TreeView1->visualItemRect(other).center());
       }},
      {"the Edit button",
       [&] { return std::pair<QWidget*, QPoint>(Form->btnEdit, Form->btnEdit->rect().center()); }},
  };
  for (const TTarget& target : targets) {
    SCOPED_TRACE(target.Name);
    Form->TreeView1->setCurrentItem(other);
    std::vector<QTreeWidgetItem*> shown;
    const QMetaObject::Connection watch =
        QObject::connect(Form->TreeView1, &QTreeWidget::currentItemChanged,
                         [&](QTreeWidgetItem* node) { shown.push_back(node); });
    uint64_t offset = 0;
    Server->ReceivedLines(offset);
    RightClick(network, [&] {
      const auto [widget, at] = target.Where();
      PostClick(widget, at);
    });
    QObject::disconnect(watch);
    ASSERT_FALSE(Server->ReceivedLines(offset).empty());  // the show waited on the gateway
    EXPECT_EQ(shown, std::vector<QTreeWidgetItem*>{network});
    EXPECT_TRUE(network->isSelected());
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(Shown.empty());
    EXPECT_EQ(QApplication::activePopupWidget(), Form->PopupMenu2);
    if (QWidget* open = QApplication::activePopupWidget()) QTest::keyClick(open, Qt::Key_Escape);
  }
  SetModalAnswerer(nullptr);
}

// While the gateway is known lost, Qt makes another node current inside a wait (the node's
// show waits for the gateway): the right-click on the node the tree highlights opens no menu
// of the node shown before, and whatever it opens, its delete taken once the gateway answers
// again runs on no other node than the clicked one.
TEST_F(ContextMenus, ARightClickOnANodeQtMadeCurrentWhileTheGatewayIsLostActsOnNoOtherNode) {
  std::vector<std::string> boxes;
  SetModalAnswerer([&](QDialog& dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) boxes.push_back(box->text().toStdString());
  });
  Form->WatchGateway(Ws->Communicator);
  TTreeNode* application = nullptr;
  for (TTreeNode* node : Nodes())
    if (!application && dynamic_cast<TnmApplication*>(NodeManagerOf(node))) application = node;
  ASSERT_NE(application, nullptr);
  Form->TreeView1->setCurrentItem(application);
  const std::vector<std::string> applicationItems = Items(Form->PopupMenu2);
  ASSERT_NE(FindMenuItem(Form->PopupMenu2, "Delete Application"), nullptr);
  TTreeNode* units = Form->TreeView1->topLevelItem(0)->child(0);

  Server->Sim().Stop();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        plat::ProcessMessages();
        return !boxes.empty();
      },
      20000));
  bool moved = false;
  QMetaObject::invokeMethod(
      Form->TreeView1,
      [&] {
        Form->TreeView1->setCurrentItem(units);
        moved = true;
      },
      Qt::QueuedConnection);
  plat::ProcessMessagesWhileWaiting();
  ASSERT_TRUE(moved);
  // What the wait put off has come due.
  bool due = false;
  AfterWork(Form.get(), [&] { due = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return due; }));
  ASSERT_EQ(Form->TreeView1->currentItem(), units);

  Server->Restart();
  // Until the gateway is found the node is shown without its content, menu items included: the
  // right-click opens nothing, and nothing of the application's.
  RightClick(units);
  auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  EXPECT_EQ(open, nullptr) << ::testing::PrintToString(Items(open));
  if (open) QTest::keyClick(open, Qt::Key_Escape);
  // The gateway is found by the installer's next action; the node he sees is then shown with
  // its content, and his right-click opens its own menu.
  BeforeGatewayAction();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Form->Watch()->IsLost(); }));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return FindMenuItem(Form->PopupMenu2, "Get Serials") != nullptr;
  })) << ::testing::PrintToString(Items(Form->PopupMenu2));
  RightClick(units);
  open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_EQ(open, Form->PopupMenu2);
  EXPECT_NE(Items(open), applicationItems);
  EXPECT_EQ(FindMenuItem(open, "Delete Application"), nullptr);
  QTest::keyClick(open, Qt::Key_Escape);
  EXPECT_TRUE(Shown.empty()) << ::testing::PrintToString(Shown);
  EXPECT_EQ(boxes, std::vector<std::string>{GatewayLostText("localhost")});
  SetModalAnswerer(nullptr);
}

}  // namespace
