// The host of the main window's client area: a navigation tree of the project's sections on
// the left and, on the right, a header that shows where the user is over the page of the
// selected node. The tree keeps only the page's class name per node; the page is made when
// its node is selected and freed at the next selection. Resizing defers the re-layout of the
// panels to the registered message "OLVA_TREE_UPDATE_MSG", and keeps the tree's width in the
// "Project Tree Width" preference.
#pragma once

#include <QPointer>
#include <QTreeWidgetItem>
#include <QWidget>
#include <cstdint>
#include <string>

#include "keshgui/QtMessagePump.h"
#include "olva/gui/OlvaImages.h"
#include "olva/gui/TOlvaPage.h"
#include "platform/Messages.h"

class QFrame;
class QScrollArea;
class QSplitter;
class QTreeWidget;
class QVBoxLayout;
class TKel_Header;

// What a node of the tree carries.
struct TTreeNodeData {
  // The page is shown inside the frame's bevels.
  bool Framed = false;
  std::string Caption;
  // The registered class name of the node's page.
  std::string PageClassName;
  int ImageIndex = -1;
  // The image while the node is expanded.
  int ExpandedImageIndex = -1;
  QTreeWidgetItem* Node = nullptr;
};

inline constexpr const char* TreeUpdateMessageName = "OLVA_TREE_UPDATE_MSG";
// The body's narrowest width: below it the tree gives way.
inline constexpr int MinimumBodyWidth = 590;

class TfrmTreeForm : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmTreeForm(const TOlvaPageLinks& links, QWidget* parent = nullptr);
  ~TfrmTreeForm() override;

  QFrame* TreePanel;
  QFrame* Panel1;
  QTreeWidget* NavigateTree;
  QSplitter* Splitter;
  QFrame* BodyPanel;
  QFrame* TitleBarPanel;
  TKel_Header* HeaderPanel;
  QFrame* FramePanel;
  QScrollArea* DockScroller;
  QFrame* DockPanel;
  QFrame* Panel3;

  // Appends a child of the parent (a top-level node for none); an expanded image index of
  // -1 takes the image index.
  QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, const std::string& caption, bool framed,
                           int expandedImageIndex, const std::string& pageClassName,
                           int imageIndex);
  static TTreeNodeData* NodeData(QTreeWidgetItem* node);
  void SetImages(TIndexedIcons images);
  // Embeds the form in the panel, filling it.
  void HostIn(QWidget* panel);
  // Replaces the hosted page by a new one of the class; a class that is not registered
  // leaves the body empty.
  void ShowPage(const std::string& className);
  // The selection handling: the header shows the way to the node, and its page is hosted.
  void NavigateTreeChange(QTreeWidgetItem* node);

  TOlvaPage* GetPage() const { return Page; }
  // The hosted page's help context; 0 while none is hosted.
  int GetHelpContext() const { return HelpContext; }
  QTreeWidgetItem* GetCurrentNode() const { return CurrentNode; }
  const std::string& GetBreadcrumb() const { return Breadcrumb; }
  const std::string& GetCurrentCaption() const { return CurrentCaption; }
  uint32_t GetTreeUpdateMessage() const { return TreeUpdateMessage; }
  plat::HWND GetHandle() const { return Handle; }
  int GetUpdateLockCount() const { return UpdateLockCount; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  void FormResize();
  void TreePanelResize();
  void BodyPanelResize();
  void TreeUpdate();
  void NavigateTreeExpansion(QTreeWidgetItem* node);
  void ShowNodeCaption(QTreeWidgetItem* node);
  QIcon ImageOf(QTreeWidgetItem* node) const;
  void SetTreePanelWidth(int width);
  void TakeUpdateLock();
  void ReleaseUpdateLock();
  void PostTreeUpdate();

  TOlvaPageLinks Links;
  QVBoxLayout* DockLayout;
  QPointer<TOlvaPage> Page;
  TIndexedIcons Images = nullptr;
  int UpdateLockCount = 0;
  QTreeWidgetItem* CurrentNode = nullptr;
  std::string Breadcrumb;
  std::string CurrentCaption;
  uint32_t TreeUpdateMessage = 0;
  plat::HWND Handle = 0;
  bool LayoutGuard = false;
  int HelpContext = 1;
  // The tree's current node changes inside work too (a transfer's waits): its page is shown
  // outside them.
  TViewStep NodeChange{this,
                       [this] {
                         NavigateTreeChange(NavigateTree->currentItem());
                         ShowNodeCaption(NavigateTree->currentItem());
                       },
                       TStepNeeds::View};
};

// The nodes of a project under a root node captioned with the project's title, the root
// expanded and selected (which hosts the root's page); answers the root.
QTreeWidgetItem* AddProjectNodes(TfrmTreeForm* form, const std::string& projectTitle);
