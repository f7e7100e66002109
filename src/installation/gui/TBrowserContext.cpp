#include "installation/gui/TBrowserContext.h"

#include <QAction>
#include <QDialog>
#include <QHeaderView>
#include <QLayout>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBrowser>
#include <QToolBar>
#include <QTreeWidget>

#include "installation/gui/CurrentApplicationManager.h"
#include "installation/gui/Kel_TImageFactory.h"
#include "installation/gui/TGatewayWatch.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Files.h"
#include "kel_common/Kel_Strings.h"
#include "keshxml/Kel_TKeshObject.h"
#include "platform/Environment.h"
#include "qaldo/TQaldoLook.h"
#include "shell/Kel_TApplicationManager.h"
#include "shell/Kel_TDialogDirector.h"
#include "shell/Kel_TKelToolbox.h"
#include "vantex/Kel_TGuiController.h"
#include "installation/gui/TListOrder.h"
#include "keshgui/ContextMenu.h"
#include "keshgui/ModalSeam.h"
#include "keshgui/QtMessagePump.h"
#include "keshgui/ReportingApplication.h"

namespace {

constexpr int NodeManagerRole = Qt::UserRole;
constexpr int ImageIndexRole = Qt::UserRole + 1;
constexpr const char* ImageIndexProperty = "imageIndex";
constexpr const char* ToolbarTagProperty = "tag";

QIcon BrowserIcon(int32_t imageIndex) {
  if (imageIndex < 0 || !ImageFactory()) return {};
  TImageList* list = ImageFactory()->ImageList("BrowserIcons");
  const QImage image = list ? list->At(imageIndex) : QImage();
  return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

// A click's failure is reported as the program reports failures: it must not cross Qt's
// event loop.
void RunItemHandler(QAction* item) {
  const QVariant data = item->data();
  if (!data.canConvert<TItemHandler>()) return;
  const TItemHandler handler = data.value<TItemHandler>();
  if (handler.Run) RunGatewayAction(handler.Run);
}

void SetItemHandler(QAction* item, std::function<void()> handler) {
  item->setData(QVariant::fromValue(TItemHandler{std::move(handler)}));
}

bool ContainsText(const QString& caption, const char* text) {
  return caption.contains(QLatin1String(text));
}

// Copies a popup item into the toolbar; with copyEnabled its enabled state too.
void CopyToToolbar(TBrowserContext* browser, QAction* source, bool copyEnabled) {
  auto* item = new QAction(source->text(), browser->Toolbar);
  item->setData(source->data());
  item->setProperty(ImageIndexProperty, source->property(ImageIndexProperty));
  item->setIcon(source->icon());
  item->setToolTip(source->toolTip());
  item->setStatusTip(source->statusTip());
  if (copyEnabled) item->setEnabled(source->isEnabled());
  item->setProperty(ToolbarTagProperty, 0);
  ConnectItem(item);
  browser->Toolbar->addAction(item);
}

bool IsSeparatorCaption(const QString& caption) { return caption == "-"; }

// Frees the node manager of a node or row, which stays.
void FreeItemManager(QTreeWidgetItem* item) {
  TNodeManager* manager = NodeManagerOf(item);
  if (!manager) return;
  SetNodeManagerOf(item, nullptr);
  if (manager->TreeNode == item) manager->TreeNode = nullptr;
  if (manager->ListItem == item) manager->ListItem = nullptr;
  FreeNodeManager(manager);
}

// Whether the node is the branch's top or lies below it.
bool InBranch(const TTreeNode* node, const TTreeNode* top) {
  for (; node; node = node->parent())
    if (node == top) return true;
  return false;
}

void FreeBranch(TTreeNode* node) {
  while (node->childCount() > 0) FreeBranch(node->takeChild(0));
  FreeItemManager(node);
  delete node;
}

void RemoveNodeOnly(TBrowserContext* browser, TTreeNode* node) {
  // The window lets go of the branch before the tree hears of it, and the branch leaves the
  // tree whole before anything of it is freed: the tree moves its current node past the whole
  // branch at once, and the step that shows that node, which may run right there, never shows
  // one of the branch's nodes on its way out (a child going first made its parent current).
  // The tree gives a branch whose top was current the node beside it; one current below the
  // top it would leave with no current node, and the window with nothing shown. The top stands
  // for it, unheard: its own step would show a node on its way out.
  QTreeWidget* tree = node->treeWidget();
  if (tree && tree->currentItem() != node && InBranch(tree->currentItem(), node)) {
    const QSignalBlocker unheard(tree);
    tree->setCurrentItem(node);
  }
  if (InBranch(browser->LastNode, node)) browser->LastNode = nullptr;
  if (InBranch(browser->ShowNext, node)) browser->ShowNext = nullptr;
  if (TTreeNode* parent = node->parent())
    parent->removeChild(node);
  else if (tree)
    tree->takeTopLevelItem(tree->indexOfTopLevelItem(node));
  FreeBranch(node);
}

}  // namespace

void ConnectItem(QAction* item) {
  QObject::connect(item, &QAction::triggered, item, Reporting([item] { RunItemHandler(item); }));
}

TBrowserContext::TBrowserContext() = default;

TBrowserContext::~TBrowserContext() = default;

void TBrowserContext::RetireSubscriber(TObject* subscriber) {
  for (auto& retired : RetiredSubscribers) BurySubscriber(std::move(retired));
  RetiredSubscribers.clear();
  RetiredSubscribers.emplace_back(subscriber);
}

TNodeManager* NodeManagerOf(const QTreeWidgetItem* item) {
  if (!item) return nullptr;
  return static_cast<TNodeManager*>(item->data(0, NodeManagerRole).value<void*>());
}

void SetNodeManagerOf(QTreeWidgetItem* item, TNodeManager* manager) {
  item->setData(0, NodeManagerRole, QVariant::fromValue(static_cast<void*>(manager)));
}

void SetTreeNodeImage(TTreeNode* node, int32_t imageIndex) {
  if (!node) return;
  node->setData(0, ImageIndexRole, imageIndex);
  TImageList* list = ImageFactory() ? ImageFactory()->ImageList("TreeNodes") : nullptr;
  const QImage image = list ? list->At(imageIndex) : QImage();
  node->setIcon(0, image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
}

int32_t TreeNodeImage(const TTreeNode* node) {
  const QVariant value = node ? node->data(0, ImageIndexRole) : QVariant();
  return value.isValid() ? value.toInt() : -1;
}

// --- Popup menus

QAction* AddPopupMenuItem(QMenu* menu, const std::string& caption, bool enabled,
                          const std::string& shortcut, const std::string& hint, int32_t imageIndex,
                          std::function<void()> handler, TNodeManager* manager) {
  if (!menu || caption.empty()) return nullptr;
  // A separator is drawn with its text as a heading by some styles: the hyphen only marks it.
  const bool separator = IsSeparatorCaption(QString::fromStdString(caption));
  auto* item = new QAction(separator ? QString() : QString::fromStdString(caption), menu);
  item->setSeparator(separator);
  item->setEnabled(enabled);
  if (!shortcut.empty()) item->setShortcut(QKeySequence(QString::fromStdString(shortcut)));
  item->setToolTip(QString::fromStdString(hint));
  item->setStatusTip(QString::fromStdString(hint));
  item->setProperty(ImageIndexProperty, imageIndex);
  item->setIcon(BrowserIcon(imageIndex));
  if (handler)
    SetItemHandler(item, manager ? manager->Bind(std::move(handler)) : std::move(handler));
  ConnectItem(item);
  menu->addAction(item);
  return item;
}

void ClearPopupMenu(QMenu* menu) {
  if (!menu) return;
  CheckRebuild("A popup menu");
  CloseOpenMenu(menu);
  const QList<QAction*> items = menu->actions();
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    menu->removeAction(*it);
    // The item may be the one whose click is running.
    (*it)->deleteLater();
  }
}

std::string EscapeMenuCaption(const std::string& text) {
  std::string result = text;
  size_t i = 0;
  while (i < result.size()) {
    if (result[i] == '&' && (i + 1 >= result.size() || result[i + 1] != '&')) {
      result.insert(i, 1, '&');
      i += 2;
    } else {
      ++i;
    }
  }
  return result;
}

std::string StripHotkey(const std::string& caption) {
  std::string result;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') result += caption[++i];
      continue;
    }
    result += caption[i];
  }
  return result;
}

QAction* FindMenuItem(QMenu* menu, const std::string& caption) {
  if (!menu) return nullptr;
  const std::string wanted = StripHotkey(caption);
  for (QAction* item : menu->actions())
    if (StripHotkey(item->text().toStdString()) == wanted) return item;
  return nullptr;
}

int32_t ImageIndexOf(const QAction* item) {
  const QVariant value = item ? item->property(ImageIndexProperty) : QVariant();
  return value.isValid() ? value.toInt() : -1;
}

// --- Nodes and rows

TTreeNode* BrowserAddTreeNode(TBrowserContext* browser, TTreeNode* parent, TKeshElement* object,
                              TNodeManager* manager, TIconRecord* iconRecord, bool asFirstChild) {
  if (!browser || browser->Clearing || !browser->TreeView) {
    if (manager) FreeNodeManager(manager);
    FreeObject(iconRecord);
    return nullptr;
  }
  auto* node = new QTreeWidgetItem();
  if (parent) {
    if (asFirstChild)
      parent->insertChild(0, node);
    else
      parent->addChild(node);
  } else if (asFirstChild) {
    browser->TreeView->insertTopLevelItem(0, node);
  } else {
    browser->TreeView->addTopLevelItem(node);
  }
  node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  SetNodeManagerOf(node, manager);
  if (manager) {
    manager->TreeNode = node;
    manager->AssignObject(object);
    manager->Browser = browser;
    manager->IconRecord = iconRecord;
    TLook look("a node's caption");
    manager->UpdateTreeNode();
  } else {
    FreeObject(iconRecord);
  }
  if (!browser->SuppressAutoExpand && parent && !parent->isExpanded()) parent->setExpanded(true);
  return node;
}

TListItem* BrowserAddListItem(TBrowserContext* browser, TKeshElement* object,
                              TNodeManager* manager) {
  if (!browser || !browser->ListView) {
    if (manager) FreeNodeManager(manager);
    return nullptr;
  }
  auto* row = new TListRow(browser->ListView);
  SetNodeManagerOf(row, manager);
  if (manager) {
    manager->ListItem = row;
    manager->AssignObject(object);
    manager->Browser = browser;
    TLook look("a row of the list");
    manager->UpdateListItem();
  }
  return row;
}

void BrowserRemoveNode(TBrowserContext* browser, TTreeNode* node) {
  if (!browser || !node) return;
  RemoveNodeOnly(browser, node);
  if (browser->TreeView && browser->TreeView->topLevelItemCount() == 0) {
    if (browser->OnTreeEmptied) browser->OnTreeEmptied(browser);
    BrowserClearList(browser);
  }
}

void BrowserRemoveListItem(TBrowserContext* browser, TListItem* item) {
  if (!item) return;
  FreeItemManager(item);
  delete item;
}

void BrowserClearChildNodes(TBrowserContext* browser, TTreeNode* node) {
  if (!node) return;
  while (node->childCount() > 0) BrowserRemoveNode(browser, node->child(0));
}

void BrowserRebuildChildren(TBrowserContext* browser, TTreeNode* node, bool& known) {
  known = false;
  if (!node) return;
  while (node->childCount() > 0) RemoveNodeOnly(browser, node->child(0));
  TLook look("a node expanded");
  if (TNodeManager* manager = NodeManagerOf(node)) manager->AddChildNodes(known);
  if (!(known && node->childCount() == 0))
    node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
}

void BrowserRefreshNode(TBrowserContext* browser, TTreeNode* node) {
  TLook look("a node refreshed");
  if (TNodeManager* manager = NodeManagerOf(node)) manager->Refresh();
}

void BrowserClearList(TBrowserContext* browser) {
  if (!browser) return;
  CheckRebuild("The browser's list");
  if (browser->ListView) {
    for (int i = browser->ListView->topLevelItemCount() - 1; i >= 0; --i)
      FreeItemManager(browser->ListView->topLevelItem(i));
    browser->ListView->clear();
  }
  ClearPopupMenu(browser->ListPopupMenu);
  browser->ListViewActive = false;
}

void BrowserClearColumns(TBrowserContext* browser) {
  if (!browser || !browser->ListView) return;
  browser->ListView->setColumnCount(0);
  browser->ListView->setHeaderLabels({});
}

void BrowserBuildColumns(TBrowserContext* browser, const std::vector<TColumnSpec>& columns) {
  if (!browser || !browser->ListView) return;
  QTreeWidget* list = browser->ListView;
  list->setUpdatesEnabled(false);
  list->setColumnCount(static_cast<int>(columns.size()));
  auto* header = new QTreeWidgetItem();
  for (size_t i = 0; i < columns.size(); ++i) {
    const std::string& caption = columns[i].Caption;
    const bool right = !caption.empty() && caption.front() == '&';
    header->setText(static_cast<int>(i),
                    QString::fromStdString(right ? caption.substr(1) : caption));
    header->setTextAlignment(static_cast<int>(i), right ? (Qt::AlignRight | Qt::AlignVCenter)
                                                        : (Qt::AlignLeft | Qt::AlignVCenter));
  }
  list->setHeaderItem(header);
  list->setUpdatesEnabled(true);
}

namespace {

std::function<void()> BoundAction(TNodeManager* m, void (TNodeManager::*action)()) {
  return m->Bind([m, action] { (m->*action)(); });
}

void SetAddAndDeleteItems(TBrowserContext* browser, TNodeManager* m, bool enable) {
  BrowserSetToolbarItem(browser, browser->AddItem, m->AddEnabled && enable, m->AddCaption,
                        BoundAction(m, &TNodeManager::Add));
  BrowserSetToolbarItem(browser, browser->DeleteItem, m->DeleteEnabled && enable, m->DeleteCaption,
                        BoundAction(m, &TNodeManager::Delete));
}

// The shown node's heading, path and row count, and the node the last shown.
void ShowNodeFrame(TBrowserContext* browser, TTreeNode* node, const std::string& caption,
                   bool withContent) {
  BrowserSetCaption(browser, caption);
  if (browser->LastNode && browser->LastNode != node)
    if (TNodeManager* last = NodeManagerOf(browser->LastNode)) last->Deselected(browser->LastNode);
  browser->LastNode = node;
  browser->LastNodeWithoutContent = !withContent;
  BrowserShowPath(browser, node);
  BrowserShowObjectCount(browser);
}

// Clears the list and fills it with the node's rows, columns, menus, heading, path and count;
// without its content, the node's heading, path and the empty list alone.
void ShowNodeOnce(TBrowserContext* browser, TTreeNode* node, bool withContent) {
  TLook look("a node shown");
  QTreeWidget* tree = browser->TreeView;
  const bool hadFocus = tree->hasFocus();
  QWidget* container = tree->parentWidget();
  if (container) container->setEnabled(false);
  if (browser->ListView) {
    browser->ListView->setUpdatesEnabled(false);
    browser->Clearing = true;
  }
  TApplicationManager* manager = CurrentApplicationManager();
  if (manager) manager->BeginWait();
  struct TEnd {
    TBrowserContext* Browser;
    QWidget* Container;
    TApplicationManager* Manager;
    bool HadFocus;
    ~TEnd() {
      if (Browser->ListView) Browser->ListView->setUpdatesEnabled(true);
      Browser->Clearing = false;
      if (Manager) Manager->EndWait();
      if (Container) Container->setEnabled(true);
      if (HadFocus) Browser->TreeView->setFocus();
    }
  } end{browser, container, manager, hadFocus};

  ClearPopupMenu(browser->TreePopupMenu);
  if (browser->ListView) browser->ListView->sortByColumn(0, Qt::AscendingOrder);
  BrowserClearList(browser);
  BrowserClearColumns(browser);
  if (tree->topLevelItemCount() == 0) return;
  if (!withContent) {
    // Nothing of the node shown before stays beside it: its items, and its panels with its list.
    if (TNodeManager* last = NodeManagerOf(browser->LastNode))
      BrowserUpdateActions(browser, last, false);
    for (QWidget* panel : {browser->SecondPanel, browser->DirectorPanel, browser->HtmlPanel})
      if (panel) panel->hide();
    if (browser->ListView) browser->ListView->show();
    const TNodeManager* nodeManager = NodeManagerOf(node);
    const std::string caption = nodeManager ? nodeManager->Caption : std::string();
    ShowNodeFrame(browser, node, !caption.empty() || !node ? caption : node->text(0).toStdString(),
                  false);
    return;
  }
  if (TNodeManager* nodeManager = NodeManagerOf(node)) {
    if (TNodeManager* last = NodeManagerOf(browser->LastNode))
      BrowserUpdateActions(browser, last, false);
    if (browser->ListView) {
      BrowserBuildColumns(browser, nodeManager->Columns);
      const int count = browser->ListView->columnCount();
      if (count > browser->SortColumn)
        browser->ListView->sortByColumn(browser->SortColumn, Qt::AscendingOrder);
      else if (count > 0)
        browser->ListView->sortByColumn(count - 1, Qt::AscendingOrder);
    }
    if (container) container->setUpdatesEnabled(false);
    struct TRedraw {
      QWidget* Container;
      ~TRedraw() {
        if (Container) {
          Container->setUpdatesEnabled(true);
          Container->update();
        }
      }
    } redraw{container};
    try {
      nodeManager->ShowContent();
    } catch (...) {
      // What the node could not show (the gateway gone) stays unshown, but the view is the
      // node's whole: its heading, its path and the count of the rows it did show, never the
      // node's before.
      const std::string caption = nodeManager->Caption;
      ShowNodeFrame(browser, node, caption.empty() ? node->text(0).toStdString() : caption, true);
      throw;
    }
    // The rows came after the sort, in their node's order: the arrow stays only where it
    // tells that order.
    if (browser->ListView && !RowsFollowSortIndicator(browser->ListView))
      browser->ListView->header()->setSortIndicator(-1, Qt::AscendingOrder);
    BrowserUpdateActions(browser, nodeManager, true);
    nodeManager->BuildPopupMenu(browser->TreePopupMenu);
    BrowserBuildToolbarFromMenu(browser, false);
    // The mirror switches Add and Delete off, as it must for a list's rows; until a row takes
    // the toolbar over they are the shown node's own.
    SetAddAndDeleteItems(browser, nodeManager, true);
    // The node's own item states reach the items the toolbar copied from its menu, on every road
    // that shows it.
    nodeManager->UpdateSelectionState();
    ShowNodeFrame(browser, node, nodeManager->Caption, true);
    return;
  }
  BrowserShowPath(browser, node);
  BrowserShowObjectCount(browser);
}

void ShowNode(TBrowserContext* browser, TTreeNode* node, bool withContent) {
  if (!browser || !browser->TreeView) return;
  if (browser->Showing) {
    // A node's rows are read over the gateway, whose calls let timers and posted messages run:
    // a show they ask for (the fresh one after the gateway is found again, a refresh) would
    // clear the list and fill it with its own rows in the middle of this one, which then adds
    // the clicked node's rows to them. It comes after this show instead; asked for the node
    // shown until now (a refresh of what is shown), it means the node being shown now.
    browser->ShowNext = node == browser->LastNode ? nullptr : node;
    browser->ShowAgain = true;
    return;
  }
  struct TShowing {
    TBrowserContext* Browser;
    explicit TShowing(TBrowserContext* browser) : Browser(browser) {
      Browser->Showing = true;
      Browser->ShowAgain = false;
      Browser->ShowNext = nullptr;
    }
    ~TShowing() { Browser->Showing = false; }
  };
  {
    TShowing showing(browser);
    try {
      ShowNodeOnce(browser, node, withContent);
    } catch (...) {
      // The failure is told; what was asked for meanwhile would meet it again.
      browser->ShowAgain = false;
      browser->ShowNext = nullptr;
      throw;
    }
  }
  if (browser->OnNodeShown) browser->OnNodeShown(browser);
  if (!browser->ShowAgain) return;
  TTreeNode* next = browser->ShowNext ? browser->ShowNext : browser->LastNode;
  browser->ShowAgain = false;
  browser->ShowNext = nullptr;
  if (next) BrowserShowNode(browser, next);
}

}  // namespace

void BrowserShowNode(TBrowserContext* browser, TTreeNode* node) { ShowNode(browser, node, true); }

void BrowserShowNodeWithoutContent(TBrowserContext* browser, TTreeNode* node) {
  ShowNode(browser, node, false);
}

void BrowserShowPath(TBrowserContext* browser, TTreeNode* node) {
  if (!browser || !browser->PathLabel || !node) return;
  // A label shows an ampersand as it stands (only a label with a buddy takes it for a
  // mnemonic): doubled, a name "A&B" would read "A&&B".
  std::string path = node->text(0).toStdString();
  for (TTreeNode* ancestor = node->parent(); ancestor; ancestor = ancestor->parent())
    path = ancestor->text(0).toStdString() + "\\" + path;
  browser->PathLabel->setText(QString::fromStdString(" Contents of '" + path + "'"));
}

void BrowserShowObjectCount(TBrowserContext* browser) {
  if (!browser || !browser->StatusPanel) return;
  browser->StatusPanel->clear();
  if (browser->ListView)
    browser->StatusPanel->setText(QString::number(browser->ListView->topLevelItemCount()) +
                                  " object(s)");
}

void BrowserSetCaption(TBrowserContext* browser, const std::string& text) {
  if (browser && browser->CaptionLabel)
    browser->CaptionLabel->setText(QString::fromStdString(text));
}

void BrowserSetSortColumn(TBrowserContext* browser, int32_t column) {
  browser->SortColumn = column;
  if (browser->ListView) browser->ListView->sortByColumn(column, Qt::AscendingOrder);
}

TListItem* BrowserListItemOf(TBrowserContext* browser, TKeshElement* object) {
  if (!browser || !browser->ListView) return nullptr;
  for (int i = 0; i < browser->ListView->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = browser->ListView->topLevelItem(i);
    TNodeManager* manager = NodeManagerOf(row);
    if (manager && manager->Object == object) return row;
  }
  return nullptr;
}

TTreeNode* BrowserChildNodeOf(TBrowserContext* browser, TTreeNode* parent, TKeshElement* object) {
  if (!browser || !browser->TreeView || !object) return nullptr;
  const int count = parent ? parent->childCount() : browser->TreeView->topLevelItemCount();
  for (int i = 0; i < count; ++i) {
    TTreeNode* node = parent ? parent->child(i) : browser->TreeView->topLevelItem(i);
    TNodeManager* manager = NodeManagerOf(node);
    if (manager && manager->Object == object) return node;
  }
  return nullptr;
}

TNodeManager* BrowserSelectListItemByObject(TBrowserContext* browser, TKeshElement* object) {
  TListItem* row = BrowserListItemOf(browser, object);
  if (!row) return nullptr;
  browser->ListView->setCurrentItem(row);
  return NodeManagerOf(row);
}

void BrowserExecuteDefaultAction(TBrowserContext* browser, TNodeManager* manager) {
  if (!manager || !manager->EditEnabled) return;
  if (manager->OpensModeless) {
    manager->OpenEditor();
    return;
  }
  TClass directorClass = manager->DirectorClass();
  if (!directorClass) {
    manager->Edit();
    return;
  }
  auto* director = dynamic_cast<TddFoundationObject*>(directorClass->Create());
  if (!director) return;
  director->DisplayMode = dmModal;
  director->EditedObject = dynamic_cast<TFoundationObject*>(manager->Object);
  manager->PrepareDirector(director);
  try {
    director->Execute();
  } catch (const EDirectorFailed&) {
  } catch (...) {
    FreeObject(director);
    throw;
  }
  FreeObject(director);
  TGuiControllerLock lock;
  TLook look("a row of the list");
  manager->UpdateListItem();
}

void BrowserOpenEditor(TBrowserContext* browser, TNodeManager* manager) {
  if (!manager) return;
  TClass directorClass = manager->DirectorClass();
  // Without a dialog the node's own Edit says why, as on the modal road: doing nothing would
  // leave the installer clicking at an Edit that answers nothing.
  if (!directorClass) {
    manager->Edit();
    return;
  }
  BrowserDisableHost(browser);
  struct TEnable {
    TBrowserContext* Browser;
    ~TEnable() { BrowserEnableHost(Browser); }
  } enable{browser};
  TApplicationManager* application = CurrentApplicationManager();
  auto* object = dynamic_cast<TFoundationObject*>(manager->Object);
  if (!application || !object) return;
  if (application->IsObjectEdited(object)) {
    application->BringDirectorToFront(object);
    return;
  }
  try {
    application->OpenDirector(object, directorClass);
  } catch (const EDirectorFailed&) {}
}

void BrowserDisableHost(TBrowserContext* browser) {
  if (!browser || !browser->HostForm) return;
  if (KelToolbox()) KelToolbox()->VCLFunctions->DisableChildControls(browser->HostForm);
}

void BrowserEnableHost(TBrowserContext* browser) {
  if (!browser || !browser->HostForm) return;
  if (KelToolbox()) KelToolbox()->VCLFunctions->EnableChildControls(browser->HostForm);
}

void EmbedDirector(TDialogDirector* director, QWidget* panel) {
  // Built without being shown, then placed in the panel.
  director->DisplayMode = dmEmbedded;
  director->Execute();
  QDialog* form = director->Form;
  if (!form || !panel) return;
  form->setParent(panel, Qt::Widget);
  if (panel->layout()) panel->layout()->addWidget(form);
  form->show();
}

void BrowserShowPhysicalUnitsDisplay(TBrowserContext* browser, TDialogDirector* director) {
  if (!browser || !director) return;
  EmbedDirector(director, browser->SecondPanel);
}

void BrowserShowPanels(TBrowserContext* browser, bool visible) {
  if (browser->ListView) browser->ListView->setVisible(visible);
  if (browser->Toolbar) browser->Toolbar->setVisible(visible);
  if (browser->CaptionLabel && browser->CaptionLabel->parentWidget())
    browser->CaptionLabel->parentWidget()->setVisible(visible);
}

void BrowserSetListViewActive(TBrowserContext* browser, bool active) {
  browser->ListViewActive = active;
  if (active || !browser->TreeView) return;
  if (TNodeManager* manager = NodeManagerOf(browser->TreeView->currentItem())) {
    manager->BuildPopupMenu(browser->TreePopupMenu);
    BrowserBuildToolbarFromMenu(browser, false);
    BrowserSetToolbarItems(browser, manager, true);
  }
}

// --- Toolbar

void BrowserSetToolbarItem(TBrowserContext* browser, QAction* item, bool enabled,
                           const std::string& caption, std::function<void()> handler) {
  if (!item) return;
  if (item->isEnabled() != enabled) item->setEnabled(enabled);
  if (enabled) {
    SetItemHandler(item, std::move(handler));
    item->setText(QString::fromStdString(caption));
    item->setToolTip(QString::fromStdString(caption));
    item->setStatusTip(QString::fromStdString(caption));
    return;
  }
  SetItemHandler(item, nullptr);
  item->setToolTip({});
  item->setStatusTip({});
  if (item == browser->AddItem)
    item->setText("Add");
  else if (item == browser->DeleteItem)
    item->setText("Delete");
  else if (item == browser->PrintItem)
    item->setText("Print");
}

void BrowserSetToolbarItems(TBrowserContext* browser, TNodeManager* m, bool enable) {
  SetAddAndDeleteItems(browser, m, enable);
  BrowserSetToolbarItem(browser, browser->PrintItem, m->PrintEnabled && enable, m->PrintCaption,
                        BoundAction(m, &TNodeManager::Print));
  BrowserSetToolbarItem(browser, browser->EditItem, m->EditEnabled && enable, m->EditCaption,
                        BoundAction(m, &TNodeManager::Edit));
  BrowserSetToolbarItem(browser, browser->RefreshItem, m->TreeNode != nullptr, "Refresh",
                        BoundAction(m, &TNodeManager::Refresh));
  const bool atTop = browser->TreeView && browser->TreeView->currentItem() &&
                     browser->TreeView->currentItem() == browser->TreeView->topLevelItem(0);
  BrowserSetToolbarItem(browser, browser->UpOneLevelItem, !atTop, "Up One Level",
                        [browser] { BrowserUpOneLevel(browser); });
  if (browser->AddItem) browser->AddItem->setVisible(m->AddShown);
  if (browser->PrintItem) browser->PrintItem->setVisible(m->PrintShown);
  if (browser->DeleteItem) browser->DeleteItem->setVisible(m->DeleteShown);
  BrowserBuildToolbarFromMenu(browser, true);
}

void BrowserUpdateActions(TBrowserContext* browser, TNodeManager* manager, bool enable) {
  if (!manager) return;
  try {
    BrowserSetToolbarItems(browser, manager, enable);
  } catch (...) {}
}

void BrowserClearToolbarItems(TBrowserContext* browser, bool keepDelete) {
  if (!browser->Toolbar) return;
  CheckRebuild("The toolbar");
  const QList<QAction*> items = browser->Toolbar->actions();
  // The items that do not fit stand in the toolbar's "››" menu: open, it closes before they go,
  // as a context menu does, rather than lose its items under the pointer.
  for (QAction* item : items)
    for (QObject* shown : item->associatedObjects())
      if (auto* menu = qobject_cast<QMenu*>(shown)) CloseOpenMenu(menu);
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if ((*it)->property(ToolbarTagProperty).toInt() == FixedToolbarTag) continue;
    browser->Toolbar->removeAction(*it);
    (*it)->deleteLater();
  }
  if (browser->AddItem) browser->AddItem->setEnabled(false);
  if (!keepDelete && browser->DeleteItem) browser->DeleteItem->setEnabled(false);
  // The hint of an item removed under the mouse would stay over the object count: the item
  // that would take it away on the mouse's leaving is gone.
  if (browser->StatusBar) browser->StatusBar->clearMessage();
}

void BrowserBuildToolbarFromMenu(TBrowserContext* browser, bool fromList) {
  if (!browser->Toolbar) return;
  BrowserClearToolbarItems(browser, fromList);
  if (fromList && browser->TreePopupMenu) {
    for (QAction* item : browser->TreePopupMenu->actions()) {
      const QString caption = item->text();
      if (caption == "&Disconnect" || caption == "Refresh" || IsSeparatorCaption(caption) ||
          item->isSeparator() || ImageIndexOf(item) < 0 || ContainsText(caption, "Delete"))
        continue;
      CopyToToolbar(browser, item, true);
    }
    if (browser->TreeView)
      if (TNodeManager* selected = NodeManagerOf(browser->TreeView->currentItem()))
        BrowserSetToolbarItem(browser, browser->AddItem, selected->AddEnabled, selected->AddCaption,
                              selected->Bind([selected] { selected->Add(); }));
  }
  QMenu* source = fromList ? browser->ListPopupMenu : browser->TreePopupMenu;
  if (!source) return;
  for (QAction* item : source->actions()) {
    const QString caption = item->text();
    if (caption == "Refresh" || IsSeparatorCaption(caption) || item->isSeparator() ||
        ContainsText(caption, "Delete"))
      continue;
    CopyToToolbar(browser, item, false);
  }
}

QAction* BrowserFindToolbarItem(TBrowserContext* browser, const std::string& caption) {
  if (!browser || !browser->Toolbar) return nullptr;
  const QString wanted = QString::fromStdString(caption);
  for (QAction* item : browser->Toolbar->actions())
    if (item->text() == wanted) return item;
  return nullptr;
}

void BrowserUpOneLevel(TBrowserContext* browser) {
  if (!browser->TreeView) return;
  QTreeWidgetItem* selected = browser->TreeView->currentItem();
  if (!selected) return;
  if (selected->parent())
    browser->TreeView->setCurrentItem(selected->parent());
  else
    browser->TreeView->setCurrentItem(nullptr);
}

void BrowserHotSpotClick(TBrowserContext* browser, const std::string& target) { OpenUrl(target); }

std::string ColumnsIniFile() {
  return FindFileInFolder(plat::ProgramFolder() + "/", "Columns.ini");
}
