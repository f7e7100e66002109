#include "installation/gui/TfrmGetSerial.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <algorithm>

#include "installation/gui/Kel_FormParts.h"
#include "installation/gui/Kel_PictureHelpers.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Strings.h"
#include "shell/Kel_DialogMessages.h"
#include "keshgui/ContextMenu.h"
#include "keshgui/ReportingApplication.h"

namespace {

bool RefuseSerial(int32_t number) {
  if (ErrorManager()) ErrorManager()->ShowError(number, {});
  return false;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits and dots, at least one of each.
bool IsDottedNumber(const std::string& text) {
  const bool allowed =
      std::all_of(text.begin(), text.end(), [](char c) { return IsDigit(c) || c == '.'; });
  return allowed && std::any_of(text.begin(), text.end(), IsDigit) &&
         text.find('.') != std::string::npos;
}

}  // namespace

TfrmGetSerial::TfrmGetSerial(QWidget* parent) : TfrmHint(parent) {
  setObjectName("TfrmGetSerial");
  setWindowTitle("Unit Identity");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  resize(380, 270);
  const TWhiteTop top =
      MakeWhiteTop(this, 380, 70, "lblHeading", "Enter Unit Information", "lblText",
                   "So that the unit can be identified after you have added it to the Network "
                   "please enter the Serial Number and/or the Name of the unit.");
  lblHeading = top.Heading;
  lblText = top.Text;
  imgGraphic = top.Image;
  lblSerial = MakeLabel("lblSerial", "Serial Number", this, {16, 86, 110, 16});
  edtSerial = MakeControl<QLineEdit>("edtSerial", this, {130, 82, 130, 22});
  edtSerial->setMaxLength(12);
  edtSerial->installEventFilter(this);
  lblTag = MakeLabel("lblTag", "Name", this, {16, 116, 110, 16});
  edtTag = MakeControl<QLineEdit>("edtTag", this, {130, 112, 230, 22});
  edtTag->setMaxLength(32);
  lblAddress = MakeLabel("lblAddress", "Address", this, {16, 146, 110, 16});
  cmbAddress = MakeControl<QComboBox>("cmbAddress", this, {130, 142, 80, 22});
  lblFirmware = MakeLabel("lblFirmware", "Firmware Version", this, {16, 176, 110, 16});
  edtFirmware = MakeControl<QLineEdit>("edtFirmware", this, {130, 172, 80, 22});
  edtFirmware->setReadOnly(true);
  pmFirmware = new QMenu(this);
  pmFirmware->setObjectName("pmFirmware");
  QAction* edit = pmFirmware->addAction("Edit Firmware Version");
  edit->setObjectName("EditFirmwareVersion1");
  connect(edit, &QAction::triggered, this, Reporting([this] { EditFirmwareVersion1Click(); }));
  edtFirmware->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(edtFirmware, &QWidget::customContextMenuRequested, this,
          Reporting([this](const QPoint& at) {
            PopupContextMenu(pmFirmware, edtFirmware->mapToGlobal(at));
          }));
  cmbFirmware = MakeControl<QComboBox>("cmbFirmware", this, {130, 172, 80, 22});
  cmbFirmware->setEditable(true);
  cmbFirmware->lineEdit()->setMaxLength(10);
  cmbFirmware->hide();
  btnOK = MakeButton("btnOK", "&OK", this, {130, 230, 75, 25});
  btnOK->setDefault(true);
  btnCancel = MakeButton("btnCancel", "Cancel", this, {210, 230, 75, 25});
  btnHelp = MakeButton("btnHelp", "Help", this, {290, 230, 75, 25});
  connect(btnOK, &QPushButton::clicked, this, Reporting([this] { btnOKClick(); }));
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  LoadFormPicture(this, "FormIcons", "INSTDEF");
  FormCreated();
}

void TfrmGetSerial::EditFirmwareVersion1Click() {
  edtFirmware->hide();
  cmbFirmware->show();
}

void TfrmGetSerial::btnOKClick() {
  if (Validate()) accept();
}

bool TfrmGetSerial::Validate() {
  const std::string serial = Trim(edtSerial->text().toStdString());
  if (SerialRequired && (serial.empty() || serial == "0")) return RefuseSerial(3096);
  const QString firmware = cmbFirmware->currentText();
  if (cmbFirmware->findText(firmware, Qt::MatchExactly) < 0 &&
      !IsDottedNumber(firmware.toStdString()))
    return RefuseSerial(3095);
  return true;
}

bool TfrmGetSerial::eventFilter(QObject* watched, QEvent* event) {
  return DeliverReportingExceptions([&]() -> bool {
    if (watched == edtSerial && IsNonDigitKey(event, true)) return true;
    return TfrmHint::eventFilter(watched, event);
  });
}

void InitialiseGetSerialMessages() {
  RegisterDialogMessageTable({
      {3096, dtError, "Serial Number must be entered for this unit type", {"OK"}, {}},
      {3095, dtError, "Firmware version number is invalid", {"OK"}, {}},
  });
}

void FinaliseGetSerialMessages() {}
