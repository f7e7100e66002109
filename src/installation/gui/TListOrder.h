// The order of the installation's lists. A row sorts by what its cell shows (a cell of the
// lists' simple HTML by its text without the marks): numbers as numbers (an address 56 before
// 136), time stamps in the order of time, other texts as the user's locale orders words,
// without regard to case. A list that
// shows a sort arrow shows its rows in that order: a row added or a cell changed puts them in
// order again.
#pragma once

#include <QTreeWidgetItem>
#include <functional>

class QTreeWidget;

// A cell whose text does not sort as what it tells (a time stamp written day first) holds the
// text it sorts by in this role.
constexpr int ListSortKeyRole = Qt::UserRole + 31;

class TListRow : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  bool operator<(const QTreeWidgetItem& other) const override;
};

// Whether the rows stand in the order the list's sort arrow shows; false without an arrow.
bool RowsFollowSortIndicator(QTreeWidget* list);

// From now on the list keeps its rows in the order of its sort arrow, once each change is
// done. While held answers true (a node filling the list in its own order) the rows stay.
void KeepRowsInArrowOrder(QTreeWidget* list, std::function<bool()> held = {});
