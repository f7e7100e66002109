/*
 * Checks which units of a network answer, and lists the voltage of each. The ping form fills its
 * rows from the network's physical units on first show; a press of Ping rebuilds them, marks all
 * as missing, then runs one gateway command and corrects the rows from the addresses it returns.
 * Voltages are read afterwards, unit by unit, when the box is ticked. The second form reads the
 * voltages as soon as it is shown and writes them as lines of text. Both forms need SetNetwork
 * before they are shown, or they stay empty.
 */
#include "installation/gui/Kel_TfrmPingUnits.h"

#include <fmt/format.h>

#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <cstdint>
#include <string>

#include "installation/gui/CurrentApplicationManager.h"
#include "installation/gui/TNodeManager.h"
#include "installation/gui/Kel_FormParts.h"
#include "installation/gui/Kel_TddPhysicalUnitsDisplay.h"
#include "installation/gui/Kel_PictureHelpers.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/entity/ZarnAgentCommands.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "kel_common/Kel_ScopeEnd.h"
#include "kel_common/Kel_Strings.h"
#include "qaldo/commands/TqdcNet.h"
#include "shell/Kel_DialogMessages.h"
#include "keshgui/ReportingApplication.h"

namespace {
const QColor PingRed(Qt::red);

// The hourglass for one scope, restored whatever happens inside it.
struct THourglass {
  // Qt stacks override cursors, so each one set needs exactly one restore. A copy of this object
  // would restore twice, which is why copying is deleted.
  THourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~THourglass() { QApplication::restoreOverrideCursor(); }
  THourglass(const THourglass&) = delete;
  THourglass& operator=(const THourglass&) = delete;
};
}  // namespace

// One decimal is kept: 24.68 becomes "24.7V" and 0 becomes "0.0V".
std::string UnitVoltageText(double voltage) { return fmt::format("{:.1f}V", voltage); }

// A voltage of exactly 0 counts as not measured here, so the line ends in "N/A"; the ping form's
// Voltage column shows "0.0V" for the same value.
std::string UnitVoltageLine(TZarnUnit* unit) {
  return unit->Address->GetDecimalText() + "," + unit->GetUnitName() + "," + unit->GetUnitType() +
         "," + (unit->Voltage == 0 ? std::string("N/A") : UnitVoltageText(unit->Voltage));
}

TfrmPingUnits::TfrmPingUnits(QWidget* parent) : TfrmHint(parent) {
  setObjectName("TfrmPingUnits");
  setWindowTitle("Ping Units");
  // The heading's three lines of text are shown whole.
  resize(400, 380);
  const TWhiteTop top =
      MakeWhiteTop(this, 400, 84, "lblDescription2", "Unit Ping", "lblLongDescription",
                   "Press the Ping Button, a check will be made to determine what units are "
                   "present on the network, errors will be flagged");
  lblDescription2 = top.Heading;
  lblLongDescription = top.Text;
  imgGraphic = top.Image;
  lsvUnits = MakeControl<QTreeWidget>("lsvUnits", this, {8, 92, 384, 220});
  lsvUnits->setRootIsDecorated(false);
  lsvUnits->setHeaderLabels({"Unit Type", "Address", "Unit Found", "Voltage"});
  lsvUnits->setColumnWidth(0, 80);
  lsvUnits->setColumnWidth(1, 45);
  lsvUnits->setColumnWidth(2, 100);
  chkVoltage = MakeControl<QCheckBox>("chkVoltage", this, {8, 320, 200, 20});
  chkVoltage->setText("Get Network Voltage");
  btnPing = MakeButton("btnPing", "&Ping", this, {157, 346, 75, 25});
  btnClose = MakeButton("btnClose", "Close", this, {237, 346, 75, 25});
  btnHelp = MakeButton("btnHelp", "&Help", this, {317, 346, 75, 25});
  btnClose->setDefault(true);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnPing, &QPushButton::clicked, this, Reporting([this] { btnPingClick(); }));
  LoadFormPicture(this, "FormIcons", "INSTDEF");
  FormCreated();
}

void TfrmPingUnits::showEvent(QShowEvent* event) {
  RunReporting([&] {
    TfrmHint::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimised window is restored, and
    // is no activation.
    if (!event->spontaneous()) FormActivate();
  });
}

// Only the first activation fills the list: a later one would wipe the ping's results.
void TfrmPingUnits::FormActivate() {
  if (Filled) return;
  Filled = true;
  FillList();
}

void TfrmPingUnits::FillList() {
  lsvUnits->clear();
  if (!Network) return;
  for (int i = 0; i < Network->PhysicalUnits->GetCount(); ++i) {
    TZarnUnit* unit = Network->PhysicalUnits->UnitAt(i);
    auto* row = new QTreeWidgetItem(lsvUnits);
    row->setText(0, QString::fromStdString(unit->GetUnitType()));
    row->setText(1, QString::number(unit->GetUnitAddress()));
    row->setText(2, "Ready to Ping");
    // The row keeps the unit's bare pointer as a number and owns nothing, so the units must
    // outlive the rows.
    row->setData(0, Qt::UserRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(unit)));
  }
}

TZarnUnit* TfrmPingUnits::UnitOf(QTreeWidgetItem* row) {
  // A row without this data, such as an "Unknown" one added by a ping, yields 0 and so a null
  // unit.
  return reinterpret_cast<TZarnUnit*>(row->data(0, Qt::UserRole).value<quintptr>());
}

void TfrmPingUnits::btnPingClick() {
  {
    lsvUnits->setUpdatesEnabled(false);
    // Painting is held back while the rows are rebuilt and turned on again at the end of this
    // block, before the command runs.
    TScopeEnd paint([this] { lsvUnits->setUpdatesEnabled(true); });
    FillList();
    for (int i = 0; i < lsvUnits->topLevelItemCount(); ++i) {
      // Each row starts as missing, and the reply can only lift that. A unit whose address is not
      // returned therefore stays red without further work.
      lsvUnits->topLevelItem(i)->setText(2, "Not Found");
      lsvUnits->topLevelItem(i)->setForeground(2, PingRed);
    }
  }
  if (!Network) return;
  TWaitCursor wait;
  try {
    auto command = MakeCommand<TqdcNetPingU>(Network->GetCommunicator());
    command->Network = Network->GetObjectPath();
    command->Execute();
    // Each is a found unit's address: one no unit can have gets no row and is told by name once
    // the others are marked.
    zarn_agent::TRefusals refusals;
    for (const std::string& item : CommaTextToList(command->Units)) {
      int32_t address = 0;
      // An entry that gives no valid address is noted in refusals and skipped, so the remaining
      // entries are still marked.
      if (!refusals.Take([&] { address = zarn_agent::FoundUnitAddress(item); })) continue;
      QTreeWidgetItem* found = nullptr;
      // The search stops at the first row whose unit has the address. Rows added for unknown
      // addresses carry no unit and are passed over by the null test.
      for (int i = 0; i < lsvUnits->topLevelItemCount() && !found; ++i)
        if (TZarnUnit* unit = UnitOf(lsvUnits->topLevelItem(i));
            unit && unit->GetUnitAddress() == address)
          found = lsvUnits->topLevelItem(i);
      if (found) {
        found->setText(1, QString::number(address));
        found->setText(2, "Unit Present");
        // Puts back the normal text colour over the red set before the ping.
        found->setForeground(2, lsvUnits->palette().text());
      } else {
        // Something answered at an address that no listed unit has, so the row asks for a rescan
        // instead of naming a type.
        auto* row = new QTreeWidgetItem(lsvUnits);
        row->setText(0, "Unknown");
        row->setText(1, QString::number(address));
        row->setText(2, "Rescan Network");
        row->setForeground(2, PingRed);
      }
    }
    TellRefusals([&refusals] { refusals.RaiseAny(); });
    if (chkVoltage->isChecked()) {
      THourglass hourglass;
      for (int i = 0; i < Network->PhysicalUnits->GetCount(); ++i) {
        // Every physical unit is asked, including those the ping did not find. Rows are matched by
        // unit pointer rather than by address, so the "Unknown" rows never receive a voltage.
        TZarnUnit* unit = Network->PhysicalUnits->UnitAt(i);
        unit->LoadWith({"NetVoltage"});
        for (int r = 0; r < lsvUnits->topLevelItemCount(); ++r)
          if (UnitOf(lsvUnits->topLevelItem(r)) == unit)
            lsvUnits->topLevelItem(r)->setText(
                3, QString::fromStdString(UnitVoltageText(unit->Voltage)));
      }
    }
  } catch (const std::exception&) {
    // Any failure of the ping or of a voltage read ends here; the rows keep the marks they had by
    // then.
    ShowNumberedMessage(3755);
  }
}

void TfrmPingUnits::SetupHelpButton(bool withHelp) {
  // Without Help, Ping moves to the place of Close, from x 157 to 237 in the layout above. Close's
  // position is read before the base method runs, since that may move Close.
  if (!withHelp) btnPing->move(btnClose->x(), btnPing->y());
  TfrmHint::SetupHelpButton(withHelp);
}

TfrmVolts::TfrmVolts(QWidget* parent) : TfrmWhiteBoxForm(parent) {
  setObjectName("TfrmVolts");
  setWindowTitle("Network Voltages");
  lblTitle->setText("Network Voltages");
  lblDescription->setText(
      "Below is a list of units and their Network Voltages, you can copy the list to your "
      "clipboard for later "
      "analysis");
  btnCancel->hide();
  memVolts = new QPlainTextEdit(this);
  memVolts->setObjectName("memVolts");
  memVolts->setReadOnly(true);
  resize(328, 426);
  FormCreated();
}

void TfrmVolts::Realign() {
  TfrmWhiteBoxForm::Realign();
  // The memo is null until the constructor has made it, and a realign before that has nothing to
  // place.
  if (memVolts) memVolts->setGeometry(ContentRect());
}

void TfrmVolts::showEvent(QShowEvent* event) {
  RunReporting([&] {
    TfrmWhiteBoxForm::showEvent(event);
    if (!event->spontaneous()) FormActivate();
  });
}

// Only the first activation reads the voltages: a later one would list every unit again.
void TfrmVolts::FormActivate() {
  // With no network Filled stays false, so a later show can still fill the list once SetNetwork
  // has been called.
  if (Filled || !Network) return;
  Filled = true;
  THourglass hourglass;
  for (int i = 0; i < Network->PhysicalUnits->GetCount(); ++i) {
    TZarnUnit* unit = Network->PhysicalUnits->UnitAt(i);
    // The voltage is loaded afresh before the line is made, because UnitVoltageLine only formats
    // what the unit already holds.
    unit->LoadWith({"NetVoltage"});
    memVolts->appendPlainText(QString::fromStdString(UnitVoltageLine(unit)));
  }
}

void InitialisePingUnitsMessages() {
  // btnPingClick shows this message by its number, so the table must be registered before a ping
  // can report its failure.
  RegisterDialogMessageTable({{3755, dtError, "Ping Failed", {"OK"}, {}}});
}

void FinalisePingUnitsMessages() {}
