// The browser program's window: the project tree on the left; on the right the heading with
// its Edit button, the context toolbar, the content list (or the HTML view or an embedded
// director) and the physical-units panel below it; a status bar with the object count. It
// hands its controls to the browser services as one TBrowserContext and does the host's
// duties: showing the selected node, coupling a selected row to popup menu and toolbar,
// key presses, the default action on double click, and the emptied tree.
#pragma once

#include <QMainWindow>
#include <memory>
#include <vector>

#include "installation/gui/TBrowserContext.h"
#include "kel_common/Kel_Class.h"
#include "keshgui/QtMessagePump.h"
#include "keshxml/Kel_TKeshElementStateSubscriber.h"
#include "platform/Messages.h"
#include "shell/TPersistentFormSize.h"

class QCloseEvent;
class QLabel;
class QPushButton;
class QSplitter;
class QStatusBar;
class QTextBrowser;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TProject;
class TQaldoCommunicator;
class TGatewayWatch;

class TfrmTobrinMain : public QMainWindow {
  Q_OBJECT
 public:
  explicit TfrmTobrinMain(QWidget* parent = nullptr);
  ~TfrmTobrinMain() override;

  // One network node per network of the project, the first one selected; a network the
  // project takes in later (another program's, read back) gets its node once the road that
  // took it in is over.
  void ShowProject(TProject* project);
  // From now on a lost gateway is told once and marked on the networks, and each action
  // first tries the connection again.
  void WatchGateway(TQaldoCommunicator* communicator);
  TGatewayWatch* Watch() const { return GatewayWatcher; }
  TBrowserContext* Browser() { return &Context; }
  TNodeManager* ShownNodeManager() const;
  // The selected row's node manager while the list drives the toolbar, else the shown node's.
  TNodeManager* EditedNodeManager() const;

  QTreeWidget* TreeView1 = nullptr;
  QMenu* PopupMenu2 = nullptr;
  QLabel* lblHeading = nullptr;
  QPushButton* btnEdit = nullptr;
  QLabel* lblPath = nullptr;
  QWidget* pnlHTML = nullptr;
  QTextBrowser* HTMLViewer1 = nullptr;
  QWidget* pnlDirector = nullptr;
  QWidget* pnlSecondPanel = nullptr;
  QSplitter* Splitter2 = nullptr;
  QTreeWidget* lsvMain = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QToolBar* tbContext = nullptr;
  QAction* tbNew = nullptr;
  QAction* tbPrint = nullptr;
  QAction* tbDelete = nullptr;
  QStatusBar* StatusBar1 = nullptr;

  // The host's handlers, as the controls' signals run them.
  void TreeSelectionChanged();
  // Shows the node as a node the installer selects is shown: its view, and its menu's and
  // toolbar's items as its state allows.
  void ShowTreeNode(QTreeWidgetItem* node);
  void ListSelectionChanged();
  void ListDoubleClicked(QTreeWidgetItem* row);
  void TreeDoubleClicked(QTreeWidgetItem* node);
  // Children for a node expanded the first time.
  void NodeExpanded(QTreeWidgetItem* node);
  void TreeEmptied();
  // Message 1199: the shown node is shown again.
  void RefreshShownNode();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  // The bounds the installer left the window with, on the screen: at the first start, or when
  // they no longer fit the screen, the designed size, never larger than the screen, centred.
  void RestoreBounds();
  // The networks of the tree, as the gateway left them or as it reports them again.
  void MarkNetworksLost();
  void UpdateEditButton();
  void ReadNetworksAgain();
  // A node for each network of the shown project that the gateway gave and that has none.
  void ShowNetworkNodes();
  TBrowserContext Context;
  TProject* ShownProject = nullptr;
  TOwned<TKeshElementStateSubscriber> NetworksWatch;
  TGatewayWatch* GatewayWatcher = nullptr;  // a child of the window
  // The steps the tree's and the list's signals start, none of them inside a work wait.
  std::unique_ptr<TViewStep> TreeNodeChange;
  std::unique_ptr<TViewStep> ListSelectionChange;
  std::unique_ptr<TViewStep> ListRowsChange;
  // Children for the nodes expanded since the last fill, which the gateway had not given yet.
  void FillExpandedNodes();
  std::unique_ptr<TViewStep> NodeExpansion;
  std::vector<QTreeWidgetItem*> NodesToFill;
  // The shown node made afresh after another program's change or a gateway found again.
  TViewStep ShownNodeRefresh{this, [this] { RefreshShownNode(); }, TStepNeeds::Gateway};
  // Adds the nodes of networks the model holds: nothing is read.
  TViewStep NetworkNodesShow{this, [this] { ShowNetworkNodes(); }, TStepNeeds::View};
  bool ListRowsRemoved = false;
  plat::HWND Target = 0;
  TPersistentFormSize FormSize;
};
