#include "Kel_TfrmApplication.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "Kel_AssignDialogParts.h"
#include "Kel_PictureHelpers.h"

TfrmApplication::TfrmApplication(QWidget* parent) : TfrmHint(parent) {
  setWindowTitle("Add Application");
  constexpr int width = 400;
  const TDialogBand band = MakeDialogBand(this, width, "lblDescription2", "Add a new Application",
                                          "lblLongDescription",
                                          "Add a new Application to the currently selected Network. ");
  lblDescription2 = band.Heading1;
  lblLongDescription = band.Heading2;
  imgGraphic = band.imgGraphic;
  lblApplication = MakeLabel("lblApplication", "Application Address", this, {16, 78, 140, 18});
  cmbApplication = MakeControl<QComboBox>("cmbApplication", this, {160, 75, 90, 22});
  lblName = MakeLabel("lblName", "Application Name", this, {16, 110, 140, 18});
  edtName = MakeControl<QLineEdit>("edtName", this, {160, 107, 224, 22});
  edtName->setMaxLength(32);
  lblDescription = MakeLabel("lblDescription", "Application Description", this, {16, 142, 140, 18});
  edtDescription = MakeControl<QLineEdit>("edtDescription", this, {160, 139, 224, 22});
  const TDialogButtons buttons = MakeDialogButtons(this, 184, width - 16);
  btnOK = buttons.btnOK;
  btnCancel = buttons.btnCancel;
  btnHelp = buttons.btnHelp;
  setFixedSize(width, 222);
  LoadFormPicture(this, "FormIcons", "INSTDEF");
  FormCreated();
}
