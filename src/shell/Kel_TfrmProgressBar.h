// The progress form: a centred text over a bar from 0 to 100.
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

class TfrmProgressBar : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmProgressBar(QWidget* owner = nullptr);

  QLabel* lblDelay;
  QProgressBar* ProgressBar;

  // Clamped to 0..100.
  void SetPosition(int percent);

 protected:
  // Escape does not close a form that the work closes.
  void keyPressEvent(QKeyEvent* event) override;
};
