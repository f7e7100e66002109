// The string grid under the grid controllers and list pages. Cells are addressed as the
// grid family addresses them: column and row, with the fixed header row as row 0 (shown
// as the table's header) and the data rows from FixedRows on. A filter hides the rows
// whose cells match none of its conditions; rows keep their indices while hidden.
#pragma once

#include <QRegularExpression>
#include <QStyle>
#include <QTableWidget>
#include <functional>
#include <string>
#include <vector>

#include "kel_common/Kel_Class.h"

class TAdvStringGrid;

enum TFilterOperation : uint8_t { foNone = 0, foOR = 1, foAND = 2 };

// How a cell edits: as text, or as a drop-down list without typing.
enum TEditorType : uint8_t { edNormal = 0, edComboList = 1 };

// One condition of the filter: the cell text of Column matches Condition, a pattern in
// which "*" stands for any text and "?" for one character.
struct TFilterData {
  int Column = 0;
  std::string Condition;
  bool CaseSensitive = true;
  // How the condition joins the ones before it; the first has none.
  TFilterOperation Operation = foNone;
};

class TAdvStringGrid : public QTableWidget {
  Q_OBJECT
 public:
  explicit TAdvStringGrid(QWidget* parent = nullptr);

  // Counts include the fixed row.
  int GetRowCount() const;
  void SetRowCount(int value);
  int GetColCount() const { return columnCount(); }
  void SetColCount(int value);
  // 0 or 1: the header row.
  int GetFixedRows() const { return FixedRows; }
  void SetFixedRows(int value);
  int GetFixedCols() const { return FixedCols; }
  void SetFixedCols(int value);

  std::string GetCell(int col, int row) const;
  void SetCell(int col, int row, const std::string& text);
  // Not owned.
  TObject* GetObject(int col, int row) const;
  void SetObject(int col, int row, TObject* object);
  // Every cell object becomes nothing.
  void ClearObjects();

  // Drawing is suspended until the last EndUpdate.
  void BeginUpdate();
  void EndUpdate();
  bool IsUpdating() const { return UpdateCount > 0; }

  // The last column takes the width left over.
  bool GetColumnStretch() const;
  void SetColumnStretch(bool value);
  int GetDefaultRowHeight() const;
  int GetRowHeight(int row) const;
  void SetRowHeight(int row, int height);
  bool GetScrollProportional() const { return ScrollProportional; }
  void SetScrollProportional(bool value) { ScrollProportional = value; }
  bool GetScrollSynch() const;
  // The view follows the scroll thumb while it is dragged.
  void SetScrollSynch(bool value);
  // Cells can be edited (each still subject to OnCanEditCell).
  bool GetEditing() const { return Editing; }
  void SetEditing(bool value);

  // Where the column widths are kept: a key of the user's hive and a section under it
  // (pages name the section after their class).
  std::string ColumnSizeKey;
  std::string ColumnSizeSection;
  // Each column's width as the integer value "Col<n>"; nothing without a key.
  void SaveColumnSizes();
  // The widths that are stored; the other columns keep theirs.
  void LoadColumnSizes();
  // Each column without a stored width as wide as its caption and cells need and at least
  // its share of the grid's width; until the column is sized otherwise, it follows the
  // grid's width and widens for longer cells. A stretched last column takes what the others
  // leave, but no less than its caption and cells need.
  void FitUnstoredColumns();

  std::vector<TFilterData> Filter;
  bool GetFilterActive() const { return FilterActive; }
  // Switching on hides the rows that do not match; switching off shows every row.
  void SetFilterActive(bool value);
  // Every data row shown again, in its own order; the filter stays as it is.
  void ResetRowOrder();
  bool IsRowShown(int row) const;
  // The number of data rows the filter leaves.
  int ShownRowCount() const;

  // Selects whole rows from row on.
  void SelectRows(int row, int count);
  // The first selected row, or -1.
  int GetSelectionTop() const;

  std::function<void(TAdvStringGrid* Sender, int ACol, int ARow)> OnSelectCell;
  std::function<void(TAdvStringGrid* Sender, int ACol, int ARow, const QRect& Rect,
                     QStyle::State State)>
      OnDrawCell;
  std::function<void(TAdvStringGrid* Sender, int ARow, int ACol, bool& CanEdit)> OnCanEditCell;
  // The user changed the cells of the rectangle (left and right columns, top and bottom rows).
  std::function<void(TAdvStringGrid* Sender, const QRect& R)> OnCellsChanged;
  // Asked as a cell's editor opens (AEditor enters edNormal); for a list the handler fills
  // the items with ClearComboString and AddComboString.
  std::function<void(TAdvStringGrid* Sender, int ACol, int ARow, TEditorType& AEditor)>
      OnGetEditorType;
  // An item of a cell's list was chosen; the cell holds it already.
  std::function<void(TAdvStringGrid* Sender, int ACol, int ARow, int AItemIndex,
                     const std::string& ASelection)>
      OnComboChange;
  // The paste key hands the clipboard's text over; the grid never pastes by itself.
  std::function<void(TAdvStringGrid* Sender, const std::string& Text)> OnClipboardPaste;
  // The longest text a cell's text editor takes; 0: no limit.
  int MaxEditLength = 0;

  void ClearComboString() { ComboItems.clear(); }
  void AddComboString(const std::string& text) { ComboItems.push_back(text); }

 protected:
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class TAdvStringGridDelegate;
  void CellEdited(const QModelIndex& index);
  void CellDrawn(const QModelIndex& index, const QRect& rect, QStyle::State state);
  bool Matches(int tableRow, const std::vector<QRegularExpression>& patterns) const;
  QTableWidgetItem* ItemAt(int col, int row, bool make);
  // The editor the handler asks for; the list is filled when it is one.
  TEditorType EditorTypeOf(const QModelIndex& index);
  void ComboChosen(const QModelIndex& index, int itemIndex, const std::string& selection);

  std::vector<std::string> ComboItems;

  struct TSharedColumn {
    int Column;
    // What its caption and cells need.
    int Needed;
  };
  // The fitted columns nobody has sized since.
  std::vector<TSharedColumn> SharedColumns;
  bool SharingWidth = false;
  void ShareWidth();
  void WidenForCells(const QModelIndex& topLeft, const QModelIndex& bottomRight);

  int FixedRows = 1;
  int FixedCols = 0;
  int UpdateCount = 0;
  bool FilterActive = false;
  bool ScrollProportional = true;
  bool Editing = false;
};
