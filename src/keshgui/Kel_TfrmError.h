// The numbered error dialog: a title with the icon of the dialog type, the message with one
// bulleted line per detail, up to five answer buttons, a help button and the
// don't-ask-again box.
#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QStyle>
#include <cstdint>
#include <string>
#include <vector>

// How a message of a dialog type looks wherever it is shown: its caption and its standard
// icon, as a message box and as a picture; a type other than warning, information or
// confirmation is an error.
struct TDialogTypeLook {
  QString Caption;
  QMessageBox::Icon BoxIcon;
  QStyle::StandardPixmap Pixmap;
};
TDialogTypeLook DialogTypeLook(uint8_t dialogType);

class QCheckBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class TKelError;

class TfrmError : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmError(QWidget* owner = nullptr);

  // Shows a Help button after the last caption.
  bool Help = true;

  void Setup(const TKelError* error, const std::string& messageText,
             const std::vector<std::string>& details);
  // Modal; answers 1 to 5 for the buttons, 0 when the window was closed without one.
  int Execute();

  QFrame* pnlTitle;
  QLabel* imgIcon;
  QLabel* lblTitle;
  QFrame* pnlMessage;
  QLabel* lblMessage;
  QFrame* pnlButtons;
  QPushButton* btn1;
  QPushButton* btn2;
  QPushButton* btn3;
  QPushButton* btn4;
  QPushButton* btn5;
  // Help of an error with five captions, so that all five stay answerable.
  QPushButton* btn6;
  QCheckBox* chkDontAsk;

  // The button that Escape and the close box press; none when the captions offer no way out.
  QPushButton* CancelButton() const { return FCancelButton; }
  // The answers its captions offer; Help is none of them.
  int AnswerCount() const { return Answers; }

 public slots:
  void btn1Click() { done(1); }
  void btn2Click() { done(2); }
  void btn3Click() { done(3); }
  void btn4Click() { done(4); }
  void btn5Click() { done(5); }
  void HelpClick();
  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FitMessageToScreen(const QString& text);

  QPushButton* Buttons[6];
  QHBoxLayout* ButtonRow;
  QPushButton* FCancelButton = nullptr;
  QPushButton* FHelpButton = nullptr;
  int HelpContext = 0;
  int Answers = 0;
};
