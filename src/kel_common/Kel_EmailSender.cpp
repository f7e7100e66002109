/*
 * Fills the mail control, which the sender owns for its whole life, and sends; whatever is raised
 * on the way becomes false.
 */
#include "kel_common/Kel_EmailSender.h"

#include "kel_common/Kel_Files.h"
#include "kel_common/Kel_Strings.h"

TEmailSender::TEmailSender() : FMapi(New<TMapiControl>()) {}

TEmailSender::~TEmailSender() { FreeAndNil(FMapi); }

bool TEmailSender::Send(const std::string& recipients, const std::string& subject,
                        const std::string& attachments, const std::string& body) {
  try {
    SplitToList(recipients, FMapi->Recipients, ";");
    SplitToList(attachments, FMapi->AttachedFiles, ";");
    // Runs before SendMail: "a.txt" gets the program folder in front, while "out/a.txt" stays as
    // given.
    for (std::string& file : FMapi->AttachedFiles)
      if (!HasFolderPart(file)) file = GetProgramFolder() + file;
    FMapi->Subject = subject;
    FMapi->Body = body;
    FMapi->SendMail();
    return true;
  } catch (...) {
    return false;
  }
}
