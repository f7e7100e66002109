/*
 * Shows a question or notice as a modal QMessageBox and translates the button pressed into the mr
 * code the callers compare with.
 */
#include "olva/gui/MessageDlg.h"

#include <QApplication>
#include <QMessageBox>

#include "keshgui/Kel_TfrmError.h"
#include "keshgui/ModalSeam.h"
#include "kel_common/Kel_Dialogs.h"

int MessageDlg(const std::string& text, uint8_t dialogType, TMessageButtons buttons) {
  const TDialogTypeLook look = DialogTypeLook(dialogType);
  // A value other than the two Yes/No kinds falls through to a lone OK button.
  const QMessageBox::StandardButtons shown =
      buttons == mbYesNoCancel ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel
      : buttons == mbYesNo     ? QMessageBox::Yes | QMessageBox::No
                               : QMessageBox::Ok;
  QMessageBox box(look.BoxIcon, look.Caption, QString::fromStdString(text), shown,
                  QApplication::activeWindow());
  box.setObjectName("MessageDlg");
  ExecModal(box);
  QAbstractButton* clicked = box.clickedButton();
  // No button is recorded when the box ended without one, so the null is answered before
  // standardButton is asked.
  if (!clicked) return mrNone;
  switch (box.standardButton(clicked)) {
    case QMessageBox::Yes: return mrYes;
    case QMessageBox::No: return mrNo;
    case QMessageBox::Ok: return mrOk;
    case QMessageBox::Cancel: return mrCancel;
    default: return mrNone;
  }
}
