/*
 * Asks where a unit's settings are to be saved and leaves the answer in its check boxes and radio
 * buttons; it saves nothing itself. The ticked targets decide whether OK is enabled, and the unit
 * box also governs the two radio buttons. SetChangesOnlyOption shows or hides those buttons and
 * resizes the form to suit.
 */
#include "installation/gui/Kel_TfrmSaveUnit.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include "installation/gui/Kel_FormParts.h"
#include "installation/gui/Kel_PictureHelpers.h"
#include "installation/gui/Kel_TfrmUnitIdentification.h"
#include "keshgui/ReportingApplication.h"

TfrmSaveUnit::TfrmSaveUnit(QWidget* parent) : TfrmHint(parent) {
  setObjectName("frmSaveUnit");
  setWindowTitle("Save Location");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  lblTitle = MakeLabel("lblTitle", "Unit Programming Information - Save", this, {10, 10, 260, 16});
  QFont bold = lblTitle->font();
  bold.setBold(true);
  lblTitle->setFont(bold);
  imgGraphic = MakeControl<QLabel>("imgGraphic", this, {290, 6, 40, 40});
  imgGraphic->setScaledContents(true);
  chkUnit = MakeControl<QCheckBox>("chkUnit", this, {20, 50, 200, 20});
  chkUnit->setText("Save to Physical &Unit");
  chkDatabase = MakeControl<QCheckBox>("chkDatabase", this, {20, 76, 200, 20});
  chkDatabase->setText("Save to &Database");
  rbSaveChangesOnly = MakeControl<QRadioButton>("rbSaveChangesOnly", this, {40, 102, 150, 20});
  rbSaveChangesOnly->setText("&Changes Only");
  rbSaveEntireUnit = MakeControl<QRadioButton>("rbSaveEntireUnit", this, {190, 102, 150, 20});
  rbSaveEntireUnit->setText("&Entire Unit");
  btnOK = MakeButton("btnOK", "&OK", this, {100, 140, 75, 25});
  btnOK->setDefault(true);
  btnOK->setEnabled(false);
  btnCancel = MakeButton("btnCancel", "Cancel", this, {180, 140, 75, 25});
  btnHelp = MakeButton("btnHelp", "&Help", this, {260, 140, 75, 25});
  // The clicked signal comes from the user only, not from setChecked in code, so showEvent works
  // out the button states again.
  connect(chkUnit, &QCheckBox::clicked, this, Reporting([this] { chkAnyOptionClick(); }));
  connect(chkDatabase, &QCheckBox::clicked, this, Reporting([this] { chkAnyOptionClick(); }));
  connect(btnOK, &QPushButton::clicked, this, Reporting([this] {
            // With a handler set, it runs while the form is still open and its answer decides
            // whether the form closes.
            if (!OnConfirm || OnConfirm()) done(QDialog::Accepted);
          }));
  connect(btnCancel, &QPushButton::clicked, this, Reporting([this] { done(QDialog::Rejected); }));
  SetChangesOnlyOption(false);
  FormCreated();
}

void TfrmSaveUnit::showEvent(QShowEvent* event) {
  RunReporting([&] {
    LoadFormPicture(this, "FormIcons", "INSTDEF");
    // Picks up boxes that were ticked from code before the form was shown.
    chkAnyOptionClick();
    if (NetworkOnlyMode()) chkDatabase->setEnabled(false);
    TfrmHint::showEvent(event);
  });
}

void TfrmSaveUnit::chkAnyOptionClick() {
  btnOK->setEnabled(chkUnit->isChecked() || chkDatabase->isChecked());
  rbSaveChangesOnly->setEnabled(chkUnit->isChecked());
  rbSaveEntireUnit->setEnabled(chkUnit->isChecked());
}

void TfrmSaveUnit::SetChangesOnlyOption(bool offered) {
  ChangesOnlyOffered = offered;
  rbSaveChangesOnly->setVisible(offered);
  rbSaveEntireUnit->setVisible(offered);
  // Each call selects the entire unit again, so a hidden "Changes Only" can never remain the
  // choice.
  rbSaveEntireUnit->setChecked(true);
  const int height = offered ? 209 : 182;
  // The buttons sit 40 above the bottom edge: at y 169 with the radio buttons offered (209 - 40),
  // at 142 without (182 - 40).
  for (QPushButton* button : {btnOK, btnCancel, btnHelp}) button->move(button->x(), height - 40);
  setFixedSize(345, height);
}
