/*
 * Copies the fields into one mail message, sends it through the mailer and turns the result into
 * the matching event, if a handler is set.
 */
#include "kel_common/MapiControl.h"

#include "platform/Mail.h"

void TMapiControl::SendMail() {
  plat::TMailMessage m;
  m.FromName = FromName;
  m.FromAddress = FromAdress;
  m.Recipients = Recipients;
  m.CopyTo = CopyTo;
  m.BlindCopyTo = BlindCopyTo;
  m.Subject = Subject;
  m.Body = Body;
  m.AttachedFiles = AttachedFiles;
  ErrorText.clear();
  switch (plat::Mailer().Send(m)) {
    case plat::TMailResult::Success:
      if (OnSuccess) OnSuccess(this);
      break;
    case plat::TMailResult::UserAbort:
      if (OnUserAbort) OnUserAbort(this);
      break;
    case plat::TMailResult::Failure:
      // Stored before the event fires, so the handler can read it.
      ErrorText = plat::Mailer().FailureText();
      if (OnMapiError) OnMapiError(this, MAPI_E_FAILURE);
      break;
  }
}
