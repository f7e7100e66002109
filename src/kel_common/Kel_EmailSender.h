// Sends a report by mail: recipients and attachments as semicolon-separated lists.
#pragma once

#include <string>

#include "kel_common/MapiControl.h"

class TEmailSender : public TObject {
  KEL_CLASS(TEmailSender, TObject)
 public:
  TEmailSender();
  ~TEmailSender() override;
  TEmailSender(const TEmailSender&) = delete;
  TEmailSender& operator=(const TEmailSender&) = delete;

  // An attachment named without a folder is a file of the program folder. False when
  // anything raised; a mailer that fails or is given up is still a sent report here.
  bool Send(const std::string& recipients, const std::string& subject,
            const std::string& attachments, const std::string& body);

  TMapiControl* Mapi() { return FMapi; }

 private:
  TMapiControl* FMapi;
};
