/*
 * Runs dialogs modally under process-wide settings: an answerer, an accepted hook, help handlers,
 * an address opener and a window to free first. The setters replace these, and ExecModal reads its
 * own on each run. The help and address functions fall back to boxes that go through ExecModal
 * too, so an answerer meets those as well.
 */
#include "keshgui/ModalSeam.h"

#include <QDesktopServices>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <utility>

#include "keshgui/Kel_TfrmError.h"
#include "keshgui/QtMessagePump.h"
#include "keshgui/ReportingApplication.h"

namespace {

TModalAnswerer Answerer;
std::function<void()> AcceptedHook;
THelpContextHandler HelpHandler;
THelpKeywordHandler HelpKeywordHandler;
TUrlOpener UrlOpener;
// Turns null by itself once the window is deleted, here or elsewhere, so a later ExecModal finds
// nothing to free.
QPointer<QWidget> TopWindow;

// A message the installer can only take note of (its OK alone, beside Help perhaps): accepting
// it sends nothing on.
bool OnlyTakesNote(QDialog& dialog) {
  if (auto* box = qobject_cast<QMessageBox*>(&dialog)) return box->buttons().size() <= 1;
  if (auto* message = qobject_cast<TfrmError*>(&dialog)) return message->AnswerCount() <= 1;
  return false;
}

void ReportNoHelp() {
  QMessageBox box(QMessageBox::Information, "Help", "No help is installed.", QMessageBox::Ok);
  ExecModal(box);
}

}  // namespace

void SetModalAnswerer(TModalAnswerer answerer) { Answerer = std::move(answerer); }

bool ModalAnswererInstalled() { return static_cast<bool>(Answerer); }

void FreeBeforeModal(QWidget* window) { TopWindow = window; }

void SetModalAcceptedHook(std::function<void()> hook) { AcceptedHook = std::move(hook); }

int ExecModal(QDialog& dialog) {
  if (TopWindow && TopWindow != &dialog) {
    // A box parented to it (it is the active window then) stays, without a parent.
    for (QWidget* above = dialog.parentWidget(); above; above = above->parentWidget())
      if (above == TopWindow) {
        // Deleting a widget deletes its children, and a dialog on its opener's stack must not be
        // freed that way. The flags are passed along because setParent would otherwise reset them.
        dialog.setParent(nullptr, dialog.windowFlags());
        break;
      }
    delete TopWindow.data();
  }
  // The parent emits destroyed before it deletes its children, so the dialog can still leave in
  // time.
  if (QObject* parent = dialog.parent())
    QObject::connect(parent, &QObject::destroyed, &dialog, Reporting([&dialog] {
                       dialog.done(0);
                       dialog.setParent(nullptr, dialog.windowFlags());
                     }));
  if (Answerer) {
    // Copied, so that the answerer may be replaced or cleared while it runs.
    TModalAnswerer answer = Answerer;
    // The zero timer fires only once exec below spins the event loop.
    QTimer::singleShot(0, &dialog, Reporting([&dialog, answer] {
                         answer(dialog);
                         if (dialog.isVisible()) dialog.done(0);
                       }));
  }
  QObject::connect(&dialog, &QDialog::accepted, &dialog, Reporting([&dialog] {
                     if (AcceptedHook && !OnlyTakesNote(dialog)) AcceptedHook();
                   }));
  // Marks the dialog as the innermost question until exec has returned; its destructor then queues
  // the held calls that may run.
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
