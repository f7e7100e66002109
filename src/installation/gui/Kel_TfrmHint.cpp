#include "installation/gui/Kel_TfrmHint.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMessageBox>
#include <QShowEvent>
#include <string>

#include "installation/gui/Kel_THintCollector.h"
#include "installation/gui/Kel_TTobrinHelp.h"
#include "keshgui/ModalSeam.h"
#include "keshgui/WindowTarget.h"
#include "keshgui/ReportingApplication.h"

namespace {

constexpr const char* HelpContextProperty = "helpContext";
constexpr const char* HelpClickBound = "helpClickBound";

}  // namespace

int HelpContextOf(const QWidget* control) {
  return control ? control->property(HelpContextProperty).toInt() : 0;
}

void SetHelpContext(QWidget* control, int helpContext) {
  if (control) control->setProperty(HelpContextProperty, helpContext);
}

TfrmHint::TfrmHint(QWidget* parent) : QDialog(parent) {
  // A form shown while work waits (a node's page, a dialog a scan opened) fills itself once the
  // work is over: its after-show step may ask a question or read the gateway.
  Window = RegisterWindowTarget(this, [this](const plat::TMessage& message) {
    if (message.Msg == WM_AFTERSHOW && OnAfterShow) OnAfterShow(this);
  });
}

TfrmHint::~TfrmHint() { plat::UnregisterTarget(Window); }

void TfrmHint::FormCreated() {
  HintsAppliedFor = metaObject()->className();
  if (HintCollector()) HintCollector()->ApplyHints(this);
}

void TfrmHint::showEvent(QShowEvent* event) {
  RunReporting([&] {
    QDialog::showEvent(event);
    // A window coming back from the task bar is not shown anew.
    if (event->spontaneous()) return;
    // A form class that did not take its hints when made (a base's constructor took them for
    // the base) takes them before it is first seen.
    if (HintsAppliedFor != metaObject()->className()) FormCreated();
    SetupHelpButton(true);
    plat::PostMessage(Window, WM_AFTERSHOW);
  });
}

void TfrmHint::keyPressEvent(QKeyEvent* event) {
  RunReporting([&] {
    if (!isWindow() && event->matches(QKeySequence::Cancel)) {
      event->ignore();
      return;
    }
    QDialog::keyPressEvent(event);
  });
}

void TfrmHint::SetupHelpButton(bool withHelp) {
  HelpButton = findChild<QAbstractButton*>("btnHelp");
  if (!HelpButton) return;
  if (withHelp) {
    AssignHelpContext(HelpButton);
    BindHelpClick(HelpButton);
    return;
  }
  HelpButton->hide();
  auto* ok = findChild<QWidget*>("btnOK");
  auto* cancel = findChild<QWidget*>("btnCancel");
  const int helpLeft = HelpButton->x();
  if (ok && cancel) {
    const int cancelLeft = cancel->x();
    ok->move(cancelLeft, ok->y());
    cancel->move(helpLeft, cancel->y());
  } else if (QWidget* only = ok ? ok : cancel) {
    only->move(helpLeft, only->y());
  }
}

void TfrmHint::AssignHelpContext(QWidget* control) {
  if (!control || !FormHelp()) return;
  const std::string context = FormHelp()->Values(metaObject()->className());
  if (!context.empty()) SetHelpContext(control, std::stoi(context));
}

// Bound once, however often the form sets its help button up.
void TfrmHint::BindHelpClick(QAbstractButton* control) {
  if (!control || control->property(HelpClickBound).toBool()) return;
  control->setProperty(HelpClickBound, true);
  connect(control, &QAbstractButton::clicked, this,
          Reporting([control] { ShowHelpTopic(HelpContextOf(control)); }));
}

void ShowPlainMessage(const std::string& text) {
  QMessageBox box(QMessageBox::Information, QApplication::applicationName(),
                  QString::fromStdString(text), QMessageBox::Ok, QApplication::activeWindow());
  ExecModal(box);
}
