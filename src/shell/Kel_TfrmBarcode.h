// The barcode-scan dialog: a scanner types the code as fast keys; the dialog takes every
// key but Enter and closes with OK once the keys have stopped for more than 75 ms.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class TfrmBarcode : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmBarcode(QWidget* owner = nullptr);

  QLabel* lblReady;
  QPushButton* btnCancel;
  QLineEdit* Edit1;
  QTimer* Timer1;

  // What the scanner typed so far.
  std::string Barcode;
  uint32_t LastKeyTick = 0;

  // Every 75 ms: OK once there is a code and more than 75 ms passed since its last key.
  void Timer1Timer();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // True when the key is swallowed.
  bool TakeKey(QKeyEvent* event);
};
