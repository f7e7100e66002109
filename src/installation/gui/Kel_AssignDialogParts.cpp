/*
 * Builds the shared pieces of the add and edit dialogs and hands the made widgets back through
 * reference parameters. Combo items carry their number as item data, so SelectedNumber reads back
 * what AddNumberItem stored without parsing the shown text. Help is bound late: BindHelpAfterShow
 * looks for the button that MakeDialogButtons names "btnHelp" and asks for the topic on each
 * click, which AssignHelpTopic can supply.
 */
#include "installation/gui/Kel_AssignDialogParts.h"

#include <QComboBox>
#include <QFrame>
#include <QPointer>
#include <QAbstractButton>
#include <QPushButton>

#include "installation/gui/Kel_TTobrinHelp.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnNetwork.h"
#include "kel_common/Kel_BusValues.h"
#include "shell/Kel_TDialogDirector.h"
#include "keshgui/ReportingApplication.h"

void MakeDialogBand(QWidget* form, int width, const char* heading1Name, const char* heading1Text,
                    const char* heading2Name, const char* heading2Text, QLabel*& heading1,
                    QLabel*& heading2, QLabel*& picture) {
  auto* band = MakeControl<QFrame>("pnlTop", form, {0, 0, width, 60});
  band->setAutoFillBackground(true);
  QPalette palette = band->palette();
  palette.setColor(QPalette::Window, Qt::white);
  band->setPalette(palette);
  // Both texts end at width - 68 and the picture starts at width - 56: for a width of 400 that is
  // 332 and 344.
  heading1 = MakeLabel(heading1Name, heading1Text, band, {12, 8, width - 80, 18});
  QFont bold = heading1->font();
  bold.setBold(true);
  heading1->setFont(bold);
  heading2 = MakeLabel(heading2Name, heading2Text, band, {24, 26, width - 92, 32});
  heading2->setWordWrap(true);
  heading2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  picture = MakeControl<QLabel>("imgGraphic", band, {width - 56, 6, 48, 48});
  picture->setScaledContents(true);
  auto* line = MakeControl<QFrame>("bvlTop", form, {0, 60, width, 2});
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
}

void MakeDialogButtons(QDialog* form, int top, int right, QPushButton*& ok, QPushButton*& cancel,
                       QPushButton*& help) {
  // Placed from the right edge inwards, 8 pixels apart: with right at 400, Help starts at 325,
  // Cancel at 242 and OK at 159. OK gets no click handler here, so the form must connect it.
  help = MakeControl<QPushButton>("btnHelp", form, {right - 75, top, 75, 25});
  help->setText("&Help");
  help->setAutoDefault(false);
  cancel = MakeControl<QPushButton>("btnCancel", form, {right - 158, top, 75, 25});
  cancel->setText("Cancel");
  cancel->setAutoDefault(false);
  QObject::connect(cancel, &QPushButton::clicked, form,
                   Reporting([form] { form->done(mrCancel); }));
  ok = MakeControl<QPushButton>("btnOK", form, {right - 241, top, 75, 25});
  ok->setText("&OK");
  ok->setDefault(true);
}

void AddNumberItem(QComboBox* combo, int32_t number) {
  combo->addItem(QString::fromStdString(FormatBusValue(number, false)), number);
}

// An item carrying the number 0 gives the same result as no selection.
int32_t SelectedNumber(const QComboBox* combo) {
  return combo->currentIndex() < 0 ? 0 : combo->currentData().toInt();
}

int AssignHelpTopic(TZarnApplication* application, TAssignHelp kind) {
  // The tables are indexed by TAssignHelp and must keep its order: ahLevelAdd is 2, which gives
  // 1317 for lighting. A null application ends at OtherTopics.
  static constexpr int EnableControlTopics[] = {1173, 1174, 1178, 1179};
  static constexpr int LightingTopics[] = {1310, 1311, 1317, 1318};
  static constexpr int OtherTopics[] = {1314, 1315, 1321, 1322};
  // Told by its number: a help topic looks, and makes nothing the network lacks.
  if (application && application->GetNumber() == EnableControlApplicationNumber)
    return EnableControlTopics[kind];
  if (application && application->GetNumber() == LightingApplicationNumber)
    return LightingTopics[kind];
  return OtherTopics[kind];
}

void BindHelpAfterShow(TfrmHint* form, QObject* context, std::function<int()> topic) {
  // The director may be gone by the time a late after-show arrives.
  form->OnAfterShow = [context = QPointer<QObject>(context), topic](TfrmHint* sender) {
    QAbstractButton* help = sender->findChild<QAbstractButton*>("btnHelp");
    if (!help || !context) return;
    // Dropping the click connections to both the form and the context keeps an earlier binding
    // from opening its own topic, and keeps repeated shows from stacking connections.
    QObject::disconnect(help, &QAbstractButton::clicked, sender, nullptr);
    QObject::disconnect(help, &QAbstractButton::clicked, context, nullptr);
    QObject::connect(help, &QAbstractButton::clicked, context,
                     Reporting([topic] { ShowHelpTopic(topic()); }));
  };
}
