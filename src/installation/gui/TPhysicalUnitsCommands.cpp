#include "installation/gui/TPhysicalUnitsCommands.h"

#include <QCoreApplication>
#include <QRadioButton>
#include <QTreeWidget>
#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "installation/entity/TSaveRoad.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnNetworkQaldoAgent.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/entity/TZarnUnitQaldoAgent.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "installation/entity/ZarnReadBack.h"
#include "installation/gui/CurrentApplicationManager.h"
#include "installation/gui/TNodeManager.h"
#include "installation/gui/Kel_TddPhysicalUnitsDisplay.h"
#include "installation/gui/Kel_TfrmHint.h"
#include "installation/gui/Kel_TfrmUnitIdentification.h"
#include "installation/gui/TBrowserContext.h"
#include "installation/gui/TfrmChooseProgrammingTransfer.h"
#include "installation/gui/TfrmCompatibleUnits.h"
#include "installation/gui/TfrmConfirmProject.h"
#include "installation/gui/TfrmGetNewAddress.h"
#include "installation/gui/TfrmSerialReaddress.h"
#include "installation/gui/TnmNetwork.h"
#include "installation/gui/TnmUnits.h"
#include "installation/gui/TnmZarnUnit.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_ScopeEnd.h"
#include "kel_common/Kel_Strings.h"
#include "keshgui/ModalSeam.h"
#include "keshgui/QtMessagePump.h"
#include "platform/Messages.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/TQaldoObject.h"
#include "qaldo/TQaldoUnitCatalog.h"
#include "shell/Kel_DialogMessages.h"
#include "shell/Kel_TApplicationManager.h"

using zarn_agent::WithCleanup;

namespace {

const char* const TransferProgressText = "Transferring programming to Database: %d%% complete";
const char* const SoftwareUpdateRequired = "Software update required";
const char* const UnitActionUnderWayText =
    "Another action on the units was still under way, so the one you chose was not started. "
    "Choose it again if it is still needed.";
const char* const TransferFailedDetail =
    "Warning: Transfer of programming information failed for one or more units";
// A network made behind a bridge is named by this, a blank and its number.
const char* const NewNetworkTagPrefix = "Net. ";
// Said after the gateway's words where a readdress went unanswered and the units on the bus
// were therefore not read back.
const char* const FoundUnitsNotReadBack =
    "The units on the bus were not read back: scan the network to see what the gateway holds.";

std::string ProgressText(int percent) {
  std::string text = TransferProgressText;
  text.replace(text.find("%d%%"), 4, std::to_string(percent) + "%");
  return text;
}

std::string UnitText(TZarnUnit* unit, const char* between) {
  return unit->GetUnitType() + between + std::to_string(unit->GetUnitAddress());
}

TnmZarnUnit* UnitNodeManager(TZarnUnit* unit) {
  return UnitNodeManagerFactory() ? UnitNodeManagerFactory()->CreateNodeManager(unit->GetUnitType())
                                  : New<TnmZarnUnit>();
}

std::string CatalogNumberOf(TZarnUnit* unit) {
  TZarnInstallation* installation = InstallationOf(unit);
  TQaldoUnitCatalog* catalog = installation ? installation->GetUnitCatalog() : nullptr;
  TUnitType* type = catalog ? FindUnitTypeByCode(catalog->Units, unit->GetUnitType()) : nullptr;
  return type ? type->CatalogNumber->GetAsString() : std::string();
}

// Runs a readdress; a failure is shown (3069 when the destination was not cleared, else 3059)
// and answers false.
bool ReaddressReported(const std::function<void()>& readdress) {
  try {
    readdress();
  } catch (const std::exception& e) {
    if (!TellPanelReaddressFailure(e)) ShowNumberedMessage(3059);
    return false;
  }
  return true;
}

// The unit's programming read into its database unit; the project saves once, at the end.
void TransferInSaveBatch(TZarnNetwork* network, TZarnUnit* unit) {
  TProject* project = network->GetProject();
  // The project's save, held back to the batch's end, follows the database's save.
  TSaveRoad road(true, project);
  if (project) project->BeginSaveBatch();
  road.Run([&] {
    WithCleanup([&] { road.Save([&] { unit->TransferNetworkToDatabase(); }); },
                [&] {
                  if (project) project->EndSaveBatch();
                });
  });
}

// The failures of a programming read into the database, as both transfers into the
// database report them; a read failure counts as any other unless readFailedOwn.
void ReportNetworkToDatabaseFailure(const std::string& unitText, bool readFailedOwn) {
  try {
    throw;
  } catch (const EQaldoReadFailed&) {
    if (readFailedOwn)
      ShowNumberedMessage(4032, {unitText});
    else
      ShowNumberedMessage(3064, {unitText, ""});
  } catch (const EQaldoNoUnitSpecAvailable&) {
    ShowNumberedMessage(3064, {unitText, SoftwareUpdateRequired});
  } catch (const EQaldoRunHaltFlagFailed&) {
    ShowNumberedMessage(20046);
  } catch (const EQaldoUnitParameterLoadFailed& e) {
    TPhysicalUnitsCommands::ShowParameterLoadFailure(e.what(), unitText);
  } catch (const std::exception&) {
    ShowNumberedMessage(3064, {unitText, ""});
  }
}

}  // namespace

// --- shared with the panel

TZarnUnit* TPhysicalUnitsCommands::SelectedUnit() {
  if (!SelectedUnits) return nullptr;
  const std::vector<TZarnUnit*> units = SelectedUnits();
  return units.empty() ? nullptr : units.front();
}

TZarnUnit* TPhysicalUnitsCommands::DatabaseTwin(TZarnUnit* unit) {
  return Network->Units->ContainsSameUnit(unit) ? Network->Units->FindByAddress(unit->GetAddress())
                                                : nullptr;
}

bool TPhysicalUnitsCommands::RefusedAsEdited(TZarnUnit* databaseUnit, TZarnUnit* unit) {
  if (!(databaseUnit && databaseUnit->HasDatabaseSession()) && !unit->HasNetworkSession())
    return false;
  ShowNumberedMessage(3084);
  return true;
}

bool TPhysicalUnitsCommands::IsNetworkUnitEdited() {
  return RefusedWhileUnitsEdited(Network, TUnitsDisturbed::Network, 23214);
}

void TPhysicalUnitsCommands::RefreshUnitList() {
  if (OnRefreshUnitList) OnRefreshUnitList();
}

void TPhysicalUnitsCommands::RefreshBrowserRows() { RefreshUnitRows(Browser); }

void TPhysicalUnitsCommands::RefreshUnitsNode() {
  if (!Browser || !Browser->TreeView) return;
  TTreeNode* node = Browser->TreeView->currentItem();
  if (node && dynamic_cast<TnmUnits*>(NodeManagerOf(node))) BrowserShowNode(Browser, node);
}

// --- adding found units to the database

void TPhysicalUnitsCommands::AddUnitsToDatabase() {
  if (!Network || !SelectedUnits) return;
  TProject* project = Network->GetProject();
  BrowserDisableHost(Browser);
  // Once a unit's add stood, what fails after it (the project's save) follows it.
  TSaveRoad road(true, project);
  // Each unit chosen that can be added is: one refused, or the connection lost, is told at the
  // end beside those added.
  TEachObject each;
  bool whole = true;
  // Every unit chosen was added, none in a live session ended the run early.
  bool allAdded = false;
  bool transferFailed = false;
  try {
    whole = RunOverEachObject(
        project, road, each, "added to the database",
        [&] {
          bool asked = false;
          bool transfer = false;
          bool ended = false;
          // A value the gateway holds beyond the bus for one unit stops no other add and
          // not the project's save: the refusals are told once those stood.
          zarn_agent::TRefusals refusals;
          for (TZarnUnit* unit : SelectedUnits()) {
            if (Network->Units->ContainsSameUnit(unit)) {
              ShowNumberedMessage(3056, {unit->GetAddressDecimal(), unit->GetUnitType()});
            } else if (Network->Units->IsDuplicate(unit, false)) {
              ShowNumberedMessage(9088);
            } else if (TZarnUnit* other = Network->Units->FindByAddress(unit->GetAddress())) {
              ShowNumberedMessage(3060, {unit->GetAddressDecimal(), other->GetUnitType()});
            } else if (UpperCase(unit->GetUnitType()).find("ERROR") != std::string::npos) {
              ShowNumberedMessage(42923);
            } else if (!unit->HasNetworkSession()) {
              if (!asked) {
                transfer = ShowNumberedMessage(3073) == 1;
                asked = true;
              }
              std::string tagName;
              try {
                tagName = unit->GetUnitName();
              } catch (const EGetTagNameCancelled&) {
                continue;
              }
              bool transferred = false;
              bool made = false;
              const bool stood = each.Do(UnitInWords(unit), [&] {
                TWaitCursor wait;
                made = AddUnitToDatabase(unit, transfer, transferred, tagName, refusals);
                return made;
              });
              if (stood) road.SaveStood();
              if (made && transfer && !transferred) transferFailed = true;
              continue;
            }
            if (unit->HasNetworkSession()) {
              ShowNumberedMessage(42924);
              ended = true;
              break;
            }
          }
          if (!each.AnyDone()) return;
          // Units added before a unit in a live session ended the run are kept and shown.
          if (project && !each.Lost()) project->SaveWith({"ProjectSave"});
          RefreshUnitList();
          RefreshBrowserRows();
          // A unit's groups read after its add that could not be made is told after the add,
          // which stood all the same.
          TellRefusalsPassingOn(Browser ? Browser->ListView : nullptr, refusals);
          allAdded = !ended;
        },
        [&] { BrowserEnableHost(Browser); });
  } catch (...) {
    // A failed add may have changed what the model holds (the unit another program put at
    // the address, read in where ours was refused; a unit whose add stood before a later step
    // failed): the panel's rows say what the database holds, as after an add that stood.
    RefreshUnitList();
    throw;
  }
  if (whole && each.Whole()) {
    // Told once the project's save went through.
    if (allAdded && ErrorManager())
      ErrorManager()->ShowErrorWithDetails(3052, {},
                                           transferFailed
                                               ? std::vector<std::string>{TransferFailedDetail}
                                               : std::vector<std::string>{});
    return;
  }
  RefreshUnitList();
  RefreshBrowserRows();
}

bool TPhysicalUnitsCommands::AddUnitToDatabase(TZarnUnit* unit, bool transfer, bool& transferred,
                                               const std::string& tagName,
                                               zarn_agent::TRefusals& refusals) {
  transferred = false;
  if (Network->Units->ContainsSameUnit(unit)) return false;
  // A unit whose application the bus cannot have is not added: told by name, it stays on the
  // bus as it is. One listed with only the application that stood reads them again here.
  if ((!unit->GetApplication() || !unit->ApplicationsRead) &&
      !TellRefusals([unit] { unit->LoadWith({"PhysicalApplication"}); }))
    return false;
  KEL_ASSERT(UnitTypeFactory(), "The unit type factory has not been made");
  TZarnUnit* made = UnitTypeFactory()->CreateUnitIn(
      unit->TCustomKeshObject::GetWorkSpace(), unit->GetUnitType(), unit->GetFirmwareVersion());
  Network->Units->Add(made);
  made->SetUnitType(unit->GetUnitType());
  made->TagName->SetAsString(tagName);
  made->SerialNumber->SetAsString(unit->GetSerialNumber());
  made->SetUnitAddress(unit->GetUnitAddress());
  made->SetAddress(unit->GetUnitAddress());
  made->SetFirmwareVersion(unit->GetFirmwareVersion());
  if (Trim(made->GetTagName()).empty()) made->TagName->SetAsString("NEWUNIT");
  made->SetUnitName(made->GetTagName());
  made->CatalogNumber->SetAsString(CatalogNumberOf(unit));
  // The applications go with the first save: a unit added without its programming would
  // otherwise be stored without them.
  made->SetApplication(unit->GetApplication());
  made->SetApplication2(unit->GetApplication2());
  // Once the add stood, what fails after it follows it.
  TSaveRoad road(true, Network->GetProject());
  try {
    road.Save([&] { SaveNewOrTakeOut(made, {"Database"}); });
  } catch (...) {
    // The add stood whole and a step after it failed: the gateway and the model hold the
    // unit, so the Units in Database list shows it too.
    if (made) Network->Changed();
    throw;
  }
  Network->Changed();
  road.Run([&] {
    if (transfer) {
      transferred = TransferUnitToDatabaseWithProgress(made, refusals);
      made->NotFound = false;
      refusals.TakeOrSkip([made] { ReadGroupsAgain(made); });
      made->Changed();
    }
    if (Browser && !BrowserSelectListItemByObject(Browser, made))
      BrowserAddListItem(Browser, made, UnitNodeManager(made));
  });
  return true;
}

void TPhysicalUnitsCommands::TransferProgress(TZarnUnit* unit, int percent) {
  (void)unit;
  percent = std::min(percent, 100);
  if (TApplicationManager* manager = CurrentApplicationManager())
    manager->ShowProgress(ProgressText(percent), percent);
}

void TPhysicalUnitsCommands::WithTransferProgress(TZarnUnit* unit,
                                                  const std::function<void()>& body) {
  TApplicationManager* manager = CurrentApplicationManager();
  if (manager) manager->ShowProgress(ProgressText(0), 0);
  unit->OnProgress = [this, unit](int position, const std::string&) {
    TransferProgress(unit, position);
  };
  WithCleanup(body, [&] {
    unit->OnProgress = nullptr;
    if (manager) manager->HideProgress();
  });
}

bool TPhysicalUnitsCommands::TransferUnitToDatabaseWithProgress(TZarnUnit* unit,
                                                                zarn_agent::TRefusals& refusals) {
  try {
    // A value of the unit the model cannot hold stops its transfer before any write; it is
    // told with the add's other refusals.
    bool read = true;
    WithTransferProgress(unit, [&] {
      read = refusals.Take([&] {
        SaveTellingWhatStood([&] { TransferInSaveBatch(Network, unit); }, TSaveAsks::Transfer);
      });
    });
    if (!read) return false;
  } catch (const EQaldoHalfObjectTold&) {
    // Told already, where it failed, unless the run tells it at its end.
    if (!UntoldHalfObject().empty()) throw;
    return false;
  } catch (const EQaldoUnitSavedThenFailed&) {
    // Only a run passes it on this far: it tells it at its end.
    throw;
  } catch (const std::exception& e) {
    // A lost connection ends the run: no other unit can be reached.
    if (EachObjectRunUnderWay() && EndsTheRun(e)) throw;
    ReportNetworkToDatabaseFailure(UnitText(unit, " at "), true);
    return false;
  }
  return true;
}

void TPhysicalUnitsCommands::ShowParameterLoadFailure(const std::string& message,
                                                      const std::string& unitText) {
  std::vector<std::string> details;
  size_t start = 0;
  for (size_t bar = message.find('|'); bar != std::string::npos; bar = message.find('|', start)) {
    details.push_back(message.substr(start, bar - start));
    start = bar + 1;
  }
  if (ErrorManager()) ErrorManager()->ShowErrorWithDetails(3064, {unitText, ""}, details);
}

// --- readdressing

void TellNotMovedAside(const EUnitNotMovedAside& failure) {
  TellGatewayWords(3069, failure.Answer);
}

bool TellPanelReaddressFailure(const std::exception& failure) {
  if (const auto* gone = dynamic_cast<const EQaldoObjectGone*>(&failure)) {
    TellObjectGone(*gone);
    return true;
  }
  if (const auto* aside = dynamic_cast<const EUnitNotMovedAside*>(&failure)) {
    TellNotMovedAside(*aside);
    return true;
  }
  if (const auto* readdress = dynamic_cast<const EBusReaddressFailed*>(&failure)) {
    TellGatewayWords(3059, readdress->Answer);
    return true;
  }
  return TellGatewayAnswer(3059, failure);
}

TUnitActionScope::TUnitActionScope() : Own(!Running) {
  Running = true;
  if (Own || RefusalTold) return;
  // Shown inside the wait of the action under way, the box would hold that action until it is
  // closed: it comes once that action has ended.
  RefusalTold = true;
  AfterWork(QCoreApplication::instance(), [] {
    RefusalTold = false;
    ShowPlainMessage(UnitActionUnderWayText);
  });
}

void RefreshUnitRows(TBrowserContext* browser) {
  if (!browser || !browser->ListView) return;
  for (int i = 0; i < browser->ListView->topLevelItemCount(); ++i)
    if (TNodeManager* manager = NodeManagerOf(browser->ListView->topLevelItem(i)))
      manager->UpdateListItem();
}

void TBusReaddresses::Run(TZarnUnit* unit, int32_t address) {
  unit->SetNewAddress(address);
  Load(unit, "ReAddress");
}

void TBusReaddresses::Check(TZarnUnit* unit) { Load(unit, "BusUnitCheck"); }

void TBusReaddresses::Load(TZarnUnit* unit, const char* verb) {
  if (Silent) {
    // The road's last readdress went unanswered: it may have moved its unit, so nothing more is
    // sent on this road, and nothing is read back from the silent gateway.
    const std::string words = EReaddressNotSent().what();
    if (Answer.empty()) {
      Answer = words;
      Unread = true;
    }
    if (FailureWords.empty()) FailureWords = words;
    throw EBusReaddressFailed(words);
  }
  if (!Bus) Bus = std::make_shared<TBusUnitsRead>();
  try {
    const TBusUnitsRead::TInUse read(*Bus);
    unit->LoadWith({verb});
  } catch (const std::exception& e) {
    Silent = LeftUnanswered(e);
    const std::string words = GatewayAnswerWords(e);
    if (Answer.empty())
      Answer = words;
    else if (Silent)
      Answer += " " + words;
    if (FailureWords.empty()) FailureWords = words;
    throw;
  }
}

bool TBusReaddresses::Resume(TZarnNetwork* network, TBrowserContext* browser,
                             const std::function<void()>& shown) {
  if (!Silent) return true;
  if (!ReadFoundUnitsBack(network, browser, shown)) return false;
  // What the earlier silence left unknown is read: the road starts as a new one.
  *this = TBusReaddresses();
  return true;
}

void TBusReaddresses::ReadBackIfAnswered(TZarnNetwork* network, TBrowserContext* browser,
                                         const std::function<void()>& shown) {
  if (Answer.empty() || Unread) return;
  if (Silent) {
    Unread = true;
    Answer += " " + std::string(FoundUnitsNotReadBack);
    return;
  }
  ReadFoundUnitsBack(network, browser, shown);
}

std::string TBusReaddresses::WordsFor(const std::exception& failure) const {
  return Answer.empty() ? GatewayAnswerWords(failure) : Answer;
}

std::string TBusReaddresses::TakeFailureWords() {
  std::string words;
  words.swap(FailureWords);
  return words;
}

bool ReadFoundUnitsBack(TZarnNetwork* network, TBrowserContext* browser,
                        const std::function<void()>& shown) {
  // The read-back makes the found units anew: every road that comes here was refused while a
  // dialog edits one of them, and one that forgot stops before it sends anything.
  ExpectFoundUnitsFree(network);
  TZarnUnitManager* found = network->PhysicalUnits;
  const int held = found->GetCount();
  TOwned<TZarnNetworkQaldoAgent> agent(New<TZarnNetworkQaldoAgent>());
  agent->Target = network;
  zarn_agent::TRefusals refusals;
  try {
    refusals.Take([&] { LoadPhysicalUnitsFromTree(agent.get()); });
  } catch (const std::exception& e) {
    // Read in part, the tree is not read: the found units stay as they were. A lost
    // connection passes on.
    while (found->GetCount() > held) found->Delete(found->GetCount() - 1);
    if (GatewayAnswerWords(e).empty()) throw;
    return false;
  }
  for (int i = held - 1; i >= 0; --i) found->Delete(i);
  if (shown) shown();
  RefreshUnitRows(browser);
  TellRefusals([&refusals] { refusals.RaiseAny(); });
  return true;
}

bool MoveFoundUnitsAside(TZarnNetwork* network, int32_t address, bool reportFull,
                         TBusReaddresses& readdresses) {
  std::vector<TZarnUnit*> standing;
  for (int i = 0; i < network->PhysicalUnits->GetCount(); ++i)
    if (TZarnUnit* unit = network->PhysicalUnits->UnitAt(i);
        unit && unit->GetUnitAddress() == address)
      standing.push_back(unit);
  if (network->PhysicalUnits->FirstFreeAddress() < 0) {
    if (reportFull) ShowNumberedMessage(2271, {"Unit"});
    return false;
  }
  // Each unit takes the address that is free when its turn comes, so two units that shared
  // the address do not meet again at the next one. One that stays where it was keeps the
  // address taken, whichever of them it is.
  bool allMoved = !standing.empty();
  for (TZarnUnit* unit : standing) {
    const int32_t free = network->PhysicalUnits->FirstFreeAddress();
    if (free < 0) {
      if (reportFull) ShowNumberedMessage(2271, {"Unit"});
      return false;
    }
    try {
      readdresses.Run(unit, free);
    } catch (const std::exception& e) {
      // A lost connection ends a run over several units: no other can be reached.
      if (EachObjectRunUnderWay() && EndsTheRun(e)) throw;
      allMoved = false;
    }
  }
  return allMoved;
}

bool TPhysicalUnitsCommands::MoveUnitAside(int32_t address, TBusReaddresses& readdresses) {
  return MoveFoundUnitsAside(Network, address, true, readdresses);
}

TZarnUnit* SerialTwin(TZarnNetwork* network, TZarnUnit* unit) {
  return network->Units->FindBySerial(FormatUnitSerialNumber(unit));
}

bool IsSerialReaddressCandidate(TZarnNetwork* network, TZarnUnit* unit) {
  return !Trim(unit->GetSerialNumber()).empty() && MatchUnitInList(network->Units, unit) == 2;
}

void TPhysicalUnitsCommands::ReaddressUnit(TZarnUnit* unit, int32_t newAddress) {
  if (RefusedAsEdited(SerialTwin(Network, unit), unit)) return;
  TWaitCursor wait;
  TBusReaddresses readdresses;
  // Refused, a readdress met a bus the panel did not know: the panel shows what the gateway
  // holds before the failure is told.
  const auto readBack = [&] {
    readdresses.ReadBackIfAnswered(Network, Browser, OnRefreshUnitList);
  };
  if (TZarnUnit* occupant = Network->PhysicalUnits->FindByAddress(newAddress);
      occupant && occupant != unit) {
    const std::string text = std::to_string(newAddress);
    if (ShowNumberedMessage(3055, {text, occupant->GetUnitType(), occupant->GetUnitType(), text}) !=
        1)
      throw EUnitNotMovedAside();
    if (!MoveUnitAside(newAddress, readdresses)) {
      readBack();
      throw EUnitNotMovedAside(readdresses.Answer);
    }
  }
  try {
    readdresses.Run(unit, newAddress);
  } catch (const std::exception&) {
    readBack();
    if (!readdresses.Answer.empty()) throw EBusReaddressFailed(readdresses.Answer);
    throw;
  }
  RefreshUnitList();
  RefreshBrowserRows();
}

void TPhysicalUnitsCommands::SetAddress() {
  TZarnUnit* unit = SelectedUnit();
  const TUnitActionScope action;
  // A refused readdress reads the found units back, which makes them anew.
  if (!Network || !unit || !action.Taken() || IsNetworkUnitEdited()) return;
  TZarnUnit* databaseUnit = DatabaseTwin(unit);
  if (RefusedAsEdited(databaseUnit, unit)) return;
  // The list is in address order and follows a unit's new address at once: the position of
  // the selected row is kept, not the unit.
  const int position = SelectedRowIndex ? SelectedRowIndex() : -1;
  try {
    TfrmGetNewAddress form;
    form.Mode = 1;
    form.CoupledUnitExists = databaseUnit != nullptr;
    form.Network = Network;
    if (ExecModal(form) != QDialog::Accepted) return;
    const std::string chosen = form.ChosenAddress();
    ReaddressUnit(unit, StrToInt(chosen));
    if (databaseUnit && form.ReaddressCoupledUnit()) {
      // Taken with its project save failing after it, the new address stands.
      SaveTellingWhatStood([&] { databaseUnit->ReaddressInDatabase(StrToInt(chosen)); });
      databaseUnit->Changed();
    }
    RefreshUnitList();
    if (position >= 0 && OnSelectRowIndex) OnSelectRowIndex(position);
  } catch (const std::exception& e) {
    if (!TellPanelReaddressFailure(e)) throw;
  }
}

void TPhysicalUnitsCommands::SetAddressToDatabase() {
  TZarnUnit* unit = SelectedUnit();
  const TUnitActionScope action;
  if (!Network || !unit || !action.Taken() || IsNetworkUnitEdited()) return;
  if (Network->Units->ContainsSameUnit(unit)) {
    ShowNumberedMessage(3057);
    return;
  }
  TZarnUnit* twin = SerialTwin(Network, unit);
  if (RefusedAsEdited(twin, unit)) return;
  if (twin) {
    std::optional<THeldAddress> held;
    if (ReaddressReported([&] { ReaddressToHeldAddress(unit, twin, held); }) &&
        unit->IsSameUnitType(twin))
      ChooseProgrammingTransfer(unit, twin);
    return;
  }
  if (!ReaddressReported([&] { SelectCompatibleUnit(unit); })) return;
  RefreshUnitList();
  RefreshBrowserRows();
}

void TPhysicalUnitsCommands::SelectCompatibleUnit(TZarnUnit* unit) {
  TfrmCompatibleUnits form;
  for (int i = 0; i < Network->Units->GetCount(); ++i) {
    TZarnUnit* candidate = Network->Units->UnitAt(i);
    if (candidate && candidate->IsSameUnitType(unit) && !candidate->IsPhysicalUnitPresent())
      form.AddUnit(candidate);
  }
  if (form.RowCount() == 0) {
    ShowNumberedMessage(3074);
    return;
  }
  if (ExecModal(form) != QDialog::Accepted || !form.SelectedUnit()) return;
  TZarnUnit* chosen = form.SelectedUnit();
  std::optional<THeldAddress> held;
  ReaddressToHeldAddress(unit, chosen, held);
  if (unit->IsSameUnitType(chosen)) ChooseProgrammingTransfer(unit, chosen);
}

void TPhysicalUnitsCommands::ReaddressToHeldAddress(TZarnUnit* unit, TZarnUnit* databaseUnit,
                                                    std::optional<THeldAddress>& held) {
  // The list was filled from the model: another program may have moved the database unit
  // since. The bus unit goes where the gateway holds it, and the transfer offered after it
  // acts on the same read.
  held.emplace(databaseUnit);
  ReaddressUnit(unit, databaseUnit->GetUnitAddress());
}

void TPhysicalUnitsCommands::ChooseProgrammingTransfer(TZarnUnit* unit, TZarnUnit* databaseUnit) {
  TfrmChooseProgrammingTransfer form;
  if (ExecModal(form) != QDialog::Accepted) return;
  TWaitCursor wait;
  try {
    if (form.rdbNetwork->isChecked())
      TransferDatabaseToNetwork(databaseUnit, unit);
    else if (form.rdbDatabase->isChecked())
      TransferNetworkToDatabase(databaseUnit);
  } catch (const std::exception&) {
    ShowNumberedMessage(3063);
  }
}

void TPhysicalUnitsCommands::TransferDatabaseToNetwork(TZarnUnit* unit, TZarnUnit* busUnit) {
  TWaitCursor wait;
  const std::string unitText = UnitText(unit, " at ");
  bool whole = true;
  bool moved = false;
  // The panel's matches follow the database unit where another program moved it.
  TScopeEnd shown([&] {
    if (!moved) return;
    RefreshUnitList();
    RefreshBrowserRows();
  });
  try {
    // The bus unit the installer matched takes the programming only where the gateway still
    // holds the database unit at its address; the transfer acts on the address read here.
    const THeldAddress held(unit);
    moved = held.Moved();
    if (busUnit && held.BusUnit() != busUnit) {
      ShowNumberedMessage(NoBusMatchMessage);
      return;
    }
    // A value of the database copy the model cannot hold stops the transfer before any write.
    if (!TellRefusals([&] {
          whole =
              SaveTellingWhatStood([&] { unit->TransferDatabaseToNetwork(); }, TSaveAsks::Transfer);
        }))
      return;
  } catch (const EQaldoNoUnitSpecAvailable&) {
    ShowNumberedMessage(3064, {unitText, SoftwareUpdateRequired});
    return;
  } catch (const EQaldoRunHaltFlagFailed&) {
    ShowNumberedMessage(20046);
    return;
  } catch (const EUnitProgrammingNotAllowed&) {
    ShowNumberedMessage(20050);
    return;
  } catch (const EQaldoObjectGone& gone) {
    TellObjectGone(gone);
    return;
  } catch (const std::exception& e) {
    if (!dynamic_cast<const EUnitAddressNotConfirmed*>(&e) ||
        !TellGatewayAnswer(3064, e, {unitText, ""}))
      ShowNumberedMessage(3064, {unitText, ""});
    return;
  }
  if (whole) ShowNumberedMessage(3071);
}

void TPhysicalUnitsCommands::TransferNetworkToDatabase(TZarnUnit* unit) {
  TWaitCursor wait;
  const std::string unitText = UnitText(unit, " at unit address ");
  bool whole = true;
  try {
    if (!TellRefusals([&] {
          whole = SaveTellingWhatStood([&] { TransferInSaveBatch(Network, unit); },
                                       TSaveAsks::Transfer);
        }))
      return;
  } catch (const std::exception&) {
    ReportNetworkToDatabaseFailure(unitText, false);
    return;
  }
  if (whole) ShowNumberedMessage(3072);
}

// --- serial numbers

void TPhysicalUnitsCommands::MatchSerials() {
  const TUnitActionScope action;
  if (!Network || !action.Taken()) return;
  bool any = false;
  for (int i = 0; i < Network->PhysicalUnits->GetCount() && !any; ++i)
    any = IsSerialReaddressCandidate(Network, Network->PhysicalUnits->UnitAt(i));
  if (!any) {
    ShowNumberedMessage(4031);
    return;
  }
  if (IsNetworkUnitEdited()) return;
  bool cutShort = false;
  TBusReaddresses readdresses;
  {
    TfrmSerialReaddress form;
    form.SetNetwork(Network);
    form.Browser = Browser;
    form.OnFoundUnitsShown = OnRefreshUnitList;
    ExecModal(form);
    cutShort = form.CutShort;
    readdresses = form.Readdresses;
  }
  if (cutShort) return;
  readdresses.ReadBackIfAnswered(Network, Browser, OnRefreshUnitList);
  RefreshUnitList();
  // The rows told the silence of the last readdress; that the units were not read back after
  // it is told here, and the node is not shown again, as that reads from the silent gateway too.
  if (readdresses.NotReadBack()) {
    TellGatewayWords(3059, readdresses.Answer);
    return;
  }
  RefreshUnitsNode();
}

// --- programming transfers, networks, snapshot

void TPhysicalUnitsCommands::UnitToDatabase() {
  TZarnUnit* unit = SelectedUnit();
  if (!Network || !unit) return;
  if (!Network->Units->ContainsSameUnit(unit)) {
    ShowNumberedMessage(7132);
    return;
  }
  TZarnUnit* databaseUnit = Network->Units->FindByAddress(unit->GetAddress());
  if ((databaseUnit && databaseUnit->HasDatabaseSession()) || unit->HasNetworkSession()) {
    ShowNumberedMessage(3083);
    return;
  }
  try {
    TWaitCursor wait;
    BrowserDisableHost(Browser);
    WithCleanup(
        [&] {
          WithTransferProgress(unit, [&] {
            // A value of the unit the model cannot hold stops the transfer before any write.
            bool whole = true;
            if (TellRefusals([&] {
                  whole = SaveTellingWhatStood([&] { TransferInSaveBatch(Network, unit); },
                                               TSaveAsks::Transfer);
                }) &&
                whole)
              ShowNumberedMessage(3077);
          });
        },
        [&] { BrowserEnableHost(Browser); });
  } catch (const EQaldoNoUnitSpecAvailable&) {
    ShowNumberedMessage(2064);
  } catch (const EQaldoRunHaltFlagFailed&) {
    ShowNumberedMessage(20046);
  } catch (const EQaldoSessionAlreadyOpen&) {
    ShowNumberedMessage(3083);
  } catch (const std::exception&) {
    ShowNumberedMessage(3063);
  }
}

void TPhysicalUnitsCommands::AllUnitsToDatabase() {
  if (!Network || IsNetworkUnitEdited()) return;
  TOwned<TnmUnits> node(New<TnmUnits>());
  node->Object = Network;
  node->Browser = Browser;
  LastTransferDone = node->TransferNetworkToDatabase();
  if (LastTransferDone) RefreshUnitsNode();
}

void TPhysicalUnitsCommands::MakeNetwork() {
  TZarnUnit* bridge = SelectedUnit();
  if (!Network || !bridge || !bridge->CanMakeNetwork()) return;
  TProject* project = Network->GetProject();
  if (!project) return;
  TZarnNetworkManager* networks = project->Networks;
  const std::string addressText = bridge->GetAddressText();
  for (int i = 0; i < networks->GetCount(); ++i) {
    TZarnNetwork* network = networks->NetworkAt(i);
    TNetworkInterface* face = network->GetInterface();
    if (face && face->InterfaceAddress->GetAsString() == addressText) {
      ShowNumberedMessage(32921, {network->GetTagName()});
      return;
    }
  }
  for (int i = 0; i < networks->GetCount(); ++i)
    if (networks->NetworkAt(i)->GetNetworkNumber() == bridge->GetUnitAddress()) {
      ShowNumberedMessage(32922);
      return;
    }
  if (bridge->GetUnitAddress() == 255) {
    ShowNumberedMessage(32923);
    return;
  }
  const int32_t number = bridge->GetUnitAddress();
  TZarnNetwork* made = networks->CreateNetwork(0);
  made->SetNetworkNumber(number);
  made->TagName->SetAsString(std::string(NewNetworkTagPrefix) + " " +
                             std::to_string(made->GetNetworkNumber()));
  TNetworkInterface* face = made->GetInterface();
  face->SetInterfaceType(nitBridge);
  face->InterfaceAddress->SetAsString(addressText);
  // Once the network stood on the gateway, what fails after it follows it.
  TSaveRoad road(true, project);
  bool whole = true;
  // A value of the bridge refused by name stops neither the network nor its opening.
  zarn_agent::TRefusals refusals;
  try {
    whole = SaveTellingWhatStood([&] {
      road.Save([&] { SaveNewOrTakeOut(made, {"CreateNetwork"}); });
      road.Run([&] {
        made->LoadWith({"NETLOADDB"});
        made->SaveWith({"NetworkNoSync"});
        if (!bridge->IsDatabaseUnitPresent()) {
          bool transferred = false;
          AddUnitToDatabase(bridge, true, transferred, bridge->GetUnitName(), refusals);
        }
      });
    });
  } catch (...) {
    // A network the gateway never took has left the model again; one that its database holds
    // stays, and the browser shows it, unopened; so does another program's that the gateway
    // holds at the number it refused.
    if (!made) made = networks->FindByNumber(number);
    if (made) AddMadeNetworkNode(made);
    throw;
  }
  TellRefusals([&refusals] { refusals.RaiseAny(); });
  if (!whole) {
    AddMadeNetworkNode(made);
    return;
  }
  if (TnmNetwork* manager = AddMadeNetworkNode(made)) {
    plat::ProcessMessages();
    manager->OpenNetwork();
  }
}

TnmNetwork* TPhysicalUnitsCommands::AddMadeNetworkNode(TZarnNetwork* made) {
  if (!Browser || !Browser->TreeView) return nullptr;
  // Networks are the tree's top level, whatever node the tree highlights (a node clicked while
  // a gateway call waited, one the panel does not belong to). The network may have its node
  // already: the one the browser gave it when it took it in.
  TTreeNode* node = BrowserChildNodeOf(Browser, nullptr, made);
  auto* manager = node ? dynamic_cast<TnmNetwork*>(NodeManagerOf(node)) : New<TnmNetwork>();
  if (!node) node = BrowserAddTreeNode(Browser, nullptr, made, manager, nullptr, false);
  if (!node || !manager) return nullptr;
  Browser->TreeView->setCurrentItem(node);
  node->setExpanded(true);
  return manager;
}

bool TPhysicalUnitsCommands::CopyProject(const std::string& name) {
  TProject* project = Network ? Network->GetProject() : nullptr;
  if (!project) return false;
  try {
    project->SaveWith({"ProjectCopy", name});
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

void TPhysicalUnitsCommands::Snapshot() {
  if (!Network || !NetworkOnlyMode() || IsNetworkUnitEdited()) return;
  TProject* project = Network->GetProject();
  if (project && Browser && Browser->TreeView && Browser->TreeView->currentItem())
    project->LoadWith({"SetActive"});
  // Every database unit the gateway lets go is deleted. One it keeps leaves the database no
  // empty ground for the units found: none is copied over it, and the installer is told once,
  // at the end, which units stayed. The project is saved once the last delete was tried; the
  // run ends before the copy, whose own form tells what it meets. A unit another program had
  // deleted already is as good as deleted here: it is told, and the copy follows.
  {
    TSaveRoad road(true, project);
    TEachObject each;
    const bool whole = RunOverEachObject(project, road, each, "deleted from the database", [&] {
      for (int i = Network->Units->GetCount() - 1; i >= 0; --i) {
        TZarnUnit* unit = Network->Units->UnitAt(i);
        if (!each.Do(UnitInWords(unit), [&] {
              unit->Delete();
              return true;
            }))
          continue;
        road.SaveStood();
        unit->Free();
        Network->Changed();
      }
      if (project && each.AnyDone() && !each.Lost()) project->SaveWith({"ProjectSave"});
    });
    if (!whole && !each.Stands()) return;
  }
  LastTransferDone = false;
  AllUnitsToDatabase();
  if (!LastTransferDone || Network->PhysicalUnits->GetCount() == 0) return;
  TZarnUnit* last = Network->PhysicalUnits->UnitAt(Network->PhysicalUnits->GetCount() - 1);
  TfrmConfirmProject form;
  form.SetNetwork(Network);
  form.ProposedName = last->GetProjectName();
  if (ExecModal(form) == QDialog::Accepted && CopyProject(form.ChosenName))
    ShowNumberedMessage(24001);
}

void InitialisePhysicalUnitsCommandMessages() {
  RegisterDialogMessageTable({
      {3052, dtInformation, "Unit(s) successfully added to the Database", {}, {}},
      {3055,
       dtConfirmation,
       "The Destination Address of %1 is occupied by a %2 on the Network\r Change address of %3 "
       "currently at "
       "Address %4",
       {"Yes", "No"},
       {}},
      {3056,
       dtWarning,
       "Unit at Address %1 of type %2 already exists in Database, Unit not added",
       {},
       {}},
      {3057, dtInformation, "Readdress not required, Database and unit already match", {}, {}},
      {3060,
       dtError,
       "Unit at Address %1 of type %2 exists at this address in the Database\rDestination Address "
       "in Database "
       "must be available. Unit not added",
       {},
       {"You could delete the unit in the database", "You could readdress the unit in the database",
        "You could readdress the unit on the Network"}},
      {3063, dtError, "Transfer of programming information failed", {}, {}},
      {3064, dtError, "Transfer of programming information failed for unit type %1. %2", {}, {}},
      {3069,
       dtError,
       "Original Unit cannot be readdressed unless the unit at the destination address is moved "
       "aside",
       {},
       {}},
      {3071, dtInformation, "Programming information transferred from Database to Network", {}, {}},
      {3072, dtInformation, "Programming information transferred from Network to Database", {}, {}},
      {3073,
       dtConfirmation,
       "Transfer programming from Network to Database for selected Units?",
       {"Yes", "No"},
       {}},
      {3074, dtError, "No compatible units exist", {}, {}},
      {3077, dtInformation, "Unit Programming has been transferred to the Database", {}, {}},
      {3083, dtError, "Cannot transfer Unit to Database as it currently being edited", {}, {}},
      {3084, dtError, "Cannot readress Unit as it currently being edited", {}, {}},
      {4031, dtInformation, "All units that can be matched are already matched", {}, {}},
      {4032,
       dtError,
       "Unable to transfer programming from Unit %1, unit may be faulty or Network Communications "
       "may be "
       "unreliable",
       {},
       {}},
      {7132, dtError, "No matching database unit exists, cannot transfer", {}, {}},
      {9088,
       dtError,
       "Unit with that Serial Number already exists in Database but with a different address, Unit "
       "not added",
       {},
       {}},
      {32921,
       dtError,
       "The selected unit already forms an entry point for a Network named %1",
       {},
       {}},
      {32922,
       dtError,
       "The address of the selected bridge is already in use as a Network Number",
       {},
       {"Readdress the bridge"}},
      {32923,
       dtError,
       "Can't make network with bridge Unit at address 255",
       {},
       {"Readdress the bridge"}},
      {42923, dtError, "This unit failed to scan and therefore cannot be transferred", {}, {}},
      {42924, dtError, "Cannot add unit to database", {}, {}},
  });
}

void FinalisePhysicalUnitsCommandMessages() {}
