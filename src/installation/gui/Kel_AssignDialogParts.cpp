#include "Kel_AssignDialogParts.h"

#include <QComboBox>
#include <QFrame>
#include <QPushButton>

#include "kel_common/Kel_BusValues.h"
#include "shell/Kel_TDialogDirector.h"

TDialogBand MakeDialogBand(QWidget* form, int width, const char* heading1Name, const char* heading1,
                           const char* heading2Name, const char* heading2) {
  TDialogBand band{};
  band.pnlTop = MakeControl<QFrame>("pnlTop", form, {0, 0, width, 60});
  band.pnlTop->setAutoFillBackground(true);
  QPalette palette = band.pnlTop->palette();
  palette.setColor(QPalette::Window, Qt::white);
  band.pnlTop->setPalette(palette);
  band.Heading1 = MakeLabel(heading1Name, heading1, band.pnlTop, {12, 8, width - 80, 18});
  QFont bold = band.Heading1->font();
  bold.setBold(true);
  band.Heading1->setFont(bold);
  band.Heading2 = MakeLabel(heading2Name, heading2, band.pnlTop, {24, 26, width - 92, 32});
  band.Heading2->setWordWrap(true);
  band.Heading2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  band.imgGraphic = MakeControl<QLabel>("imgGraphic", band.pnlTop, {width - 56, 6, 48, 48});
  auto* line = MakeControl<QFrame>("bvlTop", form, {0, 60, width, 2});
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return band;
}

TDialogButtons MakeDialogButtons(QDialog* form, int top, int right) {
  TDialogButtons buttons{};
  buttons.btnHelp = MakeControl<QPushButton>("btnHelp", form, {right - 75, top, 75, 25});
  buttons.btnHelp->setText("&Help");
  buttons.btnHelp->setAutoDefault(false);
  buttons.btnCancel = MakeControl<QPushButton>("btnCancel", form, {right - 158, top, 75, 25});
  buttons.btnCancel->setText("Cancel");
  buttons.btnCancel->setAutoDefault(false);
  QObject::connect(buttons.btnCancel, &QPushButton::clicked, form, [form] { form->done(mrCancel); });
  buttons.btnOK = MakeControl<QPushButton>("btnOK", form, {right - 241, top, 75, 25});
  buttons.btnOK->setText("&OK");
  buttons.btnOK->setDefault(true);
  return buttons;
}

void AddNumberItem(QComboBox* combo, int32_t number) {
  combo->addItem(QString::fromStdString(FormatBusValue(number, false)), number);
}

int32_t SelectedNumber(const QComboBox* combo) {
  return combo->currentIndex() < 0 ? 0 : combo->currentData().toInt();
}
