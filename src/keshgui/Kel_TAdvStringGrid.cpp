/*
 * Adapts QTableWidget to callers who count the heading as row 0. With FixedRows at 1 the heading
 * lives in the table's horizontal header, so grid row r is table row r - 1, and cell access and
 * events convert by FixedRows. The delegate carries painting and editing back to the grid, which
 * passes them on through optional callbacks. Filtering hides rows without moving them. Columns
 * without a stored width are kept in SharedColumns and widened again as cells change or the grid
 * is resized; a width set from elsewhere takes the column off that list.
 */
#include "keshgui/Kel_TAdvStringGrid.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>

#include "platform/KeyStore.h"
#include "keshgui/ReportingApplication.h"

namespace {

// Holds the cell's object pointer as a number, apart from the roles Qt uses for text and drawing.
constexpr int ObjectRole = Qt::UserRole + 1;

}  // namespace

// Tells the grid about each cell drawn and each cell the user edited.
class TAdvStringGridDelegate : public QStyledItemDelegate {
 public:
  explicit TAdvStringGridDelegate(TAdvStringGrid* grid) : QStyledItemDelegate(grid), Grid(grid) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    RunReporting([&] {
      QStyledItemDelegate::paint(painter, option, index);
      Grid->CellDrawn(index, option.rect, option.state);
    });
  }
  // No editor when the grid's answer fails: the cell stays closed.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    QWidget* editor = nullptr;
    RunReporting([&] {
      if (Grid->EditorTypeOf(index) == edComboList) {
        auto* list = new QComboBox(parent);
        list->setEditable(false);
        for (const std::string& text : Grid->ComboItems)
          list->addItem(QString::fromStdString(text));
        editor = list;
        return;
      }
      editor = QStyledItemDelegate::createEditor(parent, option, index);
      // The limit applies to line editors; 0 or less means none.
      if (auto* line = qobject_cast<QLineEdit*>(editor); line && Grid->MaxEditLength > 0)
        line->setMaxLength(Grid->MaxEditLength);
    });
    return editor;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    RunReporting([&] {
      if (auto* list = qobject_cast<QComboBox*>(editor)) {
        // Text not among the items gives index -1, an empty choice, which setModelData leaves
        // unwritten.
        list->setCurrentIndex(list->findText(index.data().toString()));
        return;
      }
      QStyledItemDelegate::setEditorData(editor, index);
    });
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override {
    RunReporting([&] {
      auto* list = qobject_cast<QComboBox*>(editor);
      if (list && list->currentIndex() < 0) return;
      if (list)
        model->setData(index, list->currentText());
      else
        QStyledItemDelegate::setModelData(editor, model, index);
      // The new text is in the model by now, so handlers can read it; OnCellsChanged comes before
      // OnComboChange.
      Grid->CellEdited(index);
      if (list) Grid->ComboChosen(index, list->currentIndex(), list->currentText().toStdString());
    });
  }

 private:
  TAdvStringGrid* Grid;
};

TAdvStringGrid::TAdvStringGrid(QWidget* parent) : QTableWidget(parent) {
  setItemDelegate(new TAdvStringGridDelegate(this));
  setEditTriggers(NoEditTriggers);
  verticalHeader()->setVisible(false);
  // Headings start where their columns start, as the cells do: centred over a column as wide
  // as its longest text, a heading would stand beyond the grid's right edge.
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // At once, not a view step: the cell goes to OnSelectCell, whose owner routes it (the grid
  // controller through its own view step).
  connect(this, &QTableWidget::currentCellChanged, this,
          Reporting([this](int row, int col, int, int) {
            // Qt reports -1 when no cell is current; that is not passed on. Table row 0 goes out
            // as row 1 under a heading.
            if (OnSelectCell && row >= 0 && col >= 0) OnSelectCell(this, col, row + FixedRows);
          }));
  // At once, not a view step: widening the columns for the cells' new texts is the grid's own
  // drawing and runs no program code, wherever the change comes from.
  connect(model(), &QAbstractItemModel::dataChanged, this,
          Reporting([this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
            WidenForCells(topLeft, bottomRight);
          }));
  // A column the installer drags keeps the width given.
  connect(horizontalHeader(), &QHeaderView::sectionResized, this,
          Reporting([this](int col, int, int) {
            // ShareWidth's own resizing arrives here too and must not take the columns off the
            // list.
            if (SharingWidth) return;
            std::erase_if(SharedColumns,
                          [col](const TSharedColumn& shared) { return shared.Column == col; });
          }));
}

int TAdvStringGrid::GetRowCount() const { return rowCount() + FixedRows; }

// A count of 5 with a heading makes 4 table rows; a count below FixedRows makes none.
void TAdvStringGrid::SetRowCount(int value) { setRowCount(std::max(0, value - FixedRows)); }

void TAdvStringGrid::SetColCount(int value) { setColumnCount(std::max(0, value)); }

void TAdvStringGrid::SetFixedRows(int value) {
  value = std::clamp(value, 0, 1);
  if (value == FixedRows) return;
  // The header row moves between the table's header and its first row.
  if (value == 0) {
    // The headings become the text of a new first row, so the grid's row count stays the same: a
    // heading and 4 table rows become 5 table rows.
    insertRow(0);
    for (int col = 0; col < columnCount(); ++col)
      if (QTableWidgetItem* header = horizontalHeaderItem(col))
        setItem(0, col, new QTableWidgetItem(header->text()));
  } else if (rowCount() > 0) {
    // The texts are copied before the row is removed, which deletes its items.
    for (int col = 0; col < columnCount(); ++col)
      setHorizontalHeaderItem(col, new QTableWidgetItem(item(0, col) ? item(0, col)->text() : ""));
    removeRow(0);
  }
  FixedRows = value;
  horizontalHeader()->setVisible(FixedRows > 0);
}

void TAdvStringGrid::SetFixedCols(int value) {
  FixedCols = std::max(0, value);
  verticalHeader()->setVisible(FixedCols > 0);
}

// Finds the item behind grid coordinates, column first; outside the grid it gives null. With a
// heading, grid row 0 is the header item and grid row 3 is table row 2. With make false an absent
// item stays absent and gives null, which lets the const readers call it.
QTableWidgetItem* TAdvStringGrid::ItemAt(int col, int row, bool make) {
  if (col < 0 || col >= columnCount() || row < 0 || row >= GetRowCount()) return nullptr;
  if (row < FixedRows) {
    QTableWidgetItem* header = horizontalHeaderItem(col);
    if (!header && make) {
      header = new QTableWidgetItem;
      setHorizontalHeaderItem(col, header);
    }
    return header;
  }
  QTableWidgetItem* cell = item(row - FixedRows, col);
  if (!cell && make) {
    cell = new QTableWidgetItem;
    setItem(row - FixedRows, col, cell);
  }
  return cell;
}

std::string TAdvStringGrid::GetCell(int col, int row) const {
  QTableWidgetItem* cell = const_cast<TAdvStringGrid*>(this)->ItemAt(col, row, false);
  return cell ? cell->text().toStdString() : std::string();
}

void TAdvStringGrid::SetCell(int col, int row, const std::string& text) {
  // A body cell's new text reaches WidenForCells through dataChanged, so a fitted column may widen
  // at once.
  if (QTableWidgetItem* cell = ItemAt(col, row, true)) cell->setText(QString::fromStdString(text));
}

TObject* TAdvStringGrid::GetObject(int col, int row) const {
  QTableWidgetItem* cell = const_cast<TAdvStringGrid*>(this)->ItemAt(col, row, false);
  // The grid keeps the bare pointer and does not own the object; an unset role reads as 0, hence
  // null.
  return cell ? reinterpret_cast<TObject*>(cell->data(ObjectRole).value<quintptr>()) : nullptr;
}

void TAdvStringGrid::SetObject(int col, int row, TObject* object) {
  if (QTableWidgetItem* cell = ItemAt(col, row, true))
    cell->setData(ObjectRole, QVariant::fromValue(reinterpret_cast<quintptr>(object)));
}

void TAdvStringGrid::ClearObjects() {
  for (int row = 0; row < rowCount(); ++row)
    for (int col = 0; col < columnCount(); ++col)
      if (QTableWidgetItem* cell = item(row, col)) cell->setData(ObjectRole, QVariant());
}

void TAdvStringGrid::BeginUpdate() {
  // Calls nest: painting stops at the first BeginUpdate and resumes at the EndUpdate that brings
  // the count back to 0.
  if (UpdateCount++ == 0) setUpdatesEnabled(false);
}

void TAdvStringGrid::EndUpdate() {
  if (UpdateCount > 0 && --UpdateCount == 0) setUpdatesEnabled(true);
}

bool TAdvStringGrid::GetColumnStretch() const { return horizontalHeader()->stretchLastSection(); }

void TAdvStringGrid::SetColumnStretch(bool value) {
  horizontalHeader()->setStretchLastSection(value);
}

int TAdvStringGrid::GetDefaultRowHeight() const { return verticalHeader()->defaultSectionSize(); }

int TAdvStringGrid::GetRowHeight(int row) const {
  return row < FixedRows ? horizontalHeader()->height() : rowHeight(row - FixedRows);
}

void TAdvStringGrid::SetRowHeight(int row, int height) {
  if (row >= FixedRows) setRowHeight(row - FixedRows, height);
}

bool TAdvStringGrid::GetScrollSynch() const { return verticalScrollBar()->hasTracking(); }

void TAdvStringGrid::SetScrollSynch(bool value) {
  verticalScrollBar()->setTracking(value);
  horizontalScrollBar()->setTracking(value);
}

void TAdvStringGrid::SetEditing(bool value) {
  Editing = value;
  // These triggers cover the user's ways to open an editor; a direct edit call passes
  // AllEditTriggers and is judged in edit().
  setEditTriggers(value ? (DoubleClicked | EditKeyPressed | AnyKeyPressed) : NoEditTriggers);
}

// A question that fails leaves the cell closed.
bool TAdvStringGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  return DeliverReportingExceptions([&] {
    // Qt also calls this for triggers that are not enabled, such as a plain selection; those go to
    // the base class without asking the owner.
    if (!index.isValid() || !(trigger == AllEditTriggers || (editTriggers() & trigger)))
      return QTableWidget::edit(index, trigger, event);
    bool canEdit = Editing;
    // The answer starts from Editing and the handler may turn it either way. This event takes the
    // row before the column, unlike OnGetEditorType and OnComboChange.
    if (OnCanEditCell) OnCanEditCell(this, index.row() + FixedRows, index.column(), canEdit);
    return canEdit && QTableWidget::edit(index, trigger, event);
  });
}

void TAdvStringGrid::keyPressEvent(QKeyEvent* event) {
  RunReporting([&] {
    // With a handler set the paste is wholly its own: it gets the clipboard text and the base
    // class does not see the key.
    if (OnClipboardPaste && event->matches(QKeySequence::Paste)) {
      event->accept();
      OnClipboardPaste(this, QGuiApplication::clipboard()->text().toStdString());
      return;
    }
    QTableWidget::keyPressEvent(event);
  });
}

TEditorType TAdvStringGrid::EditorTypeOf(const QModelIndex& index) {
  TEditorType type = edNormal;
  if (OnGetEditorType) OnGetEditorType(this, index.column(), index.row() + FixedRows, type);
  return type;
}

void TAdvStringGrid::ComboChosen(const QModelIndex& index, int itemIndex,
                                 const std::string& selection) {
  if (OnComboChange)
    OnComboChange(this, index.column(), index.row() + FixedRows, itemIndex, selection);
}

void TAdvStringGrid::CellEdited(const QModelIndex& index) {
  int row = index.row() + FixedRows;
  if (OnCellsChanged)
    OnCellsChanged(this, QRect(QPoint(index.column(), row), QPoint(index.column(), row)));
}

void TAdvStringGrid::CellDrawn(const QModelIndex& index, const QRect& rect, QStyle::State state) {
  if (OnDrawCell) OnDrawCell(this, index.column(), index.row() + FixedRows, rect, state);
}

// --- filter

namespace {

// "*" any text, "?" one character, everything else itself; the whole text must match.
QRegularExpression WildcardPattern(const std::string& condition, bool caseSensitive) {
  // "a*b?" becomes \A(?:a.*b.)\z. Escaping one character at a time keeps marks such as "." or "+"
  // literal, and \z is stricter than $, which would also match before a final line break.
  QString pattern;
  for (QChar c : QString::fromStdString(condition)) {
    if (c == '*')
      pattern += ".*";
    else if (c == '?')
      pattern += '.';
    else
      pattern += QRegularExpression::escape(QString(c));
  }
  return QRegularExpression("\\A(?:" + pattern + ")\\z",
                            QRegularExpression::DotMatchesEverythingOption |
                                (caseSensitive ? QRegularExpression::NoPatternOption
                                               : QRegularExpression::CaseInsensitiveOption));
}

}  // namespace

// Combines the conditions from left to right without precedence: A, OR B, AND C is (A or B) and C.
// The first condition's operation is not looked at, and a later foNone throws away the result so
// far. With no conditions a row matches. The patterns must run parallel to Filter.
bool TAdvStringGrid::Matches(int tableRow, const std::vector<QRegularExpression>& patterns) const {
  bool result = true;
  bool first = true;
  for (size_t i = 0; i < Filter.size(); ++i) {
    const TFilterData& condition = Filter[i];
    QTableWidgetItem* cell = item(tableRow, condition.Column);
    // A missing cell counts as empty text, which "*" matches and "?" does not.
    bool match = patterns[i].match(cell ? cell->text() : QString()).hasMatch();
    if (first || condition.Operation == foNone)
      result = match;
    else if (condition.Operation == foOR)
      result = result || match;
    else
      result = result && match;
    first = false;
  }
  return result;
}

void TAdvStringGrid::SetFilterActive(bool value) {
  // The patterns are built once for the whole pass, in Filter's order. Rows are judged as they are
  // now; a cell or condition changed later takes effect at the next call.
  FilterActive = value;
  std::vector<QRegularExpression> patterns;
  for (const TFilterData& condition : Filter)
    patterns.push_back(WildcardPattern(condition.Condition, condition.CaseSensitive));
  for (int row = 0; row < rowCount(); ++row) setRowHidden(row, value && !Matches(row, patterns));
}

void TAdvStringGrid::ResetRowOrder() {
  for (int row = 0; row < rowCount(); ++row) setRowHidden(row, false);
}

bool TAdvStringGrid::IsRowShown(int row) const {
  return row >= FixedRows && row < GetRowCount() && !isRowHidden(row - FixedRows);
}

int TAdvStringGrid::ShownRowCount() const {
  int shown = 0;
  for (int row = 0; row < rowCount(); ++row) shown += isRowHidden(row) ? 0 : 1;
  return shown;
}

// --- selection

void TAdvStringGrid::SelectRows(int row, int count) {
  if (row < FixedRows || row >= GetRowCount() || count < 1) return;
  int col = std::max(0, currentColumn());
  // This drops the old selection and selects the first row; the loop then adds to it and stops at
  // the table's end. Row 3 with count 2 and a heading selects table rows 2 and 3.
  setCurrentCell(row - FixedRows, col,
                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  for (int extra = 1; extra < count && row - FixedRows + extra < rowCount(); ++extra)
    selectionModel()->select(model()->index(row - FixedRows + extra, col),
                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

int TAdvStringGrid::GetSelectionTop() const {
  int top = -1;
  // The ranges need not be sorted by row, so the smallest top row is searched for.
  for (const QTableWidgetSelectionRange& range : selectedRanges())
    if (top < 0 || range.topRow() < top) top = range.topRow();
  return top < 0 ? -1 : top + FixedRows;
}

// --- column widths

namespace {

std::string ColumnValueName(int col) { return "Col" + std::to_string(col); }

}  // namespace

void TAdvStringGrid::SaveColumnSizes() {
  if (ColumnSizeKey.empty()) return;
  const std::string key = ColumnSizeKey + "\\" + ColumnSizeSection;
  plat::TKeyStore& user = plat::TKeyStore::Hive(plat::THive::User);
  for (int col = 0; col < columnCount(); ++col)
    user.WriteInteger(key, ColumnValueName(col), columnWidth(col));
}

void TAdvStringGrid::LoadColumnSizes() {
  if (ColumnSizeKey.empty()) return;
  const std::string key = ColumnSizeKey + "\\" + ColumnSizeSection;
  plat::TKeyStore& user = plat::TKeyStore::Hive(plat::THive::User);
  // A column with no stored integer keeps its width, and FitUnstoredColumns may fit it later.
  for (int col = 0; col < columnCount(); ++col)
    if (user.ValueType(key, ColumnValueName(col)) == plat::TValueType::Integer)
      setColumnWidth(col, user.ReadInteger(key, ColumnValueName(col)));
}

void TAdvStringGrid::FitUnstoredColumns() {
  const std::string key = ColumnSizeKey + "\\" + ColumnSizeSection;
  plat::TKeyStore& user = plat::TKeyStore::Hive(plat::THive::User);
  const int stretched = GetColumnStretch() ? columnCount() - 1 : -1;
  SharedColumns.clear();
  // A column joins the list after its own resize, because the sectionResized handler would take it
  // off again.
  for (int col = 0; col < columnCount(); ++col)
    if (ColumnSizeKey.empty() ||
        user.ValueType(key, ColumnValueName(col)) != plat::TValueType::Integer) {
      // The stretched column keeps this width where the others leave it less.
      resizeColumnToContents(col);
      // A grid still empty fits only its headings; what the installer types next would not
      // fit a column as narrow as "ID".
      if (col != stretched)
        SharedColumns.push_back(
            {col, std::max(columnWidth(col), horizontalHeader()->defaultSectionSize())});
    }
  ShareWidth();
}

// A fitted column grows with what is typed into its rows later.
void TAdvStringGrid::WidenForCells(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
  bool widened = false;
  // Needed can grow here but not shrink: a column at 120 given a text of 150 goes to 150, and a
  // shorter text later leaves it so.
  for (TSharedColumn& shared : SharedColumns) {
    if (shared.Column < topLeft.column() || shared.Column > bottomRight.column()) continue;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
      // The extra pixel is the grid line drawn inside the cell's width.
      const int needed =
          sizeHintForIndex(model()->index(row, shared.Column)).width() + (showGrid() ? 1 : 0);
      if (needed > shared.Needed) {
        shared.Needed = needed;
        widened = true;
      }
    }
  }
  if (widened) ShareWidth();
}

void TAdvStringGrid::resizeEvent(QResizeEvent* event) {
  RunReporting([&] {
    QTableWidget::resizeEvent(event);
    ShareWidth();
  });
}

// The widths are stored when the page closes, so a column fitted to an empty grid or to short
// names would stay too narrow for the names typed later: it takes its part of the width.
void TAdvStringGrid::ShareWidth() {
  if (SharedColumns.empty() || columnCount() == 0) return;
  // With 4 columns in 600 pixels the share is 150: a column needing 210 gets 210, one needing 100
  // gets 150. Columns off the list count in the division but keep their width.
  const int share = viewport()->width() / columnCount();
  // Setting a width calls the sectionResized handler at once; without the flag it would erase from
  // SharedColumns while this loop walks it.
  SharingWidth = true;
  for (const TSharedColumn& shared : SharedColumns)
    if (shared.Column < columnCount())
      setColumnWidth(shared.Column, std::max(shared.Needed, share));
  SharingWidth = false;
}
