/*
 * Styles a label as a blue underlined link; a left click runs OnClick and then opens the label's
 * text.
 */
#include "olva/gui/TWupUrlLabel.h"

#include <QMouseEvent>

#include "keshgui/ModalSeam.h"
#include "keshgui/ReportingApplication.h"

TWupUrlLabel::TWupUrlLabel(QWidget* parent) : QLabel("www.quarvelco.com", parent) {
  QFont link = font();
  link.setUnderline(true);
  setFont(link);
  QPalette palette = this->palette();
  palette.setColor(QPalette::WindowText, Qt::blue);
  setPalette(palette);
  setCursor(Qt::PointingHandCursor);
}

void TWupUrlLabel::Click() {
  if (OnClick) OnClick(this);
  // The text is read after OnClick, so a handler can still change the address.
  OpenUrl(text().toStdString());
}

void TWupUrlLabel::mouseReleaseEvent(QMouseEvent* event) {
  RunReporting([&] {
    QLabel::mouseReleaseEvent(event);
    // Releasing outside the label cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Click();
  });
}
