/*
 * Offers to open the draft a mailer left behind and hands it to the mail program on Yes. An empty
 * draft name ends the matter before a box shows. Both boxes run through ExecModal, so an installed
 * answerer can answer them.
 */
#include "keshgui/MailDraft.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>
#include <string>

#include "keshgui/Kel_TfrmError.h"
#include "keshgui/ModalSeam.h"
#include "kel_common/Kel_Dialogs.h"
#include "platform/Mail.h"

namespace {

QMessageBox::StandardButton AskAboutMailDraft(const std::string& text, uint8_t dialogType,
                                              QMessageBox::StandardButtons buttons) {
  const TDialogTypeLook look = DialogTypeLook(dialogType);
  QMessageBox box(look.BoxIcon, look.Caption, QString::fromStdString(text), buttons,
                  QApplication::activeWindow());
  box.setObjectName("MessageDlg");
  ExecModal(box);
  // A box closed by code, as ExecModal does with done(0), may have no clicked button; NoButton
  // then counts as not Yes.
  QAbstractButton* clicked = box.clickedButton();
  return clicked ? box.standardButton(clicked) : QMessageBox::NoButton;
}

}  // namespace

void OfferMailDraft() {
  plat::IMailer& mailer = plat::Mailer();
  const std::string draft = mailer.DraftFile();
  if (draft.empty()) return;
  if (AskAboutMailDraft("The message was saved as a mail draft in\r\n" + draft +
                            "\r\n\r\nOpen it in your mail program to send it?",
                        dtConfirmation, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  try {
    mailer.OpenDraft(draft);
  } catch (const std::exception& e) {
    // The draft stays the user's to send, so a failed start is told here and not passed to the
    // caller.
    AskAboutMailDraft("The mail program could not be started: " + std::string(e.what()), dtError,
                      QMessageBox::Ok);
  }
}
