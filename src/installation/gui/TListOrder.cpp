#include "installation/gui/TListOrder.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QObject>
#include <QString>
#include <QTreeWidget>
#include <QVariant>
#include <utility>

#include "installation/gui/THtmlCellDelegate.h"
#include "kel_common/Kel_Strings.h"
#include "keshgui/QtMessagePump.h"
#include "keshgui/ReportingApplication.h"

namespace {

bool ArrowShown(const QTreeWidget* list) {
  const QHeaderView* header = list->header();
  return header->isSortIndicatorShown() && header->sortIndicatorSection() >= 0 &&
         header->sortIndicatorSection() < list->columnCount();
}

// Sorts the list by its arrow once the change that asked for it is done: a row is added
// before its cells are filled, and a row's cells change one by one.
class TArrowOrderKeeper : public QObject {
 public:
  TArrowOrderKeeper(QTreeWidget* list, std::function<bool()> held)
      : QObject(list),
        List(list),
        Held(std::move(held)),
        Sort(
            this, [this] { SortNow(); }, TStepNeeds::View) {
    QAbstractItemModel* model = list->model();
    // Not inside a wait of the action (a scan filling in its rows): the rows move under no
    // action that may still hold them, once it is over.
    connect(model, &QAbstractItemModel::rowsInserted, this, Reporting([this] { Sort.Later(); }));
    connect(model, &QAbstractItemModel::dataChanged, this, Reporting([this] { Sort.Later(); }));
  }

 private:
  void SortNow() {
    if ((Held && Held()) || !ArrowShown(List) || RowsFollowSortIndicator(List)) return;
    List->sortItems(List->header()->sortIndicatorSection(), List->header()->sortIndicatorOrder());
  }

  QTreeWidget* List;
  std::function<bool()> Held;
  TViewStep Sort;
};

}  // namespace

bool TListRow::operator<(const QTreeWidgetItem& other) const {
  // Called by Qt's sort, inside its event handling.
  return DeliverReportingExceptions([&] {
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    const QVariant mineKey = data(column, ListSortKeyRole);
    const QVariant theirKey = other.data(column, ListSortKeyRole);
    if (mineKey.isValid() && theirKey.isValid()) return mineKey.toString() < theirKey.toString();
    const QString mine = CellShownText(*this, column);
    const QString theirs = CellShownText(other, column);
    bool mineNumber = false, theirsNumber = false;
    const double a = mine.toDouble(&mineNumber);
    const double b = theirs.toDouble(&theirsNumber);
    if (mineNumber && theirsNumber) return a < b;
    return AnsiCompareText(mine.toStdString(), theirs.toStdString()) < 0;
  });
}

bool RowsFollowSortIndicator(QTreeWidget* list) {
  if (!ArrowShown(list)) return false;
  const bool ascending = list->header()->sortIndicatorOrder() == Qt::AscendingOrder;
  for (int i = 1; i < list->topLevelItemCount(); ++i) {
    const QTreeWidgetItem& before = *list->topLevelItem(i - 1);
    const QTreeWidgetItem& after = *list->topLevelItem(i);
    if (ascending ? after < before : before < after) return false;
  }
  return true;
}

void KeepRowsInArrowOrder(QTreeWidget* list, std::function<bool()> held) {
  new TArrowOrderKeeper(list, std::move(held));
}
