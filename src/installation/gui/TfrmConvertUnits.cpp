#include "installation/gui/TfrmConvertUnits.h"

#include <QAction>
#include <QPushButton>
#include <QTreeWidget>
#include <exception>

#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/gui/CurrentApplicationManager.h"
#include "installation/gui/Kel_FormParts.h"
#include "installation/gui/TNodeManager.h"
#include "installation/gui/TZarnUnitConvertion.h"
#include "installation/gui/TfrmUnitsTransfer.h"
#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_ScopeEnd.h"
#include "qaldo/QaldoExceptions.h"
#include "shell/Kel_DialogMessages.h"
#include "keshgui/ReportingApplication.h"

namespace {

const char* const ConvertReadyStatus = "Ready to Convert Units";
const char* const ConvertNowStatus = "Convert Units Now..";
const char* const ConvertCompletedStatus = "Unit Conversion completed";
const char* const ConvertFailedStatus = "Unit Conversion failed";
const char* const NoMatchAtAddress =
    "The selected Unit does not have matching Unit at this address on the Network";

TZarnUnit* PhysicalTwin(TZarnUnit* unit) {
  TZarnNetwork* network = unit ? unit->GetNetwork() : nullptr;
  return network ? network->PhysicalUnits->FindByAddress(unit->GetAddress()) : nullptr;
}

bool Compatible(TZarnUnit* unit, TZarnUnit* physical) {
  return unit->IsSameUnitType(physical) || unit->IsSameModelAs(physical);
}

}  // namespace

TfrmConvertUnits::TfrmConvertUnits(QWidget* parent)
    : TfrmUnitsRun("frmConvertUnits", "Convert Units", 660, 440, "Convert Units",
                   {{"Convert Unit", 64},
                    {"Address", 45},
                    {"Serial No.", 90},
                    {"Type in Database", 95},
                    {"Type on Network", 95},
                    {"Convert Unit Action", 237}},
                   ConvertCompletedStatus, parent) {
  lblText->setText(
      "This action allows you to convert Units in Database from one type to another to match "
      "Network Unit. "
      "Only Units that are internally identical can be converted. For example a DIM4 can be "
      "converted to "
      "a DIM4A of the same build, but a DIM4 cannot be converted to a REL8.");
  btnConvertUnits = MakeButton("btnConvertUnits", "&Convert Units", this,
                               {btnClose->x() - 112, btnClose->y(), 104, 27});
  actConvertUnits =
      MakeAction("actConvertUnits", btnConvertUnits, [this] { actConvertUnitsExecute(); });
  FormCreated();
}

void TfrmConvertUnits::showEvent(QShowEvent* event) {
  RunReporting([&] {
    FillList();
    TfrmUnitsRun::showEvent(event);
  });
}

void TfrmConvertUnits::SetupHelpButton(bool withHelp) {
  if (!withHelp) btnConvertUnits->move(btnClose->x(), btnConvertUnits->y());
  TfrmUnitsRun::SetupHelpButton(withHelp);
}

void TfrmConvertUnits::FillList() {
  ClearRows();
  if (!Network) return;
  for (int i = 0; i < Network->Units->GetCount(); ++i) {
    TZarnUnit* unit = Network->Units->UnitAt(i);
    TZarnUnit* physical = PhysicalTwin(unit);
    if (!physical || !CatalogKnowsUnit(unit) || !CatalogKnowsUnit(physical)) continue;
    if (unit->GetUnitType() == physical->GetUnitType() || !Compatible(unit, physical)) continue;
    AddRow(unit,
           {unit->GetAddressDecimal(), FormatUnitSerialNumber(unit), unit->GetUnitType(),
            physical->GetUnitType()},
           ConvertReadyStatus, true);
  }
  UpdateActions();
}

bool TfrmConvertUnits::AcceptCheck(QTreeWidgetItem* row) {
  if (RowStatus(row) == ConvertCompletedStatus) return false;
  TZarnUnit* unit = RowUnit(row);
  TZarnUnit* physical = PhysicalTwin(unit);
  if (!CatalogKnowsUnit(unit)) {
    ShowNumberedMessage(12602);
  } else if (!physical) {
    ShowNumberedMessage(12600);
  } else if (!Compatible(unit, physical)) {
    ShowNumberedMessage(12601);
  } else {
    return true;
  }
  return false;
}

bool TfrmConvertUnits::CheckAllTakes(QTreeWidgetItem* row) {
  TZarnUnit* physical = PhysicalTwin(RowUnit(row));
  return physical && Compatible(RowUnit(row), physical) && RowStatus(row) != ConvertCompletedStatus;
}

void TfrmConvertUnits::UpdateRunAction() {
  if (actConvertUnits) actConvertUnits->setEnabled(!Running && AnyChecked());
}

void TfrmConvertUnits::actConvertUnitsExecute() {
  AnyConverted = false;
  {
    TRun run(this);
    RunOverRows("converted", [&] {
      for (int i = 0; i < RowCount(); ++i) {
        QTreeWidgetItem* row = Row(i);
        if (!IsChecked(row)) continue;
        DoRow(UnitInWords(RowUnit(row)), [&] {
          SetRowStatus(row, ConvertNowStatus);
          AnyConverted = true;
          // Unchecked whatever became of it: a second run takes only the rows checked again.
          TScopeEnd unchecked([&] { SetChecked(row, false); });
          return ConvertRow(row);
        });
      }
    });
  }
  TellRefused();
  // A run a lost connection cut short was told at its end: it is not complete.
  if (!CutShort) ShowNumberedMessage(AnyFailed ? 12603 : AnyConverted ? 12604 : 12605);
}

bool TfrmConvertUnits::ConvertRow(QTreeWidgetItem* row) {
  TZarnUnit* unit = RowUnit(row);
  TZarnUnitConvertion* convertion = ZarnUnitConvertion();
  try {
    if (unit->HasDatabaseSession()) throw ECannotAddGUIOpen();
    // The row was filled from the model: the unit converts to the bus unit at the address the
    // gateway holds it at, which another program may have moved.
    const THeldAddress held(unit);
    TZarnUnit* physical = PhysicalTwin(unit);
    if (!physical || !Compatible(unit, physical)) {
      AnyFailed = true;
      SetRowStatus(row, RedStatus(ConvertFailedStatus) + ": " + RedStatus(NoMatchAtAddress));
      return false;
    }
    KEL_ASSERT(convertion, "The unit conversion has not been made");
    convertion->Source = unit;
    convertion->ConvertUnit(physical->GetUnitType(), physical->GetFirmwareVersion());
  } catch (const EQaldoNoUnitSpecAvailable&) {
    AnyFailed = true;
    SetRowStatus(row, RedStatus(ConvertFailedStatus) + ": " + RedStatus("Unit Unsupported"));
    throw;
  } catch (const ECannotAddGUIOpen&) {
    AnyFailed = true;
    SetRowStatus(row, RedStatus("Cannot convert units: Unit is being edited"));
    throw;
  } catch (const EUnitAddressNotConfirmed& e) {
    AnyFailed = true;
    SetRowStatus(row, RedStatus(ConvertFailedStatus) + ": " + EscapedStatusText(e.what()));
    throw;
  } catch (const std::exception&) {
    AnyFailed = true;
    SetRowStatus(row, RedStatus(ConvertFailedStatus));
    throw;
  }
  if (convertion->Result && convertion->SourceDeleted) {
    SetRowUnit(row, convertion->Result);
    unit->Free();
  }
  if (convertion->Failed && convertion->SourceDeleted) {
    // The new unit stands in the old one's place, saved: what failed after it is told at the
    // run's end as following its save.
    AnyFailed = true;
    SetRowStatus(row, ConvertCompletedStatus);
  } else if (convertion->Failed) {
    AnyFailed = true;
    Refused.Take([convertion] { convertion->Refused.RaiseAny(); });
    SetRowStatus(row, RedStatus(ConvertFailedStatus) + EscapedStatusText(convertion->ErrorText));
  } else {
    if (convertion->Result) SetRowStatus(row, ConvertCompletedStatus);
    // Converted, over a source another program had deleted already: the run's end names it.
    if (convertion->SourceGone) std::rethrow_exception(convertion->SourceGone);
    return convertion->Result != nullptr;
  }
  if (convertion->Failure) std::rethrow_exception(convertion->Failure);
  return convertion->SourceDeleted;
}

void InitialiseConvertUnitsMessages() {
  RegisterDialogMessageTable({
      {12600, dtError, NoMatchAtAddress, {}, {}},
      {12601, dtError, "Unit Types are not compatible", {}, {}},
      {12602,
       dtError,
       "Cannot convert units, unit is not supported, software update required",
       {},
       {}},
      {12603,
       dtError,
       "Complete, errors occurred please review messages next to each Unit for further information",
       {},
       {}},
      {12604, dtInformation, "Unit Conversion completed", {}, {}},
      {12605, dtInformation, "No units selected for Unit Conversion", {}, {}},
  });
}

void FinaliseConvertUnitsMessages() {}
