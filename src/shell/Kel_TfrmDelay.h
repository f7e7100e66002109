// The wait form: a centred text over a running busy animation, on top of the other windows.
// Escape does not close it; it only notes that the user wants the work to stop.
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

// Lays out the forms captioned "One moment...": the centred label lblDelay over the bar.
QLabel* BuildOneMomentForm(QDialog* form, QProgressBar* bar);

class TfrmDelay : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmDelay(QWidget* owner = nullptr);

  QLabel* lblDelay;
  QProgressBar* Animate1;
  bool Cancelled = false;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};
