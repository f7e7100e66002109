/*
 * Gathers a scanned code from key presses and closes the dialog by itself when they stop. Keys
 * come in through the event filter on Edit1, or through keyPressEvent when the dialog itself gets
 * them; both hand them to TakeKey, which appends to Barcode and notes the time. Timer1Timer
 * compares that time with the clock and accepts. The result is Barcode, not the text of Edit1.
 */
#include "shell/Kel_TfrmBarcode.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/Clock.h"
#include "keshgui/ReportingApplication.h"

TfrmBarcode::TfrmBarcode(QWidget* owner) : QDialog(owner) {
  setObjectName("frmBarcode");
  setWindowTitle("Barcode Scan");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  lblReady = new QLabel("Ready to scan Barcode.. Press Esc to Cancel", this);
  lblReady->setObjectName("lblReady");
  lblReady->setAlignment(Qt::AlignCenter);
  layout->addWidget(lblReady);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  layout->addWidget(Edit1);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  // Without focus the button cannot be pressed by a space in the code, and the keys stay with the
  // edit.
  btnCancel->setFocusPolicy(Qt::NoFocus);
  btnCancel->setAutoDefault(false);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  row->addWidget(btnCancel);
  row->addStretch(1);
  layout->addLayout(row);
  // The focused edit consumes printable keys, so without the filter they would not reach
  // keyPressEvent of the dialog.
  Edit1->installEventFilter(this);

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(75);
  connect(Timer1, &QTimer::timeout, this, Reporting(this, &TfrmBarcode::Timer1Timer));
  Timer1->start();
  setFixedSize(300, 110);
}

void TfrmBarcode::Timer1Timer() {
  // With the last key at tick 1000, a tick at 1075 still waits and one at 1080 accepts. An empty
  // Barcode keeps the dialog open for as long as no key has come.
  if (!Barcode.empty() && plat::GetTickCount() - LastKeyTick > 75) accept();
}

bool TfrmBarcode::TakeKey(QKeyEvent* event) {
  // Enter is swallowed so that it cannot act on the dialog; the pause ends the scan instead.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return true;
  const QString text = event->text();
  // Keys without text, such as Shift, and control characters, such as that of Escape, add nothing
  // and do not restart the pause.
  if (!text.isEmpty() && text.at(0) >= QChar(' ') && text.at(0) != QChar(0x7F)) {
    Barcode += text.toStdString();
    LastKeyTick = plat::GetTickCount();
  }
  return false;
}

bool TfrmBarcode::eventFilter(QObject* watched, QEvent* event) {
  return DeliverReportingExceptions([&]() -> bool {
    if (watched == Edit1 && event->type() == QEvent::KeyPress)
      return TakeKey(static_cast<QKeyEvent*>(event));
    return QDialog::eventFilter(watched, event);
  });
}

void TfrmBarcode::keyPressEvent(QKeyEvent* event) {
  RunReporting([&] {
    if (TakeKey(event)) return;
    QDialog::keyPressEvent(event);
  });
}

void TfrmBarcode::showEvent(QShowEvent* event) {
  RunReporting([&] {
    QDialog::showEvent(event);
    // Once the dialog is up, the keys of the scanner go to the edit.
    QMetaObject::invokeMethod(this, Reporting([this] { Edit1->setFocus(); }), Qt::QueuedConnection);
  });
}
