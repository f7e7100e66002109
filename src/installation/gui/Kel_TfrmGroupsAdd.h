// The form that adds many groups to a bus application at once: a table of group addresses
// and names, filled row by row or pasted from a spreadsheet.
#pragma once

#include <functional>

#include "installation/gui/Kel_TfrmHint.h"

class QPushButton;
class TAdvStringGrid;

class TfrmGroupsAdd : public TfrmHint {
  Q_OBJECT
 public:
  explicit TfrmGroupsAdd(QWidget* parent = nullptr);

  QLabel* lblHeading1;
  QLabel* lblHeading2;
  QLabel* imgGraphic;
  TAdvStringGrid* grdGroups;
  QPushButton* btnAddGroup;
  QPushButton* btnRemoveGroup;
  QLabel* lblGroupCount;
  QLabel* lblPasteInstructions;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;

  // Enter or Return while the table has the focus; setting Handled consumes the key.
  std::function<void(TfrmGroupsAdd* Sender, int Key, bool& Handled)> OnGridKeyDown;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
