// Draws list cells whose text carries the HTML panels' marks, <B> and <FONT color ="clRed">,
// as bold and coloured text; plain cells are drawn as usual. Rows whose node manager asks for
// format 255 are drawn in red.
#pragma once

#include <QStyledItemDelegate>
#include <string>

class THtmlCellDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
};

// The cell text as Qt rich text: colour identifiers become colour values.
QString CellRichText(const std::string& text);
bool IsMarkedCell(const QString& text);
