// The technical support wizard: the user reports a defect or makes a suggestion (or reports
// an error with its call stack), sees to whom it goes and what it holds, adds a message and
// sends it as one mail. The optional recipients are remembered per user.
#pragma once

#include <QPixmap>
#include <QWizard>
#include <string>
#include <utility>
#include <vector>

#include "olva/gui/TWupApplicationInfo.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTableWidget;

enum TSendMode { smReport, smException };

class TfrmSend : public QWizard {
  Q_OBJECT
 public:
  enum TSendPage { WelcomePage, MailToPage, InfoPage, CallStackPage, MessagePage, SummaryPage };

  // Loads the optional recipients of the current user.
  explicit TfrmSend(QWidget* parent = nullptr);
  // Stores the optional recipients.
  ~TfrmSend() override;

  QWizardPage* kwpWelcome;
  QRadioButton* rbDefect;
  QRadioButton* rbSuggestion;
  QLabel* lblErrorMessage;
  QPlainTextEdit* memErrorMessage;
  QWizardPage* kwpMailTo;
  QListWidget* lstMailToRequired;
  QListWidget* lstMailToOptional;
  QPushButton* btnAdd;
  QPushButton* btnEdit;
  QPushButton* btnDelete;
  QWizardPage* kwpInfo;
  QTableWidget* sgInfo;
  QCheckBox* cbSendUserInfo;
  QWizardPage* kwpCallStack;
  QPlainTextEdit* memCallStack;
  QWizardPage* kwzMessage;
  QPlainTextEdit* memMessage;
  QWizardPage* kwpSummary;
  QScrollArea* sbSummary;
  QLabel* lblSummary;

  // Prepares the form, shows it modally and beeps when it closes with OK; true then.
  bool Execute(const std::vector<std::string>& required, TSendMode mode, const QPixmap& picture,
               const std::vector<std::string>& callStack, const std::string& errorMessage);
  bool ExecuteReport(const std::vector<std::string>& required, const QPixmap& picture);
  // Everything Execute does before showing the form.
  void Prepare(const std::vector<std::string>& required, TSendMode mode, const QPixmap& picture,
               const std::vector<std::string>& callStack, const std::string& errorMessage);

  // The information grid again: the program's strings, the user's names while they may be
  // sent, and the operating system.
  void FillInfo();
  // The mail's body, line by line.
  void BuildSummary();
  const std::vector<std::string>& GetSummary() const { return Summary; }
  // "BUG REPORT", "SUGGESTION" or "EXCEPTION REPORT".
  std::string ReportType() const;
  // Sends the summary to the required and optional recipients; false (after saying why
  // when the mailer failed) when it did not go out.
  bool SendMail();

  void btnAddClick();
  void btnEditClick();
  void btnDeleteClick();

  TWupApplicationInfo WupApplicationInfo;

 protected:
  bool validateCurrentPage() override;
  int nextId() const override;
  // Finish: the summary is built and sent; the wizard closes only when it went out.
  void accept() override;
  // Cancel asks first.
  void reject() override;

 private:
  std::string OptionalListKey() const;
  void AddInfoRow(const std::string& key, const std::string& value, bool& first);
  void UpdateOptionalButtons();
  std::vector<std::string> ListItems(const QListWidget* list) const;

  TSendMode Mode = smReport;
  std::vector<std::string> CallStack;
  std::string ErrorText;
  std::vector<std::string> Summary;
};
