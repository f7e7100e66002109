#include "keshgui/KeshGui.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <utility>

#include "keshgui/Kel_TfrmError.h"
#include "keshgui/ModalSeam.h"
#include "keshgui/QtMessagePump.h"
#include "keshgui/ReportingApplication.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_SettingsTelling.h"

namespace {

std::unique_ptr<TQtMessagePump> Pump;

class TPlainTextLabels : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    return DeliverReportingExceptions([&] {
      if (event->type() != QEvent::Polish) return false;
      if (auto* label = qobject_cast<QLabel*>(watched))
        if (label->textFormat() == Qt::AutoText) label->setTextFormat(Qt::PlainText);
      return false;
    });
  }
};

std::unique_ptr<TPlainTextLabels> PlainTextLabels;

TErrorDialogAnswer ShowErrorForm(const TErrorDialogRequest& request) {
  TfrmError form(QApplication::activeWindow());
  form.Help = request.ShowHelp;
  form.Setup(request.Error, request.MessageText, request.Details);
  TErrorDialogAnswer answer;
  answer.Answer = form.Execute();
  answer.DontAskAgain = form.chkDontAsk->isChecked();
  return answer;
}

int ShowPlainMessage(uint8_t dialogType, const std::string& text) {
  const TDialogTypeLook look = DialogTypeLook(dialogType);
  QMessageBox box(look.BoxIcon, look.Caption, QString::fromStdString(text), QMessageBox::Ok,
                  QApplication::activeWindow());
  ExecModal(box);
  return box.clickedButton() == box.button(QMessageBox::Ok) ? 1 : 0;
}

}  // namespace

void InitialiseKeshGui() {
  if (!Pump) Pump = std::make_unique<TQtMessagePump>();
  if (!PlainTextLabels && qApp) {
    PlainTextLabels = std::make_unique<TPlainTextLabels>();
    qApp->installEventFilter(PlainTextLabels.get());
  }
  SetErrorDialogHook(ShowErrorForm);
  SetMessageBoxHook(ShowPlainMessage);
  if (qApp)
    SetSettingsTellingRoad([](std::function<void()> tell) { AfterWork(qApp, std::move(tell)); });
}

void FinaliseKeshGui() {
  SetSettingsTellingRoad(nullptr);
  SetMessageBoxHook(nullptr);
  SetErrorDialogHook(nullptr);
  PlainTextLabels.reset();
  Pump.reset();
}

int ShowTextWindow(const std::string& text) {
  try {
    QDialog window(QApplication::activeWindow());
    window.setObjectName("frmTextWindow");
    window.resize(400, 400);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* memo = new QPlainTextEdit(QString::fromStdString(text), &window);
    memo->setObjectName("memText");
    QPalette palette = memo->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    memo->setPalette(palette);
    layout->addWidget(memo, 1);
    auto* panel = new QFrame(&window);
    panel->setObjectName("pnlBottom");
    panel->setFixedHeight(27);
    auto* ok = new QPushButton("Ok", panel);
    ok->setObjectName("btnOk");
    ok->setFixedSize(80, 23);
    QObject::connect(ok, &QPushButton::clicked, &window, &QDialog::accept);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 3, 8, 1);
    row->addStretch(1);
    row->addWidget(ok, 0, Qt::AlignTop);
    layout->addWidget(panel);
    if (QScreen* screen = QGuiApplication::primaryScreen())
      window.move(screen->availableGeometry().center() - window.rect().center());
    return ExecModal(window);
  } catch (...) {
    return 0;
  }
}
