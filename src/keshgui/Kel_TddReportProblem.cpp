/*
 * Turns the exception report window into a plain report form by hiding the icon and error text and
 * replacing both titles.
 */
#include "keshgui/Kel_TddReportProblem.h"

#include <QFrame>
#include <QLabel>

#include "keshgui/Kel_TfrmUnhandledException.h"

void TddReportProblem::Customise() {
  Form->imgIcon->hide();
  Form->pnlMessage->hide();
  Form->lblTitle->setText("Report a problem");
  Form->setWindowTitle("Report a problem");
}
