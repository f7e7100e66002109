// One mail message and its sending through the process's mailer, without any dialog.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kel_common/Kel_Class.h"

class TMapiControl : public TObject {
  KEL_CLASS(TMapiControl, TObject)
 public:
  std::string Subject;
  std::string Body;
  std::string FromName;
  std::string FromAdress;
  std::vector<std::string> Recipients;
  std::vector<std::string> CopyTo;
  std::vector<std::string> BlindCopyTo;
  // Full paths.
  std::vector<std::string> AttachedFiles;
  // The mailer decides how a draft reaches the user; kept for callers that set it.
  bool ShowDialog = false;

  std::function<void(TObject* Sender)> OnSuccess;
  std::function<void(TObject* Sender)> OnUserAbort;
  std::function<void(TObject* Sender, int32_t errorCode)> OnMapiError;
  // Why the last failed send failed, as the mailer tells it (may be empty).
  std::string ErrorText;

  // Hands the message to the mailer and fires the event of its outcome.
  void SendMail();
};

// The code OnMapiError reports when the mailer fails.
inline constexpr int32_t MAPI_E_FAILURE = 2;
