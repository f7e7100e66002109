/*
 * Runs the dialogs that edit a network, add units or an application to it, and edit its labels,
 * and carries the answers into the model and the gateway. EditNetwork prefills its form from the
 * interface, saves name and interface as separate parts, has the project loaded again, and may
 * then add a bridge. AddUnits asks for a type and a number, then takes each ordinary unit through
 * GetUnitIdentity, the factory, the model and a save. Both work through a TSaveRoad, so that parts
 * which stood are told apart from what failed after them. AddUnits and GetUnitIdentity need
 * Network set; the other methods do not use it.
 */
#include "installation/gui/Kel_TZarnNetworkGUIAgent.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "installation/gui/CurrentApplicationManager.h"
#include "installation/gui/Kel_TIPEdit.h"
#include "installation/gui/Kel_TddApplication.h"
#include "installation/gui/Kel_TfrmAddNetwork.h"
#include "installation/gui/Kel_TddNetworkLbxExplorer.h"
#include "installation/gui/TNodeManager.h"
#include "installation/gui/TZarnBridgeGUIAgent.h"
#include "installation/gui/TfrmGetSerial.h"
#include "installation/gui/TfrmSelectUnitNew.h"
#include "installation/entity/TSaveRoad.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/entity/ZarnAgentCommands.h"
#include "installation/entity/ZarnReadBack.h"
#include "kel_common/Kel_Strings.h"
#include "keshgui/ModalSeam.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/TQaldoObject.h"
#include "qaldo/TQaldoUnitCatalog.h"
#include "qaldo/commands/TqdcGet.h"
#include "shell/Kel_TApplicationManager.h"

namespace {

// Null when the project, its installation or the catalog is absent, so callers test the result
// before searching it.
TQaldoUnitCatalog* CatalogOf(TProject* project) {
  TZarnInstallation* installation = project ? project->GetInstallation() : nullptr;
  return installation ? installation->GetUnitCatalog() : nullptr;
}

// The number formed by the digits of the text; 0 without any.
int32_t DigitsOf(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (c >= '0' && c <= '9') digits += c;
  // Nine digits at most, so that the number fits an int32_t: 999999999 is below the limit of
  // 2147483647. Other characters are skipped, not treated as an end: "1a2" gives 12.
  return digits.empty() ? 0 : StrToIntDef(digits.substr(0, 9), 0);
}

// Without a match the selection stays as it was. The loop runs to the end, so of several equal
// entries the last is chosen.
void SelectComboText(QComboBox* box, const std::string& text) {
  const QString wanted = QString::fromStdString(Trim(text));
  for (int i = 0; i < box->count(); ++i)
    if (box->itemText(i).compare(wanted, Qt::CaseInsensitive) == 0) box->setCurrentIndex(i);
}

// The order must match dornEdits in EditNetwork, as one index reads and writes both arrays.
constexpr const char* DornProperties[] = {"number", "username", "password", "init"};

}  // namespace

// Rebuilds the list from every network of the project; a null project leaves it empty. The
// pointers refer to units the networks hold.
void TZarnNetworkGUIAgent::CollectBridgeUnits(TProject* project) {
  BridgeUnits.clear();
  for (int n = 0; project && n < project->Networks->GetCount(); ++n) {
    TZarnUnitManager* units = project->Networks->NetworkAt(n)->Units;
    for (int i = 0; i < units->GetCount(); ++i)
      if (TQaldoUnitCatalog::IsBridgeUnitType(units->UnitAt(i)->GetUnitType()))
        BridgeUnits.push_back(units->UnitAt(i));
  }
}

void TZarnNetworkGUIAgent::EditNetwork(TZarnNetwork* network) {
  TProject* project = network->GetProject();
  CollectBridgeUnits(project);
  TNetworkInterface* link = network->GetInterface();
  // Kept from before the dialog, because the save overwrites the type and the bridge step at the
  // end must know whether this was a bridge already.
  const int oldType = link->GetInterfaceType();
  auto ports = MakeCommand<TqdcPortList>(project->GetCommunicator());
  ports->Execute();
  // The gateway found again by that read shows what it holds now, not what it held before.
  ReadProjectAgainIfOlder(network);
  TfrmAddNetwork form;
  form.EditMode = true;
  form.SetEditedNetwork(network);
  form.SetComPorts(ports->Ports);
  for (const std::string& port : ports->Ports) {
    form.cmbAddress->addItem(QString::fromStdString(port));
    form.cmbModemAddress->addItem(QString::fromStdString(port));
  }
  form.setWindowTitle("Edit Network");
  form.lblDescription2->setText("Edit Network");
  form.lblLongDescription->setText("Please change network details");
  form.Project = project;
  form.BridgeUnits = &BridgeUnits;
  const std::string shownName = network->GetTagName();
  form.edtName->setText(QString::fromStdString(shownName));
  form.SetInitialType(oldType);
  const std::string address = link->InterfaceAddress->GetAsString();
  QLineEdit* const dornEdits[] = {form.edtDornNumber, form.edtDornUsername, form.edtDornPassword,
                                  form.edtModemInit};
  int32_t transit = 0;
  int32_t bridge = 0;
  switch (oldType) {
    case 1:
    case 2:
    case 3: {
      form.ipEditAddress->SetText(address);
      // The port is whatever follows the first colon: "host:14001" gives 14001, while "host" or
      // "host:" shows 14000. The address box gets the whole text either way.
      const size_t colon = address.find(':');
      const std::string port =
          colon == std::string::npos ? std::string() : address.substr(colon + 1);
      form.edtPort->setText(QString::fromStdString(port.empty() ? "14000" : port));
      break;
    }
    case 0: SelectComboText(form.cmbAddress, address); break;
    case 6:
      SelectComboText(form.cmbModemAddress, address);
      for (int i = 0; i < 4; ++i)
        dornEdits[i]->setText(QString::fromStdString(link->Property->GetValue(DornProperties[i])));
      break;
    case 4:
    case 5: {
      // The transit number is read before the first slash and the bridge address after the first
      // "p": "254/p/12" gives 254 and 12. Without a slash the whole text is read for the transit
      // number; without a "p" the bridge address is 0.
      transit = DigitsOf(address.substr(0, address.find('/')));
      const size_t p = address.find('p');
      bridge = p == std::string::npos ? 0 : DigitsOf(address.substr(p + 1));
      break;
    }
  }
  // Both stay 0 for interface types that are not 4 or 5.
  form.SetTransitNumber(transit);
  form.SetBridgeAddress(bridge);
  form.SetPrefilled(true);
  // Up to here none of the form's values has gone into the network, so Cancel has nothing to undo.
  if (ExecModal(form) != QDialog::Accepted) return;
  // What the gateway refuses or never gets is read back, so that the model holds what the
  // gateway holds: what it took before the failure stays, the interface's first values among it.
  TQaldoObjectChange networkChange(network);
  // A part that stood is told as saved, whatever fails after it, the project's own save
  // and the bridge's add among it.
  TSaveRoad road(true, project);
  road.SaveValues(
      {{"TagName", "Network Name",
        [&] {
          networkChange.Save({""}, [&] {
            network->TagName->SetAsString(
                KeptOrTyped(form.NetworkName, shownName, network->GetTagName()));
          });
        }},
       {"Interface", "Network Interface", [&] {
          SaveInterfaceChange(link, [&] {
            // The four properties are written for type 6 only; a change to another type leaves
            // their stored values alone.
            link->SetInterfaceType(static_cast<TNetworkInterfaceType>(form.NetworkType));
            link->InterfaceAddress->SetAsString(form.InterfaceAddress);
            if (form.NetworkType == 6)
              for (int i = 0; i < 4; ++i)
                link->Property->SetValue(DornProperties[i], dornEdits[i]->text().toStdString());
          });
        }}});
  road.Run([&] {
    // The server takes up a changed interface only when it loads the project again.
    project->SaveWith({"ProjectSave"});
    // Stop and close come before the load, and the save before all three, so that the project
    // loaded again has the changed interface.
    project->LoadWith({"ProjectStop"});
    project->LoadWith({"ProjectClose"});
    project->LoadWith({"ProjectLoad"});
  });
  project->State = psLoaded;
  project->Changed();
  const bool nowBridge = form.NetworkType == 4 || form.NetworkType == 5;
  const bool wasBridge = oldType == 4 || oldType == 5;
  // Goes on only when the type has just become 4 or 5 and the box is ticked. A change from 1 to 4
  // may add a bridge; one from 4 to 5 does not.
  if (!nowBridge || wasBridge || !form.chkAddBridge->isChecked()) return;
  std::string typeName;
  std::string firmware;
  std::string catalogNumber;
  TZarnUnit* nearUnit = nullptr;
  // With no bridge chosen, the three texts stay empty and nearUnit null, and the agent is called
  // with those. A type the catalog lacks also leaves the texts empty, but the chosen near unit is
  // still passed on.
  if (form.cmbBridge->currentIndex() >= 0) {
    TQaldoUnitCatalog* catalog = CatalogOf(project);
    if (TUnitType* type = catalog
                              ? FindUnitTypeByCatalogNumber(
                                    catalog->Units, form.cmbBridgeType->currentText().toStdString())
                              : nullptr) {
      typeName = type->GetTypeName();
      firmware = type->GetDefaultFirmwareVersion();
      catalogNumber = type->CatalogNumber->GetAsString();
    }
    nearUnit = form.SelectedBridgeUnit();
  }
  TZarnBridgeGUIAgent agent;
  agent.Project = project;
  // The bridge's own network is the transit network picked in the form; the network being edited
  // lies on its far side.
  agent.Network = form.SelectedTransitNetwork();
  agent.AdjacentNetwork = network;
  road.Run([&] { agent.CreateBridgeUnits(typeName, firmware, nearUnit, catalogNumber); },
           "The bridge units were not added");
}

// Appends the units that stood to the caller's list, even when an exception follows. Cancelling
// the type dialog answers false and adds nothing.
bool TZarnNetworkGUIAgent::AddUnits(std::vector<TZarnUnit*>& units) {
  TProject* project = Network->GetProject();
  TfrmSelectUnitNew form;
  form.SetCatalog(CatalogOf(project));
  form.WirelessNetwork = Network->HasWirelessUnit();
  const int count = Network->Units->GetCount();
  // Keeps the network within 255 units and one run within 99: with 200 units present at most 55
  // can be asked for, with 100 present the limit is 99.
  form.edtNumberToAdd->MaxValue = std::min(99, 255 - count);
  form.edtNumberToAdd->Validation = true;
  if (ExecModal(form) != QDialog::Accepted || !form.SelectedUnitType) return false;
  TWaitCursor wait;
  TUnitType* type = form.SelectedUnitType;
  const std::string typeName = type->GetTypeName();
  const std::string defaultFirmware = type->GetDefaultFirmwareVersion();
  const std::string catalogNumber = type->CatalogNumber->GetAsString();
  // An empty network takes either kind; after that, wired and wireless units may not mix.
  if (count > 0) {
    const bool wirelessType = TQaldoUnitCatalog::IsWirelessUnitType(typeName);
    if (form.WirelessNetwork && !wirelessType)
      throw EAddingWiredUnitToWirelessNetwork("A wired unit cannot be added to a wireless network");
    if (!form.WirelessNetwork && wirelessType)
      throw EAddingWirelessUnitToWiredNetwork("A wireless unit cannot be added to a wired network");
  }
  const int wanted = form.edtNumberToAdd->GetValue();
  bool result = false;
  // Once a unit stood, what fails after it (its project save, the next unit) follows it; the
  // units that stood are listed all the same.
  TSaveRoad road(true, project);
  road.Run([&] {
    // Cancelling one unit's dialog ends the run but keeps what came before: with 3 wanted and the
    // second cancelled, the first stays listed and the answer is true.
    for (int i = 1; i <= wanted; ++i) {
      // Bridges skip the identity dialog, and only the near unit is put into the caller's list.
      if (TQaldoUnitCatalog::IsBridgeUnitType(typeName)) {
        TZarnBridgeGUIAgent bridge;
        bridge.Project = project;
        bridge.Network = Network;
        try {
          result = bridge.CreateBridgeUnits(typeName, defaultFirmware, nullptr, catalogNumber) !=
                   nullptr;
        } catch (const EQaldoUnitSavedThenFailed&) {
          // The near unit was saved before the failure, so it is listed before the exception goes
          // on. The test covers an agent that has no near unit to give.
          if (TZarnUnit* nearUnit = bridge.NearUnit()) units.push_back(nearUnit);
          throw;
        }
        if (result) units.push_back(bridge.NearUnit());
        if (result) road.SaveStood("unit " + UnitInWords(bridge.NearUnit()));
        continue;
      }
      // GetUnitIdentity hands over a raw pointer, which is owned here so that it is freed on every
      // way out of the pass.
      std::unique_ptr<TUnitData> identity(GetUnitIdentity(typeName, i, wanted));
      if (!identity) break;
      const std::string firmware =
          identity->FirmwareVersion.empty() ? defaultFirmware : identity->FirmwareVersion;
      TZarnUnit* unit = UnitTypeFactory()->CreateUnit(typeName, firmware);
      // A type the factory cannot make is passed over and the next unit is still asked for. The
      // answer then depends on the units that follow.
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
      // Added before the save, and so before the next identity dialog, which offers only addresses
      // not found in Units: if the first unit took 5, the second is not offered 5.
      Network->Units->Add(unit);
      try {
        // Named, so that a failure after it says which of the units stood.
        road.Save([&] { SaveNewOrTakeOut(unit, {"UnitCreate", "Database"}); },
                  "unit " + UnitInWords(unit));
      } catch (const EQaldoUnitSavedThenFailed&) {
        units.push_back(unit);
        throw;
      }
      units.push_back(unit);
      result = true;
      // Saved after each unit, not once at the end, so that a later failure does not leave earlier
      // units without a project save.
      project->SaveWith({"ProjectSave"});
    }
  });
  return result;
}

// Returns a new TUnitData that the caller must free, or null on Cancel. The index and count only
// number the window title, and only when more than one unit is wanted.
TUnitData* TZarnNetworkGUIAgent::GetUnitIdentity(const std::string& typeName, int index,
                                                 int count) {
  TfrmGetSerial form;
  for (int32_t address = 0; address <= 255; ++address)
    if (!Network->Units->FindByAddress(address)) form.cmbAddress->addItem(QString::number(address));
  // The lowest free address is preselected; -1 means no selection when all are taken.
  form.cmbAddress->setCurrentIndex(form.cmbAddress->count() > 0 ? 0 : -1);
  TQaldoUnitCatalog* catalog = CatalogOf(Network->GetProject());
  if (TUnitType* type = catalog ? FindUnitTypeByCode(catalog->Units, typeName) : nullptr) {
    int selected = -1;
    for (int i = 0; i < type->FirmwareRevisions->GetCount(); ++i) {
      TFirmwareRevision* revision = type->FirmwareRevisions->GetItem(i);
      if (revision->IsReleased->GetValue()) continue;
      const bool isDefault = revision->IsDefault->GetValue();
      // Read before addItem, the count is the index the new entry will get: after two entries it
      // is 2. The first default wins, and without one the first entry is selected below.
      if (isDefault && selected < 0) selected = form.cmbFirmware->count();
      form.cmbFirmware->addItem(QString::fromStdString(revision->MinVersion->GetAsString()),
                                isDefault);
    }
    form.cmbFirmware->setCurrentIndex(selected >= 0 ? selected
                                                    : (form.cmbFirmware->count() > 0 ? 0 : -1));
    form.edtFirmware->setText(form.cmbFirmware->currentText());
    form.SerialRequired = type->RequiresSerialNumber();
  }
  if (count > 1)
    form.setWindowTitle(form.windowTitle() + QString("  (Unit %1 of %2)").arg(index).arg(count));
  form.edtFirmware->hide();
  // The list stands in for the text box, and the firmware is read from the list after OK.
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
  // The leading :: reaches the free function; without it the method would call itself without end.
  return ::SelectLanguages(languages);
}

void TZarnNetworkGUIAgent::EditLabels(TZarnNetwork* network) {
  // Loaded before the explorer is given the network, so that it opens with the language types in
  // place.
  network->LoadLanguageTypes();
  TOwned<TddNetworkLbxExplorer> explorer(New<TddNetworkLbxExplorer>());
  explorer->SetNetwork(network);
  explorer->Execute();
}

TZarnApplication* TZarnNetworkGUIAgent::AddApplication(TZarnNetwork* network) {
  // The network's collection makes the application before the dialog runs, unlike a new group,
  // which joins its application only after OK. Cancel therefore has to undo it below.
  TZarnApplication* application = network->Applications->CreateApplication();
  TOwned<TddApplication> director(New<TddApplication>());
  director->Application = application;
  director->AddMode = true;
  if (director->Execute()) {
    SaveTellingWhatStood([&] { SaveNewOrTakeOut(application, {}); });
    return application;
  }
  // Taken out of the collection before it is freed, so that the network keeps no pointer to a
  // freed application.
  network->Applications->Remove(application);
  FreeAndNil(application);
  return nullptr;
}
