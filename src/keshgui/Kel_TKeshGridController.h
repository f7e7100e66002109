// A grid controller binds a string grid to a list: one row per item of the list its list
// controller reaches through a link, one column per configured expression, cell texts kept
// up to date by one cell controller per cell, the selected row kept equal to the list's
// current item, and typed cell texts written back into the elements. The binding logic
// works against an abstract grid; a subclass drives a real one.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "keshxml/Kel_TKeshComponent.h"
#include "keshxml/Kel_TKeshExpressionController.h"

class TKeshGridColumnCollection;
class TKeshGridController;

class TKeshGridColumnItem {
 public:
  explicit TKeshGridColumnItem(TKeshGridColumnCollection* collection) : Collection(collection) {}

  int GetIndex() const;
  // The header text.
  const std::string& GetColumnName() const { return ColumnName; }
  void SetColumnName(const std::string& value);
  // Evaluated on each list item; empty shows the item's own text.
  const std::string& GetExpression() const { return Expression; }
  void SetExpression(const std::string& value);
  // The column takes part in the text filter.
  bool GetFiltered() const { return Filtered; }
  void SetFiltered(bool value);
  bool GetReadOnly() const { return ReadOnly; }
  void SetReadOnly(bool value);

 private:
  void Changed();

  TKeshGridColumnCollection* Collection;
  std::string ColumnName;
  std::string Expression;
  bool Filtered = false;
  bool ReadOnly = true;
};

// Any change of a column applies the columns to the grid again.
class TKeshGridColumnCollection : public TObject {
  KEL_CLASS(TKeshGridColumnCollection, TObject)
 public:
  explicit TKeshGridColumnCollection(TKeshGridController* owner) : Owner(owner) {}

  TKeshGridController* GetOwner() const { return Owner; }
  int GetCount() const { return static_cast<int>(Items.size()); }
  TKeshGridColumnItem* GetItem(int index) const { return Items.at(index).get(); }
  int IndexOf(const TKeshGridColumnItem* item) const;
  TKeshGridColumnItem* Add();
  void Delete(int index);
  void Clear();
  void Update();

 private:
  TKeshGridController* Owner;
  std::vector<std::unique_ptr<TKeshGridColumnItem>> Items;
};

// The binding of one cell: an expression on the row's item, telling every change of its
// element or of its value.
class TKeshCellController : public TObject {
  KEL_CLASS(TKeshCellController, TObject)
 public:
  TKeshCellController(int column, int row);
  ~TKeshCellController() override;

  const int Column;
  // 1-based: row 0 is the header row.
  const int Row;
  std::function<void(TKeshCellController* Sender)> OnChange;

  TKeshExpression* GetKeshExpression() const { return Expression; }
  void SetExpression(const std::string& text);
  // The row's item.
  void SetRoot(TKeshElement* root);
  // Resuming evaluates at once.
  void SetActive(bool value);
  // The resolved element's text, or empty.
  std::string GetText();
  // Into the resolved element; nothing when nothing is resolved.
  void SetText(const std::string& text);

  void BeforeDestruction() override;

 private:
  TKeshExpression* Expression;  // owned
};

class TKeshGridController : public TKeshComponent {
  KEL_CLASS(TKeshGridController, TKeshComponent)
 public:
  using inherited::inherited;

  // Kept for forms; the grid controller does not act on it.
  bool AutoDisable = false;

  // Owned; forms give it a RootLink and set RootLinkAsList.
  TKeshElementController* GetKeshListController() const { return KeshListController; }
  TKeshGridColumnCollection* GetColumns() const { return Columns; }
  int CellCount() const { return static_cast<int>(Cells.size()); }

  // Rows and cell controllers made afresh from the list.
  void Rebuild();
  void ApplyColumns();
  // The list's current item becomes the item of the data row.
  void SelectRow(int row);
  // The row of the list's current item is selected.
  void ScrollToCurrent();
  TKeshCellController* FindCell(int column, int row) const;
  void SetCellFromGrid(int column, int row, const std::string& text);

  // The list controller becomes active when a grid is attached.
  void Loaded() override;
  // Makes the columns and the list controller.
  void AfterConstruction() override;

 protected:
  virtual int GetRowCount() = 0;
  virtual void SetRowCount(int value) = 0;
  virtual int GetColCount() = 0;
  virtual void SetColCount(int value) = 0;
  virtual void CreateColumns();
  virtual void SetCellText(int column, int row, const std::string& text) = 0;
  virtual void SetFixedCols(int value) = 0;
  virtual void SetFixedRows(int value) = 0;
  virtual void ScrollToRow(int row) = 0;
  // Frees the cell controllers.
  virtual void ClearCells();
  virtual void AttachCell(TKeshCellController* cell) {}
  virtual void EndUpdate() = 0;
  virtual void BeginUpdate() = 0;
  virtual void CellValueChanged(TKeshCellController* cell) = 0;
  virtual bool HasGrid() const = 0;

  // The base part of attaching a grid (or none): the list controller follows.
  void GridChanged();
  bool IsRebuilding() const { return Rebuilding; }
  bool IsLoading() const { return Loading; }
  void DestroyComponent() override;

 private:
  TKeshElementController* KeshListController = nullptr;  // owned
  TKeshGridColumnCollection* Columns = nullptr;          // owned
  std::vector<TKeshCellController*> Cells;               // owned
  bool Rebuilding = false;
  bool Selecting = false;
  // Until the form's activation step.
  bool Loading = true;
};
