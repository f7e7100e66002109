// The base form of every installation dialog: made, it takes its hints from the hint
// collector; shown, it binds its "btnHelp" button to the help context the form-help table
// gives its class, and once it is on screen it raises OnAfterShow, through a posted message,
// so that a director can bind the help button to a context of its own.
#pragma once

#include <QDialog>
#include <QLabel>
#include <functional>
#include <string>

#include "platform/Messages.h"

class QAbstractButton;
class QKeyEvent;
class QWidget;

// A control of the form built by hand: named as the designer named it, placed where it put it.
template <class W>
W* MakeControl(const char* name, QWidget* parent, const QRect& geometry) {
  auto* widget = new W(parent);
  widget->setObjectName(name);
  widget->setGeometry(geometry);
  return widget;
}

inline QLabel* MakeLabel(const char* name, const char* text, QWidget* parent,
                         const QRect& geometry) {
  QLabel* label = MakeControl<QLabel>(name, parent, geometry);
  label->setText(text);
  return label;
}

// A message box with an OK button over the active window, through the modal seam.
void ShowPlainMessage(const std::string& text);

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
  // A form placed inside another window as a page or a panel is no dialog of its own there:
  // Escape goes on to the window that holds it, and the page never hides itself.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  plat::HWND Window = 0;
  std::string HintsAppliedFor;
};
