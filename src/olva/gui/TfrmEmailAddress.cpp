/*
 * Edits a single mail address in a small modal dialog. Execute loads the text and runs the dialog,
 * and GetAddress reads the edit box afterwards, so a caller tests the result of Execute first to
 * drop a cancelled edit. An event filter lowers typed letters while the check box is ticked.
 */
#include "olva/gui/TfrmEmailAddress.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "olva/gui/TWupfrmButtons.h"
#include "keshgui/ModalSeam.h"
#include "keshgui/ReportingApplication.h"

TfrmEmailAddress::TfrmEmailAddress(QWidget* parent) : QDialog(parent) {
  setObjectName("frmEmailAddress");
  setWindowTitle("Email address");
  setFixedSize(305, 92);
  edtAddress = new QLineEdit(this);
  edtAddress->setObjectName("edtAddress");
  edtAddress->setGeometry(8, 8, 289, 24);
  edtAddress->installEventFilter(this);
  cbForceLowerCase = new QCheckBox("Force Lower Case", this);
  cbForceLowerCase->setObjectName("cbForceLowerCase");
  cbForceLowerCase->setGeometry(8, 38, 140, 20);
  cbForceLowerCase->setChecked(true);
  frmButtons = new TWupfrmButtons(this);
  frmButtons->SetVisibleButtons(fbOK | fbCANCEL);
  frmButtons->move(width() - 8 - frmButtons->width(), height() - 8 - frmButtons->height());
}

bool TfrmEmailAddress::Execute(const std::string& address) {
  edtAddress->setText(QString::fromStdString(address));
  edtAddress->setFocus();
  return ExecModal(*this) == QDialog::Accepted;
}

std::string TfrmEmailAddress::GetAddress() const { return edtAddress->text().toStdString(); }

// A typed key reaches the edit box with its text lowered.
bool TfrmEmailAddress::eventFilter(QObject* watched, QEvent* event) {
  return DeliverReportingExceptions([&]() -> bool {
    if (watched == edtAddress && event->type() == QEvent::KeyPress &&
        cbForceLowerCase->isChecked()) {
      auto* key = static_cast<QKeyEvent*>(event);
      const QString lowered = key->text().toLower();
      if (lowered != key->text()) {
        // Shift+A arrives with the text "A" and goes on as the key A without Shift and with the
        // text "a". The new event passes through this filter too, but its text is already lowered,
        // so it reaches the edit box instead of being sent again.
        QKeyEvent typed(QEvent::KeyPress, key->key(), key->modifiers() & ~Qt::ShiftModifier,
                        lowered, key->isAutoRepeat(), static_cast<ushort>(key->count()));
        QCoreApplication::sendEvent(edtAddress, &typed);
        // Swallows the original key press, which would otherwise type the capital as well.
        return true;
      }
    }
    return QDialog::eventFilter(watched, event);
  });
}
