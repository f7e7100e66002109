// The grid controller that drives a TAdvStringGrid: whole-row selection, cell editing by
// column, a text filter over the filtered columns, rows that grow to their wrapped text,
// and an optional footer that counts the rows. The controller stores no column layout:
// pages keep the grid's column widths themselves.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QRect>
#include <QStyle>
#include <functional>
#include <string>
#include <vector>

#include "keshgui/Kel_TAdvStringGrid.h"
#include "keshgui/Kel_TKeshGridController.h"

class QFrame;

class TKeshTMSGridController : public TKeshGridController {
  KEL_CLASS(TKeshTMSGridController, TKeshGridController)
 public:
  using inherited::inherited;

  TAdvStringGrid* GetGrid() const { return Grid; }
  // Not owned. The old grid gets its own handlers back; the new one is set up for the
  // binding.
  void SetGrid(TAdvStringGrid* grid);

  bool GetAutoSizeRowHeight() const { return AutoSizeRowHeight; }
  void SetAutoSizeRowHeight(bool value);
  const std::string& GetFilter() const { return Filter; }
  void SetFilter(const std::string& value);
  bool ShowFooter = false;
  std::string ItemFooterText = "Items";
  bool GetGridScrollProportional() const { return GridScrollProportional; }
  void SetGridScrollProportional(bool value);
  bool GetGridScrollSynch() const { return GridScrollSynch; }
  void SetGridScrollSynch(bool value);

  // The grid's draw-cell handler: with AutoSizeRowHeight a row grows or shrinks to its
  // tallest wrapped cell text.
  void GridDrawCell(TAdvStringGrid* Sender, int ACol, int ARow, const QRect& Rect,
                    QStyle::State State);

  // The footer's panel while it exists.
  QLabel* GetFooter() const { return Footer; }

 protected:
  int GetRowCount() override;
  void SetRowCount(int value) override;
  int GetColCount() override;
  void SetColCount(int value) override;
  void SetCellText(int column, int row, const std::string& text) override;
  void SetFixedCols(int value) override;
  void SetFixedRows(int value) override;
  void ScrollToRow(int row) override;
  void ClearCells() override;
  void AttachCell(TKeshCellController* cell) override;
  void EndUpdate() override;
  void BeginUpdate() override;
  void CellValueChanged(TKeshCellController* cell) override;
  bool HasGrid() const override { return Grid != nullptr; }
  void DestroyComponent() override;

 private:
  void SelectCell(int col, int row);
  void SelectCurrentCell();
  void CanEditCell(TAdvStringGrid* grid, int row, int col, bool& canEdit);
  void CellsChanged(const QRect& r);
  void ApplyRowHeightMode();
  void ApplyFilter();
  void MakeFooter();
  void RemoveFooter();
  void UpdateFooter();
  void ResizeHeights();

  QPointer<TAdvStringGrid> Grid;
  bool AutoSizeRowHeight = false;
  std::string Filter;
  bool GridScrollProportional = true;
  bool GridScrollSynch = true;
  // The grid's own handlers, given back when it is detached.
  std::function<void(TAdvStringGrid*, int, int, bool&)> SavedCanEditCell;
  std::function<void(TAdvStringGrid*, const QRect&)> SavedCellsChanged;
  bool Reentry = false;
  // Measured cell heights, rows by columns.
  std::vector<std::vector<int>> Heights;
  QPointer<QFrame> OuterPanel;
  QPointer<QLabel> Footer;
};
