#include "installation/gui/TfrmGetNewAddress.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/gui/CurrentApplicationManager.h"
#include "installation/gui/Kel_FormParts.h"
#include "installation/gui/Kel_PictureHelpers.h"
#include "kel_common/Kel_Preferences.h"
#include "shell/Kel_TApplicationManager.h"
#include "keshgui/ReportingApplication.h"
#include "keshgui/ViewStepSlot.h"

namespace {

const char* const Section = "frmGetNewAddress";

// The application manager's key followed by "Forms" (the section follows after a backslash).
std::string FormsKey() {
  TApplicationManager* manager = CurrentApplicationManager();
  return (manager ? manager->RegistryBase : std::string(DefaultRegistryBase)) + "Forms";
}

bool StoredCheckState() {
  std::vector<std::string> lines = {std::string(EnableReaddressCoupledUnitValue) + "="};
  ReadRegistrySectionValues(FormsKey(), Section, lines);
  if (lines.empty()) return true;
  const std::string value = lines.front().substr(lines.front().find('=') + 1);
  return value != "0";
}

}  // namespace

std::string GetNewAddressRegistryKey() { return FormsKey() + "\\" + Section; }

TfrmGetNewAddress::TfrmGetNewAddress(QWidget* parent) : TfrmHint(parent) {
  setObjectName(Section);
  setWindowTitle("New Address");
  setFixedSize(330, 200);
  const TWhiteTop top = MakeWhiteTop(this, 330, 56, "lblHeading", "Enter new Address", "lblText",
                                     "This operation will readdress the Unit");
  lblHeading = top.Heading;
  lblText = top.Text;
  imgGraphic = top.Image;
  lblNewAddress = MakeLabel("lblNewAddress", "New Address", this, {16, 72, 90, 20});
  cmbAddress = MakeControl<QComboBox>("cmbAddress", this, {110, 70, 100, 24});
  cmbAddress->setEditable(false);
  chkEnableReaddressCoupledUnit =
      MakeControl<QCheckBox>("chkEnableReaddressCoupledUnit", this, {16, 106, 300, 22});
  chkEnableReaddressCoupledUnit->setText("Readdress unit in database");
  btnHelp = MakeButton("btnHelp", "&Help", this, {8, 162, 75, 27});
  btnOK = MakeButton("btnOK", "&OK", this, {166, 162, 75, 27});
  btnOK->setDefault(true);
  btnCancel = MakeButton("btnCancel", "Cancel", this, {247, 162, 75, 27});
  actOK = new QAction("&OK", this);
  actOK->setObjectName("actOK");
  connect(actOK, &QAction::triggered, this, Reporting([this] {
            if (actOK->isEnabled()) accept();
          }));
  connect(btnOK, &QPushButton::clicked, actOK, &QAction::trigger);
  connect(actOK, &QAction::changed, btnOK,
          Reporting([this] { btnOK->setEnabled(actOK->isEnabled()); }));
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(cmbAddress, &QComboBox::currentIndexChanged, this,
          Reporting(ViewStepSlot(this, TStepNeeds::View, [this] { UpdateOK(); })));
  connect(chkEnableReaddressCoupledUnit, &QCheckBox::clicked, this, Reporting([this] {
            if (!Initialising) FillAddressList();
          }));
  LoadFormPicture(this, "FormIcons", "INSTDEF");
  chkEnableReaddressCoupledUnit->setChecked(StoredCheckState());
  UpdateOK();
  FormCreated();
}

TfrmGetNewAddress::~TfrmGetNewAddress() {
  if (!chkEnableReaddressCoupledUnit->isEnabled() || result() != QDialog::Accepted) return;
  SaveSettings([this] {
    WriteRegistrySectionValues(FormsKey(), Section,
                               {std::string(EnableReaddressCoupledUnitValue) + "=" +
                                (chkEnableReaddressCoupledUnit->isChecked() ? "1" : "0")});
  });
}

void TfrmGetNewAddress::showEvent(QShowEvent* event) {
  RunReporting([&] {
    if (Mode == 0) {
      lblText->setText("This operation will readdress the Unit in Database");
      chkEnableReaddressCoupledUnit->setText("Readdress matching Unit on Network");
      chkEnableReaddressCoupledUnit->setToolTip(
          "Readdress the matching Unit on the Network as well as the Database");
    } else {
      lblText->setText("This operation will readdress the Unit on Network");
      chkEnableReaddressCoupledUnit->setText("Readdress matching Unit in Database");
      chkEnableReaddressCoupledUnit->setToolTip(
          "Readdress the matching Unit in the Database as well as the Network");
    }
    chkEnableReaddressCoupledUnit->setEnabled(CoupledUnitExists);
    if (!CoupledUnitExists) chkEnableReaddressCoupledUnit->setChecked(false);
    FillAddressList();
    cmbAddress->setCurrentIndex(cmbAddress->count() > 0 ? 0 : -1);
    Initialising = false;
    TfrmHint::showEvent(event);
  });
}

void TfrmGetNewAddress::FillAddressList() {
  const QString selected = cmbAddress->currentText();
  cmbAddress->clear();
  TZarnUnitManager* own = nullptr;
  TZarnUnitManager* other = nullptr;
  if (Network) {
    own = Mode == 1 ? Network->PhysicalUnits : Network->Units;
    other = Mode == 1 ? Network->Units : Network->PhysicalUnits;
  }
  const bool both = ReaddressCoupledUnit();
  for (int32_t address = 0; address <= TZarnUnitManager::MaxUnitAddress; ++address) {
    if (own && own->FindByAddress(address)) continue;
    if (both && other && other->FindByAddress(address)) continue;
    cmbAddress->addItem(QString::number(address));
  }
  cmbAddress->setCurrentIndex(cmbAddress->findText(selected));
  UpdateOK();
}

bool TfrmGetNewAddress::ReaddressCoupledUnit() const {
  return chkEnableReaddressCoupledUnit->isChecked();
}

std::string TfrmGetNewAddress::ChosenAddress() const {
  return cmbAddress->currentText().toStdString();
}

void TfrmGetNewAddress::UpdateOK() { actOK->setEnabled(cmbAddress->currentIndex() >= 0); }
