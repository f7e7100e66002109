#include "installation/gui/TnmZarnUnit.h"

#include <QAction>
#include <QMenu>
#include <QTreeWidget>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/ZarnCollections.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnNetworkQaldoAgent.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/entity/TZarnUnitQaldoAgent.h"
#include "installation/entity/ZarnAgentCommands.h"
#include "installation/gui/CurrentApplicationManager.h"
#include "installation/gui/Kel_PictureHelpers.h"
#include "installation/gui/Kel_TImageFactory.h"
#include "installation/gui/Kel_TddPhysicalUnitsDisplay.h"
#include "installation/gui/Kel_TddZarnUnit.h"
#include "installation/gui/TBrowserContext.h"
#include "installation/gui/TNodeManager.h"
#include "installation/gui/TPhysicalUnitsCommands.h"
#include "installation/gui/THtmlCellDelegate.h"
#include "installation/gui/TZarnUnitConvertion.h"
#include "installation/gui/TfrmGetNewAddress.h"
#include "installation/gui/TfrmUnitsRun.h"
#include "installation/gui/TnmUnits.h"
#include "kel_common/Kel_ScopeEnd.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Strings.h"
#include "keshgui/ModalSeam.h"
#include "keshxml/Kel_TKeshElementStateSubscriber.h"
#include "keshxml/Kel_TOIDAttribute.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/TQaldoUnitCatalog.h"
#include "qaldo/commands/QaldoReplyRules.h"
#include "qaldo/commands/TqdcDB.h"
#include "shell/Kel_DialogMessages.h"
#include "shell/Kel_TApplicationManager.h"
#include "shell/Kel_TDialogDirector.h"
#include "shell/Kel_TKelToolbox.h"

namespace {

// "Cannot transfer Unit to Network as it currently being edited"
constexpr int TransferWhileEdited = 8125;
// "This function is not available whilst Units are being edited": a copy transfers nothing.
constexpr int NotWhileEdited = 23214;

// The failure in flight of a transfer of a database unit's programming to the unit on the bus.
void TellTransferToNetworkFailure() {
  try {
    throw;
  } catch (const EQaldoNoUnitSpecAvailable&) {
    ShowNumberedMessage(2064);
  } catch (const EUnitProgrammingNotAllowed&) {
    ShowNumberedMessage(20050);
  } catch (const EQaldoSessionAlreadyOpen&) {
    ShowNumberedMessage(TransferWhileEdited);
  } catch (const std::exception&) {
    // A save the unit refused, a time-out, and any other failure alike.
    ShowNumberedMessage(45127);
  }
}

// "The unit you selected failed to load".
constexpr int UnitFailedToLoad = 20044;

// The database unit's programming read, as the unit on the bus or a copy takes it, before
// anything moves or is written. Its failure stops the road (false) and is told once as the
// unit dialog tells its read's: a value the model cannot hold by its name, a unit whose
// session is in use as being edited, in the road's own words (inUse). Nothing was
// transferred, readdressed or copied, so no such failure is told; a lost gateway is left to
// the watch the action's report reaches.
bool ReadProgrammingFirst(TZarnUnit* unit, int inUse) {
  try {
    return TellRefusals([unit] {
      unit->LoadWith({"ProgrammingParameters", "Database", "ReadOnly"});
    });
  } catch (const EQaldoSessionAlreadyOpen&) {
    ShowNumberedMessage(inUse);
  } catch (const std::exception& e) {
    if (IsConnectionLoss(e)) throw;
    if (!TellUnitReadFailure(unit)) ShowNumberedMessage(UnitFailedToLoad);
  }
  return false;
}

// What failed, in the installer's words: the failure's own, else those of the database save
// it stopped.
std::string FailureWords(const std::exception_ptr& failure, TZarnUnit* unit) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    if (*e.what()) return e.what();
  } catch (...) {}
  return SaveFailureText(failure, unit, true);
}

TUnitNodeManagerFactory* TheUnitNodeManagerFactory = nullptr;

const char* const NotAvailable = "N/A";
const char* const UnusedSlot = "Unused";

std::string UnitTransferProgressText(int percent) {
  return "Transferring programming to Network: " + std::to_string(percent) + "% complete";
}

TListCell SilverText(const std::string& text) { return {ColourHtmlText(text, clSilver), true}; }

TListCell SilverWhenUnused(const std::string& text) {
  return text == UnusedText ? SilverText(text) : TListCell(text);
}

// The category without the catalogue's hiding mark.
std::string ShownCategory(std::string category) {
  const std::string mark = UpperCase(";HideInCatalog=true");
  for (size_t at = UpperCase(category).find(mark); at != std::string::npos;
       at = UpperCase(category).find(mark))
    category.erase(at, mark.size());
  return category;
}

TListCell MatchText(int match) {
  switch (match) {
    case 0: return "Yes";
    case 3: return "Address Only";
    case 2: return "Serial Number Only";
    default: return {ColourHtmlText("No", clRed), true};
  }
}

// A node manager of the class, made only to be asked and freed again.
TOwned<TnmZarnUnit> Temporary(TClass nodeManagerClass) {
  return TOwned<TnmZarnUnit>(dynamic_cast<TnmZarnUnit*>(nodeManagerClass->Create()));
}
}  // namespace

TnmZarnUnit::TnmZarnUnit() {
  AddEnabled = false;
  EditEnabled = true;
  EditCaption = "Edit Unit";
  DeleteEnabled = true;
  DeleteCaption = "Delete Unit";
  AddColumn("Unit Type", 150);
  ShowDirector = false;
  OpensModeless = true;
}

TZarnUnit* TnmZarnUnit::GetUnit() const { return dynamic_cast<TZarnUnit*>(Object); }

TPersistableObject* TnmZarnUnit::ActiveTarget() {
  TZarnNetwork* network = GetUnit() ? NetworkOf(GetUnit()) : nullptr;
  return network ? network->GetProject() : nullptr;
}

TUnitNodeManagerRegistration* TUnitNodeManagerFactory::AddNew(const std::string& unitTypeName,
                                                              TClass nodeManagerClass) {
  auto* registration = New<TUnitNodeManagerRegistration>();
  registration->UnitTypeName = unitTypeName;
  registration->NodeManagerClass = nodeManagerClass;
  Add(registration);
  return registration;
}

TUnitNodeManagerRegistration* TUnitNodeManagerFactory::Find(const std::string& unitTypeName) const {
  const std::string wanted = UpperCase(unitTypeName);
  for (TUnitNodeManagerRegistration* registration : *this)
    if (UpperCase(registration->UnitTypeName) == wanted) return registration;
  return nullptr;
}

TnmZarnUnit* TUnitNodeManagerFactory::CreateNodeManager(const std::string& unitTypeName) {
  if (TUnitNodeManagerRegistration* registration = Find(unitTypeName))
    if (auto* manager = dynamic_cast<TnmZarnUnit*>(registration->NodeManagerClass->Create()))
      return manager;
  return New<TnmZarnUnit>();
}

TClass TUnitNodeManagerFactory::DirectorClassForType(const std::string& unitTypeName) {
  TUnitNodeManagerRegistration* registration = Find(unitTypeName);
  if (!registration) return nullptr;
  TOwned<TnmZarnUnit> manager = Temporary(registration->NodeManagerClass);
  if (!manager) return nullptr;
  if (TClass directorClass = manager->DirectorClass()) return directorClass;
  return LookupDirectorClass(manager.get(), unitTypeName);
}

TClass TUnitNodeManagerFactory::DirectorForUnit(const std::string& unitTypeName,
                                                TKeshElement* unit) {
  TUnitNodeManagerRegistration* registration = Find(unitTypeName);
  if (!registration) return nullptr;
  TOwned<TnmZarnUnit> manager = Temporary(registration->NodeManagerClass);
  return manager ? LookupUnitDirector(manager.get(), unit) : nullptr;
}

TUnitNodeManagerFactory* UnitNodeManagerFactory() { return TheUnitNodeManagerFactory; }

void InitialiseUnitNodeManagerFactory() {
  if (!TheUnitNodeManagerFactory) TheUnitNodeManagerFactory = New<TUnitNodeManagerFactory>();
}

void FinaliseUnitNodeManagerFactory() { FreeAndNil(TheUnitNodeManagerFactory); }

bool UnitOfNetworkBeingEdited(TZarnNetwork* network, bool physicalOnly) {
  return network && DialogEdits([network, physicalOnly](TFoundationObject* edited) {
           auto* unit = dynamic_cast<TZarnUnit*>(edited);
           return unit && NetworkOf(unit) == network && (!physicalOnly || unit->Physical);
         });
}

namespace {

bool UnitsEdited(TZarnNetwork* network, TUnitsDisturbed disturbed) {
  if (UnitOfNetworkBeingEdited(network, disturbed == TUnitsDisturbed::Found)) return true;
  TProject* project =
      disturbed == TUnitsDisturbed::ProjectFound && network ? network->GetProject() : nullptr;
  if (!project) return false;
  for (int i = 0; i < project->Networks->GetCount(); ++i)
    if (UnitOfNetworkBeingEdited(project->Networks->NetworkAt(i), true)) return true;
  return false;
}

}  // namespace

bool RefusedWhileUnitsEdited(TZarnNetwork* network, TUnitsDisturbed disturbed, int message) {
  if (!UnitsEdited(network, disturbed)) return false;
  // The road's own message speaks of this network's units: where only another network's units
  // hold the edit, the installer is told which network's they are.
  TProject* project =
      network && !UnitOfNetworkBeingEdited(network, false) ? network->GetProject() : nullptr;
  for (int i = 0; project && i < project->Networks->GetCount(); ++i) {
    TZarnNetwork* other = project->Networks->NetworkAt(i);
    if (other == network || !UnitOfNetworkBeingEdited(other, true)) continue;
    ShowNumberedMessage(OtherNetworksUnitsEditedMessage,
                        {other->GetTagName(), std::to_string(other->GetNetworkNumber())});
    return true;
  }
  ShowNumberedMessage(message);
  return true;
}

void InitialiseEditedUnitsGuard() {
  SetFoundUnitEditedCheck(
      [](TZarnNetwork* network) { return UnitOfNetworkBeingEdited(network, true); });
}

void FinaliseEditedUnitsGuard() { SetFoundUnitEditedCheck(nullptr); }

// --- TnmZarnUnit

void TnmZarnUnit::BeforeDestruction() {
  if (GroupSubscriber) {
    GroupSubscriber->ClearObserved();
    BurySubscriber(TOwned<TObject>(GroupSubscriber));
    GroupSubscriber = nullptr;
  }
  TnmBASE::BeforeDestruction();
}

bool TnmZarnUnit::IsNetworkBeingEdited() {
  TZarnUnit* unit = GetUnit();
  return unit && RefusedWhileUnitsEdited(NetworkOf(unit), TUnitsDisturbed::Network, NotWhileEdited);
}

TnmUnits* TnmZarnUnit::UnitsNode() {
  if (!Browser || !Browser->TreeView) return nullptr;
  auto* units = dynamic_cast<TnmUnits*>(NodeManagerOf(Browser->TreeView->currentItem()));
  return units && GetUnit() && units->Network() == NetworkOf(GetUnit()) ? units : nullptr;
}

void TnmZarnUnit::RefreshUnitsDisplay() {
  if (TnmUnits* units = UnitsNode()) units->RefreshPhysicalUnitsDisplay();
}

TnmZarnUnit* CreateUnitNodeManager(TZarnUnit* unit) {
  return UnitNodeManagerFactory() ? UnitNodeManagerFactory()->CreateNodeManager(unit->GetUnitType())
                                  : New<TnmZarnUnit>();
}

void TnmZarnUnit::AddUnitRow(TZarnUnit* unit) {
  // The network's change may have listed the unit already.
  TListItem* row = BrowserListItemOf(Browser, unit);
  if (!row) row = BrowserAddListItem(Browser, unit, CreateUnitNodeManager(unit));
  if (row) {
    Browser->ListView->clearSelection();
    Browser->ListView->setCurrentItem(row);
    row->setSelected(true);
  }
}

void ShowNoUnitDialog(const std::string& unitType) {
  if (ErrorManager())
    ErrorManager()->ShowErrorWithDetails(
        2064, {}, {"This program has no dialog for units of type " + unitType + "."});
}

void TnmZarnUnit::Edit() {
  ShowNoUnitDialog(GetUnit() ? GetUnit()->GetUnitType() : std::string());
  TnmBASE::Edit();
}

void TnmZarnUnit::ShowContent() {
  TnmBASE::ShowContent();
  if (TZarnUnit* unit = GetUnit()) SetCaption("Unit Details - " + unit->GetTagName());
}

void TnmZarnUnit::UpdateSelectionState() {
  TnmBASE::UpdateSelectionState();
  if (TnmUnits* units = UnitsNode()) units->HighlightPhysicalUnit(GetUnit());
}

void TnmZarnUnit::UpdateTreeNode() {
  TnmBASE::UpdateTreeNode();
  TZarnUnit* unit = GetUnit();
  if (!unit || !TreeNode) return;
  TreeNode->setText(0, QString::fromStdString(unit->GetUnitType() + " - " + unit->GetTagName()));
  SetTreeNodeImage(TreeNode, 41);
  TreeNode->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

void TnmZarnUnit::BuildPopupMenu(QMenu* menu) {
  TnmBASE::BuildPopupMenu(menu);
  if (!menu) return;
  AddPopupMenuItem(
      menu, "Unit to Network", true, {},
      "Transfer the programming in the database unit to the corresponding unit on the Network",
      BrowserImage("TransferAllUnitsToNetwork"), [this] { TransferToNetwork(); }, this);
  AddPopupMenuItem(
      menu, "Copy Unit", true, {}, "Make a copy of this unit and add it to the Database",
      BrowserImage("Copy"), [this] { CopyUnit(); }, this);
  AddPopupMenuItem(
      menu, "Readdress", true, "F6", "Readdress the selected Unit",
      BrowserImage("ChangeUnitAddress"), [this] { Readdress(); }, this);
  AddPopupMenuItem(
      menu, "Reinstall", true, {},
      "Search for a unit at Address 255, change its address to the address of the selected unit "
      "and download its programming",
      BrowserImage("ScanForNewUnits"), [this] { Reinstall(); }, this);
}

void TnmZarnUnit::UpdateListItem() {
  if (Busy) return;
  TZarnUnit* unit = GetUnit();
  {
    Busy = true;
    struct TReset {
      bool& Flag;
      ~TReset() { Flag = false; }
    } reset{Busy};
    TnmBASE::UpdateListItem();
    if (!unit || !ListItem) return;
    TZarnInstallation* installation = InstallationOf(unit);
    TQaldoUnitCatalog* catalog = installation ? installation->GetUnitCatalog() : nullptr;
    const std::string type = unit->GetUnitType();
    const std::string category =
        catalog ? ShownCategory(catalog->GetUnitTypeCategory(type)) : std::string();
    const std::string description =
        catalog ? catalog->GetUnitTypeDescription(type, unit->CatalogNumber->GetAsString())
                : std::string();
    ListItem->setText(
        0, QString::fromStdString(description.empty() ? type : type + " - " + description));
    // A value of the unit refused by name is told as the read error, and the row stands; each
    // redraw reads again what was refused. The redraw decides nothing of the work that asked
    // for it: a read it could not make is told once that work is over.
    ReadGroupsForRow(Browser ? Browser->ListView : nullptr, unit);
    const std::string serial = unit->GetSerialNumber();
    unit->SetUnitAddress(unit->GetAddress());
    TZarnNetwork* network = NetworkOf(unit);
    const std::vector<TListCell> texts = {
        serial == NoSerialNumber || Trim(serial).empty() ? NotAvailable
                                                         : FormatUnitSerialNumber(unit),
        unit->Address->GetDecimalText() + " (" + unit->Address->GetHexText() + ")",
        unit->GetUnitName(),
        unit->GetTagName(),
        category,
        MatchText(network ? MatchUnitInList(network->PhysicalUnits, unit) : 1),
        SilverWhenUnused(unit->GetApplicationName()),
        SilverWhenUnused(unit->GetApplication2Name()),
    };
    for (size_t i = 0; i < texts.size(); ++i)
      SetListCell(ListItem, static_cast<int>(i) + 1, texts[i]);
    UpdateGroupColumns();
    const int after = FirstGroupColumn + (network ? network->UnitGroupColumnCount() : 12);
    const std::vector<std::string> tail = {unit->GetFirmwareVersion(),
                                           unit->GetBurden() ? "Yes" : "No",
                                           unit->GetClockGenEnable() ? "Yes" : "No"};
    for (size_t i = 0; i < tail.size(); ++i)
      ListItem->setText(after + static_cast<int>(i), QString::fromStdString(tail[i]));
  }
  ObserveGroups();
}

void TnmZarnUnit::UpdateGroupColumns() {
  TZarnUnit* unit = GetUnit();
  TZarnNetwork* network = unit ? NetworkOf(unit) : nullptr;
  if (!ListItem || !network) return;
  const int count = network->UnitGroupColumnCount();
  TZarnApplication* secondary = unit->GetApplication2();
  const bool secondaryInUse = secondary && !IsUnusedObject(secondary);
  int column = FirstGroupColumn;
  for (int slot = 0; slot < count; ++slot) {
    TZarnGroup* group = slot < unit->Groups->GetCount() ? unit->Groups->GroupAt(slot) : nullptr;
    if (!group || !unit->IsGroupSlotUsed(slot)) continue;
    if (IsUnusedObject(group))
      SetListCell(ListItem, column++, SilverText(UnusedSlot));
    else
      SetListCell(ListItem, column++,
                  (secondaryInUse && group->GetApplication() == secondary ? "(S) " : "") +
                      group->GetTagName());
  }
  while (column < FirstGroupColumn + count) SetListCell(ListItem, column++, SilverText(UnusedSlot));
}

void TnmZarnUnit::ObserveGroups() {
  TZarnUnit* unit = GetUnit();
  if (!unit) return;
  if (!GroupSubscriber)
    GroupSubscriber = New<TKeshElementStateSubscriberList>(
        nullptr,
        [this](TSubscriber*, TObject*, TMessageResult*, TClass) {
          // A group renamed in the middle of work shows in the row once the work is over.
          RunHandler([this] {
            if (!Going() && !(Browser && Browser->Clearing)) UpdateListItemAfterWork();
          });
        },
        true);
  GroupSubscriber->ClearObserved();
  for (int i = 0; i < unit->Groups->GetCount(); ++i)
    if (TZarnGroup* group = unit->Groups->GroupAt(i)) GroupSubscriber->AddObserved(group);
}

bool TnmZarnUnit::ConfirmHeldAddress(std::optional<THeldAddress>& held, TZarnUnit* unit,
                                     int32_t number, const std::vector<std::string>& params) {
  try {
    held.emplace(unit);
  } catch (const EQaldoObjectGone& gone) {
    // The unit leaves the model, and this row with it once the handler ends.
    RunHandler([&gone] { TellObjectGone(gone); });
    return false;
  } catch (const std::exception& e) {
    if (!TellGatewayAnswer(number, e, params)) throw;
    return false;
  }
  if (held->Moved()) {
    // The row and the bus units' matches show the unit where the gateway holds it.
    UpdateListItem();
    RefreshUnitsDisplay();
  }
  return true;
}

bool TnmZarnUnit::ConfirmHeldAddress(TZarnUnit* unit, int32_t number,
                                     const std::vector<std::string>& params) {
  std::optional<THeldAddress> held;
  return ConfirmHeldAddress(held, unit, number, params);
}

void TnmZarnUnit::Delete() {
  // Deleting the unit removes this row: its manager goes when the action ends.
  RunHandler([this] { DeleteUnit(); });
}

void TnmZarnUnit::DeleteUnit() {
  TZarnUnit* unit = GetUnit();
  const TUnitActionScope action;
  if (!unit || Busy || !action.Taken() || IsNetworkBeingEdited()) return;
  // The question names the address the gateway holds, which another program may have moved; a
  // read that does not confirm it ends the delete, unasked.
  if (!ConfirmHeldAddress(unit, 2066, {"The unit was not deleted."})) return;
  const int index = TakeSelectedListIndex();
  if (ShowNumberedMessage(2011, {unit->GetTagName(), unit->GetAddressDecimal()}) != 1) {
    ReselectListItem(index);
    return;
  }
  TBrowserContext* browser = Browser;
  QTreeWidget* list = browser ? browser->ListView : nullptr;
  QAction* deleteItem = browser ? browser->DeleteItem : nullptr;
  if (deleteItem) deleteItem->setEnabled(false);
  struct TEnable {
    QAction* Item;
    ~TEnable() {
      if (Item) Item->setEnabled(true);
    }
  } enable{deleteItem};
  const int selectedRow = list && list->currentItem() && list->currentItem()->isSelected()
                              ? list->indexOfTopLevelItem(list->currentItem())
                              : -1;
  BrowserSetListViewActive(browser, false);
  TnmBASE::Delete();
  const std::string type = unit->GetUnitType();
  unit->SetUnitType("DELETED");
  RefreshUnitsDisplay();
  TZarnNetwork* network = NetworkOf(unit);
  TProject* project = network ? network->GetProject() : nullptr;
  {
    Busy = true;
    struct TReset {
      bool& Flag;
      ~TReset() { Flag = false; }
    } reset{Busy};
    std::optional<EQaldoObjectGone> already;
    try {
      unit->Delete();
    } catch (const EQaldoObjectGone& gone) {
      // Another program deleted it: the delete stands, with nothing of ours to save.
      already = gone;
    } catch (...) {
      // Still in the database: it keeps its type.
      unit->SetUnitType(type);
      throw;
    }
    if (project && !already) project->SaveWith({"ProjectSave"});
    unit->Free();
    if (network) network->Changed();
    if (already) TellObjectGone(*already);
    if (list && selectedRow >= 0 && list->topLevelItemCount() > 0)
      list->setCurrentItem(
          list->topLevelItem(std::min(selectedRow, list->topLevelItemCount() - 1)));
  }
  if (list) {
    list->clearSelection();
    if (list->topLevelItemCount() > 0) {
      QTreeWidgetItem* row = list->topLevelItem(std::min(index, list->topLevelItemCount() - 1));
      list->setCurrentItem(row);
      row->setSelected(true);
    }
  }
}

void TnmZarnUnit::TransferProgress(int position, const std::string& text) {
  ProgressCount = std::min(position, 100);
  if (TApplicationManager* manager = CurrentApplicationManager())
    manager->ShowProgress(UnitTransferProgressText(ProgressCount), ProgressCount);
}

bool TnmZarnUnit::TransferToNetwork() {
  // Its read of the held address waits for the gateway: a Delete given meanwhile would free the
  // unit under it.
  const TUnitActionScope action;
  return action.Taken() && TransferTakenToNetwork();
}

bool TnmZarnUnit::TransferTakenToNetwork() {
  TZarnUnit* unit = GetUnit();
  TZarnNetwork* network = unit ? NetworkOf(unit) : nullptr;
  if (!network || IsNetworkBeingEdited()) return false;
  // The bus unit that takes the programming is the one at the address the gateway holds for the
  // database unit, which another program may have moved; the transfer acts on that address,
  // read once for the whole action.
  std::optional<THeldAddress> held;
  if (!ConfirmHeldAddress(held, unit, 45127)) return false;
  if (!held->BusUnit()) {
    ShowNumberedMessage(NoBusMatchMessage);
    return false;
  }
  TWaitCursor wait;
  TApplicationManager* manager = CurrentApplicationManager();
  QWidget* host = Browser ? Browser->HostForm : nullptr;
  if (host && KelToolbox()) KelToolbox()->VCLFunctions->DisableChildControls(host);
  struct TEnd {
    TApplicationManager* Manager;
    QWidget* Host;
    TZarnUnit* Unit;
    ~TEnd() {
      if (Manager) Manager->HideProgress();
      if (Host && KelToolbox()) KelToolbox()->VCLFunctions->EnableChildControls(Host);
      Unit->OnProgress = nullptr;
    }
  } end{manager, host, unit};
  TZarnUnit* physical = held->BusUnit();
  if (manager) manager->ShowProgress(UnitTransferProgressText(0), 0);
  ProgressCount = 0;
  unit->OnProgress = [this](int position, const std::string& text) {
    TransferProgress(position, text);
  };
  try {
    // The unit holds the values once it saved them: the model's bus unit follows it, also
    // when a step after the save failed.
    bool whole = true;
    // A database copy another program deleted gave the unit nothing: it holds what it held.
    bool unitTookIt = true;
    // A value of the database unit the model cannot hold stops the transfer before any write.
    if (!TellRefusals([&] {
          whole = SaveTellingWhatStood(
              [&] {
                try {
                  unit->TransferDatabaseToNetwork();
                } catch (const EQaldoObjectGone&) {
                  unitTookIt = false;
                  throw;
                }
              },
              TSaveAsks::Transfer);
        }))
      return false;
    if (physical && unitTookIt) {
      physical->SetUnitName(unit->GetUnitName());
      physical->SetApplication(unit->GetApplication());
      physical->SetApplication2(unit->GetApplication2());
    }
    if (manager) manager->HideProgress();
    if (whole) ShowNumberedMessage(8122);
    return true;
  } catch (const std::exception&) {
    TellTransferToNetworkFailure();
  }
  return false;
}

void TnmZarnUnit::CopyUnit() {
  TZarnUnit* unit = GetUnit();
  TZarnNetwork* network = unit ? NetworkOf(unit) : nullptr;
  if (!network || IsNetworkBeingEdited()) return;
  BrowserDisableHost(Browser);
  struct TEnable {
    TBrowserContext* Browser;
    ~TEnable() { BrowserEnableHost(Browser); }
  } enable{Browser};
  // The copy starts from the unit as the gateway holds it now: another program may have moved
  // it, to the address the copy would otherwise take.
  if (!ConfirmHeldAddress(unit, 45128)) return;
  if (!ReadProgrammingFirst(unit, NotWhileEdited)) return;
  TZarnUnit* copy = nullptr;
  bool read = true;
  std::exception_ptr failure;
  // A copy stopped before its clone was made takes back no clone of the copy before.
  unit->CloneOid.clear();
  unit->CloneRefusal.clear();
  try {
    if (!unit->CloneUnit()) {
      ErrorManager()->ShowErrorWithDetails(45128, {}, unit->CloneRefusal);
      return;
    }
    copy = UnitTypeFactory()
               ? UnitTypeFactory()->CreateUnitIn(network->TCustomKeshObject::GetWorkSpace(),
                                                 unit->GetUnitType(), unit->GetFirmwareVersion())
               : nullptr;
    if (!copy) return;
    copy->GetOIDAttribute()->SetAsString(unit->CloneOid);
    copy->SetAddress(unit->CloneAddress);
    // In the network first: the requests below reach the server through it.
    network->Units->Add(copy);
    copy->LoadWith({"UnitAttributes", "Database"});
    // What makes the copy a unit of its own; the clone's programming, read from the source's,
    // names the source's address, and goes to the database with the copy's.
    auto own = [copy] {
      copy->SetUnitAddress(copy->GetAddress());
      copy->SerialNumber->SetAsString("");
      copy->SetUnitName("NEWUNIT");
    };
    own();
    copy->SetUnitType(unit->GetUnitType());
    copy->SetFirmwareVersion(unit->GetFirmwareVersion());
    copy->CatalogNumber->SetAsString(unit->CatalogNumber->GetAsString());
    // A value the model cannot hold is told by its name; nothing is written.
    read = TellRefusals([&] {
      copy->LoadWith({"ProgrammingParameters", "Database"});
      own();
      copy->SaveWith({"ProgrammingParameters", "Database"});
    });
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    if (copy && copy->HasDatabaseSession()) copy->LoadWith({"ProgrammingUnlock", "Database"});
  } catch (...) {
    // What stopped the copy is what is told: the session's end meets the same gateway.
    if (!failure && read) {
      // The copy stands whole: it is the installer's to see, with what failed after it.
      AddUnitRow(copy);
      throw;
    }
  }
  if (read && !failure) {
    AddUnitRow(copy);
    return;
  }
  // A copy no dialog could open (its source changed since it was read), or stopped anywhere
  // before it stood whole, holds the source's serial number and is no copy: the gateway's
  // clone is taken back, once the connection stands again where it is gone. One the gateway
  // keeps is the installer's to see.
  const std::string oid = copy ? copy->GetOIDText() : unit->CloneOid;
  if (oid.empty()) {
    // The clone refused and what became of it are told before what stopped the copy after.
    if (!unit->CloneRefusal.empty())
      ErrorManager()->ShowErrorWithDetails(45128, {}, unit->CloneRefusal);
    if (failure) std::rethrow_exception(failure);
    return;
  }
  const std::string words = read ? FailureWords(failure, copy ? copy : unit) : std::string();
  TProject* project = network->GetProject();
  bool gone = false;
  try {
    gone = unit->TakeBackClone(project ? project->Address->GetAsString() : "");
  } catch (const std::exception& refusal) {
    // The gateway keeps the clone: the installer sees it, and hears why.
    if (copy) AddUnitRow(copy);
    std::vector<std::string> told;
    if (read) told.push_back(words);
    told.push_back("The copy could not be taken back (" + ReasonInSentence(refusal.what()) +
                   "): the project holds it" +
                   (copy ? ", shown as a unit of its own." : ", with the unit's serial number."));
    ErrorManager()->ShowErrorWithDetails(45128, {}, told);
    return;
  }
  if (copy) copy->Free();
  std::string unsaved;
  if (project && !gone) try {
      project->SaveWith({"ProjectSave"});
    } catch (const std::exception& e) {
      if (IsConnectionLoss(e)) throw;
      unsaved = "The project was not saved on the gateway: " + std::string(e.what());
    }
  // A refused value was told by its name already.
  if (!read && unsaved.empty()) return;
  std::vector<std::string> told;
  if (gone)
    told.push_back(
        "The connection to Qaldo was lost: once Qaldo is found again, the program shows what it "
        "holds under the copy's number and asks whether to delete it.");
  else if (read)
    told = {words, "The copy was taken back: the project holds no copy of the unit."};
  if (!unsaved.empty()) told.push_back(unsaved);
  ErrorManager()->ShowErrorWithDetails(45128, {}, told);
}

void TnmZarnUnit::Readdress() {
  TZarnUnit* unit = GetUnit();
  TZarnNetwork* network = unit ? NetworkOf(unit) : nullptr;
  const TUnitActionScope action;
  if (!network || !action.Taken() || IsNetworkBeingEdited()) return;
  // Another program may have moved the unit, and its bus unit with it: the bus unit beside it
  // is the one at the address the gateway holds, on the bus the gateway reports. Unconfirmed,
  // the address is not acted on.
  std::optional<THeldAddress> held;
  if (!ConfirmHeldAddress(held, unit, 3059)) return;
  if (held->Moved()) {
    try {
      ReadFoundUnitsBack(network, Browser, [this] { RefreshUnitsDisplay(); });
    } catch (const std::exception& e) {
      const std::string words = GatewayAnswerWords(e);
      if (words.empty()) throw;
      TellGatewayWords(3059, words + " " + std::string(HeldAddressNotRead));
      return;
    }
  }
  TZarnUnit* coupled = network->PhysicalUnits->ContainsSameUnit(unit)
                           ? network->PhysicalUnits->FindByAddress(unit->GetAddress())
                           : nullptr;
  std::string chosen;
  bool both = false;
  {
    TfrmGetNewAddress form;
    form.Mode = 0;
    form.CoupledUnitExists = coupled != nullptr;
    form.Network = network;
    if (ExecModal(form) != QDialog::Accepted) return;
    chosen = form.ChosenAddress();
    both = form.ReaddressCoupledUnit();
  }
  TBusReaddresses readdresses;
  try {
    // The installer asked for both units to move: where the bus unit is not where the gateway's
    // units, read now, hold it, the database unit stays too, or the two would stand apart.
    if (both && coupled) readdresses.Check(coupled);
    // Taken with its project save failing after it, the new address stands.
    const bool stands =
        SaveTellingWhetherItStands([&] { unit->ReaddressInDatabase(StrToInt(chosen)); });
    // The bus unit follows only a database unit that took its new address.
    if (stands && both && coupled) readdresses.Run(coupled, StrToInt(chosen));
    RefreshUnitsDisplay();
    UpdateListItem();
    UpdateSelectionState();
  } catch (const std::exception& e) {
    // Refused or unanswered, the bus's readdress met a bus the browser did not know: the units
    // the gateway holds are shown before the failure is told.
    readdresses.ReadBackIfAnswered(network, Browser, [this] { RefreshUnitsDisplay(); });
    TellGatewayWords(3059, readdresses.WordsFor(e));
    RefreshUnitsDisplay();
  }
}

void TnmZarnUnit::Reinstall() {
  TZarnUnit* unit = GetUnit();
  TZarnNetwork* network = unit ? NetworkOf(unit) : nullptr;
  const TUnitActionScope action;
  if (!network || !action.Taken() || IsNetworkBeingEdited()) return;
  // The new unit takes the address the gateway holds for the database unit, which its transfer
  // then programs: read once for both.
  std::optional<THeldAddress> held;
  if (!ConfirmHeldAddress(held, unit, 45123)) return;
  if (network->PhysicalUnits->FindByAddress(unit->GetAddress())) {
    ShowNumberedMessage(45126);
    return;
  }
  TZarnUnit* candidate = network->PhysicalUnits->FindByAddress(255);
  if (!candidate) {
    TApplicationManager* manager = CurrentApplicationManager();
    bool scanned = true;
    {
      TWaitCursor wait;
      if (manager) manager->ShowWaitForm("Scanning address 255");
      struct THide {
        TApplicationManager* Manager;
        ~THide() {
          if (Manager) Manager->HideWaitForm();
        }
      } hide{manager};
      try {
        network->LoadWith({"SyncNetworkAtAddress255"});
      } catch (const EQaldoCommandError&) {
        // A time-out is a command error too.
        scanned = false;
      }
    }
    if (!scanned) ShowNumberedMessage(22945);
    candidate = scanned ? network->PhysicalUnits->FindByAddress(255) : nullptr;
  }
  if (!candidate) {
    ShowNumberedMessage(45121);
    return;
  }
  if (!candidate->IsSameUnitType(unit)) {
    ShowNumberedMessage(45122);
    return;
  }
  if (!ReadProgrammingFirst(unit, TransferWhileEdited)) return;
  TBusReaddresses readdresses;
  try {
    readdresses.Run(candidate, unit->GetAddress());
  } catch (const std::exception& e) {
    readdresses.ReadBackIfAnswered(network, Browser, [this] { RefreshUnitsDisplay(); });
    TellGatewayWords(45123, readdresses.WordsFor(e));
    return;
  }
  bool transferred = false;
  try {
    TWaitCursor wait;
    transferred = TransferTakenToNetwork();
  } catch (const std::exception&) {}
  if (!transferred) {
    ShowNumberedMessage(45124);
    return;
  }
  ShowNumberedMessage(45125);
  RefreshUnitsDisplay();
}

void TnmZarnUnit::NodeHookE() {
  TZarnUnit* unit = GetUnit();
  if (unit && !unit->Physical) OfferConversion();
}

void TnmZarnUnit::OfferConversion() {
  TZarnUnit* unit = GetUnit();
  // The director of an open dialog points at this unit, which a conversion frees: the dialog
  // is brought to the front instead, as it is for any unit already being edited.
  TApplicationManager* application = CurrentApplicationManager();
  if (unit && application && application->IsObjectEdited(unit)) return;
  TZarnNetwork* network = unit ? NetworkOf(unit) : nullptr;
  // The question, if any, that the bus unit at the address offers.
  auto questionAt = [unit, network](TZarnUnit*& physical) {
    physical = network ? network->PhysicalUnits->FindByAddress(unit->GetAddress()) : nullptr;
    if (!physical || !CatalogKnowsUnit(unit) || !CatalogKnowsUnit(physical)) return 0;
    if (unit->GetUnitType() == physical->GetUnitType())
      return unit->GetFirmwareVersion() == physical->GetFirmwareVersion() ||
                     !unit->IsSameModelAs(physical)
                 ? 0
                 : 45130;
    return !unit->IsSameUnitType(physical) && !unit->IsSameModelAs(physical) ? 0 : 45129;
  };
  TZarnUnit* physical = nullptr;
  if (!Browser || !questionAt(physical)) return;
  // The bus unit offered is the one at the address the gateway holds, which another program
  // may have moved: read only where the model offers one, as a unit without an offer is edited
  // as it stands.
  if (!ConfirmHeldAddress(unit, 45131, {""})) return;
  const int32_t question = questionAt(physical);
  if (!question || ShowNumberedMessage(question) != 1) return;
  TZarnUnitConvertion* convertion = ZarnUnitConvertion();
  if (!convertion) return;
  convertion->Source = unit;
  convertion->ConvertUnit(physical->GetUnitType(), physical->GetFirmwareVersion());
  if (convertion->Result && convertion->SourceDeleted && convertion->Failed) {
    // The old unit has left the database: the new one stands in its place, saved, and what
    // failed after its save is told as that.
    ShowNumberedMessage(SavedThenFailedMessage, {convertion->ErrorText});
  } else if (!convertion->Refused.Texts.empty()) {
    TellRefusals([convertion] { convertion->Refused.RaiseAny(); });
  } else if (!convertion->Result || convertion->Failed) {
    ShowNumberedMessage(
        45131, {convertion->ErrorText.empty() ? std::string() : ": " + convertion->ErrorText});
  }
  // A new unit the gateway could not be rid of stays beside the old one, in the list as in
  // the model.
  if (!convertion->Result) return;
  if (QTreeWidget* list = Browser->ListView) {
    list->setUpdatesEnabled(false);
    TScopeEnd paint([list] { list->setUpdatesEnabled(true); });
    AddUnitRow(convertion->Result);
  } else {
    AddUnitRow(convertion->Result);
  }
  // This row goes with the old unit; the caller's handler keeps this manager until it ends.
  if (convertion->SourceDeleted) unit->Free();
}

void InitialiseUnitNodeMessages() {
  const TExtended once = Ex(true, 1, 1);
  const std::string openedAnyway =
      "If you choose No, the existing database unit will be opened for programming";
  RegisterDialogMessageTable({
      {8122, dtInformation, "Unit has been transferred to the Network", {}, {}},
      {8124, dtInformation, "Unit has been transferred to the Database", {}, {}},
      {8123,
       dtError,
       "Unit does not have a corresponding match on the Network, cannot download",
       {},
       {}},
      {8125, dtError, "Cannot transfer Unit to Network as it currently being edited", {}, {}},
      {45121, dtError, "No unit was found at address 255", {}, {}},
      {45122, dtError, "Incompatible unit found at 255", {}, {}},
      {45123, dtError, "Failed to readdress new unit", {}, {}},
      {45124, dtError, "Failed to readdress new unit", {}, {}},
      {45125, dtConfirmation, "New unit successfully installed", {"OK"}, {}},
      {45126,
       dtError,
       "A unit at the same address as the selected Unit is already on the Network",
       {},
       {}},
      {45127, dtError, "Unit Transfer failed", {}, {}},
      {45128, dtError, "Copy Unit failed", {}, {}},
      {45131,
       dtError,
       "Unit Conversion failed%1",
       {},
       {"Current Database Unit GUI will be opened."}},
      {45129,
       dtWarning,
       "Database and Network Units have different but compatible types.\r\nConvert Database Unit "
       "to the same type "
       "as on the Network?",
       {"Yes", "No"},
       {openedAnyway},
       once},
      {45130,
       dtWarning,
       "Database and Network Units have different firmware versions, for which different GUIs are "
       "used.\r\nChange "
       "the firmware version of the Database Unit to be the same as on the Network Unit?",
       {"Yes", "No"},
       {openedAnyway},
       once},
      {OtherNetworksUnitsEditedMessage,
       dtError,
       "Network cannot be edited, as units on network %1 (%2) are still being edited: editing "
       "restarts the project. Close their dialogs, then edit the network again.",
       {},
       {}},
  });
  // The physical-units panel's module registers it with the rest of its messages; until that
  // panel is built, Readdress brings it.
  RegisterDialogMessageTable(
      {{3059, dtError, "Unit readdress failed", {}, {"Check Network and Unit"}}});
}

void FinaliseUnitNodeMessages() {}
