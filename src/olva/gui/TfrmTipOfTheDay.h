// The "Tip Of The Day" dialog: one tip at a time, the next on request, the tip's help topic
// where the tip names one, and the choice whether tips show at start-up.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;

class TfrmTipOfTheDay : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmTipOfTheDay(QWidget* parent = nullptr);

  QLabel* lblDidYouKnow;
  QLabel* lblTip;
  QCheckBox* cbShowTips;
  QPushButton* btnNextTip;
  QPushButton* btnOK;
  QPushButton* btnHelp;

  // Shows the tip of the process's NextTip modally (nothing without tips); when it closes,
  // the process's show flag takes the check box's state.
  void Execute(const std::vector<std::string>& tips);
  // The tip of NextTip: a tip "#keyword text" shows its text and offers help at the keyword;
  // any other tip shows whole without help. An empty tip changes nothing.
  void ShowTip();
  const std::string& GetHelpKeyword() const { return HelpKeyword; }

  void btnNextTipClick();
  void btnHelpClick();

 private:
  std::vector<std::string> Tips;
  std::string HelpKeyword;
};
