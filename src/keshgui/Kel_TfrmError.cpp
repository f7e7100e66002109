#include "keshgui/Kel_TfrmError.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "keshgui/ModalSeam.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Exception.h"
#include "keshgui/QtText.h"
#include "keshgui/ReportingApplication.h"

TDialogTypeLook DialogTypeLook(uint8_t dialogType) {
  switch (dialogType) {
    case dtWarning: return {"Warning", QMessageBox::Warning, QStyle::SP_MessageBoxWarning};
    case dtInformation:
      return {"Information", QMessageBox::Information, QStyle::SP_MessageBoxInformation};
    case dtConfirmation: return {"Confirm", QMessageBox::Question, QStyle::SP_MessageBoxQuestion};
    default: return {"Error", QMessageBox::Critical, QStyle::SP_MessageBoxCritical};
  }
}

TfrmError::TfrmError(QWidget* owner) : QDialog(owner) {
  setObjectName("frmError");
  setWindowTitle("Error");

  auto* form = new QVBoxLayout(this);
  form->setContentsMargins(0, 0, 0, 0);
  form->setSpacing(0);

  pnlTitle = new QFrame(this);
  pnlTitle->setObjectName("pnlTitle");
  pnlTitle->setAutoFillBackground(true);
  pnlTitle->setBackgroundRole(QPalette::Base);
  auto* title = new QHBoxLayout(pnlTitle);
  title->setContentsMargins(10, 8, 10, 8);
  imgIcon = new QLabel(pnlTitle);
  imgIcon->setObjectName("imgIcon");
  lblTitle = new QLabel(pnlTitle);
  lblTitle->setObjectName("lblTitle");
  QFont bold = lblTitle->font();
  bold.setBold(true);
  lblTitle->setFont(bold);
  title->addWidget(imgIcon, 0, Qt::AlignVCenter);
  title->addWidget(lblTitle, 1, Qt::AlignVCenter);
  form->addWidget(pnlTitle);

  pnlMessage = new QFrame(this);
  pnlMessage->setObjectName("pnlMessage");
  pnlMessage->setFrameShape(QFrame::StyledPanel);
  auto* message = new QVBoxLayout(pnlMessage);
  message->setContentsMargins(12, 10, 12, 10);
  lblMessage = new QLabel(pnlMessage);
  lblMessage->setObjectName("lblMessage");
  lblMessage->setTextFormat(Qt::PlainText);
  lblMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
  message->addWidget(lblMessage);
  form->addWidget(pnlMessage, 1);

  pnlButtons = new QFrame(this);
  pnlButtons->setObjectName("pnlButtons");
  ButtonRow = new QHBoxLayout(pnlButtons);
  ButtonRow->setContentsMargins(8, 8, 8, 8);
  chkDontAsk = new QCheckBox(pnlButtons);
  chkDontAsk->setObjectName("chkDontAsk");
  chkDontAsk->hide();
  ButtonRow->addWidget(chkDontAsk);
  ButtonRow->addStretch(1);
  const char* names[] = {"btn1", "btn2", "btn3", "btn4", "btn5", "btn6"};
  for (int i = 0; i < 6; ++i) {
    Buttons[i] = new QPushButton(pnlButtons);
    Buttons[i]->setObjectName(names[i]);
    Buttons[i]->setMinimumWidth(75);
    ButtonRow->addWidget(Buttons[i]);
  }
  // Without the check box the row is centred; with it, the buttons keep to the right.
  ButtonRow->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
  form->addWidget(pnlButtons);

  btn1 = Buttons[0];
  btn2 = Buttons[1];
  btn3 = Buttons[2];
  btn4 = Buttons[3];
  btn5 = Buttons[4];
  btn6 = Buttons[5];
  btn6->hide();
}

void TfrmError::Setup(const TKelError* error, const std::string& messageText,
                      const std::vector<std::string>& details) {
  KEL_ASSERT(error, "aError is nil");
  HelpContext = error->HelpContext;
  const auto& captions = error->Buttons;
  const int count = static_cast<int>(std::min<size_t>(captions.size(), 5));
  Answers = count;

  void (TfrmError::*answers[5])() = {&TfrmError::btn1Click, &TfrmError::btn2Click,
                                     &TfrmError::btn3Click, &TfrmError::btn4Click,
                                     &TfrmError::btn5Click};
  for (int i = 0; i < 6; ++i) {
    Buttons[i]->disconnect(this);
    Buttons[i]->setVisible(i < count);
    if (i < count) {
      Buttons[i]->setText(Q(captions[i]));
      connect(Buttons[i], &QPushButton::clicked, this, Reporting(this, answers[i]));
    }
  }

  // Escape answers OK when that is all there is, else the first way out, else the answer that
  // declines: a question whose only other answer acts must not leave the installer with no
  // way to back out but that one.
  FCancelButton = nullptr;
  auto captioned = [&](int i, const char* caption) {
    return QString::compare(Q(captions[i]), caption, Qt::CaseInsensitive) == 0;
  };
  if (count == 1 && captioned(0, "OK")) {
    FCancelButton = btn1;
  } else {
    for (int i = 0; i < count && !FCancelButton; ++i)
      if (captioned(i, "Cancel") || captioned(i, "Close")) FCancelButton = Buttons[i];
    for (int i = 0; i < count && !FCancelButton; ++i)
      if (captioned(i, "No")) FCancelButton = Buttons[i];
  }

  FHelpButton = nullptr;
  if (Help) {
    FHelpButton = Buttons[count];
    FHelpButton->setText("&Help");
    FHelpButton->show();
    connect(FHelpButton, &QPushButton::clicked, this, Reporting(this, &TfrmError::HelpClick));
  }

  QPushButton* focused =
      error->DefaultButton >= 2 && error->DefaultButton <= 5 && error->DefaultButton <= count
          ? Buttons[error->DefaultButton - 1]
          : btn1;
  for (QPushButton* b : Buttons) b->setDefault(b == focused);
  focused->setFocus();

  // Title, icon and caption by dialog type.
  lblTitle->setText(Q(GetErrorTitle(error)));
  const TDialogTypeLook look = DialogTypeLook(error->DialogType);
  const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  imgIcon->setPixmap(style()->standardIcon(look.Pixmap, nullptr, this).pixmap(iconSize, iconSize));
  setWindowTitle(look.Caption + " - " + QString::number(error->Number));

  const QString text = Q(ErrorDialogText(messageText, details));
  lblMessage->setText(text);
  FitMessageToScreen(text);

  chkDontAsk->setVisible(error->AllowDontAsk);
  chkDontAsk->setText(error->DialogType == dtConfirmation ? "Don't ask me again"
                                                          : "Don't show me again");
  auto* trailing = ButtonRow->itemAt(ButtonRow->count() - 1)->spacerItem();
  if (error->AllowDontAsk)
    trailing->changeSize(5, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
  else
    trailing->changeSize(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
  ButtonRow->invalidate();
  adjustSize();
}

void TfrmError::FitMessageToScreen(const QString& text) {
  // A line as long as the text would make the box wider than the screen, its answers off it:
  // the text wraps at its longest line or at the room the screen leaves, whichever is less.
  const QFontMetrics metrics(lblMessage->font());
  int longest = 0;
  for (const QString& line : text.split('\n'))
    longest = std::max(longest, metrics.horizontalAdvance(line));
  const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
  const int room = shown ? shown->availableGeometry().width() * 3 / 4 : longest;
  lblMessage->setWordWrap(true);
  lblMessage->setMinimumWidth(std::min(longest + 1, room));
}

int TfrmError::Execute() { return ExecModal(*this); }

void TfrmError::reject() {
  // The window's close box is a way out as Escape is: it gives the same answer, where there is
  // one, so that no caller reads a closed question as its acting answer.
  RunReporting([&] {
    if (FCancelButton) {
      FCancelButton->click();
      return;
    }
    QDialog::reject();
  });
}

void TfrmError::HelpClick() { ShowHelpContext(HelpContext); }

void TfrmError::keyPressEvent(QKeyEvent* event) {
  RunReporting([&] {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
      // Escape presses the cancelling button; without one it does nothing.
      if (FCancelButton) FCancelButton->click();
      return;
    }
    QDialog::keyPressEvent(event);
  });
}
