/*
 * Keeps the full caption apart from the label's text, which may be a shortened form of it. A
 * change of caption, font or width goes through ShowCaption, which fits the text again from the
 * full string, so widening the header brings back what was cut.
 */
#include "olva/gui/TKel_Header.h"

#include <QFontMetrics>
#include <QLabel>
#include <QResizeEvent>
#include <algorithm>

#include "keshgui/ReportingApplication.h"

TKel_Header::TKel_Header(QWidget* parent) : QFrame(parent) {
  setObjectName("Kel_Header");
  setFixedHeight(32);
  setFrameShape(QFrame::NoFrame);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(0, 0, 79));
  palette.setColor(QPalette::WindowText, Qt::white);
  setPalette(palette);
  Label = new QLabel(this);
  Label->setObjectName("HeaderLabel");
  Label->move(LabelLeft, 4);
  QFont font("Verdana", 16);
  font.setBold(true);
  Label->setFont(font);
}

QString TKel_Header::Caption() const { return FullCaption; }

void TKel_Header::SetCaption(const QString& caption) {
  FullCaption = caption;
  ShowCaption();
}

QFont TKel_Header::Font() const { return Label->font(); }

void TKel_Header::SetFont(const QFont& font) {
  Label->setFont(font);
  ShowCaption();
}

void TKel_Header::resizeEvent(QResizeEvent* event) {
  RunReporting([&] {
    QFrame::resizeEvent(event);
    ShowCaption();
  });
}

// A caption wider than the header keeps its end, where the page's own name is; the whole
// of it is the label's tooltip.
void TKel_Header::ShowCaption() {
  // The left margin is kept on the right as well: a header 200 wide leaves 200 - 2 * 8 = 184
  // pixels, and one narrower than 16 leaves 0, not a negative width.
  const int room = std::max(0, width() - 2 * LabelLeft);
  const QString shown = QFontMetrics(Label->font()).elidedText(FullCaption, Qt::ElideLeft, room);
  Label->setText(shown);
  Label->setToolTip(shown == FullCaption ? QString() : FullCaption);
  Label->adjustSize();
}
