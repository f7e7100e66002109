/*
 * Provides a strip of OK, Cancel and Help buttons for a form. Visibility and enabled sets go
 * through RefreshButtons, which ends in ArrangeButtons to close the gaps. A click runs the handler
 * assigned to that button or, without one, finishes the owning dialog or opens help. An event
 * filter on the parent's window turns certain keys into clicks on the same buttons, so keys and
 * mouse take one path.
 */
#include "olva/gui/TWupfrmButtons.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>

#include "keshgui/ModalSeam.h"
#include "keshgui/ReportingApplication.h"

// A form without the property yields 0, which HelpClick takes as having no context of its own.
int FormHelpContext(const QWidget* form) {
  return form ? form->property("HelpContext").toInt() : 0;
}

void SetFormHelpContext(QWidget* form, int context) { form->setProperty("HelpContext", context); }

namespace {

constexpr int ButtonWidth = 75;
// Button width plus a gap of 4. Three buttons take 3 * 79 - 4 = 233, the width set in the
// constructor.
constexpr int ButtonStep = 79;
constexpr int PanelHeight = 25;

QPushButton* MakeButton(const char* name, const char* caption, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setToolTip(caption);
  return button;
}

}  // namespace

TWupfrmButtons::TWupfrmButtons(QWidget* parent) : QFrame(parent) {
  setObjectName("frmButtons");
  setFrameShape(QFrame::NoFrame);
  resize(233, PanelHeight);
  btnOK = MakeButton("btnOK", "OK", this);
  btnCancel = MakeButton("btnCancel", "Cancel", this);
  btnHelp = MakeButton("btnHelp", "Help", this);
  btnOK->setDefault(true);
  btnOK->setAutoDefault(true);
  btnCancel->setAutoDefault(false);
  btnHelp->setAutoDefault(false);
  connect(btnOK, &QPushButton::clicked, this, Reporting(this, &TWupfrmButtons::OkClick));
  connect(btnCancel, &QPushButton::clicked, this, Reporting(this, &TWupfrmButtons::CancelClick));
  connect(btnHelp, &QPushButton::clicked, this, Reporting(this, &TWupfrmButtons::HelpClick));
  // Needs the three buttons to exist, as it reads and sets them all.
  RefreshButtons();
  WatchOwnerKeys();
}

// window() returns the widget itself when it has no parent window; that case counts as having no
// owner form.
QWidget* TWupfrmButtons::OwnerForm() const { return window() == this ? nullptr : window(); }

void TWupfrmButtons::SetAutoSize(bool value) {
  AutoSize = value;
  ArrangeButtons();
}

void TWupfrmButtons::SetVisibleButtons(TTypefrmButtonsBtns value) {
  VisibleButtons = value;
  RefreshButtons();
}

void TWupfrmButtons::SetEnabledButtons(TTypefrmButtonsBtns value) {
  EnabledButtons = value;
  RefreshButtons();
}

void TWupfrmButtons::SetHints(const std::vector<std::string>& value) {
  Hints = value;
  QPushButton* buttons[] = {btnOK, btnCancel, btnHelp};
  // Fewer than three hints leave the remaining tool tips as they were; extra ones are ignored.
  for (size_t i = 0; i < 3 && i < Hints.size(); ++i)
    buttons[i]->setToolTip(QString::fromStdString(Hints[i]));
}

void TWupfrmButtons::SetKeyPreview(bool value) {
  KeyPreview = value;
  WatchOwnerKeys();
}

void TWupfrmButtons::RefreshButtons() {
  const struct {
    QPushButton* Button;
    TTypefrmButtonsBtn Member;
    const char* Caption;
  } rows[] = {{btnOK, fbOK, "OK"}, {btnCancel, fbCANCEL, "Cancel"}, {btnHelp, fbHELP, "Help"}};
  for (const auto& row : rows) {
    // Visibility has to be set before ArrangeButtons, which places buttons by isHidden.
    row.Button->setVisible(VisibleButtons & row.Member);
    row.Button->setEnabled(EnabledButtons & row.Member);
    row.Button->setText(row.Caption);
  }
  ArrangeButtons();
}

void TWupfrmButtons::ArrangeButtons() {
  int shown = 0;
  for (QPushButton* button : {btnOK, btnCancel, btnHelp}) {
    const int height = AutoSize ? PanelHeight : this->height();
    // isHidden is true only for buttons hidden themselves, so the layout also works before the
    // form is shown. A hidden button is parked just above the strip and takes up no step.
    if (button->isHidden()) {
      button->setGeometry(button->x(), -height, ButtonWidth, height);
      continue;
    }
    button->setGeometry(shown * ButtonStep, 0, ButtonWidth, height);
    ++shown;
  }
  // With OK and Help shown they stand at 0 and 79, and the width is 2 * 79 - 4 = 154.
  if (AutoSize) resize(ButtonStep * shown - 4, PanelHeight);
}

void TWupfrmButtons::OkClick() {
  // An assigned handler replaces the default action: the dialog then stays open unless the handler
  // closes it.
  if (OnOkClick) {
    OnOkClick(btnOK);
    return;
  }
  if (auto* dialog = qobject_cast<QDialog*>(OwnerForm())) dialog->done(QDialog::Accepted);
}

void TWupfrmButtons::CancelClick() {
  if (OnCancelClick) {
    OnCancelClick(btnCancel);
    return;
  }
  if (auto* dialog = qobject_cast<QDialog*>(OwnerForm())) dialog->done(QDialog::Rejected);
}

void TWupfrmButtons::HelpClick() {
  if (OnHelpClick) {
    OnHelpClick(btnHelp);
    return;
  }
  const int context = FormHelpContext(OwnerForm());
  // The form's own context comes first; 0 falls back to the help contents.
  ShowHelpContext(context != 0 ? context : HelpContentsContext);
}

void TWupfrmButtons::WatchOwnerKeys() {
  // Takes the window the parent belongs to at this moment. It is looked up again only when
  // SetKeyPreview is called.
  QWidget* form = parentWidget() ? parentWidget()->window() : nullptr;
  // The old form is released first, so its keys no longer press these buttons.
  if (WatchedForm) WatchedForm->removeEventFilter(this);
  WatchedForm = form;
  if (WatchedForm) WatchedForm->installEventFilter(this);
}

// Keys reach the form when its controls leave them unhandled. Escape presses Cancel, the
// cancel button. A dialog's default button has answered the Enter key already when it was
// pressed, so only a form that is no dialog takes a released Enter as OK.
bool TWupfrmButtons::eventFilter(QObject* watched, QEvent* event) {
  return DeliverReportingExceptions([&]() -> bool {
    if (watched != WatchedForm) return QFrame::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      // Works whether or not KeyPreview is set. Returning true keeps the key from the form, so a
      // dialog's own Escape handling does not run as well; with Cancel hidden or disabled the key
      // goes on to the form.
      if (!btnCancel->isHidden() && btnCancel->isEnabled()) {
        btnCancel->click();
        return true;
      }
    }
    if (KeyPreview && event->type() == QEvent::KeyRelease) {
      auto* key = static_cast<QKeyEvent*>(event);
      const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
      // In a dialog, the Enter that pressed the default button would otherwise count a second time
      // on release.
      if (enter && !qobject_cast<QDialog*>(WatchedForm) && !btnOK->isHidden() &&
          btnOK->isEnabled()) {
        btnOK->click();
        return true;
      }
      if (key->key() == Qt::Key_Cancel && !btnCancel->isHidden() && btnCancel->isEnabled()) {
        btnCancel->click();
        return true;
      }
    }
    return QFrame::eventFilter(watched, event);
  });
}
