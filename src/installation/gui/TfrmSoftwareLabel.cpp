/*
 * Shows which barcode label the user should scan, and takes the serial number out of a scanned
 * text. ParseScannedSerialNumber opens the same dialog with its own wording when a scan yields no
 * serial.
 */
#include "installation/gui/TfrmSoftwareLabel.h"

#include <QPushButton>

#include "installation/gui/Kel_FormParts.h"
#include "installation/gui/Kel_PictureHelpers.h"
#include "kel_common/Kel_Dialogs.h"
#include "keshgui/ModalSeam.h"

TfrmSoftwareLabel::TfrmSoftwareLabel(QWidget* parent) : TfrmHint(parent) {
  setObjectName("TfrmSoftwareLabel");
  setWindowTitle("Barcode scanning");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  resize(420, 300);
  // Hands back the heading, text and picture controls; ShowSoftwareLabel later rewrites the text
  // one.
  const TWhiteTop top =
      MakeWhiteTop(this, 420, 80, "lblTitle", "Wrong Barcode Scanned", "lblDescription",
                   "To add or find a Unit, please locate and scan the barcode pictured below. If "
                   "the box does not "
                   "have this  barcode, please add the new Unit manually.");
  lblTitle = top.Heading;
  lblDescription = top.Text;
  imgGraphic = top.Image;
  imgLabel = MakeControl<QLabel>("imgLabel", this, {20, 92, 380, 160});
  imgLabel->setAlignment(Qt::AlignCenter);
  btnOK = MakeButton("btnOK", "&OK", this, {245, 265, 75, 25});
  btnOK->setDefault(true);
  btnHelp = MakeButton("btnHelp", "Help", this, {325, 265, 75, 25});
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  LoadImagePicture(imgLabel, "Barcodes", "CATALOGLABEL");
  LoadFormPicture(this, "FormIcons", "INSTDEF");
  FormCreated();
}

// An empty text keeps the wording set in the constructor. The form is a local object and lives
// until ExecModal returns.
void ShowSoftwareLabel(const std::string& text) {
  TfrmSoftwareLabel form;
  if (!text.empty()) form.lblDescription->setText(QString::fromStdString(text));
  ExecModal(form);
}

// Returns true with the serial filled in; otherwise it leaves the serial untouched, shows the
// label and returns false.
bool ParseScannedSerialNumber(const std::string& scanned, std::string& serial) {
  const QString text = QString::fromStdString(scanned);
  const int length = static_cast<int>(text.size());
  // Only the serial-number label is 12 or 28 characters long; anything else, the product
  // barcode among them, would leave the unit without serial, and so would a label whose serial
  // is all blanks: the user is shown which barcode to scan.
  if (!((length > 10 && text.startsWith("93")) || length >= 29) && (length == 12 || length == 28)) {
    // The serial is the whole of a 12-character text or the last 28 - 16 = 12 characters of a long
    // one. Blanks are removed only afterwards, so they count towards the length.
    QString found = length == 12 ? text : text.mid(16);
    found.remove(' ');
    if (!found.isEmpty()) {
      serial = found.toStdString();
      if (ErrorManager()) ErrorManager()->ShowError(2150, {});
      return true;
    }
  }
  ShowSoftwareLabel(
      "To enter the Serial Number using scanner, please locate and scan the barcode pictured "
      "below. If "
      "the box does not have this barcode, please enter the Serial Number manually.");
  return false;
}
