// The project browser's controls as the node managers reach them, and the services that
// operate on them: showing a node, adding and removing tree nodes and list rows with their
// node managers, columns, the context toolbar that mirrors the popup menus, and editors.
#pragma once

#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "installation/gui/TNodeManager.h"
#include "kel_common/Kel_Class.h"

class QAction;
class QLabel;
class QSplitter;
class QStatusBar;
class QTextBrowser;
class QToolBar;
class QTreeWidget;
class QWidget;

// The click handler a popup or toolbar item carries; toolbar items copy it from the menus.
struct TItemHandler {
  std::function<void()> Run;
};
Q_DECLARE_METATYPE(TItemHandler)

// Makes the item's click run the handler it carries.
void ConnectItem(QAction* item);

// A director's display mode that builds its form without showing it.
inline constexpr uint8_t dmEmbedded = 2;

// The tag of the fixed items of the context toolbar; the other items mirror a popup menu.
inline constexpr int FixedToolbarTag = 99;

class TBrowserContext {
 public:
  TBrowserContext();
  ~TBrowserContext();
  TBrowserContext(const TBrowserContext&) = delete;
  TBrowserContext& operator=(const TBrowserContext&) = delete;

  bool SuppressAutoExpand = false;
  QTreeWidget* TreeView = nullptr;
  QMenu* TreePopupMenu = nullptr;
  QLabel* CaptionLabel = nullptr;
  QWidget* DetailControl = nullptr;
  bool Clearing = false;
  TTreeNode* LastNode = nullptr;
  // LastNode is shown without its content (the gateway known lost): nothing fills its list
  // until it is shown again with it.
  bool LastNodeWithoutContent = false;
  // A node is being shown; a show asked for meanwhile (ShowAgain) comes after it, of ShowNext
  // or, without one, of the node then shown.
  bool Showing = false;
  bool ShowAgain = false;
  TTreeNode* ShowNext = nullptr;
  QTreeWidget* ListView = nullptr;
  QMenu* ListPopupMenu = nullptr;
  bool ListViewActive = false;
  QLabel* PathLabel = nullptr;
  QStatusBar* StatusBar = nullptr;
  QLabel* StatusPanel = nullptr;  // the status bar's first panel
  QAction* AddItem = nullptr;
  QAction* EditItem = nullptr;
  QAction* DeleteItem = nullptr;
  QAction* PrintItem = nullptr;
  QAction* UpOneLevelItem = nullptr;
  QAction* RefreshItem = nullptr;
  QWidget* DirectorPanel = nullptr;
  QWidget* SecondPanel = nullptr;
  QWidget* HtmlPanel = nullptr;
  QTextBrowser* HtmlViewer = nullptr;
  QWidget* HostForm = nullptr;
  int32_t SortColumn = 0;
  QToolBar* Toolbar = nullptr;
  QSplitter* SecondPanelSplitter = nullptr;
  std::function<void(TBrowserContext* Sender)> OnTreeEmptied;
  // A node was shown, whichever road showed it: the host brings its own controls to the state
  // of what is shown now.
  std::function<void(TBrowserContext* Sender)> OnNodeShown;
  // Keeps the state subscriber of the node manager destroyed last.
  std::vector<TOwned<TObject>> RetiredSubscribers;
  // The list view's column widths are read from and written to Columns.ini.
  bool ColumnSizeSaving = false;
  // The Columns.ini section of the list's current layout.
  std::string ColumnSection;

  void RetireSubscriber(TObject* subscriber);
};

// The node manager that is an item's data, or none.
TNodeManager* NodeManagerOf(const QTreeWidgetItem* item);
void SetNodeManagerOf(QTreeWidgetItem* item, TNodeManager* manager);

// Popup menu helpers.
QAction* AddPopupMenuItem(QMenu* menu, const std::string& caption, bool enabled,
                          const std::string& shortcut, const std::string& hint, int32_t imageIndex,
                          std::function<void()> handler, TNodeManager* manager);
void ClearPopupMenu(QMenu* menu);
std::string EscapeMenuCaption(const std::string& text);
// The caption without its hotkey marks.
std::string StripHotkey(const std::string& caption);
// The item of the menu whose caption, hotkey marks ignored, is the text.
QAction* FindMenuItem(QMenu* menu, const std::string& caption);
int32_t ImageIndexOf(const QAction* item);
// The tree node's image: a position in the "TreeNodes" image list (its selected image too).
void SetTreeNodeImage(TTreeNode* node, int32_t imageIndex);
int32_t TreeNodeImage(const TTreeNode* node);

TTreeNode* BrowserAddTreeNode(TBrowserContext* browser, TTreeNode* parent, TKeshElement* object,
                              TNodeManager* manager, TIconRecord* iconRecord, bool asFirstChild);
TListItem* BrowserAddListItem(TBrowserContext* browser, TKeshElement* object,
                              TNodeManager* manager);
void BrowserRemoveNode(TBrowserContext* browser, TTreeNode* node);
void BrowserRemoveListItem(TBrowserContext* browser, TListItem* item);
void BrowserClearChildNodes(TBrowserContext* browser, TTreeNode* node);
void BrowserRebuildChildren(TBrowserContext* browser, TTreeNode* node, bool& known);
void BrowserRefreshNode(TBrowserContext* browser, TTreeNode* node);
void BrowserClearList(TBrowserContext* browser);
void BrowserClearColumns(TBrowserContext* browser);
void BrowserBuildColumns(TBrowserContext* browser, const std::vector<TColumnSpec>& columns);
// The node becomes the one shown with its content, and its menu's and the toolbar's items take
// the state it allows, as the node the installer selects.
void BrowserShowNode(TBrowserContext* browser, TTreeNode* node);
// The node becomes the one shown, with its heading and path, and nothing of its content (rows,
// menus, the toolbar's items, panels) is read: what is left of the node shown before goes.
void BrowserShowNodeWithoutContent(TBrowserContext* browser, TTreeNode* node);
void BrowserShowPath(TBrowserContext* browser, TTreeNode* node);
void BrowserShowObjectCount(TBrowserContext* browser);
void BrowserSetCaption(TBrowserContext* browser, const std::string& text);
void BrowserSetSortColumn(TBrowserContext* browser, int32_t column);
TNodeManager* BrowserSelectListItemByObject(TBrowserContext* browser, TKeshElement* object);
// The first list row of the object, or none.
TListItem* BrowserListItemOf(TBrowserContext* browser, TKeshElement* object);
// The child node of the parent (a top-level node without one) whose node manager shows the
// object, or none.
TTreeNode* BrowserChildNodeOf(TBrowserContext* browser, TTreeNode* parent, TKeshElement* object);
void BrowserExecuteDefaultAction(TBrowserContext* browser, TNodeManager* manager);
void BrowserOpenEditor(TBrowserContext* browser, TNodeManager* manager);
void BrowserDisableHost(TBrowserContext* browser);
void BrowserEnableHost(TBrowserContext* browser);
// Runs the director embedded in the panel: its form becomes a child of the panel.
void EmbedDirector(TDialogDirector* director, QWidget* panel);
void BrowserShowPhysicalUnitsDisplay(TBrowserContext* browser, TDialogDirector* director);
void BrowserShowPanels(TBrowserContext* browser, bool visible);
void BrowserSetListViewActive(TBrowserContext* browser, bool active);

void BrowserSetToolbarItem(TBrowserContext* browser, QAction* item, bool enabled,
                           const std::string& caption, std::function<void()> handler);
void BrowserSetToolbarItems(TBrowserContext* browser, TNodeManager* manager, bool enable);
void BrowserUpdateActions(TBrowserContext* browser, TNodeManager* manager, bool enable);
void BrowserBuildToolbarFromMenu(TBrowserContext* browser, bool fromList);
void BrowserClearToolbarItems(TBrowserContext* browser, bool keepDelete);
QAction* BrowserFindToolbarItem(TBrowserContext* browser, const std::string& caption);
void BrowserUpOneLevel(TBrowserContext* browser);
void BrowserHotSpotClick(TBrowserContext* browser, const std::string& target);

// The program folder's Columns.ini.
std::string ColumnsIniFile();
