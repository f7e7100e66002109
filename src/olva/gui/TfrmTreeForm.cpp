#include "olva/gui/TfrmTreeForm.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "kel_common/Kel_Look.h"
#include "olva/gui/TEditorPageRegistry.h"
#include "olva/gui/TKel_Header.h"
#include "olva/gui/TWupfrmButtons.h"
#include "keshgui/QtMessagePump.h"
#include "shell/WaitCursor.h"
#include "olva/model/OlvaPreferences.h"
#include "keshgui/ReportingApplication.h"

namespace {

class TNavigateNode : public QTreeWidgetItem {
 public:
  TTreeNodeData Data;
};

// The view scrolls a node into sight by its column, as wide as the deepest caption: that shows
// the column's start and leaves a deep node's caption beyond the right edge. It does so a
// moment after a mouse click too, after the choice was shown; the form puts the caption back.
class TNavigateTreeView : public QTreeWidget {
 public:
  using QTreeWidget::QTreeWidget;
  std::function<void(const QModelIndex&)> OnScrolledTo;
  void scrollTo(const QModelIndex& index, ScrollHint hint) override {
    RunReporting([&] {
      QTreeWidget::scrollTo(index, hint);
      if (OnScrolledTo) OnScrolledTo(index);
    });
  }
};

QFrame* MakePanel(const char* name, QWidget* parent) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(name);
  return panel;
}

// A raised inner and a lowered outer bevel.
void SetBevelled(QFrame* frame, bool bevelled) {
  if (bevelled) {
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    frame->setLineWidth(1);
    frame->setMidLineWidth(1);
  } else {
    frame->setFrameStyle(QFrame::NoFrame);
  }
}

// Holds the form's painting locked while a step runs, also when it fails.
class TUpdateLockScope {
 public:
  TUpdateLockScope(std::function<void()> take, std::function<void()> release)
      : Release(std::move(release)) {
    take();
  }
  ~TUpdateLockScope() { Release(); }

 private:
  std::function<void()> Release;
};

}  // namespace

TfrmTreeForm::TfrmTreeForm(const TOlvaPageLinks& links, QWidget* parent)
    : QWidget(parent), Links(links) {
  setObjectName("frmTreeForm");
  auto* formLayout = new QHBoxLayout(this);
  formLayout->setContentsMargins(0, 0, 0, 0);
  formLayout->setSpacing(0);

  Splitter = new QSplitter(Qt::Horizontal, this);
  Splitter->setObjectName("Splitter");
  Splitter->setHandleWidth(2);
  Splitter->setChildrenCollapsible(false);
  formLayout->addWidget(Splitter);

  TreePanel = MakePanel("TreePanel", Splitter);
  TreePanel->setMinimumWidth(50);
  auto* treeLayout = new QVBoxLayout(TreePanel);
  treeLayout->setContentsMargins(2, 2, 2, 2);
  Panel1 = MakePanel("Panel1", TreePanel);
  SetBevelled(Panel1, true);
  treeLayout->addWidget(Panel1);
  auto* panel1Layout = new QVBoxLayout(Panel1);
  panel1Layout->setContentsMargins(2, 2, 2, 2);
  auto* navigateTree = new TNavigateTreeView(Panel1);
  navigateTree->OnScrolledTo = [this](const QModelIndex& index) {
    ShowNodeCaption(NavigateTree->itemFromIndex(index));
  };
  NavigateTree = navigateTree;
  NavigateTree->setObjectName("NavigateTree");
  NavigateTree->setFrameShape(QFrame::NoFrame);
  NavigateTree->setHeaderHidden(true);
  NavigateTree->setColumnCount(1);
  NavigateTree->setAnimated(true);
  NavigateTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Deep nodes in a narrow tree scroll sideways instead of shrinking to "...".
  NavigateTree->header()->setStretchLastSection(false);
  NavigateTree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  NavigateTree->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  panel1Layout->addWidget(NavigateTree);

  BodyPanel = MakePanel("BodyPanel", Splitter);
  auto* bodyLayout = new QVBoxLayout(BodyPanel);
  bodyLayout->setContentsMargins(0, 0, 0, 0);
  bodyLayout->setSpacing(0);
  TitleBarPanel = MakePanel("TitleBarPanel", BodyPanel);
  TitleBarPanel->setFixedHeight(38);
  auto* titleLayout = new QVBoxLayout(TitleBarPanel);
  titleLayout->setContentsMargins(2, 2, 2, 2);
  HeaderPanel = new TKel_Header(TitleBarPanel);
  HeaderPanel->setObjectName("HeaderPanel");
  titleLayout->addWidget(HeaderPanel);
  bodyLayout->addWidget(TitleBarPanel);
  FramePanel = MakePanel("FramePanel", BodyPanel);
  SetBevelled(FramePanel, true);
  auto* frameLayout = new QVBoxLayout(FramePanel);
  frameLayout->setContentsMargins(0, 0, 0, 0);
  // A page larger than the body, as most are at the window's smallest size, scrolls instead
  // of squeezing its controls out of sight.
  DockScroller = new QScrollArea(FramePanel);
  DockScroller->setObjectName("DockScroller");
  DockScroller->setFrameShape(QFrame::NoFrame);
  DockScroller->setWidgetResizable(true);
  DockPanel = MakePanel("DockPanel", DockScroller);
  DockScroller->setWidget(DockPanel);
  frameLayout->addWidget(DockScroller);
  DockLayout = new QVBoxLayout(DockPanel);
  DockLayout->setContentsMargins(0, 0, 0, 0);
  bodyLayout->addWidget(FramePanel, 1);
  Panel3 = MakePanel("Panel3", BodyPanel);
  Panel3->setFixedHeight(2);
  bodyLayout->addWidget(Panel3);

  // The tree keeps its width when the form grows or shrinks; the body gives way.
  Splitter->setStretchFactor(0, 0);
  Splitter->setStretchFactor(1, 1);

  connect(NavigateTree, &QTreeWidget::currentItemChanged, this,
          Reporting([this] { NodeChange(); }));
  // Expanding to a node chosen in a collapsed branch widens the tree only after the choice.
  connect(NavigateTree->horizontalScrollBar(), &QScrollBar::rangeChanged, this,
          Reporting([this] { ShowNodeCaption(NavigateTree->currentItem()); }));
  connect(NavigateTree, &QTreeWidget::itemExpanded, this,
          Reporting([this](QTreeWidgetItem* node) { NavigateTreeExpansion(node); }));
  connect(NavigateTree, &QTreeWidget::itemCollapsed, this,
          Reporting([this](QTreeWidgetItem* node) { NavigateTreeExpansion(node); }));
  TreePanel->installEventFilter(this);
  BodyPanel->installEventFilter(this);
  // The width the installer drags the tree to is the one kept; a narrowing for a small
  // window is not.
  connect(Splitter, &QSplitter::splitterMoved, this,
          Reporting([this] { OlvaPreferences().ProjectTreeWidth->Value = TreePanel->width(); }));
  SetFormHelpContext(this, HelpContext);
  FormCreate();
}

TfrmTreeForm::~TfrmTreeForm() {
  // The controls outlive this part of the form: nothing they signal may reach it.
  NavigateTree->disconnect(this);
  TreePanel->removeEventFilter(this);
  BodyPanel->removeEventFilter(this);
  // The pages go first, while the form they live in is still whole (the one shown, and any
  // replaced one whose deferred delete has not come yet).
  for (TOlvaPage* page : DockPanel->findChildren<TOlvaPage*>(Qt::FindDirectChildrenOnly))
    delete page;
  plat::UnregisterTarget(Handle);
}

void TfrmTreeForm::FormCreate() {
  TreeUpdateMessage = plat::RegisterWindowMessage(TreeUpdateMessageName);
  Handle = plat::RegisterTarget([this](const plat::TMessage& message) {
    if (message.Msg == TreeUpdateMessage) TreeUpdate();
  });
  TIntegerPreference* treeWidth = OlvaPreferences().ProjectTreeWidth;
  if (treeWidth->Value < 30) treeWidth->Value = 100;
  LayoutGuard = true;
  SetTreePanelWidth(treeWidth->Value);
  LayoutGuard = false;
}

QTreeWidgetItem* TfrmTreeForm::AddNode(QTreeWidgetItem* parent, const std::string& caption,
                                       bool framed, int expandedImageIndex,
                                       const std::string& pageClassName, int imageIndex) {
  auto* node = new TNavigateNode;
  TTreeNodeData& data = node->Data;
  data.Framed = framed;
  data.Caption = caption;
  data.PageClassName = pageClassName;
  data.ImageIndex = imageIndex;
  data.ExpandedImageIndex = expandedImageIndex == -1 ? imageIndex : expandedImageIndex;
  data.Node = node;
  node->setText(0, QString::fromStdString(caption));
  node->setToolTip(0, QString::fromStdString(caption));
  if (parent)
    parent->addChild(node);
  else
    NavigateTree->addTopLevelItem(node);
  node->setIcon(0, ImageOf(node));
  return node;
}

TTreeNodeData* TfrmTreeForm::NodeData(QTreeWidgetItem* node) {
  auto* navigateNode = dynamic_cast<TNavigateNode*>(node);
  return navigateNode ? &navigateNode->Data : nullptr;
}

QIcon TfrmTreeForm::ImageOf(QTreeWidgetItem* node) const {
  TTreeNodeData* data = NodeData(node);
  if (!data || !Images) return {};
  return Images(node->isExpanded() ? data->ExpandedImageIndex : data->ImageIndex);
}

void TfrmTreeForm::SetImages(TIndexedIcons images) {
  Images = images;
  for (QTreeWidgetItemIterator it(NavigateTree); *it; ++it) (*it)->setIcon(0, ImageOf(*it));
}

void TfrmTreeForm::NavigateTreeExpansion(QTreeWidgetItem* node) { node->setIcon(0, ImageOf(node)); }

void TfrmTreeForm::HostIn(QWidget* panel) {
  hide();
  setParent(panel);
  QLayout* layout = panel->layout();
  if (!layout) {
    layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  layout->addWidget(this);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, panel->palette().color(QPalette::Window));
  setPalette(palette);
  show();
}

void TfrmTreeForm::ShowPage(const std::string& className) {
  CheckRebuild("The project's page");
  TLook look("a page shown");
  TUpdateLockScope lock([this] { TakeUpdateLock(); }, [this] { ReleaseUpdateLock(); });
  TWaitCursor wait;
  // A handler of the page shown until now may be running below (a question, a wait that
  // runs the window's messages): the page goes out of sight now and is freed once that has
  // unwound.
  if (TOlvaPage* replaced = Page) {
    Page = nullptr;
    replaced->hide();
    DockLayout->removeWidget(replaced);
    replaced->deleteLater();
  }
  HelpContext = 0;
  SetFormHelpContext(this, 0);
  TOlvaPage* page = CreateEditorPage(className, Links, DockPanel);
  if (!page) return;
  Page = page;
  DockLayout->addWidget(page);
  page->setPalette(palette());
  page->setFont(font());
  page->show();
  HelpContext = page->GetHelpContext();
  SetFormHelpContext(this, HelpContext);
}

// The tree keeps its width, which the deepest captions outgrow: the chosen node scrolls
// sideways into sight, its icon first.
void TfrmTreeForm::ShowNodeCaption(QTreeWidgetItem* node) {
  if (!node) return;
  const QModelIndex index = NavigateTree->indexFromItem(node);
  const QRect shown = NavigateTree->visualRect(index);
  const int right = shown.left() + NavigateTree->sizeHintForIndex(index).width();
  const int past = right - NavigateTree->viewport()->width();
  const int step = shown.left() < 0 ? shown.left() : std::clamp(past, 0, shown.left());
  QScrollBar* bar = NavigateTree->horizontalScrollBar();
  bar->setValue(bar->value() + step);
}

void TfrmTreeForm::NavigateTreeChange(QTreeWidgetItem* node) {
  CurrentNode = node;
  TTreeNodeData* data = NodeData(node);
  if (!data) return;
  std::string breadcrumb;
  for (QTreeWidgetItem* step = node; step; step = step->parent()) {
    TTreeNodeData* stepData = NodeData(step);
    std::string caption = stepData ? stepData->Caption : step->text(0).toStdString();
    breadcrumb = breadcrumb.empty() ? caption : caption + " > " + breadcrumb;
  }
  Breadcrumb = breadcrumb;
  HeaderPanel->SetCaption(QString::fromStdString(Breadcrumb));
  CurrentCaption = data->Caption;
  ShowPage(data->PageClassName);
  SetBevelled(FramePanel, data->Framed);
}

// --- deferred re-layout

void TfrmTreeForm::TakeUpdateLock() {
  if (UpdateLockCount++ == 0) setUpdatesEnabled(false);
}

void TfrmTreeForm::ReleaseUpdateLock() {
  if (--UpdateLockCount <= 0) {
    UpdateLockCount = 0;
    setUpdatesEnabled(true);
  }
}

void TfrmTreeForm::PostTreeUpdate() {
  TakeUpdateLock();
  plat::PostMessage(Handle, TreeUpdateMessage);
}

void TfrmTreeForm::resizeEvent(QResizeEvent* event) {
  RunReporting([&] {
    QWidget::resizeEvent(event);
    FormResize();
  });
}

bool TfrmTreeForm::eventFilter(QObject* watched, QEvent* event) {
  return DeliverReportingExceptions([&]() -> bool {
    if (event->type() == QEvent::Resize) {
      if (watched == TreePanel) TreePanelResize();
      if (watched == BodyPanel) BodyPanelResize();
    }
    return QWidget::eventFilter(watched, event);
  });
}

void TfrmTreeForm::FormResize() { PostTreeUpdate(); }

void TfrmTreeForm::BodyPanelResize() { PostTreeUpdate(); }

void TfrmTreeForm::TreePanelResize() { PostTreeUpdate(); }

void TfrmTreeForm::TreeUpdate() {
  if (!LayoutGuard) {
    LayoutGuard = true;
    // The tree gives way to a narrow body only for as long as the body is narrow: a window
    // that opens at its design size and is maximised a moment later (as the window manager
    // does it, after the first layout) keeps the width the installer gave the tree.
    const int room = width() - Splitter->handleWidth() - MinimumBodyWidth;
    const int wanted = OlvaPreferences().ProjectTreeWidth->Value;
    if (BodyPanel->width() < MinimumBodyWidth)
      SetTreePanelWidth(room);
    else if (TreePanel->width() < wanted && room > TreePanel->width())
      SetTreePanelWidth(std::min(wanted, room));
    LayoutGuard = false;
  }
  BodyPanel->update();
  ReleaseUpdateLock();
}

void TfrmTreeForm::SetTreePanelWidth(int width) {
  width = std::max(width, TreePanel->minimumWidth());
  QList<int> sizes = Splitter->sizes();
  int total = sizes.size() == 2 ? sizes[0] + sizes[1] : 0;
  if (total <= 0) {
    // Not laid out yet: the tree starts at that width.
    TreePanel->resize(width, TreePanel->height());
    Splitter->setSizes({width, std::max(Splitter->width() - Splitter->handleWidth() - width, 1)});
    return;
  }
  Splitter->setSizes({width, std::max(total - width, 0)});
}

// --- the project's nodes

namespace {

struct TProjectNode {
  int Parent;           // index of the parent row; -1 for the root
  const char* Caption;  // null: the project's title
  const char* PageClassName;
  int ImageIndex;
  bool Framed;
};

const TProjectNode ProjectNodes[] = {
    {-1, nullptr, "TSummaryForm", 3, false},
    {0, "Lighting Devices", "TDeviceEditorForm", 1, false},
    {0, "Users", "TUserEditorForm", 7, false},
    {0, "Telephony", "TTelephonyEditForm", 6, false},
    {0, "Audio", "TAudioEditForm", 9, false},
    {0, "Project", "TProjectEditForm", 8, false},
    {0, "Installer", "TInstallerEditForm", 10, true},
    {0, "Mode", "TModeEditForm", 4, false},
    {0, "Notification", "TNotificationEditForm", 11, false},
    {0, "Operation", "TOperationEditForm", 12, false},
    {0, "Security Events", "TFirmwareSecurityEventForm", 13, false},
    {0, "Security Zones", "TSecurityZoneEditorForm", 14, false},
    {0, "Custom Words", "TCustomWordsForm", 15, false},
    {0, "Messages", "TMenuItemEditor", 2, false},  // 13
    {13, "Welcome", "TMessageWelcomeForm", 5, false},
    {13, "Global", "TMessageGlobalsForm", 5, false},
    {13, "Notification", "TMessageNotificationForm", 5, false},
    {13, "Main Menu", "TMessageMainMenuForm", 5, false},  // 17
    {17, "Status Menu", "TMessageStatusMenu", 5, false},
    {17, "Control Menu", "TMessageControlMenuForm", 5, false},  // 19
    {19, "Lighting Control", "TMessageLightingControlForm", 5, false},
    {19, "Security Control", "TMessageSecurityControlForm", 5, false},
    {17, "Advanced Options Menu", "TMessageAdvancedOptionsForm", 5, false},
    {17, "Change Configuration", "TMessageChangeConfigForm", 5, false},  // 23
    {23, "Access Code", "TMessageAccessCodeForm", 5, false},
    {23, "Mode", "TMessageModeForm", 5, false},
    {23, "Ring Count", "TMessageRingCountForm", 5, false},
    {23, "Users", "TMessageUserMenuForm", 5, false},  // 27
    {27, "Add User", "TMessageAddUserForm", 5, false},
    {27, "Remove User", "TMessageRemoveUserForm", 5, false},
    {27, "Change Password", "TMessageChangeUserPasswordForm", 5, false},
    {27, "Query Users", "TMessageListAllUsersForm", 5, false},
    {17, "Connect to Zarn", "TMessageConnectToZarnForm", 5, false},
    {17, "Reprogram Configuration", "TMessageReprogramConfigForm", 5, false},
};

}  // namespace

QTreeWidgetItem* AddProjectNodes(TfrmTreeForm* form, const std::string& projectTitle) {
  std::vector<QTreeWidgetItem*> nodes;
  for (const TProjectNode& row : ProjectNodes) {
    QTreeWidgetItem* parent = row.Parent < 0 ? nullptr : nodes[static_cast<size_t>(row.Parent)];
    nodes.push_back(form->AddNode(parent, row.Caption ? row.Caption : projectTitle, row.Framed, -1,
                                  row.PageClassName, row.ImageIndex));
  }
  QTreeWidgetItem* root = nodes.front();
  root->setExpanded(true);
  form->NavigateTree->setCurrentItem(root);
  return root;
}
