#include "Kel_TddReportProblem.h"

#include <QFrame>
#include <QLabel>

#include "Kel_TfrmUnhandledException.h"

void TddReportProblem::Customise() {
  Form->imgIcon->hide();
  Form->pnlMessage->hide();
  Form->lblTitle->setText("Report a problem");
  Form->setWindowTitle("Report a problem");
}
