// The director of the report window: shows the error, takes the user's comment and mails
// the report with it. The GUI's answer to the crash reports of the exception manager.
#pragma once

#include <string>

#include "kel_common/Kel_Class.h"

class QWidget;
class TfrmUnhandledException;

class TddUnhandledException : public TObject {
  KEL_CLASS(TddUnhandledException, TObject)
 public:
  bool ShowAddress = true;
  // The report with "%s" where the comment goes.
  std::string PreviewTemplate;
  std::string MailTemplate;
  // The window while it is shown.
  TfrmUnhandledException* Form = nullptr;

  // Called before the window is shown.
  virtual void Customise() {}
  // Shows the window modally; mails the report when the user sends it and there are
  // recipients.
  virtual void Execute(const std::string& message, const std::string& recipients, QWidget* owner,
                       const std::string& attachments, const std::string& report,
                       const std::string& subject);

  void Preview();
  void CopyReport();
  // An empty comment asks once whether the user would rather add one.
  void SendClick();

 private:
  std::string Comment() const;
};

// Module start and end: error 13650, and the report window installed into the exception
// manager. Call after the error manager has started.
void InitialiseKelTddUnhandledException();
void FinaliseKelTddUnhandledException();
