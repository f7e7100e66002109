#include "keshgui/ModalSeam.h"

#include <QDesktopServices>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>

namespace {

TModalAnswerer Answerer;
THelpContextHandler HelpHandler;
THelpKeywordHandler HelpKeywordHandler;
TUrlOpener UrlOpener;

void ReportNoHelp() {
  QMessageBox box(QMessageBox::Information, "Help", "No help is installed.", QMessageBox::Ok);
  ExecModal(box);
}

}  // namespace

void SetModalAnswerer(TModalAnswerer answerer) { Answerer = std::move(answerer); }

bool ModalAnswererInstalled() { return static_cast<bool>(Answerer); }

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
  ReportNoHelp();
}

void SetHelpKeywordHandler(THelpKeywordHandler handler) { HelpKeywordHandler = std::move(handler); }

void ShowHelpKeyword(const std::string& keyword) {
  if (HelpKeywordHandler) {
    HelpKeywordHandler(keyword);
    return;
  }
  ReportNoHelp();
}

void SetUrlOpener(TUrlOpener opener) { UrlOpener = std::move(opener); }

bool OpenUrl(const std::string& url) {
  if (UrlOpener) return UrlOpener(url);
  return QDesktopServices::openUrl(QUrl::fromUserInput(QString::fromStdString(url)));
}
