#include "olva/gui/TKel_Header.h"

#include <QLabel>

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
  Label->move(8, 4);
  QFont font("Verdana", 16);
  font.setBold(true);
  Label->setFont(font);
}

QString TKel_Header::Caption() const { return Label->text(); }

void TKel_Header::SetCaption(const QString& caption) {
  Label->setText(caption);
  Label->adjustSize();
}

QFont TKel_Header::Font() const { return Label->font(); }

void TKel_Header::SetFont(const QFont& font) {
  Label->setFont(font);
  Label->adjustSize();
}
