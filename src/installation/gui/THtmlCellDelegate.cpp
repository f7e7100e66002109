/*
 * Keeps a mark beside each list cell that says whether its text is HTML, and draws the cell
 * accordingly. SetListCell writes text and mark together; painting, sorting and reading the shown
 * text later go by that mark, never by what the text looks like. HTML cells are laid out by a
 * QTextDocument over a background the style draws, while plain cells stay with Qt's own delegate.
 */
#include "installation/gui/THtmlCellDelegate.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPalette>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTreeWidgetItem>
#include <string>
#include <utility>

#include "installation/gui/Kel_PictureHelpers.h"
#include "installation/gui/TBrowserContext.h"
#include "keshgui/ReportingApplication.h"

namespace {

constexpr int HtmlCellRole = Qt::UserRole + 30;

// Copies the text between matches unchanged and rewrites each match, so color ="clRed" loses its
// space and gets a colour value. An identifier that ColourFromIdentifier does not know becomes
// black; a value not starting with cl is left alone.
QString ColourValues(QString text) {
  static const QRegularExpression identifier(QStringLiteral("color\\s*=\\s*\"(cl[A-Za-z]+)\""),
                                             QRegularExpression::CaseInsensitiveOption);
  QString result;
  qsizetype last = 0;
  auto matches = identifier.globalMatch(text);
  while (matches.hasNext()) {
    const QRegularExpressionMatch match = matches.next();
    result += text.mid(last, match.capturedStart() - last);
    const auto colour = ColourFromIdentifier(match.captured(1).toStdString());
    result += QStringLiteral("color=\"%1\"").arg(colour ? colour->name() : QStringLiteral("black"));
    last = match.capturedEnd();
  }
  result += text.mid(last);
  return result;
}

// The manager pointer is read from column 0 whichever cell is painted, so the whole row turns red
// together.
bool RowMarkedRed(const QModelIndex& index) {
  const QModelIndex first = index.sibling(index.row(), 0);
  auto* manager = static_cast<TNodeManager*>(first.data(Qt::UserRole).value<void*>());
  return manager && manager->RowFormat == 255;
}

}  // namespace

void SetListCell(QTreeWidgetItem* row, int column, const TListCell& cell) {
  if (!row) return;
  row->setText(column, QString::fromStdString(cell.Text));
  // The empty QVariant clears the mark of a cell that held HTML before; otherwise its new plain
  // text would be parsed as markup.
  row->setData(column, HtmlCellRole, cell.Html ? QVariant(true) : QVariant());
}

std::string CellHtml(const TListCell& cell) {
  return cell.Html ? cell.Text : QString::fromStdString(cell.Text).toHtmlEscaped().toStdString();
}

bool IsHtmlCell(const QModelIndex& index) { return index.data(HtmlCellRole).toBool(); }

QString CellShownText(const QTreeWidgetItem& row, int column) {
  const QString text = row.text(column);
  if (!row.data(column, HtmlCellRole).toBool()) return text.trimmed();
  return QTextDocumentFragment::fromHtml(text).toPlainText().trimmed();
}

QString CellRichText(const std::string& text) { return ColourValues(QString::fromStdString(text)); }

void THtmlCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  RunReporting([&] {
    const QString text = index.data(Qt::DisplayRole).toString();
    const bool red = RowMarkedRed(index);
    if (!IsHtmlCell(index)) {
      QStyleOptionViewItem shown = option;
      // Both roles are set so that the text stays red while the row is selected.
      if (red)
        for (QPalette::ColorRole role : {QPalette::Text, QPalette::HighlightedText})
          shown.palette.setColor(role, Qt::red);
      QStyledItemDelegate::paint(painter, shown, index);
      return;
    }
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    // With the text emptied the style draws only background, selection and icon; otherwise the raw
    // marks would show beneath the document.
    plain.text.clear();
    plain.widget->style()->drawControl(QStyle::CE_ItemViewItem, &plain, painter, plain.widget);
    QTextDocument document;
    document.setDefaultFont(option.font);
    document.setDocumentMargin(0);
    const QString html = CellRichText(text.toStdString());
    document.setHtml(red ? QStringLiteral("<font color=\"#ff0000\">%1</font>").arg(html) : html);
    painter->save();
    const QRect area =
        plain.widget->style()->subElementRect(QStyle::SE_ItemViewItemText, &plain, plain.widget);
    // Where the style puts a plain cell's text: its margin from the left, centred in height.
    const int margin =
        plain.widget->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, plain.widget) + 1;
    const qreal height = document.size().height();
    // In an area 20 high at top 10, a document 14 high starts at 13, and the clip from -3 covers
    // 10 to 30 again.
    painter->translate(area.left() + margin, area.top() + (area.height() - height) / 2);
    painter->setClipRect(
        QRectF(0, (height - area.height()) / 2, area.width() - margin, area.height()));
    document.drawContents(painter, QRectF(0, 0, area.width() - margin, height));
    painter->restore();
  });
}
