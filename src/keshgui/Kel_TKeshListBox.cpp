#include "keshgui/Kel_TKeshListBox.h"

#include <QScrollBar>
#include <memory>
#include <utility>
#include <vector>

#include "keshxml/Kel_TKeshHandle.h"
#include "kel_common/Kel_ScopeEnd.h"
#include "kel_common/Kel_Strings.h"
#include "keshgui/ReportingApplication.h"
#include "keshgui/QtMessagePump.h"

TKeshListBox::TKeshListBox(QWidget* parent)
    : QListWidget(parent),
      TKeshBoundControl(this),
      KeshListController(New<TKeshElementController>(this)) {
  // The box's own selection moving the item index (and with it the current element)
  // needs neither a refill nor a reselection: a cleared selection stays cleared.
  KeshListController->OnValueChange = [this](TObject*, TKeshElement*, const std::string&) {
    if (!Syncing) FillItems();
  };
  KeshListController->OnListChange = [this](TKeshHandle*) { FillItems(); };
  KeshListController->OnListItemIndexChange = [this](TKeshHandle*) {
    if (!Syncing) SelectCurrentRow();
  };
  // A mouse press moves the current row before the selection, so the current-row signal
  // would read the row selected before the click: the selection's own signal is the user's.
  // The box's own filling is told from it as the signal comes, not when a step put off for
  // after work runs.
  InputStep = std::make_unique<TViewStep>(
      this, [this] { Guarded([this] { SyncSelection(); }); }, TStepNeeds::View);
  connect(this, &QListWidget::itemSelectionChanged, this, Reporting([this] {
            if (!Selecting) (*InputStep)();
          }));
}

TKeshListBox::~TKeshListBox() {
  BeginDestruction();
  KeshListController->OnValueChange = nullptr;
  KeshListController->OnListChange = nullptr;
  KeshListController->OnListItemIndexChange = nullptr;
  FreeAndNil(KeshListController);
}

void TKeshListBox::Loaded() { KeshListController->SetActive(true); }

bool TKeshListBox::Offered(const std::string& text) const {
  if (!FilterActive || FilterString.empty()) return true;
  if (text.size() < FilterString.size()) return false;
  std::string start = text.substr(0, FilterString.size());
  return FilterCaseSensitive ? start == FilterString : UpperCase(start) == UpperCase(FilterString);
}

void TKeshListBox::FillItems() {
  setUpdatesEnabled(false);
  TScopeEnd paint([this] { setUpdatesEnabled(true); });
  int top = verticalScrollBar()->value();
  {
    // A failing item or handler must not leave the box deaf to the user's selections.
    Selecting = true;
    TScopeEnd selecting([this] { Selecting = false; });
    std::vector<std::pair<QString, int>> rows;
    TKeshHandle* list = KeshListController->GetHandle();
    for (int i = 0; i < list->GetCount(); ++i) {
      TKeshElement* item = list->GetItem(i);
      if (!item) continue;
      std::string text = item->GetAsString();
      if (!Offered(text)) continue;
      bool allow = true;
      if (OnAddItem) OnAddItem(this, item, text, allow);
      if (allow) rows.emplace_back(QString::fromStdString(text), i);
    }
    // Rows that read and stand as before are kept: a selection moving the list's item
    // index makes its link refill followers, and new rows would turn the second press of
    // a double click into a fresh press.
    bool same = static_cast<int>(rows.size()) == count();
    for (int row = 0; same && row < count(); ++row)
      same = item(row)->text() == rows[row].first &&
             item(row)->data(Qt::UserRole).toInt() == rows[row].second;
    if (!same) {
      clear();
      for (const auto& [text, position] : rows) {
        auto* row = new QListWidgetItem(text, this);
        row->setData(Qt::UserRole, position);
      }
    }
  }
  SelectCurrentRow();
  if (top <= verticalScrollBar()->maximum()) verticalScrollBar()->setValue(top);
}

void TKeshListBox::ShowSelection(int row) {
  Selecting = true;
  ValueShown();
  if (row < 0) {
    setCurrentRow(-1);
    clearSelection();
  } else {
    setCurrentRow(row);
  }
  Selecting = false;
}

void TKeshListBox::SelectCurrentRow() {
  int index = KeshListController->GetHandle()->GetItemIndex();
  for (int row = 0; row < count(); ++row) {
    if (item(row)->data(Qt::UserRole).toInt() == index) {
      ShowSelection(row);
      return;
    }
  }
  ShowSelection(-1);
  if (count() > 0) SelectFirst();
}

int TKeshListBox::GetSelectedRow() const {
  QList<QListWidgetItem*> selected = selectedItems();
  return selected.isEmpty() ? -1 : row(selected.first());
}

void TKeshListBox::SelectRow(int row) {
  if (row >= count()) return;
  ShowSelection(row);
  SyncSelection();
}

void TKeshListBox::SelectFirst() {
  if (count() > 0) SelectRow(0);
}

void TKeshListBox::SelectLast() {
  if (count() > 0) SelectRow(count() - 1);
}

void TKeshListBox::SelectPrevious() {
  int row = GetSelectedRow();
  SelectRow(row <= 0 ? 0 : row - 1);
}

void TKeshListBox::SelectNext() {
  int row = GetSelectedRow();
  if (row < 0)
    SelectLast();
  else if (row + 1 < count())
    SelectRow(row + 1);
}

void TKeshListBox::SyncSelection() {
  int row = GetSelectedRow();
  Syncing = true;
  try {
    KeshListController->GetHandle()->SetItemIndex(row < 0 ? -1
                                                          : item(row)->data(Qt::UserRole).toInt());
  } catch (...) {
    Syncing = false;
    throw;
  }
  Syncing = false;
}

void TKeshListBox::SetFilterString(const std::string& text) {
  if (text != FilterString) {
    FilterString = text;
    FillItems();
  }
  if ((FilterWillAutoSelectItem && FilterActive && !FilterString.empty()) ||
      EnsureItemAlwaysSelected)
    SelectFirst();
}
