#include <QHeaderView>
#include <QLineEdit>
#include <QVBoxLayout>

#include "BoundFixtures.h"
#include "keshgui/Kel_TKeshEdit.h"
#include "keshgui/Kel_TKeshTMSGridController.h"
#include "keshxml/Kel_TKeshExpressionLink.h"
#include "platform/KeyStore.h"

namespace {

// A grid on the form with a controller whose list is the unit's devices, shared with an
// expression link as pages bind it: the selected row is the link's current item.
struct GridController : TBoundFixture {
  TAdvStringGrid* Grid = new TAdvStringGrid(Form);
  TOwned<TKeshExpressionLink> Devices = MakeOwned<TKeshExpressionLink>(Form);
  TOwned<TKeshTMSGridController> Ctl = MakeOwned<TKeshTMSGridController>(Form);

  void SetUp() override {
    TBoundFixture::SetUp();
    auto* layout = new QVBoxLayout(Form);
    layout->addWidget(Grid);
    Devices->GetKeshController()->SetRootLink(Link.get());
    Devices->GetKeshController()->SetExpression("Devices");
    Ctl->GetKeshListController()->SetRootLink(Devices.get());
    Ctl->GetKeshListController()->SetRootLinkAsList(true);
  }
  void TearDown() override {
    Ctl.reset();
    Devices.reset();
    TBoundFixture::TearDown();
  }
  TKeshGridColumnItem* AddColumn(const std::string& name, const std::string& expression,
                                 bool readOnly = true, bool filtered = false) {
    TKeshGridColumnItem* column = Ctl->GetColumns()->Add();
    column->SetColumnName(name);
    column->SetExpression(expression);
    column->SetReadOnly(readOnly);
    column->SetFiltered(filtered);
    return column;
  }
  void Load() {
    Ctl->SetGrid(Grid);
    LoadKeshControls(Form, {Devices.get(), Ctl.get()});
  }
  // The texts of one column, data rows only.
  std::vector<std::string> Column(int col) const {
    std::vector<std::string> texts;
    for (int row = 1; row < Grid->GetRowCount(); ++row) texts.push_back(Grid->GetCell(col, row));
    return texts;
  }
  std::vector<std::string> Shown(int col) const {
    std::vector<std::string> texts;
    for (int row = 1; row < Grid->GetRowCount(); ++row)
      if (Grid->IsRowShown(row)) texts.push_back(Grid->GetCell(col, row));
    return texts;
  }
  bool CanEdit(int row, int col) {
    bool canEdit = false;
    Grid->OnCanEditCell(Grid, row, col, canEdit);
    return canEdit;
  }
  // Types a text into a cell as the user does.
  void Type(int col, int row, const char* text) {
    Grid->setCurrentCell(row - 1, col);
    Grid->editItem(Grid->item(row - 1, col));
    QLineEdit* editor = nullptr;  // closed editors linger until deleted later
    for (QLineEdit* e : Grid->findChildren<QLineEdit*>())
      if (e->isVisible()) editor = e;
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the editor hands its text over after the key
  }
  // A device with its name, added at once.
  void AddNamed(const char* name) {
    auto* device = New<TDevice>(Ws.get());
    device->Name->SetAsString(name);
    Unit->Devices->Add(device);
  }
};

using Texts = std::vector<std::string>;

TEST_F(GridController, OneRowPerItemAndOneColumnPerExpression) {
  B->Description->SetAsString("second");
  AddColumn("Name", "Name");
  AddColumn("Description", "Description");
  AddColumn("Device", "");
  Load();
  EXPECT_EQ(Grid->GetRowCount(), 4);
  EXPECT_EQ(Grid->GetColCount(), 3);
  EXPECT_EQ(Grid->GetCell(1, 0), "Description");
  EXPECT_EQ(Grid->horizontalHeaderItem(1)->text().toStdString(), "Description");
  EXPECT_EQ(Column(0), (Texts{"A", "B", "C"}));
  EXPECT_EQ(Column(1), (Texts{"", "second", ""}));
  EXPECT_EQ(Column(2), (Texts{"A", "B", "C"}));  // an empty expression: the item's text
  EXPECT_EQ(Ctl->CellCount(), 9);

  // Model changes reach their cells; list changes rebuild the rows.
  C->Name->SetAsString("Third");
  EXPECT_EQ(Grid->GetCell(0, 3), "Third");
  Unit->AddDevice("D");
  Unit->AddDevice("E");
  EXPECT_EQ(Grid->GetRowCount(), 6);
  EXPECT_EQ(Ctl->CellCount(), 15);
  EXPECT_EQ(Column(0), (Texts{"A", "B", "Third", "D", "E"}));
  Unit->Devices->Move(4, 0);
  EXPECT_EQ(Column(0), (Texts{"E", "A", "B", "Third", "D"}));
  Unit->Devices->Delete(2);
  EXPECT_EQ(Column(0), (Texts{"E", "A", "Third", "D"}));
  EXPECT_EQ(Ctl->CellCount(), 12);
  EXPECT_EQ(Grid->GetObject(0, 4), Ctl->FindCell(0, 4));

  // An empty list leaves the header row alone.
  Unit->Devices->Clear();
  EXPECT_EQ(Grid->GetRowCount(), 1);
  EXPECT_EQ(Grid->GetFixedRows(), 1);
  EXPECT_EQ(Grid->GetCell(0, 0), "Name");
  EXPECT_EQ(Ctl->CellCount(), 0);
}

TEST_F(GridController, SelectedRowIsTheListsCurrentItem) {
  for (const char* name : {"D", "E"}) Unit->AddDevice(name);
  AddColumn("Name", "Name");
  auto* description = new TKeshEdit(Form);
  description->GetKeshController()->SetRootLink(Devices.get());
  description->GetKeshController()->SetExpression("Name");
  Load();
  TKeshHandle* list = Devices->GetHandle();

  Grid->setCurrentCell(2, 0);  // the user clicks data row 3
  EXPECT_EQ(list->GetItemIndex(), 2);
  EXPECT_EQ(description->text().toStdString(), "C");

  list->SetItemIndex(4);
  EXPECT_EQ(Grid->GetSelectionTop(), 5);
  EXPECT_EQ(Grid->currentRow(), 4);
}

TEST_F(GridController, ReadOnlyColumnsAndTheGridsOwnHandler) {
  int ownCalls = 0;
  bool ownVerdict = true;
  Grid->OnCanEditCell = [&](TAdvStringGrid*, int, int col, bool& canEdit) {
    ++ownCalls;
    if (col == 1) canEdit = ownVerdict;
  };
  AddColumn("Name", "Name", true);
  AddColumn("Description", "Description", false);
  Load();
  EXPECT_FALSE(CanEdit(1, 0));
  EXPECT_TRUE(CanEdit(1, 1));
  EXPECT_FALSE(CanEdit(1, 5));  // no such column
  EXPECT_EQ(ownCalls, 3);
  ownVerdict = false;
  EXPECT_FALSE(CanEdit(1, 1));  // the grid's own handler has the last word

  // Detached, the grid has its own handler back.
  Ctl->SetGrid(nullptr);
  ownCalls = 0;
  CanEdit(1, 1);
  EXPECT_EQ(ownCalls, 1);
}

TEST_F(GridController, TypedTextsAreWrittenAndRefusedOnesRestored) {
  AddColumn("Name", "Name");
  AddColumn("Enabled", "Enabled");
  AddColumn("Description", "Description", false);
  Grid->SetEditing(true);
  Ctl->GetKeshListController()->SetRootLink(Link.get());
  Ctl->GetKeshListController()->SetRootLinkAsList(false);
  Ctl->GetKeshListController()->SetExpression("Devices");
  Load();
  ShowForm();

  Type(2, 2, "typed");
  EXPECT_EQ(B->Description->GetAsString(), "typed");
  EXPECT_EQ(Grid->GetCell(2, 2), "typed");
  EXPECT_TRUE(Errors.empty());

  // A refused text: the numbered error, and the cell shows the element's text again.
  A->Description->MaxLength = 3;
  A->Description->SetAsString("abc");
  Type(2, 1, "toolong");
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_NE(Errors[0].find("101000"), std::string::npos) << Errors[0];
  EXPECT_EQ(A->Description->GetAsString(), "abc");
  EXPECT_EQ(Grid->GetCell(2, 1), "abc");
}

TEST_F(GridController, FilterKeepsRowsWhoseFilteredColumnsContainTheText) {
  A->Name->SetAsString("Hall");
  A->Description->SetAsString("xABy");
  B->Name->SetAsString("Cabin");
  C->Name->SetAsString("Porch");
  C->Description->SetAsString("ab? no");
  Unit->AddDevice("Garage");
  AddColumn("Name", "Name", true, true);
  AddColumn("Description", "Description", true, true);
  AddColumn("Group", "Group");
  Ctl->ShowFooter = true;
  Load();
  ASSERT_NE(Ctl->GetFooter(), nullptr);
  EXPECT_EQ(Ctl->GetFooter()->text().toStdString(), " 4 Items");
  EXPECT_EQ(Grid->parentWidget()->parentWidget(), Form);  // the outer panel took its place

  Ctl->SetFilter("ab");
  EXPECT_EQ(Shown(0), (Texts{"Hall", "Cabin", "Porch"}));
  EXPECT_EQ(Ctl->GetFooter()->text().toStdString(), " 3 Items");
  // The filter survives a rebuild.
  AddNamed("Abbey");
  EXPECT_EQ(Shown(0), (Texts{"Hall", "Cabin", "Porch", "Abbey"}));
  Ctl->ItemFooterText = "Devices";
  Ctl->SetFilter("");
  EXPECT_EQ(Ctl->GetFooter()->text().toStdString(), " 5 Devices");

  // Detaching gives the grid its place back.
  Ctl->SetGrid(nullptr);
  EXPECT_EQ(Grid->parentWidget(), Form);
  EXPECT_EQ(Ctl->GetFooter(), nullptr);
}

TEST_F(GridController, RowsGrowToTheirWrappedTextWhenAsked) {
  B->Description->SetAsString("a description long enough to need several lines in a narrow column");
  AddColumn("Name", "Name");
  AddColumn("Description", "Description");
  Ctl->SetAutoSizeRowHeight(true);
  Load();
  Grid->setColumnWidth(1, 60);
  Form->grab();  // drawing measures the cells
  EXPECT_GT(Grid->GetRowHeight(2), Grid->GetDefaultRowHeight());
  EXPECT_TRUE(Grid->wordWrap());

  Ctl->SetAutoSizeRowHeight(false);
  EXPECT_FALSE(Grid->wordWrap());
  EXPECT_EQ(Grid->GetRowHeight(2), Grid->GetDefaultRowHeight());
}

TEST(AdvStringGrid, ColumnWidthsAreKeptInTheUsersHiveBySection) {
  TAdvStringGrid saved, loaded, other;
  for (TAdvStringGrid* grid : {&saved, &loaded, &other}) {
    grid->SetColCount(2);
    grid->ColumnSizeKey = "\\Software\\Quarvelco\\Olva\\Grids";
    grid->setColumnWidth(0, 50);
    grid->setColumnWidth(1, 60);
  }
  saved.ColumnSizeSection = loaded.ColumnSizeSection = "TDeviceEditorForm";
  other.ColumnSizeSection = "TMessageForm";
  saved.setColumnWidth(0, 114);
  saved.setColumnWidth(1, 330);
  saved.SaveColumnSizes();
  loaded.LoadColumnSizes();
  // Without stored widths a column is as wide as its caption needs, the stretched last one
  // keeps what the grid gives it.
  other.setHorizontalHeaderLabels({"Contact List 1 Mode", "Last"});
  other.SetColumnStretch(true);
  other.LoadColumnSizes();
  other.FitUnstoredColumns();
  EXPECT_EQ(loaded.columnWidth(0), 114);
  EXPECT_EQ(loaded.columnWidth(1), 330);
  EXPECT_GT(other.columnWidth(0),
            other.horizontalHeader()->fontMetrics().horizontalAdvance("Contact List 1 Mode"));
  EXPECT_EQ(plat::TKeyStore::Hive(plat::THive::User)
                .ReadInteger("\\Software\\Quarvelco\\Olva\\Grids\\TDeviceEditorForm", "Col1"),
            330);
}

}  // namespace
