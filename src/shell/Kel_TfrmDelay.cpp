/*
 * Builds the wait form and, in BuildOneMomentForm, the layout it shares with the progress form.
 * Escape sets Cancelled, which the running work has to read for itself.
 */
#include "shell/Kel_TfrmDelay.h"

#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "keshgui/ReportingApplication.h"

TfrmDelay::TfrmDelay(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                         Qt::CustomizeWindowHint) {
  setObjectName("frmDelay");
  // The busy indicator stands in for the system's find-folder animation: it runs for as
  // long as it is shown.
  Animate1 = new QProgressBar(this);
  Animate1->setObjectName("Animate1");
  // A range of 0 to 0 puts a QProgressBar into its busy mode, with no percentage.
  Animate1->setRange(0, 0);
  // The bar must exist before this call, which places it under the new label.
  lblDelay = BuildOneMomentForm(this, Animate1);
}

QLabel* BuildOneMomentForm(QDialog* form, QProgressBar* bar) {
  form->setWindowTitle("One moment...");
  auto* layout = new QVBoxLayout(form);
  layout->setContentsMargins(16, 12, 16, 12);
  auto* label = new QLabel(form);
  label->setObjectName("lblDelay");
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  layout->addWidget(label);
  bar->setTextVisible(false);
  bar->setFixedHeight(16);
  layout->addWidget(bar);
  form->setFixedSize(320, 100);
  return label;
}

void TfrmDelay::keyPressEvent(QKeyEvent* event) {
  RunReporting([&] {
    if (event->key() == Qt::Key_Escape) {
      // The key stops here because QDialog would reject the form on Escape.
      Cancelled = true;
      return;
    }
    QDialog::keyPressEvent(event);
  });
}
