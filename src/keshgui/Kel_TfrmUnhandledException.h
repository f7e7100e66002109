// The window of crash and problem reports: the error text, the user's comment, and the
// buttons that send, preview or copy the report.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class TfrmUnhandledException : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmUnhandledException(QWidget* owner = nullptr);

  QFrame* pnlTitle;
  QLabel* imgIcon;
  QLabel* lblTitle;
  QFrame* pnlMessage;
  QPlainTextEdit* memMessage;
  QFrame* pnlComment;
  QLabel* lblCommentHeader;
  QFrame* pnlAddress;
  QLabel* lblEmailTo;
  QLabel* lblAddress;
  QPlainTextEdit* memComment;
  QPushButton* btnCancel;
  QPushButton* btnEmail;
  QPushButton* btnPreview;
  QPushButton* btnCopyErrorText;
};
