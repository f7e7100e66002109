#include "olva/gui/MessageDlg.h"

#include <QApplication>
#include <QMessageBox>

#include "keshgui/ModalSeam.h"
#include "kel_common/Kel_Dialogs.h"

int MessageDlg(const std::string& text, uint8_t dialogType, TMessageButtons buttons) {
  QMessageBox::Icon icon = QMessageBox::Critical;
  QString caption = "Error";
  switch (dialogType) {
    case dtWarning:
      icon = QMessageBox::Warning;
      caption = "Warning";
      break;
    case dtInformation:
      icon = QMessageBox::Information;
      caption = "Information";
      break;
    case dtConfirmation:
      icon = QMessageBox::Question;
      caption = "Confirm";
      break;
    default: break;
  }
  QMessageBox box(icon, caption, QString::fromStdString(text),
                  buttons == mbYesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                  QApplication::activeWindow());
  box.setObjectName("MessageDlg");
  ExecModal(box);
  QAbstractButton* clicked = box.clickedButton();
  if (!clicked) return mrNone;
  switch (box.standardButton(clicked)) {
    case QMessageBox::Yes: return mrYes;
    case QMessageBox::No: return mrNo;
    case QMessageBox::Ok: return mrOk;
    default: return mrNone;
  }
}
