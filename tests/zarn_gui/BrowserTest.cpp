/*
 * Exercises the browser half of a main form: its tree, list, heading, path line, toolbar, popup
 * menus, column storage and embedded dialogs. The tests act on a real form through free functions
 * that take the browser context, then read the outcome back from the Qt widgets. A node manager
 * attached to a tree node or list row supplies columns, menu items, rows or a dialog, and small
 * subclasses here override just what a test needs. Showing a node is the usual trigger: it lays
 * out columns, refills the list and updates the path, so nodes and managers are prepared before
 * that call.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QHeaderView>
#include <QStatusBar>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QTreeWidget>
#include <fstream>
#include <stdexcept>

#include "installation/gui/TBrowserContext.h"
#include "installation/gui/TfrmTobrinMain.h"
#include "installation/gui/TnmNetwork.h"
#include "keshxml/Kel_TKeshElementStateSubscriber.h"
#include "keshxml/Kel_TStringAttribute.h"
#include "platform/Messages.h"
#include "qaldo/QaldoExceptions.h"
#include "shell/Kel_TApplicationManager.h"
#include "shell/Kel_TDialogDirector.h"

namespace {

TEST(BrowserServices, EscapeMenuCaptionDoublesLoneAmpersands) {
  // The pair "&&" grows by one character to "&&&", so the escaping is not a replacement of each
  // ampersand by two, which would give four.
  const std::pair<const char*, const char*> cases[] = {
      {"A&B", "A&&B"}, {"&&", "&&&"}, {"", ""}, {"ab", "ab"}};
  for (const auto& [text, escaped] : cases) EXPECT_EQ(EscapeMenuCaption(text), escaped) << text;
}

// A host made of the form's controls, with plain node managers.
class BrowserSpine : public ::testing::Test {
 protected:
  // Form must stay declared before Browser: members are initialised in declaration order, and
  // Browser is taken from Form. GoogleTest builds a new fixture for each test, so no tree, list or
  // menu state carries over.
  TfrmTobrinMain Form;
  TBrowserContext* Browser = Form.Browser();

  // Hangs a captioned node under parent, or at the root when parent is null, giving it a plain
  // manager unless one is passed. The result is null when the browser refuses the node, as it does
  // while Clearing is set, hence the check before the caption is written.
  TTreeNode* AddNode(TTreeNode* parent, const char* text, TNodeManager* manager = nullptr) {
    if (!manager) manager = New<TnmBASE>();
    TTreeNode* node = BrowserAddTreeNode(Browser, parent, nullptr, manager, nullptr, false);
    if (node) node->setText(0, text);
    return node;
  }
};

TEST_F(BrowserSpine, ColumnsPathAndCountFollowTheShownNode) {
  auto* manager = New<TnmBASE>();
  manager->AddColumn("&Address", 50);
  manager->AddColumn("Name", 50);
  manager->AddColumn("Kind", 50);
  // Deliberately past the end: with three columns the valid indexes are 0 to 2, and the arrow is
  // expected on column 2, the last one.
  Browser->SortColumn = 5;
  TTreeNode* a = AddNode(nullptr, "A");
  TTreeNode* b = AddNode(a, "B");
  TTreeNode* c = AddNode(b, "C", manager);
  // These rows must be gone once the node is shown. Three more are added afterwards, and the
  // status bar has to say 3, not 6.
  for (int i = 0; i < 3; ++i) BrowserAddListItem(Browser, nullptr, nullptr);
  BrowserShowNode(Browser, c);
  QTreeWidgetItem* header = Form.lsvMain->headerItem();
  // The leading ampersand in "&Address" is a mark, not text: it is dropped from the header and
  // turns into right alignment, while "Name" without one is not right-aligned.
  EXPECT_EQ(header->text(0), "Address");
  EXPECT_TRUE(header->textAlignment(0) & Qt::AlignRight);
  EXPECT_EQ(header->text(1), "Name");
  EXPECT_FALSE(header->textAlignment(1) & Qt::AlignRight);
  EXPECT_EQ(Form.lsvMain->header()->sortIndicatorSection(), 2);
  EXPECT_EQ(Form.lblPath->text(), " Contents of 'A\\B\\C'");
  for (int i = 0; i < 3; ++i) BrowserAddListItem(Browser, nullptr, nullptr);
  BrowserShowObjectCount(Browser);
  EXPECT_EQ(Form.StatusBar1->findChild<QLabel*>("StatusPanel0")->text(), "3 object(s)");
  // The path follows the node passed in, not the one last shown: C is still on display, yet the
  // line shrinks to A alone.
  BrowserShowPath(Browser, a);
  EXPECT_EQ(Form.lblPath->text(), " Contents of 'A'");
}

// Node captions carry names from the gateway and the installer: the heading and the path line
// show them as the text they are, laid out as a plain label lays that text out.
TEST_F(BrowserSpine, HeadingAndPathShowNamesAsText) {
  Form.show();
  // Compares layout sizes, because text() returns the same string whether or not tags are
  // interpreted. A label that took "<B>x</B>" as markup would measure a single bold x, while the
  // plain probe measures all eight characters. The probe copies the label's font so that only the
  // text format can make a difference.
  const auto shownAsText = [](const QLabel* label) {
    QLabel plain;
    plain.setFont(label->font());
    plain.setTextFormat(Qt::PlainText);
    plain.setText(label->text());
    return label->sizeHint() == plain.sizeHint();
  };
  for (const char* name : {"<B>x</B>", "a<b", "<FONT color =\"clRed\">y"}) {
    BrowserShowNode(Browser, AddNode(nullptr, name));
    BrowserSetCaption(Browser, name);
    for (const QLabel* label : {Form.lblPath, Form.lblHeading})
      EXPECT_TRUE(shownAsText(label)) << name << " " << label->objectName().toStdString();
  }
}

TEST_F(BrowserSpine, RemovingTheLastNodeEmptiesTheTreeOnceAndClearingAddsNothing) {
  int emptied = 0;
  Browser->OnTreeEmptied = [&](TBrowserContext*) { ++emptied; };
  TTreeNode* a = AddNode(nullptr, "A");
  // The child goes together with its parent, and the pair must raise the event once, not once per
  // node.
  AddNode(a, "child");
  BrowserAddListItem(Browser, nullptr, New<TnmBASE>());
  BrowserRemoveNode(Browser, a);
  EXPECT_EQ(emptied, 1);
  EXPECT_EQ(Form.lsvMain->topLevelItemCount(), 0);
  Browser->Clearing = true;
  // While Clearing is set an add yields null. The final count shows that neither this refusal nor
  // resetting the flag reports an empty tree again.
  EXPECT_EQ(AddNode(nullptr, "X"), nullptr);
  Browser->Clearing = false;
  EXPECT_EQ(emptied, 1);
}

TEST_F(BrowserSpine, DeleteItemsNeverReachTheToolbarAndFixedItemsStay) {
  TTreeNode* a = AddNode(nullptr, "A");
  BrowserShowNode(Browser, a);
  Browser->TreeView->setCurrentItem(a);
  // Drops whatever the menu already holds, so that the toolbar is built from exactly the three
  // items added below.
  ClearPopupMenu(Form.PopupMenu2);
  AddPopupMenuItem(
      Form.PopupMenu2, "Delete Network", true, {}, {}, 2, [] {}, nullptr);
  AddPopupMenuItem(
      Form.PopupMenu2, "Open Network", true, {}, {}, 3, [] {}, nullptr);
  AddPopupMenuItem(
      Form.PopupMenu2, "No Image", true, {}, {}, -1, [] {}, nullptr);
  BrowserBuildToolbarFromMenu(Browser, false);
  EXPECT_EQ(BrowserFindToolbarItem(Browser, "Delete Network"), nullptr);
  EXPECT_NE(BrowserFindToolbarItem(Browser, "Open Network"), nullptr);
  EXPECT_NE(BrowserFindToolbarItem(Browser, "No Image"), nullptr);
  // Captions are matched with regard to case.
  EXPECT_EQ(BrowserFindToolbarItem(Browser, "open network"), nullptr);
  // With true, the item added with -1 is left out. The second build also replaces the first one's
  // items: the three fixed actions plus "Open Network" make the 4 counted below, and leftovers
  // would raise that number.
  BrowserBuildToolbarFromMenu(Browser, true);
  EXPECT_NE(BrowserFindToolbarItem(Browser, "Open Network"), nullptr);
  EXPECT_EQ(BrowserFindToolbarItem(Browser, "No Image"), nullptr);
  const QList<QAction*> items = Form.tbContext->actions();
  for (QAction* fixed : {Form.tbNew, Form.tbPrint, Form.tbDelete})
    EXPECT_TRUE(items.contains(fixed));
  EXPECT_EQ(items.size(), 4);
}

// A failure that carries no number of its own reaches the installer in its own words, without
// its class name, from the tree's popup and from the toolbar's copy of the item alike.
TEST_F(BrowserSpine, AFailingItemShowsItsOwnMessageWithoutItsClass) {
  RegisterUnexpectedFailureError();
  std::vector<std::string> shown;
  // Takes the place of the error dialog, so no window waits for an answer. The hook writes to
  // shown by reference, so shown is declared first and outlives it.
  TErrorDialogHookScope hook([&](const TErrorDialogRequest& request) {
    std::string text = request.MessageText;
    // Detail lines are joined with "|", so an unwanted one would show up in the comparison; the
    // expected strings contain none.
    for (const std::string& line : request.Details) text += "|" + line;
    shown.push_back(text);
    return TErrorDialogAnswer{1};
  });
  TTreeNode* a = AddNode(nullptr, "A");
  BrowserShowNode(Browser, a);
  Browser->TreeView->setCurrentItem(a);
  ClearPopupMenu(Form.PopupMenu2);
  QAction* open = AddPopupMenuItem(
      Form.PopupMenu2, "Open Network", true, {}, {}, 3,
      [] { throw EQaldoCommandError("Unexpected response from Qaldo: 500 busy"); }, nullptr);
  QAction* scan = AddPopupMenuItem(
      Form.PopupMenu2, "Scan Network", true, {}, {}, 4,
      [] { throw std::runtime_error("no serial port"); }, nullptr);
  BrowserBuildToolbarFromMenu(Browser, false);
  // The handlers throw, yet trigger() has to return normally: the exception must be caught and
  // reported within the item, or the test would end here.
  open->trigger();
  scan->trigger();
  BrowserFindToolbarItem(Browser, "Open Network")->trigger();
  EXPECT_EQ(shown,
            (std::vector<std::string>{"Unexpected response from Qaldo: 500 busy", "no serial port",
                                      "Unexpected response from Qaldo: 500 busy"}));
}

// A node whose rows fill the list in their own order.
class TOrderedRowsNode : public TnmBASE {
  KEL_CLASS(TOrderedRowsNode, TnmBASE)
 public:
  std::vector<std::pair<QString, QString>> Rows;
  // Rows is read anew at each showing, so a test can change it and show the node again to get a
  // different fill order.
  void ShowContent() override {
    TnmBASE::ShowContent();
    for (const auto& [name, number] : Rows) {
      TListItem* row = BrowserAddListItem(Browser, nullptr, nullptr);
      row->setText(0, name);
      row->setText(1, number);
    }
  }
};

// The arrow is where the rows' order is: a node's own order shows none, a sorted list shows
// its column, and a click sorts by the column clicked, numbers as numbers.
TEST_F(BrowserSpine, TheSortArrowTellsTheRowsOrder) {
  auto* manager = New<TOrderedRowsNode>();
  manager->AddColumn("Name", 50);
  manager->AddColumn("Address", 50);
  // The numbers are picked so that text and numeric order differ: as text "136" comes before "56"
  // and "9", as numbers 9, 56, 136. The names are out of order too, so SortColumn 0 does not
  // describe the fill and the arrow is expected to be absent, section -1.
  manager->Rows = {{"Lighting", "56"}, {"Heating", "136"}, {"Blinds", "9"}};
  TTreeNode* node = AddNode(nullptr, "A", manager);
  auto names = [this] {
    std::vector<std::string> texts;
    for (int i = 0; i < Form.lsvMain->topLevelItemCount(); ++i)
      texts.push_back(Form.lsvMain->topLevelItem(i)->text(0).toStdString());
    return texts;
  };
  QHeaderView* header = Form.lsvMain->header();
  Browser->SortColumn = 0;
  BrowserShowNode(Browser, node);
  EXPECT_EQ(names(), (std::vector<std::string>{"Lighting", "Heating", "Blinds"}));
  EXPECT_EQ(header->sortIndicatorSection(), -1);

  // Emitting the header's signal stands in for a mouse click on the second column.
  emit header->sectionClicked(1);
  EXPECT_EQ(names(), (std::vector<std::string>{"Blinds", "Lighting", "Heating"}));
  EXPECT_EQ(header->sortIndicatorSection(), 1);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
  // A row changed by an action takes its place once the action is over, not in a gateway wait
  // of it, where the rows stay where the action found them.
  Form.lsvMain->topLevelItem(0)->setText(1, "200");
  plat::ProcessMessagesWhileWaiting();
  EXPECT_EQ(names(), (std::vector<std::string>{"Blinds", "Lighting", "Heating"}));
  // The ordinary event loop does the postponed sort: Blinds now has 200, so it moves behind 56 and
  // 136.
  QCoreApplication::processEvents();
  EXPECT_EQ(names(), (std::vector<std::string>{"Lighting", "Heating", "Blinds"}));

  // The same rows, now filled in name order. SortColumn 0 therefore matches what the list shows,
  // and the arrow appears where it was missing before.
  manager->Rows = {{"Blinds", "9"}, {"Heating", "136"}, {"Lighting", "56"}};
  Browser->SortColumn = 0;
  BrowserShowNode(Browser, node);
  EXPECT_EQ(header->sortIndicatorSection(), 0);
}

TEST_F(BrowserSpine, StoredColumnWidthsAreReadPerNodeClass) {
  {
    // Overwrites any file already at this path. The inner block closes the stream, which flushes
    // the text to disk before the widths are read.
    std::ofstream ini(ColumnsIniFile());
    ini << "[TnmNetwork]\ncol1=77\ncol0=3\n";
  }
  auto* manager = New<TnmNetwork>();
  TTreeNode* node = BrowserAddTreeNode(Browser, nullptr, nullptr, manager, nullptr, false);
  // Columns are built before the storage is bound, so the stored widths have header sections to
  // apply to. Of the two, 77 is taken as it is, while 3 is raised to 15.
  BrowserBuildColumns(Browser, manager->Columns);
  manager->BindColumnStorage();
  EXPECT_EQ(Form.lsvMain->header()->sectionSize(1), 77);
  EXPECT_EQ(Form.lsvMain->header()->sectionSize(0), 15);
  // The installer's width is kept in the same section.
  Form.lsvMain->header()->resizeSection(0, 40);
  // The file is read straight after the resize with nothing in between, so a width has to be
  // written at the moment it changes.
  std::ifstream ini(ColumnsIniFile());
  const std::string text((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("col0=40"), std::string::npos) << text;
  BrowserRemoveNode(Browser, node);
  // Removes the file so that these widths do not reach a later reader of the same path.
  std::remove(ColumnsIniFile().c_str());
}

}  // namespace

namespace {

TEST_F(BrowserSpine, PopupMenusCarryDeleteOnlyForShownNodesAndNameTheEditItem) {
  // This manager belongs to no tree node or list row. Its delete caption must therefore stay out
  // of the menu, and the edit item ends after "Edit " with no name to add.
  TOwned<TnmBASE> loose(New<TnmBASE>());
  loose->DeleteCaption = "Delete Thing";
  loose->EditEnabled = true;
  QMenu menu;
  loose->BuildPopupMenu(&menu);
  // A separator shows as "-" here; it is drawn as a line without text.
  auto captionsOf = [&menu] {
    std::vector<std::string> captions;
    for (QAction* item : menu.actions()) {
      EXPECT_TRUE(!item->isSeparator() || item->text().isEmpty());
      captions.push_back(item->isSeparator() ? "-" : item->text().toStdString());
    }
    return captions;
  };
  EXPECT_EQ(captionsOf(), (std::vector<std::string>{"-", "Edit "}));

  auto* manager = New<TnmBASE>();
  manager->DeleteCaption = "Delete Thing";
  manager->EditEnabled = true;
  BrowserAddListItem(Browser, nullptr, manager)->setText(0, "Row 1");
  // Fills the same menu a second time. Three entries are expected rather than five, so building
  // has to clear the earlier ones first.
  manager->BuildPopupMenu(&menu);
  EXPECT_EQ(captionsOf(), (std::vector<std::string>{"Delete Thing", "-", "Edit Row 1"}));
}

TEST_F(BrowserSpine, OnlyTheLastDestroyedManagersSubscriberIsKept) {
  TOwned<TStringAttribute> first(New<TStringAttribute>(nullptr, "first"));
  TOwned<TStringAttribute> second(New<TStringAttribute>(nullptr, "second"));
  TListItem* one = BrowserAddListItem(Browser, first.get(), New<TnmBASE>());
  TListItem* two = BrowserAddListItem(Browser, second.get(), New<TnmBASE>());
  // Fetched before the removals, since the row's manager can't be asked afterwards. It is used
  // only for an address comparison.
  TObject* secondSubscriber = NodeManagerOf(two)->Subscriber;
  BrowserRemoveListItem(Browser, one);
  BrowserRemoveListItem(Browser, two);
  // An ASSERT, because front() on an empty container would be undefined behaviour.
  ASSERT_EQ(Browser->RetiredSubscribers.size(), 1u);
  EXPECT_EQ(Browser->RetiredSubscribers.front().get(), secondSubscriber);
}

// A director whose form is a plain dialog.
class TPanelDirector : public TDialogDirector {
  KEL_CLASS(TPanelDirector, TDialogDirector)
 public:
  // The dialog is created without a parent; being shown through a node is what places it inside
  // the form's panel.
  void CreateForm() override { Form = new QDialog; }
};

class TDirectorNode : public TnmBASE {
  KEL_CLASS(TDirectorNode, TnmBASE)
 public:
  // These two settings are all a node needs for a director to be created from the class when the
  // node is shown.
  TDirectorNode() {
    ShowDirector = true;
    DirectorClassRef = TPanelDirector::StaticClass();
  }
};

TEST_F(BrowserSpine, AnEmbeddedDirectorLivesInItsPanelUntilReleasedAfterItFinished) {
  Form.show();
  auto* manager = New<TDirectorNode>();
  TTreeNode* node = AddNode(nullptr, "Directed", manager);
  BrowserShowNode(Browser, node);
  ASSERT_NE(manager->Director, nullptr);
  QDialog* form = manager->Director->Form;
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->parentWidget(), Form.pnlDirector);
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(Form.lsvMain->isVisible());
  EXPECT_TRUE(Form.pnlDirector->isVisible());

  // Not finished: released means hidden.
  EXPECT_TRUE(manager->ReleaseDirector());
  // ReleaseDirector returns true both here and after finishing, so the Director pointer is what
  // tells a hidden director from a destroyed one.
  EXPECT_NE(manager->Director, nullptr);
  EXPECT_FALSE(form->isVisible());
  // Shown again, the same director's form comes back.
  BrowserShowNode(Browser, node);
  EXPECT_TRUE(manager->Director->Form->isVisible());
  // Finishing only raises the flag; the director goes with the ReleaseDirector call that follows.
  // The local form pointer is not used past that point.
  manager->Director->Finished();
  EXPECT_TRUE(manager->DirectorFinishedFlag);
  EXPECT_TRUE(manager->ReleaseDirector());
  EXPECT_EQ(manager->Director, nullptr);
}

}  // namespace
