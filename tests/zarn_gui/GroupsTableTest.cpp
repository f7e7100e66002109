// The groups table: the paste reader, pasting into the table, the checks of OK, the rows'
// count and the adding of rows by button and by Enter, the address lists of the cells, and
// the agent that appends and saves the groups or frees them all.
#include <QClipboard>
#include <QGuiApplication>
#include <QMetaObject>
#include <QTest>

#include "DialogFixtures.h"
#include "GuiBaseFixtures.h"
#include "installation/gui/Kel_TZarnApplicationGUIAgent.h"
#include "installation/gui/Kel_TddGroupsAdd.h"
#include "installation/gui/Kel_TfrmGroupsAdd.h"
#include "keshgui/Kel_TAdvStringGrid.h"
#include "keshxml/Kel_TKeshCollectionVariable.h"

namespace {

// Each case pairs a pasted text with what the reader must return. Message 0 means nothing was
// wrong, and the two lists then run in step, one entry for each line. A refused text returns both
// lists empty, even when its earlier lines read well: "7\tKitchen\r3\tHall\r" keeps no Kitchen.
TEST(GroupPaste, ReadsAddressesAndNamesOrTellsWhatIsWrong) {
  struct TCase {
    const char* Text;
    std::vector<std::string> Addresses, Names;
    int32_t Message;
    // For a bad or taken address this is the address as it was pasted, so "3" stays "3" and is not
    // padded to "003" as the accepted addresses are.
    std::string Parameter;
  } cases[] = {
      {"7\tKitchen\r12\t Hall \r", {"007", "012"}, {"Kitchen", "Hall"}, 0, ""},
      // Line feeds alone, or after a carriage return, end lines too; so does the end.
      {"7\tKitchen\n12\tHall\n", {"007", "012"}, {"Kitchen", "Hall"}, 0, ""},
      {"7\tKitchen\r\n12\tHall", {"007", "012"}, {"Kitchen", "Hall"}, 0, ""},
      {"Kitchen\rHall", {"", ""}, {"Kitchen", "Hall"}, 0, ""},
      {"Kitchen", {""}, {"Kitchen"}, 0, ""},
      // Each line is read on its own: a first line of a name only takes nothing from the
      // addresses of the lines after it.
      {"Kitchen\r12\tHall\r", {"", "012"}, {"Kitchen", "Hall"}, 0, ""},
      {"Kitchen\r12\tHall\r012\tDen\r", {}, {}, 20010, ""},
      {"", {}, {}, 0, ""},
      {"300\tBig\r", {}, {}, 20013, "300"},
      {"-1\tBelow\r", {}, {}, 20013, "-1"},
      {"seven\tKitchen\r", {}, {}, 20013, "seven"},
      {"7\tKitchen\r3\tHall\r", {}, {}, 20016, "3"},
      {"7\tKitchen\tSpare\r", {}, {}, 20011, "3"},
      {"7\tKitchen\rHall\r", {}, {}, 20011, ""},
      {"7\tKitchen\r007\tHall\r", {}, {}, 20010, ""},
      {"\tKitchen\r", {}, {}, 20012, ""},
      {"7\tKitchen\r\tHall", {}, {}, 20012, ""},
  };
  for (const TCase& c : cases) {
    // The callback tells the reader which numbers are taken. Here that is 3 alone, so the reader
    // is tested without an application, and 7 and 12 pass while 3 gives 20016.
    const TGroupPaste paste = ParseGroupPaste(c.Text, [](int32_t number) { return number == 3; });
    EXPECT_EQ(paste.Message, c.Message) << c.Text;
    EXPECT_EQ(paste.Parameter, c.Parameter) << c.Text;
    EXPECT_EQ(paste.Addresses, c.Addresses) << c.Text;
    EXPECT_EQ(paste.Names, c.Names) << c.Text;
  }
}

// The table for Lighting (groups 1 to 5 and 255), built without being shown.
class GroupsTable : public DialogTest {
 protected:
  // Application is set before the build because building already fills the first row with a free
  // number of that application. Form and Grid can be read after the build only, and are borrowed:
  // this fixture never deletes them.
  void SetUp() override {
    DialogTest::SetUp();
    Result.reset(New<TKeshCollectionVariable>(nullptr));
    Director.reset(New<TddGroupsAdd>());
    Director->Application = Lighting();
    Director->Result = Result.get();
    BuildOnly(*Director);
    Form = Director->GroupsForm();
    Grid = Form->grdGroups;
  }
  // The director goes first, since it holds a plain pointer to the collection that Result owns.
  void TearDown() override {
    Director.reset();
    // Groups that a test left in the collection are freed one by one. Taking item 0 until none is
    // left avoids an index that shifts as items go.
    while (Result->GetCount() > 0) {
      TKeshObject* group = Result->GetItem(0);
      // The group leaves the collection before it is freed, so the collection never holds a dead
      // pointer.
      Result->Remove(group);
      FreeObject(group);
    }
    Result.reset();
    DialogTest::TearDown();
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    // Row 0 is the heading, so the data starts at row 1. A row with two empty cells reads as a
    // single space.
    for (int row = 1; row < Grid->GetRowCount(); ++row)
      rows.push_back(Grid->GetCell(0, row) + " " + Grid->GetCell(1, row));
    return rows;
  }
  // Writes the cells directly, without the paste question or the add button. A test that then
  // relies on the state of the buttons calls UpdateState itself.
  void SetRows(const std::vector<std::pair<std::string, std::string>>& rows) {
    // One row more than the data, for the heading.
    Grid->SetRowCount(static_cast<int>(rows.size()) + 1);
    for (size_t i = 0; i < rows.size(); ++i) {
      Grid->SetCell(0, static_cast<int>(i) + 1, rows[i].first);
      Grid->SetCell(1, static_cast<int>(i) + 1, rows[i].second);
    }
  }
  void Ok() {
    // Old messages are dropped first, so what a test reads afterwards comes from this press alone.
    Messages.clear();
    Form->btnOK->click();
  }
  // The address editor of the row opened, the item with the text chosen and written back.
  std::vector<std::string> ChooseAddress(int row, const std::string& text) {
    // Qt's item rows start at 0 below the heading, while GetCell and SetCell count the heading as
    // row 0. Table row 2 is therefore Qt row 1.
    Grid->setCurrentCell(row - 1, 0);
    Grid->editItem(Grid->item(row - 1, 0));
    auto* list = qobject_cast<QComboBox*>(Grid->indexWidget(Grid->model()->index(row - 1, 0)));
    std::vector<std::string> items;
    // No combo box in the cell gives an empty list, which the caller's check of the size turns
    // into a failure.
    if (!list) return items;
    // The texts are copied while the editor is still open, since closing it may destroy the combo
    // box.
    for (int i = 0; i < list->count(); ++i) items.push_back(list->itemText(i).toStdString());
    list->setCurrentIndex(list->findText(QString::fromStdString(text)));
    // commitData and closeEditor are protected slots of the Qt view, so they are called by name.
    // The commit comes first: it writes the chosen text to the cell, and closing then lets the
    // editor go.
    QMetaObject::invokeMethod(Grid, "commitData", Q_ARG(QWidget*, list));
    QMetaObject::invokeMethod(
        Grid, "closeEditor", Q_ARG(QWidget*, list),
        Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    return items;
  }

  // Declared before Director so that it is destroyed after it, the same order that TearDown keeps.
  TOwned<TKeshCollectionVariable> Result;
  TOwned<TddGroupsAdd> Director;
  TfrmGroupsAdd* Form = nullptr;
  TAdvStringGrid* Grid = nullptr;
};

// Lighting holds 1 to 5, so the first free number is 0. With 0 already in a row, the next row gets
// 6.
TEST_F(GroupsTable, StartsWithOneFilledRowAndCountsInThePlural) {
  EXPECT_EQ(Rows(), std::vector<std::string>{"000 Group 0"});
  EXPECT_EQ(Form->lblGroupCount->text(), "1 Groups");
  // The last remaining row cannot be removed, so the button waits for a second one.
  EXPECT_FALSE(Form->btnRemoveGroup->isEnabled());
  EXPECT_EQ(Grid->currentRow(), 0);
  // The cursor starts in the name column, ready for typing over the proposed name.
  EXPECT_EQ(Grid->currentColumn(), 1);
  Form->btnAddGroup->click();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"000 Group 0", "006 Group 6"}));
  EXPECT_EQ(Form->lblGroupCount->text(), "2 Groups");
  EXPECT_TRUE(Form->btnRemoveGroup->isEnabled());
  EXPECT_EQ(Grid->currentRow(), 1);
  // Remove takes the current row, so the first row is made current to leave 006 behind.
  Grid->setCurrentCell(0, 1);
  Form->btnRemoveGroup->click();
  EXPECT_EQ(Rows(), std::vector<std::string>{"006 Group 6"});
  // Activation leaves typed rows alone.
  Grid->SetCell(1, 1, "Cellar");
  // Called directly because the form is not shown in this test.
  Director->FormActivated();
  EXPECT_EQ(Rows(), std::vector<std::string>{"006 Cellar"});
}

// The limit counts groups and rows together. Lighting has 251 groups here, so one row makes 252
// and four more make 256. The button is still enabled at 255 and goes off at 256.
TEST_F(GroupsTable, RowsAreAddedWhileGroupsAndRowsAreAtMost255) {
  // Lighting then holds 0 to 249 and 255: five numbers are left.
  for (int n = 0; n <= 249; ++n)
    if (!Lighting()->Groups->ContainsNumber(n)) Lighting()->Groups->CreateGroup()->SetAddress(n);
  // Replaces the row 000 that SetUp built, whose number has just been given to a group.
  SetRows({{"250", "Group 250"}});
  // SetRows bypasses the director, so the button state is worked out again before the first click.
  Director->UpdateState();
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(Form->btnAddGroup->isEnabled()) << i;
    Form->btnAddGroup->click();
  }
  EXPECT_EQ(Rows().back(), "254 Group 254");
  EXPECT_FALSE(Form->btnAddGroup->isEnabled());
  EXPECT_FALSE(Director->CanAddRow());
}

TEST_F(GroupsTable, EnterAddsARowOnTheLastRowAndElseMovesToTheNextName) {
  // The form is really shown here, because key presses need a visible window with the focus in the
  // table.
  Form->show();
  Grid->setFocus();
  QTest::keyClick(Grid, Qt::Key_Return);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"000 Group 0", "006 Group 6"}));
  EXPECT_TRUE(Form->isVisible()) << "Enter in the table never presses OK";
  // Starting from the address column shows that Enter goes to the name column of the next row and
  // not straight down.
  Grid->setCurrentCell(0, 0);
  // Qt tells the keypad's Enter from the main Return key used above, so both are tried.
  QTest::keyClick(Grid, Qt::Key_Enter);
  EXPECT_EQ(Rows().size(), 2u);
  EXPECT_EQ(Grid->currentRow(), 1);
  EXPECT_EQ(Grid->currentColumn(), 1);
  Form->hide();
}

TEST_F(GroupsTable, AnAddressCellListsTheFreeNumbersAndItsOwnAndTheNameFollows) {
  SetRows({{"000", "Group 0"}, {"006", "Pantry"}});
  const std::vector<std::string> items = ChooseAddress(1, "020");
  ASSERT_EQ(items.size(), 249u);  // 255 numbers, five groups, row 2's address
  EXPECT_EQ(items[0], "000");
  // Numbers 1 to 5 belong to groups and 6 to the second row, so 7 follows 0.
  EXPECT_EQ(items[1], "007");
  // "Group 0" was the proposed name for address 000, so it changes with the address to "Group 20".
  EXPECT_EQ(Rows(), (std::vector<std::string>{"020 Group 20", "006 Pantry"}));
  // Pantry is not the proposed name of its address, so a new address leaves it as it is.
  ChooseAddress(2, "021");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"020 Group 20", "021 Pantry"}));
}

TEST_F(GroupsTable, PastingAsksThenFillsTheTableAndReportsTheCount) {
  SetRows({{"009", "Typed"}});
  // Answer 2 is No and 1 is Yes to the question asked before a paste replaces the rows.
  Answer = 2;
  // The handler gets the text directly, so the system clipboard plays no part.
  Grid->OnClipboardPaste(Grid, "Kitchen2\r");
  EXPECT_EQ(Rows(), std::vector<std::string>{"009 Typed"}) << "No changes nothing";
  EXPECT_EQ(Messages.size(), 1u);

  Answer = 1;
  Messages.clear();
  // Names only: free numbers in turn, counting the rows already written.
  Grid->OnClipboardPaste(Grid, "Pantry\nCellar\nAttic");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"000 Pantry", "006 Cellar", "007 Attic"}));
  // The question comes first and the report second.
  ASSERT_EQ(Messages.size(), 2u);
  EXPECT_EQ(Messages[1], "20015 3 groups have successfully been added to the table.  ");
  EXPECT_EQ(Form->lblGroupCount->text(), "3 Groups");

  Messages.clear();
  Grid->OnClipboardPaste(Grid, "40\tStairs\r41\t  \r");
  // The second pasted name is blanks only, so the row takes the proposed name for 41.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"040 Stairs", "041 Group 41"}));

  // A row without an address takes a free one that no pasted row holds.
  Grid->OnClipboardPaste(Grid, "Pantry\r0\tCellar\rAttic\r");
  // Cellar's pasted 0 counts as taken before Pantry above it is given a number, so Pantry gets 6
  // and Attic 7.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"006 Pantry", "000 Cellar", "007 Attic"}));

  Messages.clear();
  Grid->OnClipboardPaste(Grid, "1\tKitchen\r");
  EXPECT_EQ(Messages.back(), "20016 The group address 1 is not available.  ");
  EXPECT_EQ(Rows().size(), 3u) << "a refused paste leaves the table";
  Messages.clear();
  // The reader finds nothing wrong with an empty text and returns no rows. The table has to report
  // that case itself.
  Grid->OnClipboardPaste(Grid, "");
  EXPECT_EQ(Messages.back(),
            "20014 No valid group information was detected.  So no group information has been "
            "pasted.  ");
}

// Five names meet the three free numbers 252, 253 and 254. The first three names get them in turn,
// and Loft and Shed are dropped with a message.
TEST_F(GroupsTable, ANamesOnlyPasteLongerThanTheFreeNumbersKeepsOnlyRowsWithAnAddress) {
  // Lighting then holds 0 to 251 and 255: three numbers are left.
  for (int n = 0; n <= 251; ++n)
    if (!Lighting()->Groups->ContainsNumber(n)) Lighting()->Groups->CreateGroup()->SetAddress(n);
  Grid->OnClipboardPaste(Grid, "Pantry\rCellar\rAttic\rLoft\rShed\r");
  EXPECT_EQ(Messages.back(), "20016 The group address 254 is not available.  ");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"252 Pantry", "253 Cellar", "254 Attic"}));
  EXPECT_EQ(Form->lblGroupCount->text(), "3 Groups");
  // The rows that were kept must pass the checks of OK as they stand.
  Ok();
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(Form->result(), mrOk);
  // The form was not run as a modal dialog, so the step that puts the groups into Result is called
  // by hand. TearDown frees these groups.
  Director->Finished();
  std::vector<int32_t> numbers;
  for (int i = 0; i < Result->GetCount(); ++i)
    numbers.push_back(dynamic_cast<TZarnGroup*>(Result->GetItem(i))->GetAddress());
  EXPECT_EQ(numbers, (std::vector<int32_t>{252, 253, 254}));
}

TEST_F(GroupsTable, ANamesOnlyPasteWithNoFreeNumberLeftKeepsNoPastedRow) {
  for (int n = 0; n <= 254; ++n)
    if (!Lighting()->Groups->ContainsNumber(n)) Lighting()->Groups->CreateGroup()->SetAddress(n);
  // The table held "000 Group 0" from SetUp. The paste clears that row as well, although no name
  // finds a number.
  Grid->OnClipboardPaste(Grid, "Pantry\rCellar\r");
  EXPECT_EQ(Messages.back(), "20016 The group address 254 is not available.  ");
  // The one row the table keeps holds nothing of the paste.
  EXPECT_EQ(Rows(), std::vector<std::string>{" "});
  EXPECT_EQ(Form->lblGroupCount->text(), "1 Groups");
}

// A case passes when OK shows exactly its one message and the form does not close with mrOk. The
// rows are replaced for each case, so none carries over.
TEST_F(GroupsTable, OkChecksNamesAddressesAndTheListInOrder) {
  struct TCase {
    std::vector<std::pair<std::string, std::string>> Rows;
    std::string Shown;
  } cases[] = {
      {{{"010", "Den"}, {"011", "  "}},
       "20000 Group names cannot be blank.  Please ensure all groups have a suitable name.  "},
      {{{"010", "Den"}, {"001", "Larder"}}, "2201 Larder with the address '001' already exists"},
      {{{"010", "kitchen "}}, "2203 Group with the name 'kitchen ' already exists"},
      // An address cell that holds no group number is never turned into group 255.
      {{{"010", "Den"}, {"", "Hall"}}, "20013 The group address '' is invalid.  "},
      {{{"010", "Den"}, {"255", "Hall"}}, "20013 The group address '255' is invalid.  "},
      {{{"010", "Den"}, {"011", "den"}, {"012", "Den"}},
       "20001 Group with the name 'Den' already exists in the list.  Please ensure all group names "
       "are different.  "},
  };
  for (const TCase& c : cases) {
    SetRows(c.Rows);
    Ok();
    EXPECT_EQ(Messages, std::vector<std::string>{c.Shown});
    EXPECT_NE(Form->result(), mrOk);
  }
  // Within the list, names that differ in case are different, so Den and den pass. Against the
  // application's groups the check is looser: "kitchen " was refused above because of Kitchen.
  SetRows({{"010", "Den"}, {"011", "den"}});
  Ok();
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(Form->result(), mrOk);
}

// Has no table of its own, because the agent under test builds its form and its result list
// itself.
class GroupsAgent : public DialogTest {};

TEST_F(GroupsAgent, OkAppendsAndSavesEveryRow) {
  const int before = Lighting()->Groups->GetCount();
  // The answerer acts as the user while the agent's dialog runs, and ends by pressing a button
  // that closes it.
  SetModalAnswerer([](QDialog& dialog) {
    auto& form = dynamic_cast<TfrmGroupsAdd&>(dialog);
    form.grdGroups->OnClipboardPaste(form.grdGroups, "20\tStairs\r21\tLanding\r");
    SavePicture(form, "groups-table");
    form.btnOK->click();
  });
  // The test owns the returned list, while the groups in it are the very objects that Lighting now
  // holds.
  TOwned<TKeshCollectionVariable> added(TZarnApplicationGUIAgent::AddGroupsTo(Lighting(), ""));
  ASSERT_NE(added, nullptr);
  ASSERT_EQ(added->GetCount(), 2);
  EXPECT_EQ(Lighting()->Groups->GetCount(), before + 2);
  EXPECT_EQ(Lighting()->Groups->GetGroup(20, false)->GetTagName(), "Stairs");
  // Compares pointers: the list and the application share one object, not two equal ones.
  EXPECT_EQ(Lighting()->Groups->GetGroup(21, false), added->GetItem(1));
  // The names reached the simulated server, so the groups were saved and not just appended in
  // memory.
  EXPECT_TRUE(SimReceived("Stairs") && SimReceived("Landing"));
}

TEST_F(GroupsAgent, CancelFreesEveryRowsGroupAndAFullApplicationIsRefused) {
  const int before = Lighting()->Groups->GetCount();
  SetModalAnswerer([](QDialog& dialog) {
    auto& form = dynamic_cast<TfrmGroupsAdd&>(dialog);
    // A second row makes sure that Cancel has more than one row to give up.
    form.btnAddGroup->click();
    form.btnCancel->click();
  });
  EXPECT_EQ(TZarnApplicationGUIAgent::AddGroupsTo(Lighting(), ""), nullptr);
  EXPECT_EQ(Lighting()->Groups->GetCount(), before);

  TZarnApplication* trigger = Ground()->Applications->Find(202);
  for (int n = 0; n <= 254; ++n)
    if (!trigger->Groups->ContainsNumber(n)) trigger->Groups->CreateGroup()->SetAddress(n);
  // The table itself cannot fill its first row.
  TOwned<TddGroupsAdd> director(New<TddGroupsAdd>());
  director->Application = trigger;
  // Building needs a free number for the first row, so with 0 to 254 taken it throws.
  EXPECT_THROW(BuildOnly(*director), EGroupAddressInUse);
  Messages.clear();
  // Through the agent the same full application ends in one message and a null result, with no
  // exception reaching the caller.
  EXPECT_EQ(TZarnApplicationGUIAgent::AddGroupsTo(trigger, ""), nullptr);
  EXPECT_EQ(Messages,
            std::vector<std::string>{
                "2271 Cannot create a new Trigger Group.  All available addresses are in use."});
}

}  // namespace

namespace {

// Covers the whole way from Ctrl+V through the system clipboard to the rows, where the other paste
// tests call the handler directly.
TEST_F(GroupsTable, ThePasteKeyHandsTheClipboardToTheTable) {
  QGuiApplication::clipboard()->setText("Pantry\nCellar\n");
  Grid->setFocus();
  QTest::keyClick(Grid, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"000 Pantry", "006 Cellar"}));
}

}  // namespace
