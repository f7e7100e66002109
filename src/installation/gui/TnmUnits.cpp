#include "installation/gui/TnmUnits.h"

#include <QAction>
#include <QMenu>
#include <QTreeWidget>
#include <fmt/format.h>

#include <algorithm>
#include <exception>

#include "installation/entity/TSaveRoad.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnNetworkQaldoAgent.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/entity/TobrinPreferences.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "installation/entity/ZarnReadBack.h"
#include "installation/gui/CurrentApplicationManager.h"
#include "installation/gui/Kel_TImageFactory.h"
#include "installation/gui/Kel_TddPhysicalUnitsDisplay.h"
#include "installation/gui/Kel_TfrmUnitIdentification.h"
#include "installation/gui/Kel_TZarnNetworkGUIAgent.h"
#include "installation/gui/TBrowserContext.h"
#include "installation/gui/TfrmConvertUnits.h"
#include "installation/gui/TfrmUnitsTransfer.h"
#include "installation/gui/TnmZarnUnit.h"
#include "kel_common/Kel_ScopeEnd.h"
#include "kel_common/Kel_FileDialogs.h"
#include "kel_common/Kel_Preferences.h"
#include "kel_common/Kel_Strings.h"
#include "kel_common/Kel_TextLines.h"
#include "keshgui/ModalSeam.h"
#include "platform/AtomicFile.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/QaldoUnitCodes.h"
#include "qaldo/TQaldoObject.h"
#include "shell/Kel_DialogMessages.h"
#include "shell/Kel_TApplicationManager.h"

namespace {

const char* const PanelHeightValue = "SecondPanelHeightPercentage";

// The file name with its extension, if any, replaced by ".CSV".
std::string WithCsvExtension(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  const size_t dot = name.find_last_of('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? name.substr(0, dot) : name) + ".CSV";
}

}  // namespace

TnmUnits::TnmUnits() {
  AddEnabled = true;
  AddCaption = "Add Unit";
  Caption = "Units in Database";
  SecondPanelPercentValue = 50;
  ContextNumber = 408;
  EditEnabled = false;
  DeleteEnabled = false;
  DeleteShown = false;
}

TZarnNetwork* TnmUnits::Network() const { return dynamic_cast<TZarnNetwork*>(Object); }

TPersistableObject* TnmUnits::ActiveTarget() {
  TZarnNetwork* network = Network();
  return network ? network->GetProject() : nullptr;
}

std::string TnmUnits::NodeText() {
  TZarnNetwork* network = Network();
  const int database = network ? network->Units->GetCount() : 0;
  const int physical = network ? network->PhysicalUnits->GetCount() : 0;
  if (physical == 0) return "Units (" + std::to_string(database) + ")";
  return "Units (" + std::to_string(database) + "/" + std::to_string(physical) + ")";
}

void TnmUnits::UpdateTreeNode() {
  TnmBASE::UpdateTreeNode();
  TZarnNetwork* network = Network();
  if (!network || !TreeNode) return;
  TreeNode->setText(0, QString::fromStdString(NodeText()));
  if (TreeNode->isSelected()) {
    TProject* project = network->GetProject();
    SetCaption("Units in Database (" + std::to_string(network->Units->GetCount()) + ") - " +
               (project ? project->GetTagName() : std::string()));
    BrowserSetCaption(Browser, Caption);
  }
  SetTreeNodeImage(TreeNode,
                   ImageFactory() ? ImageFactory()->ImageIndex("TreeNodes", "switch16") : -1);
  TreeNode->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
  BuildColumns();
  // The units change in the middle of work (a scan, an add): the list's header and the rows
  // of new units, which read their groups, follow once it is over.
  UpdateOutsideWork();
}

void TnmUnits::UpdatedOutsideWork() {
  BuildColumns();
  ShowColumns();
  ShowObjects();
}

TNodeManager::TShownObjects TnmUnits::ShownObjects() {
  TZarnNetwork* network = Network();
  // Units are listed only: the node has no children.
  return {network ? network->Units : nullptr,
          [](TKeshObject* object) -> TNodeManager* {
            auto* unit = dynamic_cast<TZarnUnit*>(object);
            return unit ? CreateUnitNodeManager(unit) : nullptr;
          },
          false};
}

void TnmUnits::BuildColumns() {
  TZarnNetwork* network = Network();
  Columns.clear();
  for (const char* caption :
       {"Unit Type", "Serial No.", "Address", "Part Name", "Tag Name", "Category",
        "Exists on Network", "Prim Application", "Sec Application"})
    AddColumn(caption, caption == std::string("Unit Type") ? 150 : 0);
  const int groups = network ? network->UnitGroupColumnCount() : 12;
  for (int slot = 1; slot <= groups; ++slot) AddColumn("Group " + std::to_string(slot), 0);
  AddColumn("Firmware", 0);
}

void TnmUnits::ShowColumns() {
  if (Browser && Browser->ListView && TreeNode && TreeNode->isSelected()) {
    QTreeWidget* list = Browser->ListView;
    list->setUpdatesEnabled(false);
    TScopeEnd paint([list] { list->setUpdatesEnabled(true); });
    BrowserBuildColumns(Browser, Columns);
  }
}

double TnmUnits::PanelPercentage(const std::string& stored) {
  double value = 50;
  if (!Trim(stored).empty() && !TryStrToFloat(Trim(stored), value)) value = 50;
  return std::clamp(value, 20.0, 95.0);
}

void TnmUnits::ShowContent() {
  TZarnNetwork* network = Network();
  if (!network || !Browser) return;
  BrowserDisableHost(Browser);
  TApplicationManager* manager = CurrentApplicationManager();
  struct TEnd {
    TnmUnits* Self;
    TApplicationManager* Manager;
    ~TEnd() {
      Self->Browser->Clearing = false;
      Self->SortByAddress();
      if (Self->Browser->ListView) Self->Browser->ListView->viewport()->update();
      Self->RefreshPhysicalUnitsDisplay();
      if (Manager) Manager->HideWaitForm();
      BrowserEnableHost(Self->Browser);
    }
  } end{this, manager};
  // The panel height is kept per user and per host form; the panel itself is not shown yet.
  std::vector<std::string> lines = {std::string(PanelHeightValue) + "="};
  if (PreferenceManager() && Browser->HostForm) {
    try {
      ReadRegistrySectionValues(PreferenceManager()->ApplicationKey + "\\Forms",
                                Browser->HostForm->objectName().toStdString(), lines);
    } catch (...) {
      lines.clear();
    }
  } else {
    lines.clear();
  }
  if (NetworkOnlyMode()) {
    SetSecondPanelPercent(90);
    BrowserShowPanels(Browser, false);
  } else {
    SetSecondPanelPercent(PanelPercentage(
        lines.empty() ? std::string() : lines.front().substr(lines.front().find('=') + 1)));
  }
  // The units on the bus are shown unless the gateway answered that the network is closed.
  if (network->RunUnknown()) {
    network->ReadStatusIfUnknown();
    // The tree does not hear of changes while it shows a node: the network's node tells it now.
    if (TNodeManager* up =
            TreeNode && TreeNode->parent() ? NodeManagerOf(TreeNode->parent()) : nullptr)
      up->UpdateTreeNode();
  }
  SetShowSecondPanel(network->MayRun() || NetworkOnlyMode());
  // The units' reads below make nothing a unit names that the project lacks (a group deleted
  // while a unit on the bus keeps it, a unit programmed elsewhere): the network holds it by
  // number and the rows show it as missing.
  // What the gateway reports beyond the bus, of the units on it and of the database units, is
  // told once the rows stand, in one read error.
  zarn_agent::TRefusals refusals;
  // A panel whose units could not be read (the gateway lost while it was shown) reads them at
  // its next show.
  if (ShowSecondPanel && (!PhysicalUnitsDisplay || !FoundUnitsRead)) {
    if (!PhysicalUnitsDisplay) {
      auto* display = New<TddPhysicalUnitsDisplay>();
      SetPhysicalUnitsDisplay(display);
      display->SetNetwork(network);
      display->SetBrowser(Browser);
    }
    if (manager) manager->ShowWaitForm("Loading Network Units, one moment...");
    Display()->LoadFromCachedTree(&refusals);
    FoundUnitsRead = true;
  }
  TnmBASE::ShowContent();
  if (manager) manager->ShowWaitForm("Loading Database Units, one moment...");
  TProject* project = network->GetProject();
  if (project && project->GetStateName() == "Started")
    refusals.Take([this] { ReadUnitApplications(); });
  Browser->Clearing = true;
  for (int i = 0; i < network->Units->GetCount(); ++i) {
    TZarnUnit* unit = network->Units->UnitAt(i);
    // The row shows the unit's applications and groups: read here, a value refused, or a read
    // that could not be made, leaves the row standing as the unit stands and goes with the
    // others.
    refusals.TakeOrSkip([unit] { unit->LoadWith({"Groups"}); });
    BrowserAddListItem(Browser, unit, CreateUnitNodeManager(unit));
  }
  Browser->Clearing = false;
  TellRefusalsPassingOn(Browser->ListView, refusals);
  if (TreeNode && TreeNode->isSelected())
    SetCaption("Units in Database (" + std::to_string(network->Units->GetCount()) + ") - " +
               (project ? project->GetTagName() : std::string()));
}

void TnmUnits::ReadUnitApplications() {
  TOwned<TZarnNetworkQaldoAgent> agent(New<TZarnNetworkQaldoAgent>());
  agent->Target = Network();
  agent->ReadUnitApplications();
}

void TnmUnits::SortByAddress() {
  if (!Browser || !Browser->ListView) return;
  QTreeWidgetItem* header = Browser->ListView->headerItem();
  for (int column = 0; column < Browser->ListView->columnCount(); ++column)
    if (SameText(header->text(column).toStdString(), "Address")) {
      BrowserSetSortColumn(Browser, column);
      return;
    }
}

void TnmUnits::UpdateSelectionState() {
  TnmBASE::UpdateSelectionState();
  if (Browser && !Browser->ListViewActive)
    BrowserSetToolbarItem(Browser, Browser->AddItem, AddEnabled, AddCaption,
                          Bind([this] { Add(); }));
}

void TnmUnits::Add() {
  AddUnits();
  RefreshPhysicalUnitsDisplay();
}

void TnmUnits::AddUnits() {
  TZarnNetwork* network = Network();
  if (!network) return;
  TOwned<TZarnNetworkGUIAgent> agent(New<TZarnNetworkGUIAgent>());
  agent->SetNetwork(network);
  std::vector<TZarnUnit*> units;
  try {
    // Units that stood are shown whatever failed after them.
    SaveTellingWhatStood([&] { agent->AddUnits(units); });
  } catch (const EAddingWirelessUnitToWiredNetwork&) {
    ShowNumberedMessage(32087);
  } catch (const EAddingWiredUnitToWirelessNetwork&) {
    ShowNumberedMessage(32086);
  }
  TNodeManager* last = nullptr;
  if (Browser && Browser->ListView) Browser->ListView->clearSelection();
  for (TZarnUnit* unit : units) {
    // The far half of a bridge belongs to the other network.
    if (SameText(unit->GetUnitType(), UnitCodes::BridgeV1Far) ||
        SameText(unit->GetUnitType(), UnitCodes::BridgeV2Far))
      continue;
    // The network's change may have listed the unit already.
    TListItem* row = BrowserListItemOf(Browser, unit);
    if (!row) row = BrowserAddListItem(Browser, unit, CreateUnitNodeManager(unit));
    if (row) {
      row->setSelected(true);
      Browser->ListView->setCurrentItem(row, 0, QItemSelectionModel::Select);
      last = NodeManagerOf(row);
    }
  }
  TBooleanPreference* autoInvoke = TobrinPreferences().AutoInvokeDatabaseUnitDialog;
  if (units.size() == 1 && last && autoInvoke && autoInvoke->Value)
    BrowserExecuteDefaultAction(Browser, last);
}

void TnmUnits::BuildPopupMenu(QMenu* menu) {
  TnmBASE::BuildPopupMenu(menu);
  if (!menu) return;
  AddPopupMenuItem(
      menu, "All to Network", true, {},
      "Transfer the programming in all units from the Database to the Network",
      BrowserImage("TransferAllUnitsToNetwork"), [this] { AllToNetwork(); }, this);
  AddPopupMenuItem(
      menu, "Get Serials", true, {},
      "Update Database units with serial numbers from matching units on the Network",
      BrowserImage("TransferAllUnitsToNetwork"), [this] { GetSerials(); }, this);
  AddPopupMenuItem(
      menu, "Doc.", true, {}, "Produce Documentation for Database Units", BrowserImage("Document"),
      [this] { Document(); }, this);
  AddPopupMenuItem(
      menu, "Convert Units", true, {},
      "This action allows you to convert Units in the Database from one type to another to match "
      "Network Units",
      BrowserImage("ConvertUnits"), [this] { ConvertUnits(); }, this);
}

bool TnmUnits::UnitDialogsOpen() {
  return RefusedWhileUnitsEdited(Network(), TUnitsDisturbed::Network, 23214);
}

bool TnmUnits::RunTransferForm(int direction) {
  TfrmUnitsTransfer form;
  form.SetNetwork(Network());
  form.SetDirection(direction);
  ExecModal(form);
  return form.AnyTransferred && !form.CutShort;
}

void TnmUnits::AllToNetwork() {
  if (!Network() || UnitDialogsOpen()) return;
  if (RunTransferForm(0) && Browser && Browser->TreeView)
    BrowserShowNode(Browser, Browser->TreeView->currentItem());
}

bool TnmUnits::TransferNetworkToDatabase() {
  if (!Network() || UnitDialogsOpen()) return false;
  return RunTransferForm(1);
}

void TnmUnits::GetSerials() {
  TZarnNetwork* network = Network();
  if (!network || UnitDialogsOpen()) return;
  TApplicationManager* manager = CurrentApplicationManager();
  TProject* project = network->GetProject();
  if (manager) manager->BeginWait();
  // Each serial saves the project: one save at the end does for all. Once a serial stood on
  // the gateway, what fails after it (the project's save) follows it.
  TSaveRoad road(true, project);
  // A serial refused stops no other unit's: what stood and what not is told once, at the end.
  TEachObject each;
  std::exception_ptr failure;
  bool whole = false;
  try {
    whole =
        RunOverEachObject(project, road, each, "given the serial number found on the network", [&] {
          for (int i = 0; i < network->Units->GetCount(); ++i) {
            TZarnUnit* unit = network->Units->UnitAt(i);
            if (!network->PhysicalUnits->ContainsSameUnit(unit)) continue;
            TZarnUnit* physical = network->PhysicalUnits->FindByAddress(unit->GetAddress());
            if (each.Do(UnitInWords(unit), [&] {
                  // A serial the gateway refused or never got is read
                  // back; one never tried is not changed.
                  TQaldoObjectChange change(unit, "SerialNumber");
                  change.Save({"UpdateSerial"}, [&] {
                    unit->SerialNumber->SetAsString(physical->GetSerialNumber());
                  });
                  return true;
                }))
              road.SaveStood();
          }
          if (project && !each.Lost()) project->SaveWith({"ProjectSave"});
        });
  } catch (...) {
    failure = std::current_exception();
  }
  if (manager) manager->EndWait();
  RefreshPhysicalUnitsDisplay();
  if (failure) std::rethrow_exception(failure);
  if (whole && each.Whole()) ShowNumberedMessage(32088);
}

void TnmUnits::Document() {
  TZarnNetwork* network = Network();
  if (!network) return;
  TFileDialogRequest request;
  request.Save = true;
  request.Filter = "CSV Files (*.csv)|*.CSV";
  if (!ExecuteFileDialog(request)) return;
  std::vector<std::string> lines;
  WriteUnitListCsv(network->Units, lines);
  lines.emplace_back();
  const std::string fileName = WithCsvExtension(request.FileName);
  plat::WriteFileAtomic(fileName, TextFileText(lines));
  ShowNumberedMessage(32089, {fileName});
}

void TnmUnits::ConvertUnits() {
  if (!Network() || UnitDialogsOpen()) return;
  TfrmConvertUnits form;
  form.SetNetwork(Network());
  ExecModal(form);
  if (form.AnyConverted && !form.CutShort && Browser && Browser->TreeView)
    BrowserShowNode(Browser, Browser->TreeView->currentItem());
}

void TnmUnits::KeyDown(int& key, Qt::KeyboardModifiers shift) {
  if (key == Qt::Key_F5 && !(shift & (Qt::ShiftModifier | Qt::ControlModifier))) {
    RescanNetwork();
  } else if (key == Qt::Key_F6 && (shift & Qt::ShiftModifier)) {
    if (TddPhysicalUnitsDisplay* display = Display()) {
      key = 0;
      display->Commands.SetAddress();
    }
  }
}

TddPhysicalUnitsDisplay* TnmUnits::Display() const {
  return dynamic_cast<TddPhysicalUnitsDisplay*>(PhysicalUnitsDisplay);
}

void TnmUnits::RescanNetwork() {
  if (TddPhysicalUnitsDisplay* display = Display()) {
    display->SetScanRequested(1);
    display->ScanNetwork();
  }
}

void TnmUnits::RefreshPhysicalUnitsDisplay() {
  if (TddPhysicalUnitsDisplay* display = Display()) display->RefreshUnitList();
}

void TnmUnits::Deselected(TTreeNode* node) {
  auto* shown = dynamic_cast<TnmUnits*>(NodeManagerOf(node));
  if (!shown || !shown->PhysicalUnitsDisplay || NetworkOnlyMode() || !PreferenceManager() ||
      !Browser || !Browser->HostForm)
    return;
  const double percent = shown->SecondPanelPercent();
  if (percent <= 0 || percent > 95) return;
  SaveSettings([&] {
    WriteRegistrySectionValues(
        PreferenceManager()->ApplicationKey + "\\Forms\\",
        Browser->HostForm->objectName().toStdString(),
        {std::string(PanelHeightValue) + "=" + fmt::format("{:2.2f}", percent)});
  });
}

void TnmUnits::SelectUnitRows(TZarnUnit* unit) {
  if (!Browser || !Browser->ListView) return;
  SelectionSyncing = true;
  for (int i = 0; i < Browser->ListView->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = Browser->ListView->topLevelItem(i);
    TNodeManager* manager = NodeManagerOf(row);
    if (manager && manager->Object == unit) {
      row->setSelected(true);
      Browser->ListView->scrollToItem(row);
    }
  }
  SelectionSyncing = false;
}

void TnmUnits::DeselectUnitRow() {
  if (!Browser || !Browser->ListView) return;
  SelectionSyncing = true;
  // Every selected row: the current one is where the installer last clicked, not where the
  // last twin was selected, and a row left selected would join the next twin.
  Browser->ListView->clearSelection();
  SelectionSyncing = false;
}

void TnmUnits::HighlightPhysicalUnit(TZarnUnit* unit) {
  if (SelectionSyncing || !unit) return;
  TddPhysicalUnitsDisplay* display = Display();
  if (display) display->ClearSelection();
  if (Browser && Browser->ListView) SetListSelectionColours(Browser->ListView, false);
  TZarnNetwork* network = Network();
  if (!display || !network) return;
  TZarnUnitManager* physical = network->PhysicalUnits;
  if (physical->ContainsSameUnit(unit)) {
    display->SelectUnitRow(physical->FindByAddress(unit->GetAddress()), false);
    return;
  }
  if (TZarnUnit* atAddress = physical->FindByAddress(unit->GetAddress());
      atAddress && atAddress->IsSameModelAs(unit)) {
    display->SelectUnitRow(atAddress, true);
    return;
  }
  const std::string serial = FormatUnitSerialNumber(unit);
  TZarnUnit* match = serial == "N/A" ? nullptr : physical->FindBySerial(serial);
  if (match)
    display->SelectUnitRow(match, true);
  else
    display->ClearSelection();
}

void InitialiseUnitsNodeMessages() {
  RegisterDialogMessageTable({
      {2086, dtError, "Transfer cannot be done, Network not connected", {}, {}},
      {2087, dtError, "Project not started, Transfer cannot be done", {}, {}},
      {32086, dtError, "Wired units cannot be added to a wireless Zarn network.", {}, {}},
      {32087, dtError, "Wireless units cannot be added to a wired Zarn network.", {}, {}},
      {32088, dtInformation, "All available serial numbers have been retrieved", {}, {}},
      {32089, dtInformation, "Documentation saved to %1", {}, {}},
  });
}

void FinaliseUnitsNodeMessages() {}
