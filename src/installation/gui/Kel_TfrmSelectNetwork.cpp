/*
 * Lets the user pick one of the project's networks as the source of a tag copy. Each real show
 * rebuilds the list from Project, and OK puts the choice in SelectedNetwork unless it is the
 * network being copied into. Project and CopyInto must therefore be set before the form is shown.
 */
#include "installation/gui/Kel_TfrmSelectNetwork.h"

#include <QComboBox>
#include <QPushButton>
#include <QShowEvent>

#include "installation/gui/Kel_FormParts.h"
#include "installation/gui/Kel_PictureHelpers.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "keshgui/ReportingApplication.h"
#include "shell/Kel_TKelToolbox.h"

TfrmSelectNetwork::TfrmSelectNetwork(QWidget* parent) : TfrmHint(parent) {
  setObjectName("TfrmSelectNetwork");
  setWindowTitle("Select Network");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  resize(380, 170);
  const TWhiteTop top =
      MakeWhiteTop(this, 380, 64, "lblDescription2", "Please select a Network",
                   "lblLongDescription", "Please select a network that Tags will be copied FROM");
  lblDescription2 = top.Heading;
  lblLongDescription = top.Text;
  imgGraphic = top.Image;
  cmbNetwork = MakeControl<QComboBox>("cmbNetwork", this, {20, 84, 340, 22});
  btnOK = MakeButton("btnOK", "OK", this, {125, 134, 75, 25});
  btnOK->setDefault(true);
  btnCancel = MakeButton("btnCancel", "Cancel", this, {205, 134, 75, 25});
  btnHelp = MakeButton("btnHelp", "Help", this, {285, 134, 75, 25});
  connect(btnOK, &QPushButton::clicked, this, Reporting([this] {
            // With nothing selected the choice is null and OK still accepts, so SelectedNetwork
            // can be null after an accepted dialog.
            auto* chosen =
                cmbNetwork->currentIndex() < 0
                    ? nullptr
                    : static_cast<TZarnNetwork*>(cmbNetwork->currentData().value<void*>());
            // Copying a network's tags into itself would copy nothing and tell of an import.
            if (chosen && chosen == CopyInto) {
              // Without a toolbox no message appears, but the choice is refused all the same and
              // the form stays open.
              if (KelToolbox())
                KelToolbox()->DialogFunctions->ShowError(
                    "Tags cannot be copied from a network into itself", 0);
              cmbNetwork->setFocus();
              return;
            }
            SelectedNetwork = chosen;
            accept();
          }));
  // Cancel leaves SelectedNetwork as it was, so the dialog's result has to be looked at first.
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  LoadFormPicture(this, "FormIcons", "INSTDEF");
  FormCreated();
}

void TfrmSelectNetwork::showEvent(QShowEvent* event) {
  RunReporting([&] {
    TfrmHint::showEvent(event);
    if (event->spontaneous()) return;
    cmbNetwork->clear();
    // A null Project ends the loop at once and leaves the list empty.
    for (int i = 0; Project && i < Project->Networks->GetCount(); ++i) {
      TZarnNetwork* network = Project->Networks->NetworkAt(i);
      // The pointer is stored as void* and must be cast back to exactly TZarnNetwork*, as the OK
      // handler does. The list does not own the networks.
      cmbNetwork->addItem(QString::fromStdString(network->GetTagName()),
                          QVariant::fromValue(static_cast<void*>(network)));
    }
    cmbNetwork->setCurrentIndex(cmbNetwork->count() > 0 ? 0 : -1);
  });
}
