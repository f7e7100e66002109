/*
 * Builds a fixed-size dialog with a heading band, a level box, a description field and the OK,
 * Cancel and Help buttons. It checks and stores nothing itself: the level box is left empty for
 * its user to fill, and both entries are read from the public controls.
 */
#include "installation/gui/Kel_TfrmLevelAssign.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "installation/gui/Kel_AssignDialogParts.h"
#include "installation/gui/Kel_PictureHelpers.h"
#include "keshgui/ReportingApplication.h"

TfrmLevelAssign::TfrmLevelAssign(QWidget* parent) : TfrmHint(parent) {
  setWindowTitle("Level Assign");
  constexpr int width = 400;
  MakeDialogBand(this, width, "lblHeading1", "Add a new Level", "lblHeading2",
                 "Add a new Level to the currently selected Application", lblHeading1, lblHeading2,
                 imgGraphic);
  lblLevel = MakeLabel("lblLevel", "Level", this, {16, 78, 130, 18});
  cmbLevelAddress = MakeControl<QComboBox>("cmbLevelAddress", this, {150, 75, 90, 22});
  lblName = MakeLabel("lblName", "Description", this, {16, 110, 130, 18});
  edtName = MakeControl<QLineEdit>("edtName", this, {150, 107, 234, 22});
  // A description holds at most 32 characters, whether typed or set from code; Qt cuts off the
  // rest.
  edtName->setMaxLength(32);
  MakeDialogButtons(this, 150, width - 16, btnOK, btnCancel, btnHelp);
  setFixedSize(width, 188);
  cmbLevelAddress->clear();
  FormCreated();
}

void TfrmLevelAssign::showEvent(QShowEvent* event) {
  RunReporting([&] {
    LoadFormPicture(this, "FormIcons", "INSTDEF");
    TfrmHint::showEvent(event);
  });
}
