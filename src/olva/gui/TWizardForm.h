// The page wizards of the application: a header with the page's title and subtitle, one page
// at a time, and a row of buttons whose enabling each page states. What a page does when it
// is entered, and what Next, Back and Finish do, is the wizard's own.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QComboBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QStackedWidget;

enum TWizardButton : int {
  wbBack = 1,
  wbNext = 2,
  wbFinish = 4,
  wbCancel = 8,
  wbHelp = 16,
};

class TWizardPage : public QWidget {
  Q_OBJECT
 public:
  TWizardPage(const QString& name, const QString& title, const QString& subtitle, int buttons,
              QWidget* parent = nullptr);
  QString Title;
  QString Subtitle;
  // The buttons enabled while the page shows (Help always is).
  int EnabledButtons;
};

class TWizardForm : public QDialog {
  Q_OBJECT
 public:
  explicit TWizardForm(QWidget* parent = nullptr);

  QLabel* TitleLabel;
  QLabel* SubtitleLabel;
  QPushButton* BackButton;
  QPushButton* NextButton;
  QPushButton* FinishButton;
  QPushButton* CancelButton;
  QPushButton* HelpButton;

  TWizardPage* ActivePage() const;
  // Shows the page with its header and buttons, then lets the wizard act on its entering.
  void SetActivePage(TWizardPage* page);
  // Enables the buttons given and disables the others (Help stays).
  void SetButtonsEnabled(int buttons);
  int HelpContext = 0;

 protected:
  TWizardPage* AddPage(const QString& name, const QString& title, const QString& subtitle,
                       int buttons);
  // The page in the order added, or none.
  TWizardPage* PageAfter(TWizardPage* page, int step) const;

  virtual void PageEntered(TWizardPage* page) {}
  virtual void NextClicked() { SetActivePage(PageAfter(ActivePage(), 1)); }
  virtual void BackClicked() { SetActivePage(PageAfter(ActivePage(), -1)); }
  virtual void FinishClicked() { accept(); }
  virtual void CancelClicked() { reject(); }
  // Escape is the Cancel button, with its guards: nothing while Cancel is disabled.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QStackedWidget* Pages;
  std::vector<TWizardPage*> PageList;
};

// The port list of the wizards: the system's serial ports and, when the list lacks it, the
// port stored in "Serial Communication Port"; the stored one is selected (any case), else the
// first. A device path may be typed in, since the system's list names no pseudo-terminal.
void FillPortComboBox(QComboBox* combo);
// The port named in the box.
std::string PortOf(const QComboBox* combo);
