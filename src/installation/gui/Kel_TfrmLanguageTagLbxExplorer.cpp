/*
 * Builds the form on top of the context explorer: it gives the inherited title and headers their
 * texts, adds footers, save groups and buttons, and leaves the optional parts hidden until someone
 * shows them. No click is connected here, so the buttons do nothing until the form's user wires
 * them. Positions come partly from Qt layouts and partly from Realign, and closing without OK goes
 * through reject, which asks MayClose first.
 */
#include "installation/gui/Kel_TfrmLanguageTagLbxExplorer.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTreeWidget>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "keshgui/ReportingApplication.h"

TfrmLanguageTagLbxExplorer::TfrmLanguageTagLbxExplorer(QWidget* parent)
    : TfrmContextExplorer(parent) {
  setObjectName("TfrmLanguageTagLbxExplorer");
  setWindowTitle("Language Tags");
  setMinimumSize(500, 300);
  lblDescription->setText("Navigate and change language tags.");
  lblContextHeader->setText("Applications and Groups");
  lblContainerHeader->setText("Tags");
  sclContainer->setWidgetResizable(true);
  lblShowLbxGroups =
      MakeLabel("lblShowLbxGroups", "Only show Groups used in LBX Units", pnlContainerHeader, {});
  lblShowLbxGroups->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblShowLbxGroups->hide();
  chkShowLbxGroups = MakeControl<QCheckBox>("chkShowLbxGroups", pnlContainerHeader, {});
  chkShowLbxGroups->hide();
  pnlContextFooter = MakeControl<QFrame>("pnlContextFooter", pnlContextMain, {});
  pnlContextFooter->setFixedHeight(30);
  pnlContextMain->layout()->addWidget(pnlContextFooter);
  pnlContextFooter->hide();
  btnContext1 = MakeControl<QPushButton>("btnContext1", pnlContextFooter, {4, 3, 100, 24});
  btnContext1->setText("Edit Languages");
  btnContext2 = MakeControl<QPushButton>("btnContext2", pnlContextFooter, {108, 3, 90, 24});
  btnContext2->setText("Set Default");
  pnlContainerFooter = MakeControl<QFrame>("pnlContainerFooter", pnlContainerMain, {});
  pnlContainerMain->layout()->addWidget(pnlContainerFooter);
  pnlContainerFooter->hide();
  lblWidthWarning = MakeLabel("lblWidthWarning", "(Red labels : too long for LBX screen)",
                              pnlContainerFooter, {4, 8, 200, 16});
  // The palette is copied, changed and set back, since palette() gives no way to change it in
  // place. WindowText is the role a label draws its text with.
  QPalette red = lblWidthWarning->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  lblWidthWarning->setPalette(red);
  // Hidden on its own besides the footer, so showing the footer does not yet show the warning.
  lblWidthWarning->hide();
  grpContainerSave = MakeControl<QGroupBox>("grpContainerSave", pnlContainerFooter, {});
  grpContainerSave->setTitle("Save Labels");
  chkContainerDatabase = MakeControl<QCheckBox>("chkContainerDatabase", grpContainerSave, {});
  chkContainerDatabase->setText("Database");
  chkContainerNetwork = MakeControl<QCheckBox>("chkContainerNetwork", grpContainerSave, {});
  chkContainerNetwork->setText("Network");
  btnContainerSave = MakeControl<QPushButton>("btnContainerSave", grpContainerSave, {});
  btnContainerSave->setText("Save");
  // Laid out rather than placed: the check boxes' captions and the group's title take what
  // the display's font needs, and the footer grows with them.
  auto* saveRow = new QHBoxLayout(grpContainerSave);
  saveRow->setContentsMargins(6, 2, 6, 4);
  saveRow->addWidget(chkContainerDatabase);
  saveRow->addWidget(chkContainerNetwork);
  saveRow->addWidget(btnContainerSave);
  // The stretch keeps the save group at the right edge whether or not the warning is shown.
  auto* footer = new QHBoxLayout(pnlContainerFooter);
  footer->setContentsMargins(4, 2, 4, 2);
  footer->addWidget(lblWidthWarning);
  footer->addStretch();
  footer->addWidget(grpContainerSave);
  // A widget takes one layout, so this needs pnlContainerHeader to come from the base class
  // without one.
  auto* header = new QHBoxLayout(pnlContainerHeader);
  header->setContentsMargins(4, 0, 4, 0);
  header->addWidget(lblContainerHeader);
  header->addStretch();
  header->addWidget(lblShowLbxGroups);
  header->addWidget(chkShowLbxGroups);
  grpFooterSave = MakeControl<QGroupBox>("grpFooterSave", pnlButtons, {});
  grpFooterSave->setTitle("Save to");
  grpFooterSave->hide();
  // Placed by hand inside the 180 x 34 that Realign gives the group: this box ends at 6 + 80 = 86,
  // the next one runs from 90 to 170.
  chkFooterSaveDatabase =
      MakeControl<QCheckBox>("chkFooterSaveDatabase", grpFooterSave, {6, 12, 80, 16});
  chkFooterSaveDatabase->setText("Database");
  chkFooterSaveDatabase->setLayoutDirection(Qt::RightToLeft);
  chkFooterSaveNetwork =
      MakeControl<QCheckBox>("chkFooterSaveNetwork", grpFooterSave, {90, 12, 80, 16});
  chkFooterSaveNetwork->setText("Network");
  chkFooterSaveNetwork->setLayoutDirection(Qt::RightToLeft);
  btnGraphics = MakeControl<QPushButton>("btnGraphics", pnlButtons, {8, 5, 90, 25});
  btnGraphics->setText("Graphics...");
  btnCancel->hide();
  resize(604, 489);
  FormCreated();
}

void TfrmLanguageTagLbxExplorer::Realign() {
  TfrmContextExplorer::Realign();
  // The pointer is null until the constructor has made the group, so a layout pass before that
  // point stops here.
  if (!grpFooterSave) return;
  grpFooterSave->setGeometry(110, 0, 180, 34);
}

void TfrmLanguageTagLbxExplorer::reject() {
  RunReporting([&] {
    // The return leaves just the lambda, which skips the base reject and so keeps the form open.
    // Without a MayClose the form closes unasked.
    if (MayClose && !MayClose()) return;
    TfrmContextExplorer::reject();
  });
}
