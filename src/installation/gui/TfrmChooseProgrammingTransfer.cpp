#include "installation/gui/TfrmChooseProgrammingTransfer.h"

#include <QPushButton>
#include <QRadioButton>

#include "installation/gui/Kel_FormParts.h"
#include "installation/gui/Kel_PictureHelpers.h"

TfrmChooseProgrammingTransfer::TfrmChooseProgrammingTransfer(QWidget* parent) : TfrmHint(parent) {
  setObjectName("frmChooseProgrammingTransfer");
  setWindowTitle("Programming Transfer");
  setFixedSize(460, 200);
  const TWhiteTop top = MakeWhiteTop(this, 460, 56, "lblHeading", "Unit Readdress succeeded",
                                     "lblText", "Would you additionally like to:");
  lblHeading = top.Heading;
  lblText = top.Text;
  imgGraphic = top.Image;
  rdbNetwork = MakeControl<QRadioButton>("rdbNetwork", this, {16, 66, 430, 22});
  rdbNetwork->setText("Transfer the Unit programming from the Database to the Network");
  rdbNetwork->setChecked(true);
  rdbDatabase = MakeControl<QRadioButton>("rdbDatabase", this, {16, 90, 430, 22});
  rdbDatabase->setText("Transfer the Unit programming from the Network to the Database");
  rdbNothing = MakeControl<QRadioButton>("rdbNothing", this, {16, 114, 430, 22});
  rdbNothing->setText("Do no transfer");
  btnHelp = MakeButton("btnHelp", "&Help", this, {8, 162, 75, 27});
  btnOK = MakeButton("btnOK", "&OK", this, {296, 162, 75, 27});
  btnOK->setDefault(true);
  btnCancel = MakeButton("btnCancel", "Cancel", this, {377, 162, 75, 27});
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  LoadFormPicture(this, "FormIcons", "INSTDEF");
  FormCreated();
}
