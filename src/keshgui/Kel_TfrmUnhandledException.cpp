/*
 * Builds the report dialog in code: a title band, the error text, a comment section and a row of
 * buttons. The first three sit in panels of their own, so that a caller can hide one with its
 * contents. Texts and visibility for a given report are set from outside, as are the actions of
 * Copy, Preview and Send; only Cancel is wired here.
 */
#include "keshgui/Kel_TfrmUnhandledException.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TfrmUnhandledException::TfrmUnhandledException(QWidget* owner) : QDialog(owner) {
  setObjectName("frmUnhandledException");
  setWindowTitle("Unexpected Error");
  resize(520, 440);

  auto* form = new QVBoxLayout(this);
  form->setContentsMargins(0, 0, 0, 0);
  form->setSpacing(0);

  pnlTitle = new QFrame(this);
  pnlTitle->setObjectName("pnlTitle");
  // Without auto fill the panel would show the window's own background and the Base role would
  // have no effect.
  pnlTitle->setAutoFillBackground(true);
  pnlTitle->setBackgroundRole(QPalette::Base);
  auto* title = new QHBoxLayout(pnlTitle);
  title->setContentsMargins(10, 8, 10, 8);
  imgIcon = new QLabel(pnlTitle);
  imgIcon->setObjectName("imgIcon");
  const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  imgIcon->setPixmap(style()
                         ->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this)
                         .pixmap(iconSize, iconSize));
  lblTitle = new QLabel("An unexpected error occurred.", pnlTitle);
  lblTitle->setObjectName("lblTitle");
  QFont bold = lblTitle->font();
  bold.setBold(true);
  lblTitle->setFont(bold);
  title->addWidget(imgIcon, 0, Qt::AlignVCenter);
  title->addWidget(lblTitle, 1, Qt::AlignVCenter);
  form->addWidget(pnlTitle);

  pnlMessage = new QFrame(this);
  pnlMessage->setObjectName("pnlMessage");
  auto* message = new QVBoxLayout(pnlMessage);
  message->setContentsMargins(8, 8, 8, 4);
  memMessage = new QPlainTextEdit(pnlMessage);
  memMessage->setObjectName("memMessage");
  // Read-only still lets the user select and copy the text.
  memMessage->setReadOnly(true);
  message->addWidget(memMessage);
  // The same stretch as the comment panel: both share the spare height, and one takes it all when
  // the other is hidden.
  form->addWidget(pnlMessage, 1);

  pnlComment = new QFrame(this);
  pnlComment->setObjectName("pnlComment");
  auto* comment = new QVBoxLayout(pnlComment);
  comment->setContentsMargins(8, 4, 8, 4);
  lblCommentHeader = new QLabel(
      "An email containing diagnostic information and a log of recent activity will be sent to "
      "Quarvelco.  Please include your comments below.",
      pnlComment);
  lblCommentHeader->setObjectName("lblCommentHeader");
  lblCommentHeader->setWordWrap(true);
  comment->addWidget(lblCommentHeader);
  // A panel of its own, so that the address line can go while the comment box stays.
  pnlAddress = new QFrame(pnlComment);
  pnlAddress->setObjectName("pnlAddress");
  auto* address = new QHBoxLayout(pnlAddress);
  address->setContentsMargins(0, 0, 0, 0);
  lblEmailTo = new QLabel("Email To :", pnlAddress);
  lblEmailTo->setObjectName("lblEmailTo");
  lblAddress = new QLabel(pnlAddress);
  lblAddress->setObjectName("lblAddress");
  address->addWidget(lblEmailTo);
  address->addWidget(lblAddress, 1);
  comment->addWidget(pnlAddress);
  memComment = new QPlainTextEdit(pnlComment);
  memComment->setObjectName("memComment");
  comment->addWidget(memComment);
  form->addWidget(pnlComment, 1);

  // Made without a parent; addLayout below hands it to the dialog's layout.
  auto* buttons = new QHBoxLayout();
  buttons->setContentsMargins(8, 8, 8, 8);
  btnCopyErrorText = new QPushButton("Copy", this);
  btnCopyErrorText->setObjectName("btnCopyErrorText");
  btnPreview = new QPushButton("Preview", this);
  btnPreview->setObjectName("btnPreview");
  btnEmail = new QPushButton("Send", this);
  btnEmail->setObjectName("btnEmail");
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  buttons->addWidget(btnCopyErrorText);
  buttons->addWidget(btnPreview);
  buttons->addStretch(1);
  buttons->addWidget(btnEmail);
  buttons->addWidget(btnCancel);
  form->addLayout(buttons);

  // Rejecting ends the modal run with a result other than Accepted, so nothing is mailed.
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}
