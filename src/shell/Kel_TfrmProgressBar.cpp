/*
 * Shows progress on a bar whose value SetPosition moves, in the layout borrowed from the wait
 * form.
 */
#include "shell/Kel_TfrmProgressBar.h"

#include "shell/Kel_TfrmDelay.h"

#include <QKeyEvent>
#include <QProgressBar>
#include <algorithm>

#include "keshgui/ReportingApplication.h"

TfrmProgressBar::TfrmProgressBar(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint) {
  setObjectName("frmProgressBar");
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName("ProgressBar");
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);
  lblDelay = BuildOneMomentForm(this, ProgressBar);
}

void TfrmProgressBar::SetPosition(int percent) {
  // QProgressBar ignores a value outside its range: unclamped, 120 would leave the bar where it
  // stood instead of filling it.
  ProgressBar->setValue(std::clamp(percent, 0, 100));
}

void TfrmProgressBar::keyPressEvent(QKeyEvent* event) {
  RunReporting([&] {
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
  });
}
