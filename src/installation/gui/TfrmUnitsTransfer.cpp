#include "installation/gui/TfrmUnitsTransfer.h"

#include <QAction>
#include <QPushButton>
#include <QTreeWidget>
#include <exception>
#include <string>
#include <vector>

#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/entity/TZarnUnitQaldoAgent.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "installation/gui/CurrentApplicationManager.h"
#include "installation/gui/Kel_FormParts.h"
#include "installation/gui/TNodeManager.h"
#include "installation/gui/TGatewayWatch.h"
#include "installation/gui/Kel_PictureHelpers.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "shell/Kel_DialogMessages.h"
#include "shell/Kel_Screen.h"
#include "keshgui/ReportingApplication.h"

namespace {

const char* const TransferReadyStatus = "Ready to Transfer";
const char* const TransferNowStatus = "Transferring Now..";
const char* const TransferCompletedStatus = "Transfer completed";
const char* const TransferFailedStatus = "Transfer failed";
const char* const UnsupportedStatus = "Unit Unsupported";
const char* const NoTransferMatchStatus = "No matching unit, cannot transfer";
// The list column of the units' addresses.
constexpr int TransferAddressColumn = 3;

// The gateway holds the row's database unit where no unit of its type stands on the bus.
KEL_EXCEPTION(ENoBusUnitAtHeldAddress, Exception)

std::string TagOf(TZarnUnit* unit) {
  const std::string tag = unit->GetTagName();
  return tag.empty() ? unit->GetUnitName() : tag;
}

TQaldoCommunicator* CommunicatorOf(TZarnNetwork* network) {
  auto* workSpace = dynamic_cast<TQaldoWorkSpace*>(network->TCustomKeshObject::GetWorkSpace());
  return workSpace ? workSpace->Communicator : nullptr;
}

}  // namespace

TfrmUnitsTransfer::TfrmUnitsTransfer(QWidget* parent)
    : TfrmUnitsRun("frmUnitsTransfer", "Transfer Units", 634, 520, "Unit Programming Transfer",
                   {{"Transfer", 0},
                    {"Unit Type", 80},
                    {"Tag", 115},
                    {"Address", 45},
                    {"Serial No.", 90},
                    {"Transfer Action", 220}},
                   TransferCompletedStatus, parent) {
  btnTransfer =
      MakeButton("btnTransfer", "&Transfer", this, {btnClose->x() - 96, btnClose->y(), 88, 27});
  btnTransfer->setDefault(true);
  btnStop = MakeButton("btnStop", "&Stop", this, {btnClose->x() - 192, btnClose->y(), 88, 27});
  actTransfer = MakeAction("actTransfer", btnTransfer, [this] { actTransferExecute(); });
  actStop = MakeAction("actStop", btnStop, [this] { StopRequested = true; });
  UpdateActions();
  FormCreated();
}

void TfrmUnitsTransfer::showEvent(QShowEvent* event) {
  RunReporting([&] {
    lblText->setText(
        Direction == 0
            ? "This process will transfer the Unit Programming contained in the Database to "
              "the Units on the Network. Press the Transfer button to begin the Transfer"
            : "This process will transfer the Unit Programming contained in the Units on the "
              "Network to the Database. Press the Transfer button to begin the Transfer");
    FillList();
    TfrmUnitsRun::showEvent(event);
  });
}

void TfrmUnitsTransfer::SetupHelpButton(bool withHelp) {
  if (!withHelp) {
    btnStop->move(btnTransfer->pos());
    btnTransfer->move(btnClose->pos());
  }
  TfrmUnitsRun::SetupHelpButton(withHelp);
}

void TfrmUnitsTransfer::reject() {
  RunReporting([&] {
    if (Running)
      actStop->trigger();
    else
      TfrmUnitsRun::reject();
  });
}

void TfrmUnitsTransfer::FillList() {
  ClearRows();
  if (!Network) return;
  TZarnUnitManager* source = Direction == 1 ? Network->PhysicalUnits : Network->Units;
  TZarnUnitManager* other = Direction == 1 ? Network->Units : Network->PhysicalUnits;
  for (int i = 0; i < source->GetCount(); ++i) {
    TZarnUnit* unit = source->UnitAt(i);
    const std::vector<std::string> texts = {unit->GetUnitType(), TagOf(unit),
                                            std::to_string(unit->GetUnitAddress()),
                                            FormatUnitSerialNumber(unit)};
    if (!CatalogKnowsUnit(unit)) {
      AddRow(unit, texts, RedStatus(UnsupportedStatus), false);
    } else if (other->ContainsSameUnit(unit)) {
      AddRow(unit, texts, TransferReadyStatus, true);
    } else if (Direction == 1) {
      AddRow(unit, texts, ColourHtmlText("No matching unit, unit will be added", clBlue), true);
    } else {
      AddRow(unit, texts, RedStatus(NoTransferMatchStatus), false);
    }
  }
  UpdateActions();
}

bool TfrmUnitsTransfer::AcceptCheck(QTreeWidgetItem* row) {
  TZarnUnit* unit = RowUnit(row);
  if (!Network->PhysicalUnits->ContainsSameUnit(unit)) {
    ShowNumberedMessage(7098);
    return false;
  }
  if (!CatalogKnowsUnit(unit)) {
    ShowNumberedMessage(7097);
    return false;
  }
  return true;
}

bool TfrmUnitsTransfer::CheckAllTakes(QTreeWidgetItem* row) {
  return Network->PhysicalUnits->ContainsSameUnit(RowUnit(row));
}

void TfrmUnitsTransfer::UpdateRunAction() {
  if (actStop) actStop->setEnabled(Running);
  if (actTransfer) actTransfer->setEnabled(!Running);
}

bool TfrmUnitsTransfer::SupplyConfirmed() {
  if (Direction != 0 || Network->HasWirelessUnit()) return true;
  // A unit whose value could not be read says neither yes nor no: another unit's yes is
  // enough, but the installer is never asked about a supply no unit was read for.
  auto anyUnit = [this](bool (TZarnUnitQaldoAgent::*enabled)()) {
    zarn_agent::TRefusals unread;
    for (int i = 0; i < Network->Units->GetCount(); ++i) {
      TOwned<TZarnUnitQaldoAgent> agent(New<TZarnUnitQaldoAgent>());
      agent->Target = Network->Units->UnitAt(i);
      bool yes = false;
      unread.TakeOrSkip([&] { yes = ((*agent).*enabled)(); });
      if (yes) return true;
    }
    unread.RaiseUnread();
    return false;
  };
  // A supply that no read could tell of stops the transfer, as the installer's No does.
  bool confirmed = false;
  TellingGatewayFailure([&] {
    confirmed =
        (anyUnit(&TZarnUnitQaldoAgent::IsBurdenEnabled) || ShowNumberedMessage(5032) != 2) &&
        (anyUnit(&TZarnUnitQaldoAgent::IsClockGeneratorEnabled) || ShowNumberedMessage(5033) != 2);
  });
  return confirmed;
}

void TfrmUnitsTransfer::actTransferExecute() {
  if (!Network || !SupplyConfirmed()) return;
  StopRequested = false;
  AnyTransferred = false;
  {
    TRun run(this);
    RunOverRows(Direction == 1 ? "transferred to the database" : "transferred to the network", [&] {
      for (int i = 0; i < RowCount(); ++i) {
        if (StopRequested) {
          ShowNumberedMessage(5074);
          break;
        }
        QTreeWidgetItem* row = Row(i);
        if (!IsChecked(row)) continue;
        DoRow(UnitInWords(RowUnit(row)), [&] {
          AnyTransferred = true;
          SetRowStatus(row, TransferNowStatus);
          return TransferRow(row);
        });
        // "Stop" pressed while the unit went is taken before the next one starts, even where
        // the unit failed before it waited on the gateway.
        PumpFormMessages(this);
      }
    });
  }
  TellRefused();
  // A run a lost connection cut short was told at its end: it is not complete.
  if (!StopRequested && !CutShort)
    ShowNumberedMessage(AnyFailed ? 5071 : AnyTransferred ? 5072 : 5073);
}

namespace {

std::string TransferFailureStatus(const std::exception& failure) {
  if (dynamic_cast<const EQaldoNoUnitSpecAvailable*>(&failure))
    return RedStatus(TransferFailedStatus) + ": " + RedStatus(UnsupportedStatus);
  if (dynamic_cast<const ECannotAddAddressIsOccupied*>(&failure))
    return "Cannot transfer, destination address occupied";
  if (dynamic_cast<const EUnitProgrammingNotAllowed*>(&failure))
    return RedStatus("Unit cannot be programmed");
  if (dynamic_cast<const ECannotAddGUIOpen*>(&failure))
    return RedStatus("Cannot transfer: Unit is being edited");
  if (dynamic_cast<const ENoBusUnitAtHeldAddress*>(&failure))
    return RedStatus(NoTransferMatchStatus);
  if (dynamic_cast<const EUnitAddressNotConfirmed*>(&failure))
    return RedStatus(TransferFailedStatus) + ": " + EscapedStatusText(failure.what());
  return RedStatus(TransferFailedStatus);
}

}  // namespace

bool TfrmUnitsTransfer::TransferRow(QTreeWidgetItem* row) {
  try {
    // A value the model cannot hold stops its unit before any write, and no other unit.
    if (!Refused.Take([&] {
          if (Direction == 1)
            TransferToDatabase(RowUnit(row));
          else
            TransferToNetwork(RowUnit(row), row);
        })) {
      AnyFailed = true;
      SetRowStatus(row, RedStatus(TransferFailedStatus));
      return false;
    }
  } catch (const EQaldoUnitSavedThenFailed&) {
    // A unit that saved is transferred, whatever failed after its save: the run tells that at
    // its end.
    AnyFailed = true;
    SetRowStatus(row, TransferCompletedStatus);
    throw;
  } catch (const std::exception& e) {
    AnyFailed = true;
    SetRowStatus(row, TransferFailureStatus(e));
    throw;
  }
  SetRowStatus(row, TransferCompletedStatus);
  return true;
}

void TfrmUnitsTransfer::TransferToDatabase(TZarnUnit* unit) {
  TZarnUnitManager* database = Network->Units;
  const bool adding = !database->ContainsSameUnit(unit);
  if (adding && database->FindByAddress(unit->GetAddress())) throw ECannotAddAddressIsOccupied();
  TZarnUnit* databaseUnit = adding ? nullptr : database->FindByAddress(unit->GetAddress());
  if ((databaseUnit && databaseUnit->HasDatabaseSession()) || unit->HasNetworkSession())
    throw ECannotAddGUIOpen();
  if (adding) {
    // The unit's programming is read, and held to what the model can hold, before its
    // database copy is added: a value refused leaves no unit without programming behind.
    unit->LoadWith({"ProgrammingParameters", "ReadOnly", "CancellingChanges"});
    try {
      unit->CreateDatabaseUnit();
    } catch (const std::exception&) {
      // An add the gateway refused or cut leaves the model too, so that the row can be
      // transferred again; the add's own failure is the one to report.
      try {
        TakeBackAddedUnit(database->FindByAddress(unit->GetAddress()));
      } catch (...) {}
      throw;
    }
  }
  TQaldoCommunicator* communicator = CommunicatorOf(Network);
  auto reconnect = [communicator] {
    if (communicator) communicator->ConnectEventPort();
    plat::ProcessMessages();
    plat::Sleep(200);
  };
  // The event port is a flag with no connection behind it: lowered while the transfer runs,
  // as the unit's other programming lowers it, and raised again however the transfer ends.
  if (communicator) communicator->DisconnectEventPort();
  try {
    unit->TransferNetworkToDatabase();
  } catch (const std::exception& e) {
    // The transfer's own failure is the one to report.
    try {
      // A database unit added for programming it never saved is no copy of the unit: it
      // leaves the gateway (once found again, where the connection is gone) and the model.
      if (adding && !dynamic_cast<const EQaldoUnitSavedThenFailed*>(&e))
        TakeBackAddedUnit(database->FindByAddress(unit->GetAddress()));
    } catch (...) {}
    try {
      reconnect();
    } catch (...) {}
    throw;
  }
  reconnect();
}

void TfrmUnitsTransfer::TakeBackAddedUnit(TZarnUnit* added) {
  if (!added) return;
  TProject* project = Network->GetProject();
  // Its add wrote its identity whole before the transfer's save.
  THeldObject held = HeldObjectOf(added);
  NoteWritten(held, "UnitType", added->GetUnitType(), true);
  NoteWritten(held, "Address", added->GetAddressDecimal(), true);
  NoteWritten(held, "TagName", added->GetTagName(), true);
  // One the gateway never gave an object number was never added there: the model alone holds it.
  const bool gone =
      added->HasPlaceholderOid() ||
      TakeBackNowOrHold(added->GetCommunicator(), held,
                        project ? project->Address->GetAsString() : "",
                        "the unit \"" + added->GetTagName() + "\" at address " +
                            added->GetAddressDecimal() + " (gateway object !" +
                            added->GetOIDText() + "), added for a transfer that did not stand");
  added->Free();
  Network->Changed();
  if (project && !gone) project->SaveWith({"ProjectSave"});
}

void TfrmUnitsTransfer::TransferToNetwork(TZarnUnit* unit, QTreeWidgetItem* row) {
  if (unit->HasDatabaseSession()) throw ECannotAddGUIOpen();
  // The row was filled from the model: another program may have moved the unit since. The bus
  // unit is the one at the address the gateway holds, which the transfer acts on.
  const THeldAddress held(unit);
  if (held.Moved() && row) row->setText(TransferAddressColumn, QString::number(unit->GetAddress()));
  TZarnUnit* physical = held.BusUnit();
  if (!physical) throw ENoBusUnitAtHeldAddress();
  if (physical->HasNetworkSession()) throw ECannotAddGUIOpen();
  unit->TransferDatabaseToNetwork();
}

void InitialiseUnitsTransferMessages() {
  RegisterDialogMessageTable({
      {7098,
       dtError,
       "The selected unit does not match a unit on the Network, cannot transfer",
       {},
       {}},
      {5074, dtError, "Unit Transfer Aborted", {}, {}},
      {5071,
       dtError,
       "Complete, errors occurred please review messages next to each Unit for further information",
       {},
       {}},
      {5072, dtInformation, "Transfer completed", {}, {}},
      {5073, dtInformation, "No units selected for transfer", {}, {}},
      {7097, dtError, "Cannot transfer, unit is not supported, software update required", {}, {}},
      {5032,
       dtConfirmation,
       "No burden is enabled, this operation may render your network inoperable, OK to proceed "
       "with transfer?",
       {"Yes", "No"},
       {}},
      {5033,
       dtConfirmation,
       "No Clock is enabled, this operation may render your network inoperable, OK to proceed with "
       "transfer?",
       {"Yes", "No"},
       {}},
  });
}

void FinaliseUnitsTransferMessages() {}
