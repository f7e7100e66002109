/*
 * Runs one gateway command for each ticked address, one after another, and writes its progress
 * into that address's row. The address text has to be set before the form is shown, because
 * showEvent calls FormShow, which builds the rows from it. From then on the rows hold the state of
 * the work: actUnravelExecute reads each address back from its row, UnravelAddress runs the
 * command, and SetStatus finds the row again by address. UpdateActions keeps the Unravel button in
 * step with the ticks, and Running blocks reject while a run lasts.
 */
#include "installation/gui/Kel_TfrmUnravel.h"

#include <QAction>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <exception>

#include "installation/gui/CurrentApplicationManager.h"
#include "installation/gui/TGatewayWatch.h"
#include "installation/gui/TNodeManager.h"
#include "installation/gui/Kel_FormParts.h"
#include "installation/gui/Kel_PictureHelpers.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/ZarnAgentCommands.h"
#include "kel_common/Kel_LenientNumbers.h"
#include "kel_common/Kel_ScopeEnd.h"
#include "kel_common/Kel_Strings.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/commands/TqdcNet.h"
#include "shell/Kel_DialogMessages.h"
#include "shell/Kel_TKelToolbox.h"
#include "keshgui/ReportingApplication.h"
#include "keshgui/ViewStepSlot.h"

namespace {
constexpr const char* ReadyText = "Ready to Unravel";
constexpr const char* UnravellingText = "Unravelling...";
// More than wording: SetStatus compares with this text to decide whether a row loses its tick.
constexpr const char* CompleteText = "Unravel Complete";
constexpr const char* NotFoundText = "Unit Not Found";
constexpr const char* FailedText = "Unravel Failed";

void SetChildrenEnabled(QWidget* form, bool enabled) {
  TOwned<TKelVCLFunctions> vcl(New<TKelVCLFunctions>());
  if (enabled)
    vcl->EnableChildControls(form);
  else
    vcl->DisableChildControls(form);
}
}  // namespace

TfrmUnravel::TfrmUnravel(QWidget* parent) : TfrmHint(parent) {
  setObjectName("TfrmUnravel");
  setWindowTitle("Unravel");
  resize(503, 371);
  const TWhiteTop top =
      MakeWhiteTop(this, 503, 64, "lblDescription2", "Unravel", "lblLongDescription",
                   "Press the Unravel button to Unravel all selected Unit Addresses. Unravelling "
                   "ensures all Units have unique Addresses");
  lblDescription2 = top.Heading;
  lblLongDescription = top.Text;
  imgGraphic = top.Image;
  lsvUnits = MakeControl<QTreeWidget>("lsvUnits", this, {8, 72, 487, 250});
  lsvUnits->setRootIsDecorated(false);
  lsvUnits->setHeaderLabels({"Unit Address", "Status"});
  lsvUnits->setColumnWidth(0, 100);
  lsvUnits->setColumnWidth(1, 380);
  btnCheckAll = MakeButton("btnCheckAll", "Check &All", this, {8, 336, 75, 25});
  btnUncheckAll = MakeButton("btnUncheckAll", "&Uncheck All", this, {88, 336, 75, 25});
  btnUnravel = MakeButton("btnUnravel", "Un&ravel", this, {260, 336, 75, 25});
  btnClose = MakeButton("btnClose", "&Close", this, {340, 336, 75, 25});
  btnHelp = MakeButton("btnHelp", "&Help", this, {420, 336, 75, 25});
  btnUnravel->setDefault(true);
  actUnravel = new QAction("Un&ravel", this);
  actUnravel->setObjectName("actUnravel");
  connect(actUnravel, &QAction::triggered, this, Reporting([this] { actUnravelExecute(); }));
  connect(actUnravel, &QAction::changed, this,
          Reporting([this] { btnUnravel->setEnabled(actUnravel->isEnabled()); }));
  // The click goes through the action, and a disabled QAction ignores trigger, so no run starts
  // this way while no row is ticked.
  connect(btnUnravel, &QPushButton::clicked, actUnravel, &QAction::trigger);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
  auto checkAll = [this](Qt::CheckState state) {
    for (int i = 0; i < lsvUnits->topLevelItemCount(); ++i)
      lsvUnits->topLevelItem(i)->setCheckState(0, state);
    UpdateActions();
  };
  connect(btnCheckAll, &QPushButton::clicked, this,
          Reporting([checkAll] { checkAll(Qt::Checked); }));
  connect(btnUncheckAll, &QPushButton::clicked, this,
          Reporting([checkAll] { checkAll(Qt::Unchecked); }));
  // itemChanged comes for a new status text as well as for a tick, so the step run here must not
  // change rows itself.
  connect(lsvUnits, &QTreeWidget::itemChanged, this,
          Reporting(ViewStepSlot(this, TStepNeeds::View, [this] { UpdateActions(); })));
  LoadFormPicture(this, "FormIcons", "INSTDEF");
  UpdateActions();
  FormCreated();
}

void TfrmUnravel::showEvent(QShowEvent* event) {
  RunReporting([&] {
    TfrmHint::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore after minimising; filling
    // the list again then would wipe the statuses and ticks.
    if (!event->spontaneous()) FormShow();
  });
}

// Each address should occur once in the text, because RowOf finds only the first row with a given
// caption. The number is written back through QString::number, the same form RowOf compares with.
void TfrmUnravel::FormShow() {
  lsvUnits->clear();
  for (const std::string& item : CommaTextToList(Addresses)) {
    auto* row = new QTreeWidgetItem(lsvUnits);
    row->setText(0, QString::number(LenientTextToInteger(Trim(item))));
    row->setText(1, ReadyText);
    row->setCheckState(0, Qt::Checked);
  }
  // Comes before setFocus, since a disabled button does not take the focus.
  UpdateActions();
  btnUnravel->setFocus();
}

void TfrmUnravel::UpdateActions() {
  bool anyChecked = false;
  for (int i = 0; i < lsvUnits->topLevelItemCount(); ++i)
    anyChecked = anyChecked || lsvUnits->topLevelItem(i)->checkState(0) == Qt::Checked;
  actUnravel->setEnabled(anyChecked);
  // QAction signals a change only when its own state differs, while SetChildrenEnabled works on
  // the controls directly; setting the button here as well keeps the two alike.
  btnUnravel->setEnabled(anyChecked);
}

QTreeWidgetItem* TfrmUnravel::RowOf(int32_t address) {
  const QString caption = QString::number(address);
  for (int i = 0; i < lsvUnits->topLevelItemCount(); ++i)
    if (lsvUnits->topLevelItem(i)->text(0) == caption) return lsvUnits->topLevelItem(i);
  return nullptr;
}

void TfrmUnravel::actUnravelExecute() {
  // Holds a gateway loss until the controls are usable again; rethrown at the end, it skips the
  // closing message and reaches the reporting wrapper around the action.
  std::exception_ptr loss;
  {
    Running = true;
    TScopeEnd runEnds([this] { Running = false; });
    TWaitCursor wait;
    SetChildrenEnabled(this, false);
    for (int i = 0; i < lsvUnits->topLevelItemCount(); ++i) {
      const int32_t address =
          LenientTextToInteger(Trim(lsvUnits->topLevelItem(i)->text(0).toStdString()));
      try {
        UnravelAddress(address);
      } catch (const std::exception& e) {
        // A failed row keeps its tick, so the next press tries it again. With rows 5, 9 and 12,
        // where 9 fails without a gateway loss, 5 and 12 complete and lose their ticks, and
        // Unravel stays enabled for 9 alone.
        SetStatus(address, FailedText);
        // Every row after a lost gateway would fail alike and the installer would never read
        // why: the run ends there, and the loss is told as the loss.
        if (IsGatewayLoss(e)) {
          loss = std::current_exception();
          break;
        }
      }
    }
  }
  SetChildrenEnabled(this, true);
  // Must follow the enabling of all children, so that the button ends up as the remaining ticks
  // say: disabled when every row completed.
  UpdateActions();
  // Set after a gateway loss too, as rows handled before it may already have been unravelled.
  UnravelRan = true;
  if (loss) std::rethrow_exception(loss);
  ShowNumberedMessage(3770);
  btnClose->setFocus();
}

// Leaves the row as it is when it is unticked, not listed, or no network is set. A unit not found
// is an outcome shown in the row; other exceptions go up to actUnravelExecute, which marks the row
// failed.
void TfrmUnravel::UnravelAddress(int32_t address) {
  QTreeWidgetItem* row = RowOf(address);
  if (!row || row->checkState(0) != Qt::Checked || !Network) return;
  SetStatus(address, UnravellingText);
  auto command = MakeCommand<TqdcDoSingleUnravel>(Network->GetCommunicator());
  command->Network = Network->GetAddressDecimal();
  command->SetAddress(address);
  // The text goes to the row of the unit named in the callback, which need not be the address
  // being unravelled.
  command->SetLineCallback(
      [this](int32_t unit, const std::string& text) { SetStatus(unit, text); });
  try {
    command->Execute();
  } catch (const EUnravelUnitNotFound&) {
    SetStatus(address, NotFoundText);
    return;
  }
  SetStatus(address, CompleteText);
}

// Selects the row last reported on and scrolls to it. An address without a row only clears the
// selection.
void TfrmUnravel::SetStatus(int32_t address, const std::string& text) {
  lsvUnits->clearSelection();
  QTreeWidgetItem* row = RowOf(address);
  if (!row) return;
  row->setText(1, QString::fromStdString(text));
  row->setSelected(true);
  lsvUnits->scrollToItem(row);
  if (text == CompleteText) row->setCheckState(0, Qt::Unchecked);
}

// QDialog brings both Escape and the close box here; accepting gives the caller the same result as
// the Close button.
void TfrmUnravel::reject() {
  RunReporting([&] {
    if (!Running) accept();
  });
}

void TfrmUnravel::SetupHelpButton(bool withHelp) {
  // Close's position is read before the base class gets to arrange the buttons: on a new form
  // Unravel goes from x 260 to 340.
  if (!withHelp) btnUnravel->move(btnClose->x(), btnUnravel->y());
  TfrmHint::SetupHelpButton(withHelp);
}

// Has to run before the first unravel finishes, as actUnravelExecute shows message 3770 by its
// number.
void InitialiseUnravelMessages() {
  RegisterDialogMessageTable({{3770, dtInformation, "Unravel Complete", {"OK"}, {}}});
}

void FinaliseUnravelMessages() {}
