// Draws list cells put in as the HTML panels' simple marks, <B> and <FONT color ="clRed">, as
// bold and coloured text; every other cell shows its text as it stands, whatever it holds, since
// names and messages come from the gateway and the installer. Rows whose node manager asks for
// format 255 are drawn in red.
#pragma once

#include <QString>
#include <QStyledItemDelegate>
#include <string>
#include <utility>

class QModelIndex;
class QPainter;
class QStyleOptionViewItem;
class QTreeWidgetItem;

class THtmlCellDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
};

// A list cell: its text, and whether that text is the lists' simple HTML.
struct TListCell {
  TListCell(std::string text, bool html = false) : Text(std::move(text)), Html(html) {}
  TListCell(const char* text) : Text(text) {}
  std::string Text;
  bool Html = false;
};

void SetListCell(QTreeWidgetItem* row, int column, const TListCell& cell);
// The cell as HTML: the text of a plain cell with its mark characters escaped.
std::string CellHtml(const TListCell& cell);
// Whether the cell was put in as HTML.
bool IsHtmlCell(const QModelIndex& index);
// What the cell shows: its text, trimmed; an HTML cell's without its marks.
QString CellShownText(const QTreeWidgetItem& row, int column);

// The cell's HTML as Qt rich text: colour identifiers become colour values.
QString CellRichText(const std::string& text);
