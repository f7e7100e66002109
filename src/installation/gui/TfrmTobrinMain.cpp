#include "installation/gui/TfrmTobrinMain.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTextBrowser>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "installation/gui/CurrentApplicationManager.h"
#include "installation/gui/Kel_TImageFactory.h"
#include "installation/gui/TGatewayWatch.h"
#include "installation/gui/TNodeManager.h"
#include "installation/gui/TListOrder.h"
#include "installation/gui/THtmlCellDelegate.h"
#include "installation/gui/TnmNetwork.h"
#include "installation/gui/TobrinStartup.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/ZarnReadBack.h"
#include "installation/units/InstallationWindow.h"
#include "kel_common/Kel_Dialogs.h"
#include "keshgui/QtMessagePump.h"
#include "keshgui/Kel_TVantexDebugger.h"
#include "keshgui/ContextMenu.h"
#include "keshgui/ReportingApplication.h"
#include "keshgui/WindowBounds.h"
#include "vantex/Kel_TObjectStateMessage.h"
#include "shell/Kel_TApplicationManager.h"
#include "kel_common/Kel_Preferences.h"
#include "qaldo/QaldoHeldRepairs.h"

namespace {

QAction* FixedItem(QToolBar* toolbar, const char* caption, const char* key) {
  auto* item = new QAction(QString::fromUtf8(caption), toolbar);
  item->setProperty("tag", FixedToolbarTag);
  TImageList* icons = ImageFactory() ? ImageFactory()->ImageList("BrowserIcons") : nullptr;
  const int32_t index = ImageFactory() ? ImageFactory()->ImageIndex("BrowserIcons", key) : -1;
  if (icons && index >= 0 && index < icons->Count())
    item->setIcon(QIcon(QPixmap::fromImage(icons->At(index))));
  ConnectItem(item);
  toolbar->addAction(item);
  return item;
}

// The item of a control's menu whose shortcut the key press is: enabled and shown, as the menu
// would offer it.
QAction* MenuItemOfKey(const QMenu* menu, const QKeyEvent* press) {
  const QKeySequence pressed(press->keyCombination());
  for (QAction* item : menu->actions())
    if (item->isEnabled() && item->isVisible() && !item->shortcut().isEmpty() &&
        item->shortcut() == pressed)
      return item;
  return nullptr;
}

}  // namespace

TfrmTobrinMain::TfrmTobrinMain(QWidget* parent) : QMainWindow(parent) {
  setObjectName("frmTobrinMain");
  setWindowTitle(QString::fromStdString(InstallationWindowCaption()));
  resize(1100, 700);
  // The tree's and the menus' image lists: filled before any node asks for an image index.
  if (ImageFactory()) {
    ImageFactory()->ImageList("TreeNodes");
    ImageFactory()->ImageList("BrowserIcons");
  }
  BuildControls();
  RestoreBounds();
  AddVantexDebuggerCommand(this);
  Target = plat::RegisterTarget([this](const plat::TMessage& message) {
    // Another program's change: shown once no action of this window uses the rows.
    if (message.Msg == WM_REFRESH_INSTALLATION) ShownNodeRefresh.Later();
  });
  RegisterTopLevelWindow(InstallationWindowClass, InstallationWindowCaption(), Target);
}

void TfrmTobrinMain::RestoreBounds() {
  TApplicationManager* manager = CurrentApplicationManager();
  FormSize.RegistryKey =
      (manager ? manager->RegistryBase : std::string(DefaultRegistryBase)) + TobrinTitle;
  FormSize.RestoreBounds(this);
  if (FormSize.Width > 0 && FormSize.Height > 0) return;
  // The first start: the design size, centred on the screen and never larger than it.
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect bounds(QPoint(), size());
  bounds.moveCenter(screen->availableGeometry().center());
  PlaceWindowFrame(this, bounds);
}

void TfrmTobrinMain::closeEvent(QCloseEvent* event) {
  RunReporting([&] {
    SaveSettings([this] { FormSize.SaveBounds(this); });
    QMainWindow::closeEvent(event);
  });
}

TfrmTobrinMain::~TfrmTobrinMain() {
  NetworksWatch.reset();
  UnregisterTopLevelWindow(Target);
  plat::UnregisterTarget(Target);
  // Closing shows nothing: no node is shown again while the tree empties, and a gateway that
  // has gone is nobody's concern any more.
  TreeView1->disconnect(this);
  lsvMain->disconnect(this);
  lsvMain->model()->disconnect(this);
  if (GatewayWatcher) {
    if (ErrorManager()) ErrorManager()->OnFailure = nullptr;
    if (GatewayWatch() == GatewayWatcher) SetGatewayWatch(nullptr);
    delete GatewayWatcher;
    GatewayWatcher = nullptr;
  }
  // The node managers go with their nodes and rows, before the controls.
  Context.OnNodeShown = nullptr;
  Context.Clearing = true;
  BrowserClearList(&Context);
  while (TreeView1->topLevelItemCount() > 0) {
    QTreeWidgetItem* node = TreeView1->topLevelItem(0);
    Context.OnTreeEmptied = nullptr;
    BrowserRemoveNode(&Context, node);
  }
}

void TfrmTobrinMain::BuildControls() {
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName("Splitter1");
  setCentralWidget(splitter);

  auto* notebook = new QStackedWidget(splitter);
  notebook->setObjectName("Notebook1");
  TreeView1 = new QTreeWidget(notebook);
  TreeView1->setObjectName("TreeView1");
  TreeView1->setHeaderHidden(true);
  TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
  notebook->addWidget(TreeView1);
  PopupMenu2 = new QMenu(this);
  PopupMenu2->setObjectName("PopupMenu2");

  auto* detail = new QWidget(splitter);
  detail->setObjectName("pnlDetail");
  auto* detailLayout = new QVBoxLayout(detail);
  detailLayout->setContentsMargins(0, 0, 0, 0);
  auto* heading = new QWidget(detail);
  heading->setObjectName("pnlHeading");
  auto* headingLayout = new QHBoxLayout(heading);
  lblHeading = new QLabel(heading);
  lblHeading->setObjectName("lblHeading");
  QFont bold = lblHeading->font();
  bold.setBold(true);
  bold.setPointSize(bold.pointSize() + 2);
  lblHeading->setFont(bold);
  btnEdit = new QPushButton("Edit", heading);
  btnEdit->setObjectName("btnEdit");
  btnEdit->setEnabled(false);
  headingLayout->addWidget(lblHeading, 1);
  headingLayout->addWidget(btnEdit);
  detailLayout->addWidget(heading);
  lblPath = new QLabel(detail);
  lblPath->setObjectName("lblPath");
  detailLayout->addWidget(lblPath);

  tbContext = new QToolBar(detail);
  tbContext->setObjectName("tbContext");
  tbContext->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  tbNew = FixedItem(tbContext, "&New", "New");
  tbPrint = FixedItem(tbContext, "&Print", "Print");
  tbDelete = FixedItem(tbContext, "&Delete", "Delete");
  // Until a node gives them work, the fixed items and the heading's Edit do nothing.
  for (QAction* item : {tbNew, tbPrint, tbDelete}) item->setEnabled(false);
  detailLayout->addWidget(tbContext);

  Splitter2 = new QSplitter(Qt::Vertical, detail);
  Splitter2->setObjectName("Splitter2");
  auto* content = new QWidget(Splitter2);
  content->setObjectName("pnlContent");
  auto* contentLayout = new QVBoxLayout(content);
  contentLayout->setContentsMargins(0, 0, 0, 0);
  lsvMain = new QTreeWidget(content);
  lsvMain->setObjectName("lsvMain");
  lsvMain->setRootIsDecorated(false);
  // Sorted when a node is shown and when a column header is clicked; while the arrow shows,
  // a row added or changed afterwards takes its place in that order. A node's rows come in
  // its own order, and the arrow stays only where they follow it.
  lsvMain->setSortingEnabled(false);
  lsvMain->header()->setSectionsClickable(true);
  lsvMain->header()->setSortIndicatorShown(true);
  lsvMain->header()->setStretchLastSection(false);
  lsvMain->header()->setDefaultSectionSize(150);
  // Until a node gives its columns the list has no heading (Qt would number the one column)
  // and no order to show.
  lsvMain->setHeaderLabels({QString()});
  lsvMain->header()->setSortIndicator(-1, Qt::AscendingOrder);
  KeepRowsInArrowOrder(lsvMain, [this] { return Context.Showing || Context.Clearing; });
  lsvMain->setContextMenuPolicy(Qt::CustomContextMenu);
  lsvMain->setItemDelegate(new THtmlCellDelegate(lsvMain));
  contentLayout->addWidget(lsvMain);
  pnlHTML = new QWidget(content);
  pnlHTML->setObjectName("pnlHTML");
  auto* htmlLayout = new QVBoxLayout(pnlHTML);
  htmlLayout->setContentsMargins(0, 0, 0, 0);
  HTMLViewer1 = new QTextBrowser(pnlHTML);
  HTMLViewer1->setObjectName("HTMLViewer1");
  HTMLViewer1->setOpenLinks(false);
  htmlLayout->addWidget(HTMLViewer1);
  pnlHTML->hide();
  contentLayout->addWidget(pnlHTML);
  pnlDirector = new QWidget(content);
  pnlDirector->setObjectName("pnlDirector");
  pnlDirector->setLayout(new QVBoxLayout);
  pnlDirector->hide();
  contentLayout->addWidget(pnlDirector);
  pnlSecondPanel = new QWidget(Splitter2);
  pnlSecondPanel->setObjectName("pnlSecondPanel");
  pnlSecondPanel->hide();
  detailLayout->addWidget(Splitter2, 1);
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  splitter->setSizes({360, 740});

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName("StatusBar1");
  auto* panel = new QLabel(StatusBar1);
  panel->setObjectName("StatusPanel0");
  StatusBar1->addWidget(panel, 1);
  setStatusBar(StatusBar1);

  Context.TreeView = TreeView1;
  Context.TreePopupMenu = PopupMenu2;
  Context.CaptionLabel = lblHeading;
  Context.ListView = lsvMain;
  Context.ListPopupMenu = PopupMenu1;
  Context.PathLabel = lblPath;
  Context.StatusBar = StatusBar1;
  Context.StatusPanel = panel;
  Context.AddItem = tbNew;
  Context.PrintItem = tbPrint;
  Context.DeleteItem = tbDelete;
  Context.DirectorPanel = pnlDirector;
  Context.SecondPanel = pnlSecondPanel;
  Context.HtmlPanel = pnlHTML;
  Context.HtmlViewer = HTMLViewer1;
  Context.HostForm = this;
  Context.Toolbar = tbContext;
  Context.SecondPanelSplitter = Splitter2;
  Context.ColumnSizeSaving = true;
  Context.OnTreeEmptied = [this](TBrowserContext*) { TreeEmptied(); };
  // The heading's Edit edits what is shown now, however it came to be shown.
  Context.OnNodeShown = [this](TBrowserContext*) { UpdateEditButton(); };

  // The tree's and the list's signals come from the installer's clicks, and from Qt inside
  // work: the window's activation gives the tree its focus, and Qt its first node, while the
  // start reads the networks; a scan or a reload removes the selected row. Each step is one
  // TViewStep, so none shows a node or rebuilds a menu or the toolbar inside a work wait.
  // A node Qt made current while the gateway is known lost is shown at once without its
  // content, which waits for the gateway: the highlighted node is always the one shown, so that
  // no menu, toolbar item or Edit of the node before acts in its place.
  TreeNodeChange = std::make_unique<TViewStep>(
      this,
      [this] {
        RunGatewayAction([this] {
          // A node shown meanwhile is not shown twice; no node at all empties the view.
          QTreeWidgetItem* current = TreeView1->currentItem();
          if (!current || current != Context.LastNode) TreeSelectionChanged();
        });
      },
      TStepNeeds::Gateway,
      [this] {
        QTreeWidgetItem* current = TreeView1->currentItem();
        if (current && current == Context.LastNode) return;
        BrowserShowNodeWithoutContent(&Context, current);
      });
  auto listSelection = [this] {
    // A click beside the rows leaves none selected: the items of the row that was are not left
    // in the list's menu for the toolbar to copy, where they would act on it still.
    if (!Context.Clearing && lsvMain->selectedItems().isEmpty()) ClearPopupMenu(PopupMenu1);
    ListSelectionChanged();
  };
  // The menus and the toolbar of the row the list highlights are made from what the program
  // holds: while the gateway is known lost they follow the row Qt selected all the same.
  ListSelectionChange = std::make_unique<TViewStep>(
      this, [this, listSelection] { RunGatewayAction(listSelection); }, TStepNeeds::Gateway,
      listSelection);
  // Rows added or deleted by an action: once it is over, the status bar counts them again,
  // and a deleted row that was selected takes its items with it. Only a removal can take the
  // selected row: the step must not empty a menu built meanwhile for rows that were only added.
  ListRowsChange = std::make_unique<TViewStep>(
      this,
      [this] {
        const bool removed = ListRowsRemoved;
        ListRowsRemoved = false;
        if (Context.Clearing) return;
        BrowserShowObjectCount(&Context);
        try {
          // With no row selected the shown node drives the toolbar, and no row's items are left
          // in the list's menu for it to copy.
          if (removed && lsvMain->selectedItems().isEmpty()) {
            ClearPopupMenu(PopupMenu1);
            BrowserSetListViewActive(&Context, false);
          }
          ListSelectionChanged();
        } catch (const std::exception& e) {
          if (ErrorManager()) ErrorManager()->HandleException(e);
        }
      },
      // The count and the menus of the rows the program holds: nothing is read.
      TStepNeeds::View);
  connect(TreeView1, &QTreeWidget::currentItemChanged, this,
          Reporting([this] { (*TreeNodeChange)(); }));
  // At once, not a view step: a node's caption changes with its state (a network opened or
  // closed), and the path of the shown node, which holds the captions above it, follows; it
  // reads only the tree's captions.
  connect(TreeView1, &QTreeWidget::itemChanged, this, Reporting([this](QTreeWidgetItem* node) {
            for (QTreeWidgetItem* shown = Context.LastNode; shown; shown = shown->parent())
              if (shown == node) return BrowserShowPath(&Context, Context.LastNode);
          }));
  // A node is expanded by the installer's click or key, and by the program's steps (a network
  // made, a node refreshed): as a tree step, a program's expansion waits while the gateway is
  // known lost, and its children come once the gateway is found.
  NodeExpansion = std::make_unique<TViewStep>(
      this, [this] { RunGatewayAction([this] { FillExpandedNodes(); }); }, TStepNeeds::Gateway);
  connect(TreeView1, &QTreeWidget::itemExpanded, this, Reporting([this](QTreeWidgetItem* node) {
            NodesToFill.push_back(node);
            (*NodeExpansion)();
          }));
  connect(TreeView1, &QTreeWidget::itemDoubleClicked, this,
          Reporting([this](QTreeWidgetItem* node) {
            RunGatewayAction([this, node] { TreeDoubleClicked(node); });
          }));
  connect(TreeView1, &QWidget::customContextMenuRequested, this,
          Reporting([this](const QPoint& at) {
            PopupContextMenu(PopupMenu2, TreeView1->viewport()->mapToGlobal(at));
          }));
  connect(lsvMain, &QTreeWidget::itemSelectionChanged, this,
          Reporting([this] { (*ListSelectionChange)(); }));
  for (bool removal : {false, true})
    connect(lsvMain->model(),
            removal ? &QAbstractItemModel::rowsRemoved : &QAbstractItemModel::rowsInserted, this,
            Reporting([this, removal] {
              ListRowsRemoved = ListRowsRemoved || removal;
              ListRowsChange->Later();
            }));
  connect(lsvMain, &QTreeWidget::itemDoubleClicked, this, Reporting([this](QTreeWidgetItem* row) {
            RunGatewayAction([this, row] { ListDoubleClicked(row); });
          }));
  connect(lsvMain, &QWidget::customContextMenuRequested, this, Reporting([this](const QPoint& at) {
            PopupContextMenu(PopupMenu1, lsvMain->viewport()->mapToGlobal(at));
          }));
  connect(lsvMain->header(), &QHeaderView::sectionClicked, this,
          Reporting([this](int column) { BrowserSetSortColumn(&Context, column); }));
  connect(lsvMain->header(), &QHeaderView::sectionResized, this,
          Reporting([this](int column, int, int width) {
            if (!Context.ColumnSizeSaving || Context.ColumnSection.empty() || Context.Clearing)
              return;
            QSettings ini(QString::fromStdString(ColumnsIniFile()), QSettings::IniFormat);
            ini.setValue(
                QString::fromStdString(Context.ColumnSection) + QString("/col%1").arg(column),
                width);
          }));
  connect(HTMLViewer1, &QTextBrowser::anchorClicked, this, Reporting([this](const QUrl& target) {
            BrowserHotSpotClick(&Context, target.toString().toStdString());
          }));
  connect(btnEdit, &QPushButton::clicked, this, Reporting([this] {
            RunGatewayAction([this] {
              if (TNodeManager* edited = EditedNodeManager())
                edited->RunHandler([edited] { edited->OpenEditor(); });
            });
          }));
  TreeView1->installEventFilter(this);
  lsvMain->installEventFilter(this);
}

void TfrmTobrinMain::ShowProject(TProject* project) {
  if (!project) return;
  TZarnNetworkManager* networks = project->Networks;
  for (int i = 0; i < networks->GetCount(); ++i)
    BrowserAddTreeNode(&Context, nullptr, networks->NetworkAt(i), New<TnmNetwork>(), nullptr,
                       false);
  if (TreeView1->topLevelItemCount() > 0) TreeView1->setCurrentItem(TreeView1->topLevelItem(0));
  ShownProject = project;
  NetworksWatch.reset(New<TKeshElementStateSubscriber>(
      networks,
      [this](TSubscriber*, TObject*, TMessageResult*, TClass messageClass) {
        RunReporting([&] {
          if (messageClass && messageClass->InheritsFrom(TObjectDestroyedMessage::StaticClass()))
            ShownProject = nullptr;
          else
            NetworkNodesShow.Later();
        });
      },
      true));
}

void TfrmTobrinMain::ShowNetworkNodes() {
  if (!ShownProject || Context.Clearing) return;
  TZarnNetworkManager* networks = ShownProject->Networks;
  for (int i = 0; i < networks->GetCount(); ++i) {
    TZarnNetwork* network = networks->NetworkAt(i);
    if (!network->HasPlaceholderOid() && !BrowserChildNodeOf(&Context, nullptr, network))
      BrowserAddTreeNode(&Context, nullptr, network, New<TnmNetwork>(), nullptr, false);
  }
}

void TfrmTobrinMain::WatchGateway(TQaldoCommunicator* communicator) {
  if (GatewayWatcher || !communicator) return;
  GatewayWatcher = new TGatewayWatch(communicator, this);
  GatewayWatcher->OnLost = [this] { MarkNetworksLost(); };
  GatewayWatcher->OnRestored = [this] { ReadNetworksAgain(); };
  SetGatewayWatch(GatewayWatcher);
  if (ErrorManager())
    ErrorManager()->OnFailure = [watch = GatewayWatcher](const std::exception& failure) {
      // A road that tells no failure of its own tells an object another program deleted as
      // the roads that know it do.
      if (const auto* gone = dynamic_cast<const EQaldoObjectGone*>(&failure)) {
        TellObjectGone(*gone);
        return true;
      }
      return watch->ReportFailure(failure);
    };
}

void TfrmTobrinMain::MarkNetworksLost() {
  for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) {
    TNodeManager* manager = NodeManagerOf(TreeView1->topLevelItem(i));
    auto* network = manager ? dynamic_cast<TZarnNetwork*>(manager->Object) : nullptr;
    if (!network) continue;
    // The reason is shown on the node beside the state the gateway last answered, which only
    // its next answer changes: read anew once the gateway is found again.
    network->SetNetFailMessage(GatewayLostNetworkText);
  }
}

void TfrmTobrinMain::ReadNetworksAgain() {
  RunGatewayAction([this] {
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) {
      TNodeManager* manager = NodeManagerOf(TreeView1->topLevelItem(i));
      auto* network = manager ? dynamic_cast<TZarnNetwork*>(manager->Object) : nullptr;
      if (!network) continue;
      network->SetNetFailMessage({});
      // What the gateway said before the loss is no answer about now (another program, or a
      // restart of the gateway, may have opened or closed the network meanwhile): a read that
      // fails leaves the network unknown, read again by the next view that decides on it.
      network->ForgetRunState();
      network->LoadWith({"LoadStatus"});
    }
    // Names, lists and values loaded before the loss are read again: another program, or the
    // gateway restarted on other data, may have changed them meanwhile.
    if (ShownProject) ReadProjectAgainIfOlder(ShownProject);
  });
  // The gateway is found again by the action of a row or a node, which still uses them: the
  // list and its rows are made afresh once that action is over, and a node expanded while the
  // gateway was lost gets its children.
  ShownNodeRefresh.Later();
  NodeExpansion->Later();
}

TNodeManager* TfrmTobrinMain::ShownNodeManager() const { return NodeManagerOf(Context.LastNode); }

TNodeManager* TfrmTobrinMain::EditedNodeManager() const {
  if (Context.ListViewActive) {
    const QList<QTreeWidgetItem*> selected = lsvMain->selectedItems();
    if (TNodeManager* row = selected.isEmpty() ? nullptr : NodeManagerOf(selected.first()))
      return row;
  }
  return ShownNodeManager();
}

void TfrmTobrinMain::UpdateEditButton() {
  TNodeManager* edited = EditedNodeManager();
  btnEdit->setEnabled(edited && edited->EditEnabled);
}

void TfrmTobrinMain::TreeSelectionChanged() { ShowTreeNode(TreeView1->currentItem()); }

void TfrmTobrinMain::ShowTreeNode(QTreeWidgetItem* node) { BrowserShowNode(&Context, node); }

void TfrmTobrinMain::ListSelectionChanged() {
  if (Context.Clearing) return;
  const QList<QTreeWidgetItem*> selected = lsvMain->selectedItems();
  TNodeManager* manager = selected.isEmpty() ? nullptr : NodeManagerOf(selected.first());
  if (!manager) {
    if (Context.ListViewActive) BrowserSetListViewActive(&Context, false);
    UpdateEditButton();
    return;
  }
  BrowserSetListViewActive(&Context, true);
  manager->BuildPopupMenu(PopupMenu1);
  BrowserSetToolbarItems(&Context, manager, true);
  manager->UpdateSelectionState();
  // The heading's Edit edits what the toolbar's Edit item edits.
  UpdateEditButton();
}

void TfrmTobrinMain::ListDoubleClicked(QTreeWidgetItem* row) {
  if (TNodeManager* manager = NodeManagerOf(row))
    manager->RunHandler([this, manager] { BrowserExecuteDefaultAction(&Context, manager); });
}

void TfrmTobrinMain::TreeDoubleClicked(QTreeWidgetItem* node) {
  if (TNodeManager* manager = NodeManagerOf(node))
    manager->RunHandler([this, manager] { BrowserExecuteDefaultAction(&Context, manager); });
}

void TfrmTobrinMain::NodeExpanded(QTreeWidgetItem* node) {
  // Children are made on the first expansion only.
  if (node->childCount() > 0 || !NodeManagerOf(node)) return;
  bool known = false;
  BrowserRebuildChildren(&Context, node, known);
}

void TfrmTobrinMain::FillExpandedNodes() {
  std::vector<QTreeWidgetItem*> toFill;
  toFill.swap(NodesToFill);
  // Only nodes still in the tree are read: one removed meanwhile is gone, not to be touched.
  std::vector<QTreeWidgetItem*> expanded;
  for (QTreeWidgetItemIterator node(TreeView1); *node; ++node)
    if (std::find(toFill.begin(), toFill.end(), *node) != toFill.end() && (*node)->isExpanded())
      expanded.push_back(*node);
  for (size_t i = 0; i < expanded.size(); ++i) {
    try {
      NodeExpanded(expanded[i]);
    } catch (const std::exception& failure) {
      if (IsGatewayLoss(failure)) {
        // The node waits for the gateway's next finding, with those not yet filled.
        NodesToFill.insert(NodesToFill.end(), expanded.begin() + i, expanded.end());
        throw;
      }
      // Refused by a gateway that is there: told once and given up, so that no later expansion
      // writes to this node again unasked; the nodes after it are still filled.
      if (ErrorManager()) ErrorManager()->HandleException(failure);
    }
  }
}

void TfrmTobrinMain::TreeEmptied() {
  BrowserSetCaption(&Context, {});
  lblPath->clear();
  btnEdit->setEnabled(false);
}

void TfrmTobrinMain::RefreshShownNode() {
  RunGatewayAction([this] {
    if (Context.LastNode) ShowTreeNode(Context.LastNode);
  });
}

bool TfrmTobrinMain::eventFilter(QObject* watched, QEvent* event) {
  return DeliverReportingExceptions([&]() -> bool {
    if (event->type() == QEvent::KeyPress && (watched == TreeView1 || watched == lsvMain)) {
      auto* press = static_cast<QKeyEvent*>(event);
      // The menu of the tree or the list answers its items' shortcuts while that control has
      // the focus (the row's Readdress on F6), before the node's own keys.
      QMenu* menu = watched == TreeView1 ? PopupMenu2 : PopupMenu1;
      if (QAction* shortcut = MenuItemOfKey(menu, press)) {
        shortcut->trigger();
        return true;
      }
      QTreeWidgetItem* item =
          watched == TreeView1 ? TreeView1->currentItem() : lsvMain->currentItem();
      if (TNodeManager* manager = NodeManagerOf(item)) {
        int key = press->key();
        RunGatewayAction(
            [&] { manager->RunHandler([&] { manager->KeyDown(key, press->modifiers()); }); });
        if (key == 0) return true;
      }
    }
    return QMainWindow::eventFilter(watched, event);
  });
}
