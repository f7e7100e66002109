#include "installation/gui/Kel_TfrmReaddressNetwork.h"

#include <QComboBox>
#include <QPushButton>
#include <QShowEvent>

#include "installation/gui/Kel_FormParts.h"
#include "installation/gui/Kel_PictureHelpers.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "keshgui/ReportingApplication.h"

TfrmReaddressNetwork::TfrmReaddressNetwork(QWidget* parent) : TfrmHint(parent) {
  setObjectName("TfrmReaddressNetwork");
  setWindowTitle("Readdress Network");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  resize(340, 170);
  const TWhiteTop top =
      MakeWhiteTop(this, 340, 64, "lblDescription2", "Readdress a Network", "lblLongDescription",
                   "Select the new Address for the Network");
  lblDescription2 = top.Heading;
  lblLongDescription = top.Text;
  imgGraphic = top.Image;
  lblAddress = MakeLabel("lblAddress", "New Address", this, {20, 88, 100, 16});
  cmbAddress = MakeControl<QComboBox>("cmbAddress", this, {130, 84, 80, 22});
  btnOK = MakeButton("btnOK", "OK", this, {85, 134, 75, 25});
  btnOK->setDefault(true);
  btnCancel = MakeButton("btnCancel", "Cancel", this, {165, 134, 75, 25});
  btnHelp = MakeButton("btnHelp", "Help", this, {245, 134, 75, 25});
  connect(btnOK, &QPushButton::clicked, this, Reporting([this] {
            if (cmbAddress->currentIndex() < 0) return;
            NewAddress = cmbAddress->currentText().toInt();
            accept();
          }));
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  LoadFormPicture(this, "FormIcons", "INSTDEF");
  FormCreated();
}

void TfrmReaddressNetwork::showEvent(QShowEvent* event) {
  RunReporting([&] {
    TfrmHint::showEvent(event);
    if (event->spontaneous()) return;
    cmbAddress->clear();
    // 0 is no network number: it marks a network that has none yet, which the gateway agent
    // numbers anew. So the list runs from 1 to 254, as new networks are given them; with
    // every one taken there is nothing to choose and OK does nothing.
    for (int32_t number = 1; number <= 254; ++number)
      if (!Project || !Project->Networks->FindByNumber(number))
        cmbAddress->addItem(QString::number(number));
    cmbAddress->setCurrentIndex(cmbAddress->count() - 1);
    btnOK->setEnabled(cmbAddress->count() > 0);
  });
}
