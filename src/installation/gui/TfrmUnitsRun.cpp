/*
 * Lists units as rows with a tick box and a status cell, and carries a run over those rows. A TRun
 * object clears the last outcome and locks the form for as long as it lives; RunOverRows sets up
 * the row runner, without which DoRow cannot work. Changes the program makes to rows go under
 * Updating, so that ItemChanged judges only the installer's ticks. Ticks, statuses and the running
 * state end in UpdateActions, which reaches the buttons through their actions.
 */
#include "installation/gui/TfrmUnitsRun.h"

#include <QAction>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

#include "installation/entity/TSaveRoad.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/gui/Kel_FormParts.h"
#include "installation/gui/Kel_PictureHelpers.h"
#include "installation/gui/Kel_TddPhysicalUnitsDisplay.h"
#include "installation/gui/THtmlCellDelegate.h"
#include "installation/gui/TNodeManager.h"
#include "installation/entity/ZarnReadBack.h"
#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_ScopeEnd.h"
#include "qaldo/TQaldoUnitCatalog.h"
#include "keshgui/ReportingApplication.h"

namespace {

constexpr int RunUnitRole = Qt::UserRole + 1;
constexpr int TopHeight = 60;

}  // namespace

std::string RedStatus(const std::string& text) { return ColourHtmlText(text, clRed); }

std::string EscapedStatusText(const std::string& text) { return CellHtml(text); }

// False also for a null unit and where no installation or catalog is found, so false alone does
// not prove that the catalog lacks the code.
bool CatalogKnowsUnit(TZarnUnit* unit) {
  TZarnInstallation* installation = unit ? InstallationOf(unit) : nullptr;
  TQaldoUnitCatalog* catalog = installation ? installation->GetUnitCatalog() : nullptr;
  return catalog && catalog->HasUnitCode(unit->GetUnitType());
}

// Column 0 carries the tick box and the last column the status, so columns must not be empty. With
// four columns StatusColumn is 3, and columns 1 and 2 are left for the texts of AddRow.
TfrmUnitsRun::TfrmUnitsRun(const char* name, const char* caption, int width, int height,
                           const char* heading, const std::vector<TRunColumn>& columns,
                           std::string completedStatus, QWidget* parent)
    : TfrmHint(parent), CompletedText(std::move(completedStatus)) {
  setObjectName(name);
  setWindowTitle(caption);
  resize(width, height);
  const TWhiteTop top = MakeWhiteTop(this, width, TopHeight, "lblHeading", heading, "lblText", "");
  lblHeading = top.Heading;
  lblText = top.Text;
  imgGraphic = top.Image;

  // The height leaves room for the button row: in a form 400 high the list runs from 68 to 352 and
  // the buttons start at 362.
  lsvUnits = MakeControl<QTreeWidget>("lsvUnits", this,
                                      {8, TopHeight + 8, width - 16, height - TopHeight - 56});
  lsvUnits->setRootIsDecorated(false);
  lsvUnits->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lsvUnits->setItemDelegate(new THtmlCellDelegate(lsvUnits));
  QStringList captions;
  for (const TRunColumn& column : columns) captions << column.Caption;
  lsvUnits->setHeaderLabels(captions);
  // A width of zero or less leaves the column at the header's own size.
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i].Width > 0) lsvUnits->setColumnWidth(static_cast<int>(i), columns[i].Width);
  StatusColumn = static_cast<int>(columns.size()) - 1;
  // At once, not a view step put off for after a wait: this form is the run's own, which takes
  // the installer's ticks inside the run's waits (the run sets its own under Updating), and the
  // tick is judged on the row it names.
  connect(lsvUnits, &QTreeWidget::itemChanged, this, Reporting(this, &TfrmUnitsRun::ItemChanged));

  const int buttons = height - 38;
  btnHelp = MakeButton("btnHelp", "&Help", this, {8, buttons, 88, 27});
  btnCheckAll = MakeButton("btnCheckAll", "Check &All", this, {104, buttons, 88, 27});
  btnUncheckAll = MakeButton("btnUncheckAll", "&Uncheck All", this, {200, buttons, 88, 27});
  btnClose = MakeButton("btnClose", "Close", this, {width - 96, buttons, 88, 27});
  actClose = MakeAction("actClose", btnClose, [this] { accept(); });
  actCheckAll = MakeAction("actCheckAll", btnCheckAll, [this] { CheckAll(); });
  actUncheckAll = MakeAction("actUncheckAll", btnUncheckAll, [this] { UncheckAll(); });
  LoadFormPicture(this, "FormIcons", "INSTDEF");
}

// Enable or disable the action, not the button: each change of the action copies its enabled state
// to the button and would overwrite one set there directly.
QAction* TfrmUnitsRun::MakeAction(const char* name, QPushButton* button,
                                  std::function<void()> handler) {
  auto* action = new QAction(button->text(), this);
  action->setObjectName(name);
  connect(action, &QAction::triggered, this,
          Reporting([handler = std::move(handler)] { handler(); }));
  connect(button, &QPushButton::clicked, action, &QAction::trigger);
  connect(action, &QAction::changed, button,
          Reporting([button, action] { button->setEnabled(action->isEnabled()); }));
  return action;
}

int TfrmUnitsRun::RowCount() const { return lsvUnits->topLevelItemCount(); }

QTreeWidgetItem* TfrmUnitsRun::Row(int index) const { return lsvUnits->topLevelItem(index); }

// The row holds a bare address and does not own the unit. A row with none stored gives null, as a
// null row does.
TZarnUnit* TfrmUnitsRun::RowUnit(const QTreeWidgetItem* row) {
  return row ? reinterpret_cast<TZarnUnit*>(row->data(0, RunUnitRole).value<quintptr>()) : nullptr;
}

// Storing the address changes column 0, which ItemChanged would otherwise take for a tick. The
// former flag is put back because AddRow calls this inside its own guarded stretch.
void TfrmUnitsRun::SetRowUnit(QTreeWidgetItem* row, TZarnUnit* unit) {
  const bool updating = Updating;
  Updating = true;
  row->setData(0, RunUnitRole, QVariant::fromValue(reinterpret_cast<quintptr>(unit)));
  Updating = updating;
}

bool TfrmUnitsRun::IsChecked(const QTreeWidgetItem* row) {
  return row && row->checkState(0) == Qt::Checked;
}

std::string TfrmUnitsRun::RowStatus(const QTreeWidgetItem* row) const {
  return row ? row->text(StatusColumn).toStdString() : std::string();
}

void TfrmUnitsRun::ClearRows() {
  Updating = true;
  lsvUnits->clear();
  Updating = false;
}

// The texts fill the columns from 1 on, and the status is written after them. A row added ticked
// is not put to AcceptCheck.
QTreeWidgetItem* TfrmUnitsRun::AddRow(TZarnUnit* unit, const std::vector<std::string>& texts,
                                      const std::string& status, bool checked) {
  Updating = true;
  auto* row = new QTreeWidgetItem(lsvUnits);
  row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
  row->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
  for (size_t i = 0; i < texts.size(); ++i)
    row->setText(static_cast<int>(i) + 1, QString::fromStdString(texts[i]));
  SetListCell(row, StatusColumn, {status, true});
  SetRowUnit(row, unit);
  Updating = false;
  UpdateActions();
  return row;
}

// Sets the tick without asking AcceptCheck.
void TfrmUnitsRun::SetChecked(QTreeWidgetItem* row, bool checked) {
  const bool updating = Updating;
  Updating = true;
  row->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
  Updating = updating;
  UpdateActions();
}

// Leaves Updating alone, so the change runs through ItemChanged like a click, and a tick
// AcceptCheck refuses is already withdrawn on return.
void TfrmUnitsRun::SetCheckedByHand(QTreeWidgetItem* row, bool checked) {
  row->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void TfrmUnitsRun::ItemChanged(QTreeWidgetItem* row, int column) {
  if (Updating || column != 0) return;
  // SetChecked withdraws the tick under Updating, which keeps this handler from judging its own
  // change.
  if (IsChecked(row) && !AcceptCheck(row)) SetChecked(row, false);
  UpdateActions();
}

void TfrmUnitsRun::SetRowStatus(QTreeWidgetItem* row, const std::string& status) {
  Updating = true;
  SetListCell(row, StatusColumn, {status, true});
  // Only a status equal to the whole completed text takes the tick away; after any other status
  // the row stays as it was ticked.
  if (status == CompletedText) row->setCheckState(0, Qt::Unchecked);
  Updating = false;
  // The list allows several selected rows, so the earlier ones are cleared to leave the row in
  // work as the only one highlighted.
  lsvUnits->clearSelection();
  row->setSelected(true);
  lsvUnits->scrollToItem(row);
  // Painted at once, so the status is seen even if the run does not return to the event loop
  // before its next row.
  lsvUnits->viewport()->repaint();
  UpdateActions();
}

bool TfrmUnitsRun::AnyChecked() const {
  for (int i = 0; i < RowCount(); ++i)
    if (IsChecked(Row(i))) return true;
  return false;
}

// Rows that CheckAllTakes turns down lose a tick they already had.
void TfrmUnitsRun::CheckAll() {
  for (int i = 0; i < RowCount(); ++i) SetChecked(Row(i), CheckAllTakes(Row(i)));
}

void TfrmUnitsRun::UncheckAll() {
  for (int i = 0; i < RowCount(); ++i) SetChecked(Row(i), false);
}

void TfrmUnitsRun::SetRunning(bool running) {
  Running = running;
  lsvUnits->setEnabled(!running);
  UpdateActions();
}

// Escape and the window's close button arrive here without passing actClose, so its disabled state
// would not hold them back during a run.
void TfrmUnitsRun::reject() {
  RunReporting([&] {
    if (!Running) TfrmHint::reject();
  });
}

void TfrmUnitsRun::UpdateActions() {
  for (QAction* action : {actClose, actCheckAll, actUncheckAll})
    if (action) action->setEnabled(!Running);
  UpdateRunAction();
}

void TfrmUnitsRun::RunOverRows(const std::string& done, const std::function<void()>& rows) {
  TProject* project = Network ? Network->GetProject() : nullptr;
  TSaveRoad road(true, project);
  TEachObject each;
  // A row's status tells its refusal.
  each.RefusalsToldByCommand();
  // The runner lives in this call only. The scope end is declared after it and so clears the
  // pointer before the runner is destroyed, on an exception too.
  RowRun = &each;
  // A loss at the lone row passes on as a failure: the run is cut short all the same.
  TScopeEnd ended([&] {
    RowRun = nullptr;
    CutShort = each.Lost();
  });
  // AnyFailed is only raised here and stays set until the next TRun, whereas CutShort tells of the
  // latest call alone.
  if (!RunOverEachObject(project, road, each, done, rows) && !each.Stands()) AnyFailed = true;
}

bool TfrmUnitsRun::DoRow(const std::string& words, const std::function<bool()>& step) {
  KEL_ASSERT(RowRun, "A row is done only inside a run over the rows");
  return RowRun->Do(words, step);
}

void TfrmUnitsRun::TellRefused() {
  TellRefusals([this] { Refused.RaiseAny(); });
  // Emptied once told, so that a second call does not tell the same refusals again.
  Refused = {};
}

TfrmUnitsRun::TRun::TRun(TfrmUnitsRun* form) : Form(form), Work(form) {
  Form->AnyFailed = false;
  Form->Refused = {};
  Form->SetRunning(true);
}

// Runs on an exception as well, so a failed run does not leave the form locked. Work is destroyed
// only after this body, when the form is already unlocked.
TfrmUnitsRun::TRun::~TRun() { Form->SetRunning(false); }
