#include "Kel_TZarnNetworkGUIAgent.h"

#include <QComboBox>
#include <QLineEdit>
#include <algorithm>
#include <memory>

#include "CurrentApplicationManager.h"
#include "Kel_TddNetworkLbxExplorer.h"
#include "TZarnBridgeGUIAgent.h"
#include "TfrmGetSerial.h"
#include "TfrmSelectUnitNew.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnUnit.h"
#include "keshgui/ModalSeam.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/TQaldoUnitCatalog.h"
#include "shell/Kel_TApplicationManager.h"

namespace {

TQaldoUnitCatalog* CatalogOf(TProject* project) {
  TZarnInstallation* installation = project ? project->GetInstallation() : nullptr;
  return installation ? installation->GetUnitCatalog() : nullptr;
}

}  // namespace

void TZarnNetworkGUIAgent::CollectBridgeUnits(TProject* project) {
  BridgeUnits.clear();
  for (int n = 0; project && n < project->Networks->GetCount(); ++n) {
    TZarnUnitManager* units = project->Networks->NetworkAt(n)->Units;
    for (int i = 0; i < units->GetCount(); ++i)
      if (TQaldoUnitCatalog::IsBridgeUnitType(units->UnitAt(i)->GetUnitType())) BridgeUnits.push_back(units->UnitAt(i));
  }
}

bool TZarnNetworkGUIAgent::AddUnits(std::vector<TZarnUnit*>& units) {
  TProject* project = Network->GetProject();
  TfrmSelectUnitNew form;
  form.SetCatalog(CatalogOf(project));
  form.WirelessNetwork = Network->HasWirelessUnit();
  const int count = Network->Units->GetCount();
  form.edtNumberToAdd->MaxValue = std::min(99, 255 - count);
  form.edtNumberToAdd->Validation = true;
  if (ExecModal(form) != QDialog::Accepted || !form.SelectedUnitType) return false;
  TWaitCursor wait;
  TUnitType* type = form.SelectedUnitType;
  const std::string typeName = type->GetTypeName();
  const std::string defaultFirmware = type->GetDefaultFirmwareVersion();
  const std::string catalogNumber = type->CatalogNumber->GetAsString();
  if (count > 0) {
    const bool wirelessType = TQaldoUnitCatalog::IsWirelessUnitType(typeName);
    if (form.WirelessNetwork && !wirelessType)
      throw EAddingWiredUnitToWirelessNetwork("A wired unit cannot be added to a wireless network");
    if (!form.WirelessNetwork && wirelessType)
      throw EAddingWirelessUnitToWiredNetwork("A wireless unit cannot be added to a wired network");
  }
  const int wanted = form.edtNumberToAdd->GetValue();
  bool result = false;
  for (int i = 1; i <= wanted; ++i) {
    if (TQaldoUnitCatalog::IsBridgeUnitType(typeName)) {
      TZarnBridgeGUIAgent bridge;
      bridge.Project = project;
      bridge.Network = Network;
      result = bridge.CreateBridgeUnits(typeName, defaultFirmware, nullptr, catalogNumber) != nullptr;
      if (result) units.push_back(bridge.NearUnit());
      continue;
    }
    std::unique_ptr<TUnitData> identity(GetUnitIdentity(typeName, i, wanted));
    if (!identity) break;
    const std::string firmware = identity->FirmwareVersion.empty() ? defaultFirmware : identity->FirmwareVersion;
    TZarnUnit* unit = UnitTypeFactory()->CreateUnit(typeName, firmware);
    if (!unit) {
      result = false;
      continue;
    }
    unit->SetUnitType(typeName);
    unit->SetFirmwareVersion(firmware);
    unit->CatalogNumber->SetAsString(catalogNumber);
    unit->SetSerialNumber(identity->SerialNumber);
    unit->TagName->SetAsString(identity->Name.empty() ? "NEWUNIT" : identity->Name);
    unit->SetUnitName("NEWUNIT");
    unit->SetUnitAddress(identity->Address);
    unit->SetAddress(identity->Address);
    unit->SetState("New");
    Network->Units->Add(unit);
    unit->SaveWith({"UnitCreate", "Database"});
    project->SaveWith({"ProjectSave"});
    units.push_back(unit);
    result = true;
  }
  return result;
}

TUnitData* TZarnNetworkGUIAgent::GetUnitIdentity(const std::string& typeName, int index, int count) {
  TfrmGetSerial form;
  for (int32_t address = 0; address <= 255; ++address)
    if (!Network->Units->FindByAddress(address)) form.cmbAddress->addItem(QString::number(address));
  form.cmbAddress->setCurrentIndex(form.cmbAddress->count() > 0 ? 0 : -1);
  TQaldoUnitCatalog* catalog = CatalogOf(Network->GetProject());
  if (TUnitType* type = catalog ? FindUnitTypeByCode(catalog->Units, typeName) : nullptr) {
    int selected = -1;
    for (int i = 0; i < type->FirmwareRevisions->GetCount(); ++i) {
      TFirmwareRevision* revision = type->FirmwareRevisions->GetItem(i);
      if (revision->IsReleased->GetValue()) continue;
      const bool isDefault = revision->IsDefault->GetValue();
      if (isDefault && selected < 0) selected = form.cmbFirmware->count();
      form.cmbFirmware->addItem(QString::fromStdString(revision->MinVersion->GetAsString()), isDefault);
    }
    form.cmbFirmware->setCurrentIndex(selected >= 0 ? selected : (form.cmbFirmware->count() > 0 ? 0 : -1));
    form.edtFirmware->setText(form.cmbFirmware->currentText());
    form.SerialRequired = type->RequiresSerialNumber();
  }
  if (count > 1)
    form.setWindowTitle(form.windowTitle() +
                        QString("  (Unit %1 of %2)").arg(index).arg(count));
  form.edtFirmware->hide();
  form.cmbFirmware->show();
  form.cmbFirmware->setContextMenuPolicy(Qt::NoContextMenu);
  if (ExecModal(form) != QDialog::Accepted) return nullptr;
  auto* data = new TUnitData;
  data->SetSerialNumber(form.edtSerial->text().toStdString());
  data->SetName(form.edtTag->text().toStdString());
  data->SetAddress(form.cmbAddress->currentText().toInt());
  data->SetFirmwareVersion(form.cmbFirmware->currentText().toStdString());
  return data;
}

bool TZarnNetworkGUIAgent::SelectLanguages(TLanguageTypeReferenceCollection* languages) {
  return ::SelectLanguages(languages);
}

void TZarnNetworkGUIAgent::EditLabels(TZarnNetwork* network) {
  network->LoadLanguageTypes();
  TOwned<TddNetworkLbxExplorer> explorer(New<TddNetworkLbxExplorer>());
  explorer->SetNetwork(network);
  explorer->Execute();
}
