/*
 * Binds the grid to the base controller's cells in both directions. SetGrid installs the handlers
 * and gives the old grid its own back. The base class fills the grid through the overridden row,
 * column and text methods, between BeginUpdate and EndUpdate; a cell the installer chooses or
 * types in comes back through SelectCell and CellsChanged. Reentry separates the controller's own
 * selecting from the installer's, and the grid's updating state separates its own writing from
 * typing. The footer, when shown, wraps the grid in a panel that has to be taken apart before the
 * grid is given back.
 */
#include "keshgui/Kel_TKeshTMSGridController.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "keshgui/ReportingApplication.h"
#include "keshgui/ViewStepSlot.h"
#include "vantex/Kel_TGuiController.h"

void TKeshTMSGridController::DestroyComponent() {
  SetGrid(nullptr);
  TKeshGridController::DestroyComponent();
}

void TKeshTMSGridController::SetGrid(TAdvStringGrid* grid) {
  if (grid == Grid) return;
  if (Grid) {
    // The handlers go first: emptying the grid moves its current cell.
    Grid->OnSelectCell = nullptr;
    Grid->OnDrawCell = nullptr;
    ClearCells();
    // Given back only after ClearCells, so that the grid's own handlers do not see the controller
    // emptying it.
    Grid->OnCanEditCell = std::move(SavedCanEditCell);
    Grid->OnCellsChanged = std::move(SavedCellsChanged);
    RemoveFooter();
  }
  SavedCanEditCell = nullptr;
  SavedCellsChanged = nullptr;
  Grid = grid;
  if (Grid) {
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->SetScrollProportional(GridScrollProportional);
    Grid->SetScrollSynch(GridScrollSynch);
    // The two saved handlers are treated differently while the binding lasts: CanEditCell still
    // asks the first, whereas the second is only kept to be given back.
    SavedCanEditCell = Grid->OnCanEditCell;
    SavedCellsChanged = Grid->OnCellsChanged;
    // A current cell the controller moves itself (selecting the list's item, refilling the
    // rows) is told from the installer's as the signal comes; the choice goes the one road of
    // view steps and selects the cell current when it runs.
    Grid->OnSelectCell = [this, select = ViewStepSlot(Grid, TStepNeeds::View, [this] {
                                  SelectCurrentCell();
                                })](TAdvStringGrid*, int, int) {
      if (!Reentry && !IsRebuilding() && !ComponentDestroying()) select();
    };
    Grid->OnDrawCell = [this](TAdvStringGrid* sender, int col, int row, const QRect& rect,
                              QStyle::State state) { GridDrawCell(sender, col, row, rect, state); };
    Grid->OnCanEditCell = [this](TAdvStringGrid* sender, int row, int col, bool& canEdit) {
      CanEditCell(sender, row, col, canEdit);
    };
    Grid->OnCellsChanged = [this](TAdvStringGrid*, const QRect& r) { CellsChanged(r); };
    Grid->horizontalHeader()->setSortIndicatorShown(false);
    ApplyRowHeightMode();
    if (ShowFooter) MakeFooter();
  }
  GridChanged();
}

int TKeshTMSGridController::GetRowCount() { return Grid ? Grid->GetRowCount() : 0; }

int TKeshTMSGridController::GetColCount() { return Grid ? Grid->GetColCount() : 0; }

void TKeshTMSGridController::ResizeHeights() {
  // A zero stands for a cell not measured yet and so never decides a row's height. There is one
  // row more than the grid has: 3 rows by 2 columns give 4 rows of two zeros. GridDrawCell checks
  // its indexes against this table, not against the grid.
  Heights.assign(static_cast<size_t>(GetRowCount()) + 1,
                 std::vector<int>(static_cast<size_t>(GetColCount()), 0));
}

void TKeshTMSGridController::SetRowCount(int value) {
  if (!Grid) return;
  Grid->SetRowCount(value);
  ResizeHeights();
}

void TKeshTMSGridController::SetColCount(int value) {
  if (!Grid) return;
  // The stretch is off only while the count changes; the earlier setting is read first, so that a
  // grid that did not stretch does not start to.
  bool stretch = Grid->GetColumnStretch();
  Grid->SetColumnStretch(false);
  Grid->SetColCount(value);
  Grid->SetColumnStretch(stretch);
  ResizeHeights();
}

void TKeshTMSGridController::SetCellText(int column, int row, const std::string& text) {
  if (Grid) Grid->SetCell(column, row, text);
}

void TKeshTMSGridController::SetFixedCols(int value) {
  if (Grid) Grid->SetFixedCols(value);
}

void TKeshTMSGridController::SetFixedRows(int value) {
  if (Grid) Grid->SetFixedRows(value);
}

void TKeshTMSGridController::ScrollToRow(int row) {
  if (!Grid || Reentry || !Grid->IsRowShown(row) || Grid->GetSelectionTop() == row) return;
  // Selecting the row moves the current cell; with Reentry set, OnSelectCell does not take that
  // for a choice by the installer.
  Reentry = true;
  Grid->SelectRows(row, 1);
  Reentry = false;
}

// The grid lets go of the cell controllers before they are freed. A rebuild keeps the
// rows (it sets their count itself), so that the grid's current row survives it.
void TKeshTMSGridController::ClearCells() {
  if (Grid) {
    if (IsRebuilding())
      Grid->ClearObjects();
    else
      Grid->SetRowCount(0);
  }
  TKeshGridController::ClearCells();
}

void TKeshTMSGridController::AttachCell(TKeshCellController* cell) {
  // SelectCell looks for this object: a cell without a controller, such as a heading, selects
  // nothing.
  if (Grid) Grid->SetObject(cell->Column, cell->Row, cell);
}

void TKeshTMSGridController::BeginUpdate() {
  if (!Grid) return;
  Grid->ResetRowOrder();
  Grid->BeginUpdate();
}

void TKeshTMSGridController::EndUpdate() {
  if (!Grid) return;
  Grid->ResetRowOrder();
  Grid->EndUpdate();
  // Refilled rows have to be matched against the filter again; this also brings the footer's count
  // up to date.
  ApplyFilter();
}

void TKeshTMSGridController::CellValueChanged(TKeshCellController* cell) {
  if (Grid) Grid->SetCell(cell->Column, cell->Row, cell->GetText());
}

void TKeshTMSGridController::SelectCell(int col, int row) {
  if (Reentry || IsRebuilding() || ComponentDestroying()) return;
  Reentry = true;
  DeliverReportingExceptions([&] {
    // Reentry is still set here, so a ScrollToRow that comes back while the row is being selected
    // does nothing.
    if (dynamic_cast<TKeshCellController*>(Grid->GetObject(col, row))) SelectRow(row);
    return true;
  });
  Reentry = false;
}

void TKeshTMSGridController::SelectCurrentCell() {
  // Qt counts rows without the fixed ones, the controller with them: with one fixed row, Qt's row
  // 0 is row 1 here.
  if (Grid && Grid->currentRow() >= 0 && Grid->currentColumn() >= 0)
    SelectCell(Grid->currentColumn(), Grid->currentRow() + Grid->GetFixedRows());
}

void TKeshTMSGridController::CanEditCell(TAdvStringGrid* grid, int row, int col, bool& canEdit) {
  // The value passed in is overwritten; the grid's own handler comes last and may change the
  // answer either way.
  canEdit =
      col >= 0 && col < GetColumns()->GetCount() && !GetColumns()->GetItem(col)->GetReadOnly();
  if (SavedCanEditCell) SavedCanEditCell(grid, row, col, canEdit);
}

// Typed texts go into their elements under the refresh lock, so that each cell is shown
// again once, after all are written. A text the element refuses is replaced by the
// element's own before the refusal is reported.
void TKeshTMSGridController::CellsChanged(const QRect& r) {
  // Texts set during an update are not typed ones. The update begun below also keeps this method
  // from answering the cells it causes to be shown again.
  if (!Grid || Grid->IsUpdating()) return;
  DeliverReportingExceptions([&] {
    Grid->BeginUpdate();
    try {
      // The lock ends with this block, before the grid's EndUpdate, so the cells are shown again
      // while the grid still counts as updating.
      TGuiControllerLock lock;
      for (int col = r.left(); col <= r.right(); ++col) {
        for (int row = r.top(); row <= r.bottom(); ++row) {
          // The cells are written column by column, and the first refusal ends the loop. For
          // columns 0 to 1 and rows 1 to 2, a refusal at column 0, row 2 leaves column 1
          // unwritten.
          try {
            SetCellFromGrid(col, row, Grid->GetCell(col, row));
          } catch (...) {
            if (TKeshCellController* cell = FindCell(col, row)) CellValueChanged(cell);
            throw;
          }
        }
      }
    } catch (...) {
      if (Grid) Grid->EndUpdate();
      throw;
    }
    Grid->EndUpdate();
    return true;
  });
}

void TKeshTMSGridController::GridDrawCell(TAdvStringGrid* Sender, int ACol, int ARow,
                                          const QRect& Rect, QStyle::State State) {
  if (!AutoSizeRowHeight || ARow < 0 || ACol < 0 || static_cast<size_t>(ARow) >= Heights.size() ||
      static_cast<size_t>(ACol) >= Heights[ARow].size())
    return;
  QString text = QString::fromStdString(Sender->GetCell(ACol, ARow));
  // Wrapped to the cell's width less 4, and at least 1 wide, so that a very narrow column still
  // gives a usable rectangle.
  QRect bounds = Sender->fontMetrics().boundingRect(
      QRect(0, 0, std::max(1, Rect.width() - 4), INT_MAX), Qt::TextWordWrap, text);
  Heights[ARow][ACol] = bounds.height() + 8;
  // The row follows the tallest of its measured cells: text heights of 30 and 15 are stored as 38
  // and 23, and the row becomes 38. If the first text later shrinks to 15, the row goes down to
  // 23.
  int tallest = *std::max_element(Heights[ARow].begin(), Heights[ARow].end());
  // A new height makes the grid paint again and so come back here; setting it only when it differs
  // lets the painting come to rest.
  if (tallest != Sender->GetRowHeight(ARow)) Sender->SetRowHeight(ARow, tallest);
}

void TKeshTMSGridController::SetAutoSizeRowHeight(bool value) {
  AutoSizeRowHeight = value;
  ApplyRowHeightMode();
}

void TKeshTMSGridController::ApplyRowHeightMode() {
  if (!Grid) return;
  Grid->setWordWrap(AutoSizeRowHeight);
  // With automatic heights nothing is set here, as GridDrawCell measures each cell when it is
  // painted. Without them the rows below the fixed ones go back to the default height.
  if (AutoSizeRowHeight) return;
  for (int row = Grid->GetFixedRows(); row < Grid->GetRowCount(); ++row)
    Grid->SetRowHeight(row, Grid->GetDefaultRowHeight());
}

void TKeshTMSGridController::SetFilter(const std::string& value) {
  if (value == Filter) return;
  Filter = value;
  ApplyFilter();
}

void TKeshTMSGridController::ApplyFilter() {
  if (!Grid) return;
  Grid->SetFilterActive(false);
  Grid->Filter.clear();
  if (!Filter.empty()) {
    for (int col = 0; col < GetColumns()->GetCount(); ++col) {
      if (!GetColumns()->GetItem(col)->GetFiltered()) continue;
      TFilterData condition;
      condition.Column = col;
      condition.Condition = "*" + Filter + "*";
      condition.CaseSensitive = false;
      // The first condition stands alone and the later ones are joined by OR. With the filter "ab"
      // and filtered columns 0 and 2, both get "*ab*", the second with foOR, so a row stays when
      // either column contains the text.
      condition.Operation = Grid->Filter.empty() ? foNone : foOR;
      Grid->Filter.push_back(condition);
    }
    Grid->SetFilterActive(true);
  }
  UpdateFooter();
}

void TKeshTMSGridController::SetGridScrollProportional(bool value) {
  GridScrollProportional = value;
  if (Grid) Grid->SetScrollProportional(value);
}

void TKeshTMSGridController::SetGridScrollSynch(bool value) {
  GridScrollSynch = value;
  if (Grid) Grid->SetScrollSynch(value);
}

// --- footer

void TKeshTMSGridController::MakeFooter() {
  QWidget* parent = Grid->parentWidget();
  auto* outer = new QFrame(parent);
  outer->setFrameShape(QFrame::NoFrame);
  QLayout* parentLayout = parent ? parent->layout() : nullptr;
  // The panel takes the grid's place in the parent's layout. replaceWidget hands back the grid's
  // old layout item, which is then ours to delete; it gives null when the grid is in no layout,
  // and then the panel takes over the grid's geometry.
  QLayoutItem* replaced = parentLayout ? parentLayout->replaceWidget(Grid, outer) : nullptr;
  if (!replaced) outer->setGeometry(Grid->geometry());
  delete replaced;
  auto* layout = new QVBoxLayout(outer);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Grid, 1);
  auto* footer = new QLabel(outer);
  footer->setFixedHeight(20);
  footer->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  footer->setLineWidth(1);
  footer->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  layout->addWidget(footer);
  outer->setVisible(Grid->isVisibleTo(parent ? parent : Grid));
  OuterPanel = outer;
  Footer = footer;
  UpdateFooter();
}

void TKeshTMSGridController::RemoveFooter() {
  if (!OuterPanel || !Grid) {
    delete OuterPanel;
    return;
  }
  QWidget* parent = OuterPanel->parentWidget();
  QLayout* parentLayout = parent ? parent->layout() : nullptr;
  QRect geometry = OuterPanel->geometry();
  // The grid has to leave the panel before the panel is deleted, or it would be deleted as the
  // panel's child.
  OuterPanel->layout()->removeWidget(Grid);
  QLayoutItem* replaced = parentLayout ? parentLayout->replaceWidget(OuterPanel, Grid) : nullptr;
  if (!replaced) {
    Grid->setParent(parent);
    Grid->setGeometry(geometry);
  }
  delete replaced;
  // Qt hides a widget when its parent changes, so the grid must be shown again.
  Grid->show();
  delete OuterPanel;
}

void TKeshTMSGridController::UpdateFooter() {
  if (!Footer || !Grid) return;
  // Counts the rows the grid shows, so a filter changes the number: 12 shown rows give " 12 Items"
  // with the default text.
  Footer->setText(
      QString(" %1 %2").arg(Grid->ShownRowCount()).arg(QString::fromStdString(ItemFooterText)));
}
