/*
 * Moves units found on the network to the address of their database twin, one checked row at a
 * time. Showing the form lists the candidates; a press of the button first settles what an earlier
 * press left unanswered, then clears each target address and sends the unit there. The rows hold
 * pointers to the found units, so a read-back that replaces those units must be followed by
 * FollowFoundUnits, using identities copied beforehand. Both bus steps go through the one
 * Readdresses object, which also keeps the failure words shown in the status column. Network has
 * to be set before the form is shown, or it stays without rows.
 */
#include "installation/gui/TfrmSerialReaddress.h"

#include <QAction>
#include <QPushButton>
#include <QTreeWidget>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "installation/entity/TZarnNetwork.h"
#include "installation/gui/TNodeManager.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/gui/Kel_FormParts.h"
#include "installation/gui/TPhysicalUnitsCommands.h"
#include "installation/gui/TfrmUnitsRun.h"
#include "shell/Kel_DialogMessages.h"
#include "keshgui/ReportingApplication.h"

namespace {

const char* const ReaddressReadyStatus = "Ready to Readdress";
const char* const ReaddressingStatus = "Readdressing";
const char* const ClearingStatus = "Clearing Target Address";
const char* const ReaddressedStatus = "Readdressed";
const char* const NoMatchStatus = "No match";
const char* const ReaddressFailedStatus = "Failed";
// Counts from 0 in the column list the constructor passes on: Readdress, Unit Type, Serial No.,
// Current Address.
constexpr int CurrentAddressColumn = 3;

// "Failed" in red, with the gateway's words where it refused or left the unit's readdress (or
// the move of the unit at its target) unanswered.
std::string ReaddressFailedText(const std::string& words) {
  // Without words the status is a bare "Failed"; otherwise a colon and the words follow it.
  return RedStatus(ReaddressFailedStatus) + (words.empty() ? "" : EscapedStatusText(": " + words));
}

}  // namespace

TfrmSerialReaddress::TfrmSerialReaddress(QWidget* parent)
    : TfrmUnitsRun("frmSerialReaddress", "Serial Number Readdress", 539, 360, "Readdressing",
                   {{"Readdress", 75},
                    {"Unit Type", 60},
                    {"Serial No.", 90},
                    {"Current Address", 80},
                    {"Target Address", 80},
                    {"Readdress Status", 145}},
                   ReaddressedStatus, parent) {
  lblText->setText(
      "Press the Readdress Button to readdress all Network Units that don't match with their "
      "corresponding Database Unit");
  btnClose->setDefault(true);
  // Alt+C checks every row here, unlike the other unit runs.
  btnCheckAll->setText("&Check All");
  actCheckAll->setText("&Check All");
  // Starting 96 to the left with a width of 88 leaves a gap of 8 before btnClose.
  btnReaddress =
      MakeButton("btnReaddress", "&Readdress", this, {btnClose->x() - 96, btnClose->y(), 88, 27});
  actReaddress = MakeAction("actReaddress", btnReaddress, [this] { btnReaddressClick(); });
  UpdateActions();
  FormCreated();
}

void TfrmSerialReaddress::showEvent(QShowEvent* event) {
  RunReporting([&] {
    // Rows of an earlier showing go first, so that showing the form again does not list units
    // twice.
    ClearRows();
    if (Network)
      for (int i = 0; i < Network->PhysicalUnits->GetCount(); ++i)
        if (TZarnUnit* unit = Network->PhysicalUnits->UnitAt(i);
            IsSerialReaddressCandidate(Network, unit))
          AddCandidateRow(unit);
    TfrmUnitsRun::showEvent(event);
  });
}

void TfrmSerialReaddress::SetupHelpButton(bool withHelp) {
  // The place of btnClose is read before the base class does its own rearranging.
  if (!withHelp) btnReaddress->move(btnClose->pos());
  TfrmUnitsRun::SetupHelpButton(withHelp);
}

void TfrmSerialReaddress::UpdateRunAction() {
  // The action is null until the constructor has made it, so an earlier update has to pass it by.
  if (actReaddress) actReaddress->setEnabled(!Running);
}

// The four texts fill columns 1 to 4, and column 0 gets its caption separately. The target address
// stays blank when there is no twin.
void TfrmSerialReaddress::AddCandidateRow(TZarnUnit* unit) {
  TZarnUnit* twin = SerialTwin(Network, unit);
  QTreeWidgetItem* row = AddRow(
      unit,
      {unit->GetUnitType(), FormatUnitSerialNumber(unit), std::to_string(unit->GetUnitAddress()),
       twin ? std::to_string(twin->GetUnitAddress()) : std::string()},
      ReaddressReadyStatus, true);
  row->setText(0, "Readdress");
}

// Rows are found by their unit's pointer, so a row has to hold the unit before its status can be
// set. The address is read from the unit anew each time, which keeps the column in step with a
// readdress.
void TfrmSerialReaddress::SetStatus(TZarnUnit* unit, const std::string& text) {
  for (int i = 0; i < RowCount(); ++i) {
    QTreeWidgetItem* row = Row(i);
    if (RowUnit(row) != unit) continue;
    row->setText(CurrentAddressColumn, QString::number(unit->GetUnitAddress()));
    SetRowStatus(row, text);
  }
}

// Copies the values rather than the pointers, so they outlive the units. Entry i belongs to row i,
// which holds only while no row is added or removed before FollowFoundUnits runs.
std::vector<TfrmSerialReaddress::TRowIdentity> TfrmSerialReaddress::RowIdentities() {
  std::vector<TRowIdentity> identities;
  for (int i = 0; i < RowCount(); ++i) {
    TZarnUnit* unit = RowUnit(Row(i));
    identities.push_back(
        {unit->GetUnitType(), FormatUnitSerialNumber(unit), unit->GetUnitAddress()});
  }
  return identities;
}

void TfrmSerialReaddress::FollowFoundUnits(const std::vector<TRowIdentity>& identities) {
  TZarnUnitManager* found = Network->PhysicalUnits;
  // Going backwards keeps the remaining indexes valid when a row is deleted: dropping row 1 of
  // three leaves row 0 matching identity 0, and row 2 is already done.
  for (int i = RowCount() - 1; i >= 0; --i) {
    QTreeWidgetItem* row = Row(i);
    const TRowIdentity& identity = identities[i];
    // Gives the first found unit of the row's type and serial number that also meets the extra
    // condition, or null. Several units can share both values, so the calls below go from the
    // strictest condition to none.
    const auto first = [&](const std::function<bool(TZarnUnit*)>& also) -> TZarnUnit* {
      for (int u = 0; u < found->GetCount(); ++u)
        if (TZarnUnit* unit = found->UnitAt(u); unit && unit->GetUnitType() == identity.Type &&
                                                FormatUnitSerialNumber(unit) == identity.Serial &&
                                                also(unit))
          return unit;
      return nullptr;
    };
    TZarnUnit* unit =
        first([&](TZarnUnit* unit) { return unit->GetUnitAddress() == identity.Address; });
    if (!unit)
      unit = first([this](TZarnUnit* unit) { return IsSerialReaddressCandidate(Network, unit); });
    if (!unit) unit = first([](TZarnUnit*) { return true; });
    if (!unit) {
      // Deleting a tree item also takes it out of its tree.
      delete row;
      continue;
    }
    // Has to come before the SetStatus calls, which look for the row by its new unit.
    SetRowUnit(row, unit);
    // A unit still to be readdressed keeps the row's status and check mark; only its address is
    // refreshed.
    if (IsSerialReaddressCandidate(Network, unit)) {
      row->setText(CurrentAddressColumn, QString::number(unit->GetUnitAddress()));
    } else if (MatchUnitInList(Network->Units, unit) == 0) {
      SetStatus(unit, ReaddressedStatus);
    } else {
      SetStatus(unit, NoMatchStatus);
      // Unchecked so that the run following in the same press skips this row.
      SetChecked(row, false);
    }
  }
}

// Looks in the list of found units, not on the bus. True means the address is free, either from
// the start or after its holder was moved.
bool TfrmSerialReaddress::ClearTargetAddress(int32_t address) {
  if (!Network->PhysicalUnits->FindByAddress(address)) return true;
  return MoveFoundUnitsAside(Network, address, false, Readdresses);
}

bool TfrmSerialReaddress::ReaddressBySerial(TZarnUnit* unit) {
  SetStatus(unit, ReaddressingStatus);
  TZarnUnit* twin = SerialTwin(Network, unit);
  // Without a twin there is no target, so the unit is given up before anything is sent.
  if (!twin) {
    SetStatus(unit, NoMatchStatus);
    return false;
  }
  SetStatus(unit, ClearingStatus);
  // The result is dropped on purpose: words left from an earlier unit must not appear in this
  // one's failure.
  Readdresses.TakeFailureWords();
  // The target is cleared before the unit is sent there, so that two units do not meet at one
  // address.
  if (!ClearTargetAddress(twin->GetUnitAddress())) {
    SetStatus(unit, ReaddressFailedText(Readdresses.TakeFailureWords()));
    return false;
  }
  SetStatus(unit, ReaddressingStatus);
  // A failure here leaves as an exception, so the next line is reached only on success;
  // btnReaddressClick catches it and marks the row.
  Readdresses.Run(unit, twin->GetUnitAddress());
  SetStatus(unit, ReaddressedStatus);
  return true;
}

void TfrmSerialReaddress::btnReaddressClick() {
  if (!Network) return;
  {
    // The inner block ends the run before CutShort is read below.
    TRun run(this);
    // After a press the gateway left a readdress of unanswered, this one sends only once the
    // found units are read back: the rows then hold the units read, which replace theirs.
    const std::vector<TRowIdentity> identities = RowIdentities();
    Readdresses.Resume(Network, Browser, [&] {
      FollowFoundUnits(identities);
      if (OnFoundUnitsShown) OnFoundUnitsShown();
    });
    // One read of the bus serves every row of this press.
    Readdresses.NewRun();
    RunOverRows("readdressed", [&] {
      for (int i = 0; i < RowCount(); ++i) {
        QTreeWidgetItem* row = Row(i);
        if (!IsChecked(row)) continue;
        TZarnUnit* unit = RowUnit(row);
        DoRow(UnitInWords(unit), [&] {
          // The row gets its failed status first, then the exception goes on to DoRow.
          try {
            return ReaddressBySerial(unit);
          } catch (const std::exception&) {
            SetStatus(unit, ReaddressFailedText(Readdresses.TakeFailureWords()));
            throw;
          }
        });
      }
    });
  }
  // A run a lost connection cut short was told at its end: it is not complete.
  if (!CutShort) ShowNumberedMessage(3760);
}

void InitialiseSerialReaddressMessages() {
  RegisterDialogMessageTable({{3760, dtInformation, "Readdressing complete", {}, {}}});
}

void FinaliseSerialReaddressMessages() {}
