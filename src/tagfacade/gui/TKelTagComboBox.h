// A drop-down list of one level of the tag database (projects, networks, applications, group
// addresses or levels), kept filled and in step by a tag data source: choosing an item sets
// the data source's selection of the box's type, which refills the boxes below it. The box
// keeps the raw tag texts of its items beside the texts it shows. The info grid shows a data
// source's info lines.
#pragma once

#include <QComboBox>
#include <functional>
#include <string>

#include "keshgui/Kel_TAdvStringGrid.h"
#include "tagfacade/TKelTagDataSource.h"

class QAction;
class QMenu;

class TKelTagComboBox : public QComboBox, public ITagComboBox {
  Q_OBJECT
 public:
  explicit TKelTagComboBox(QWidget* parent = nullptr);
  ~TKelTagComboBox() override;

  TKelTagDataSource* GetTagDataSource() const { return DataSource; }
  // Moves the box to the new data source; with one and a parent, refills and applies its
  // choice (the first item) to the data source.
  void SetTagDataSource(TKelTagDataSource* dataSource);
  TTagDataType GetTagType() const override { return TagType; }
  // Refills for the type, rebuilds the popup menu and applies the choice.
  void SetTagType(TTagDataType type);
  // The raw tag text of the selected item; empty when none.
  std::string GetValue() const;
  const TTagStrings& GetRawItems() const { return RawItems; }

  std::function<void(TKelTagComboBox* Sender)> OnChange;
  std::function<void(TKelTagComboBox* Sender)> OnClick;

  // "Edit ", "Add " and "Delete " with the type's caption; they carry no action yet.
  QMenu* GetPopupMenu() const { return PopupMenu; }
  // What the menu shows when it pops up: Edit and Delete with an item selected, Add with a
  // selection above the box's type.
  void UpdatePopupMenu();

  // The user's choice of the item at the index: the click, then the change.
  void ChooseItem(int index);

  // ITagComboBox
  void RefreshFromDataSource() override;
  void DataSourceDestroyed(TKelTagDataSource* dataSource) override;

 private:
  bool CanWork() const { return DataSource && parentWidget(); }
  // Refills with the list of the box's type unless the threshold is below it.
  void Refill(int threshold);
  void Clicked();
  void Changed();
  void RebuildPopupMenu();

  TKelTagDataSource* DataSource = nullptr;  // not owned
  TTagDataType TagType = TDDUnDefined;
  TTagStrings RawItems;
  QMenu* PopupMenu = nullptr;  // a child
  QAction* EditItem = nullptr;
  QAction* AddItem = nullptr;
  QAction* DeleteItem = nullptr;
};

// Puts the info lines in the grid: a header row "Description" and "Value", then per line its
// description and value (the section letter is not shown; an empty line, an empty row).
void FillInfoGrid(const TTagStrings& lines, TAdvStringGrid* grid);

// A string grid that a data source can show its info lines in.
class TKelTagInfoGrid : public TAdvStringGrid, public ITagInfoGrid {
  Q_OBJECT
 public:
  using TAdvStringGrid::TAdvStringGrid;
  void ShowInfoLines(const TTagStrings& lines) override { FillInfoGrid(lines, this); }
};
