#include "ModalSeam.h"

#include <QDialog>
#include <QMessageBox>
#include <QTimer>

namespace {

TModalAnswerer Answerer;
THelpContextHandler HelpHandler;

}  // namespace

void SetModalAnswerer(TModalAnswerer answerer) { Answerer = std::move(answerer); }

int ExecModal(QDialog& dialog) {
  if (Answerer) {
    TModalAnswerer answer = Answerer;
    QTimer::singleShot(0, &dialog, [&dialog, answer] {
      answer(dialog);
      if (dialog.isVisible()) dialog.done(0);
    });
  }
  return dialog.exec();
}

void SetHelpContextHandler(THelpContextHandler handler) { HelpHandler = std::move(handler); }

void ShowHelpContext(int context) {
  if (HelpHandler) {
    HelpHandler(context);
    return;
  }
  QMessageBox box(QMessageBox::Information, "Help", "No help is installed.", QMessageBox::Ok);
  ExecModal(box);
}
