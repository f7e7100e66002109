/*
 * Fills an abstract grid from a list and keeps the two in step. A list change runs Rebuild, which
 * replaces the cell controllers, one per item and column, each evaluating its column's expression
 * on the row's item and reporting changes to CellValueChanged. The current item travels both ways,
 * through SelectRow and ScrollToCurrent, and the Rebuilding and Selecting flags stop these paths
 * from setting each other off. Grid row 0 holds the headers, so list index i is grid row i + 1.
 */
#include "keshgui/Kel_TKeshGridController.h"

#include <algorithm>

#include "keshxml/Kel_TKeshExpression.h"
#include "keshxml/Kel_TKeshHandle.h"

// --- columns

int TKeshGridColumnItem::GetIndex() const { return Collection->IndexOf(this); }

void TKeshGridColumnItem::SetColumnName(const std::string& value) {
  ColumnName = value;
  Changed();
}

void TKeshGridColumnItem::SetExpression(const std::string& value) {
  Expression = value;
  Changed();
}

void TKeshGridColumnItem::SetFiltered(bool value) {
  Filtered = value;
  Changed();
}

void TKeshGridColumnItem::SetReadOnly(bool value) {
  ReadOnly = value;
  Changed();
}

void TKeshGridColumnItem::Changed() { Collection->Update(); }

int TKeshGridColumnCollection::IndexOf(const TKeshGridColumnItem* item) const {
  for (size_t i = 0; i < Items.size(); ++i)
    if (Items[i].get() == item) return static_cast<int>(i);
  return -1;
}

TKeshGridColumnItem* TKeshGridColumnCollection::Add() {
  Items.push_back(std::make_unique<TKeshGridColumnItem>(this));
  Update();
  return Items.back().get();
}

// The index must lie between 0 and GetCount() - 1; it is not checked here.
void TKeshGridColumnCollection::Delete(int index) {
  Items.erase(Items.begin() + index);
  Update();
}

void TKeshGridColumnCollection::Clear() {
  Items.clear();
  Update();
}

// Reapplies the column count and headers only; cells for an added column come with the next
// Rebuild.
void TKeshGridColumnCollection::Update() {
  if (Owner) Owner->ApplyColumns();
}

// --- cells

TKeshCellController::TKeshCellController(int column, int row)
    : Column(column), Row(row), Expression(New<TKeshExpression>()) {
  // Starts suspended so that the expression text and the root can both be set before the first
  // evaluation.
  Expression->SetSuspended(true);
  Expression->OnElementChange = [this](TObject*, TKeshElement*) {
    if (OnChange) OnChange(this);
  };
  Expression->OnValueChange = [this](TObject*, TKeshElement*, const std::string&) {
    if (OnChange) OnChange(this);
  };
}

TKeshCellController::~TKeshCellController() = default;

void TKeshCellController::BeforeDestruction() {
  FreeAndNil(Expression);
  TObject::BeforeDestruction();
}

void TKeshCellController::SetExpression(const std::string& text) {
  Expression->SetExpression(text);
}

void TKeshCellController::SetRoot(TKeshElement* root) { Expression->SetRoot(root); }

void TKeshCellController::SetActive(bool value) { Expression->SetSuspended(!value); }

std::string TKeshCellController::GetText() {
  TKeshElement* element = Expression->GetElement();
  return element ? element->GetAsString() : std::string();
}

void TKeshCellController::SetText(const std::string& text) {
  if (TKeshElement* element = Expression->GetElement()) element->SetAsString(text);
}

// --- grid controller

void TKeshGridController::AfterConstruction() {
  TKeshComponent::AfterConstruction();
  CreateColumns();
  KeshListController = New<TKeshElementController>(this);
  KeshListController->OnListChange = [this](TKeshHandle*) { Rebuild(); };
  KeshListController->OnListItemIndexChange = [this](TKeshHandle*) { ScrollToCurrent(); };
}

void TKeshGridController::CreateColumns() { Columns = New<TKeshGridColumnCollection>(this); }

// The cells go first, as their expressions are rooted in the list's items. The handlers are
// cleared before the list controller is freed so that its teardown cannot call back into this
// object.
void TKeshGridController::DestroyComponent() {
  ClearCells();
  KeshListController->OnListChange = nullptr;
  KeshListController->OnListItemIndexChange = nullptr;
  FreeAndNil(KeshListController);
  FreeAndNil(Columns);
  TKeshComponent::DestroyComponent();
}

void TKeshGridController::Loaded() {
  TKeshComponent::Loaded();
  Loading = false;
  if (HasGrid()) KeshListController->SetActive(true);
}

// A grid attached before Loaded only gets its columns, and Loaded activates the list controller
// later. One attached afterwards activates it here, and detaching the grid deactivates it.
void TKeshGridController::GridChanged() {
  if (!HasGrid()) {
    KeshListController->SetActive(false);
    return;
  }
  if (!Loading) KeshListController->SetActive(true);
  ApplyColumns();
}

void TKeshGridController::ApplyColumns() {
  // Columns is null until AfterConstruction has made the collection and again once
  // DestroyComponent has freed it.
  if (!HasGrid() || !Columns) return;
  SetColCount(Columns->GetCount());
  for (int col = 0; col < Columns->GetCount(); ++col)
    SetCellText(col, 0, Columns->GetItem(col)->GetColumnName());
}

void TKeshGridController::ClearCells() {
  for (TKeshCellController* cell : Cells) FreeObject(cell);
  Cells.clear();
}

void TKeshGridController::Rebuild() {
  if (!HasGrid() || Rebuilding || ComponentDestroying()) return;
  Rebuilding = true;
  ApplyColumns();
  BeginUpdate();
  try {
    ApplyColumns();
    ClearCells();
    ApplyColumns();
    TKeshHandle* list = KeshListController->GetHandle();
    const int count = list->GetCount();
    // One row more for the headers: 5 items make 6 rows, with data in rows 1 to 5. An empty list
    // leaves just the header row.
    SetRowCount(count + 1);
    ApplyColumns();
    if (count > 0) {
      SetFixedRows(1);
      SetFixedCols(0);
      Cells.reserve(static_cast<size_t>(count) * Columns->GetCount());
      for (int i = 0; i < count; ++i) {
        TKeshElement* item = list->GetItem(i);
        for (int j = 0; j < Columns->GetCount(); ++j) {
          auto* cell = New<TKeshCellController>(j, i + 1);
          // Stored before it is configured, so that if a later step throws, the next ClearCells
          // still frees it.
          Cells.push_back(cell);
          cell->SetExpression(Columns->GetItem(j)->GetExpression());
          cell->SetRoot(item);
          // Set before the cell is activated, because resuming evaluates at once and a change
          // reported then should already reach CellValueChanged.
          cell->OnChange = [this](TKeshCellController* c) { CellValueChanged(c); };
          cell->SetActive(true);
          AttachCell(cell);
        }
      }
      ScrollToCurrent();
    }
  } catch (...) {
    // Without this reset the grid would stay in its update state and every later Rebuild would
    // return at its first line.
    EndUpdate();
    Rebuilding = false;
    throw;
  }
  EndUpdate();
  Rebuilding = false;
  // A rebuild that a change of the current item caused (the link's value change makes
  // the list controller bind again) must still show that item selected.
  ScrollToCurrent();
}

void TKeshGridController::SelectRow(int row) {
  // Moving the item index can come back through ScrollToCurrent and the grid's own selection;
  // Selecting ends that circle. Row changes during a rebuild come from the filling and must not
  // move the current item.
  if (Rebuilding || Selecting) return;
  Selecting = true;
  try {
    // Data row 1 is item 0; the header row 0 gives -1, no current item.
    KeshListController->GetHandle()->SetItemIndex(row - 1);
  } catch (...) {
    Selecting = false;
    throw;
  }
  Selecting = false;
}

void TKeshGridController::ScrollToCurrent() {
  if (Rebuilding) return;
  ScrollToRow(KeshListController->GetHandle()->GetItemIndex() + 1);
}

TKeshCellController* TKeshGridController::FindCell(int column, int row) const {
  // Cells are made row by row, column by column.
  const int columns = Columns->GetCount();
  if (column >= 0 && column < columns && row >= 1) {
    size_t index = static_cast<size_t>(row - 1) * columns + column;
    if (index < Cells.size() && Cells[index]->Column == column && Cells[index]->Row == row)
      return Cells[index];
  }
  // The computed position fails when the column count has changed since the last rebuild. With
  // cells made for 2 columns and a third added since, column 0 of row 2 is computed as 3 but
  // stands at 2, so the mismatch leads to this search.
  auto it = std::find_if(Cells.begin(), Cells.end(), [&](TKeshCellController* c) {
    return c->Column == column && c->Row == row;
  });
  return it == Cells.end() ? nullptr : *it;
}

void TKeshGridController::SetCellFromGrid(int column, int row, const std::string& text) {
  // A position without a cell controller, such as the header row, is ignored.
  if (TKeshCellController* cell = FindCell(column, row)) cell->SetText(text);
}
