// Mail for crash and problem reports. The program hands over a finished message and learns
// whether it went out, the user gave up, or sending failed.
#pragma once

#include <string>
#include <vector>

namespace plat {

enum class TMailResult { Success, UserAbort, Failure };

struct TMailMessage {
  std::string FromName;
  std::string FromAddress;
  std::vector<std::string> Recipients;
  std::vector<std::string> CopyTo;
  std::vector<std::string> BlindCopyTo;
  std::string Subject;
  std::string Body;                        // UTF-8 text
  std::vector<std::string> AttachedFiles;  // full paths
};

class IMailer {
 public:
  virtual ~IMailer() = default;
  virtual TMailResult Send(const TMailMessage& message) = 0;
  // Why the last Send failed, in words for the user; empty when the mailer cannot tell.
  virtual std::string FailureText() const { return {}; }
  // The draft that the last successful Send left for the user to send from the desktop's
  // mail program; empty when the mailer sent the mail itself.
  virtual std::string DraftFile() const { return {}; }
  // Hands a draft to the desktop's mail program; raises EProcess when none can be started.
  virtual void OpenDraft(const std::string& path) { (void)path; }
};

// Writes each message as an unsent draft (an .eml file) into a folder, for the desktop's
// mail program to open. Fails when there is no recipient, an address holds a line break,
// an attachment cannot be read or the file cannot be written.
class TEmlMailer : public IMailer {
 public:
  // An empty folder means the temporary folder at the time of sending.
  explicit TEmlMailer(std::string folder = {}) : Folder(std::move(folder)) {}
  TMailResult Send(const TMailMessage& message) override;
  std::string FailureText() const override { return LastError; }
  std::string DraftFile() const override { return LastFile; }
  // Through xdg-open, which gives an .eml file to the desktop's mail program.
  void OpenDraft(const std::string& path) override;

  std::string Folder;
  std::string LastFile;   // the draft written by the last successful Send
  std::string LastError;  // why the last Send failed
};

// The process's mailer: a TEmlMailer unless replaced. Not owned; nullptr restores it.
IMailer& Mailer();
void SetMailer(IMailer* mailer);

}  // namespace plat
