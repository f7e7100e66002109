#include "keshgui/ModalSeam.h"

#include <QDesktopServices>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "keshgui/QtMessagePump.h"
#include "keshgui/ReportingApplication.h"

namespace {

TModalAnswerer Answerer;
THelpContextHandler HelpHandler;
THelpKeywordHandler HelpKeywordHandler;
TUrlOpener UrlOpener;
QPointer<QWidget> TopWindow;

void ReportNoHelp() {
  QMessageBox box(QMessageBox::Information, "Help", "No help is installed.", QMessageBox::Ok);
  ExecModal(box);
}

}  // namespace

void SetModalAnswerer(TModalAnswerer answerer) { Answerer = std::move(answerer); }

bool ModalAnswererInstalled() { return static_cast<bool>(Answerer); }

void FreeBeforeModal(QWidget* window) { TopWindow = window; }

int ExecModal(QDialog& dialog) {
  if (TopWindow && TopWindow != &dialog) {
    // A box parented to it (it is the active window then) stays, without a parent.
    for (QWidget* above = dialog.parentWidget(); above; above = above->parentWidget())
      if (above == TopWindow) {
        dialog.setParent(nullptr, dialog.windowFlags());
        break;
      }
    delete TopWindow.data();
  }
  if (QObject* parent = dialog.parent())
    QObject::connect(parent, &QObject::destroyed, &dialog, Reporting([&dialog] {
                       dialog.done(0);
                       dialog.setParent(nullptr, dialog.windowFlags());
                     }));
  if (Answerer) {
    TModalAnswerer answer = Answerer;
    QTimer::singleShot(0, &dialog, Reporting([&dialog, answer] {
                         answer(dialog);
                         if (dialog.isVisible()) dialog.done(0);
                       }));
  }
  TModalInput input(&dialog);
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
  const bool opened =
      UrlOpener ? UrlOpener(url)
                : QDesktopServices::openUrl(QUrl::fromUserInput(QString::fromStdString(url)));
  if (!opened) {
    // Without a browser the desktop only writes a warning to standard error, where the
    // installer who clicked never looks.
    QMessageBox box(QMessageBox::Warning, "Web",
                    "No web browser could be started to show " + QString::fromStdString(url) + ".",
                    QMessageBox::Ok);
    ExecModal(box);
  }
  return opened;
}
