// The list box that shows a list and keeps its selected row equal to the list's current
// item; a filter lists only the items whose text begins with the filter text.
#pragma once

#include <QListWidget>
#include <functional>
#include <string>

#include "keshgui/Kel_TKeshBoundControl.h"
#include "keshxml/Kel_TKeshExpressionController.h"

class TKeshListBox;

// AllowAdd enters true; clearing it leaves the item out.
using TOnAddItemEvent = std::function<void(TKeshListBox* Sender, TKeshElement* Value,
                                           const std::string& ValueAsString, bool& AllowAdd)>;

class TKeshListBox : public QListWidget, public TKeshBoundControl {
  Q_OBJECT
 public:
  explicit TKeshListBox(QWidget* parent = nullptr);
  ~TKeshListBox() override;

  // Belongs to the control for its whole life.
  TKeshElementController* GetKeshListController() const { return KeshListController; }

  bool FilterActive = false;
  bool FilterCaseSensitive = false;
  bool FilterWillAutoSelectItem = true;
  bool EnsureItemAlwaysSelected = false;
  TOnAddItemEvent OnAddItem;

  const std::string& GetFilterString() const { return FilterString; }
  // A different text refills the list; then the first row is selected when the filter
  // asks for it or a selection must always exist.
  void SetFilterString(const std::string& text);

  void FillItems();
  void SelectFirst();
  // The first row when nothing or the first row is selected.
  void SelectPrevious();
  // The last row when nothing is selected; nothing after the last.
  void SelectNext();
  void SelectLast();
  // -1 when none.
  int GetSelectedRow() const;
  // -1 clears the list's current item; a row past the end is ignored.
  void SelectRow(int row);

  // AutoDisable has no effect here.
  void Loaded() override;

 protected:
  // The user selected a row: it becomes the list's current item.
  virtual void SyncSelection();

 private:
  bool Offered(const std::string& text) const;
  // The row of the list's current item, or the first row.
  void SelectCurrentRow();
  void ShowSelection(int row);

  TKeshElementController* KeshListController;  // owned
  std::string FilterString;
  // Set while the box selects rows itself: that is no user selection.
  bool Selecting = false;
  // Set while the box moves the list's item index itself.
  bool Syncing = false;
};
