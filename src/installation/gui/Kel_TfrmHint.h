// The base form of every installation dialog: made, it takes its hints from the hint
// collector; shown, it binds its "btnHelp" button to the help context the form-help table
// gives its class, and once it is on screen it raises OnAfterShow, through a posted message,
// so that a director can bind the help button to a context of its own.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "platform/Messages.h"

class QAbstractButton;
class QWidget;

// The help context a control was designed with (0: none).
int HelpContextOf(const QWidget* control);
void SetHelpContext(QWidget* control, int helpContext);

class TfrmHint : public QDialog {
  Q_OBJECT
 public:
  static constexpr uint32_t WM_AFTERSHOW = plat::WM_USER + 5;

  explicit TfrmHint(QWidget* parent = nullptr);
  ~TfrmHint() override;

  std::function<void(TfrmHint* Sender)> OnAfterShow;
  // The form's "btnHelp", looked up on each show; null when there is none.
  QAbstractButton* HelpButton = nullptr;

  virtual void SetupHelpButton(bool withHelp);
  virtual void AssignHelpContext(QWidget* control);
  void BindHelpClick(QAbstractButton* control);

 protected:
  // The most derived form calls this once it has built its controls: the hints of its
  // class go to them.
  void FormCreated();
  void showEvent(QShowEvent* event) override;

 private:
  void HelpButtonClick();

  plat::HWND Window = 0;
  std::string HintsAppliedFor;
};
