/*
 * Builds a send form for one call and passes both settings.
 */
#include "olva/gui/TKel_BugReporter.h"

#include "olva/gui/TfrmSend.h"

void TKel_BugReporter::Execute(QWidget* parent) {
  TfrmSend form(parent);
  form.ExecuteReport(MailingList, Image);
}
