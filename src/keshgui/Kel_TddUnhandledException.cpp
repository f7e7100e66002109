/*
 * Shows a report window, collects the user's comment and sends the report by mail. The exception
 * manager reaches ShowReport through a hook; it picks the director, whose Execute builds the
 * window, lets Customise adapt it and runs it modally. The buttons call Preview, CopyReport and
 * SendClick, which work on the window through Form, set only during Execute. Mail goes out after
 * the window has closed as accepted. The initialise function must run before reports can arrive
 * here, and the finalise function takes the hook away.
 */
#include "keshgui/Kel_TddUnhandledException.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <cstdio>

#include "keshgui/Kel_TddReportProblem.h"
#include "keshgui/Kel_TfrmUnhandledException.h"
#include "keshgui/KeshGui.h"
#include "keshgui/MailDraft.h"
#include "keshgui/ModalSeam.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_EmailSender.h"
#include "kel_common/Kel_Strings.h"
#include "kel_common/Kel_UnhandledExceptionManager.h"
#include "platform/Environment.h"
#include "keshgui/QtText.h"
#include "keshgui/ReportingApplication.h"

namespace {

void ShowReport(const TReportDialogRequest& r) {
  // A window can only be shown by the GUI thread; elsewhere the report is only printed.
  if (!qApp || QThread::currentThread() != qApp->thread()) {
    std::fprintf(stderr, "%s\n%s\n", r.Message.c_str(), FillReportTemplate(r.Report, "").c_str());
    return;
  }
  TOwned<TddUnhandledException> director(r.UserReport ? New<TddReportProblem>()
                                                      : New<TddUnhandledException>());
  director->Execute(r.Message, r.Recipients, QApplication::activeWindow(), r.Attachments, r.Report,
                    r.Subject);
}

}  // namespace

std::string TddUnhandledException::Comment() const {
  return Form->memComment->toPlainText().toStdString();
}

void TddUnhandledException::Execute(const std::string& message, const std::string& recipients,
                                    QWidget* owner, const std::string& attachments,
                                    const std::string& report, const std::string& subject) {
  PreviewTemplate = report;
  MailTemplate = report;
  TfrmUnhandledException form(owner);
  Form = &form;
  // No context object is given, so these connections last as long as the buttons, which end with
  // this call.
  QObject::connect(form.btnPreview, &QPushButton::clicked, Reporting([this] { Preview(); }));
  QObject::connect(form.btnCopyErrorText, &QPushButton::clicked,
                   Reporting([this] { CopyReport(); }));
  QObject::connect(form.btnEmail, &QPushButton::clicked, Reporting([this] { SendClick(); }));

  const bool mailing = !recipients.empty();
  form.btnPreview->hide();
  form.pnlComment->setVisible(mailing);
  form.btnEmail->setVisible(mailing);
  form.pnlAddress->setVisible(ShowAddress);
  form.lblAddress->setText(Q(recipients));
  form.memMessage->setPlainText(Q(message));
  form.btnCancel->setText(mailing ? "Cancel" : "Close");

  int result = 0;
  try {
    // Customise runs after the defaults are set, so an override has the last word, for instance in
    // hiding the message panel.
    Customise();
    result = ExecModal(form);
  } catch (...) {
    // The window is a local, so the pointer must not survive this call, even by exception.
    Form = nullptr;
    throw;
  }
  // Read before Form is cleared, as Comment goes through it.
  const std::string comment = Comment();
  Form = nullptr;
  if (result == QDialog::Accepted && mailing) {
    TOwned<TEmailSender> sender(New<TEmailSender>());
    if (sender->Send(recipients, subject, attachments, FillReportTemplate(MailTemplate, comment)))
      OfferMailDraft();
  }
}

void TddUnhandledException::Preview() {
  ShowTextWindow(FillReportTemplate(PreviewTemplate, Comment()));
}

void TddUnhandledException::CopyReport() {
  QApplication::clipboard()->setText(Q(FillReportTemplate(MailTemplate, Comment())));
}

void TddUnhandledException::SendClick() {
  // A comment of blanks alone counts as empty. With a debugger attached the question is skipped.
  if (!Trim(Comment()).empty() || plat::DebuggerPresent()) {
    Form->accept();
    return;
  }
  // Answer 1 is Yes, the first button registered below: the window stays open for typing.
  if (ErrorManager()->Show(13650) == 1) {
    Form->memComment->setFocus();
    return;
  }
  Form->accept();
}

void InitialiseKelTddUnhandledException() {
  TErrorManager* manager = ErrorManager();
  // Registered only when not yet known, so a second start adds no duplicate.
  if (!manager->FindError(13650, false)) {
    TKelError* e = manager->RegisterError(
        13650, 13650,
        "Adding comments about the circumstances leading to this problem\r\nwill allow Kel to "
        "diagnose and fix the cause of this problem.",
        dtConfirmation);
    AddErrorButtons(e->Buttons, {"Yes", "No"});
    e->Details.push_back("Would you like to add some comments?");
  }
  SetReportDialogHook(ShowReport);
}

void FinaliseKelTddUnhandledException() { SetReportDialogHook(nullptr); }
