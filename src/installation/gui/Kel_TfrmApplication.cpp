/*
 * Lays out the fixed-size dialog for a bus application in its constructor: a heading band, three
 * rows of label and field, then the button row. The constructor itself connects no signal and
 * fills no list.
 */
#include "installation/gui/Kel_TfrmApplication.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "installation/gui/Kel_AssignDialogParts.h"
#include "installation/gui/Kel_PictureHelpers.h"

TfrmApplication::TfrmApplication(QWidget* parent) : TfrmHint(parent) {
  setWindowTitle("Add Application");
  constexpr int width = 400;
  MakeDialogBand(this, width, "lblDescription2", "Add a new Application", "lblLongDescription",
                 "Add a new Application to the currently selected Network. ", lblDescription2,
                 lblLongDescription, imgGraphic);
  lblApplication = MakeLabel("lblApplication", "Application Address", this, {16, 78, 150, 18});
  cmbApplication = MakeControl<QComboBox>("cmbApplication", this, {170, 75, 90, 22});
  lblName = MakeLabel("lblName", "Application Name", this, {16, 110, 150, 18});
  edtName = MakeControl<QLineEdit>("edtName", this, {170, 107, 214, 22});
  // The limit also holds for text set by code: QLineEdit cuts a longer name to its first 32
  // characters.
  edtName->setMaxLength(32);
  lblDescription = MakeLabel("lblDescription", "Application Description", this, {16, 142, 150, 18});
  edtDescription = MakeControl<QLineEdit>("edtDescription", this, {170, 139, 214, 22});
  // The value passed is 400 - 16 = 384, the same right edge as the two text fields (170 + 214).
  MakeDialogButtons(this, 184, width - 16, btnOK, btnCancel, btnHelp);
  setFixedSize(width, 222);
  LoadFormPicture(this, "FormIcons", "INSTDEF");
  FormCreated();
}
