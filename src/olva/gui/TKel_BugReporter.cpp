#include "TKel_BugReporter.h"

#include "TfrmSend.h"

void TKel_BugReporter::Execute(QWidget* parent) {
  TfrmSend form(parent);
  form.ExecuteReport(MailingList, Image);
}
