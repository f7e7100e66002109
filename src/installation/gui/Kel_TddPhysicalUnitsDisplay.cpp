/*
 * Shows the units found on a network as a table and runs the commands on them: scanning, pinging,
 * unravelling duplicate addresses, readdressing and editing. The form holds the table and the tool
 * buttons; the director behind it binds the buttons through RunOnNetwork, builds a row per unit
 * and follows the units' state changes. A scan goes from ScanNetwork through the network's
 * synchroniser to ScanProgress, which adds a row per unit found and at the end reads groups and
 * part names and rebuilds the list. Rows hold bare unit pointers, so ClearList has to run before
 * the units go. Values refused during a read are collected and told afterwards, so that one unit's
 * bad value does not stop the rest.
 */
#include "installation/gui/Kel_TddPhysicalUnitsDisplay.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QSettings>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "installation/entity/TStandardZarnApplications.h"
#include "installation/gui/CurrentApplicationManager.h"
#include "installation/gui/TNodeManager.h"
#include "installation/gui/TGatewayWatch.h"
#include "installation/gui/Kel_PictureHelpers.h"
#include "installation/gui/Kel_TddZarnUnit.h"
#include "installation/gui/Kel_TfrmIdentifyUnit.h"
#include "installation/gui/Kel_TfrmUnitIdentification.h"
#include "installation/gui/Kel_TfrmPingUnits.h"
#include "installation/gui/Kel_TfrmUnravel.h"
#include "installation/gui/THtmlCellDelegate.h"
#include "installation/gui/TListOrder.h"
#include "installation/gui/TZarnUnitGUIAgent.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/ZarnCollections.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnNetworkQaldoAgent.h"
#include "installation/entity/TZarnNetworkSynchroniser.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/entity/TobrinPreferences.h"
#include "installation/entity/ZarnAgentCommands.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "installation/entity/ZarnReadBack.h"
#include "installation/gui/TBrowserContext.h"
#include "installation/gui/TnmUnits.h"
#include "installation/gui/TnmZarnUnit.h"
#include "installation/units/interface/TZarnWirelessGatewayUnit.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_ScopeEnd.h"
#include "kel_common/Kel_Preferences.h"
#include "kel_common/Kel_Strings.h"
#include "keshgui/ModalSeam.h"
#include "keshgui/QtMessagePump.h"
#include "keshxml/Kel_TKeshElementStateSubscriber.h"
#include "platform/Clock.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/TQaldoUnitCatalog.h"
#include "qaldo/commands/TqdcNet.h"
#include "qaldo/commands/TqdcPP.h"
#include "shell/Kel_DialogMessages.h"
#include "shell/Kel_Screen.h"
#include "shell/Kel_TApplicationManager.h"
#include "shell/Kel_TKelToolbox.h"
#include "shell/Kel_TfrmDelay.h"
#include "vantex/Kel_TObjectStateMessage.h"
#include "keshgui/ReportingApplication.h"
#include "keshgui/ViewStepSlot.h"

// Units reported by the running scan. ScanNetwork sets it to 0, and it counts a unit before its
// address is checked, so it can exceed the number of rows when an address is refused.
int32_t ScanRetrievedCount = 0;

namespace {

// The ini group that holds the column widths, written by lsvUnitsColumnSized and read by
// LoadColumnWidths under the keys col0, col1 and so on.
constexpr const char* ColumnSection = "TddPhysicalUnits";
constexpr int CheckUnravelTimeOut = 25000;
const QColor SelectionRed(Qt::red);

// The name becomes the object name. With an empty hint the tooltip is left to Qt, which falls back
// to the action's text.
QAction* AddToolItem(QToolBar* bar, const char* name, const char* caption, const char* hint) {
  QAction* item = bar->addAction(caption);
  item->setObjectName(name);
  if (*hint) item->setToolTip(hint);
  return item;
}

std::string Bold(const std::string& text) { return "<B>" + text + "</B>"; }

// The flag true marks the cell's text as HTML, which the list's delegate draws; without it the
// colour markup would count as plain text.
TListCell Silver(const std::string& text) { return {ColourHtmlText(text, clSilver), true}; }

// BuildUnitRow stores the unit's address as an integer in the first column. A row not yet filled
// gives null, since an unset value converts to 0. The row does not own the unit.
TZarnUnit* UnitOfRow(const QTreeWidgetItem* row) {
  return row ? reinterpret_cast<TZarnUnit*>(row->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

}  // namespace

// Red marks a partial match between the panel and the browser's list. Otherwise the application's
// own palette for the list is read again, so a red set earlier is fully undone.
void SetListSelectionColours(QTreeWidget* list, bool red) {
  QPalette palette = list->palette();
  const QPalette system = QApplication::palette(list);
  palette.setColor(QPalette::Highlight, red ? SelectionRed : system.color(QPalette::Highlight));
  palette.setColor(QPalette::HighlightedText,
                   red ? QColor(Qt::white) : system.color(QPalette::HighlightedText));
  list->setPalette(palette);
}

namespace {

// Null unless the browser tree's current node is a units node, so callers can tell whether the
// units list is what the browser shows.
TnmUnits* ShownUnitsNode(TBrowserContext* browser) {
  if (!browser || !browser->TreeView) return nullptr;
  return dynamic_cast<TnmUnits*>(NodeManagerOf(browser->TreeView->currentItem()));
}

void ShowWait(const std::string& text) {
  if (TApplicationManager* manager = CurrentApplicationManager()) manager->ShowWaitForm(text, true);
}

void HideWait() {
  if (TApplicationManager* manager = CurrentApplicationManager()) manager->HideWaitForm();
}

// Has to be paired with EndWait. ScanNetwork ends and begins the wait again around the unravel
// dialog to keep the pairs even.
void BeginWait() {
  if (TApplicationManager* manager = CurrentApplicationManager()) manager->BeginWait();
}

void EndWait() {
  if (TApplicationManager* manager = CurrentApplicationManager()) manager->EndWait();
}

void SetChildControlsEnabled(QWidget* form, bool enabled) {
  if (!form) return;
  TOwned<TKelVCLFunctions> vcl(New<TKelVCLFunctions>());
  if (enabled)
    vcl->EnableChildControls(form);
  else
    vcl->DisableChildControls(form);
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty: it would be found at every position and
// the loop would not end.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The number that a text ends with or begins with, or the fallback.
int WordNumber(const std::string& word, int fallback) {
  int value = 0;
  // The whole trimmed word has to be a number, so callers cut it out first: "16" gives 16, while
  // "16 runs" gives the fallback.
  return TryStrToInt(Trim(word), value) ? value : fallback;
}

// The message that tells of a failure to open the network; 0 for one passed on.
int OpenFailureMessage(std::exception_ptr failure, TNetworkInterface* link) {
  // Rethrowing the held exception lets the catch clauses sort it by type. The first matching
  // clause wins, so a type derived from another one listed here has to stand before it.
  try {
    std::rethrow_exception(failure);
  } catch (const EQaldoPCIFailedToReset&) {
    return 22918;
  } catch (const ENetOpenMMIFailed&) {
    return 41921;
  } catch (const EUnableToCreateBridgeUnit&) {
    return 22929;
  } catch (const EBridgeUnitNotFound&) {
    return 22929;
  } catch (const EProposedUnitIsNotABridge&) {
    return 22921;
  } catch (const EQaldoCommandTimeOut&) {
    return 3051;
  } catch (const EQaldoPortDoesntExist&) {
    // The same missing port has a different message in network-only mode.
    return NetworkOnlyMode() ? 22950 : 3050;
  } catch (const EQaldoPortInUse&) {
    return 23112;
  } catch (const ENetworkNotFound&) {
    // Without an interface the network counts as serial and gets 3086; the bridged kinds get 3085,
    // which speaks of the path to the network.
    const TNetworkInterfaceType kind = link ? link->GetInterfaceType() : nitSerial;
    return kind == nitBridge || kind == nitBridgeWireless ? 3085 : 3086;
  } catch (...) {
    // No number for this failure: ScanNetwork then offers it to TellGatewayAnswer and passes it on
    // if that does not take it.
    return 0;
  }
}

}  // namespace

// Runs the read and returns true when nothing was refused. Only a parameter format error is caught
// and told here; other exceptions go through to the caller, so a false result always means the
// installer has seen the refusal.
bool TellRefusals(const std::function<void()>& read) {
  try {
    read();
    return true;
  } catch (const EQaldoUnitParameterFormatError& refusal) {
    // The wait form goes first, so that it does not stand over the error message.
    HideWait();
    ErrorManager()->ShowErrorWithDetails(20042, {}, zarn_agent::RefusalLines(refusal));
    return false;
  }
}

void ReadGroupsAgain(TZarnUnit* unit) {
  // Each refused value is told when it is first met: a later, different value refused by the
  // same read is as new to the installer as one refused by the other read.
  std::vector<std::string> told = unit->ApplicationsRefused;
  // The earlier refusals are copied before the load, because reading the groups again may change
  // the unit's own lists.
  told.insert(told.end(), unit->GroupsRefused.begin(), unit->GroupsRefused.end());
  try {
    unit->LoadWith({"Groups"});
  } catch (const EQaldoUnitParameterFormatError& refusal) {
    // Lines are compared as whole texts, so the same slot refused with another value counts as
    // new. What was told before is swallowed here, and the rest is raised for the caller to tell.
    zarn_agent::TRefusals untold;
    for (std::string& line : zarn_agent::RefusalLines(refusal))
      if (std::find(told.begin(), told.end(), line) == told.end())
        untold.Texts.push_back(std::move(line));
    untold.RaiseAny();
  }
}

namespace {
// The failure waiting for the work's end; it goes with the call that passes it on.
std::weak_ptr<std::function<void()>> FailureAfterWork;
}  // namespace

// Passes a failure on once the running work is over, one at a time. While an earlier failure is
// still held by its waiting call, a further one is dropped; nothing happens without a failure or a
// context.
void PassOnAfterWork(QObject* context, std::exception_ptr failure) {
  if (!failure || !context || !FailureAfterWork.expired()) return;
  // Judged as it is met: a loss of the gateway may be over, and told, by the time it is due.
  auto held = std::make_shared<std::function<void()>>(ReportAfterWork(std::move(failure)));
  // Only a weak reference is kept here. The closure below owns the failure, so this expires by
  // itself when the closure is freed and the next failure can be taken.
  FailureAfterWork = held;
  AfterWork(context, [held] { TellingGatewayFailure(*held); });
}

// Two kinds of trouble leave a read: refused values are told at once, while the failure that kept
// values from being read waits for the end of the work.
void TellRefusalsPassingOn(QObject* context, const zarn_agent::TRefusals& refusals) {
  TellRefusals([&refusals] { refusals.RaiseAny(); });
  PassOnAfterWork(context, refusals.Unread);
}

// Reads a unit's groups again for its row. ReadGroupsAgain raises only refusals not told before,
// so the same bad value does not bring up a message at each reading.
void ReadGroupsForRow(QObject* context, TZarnUnit* unit) {
  zarn_agent::TRefusals refusals;
  refusals.TakeOrSkip([unit] { ReadGroupsAgain(unit); });
  TellRefusalsPassingOn(context, refusals);
}

// --- the duplicate-check progress line

std::string DuplicateCheckText(const std::string& line) {
  // Rewrites a progress line step by step. "120-completed MMI 4 of 16." becomes "Completed
  // Duplicate Check 4 of 16.", from which 4 and 16 are cut, and 4 * 100 / 16 gives "Duplicate Unit
  // Check 25% complete". The order matters: the later searches look for the words that the earlier
  // replacements put in.
  std::string text = ReplaceAll(line, "120-", "");
  text = ReplaceAll(text, "MMI", "Duplicate Check");
  text = ReplaceAll(text, "completed", "Completed");
  // Matches only after "MMI" has become "Duplicate Check" in the step above.
  text = ReplaceAll(text, "Duplicate Check failed - delaying for bridge recovery",
                    "Waiting for Bridge...");
  if (text.find("Completed Duplicate Check") != std::string::npos) {
    int done = 8, total = 16;
    const size_t of = text.find(" of ");
    if (of != std::string::npos) {
      // The done count is the last word before " of ", the total is what follows up to the first
      // full stop.
      const std::string before = text.substr(0, of);
      const size_t blank = before.find_last_of(' ');
      done = WordNumber(blank == std::string::npos ? before : before.substr(blank + 1), 8);
      std::string after = text.substr(of + 4);
      const size_t stop = after.find('.');
      total = WordNumber(stop == std::string::npos ? after : after.substr(0, stop), 16);
    }
    // A total of none leaves the share unknown: the line says how far the count got.
    if (total == 0)
      text = "Duplicate Unit Check " + std::to_string(done) + " runs complete";
    else
      text = "Duplicate Unit Check " +
             std::to_string(static_cast<int>(std::nearbyint(done * 100.0 / total))) + "% complete";
  }
  // An empty result tells DuplicateCheckProgress to leave the wait form's present text standing.
  if (text.find("CheckUnravel") != std::string::npos || text.find("error") != std::string::npos)
    return {};
  return text;
}

// --- TfrmPhysicalUnitsDisplay

TfrmPhysicalUnitsDisplay::TfrmPhysicalUnitsDisplay(QWidget* parent) : TfrmHint(parent) {
  setObjectName("TfrmPhysicalUnitsDisplay");
  // Plain widget flags: the form lives inside the browser's panel and is not a window of its own.
  setWindowFlags(Qt::Widget | Qt::FramelessWindowHint);
  setMinimumHeight(100);
  setFont(QFont("Tahoma", 8));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  pnlHeading = new QFrame(this);
  pnlHeading->setObjectName("pnlHeading");
  pnlHeading->setAutoFillBackground(true);
  pnlHeading->setStyleSheet("QFrame#pnlHeading { background-color: #00004F; }");
  auto* headingLayout = new QHBoxLayout(pnlHeading);
  headingLayout->setContentsMargins(4, 2, 4, 2);
  lblHeading = new QLabel("Units on Network", pnlHeading);
  lblHeading->setObjectName("lblHeading");
  lblHeading->setStyleSheet("color: white;");
  lblHeading->setFont(QFont("Verdana", 12, QFont::Bold));
  headingLayout->addWidget(lblHeading, 1);
  pnlHeadingRight = new QFrame(pnlHeading);
  pnlHeadingRight->setObjectName("pnlHeadingRight");
  headingLayout->addWidget(pnlHeadingRight);
  layout->addWidget(pnlHeading);

  tbMain = new QToolBar(this);
  tbMain->setObjectName("tbMain");
  tbMain->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  tbMain->setFloatable(false);
  tbMain->setMovable(false);
  btnRescanNetwork = AddToolItem(tbMain, "btnRescanNetwork", "Scan Network",
                                 "Scan the Network and retrieve a list of units present");
  btnScanForNew = AddToolItem(tbMain, "btnScanForNew", "Scan New", "");
  btnPing = AddToolItem(tbMain, "btnPing", "Ping",
                        "Ping makes a quick check to ensure that each unit is still present");
  btnIdentify = AddToolItem(
      tbMain, "btnIdentify", "Identify Unit",
      "Make the indicator lamps of the unit blink, so that the unit can be found on the wall");
  btnUpdateWirelessGatewayCache = AddToolItem(tbMain, "btnUpdateWirelessGatewayCache", "Update",
                                              "Update cached list of wireless units");
  tbMain->addSeparator();
  btnAddUnitToDatabase = AddToolItem(tbMain, "btnAddUnitToDatabase", "&Add Unit to DB",
                                     "Add Unit from Network to Database");
  btnReaddressToMatchDatabase =
      AddToolItem(tbMain, "btnReaddressToMatchDatabase", "Set Address to DB",
                  "Readdress the selected Unit to match the database either by Serial Number or by "
                  "Compatible Unit Type");
  btnMatchSerials = AddToolItem(tbMain, "btnMatchSerials", "Match Serials",
                                "Readdress all units that have matching Database units");
  tbMain->addSeparator();
  btnEditUnit = AddToolItem(tbMain, "btnEditUnit", "Edit Unit", "");
  btnVolts = AddToolItem(tbMain, "btnVolts", "Voltages", "Check all unit Voltages");
  btnUnravel = AddToolItem(tbMain, "btnUnravel", "Unravel",
                           "Unravelling ensures each unit has a unique address");
  btnReaddress = AddToolItem(tbMain, "btnReaddress", "Set Address", "Readdress Unit");
  btnTransferProgramming = AddToolItem(tbMain, "btnTransferProgramming", "All Units to DB",
                                       "Transfer Unit Programming from Network to Database");
  btnSingleUnitProgrammingToDatabase =
      AddToolItem(tbMain, "btnSingleUnitProgrammingToDatabase", "Unit to DB",
                  "Transfer Unit Programming from Network to Database");
  btnMakeNetwork =
      AddToolItem(tbMain, "btnMakeNetwork", "Make Network",
                  "Using the currently selected Bridge create a Network in the current project to "
                  "support the  Network this bridge provides access to");
  btnCreateDB = AddToolItem(tbMain, "btnCreateDB", "Snapshot ", "");
  // Created hidden and disabled; the selection decides later whether the action is enabled.
  btnIdentify->setVisible(false);
  btnIdentify->setEnabled(false);
  btnVolts->setVisible(false);
  // BindControls shows this one again in network-only mode.
  btnCreateDB->setVisible(false);
  // These need rows or a selection, so they start disabled and lsvUnitsChange enables them.
  for (QAction* item : {btnAddUnitToDatabase, btnReaddressToMatchDatabase, btnReaddress,
                        btnTransferProgramming, btnSingleUnitProgrammingToDatabase, btnMakeNetwork})
    item->setEnabled(false);
  layout->addWidget(tbMain);

  auto* body = new QHBoxLayout();
  lsvUnits = new QTreeWidget(this);
  lsvUnits->setObjectName("lsvUnits");
  lsvUnits->setRootIsDecorated(false);
  lsvUnits->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lsvUnits->setSelectionBehavior(QAbstractItemView::SelectRows);
  lsvUnits->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lsvUnits->setUniformRowHeights(true);
  // Cells may hold HTML for colours and bold text, which the standard delegate would show as raw
  // markup.
  lsvUnits->setItemDelegate(new THtmlCellDelegate(lsvUnits));
  // The column layout is a rule for the whole code: seven fixed columns, then the groups, then two
  // closing ones. With 12 groups that makes 21 columns, and BuildUnitRow gets the number of groups
  // back as the column count less 9.
  QStringList captions = {"Unit Type",        "Serial No.",      "Address",           "Part Name",
                          "Prim Application", "Sec Application", "Exists in Database"};
  for (int group = 1; group <= 12; ++group) captions << QString("Group %1").arg(group);
  captions << "Firmware"
           << "Network Specific";
  lsvUnits->setHeaderLabels(captions);
  lsvUnits->setColumnWidth(0, 70);
  // A serial number shows whole, in whatever font the display gives.
  lsvUnits->setColumnWidth(
      1, std::max(90, lsvUnits->fontMetrics().horizontalAdvance("0000 0000 0000") + 16));
  lsvUnits->setColumnWidth(4, 70);
  lsvUnits->setColumnWidth(5, 70);
  lsvUnits->setColumnWidth(6, 140);
  // Columns 7 to 18 are Group 1 to Group 12.
  for (int column = 7; column <= 18; ++column) lsvUnits->setColumnWidth(column, 80);
  body->addWidget(lsvUnits, 1);
  pnlUnravel = new QFrame(this);
  pnlUnravel->setObjectName("pnlUnravel");
  pnlUnravel->setFixedWidth(204);
  pnlUnravel->hide();
  body->addWidget(pnlUnravel);
  layout->addLayout(body, 1);

  // A selection change made while the hook is held, that is by code setting rows, does not make
  // the hook due. One made by the installer does, and the flag stays set until lsvUnitsChange
  // takes it.
  connect(lsvUnits, &QTreeWidget::itemSelectionChanged, this, Reporting([this] {
            if (!SelectionHookHeld || !*SelectionHookHeld) SelectionHookDue = true;
            SelectionChange();
          }));
  // The widths are written as the list stands once a wait is over: Qt sizes the columns of rows
  // a scan adds in its middle.
  connect(lsvUnits->header(), &QHeaderView::sectionResized, this,
          Reporting(ViewStepSlot(this, TStepNeeds::View, [this] { lsvUnitsColumnSized(); })));
  lsvUnits->header()->setSectionsClickable(true);
  lsvUnits->header()->setSortIndicatorShown(true);
  // A click on a header turns the arrow (the header's own rule: ascending, then the other
  // way round); the rows follow the arrow as it stands, never under a scan that adds them.
  connect(lsvUnits->header(), &QHeaderView::sortIndicatorChanged, this,
          Reporting(ViewStepSlot(this, TStepNeeds::View, [this] {
            lsvUnits->sortItems(lsvUnits->header()->sortIndicatorSection(),
                                lsvUnits->header()->sortIndicatorOrder());
          })));
  KeepRowsInArrowOrder(lsvUnits);
  // The list has the keyboard focus and would handle keys such as Ctrl+A itself, so its key
  // presses are looked at first.
  lsvUnits->installEventFilter(this);
  LoadColumnWidths();
  SortByAddress();
  FormCreated();
}

// Restores the stored widths. A column without a stored number keeps the width set by the
// constructor.
void TfrmPhysicalUnitsDisplay::LoadColumnWidths() {
  QSettings ini(QString::fromStdString(ColumnsIniFile()), QSettings::IniFormat);
  ini.beginGroup(ColumnSection);
  // Setting a width would otherwise report a resize for each column and write the file that is
  // just being read.
  QSignalBlocker block(lsvUnits->header());
  for (int column = 0; column < lsvUnits->columnCount(); ++column) {
    bool ok = false;
    const int width = ini.value(QString("col%1").arg(column)).toInt(&ok);
    if (ok) lsvUnits->setColumnWidth(column, width);
  }
}

// Stores the widths of all columns by their index whenever one changes. After a failed write
// ColumnSizeSaving stays false, so a read-only file is not tried again at each drag.
void TfrmPhysicalUnitsDisplay::lsvUnitsColumnSized() {
  if (!ColumnSizeSaving) return;
  lsvUnits->setUpdatesEnabled(false);
  QSettings ini(QString::fromStdString(ColumnsIniFile()), QSettings::IniFormat);
  ini.beginGroup(ColumnSection);
  for (int column = 0; column < lsvUnits->columnCount(); ++column)
    ini.setValue(QString("col%1").arg(column), lsvUnits->columnWidth(column));
  ini.endGroup();
  // Writing at once makes a failure visible in the status on the next line; otherwise it would
  // come up only later.
  ini.sync();
  if (ini.status() != QSettings::NoError) ColumnSizeSaving = false;
  lsvUnits->setUpdatesEnabled(true);
}

// The case of the caption does not matter; -1 means that no column has it.
int TfrmPhysicalUnitsDisplay::ColumnByCaption(const std::string& caption) const {
  for (int column = 0; column < lsvUnits->columnCount(); ++column)
    if (SameText(lsvUnits->headerItem()->text(column).toStdString(), caption)) return column;
  return -1;
}

// Also puts the sort arrow on the address column, so an order the installer chose earlier is
// replaced.
void TfrmPhysicalUnitsDisplay::SortByAddress() {
  const int column = ColumnByCaption("Address");
  if (column < 0) return;
  lsvUnits->sortItems(column, Qt::AscendingOrder);
}

// Brings the tool buttons in line with the selection. Adding to the database takes several units;
// readdressing, editing and the transfer of a single unit need exactly one.
void TfrmPhysicalUnitsDisplay::lsvUnitsChange() {
  const int selected = static_cast<int>(lsvUnits->selectedItems().size());
  btnAddUnitToDatabase->setEnabled(selected > 0);
  for (QAction* item :
       {btnReaddressToMatchDatabase, btnReaddress, btnSingleUnitProgrammingToDatabase, btnEditUnit})
    item->setEnabled(selected == 1);
  // With several rows selected there is no unit to ask, so what depends on a unit's abilities is
  // decided only for a single row.
  TZarnUnit* unit = selected == 1 ? UnitOfRow(lsvUnits->selectedItems().front()) : nullptr;
  if (unit) {
    btnIdentify->setEnabled(unit->SupportsIdentify());
    btnMakeNetwork->setEnabled(unit->CanMakeNetwork());
  } else {
    btnIdentify->setEnabled(false);
  }
  // Depends on the rows present and not on the selection, as the transfer takes the whole list.
  btnTransferProgramming->setEnabled(lsvUnits->topLevelItemCount() > 0);
  // The flag is taken and cleared even if the hook is not called, so an emptied selection leaves
  // nothing due for a later change made by code.
  const bool hookDue = std::exchange(SelectionHookDue, false);
  if (selected > 0 && hookDue && SelectionHook) SelectionHook();
}

namespace {

// A key the handler took is consumed: a key passed on from the list reaches the form, which
// would run the command a second time.
bool KeyHandled(TfrmPhysicalUnitsDisplay* form, QKeyEvent* event) {
  // The handler receives the key by reference and sets it to 0 to say that it took it. Any other
  // value goes on to the normal key handling.
  if (!form->OnKeyDown) return false;
  int key = event->key();
  form->OnKeyDown(key, event->modifiers());
  if (key != 0) return false;
  event->accept();
  return true;
}

}  // namespace

bool TfrmPhysicalUnitsDisplay::eventFilter(QObject* watched, QEvent* event) {
  // Qt does not support exceptions leaving an event handler, so a failure of the command is
  // reported here and does not pass into the event loop.
  return DeliverReportingExceptions([&]() -> bool {
    if (watched == lsvUnits && event->type() == QEvent::KeyPress &&
        KeyHandled(this, static_cast<QKeyEvent*>(event)))
      return true;
    return TfrmHint::eventFilter(watched, event);
  });
}

void TfrmPhysicalUnitsDisplay::keyPressEvent(QKeyEvent* event) {
  RunReporting([&] {
    if (!KeyHandled(this, event)) TfrmHint::keyPressEvent(event);
  });
}

// --- TddPhysicalUnitsDisplay

TfrmPhysicalUnitsDisplay* TddPhysicalUnitsDisplay::Display() const {
  // Null once the form is gone or before it is made, which is why the methods below ask before
  // using it.
  return qobject_cast<TfrmPhysicalUnitsDisplay*>(Form.data());
}

// Chooses how duplicate addresses are found. True: the gateway is asked before a scan. False: the
// conflicts recorded at the units and the network are used. Without the preference the answer is
// true.
bool TddPhysicalUnitsDisplay::Legacy() const {
  const TBooleanPreference* item = TobrinPreferences().LegacyDuplicateUnitsDetection;
  return item ? item->Value : true;
}

void TddPhysicalUnitsDisplay::CreateForm() {
  // The host shows the panel on every showing of its node: the form is made once.
  if (Form) return;
  // Without a browser the form is made without a parent.
  QWidget* host = Browser ? Browser->SecondPanel : nullptr;
  // The form fills its host panel.
  if (host && !host->layout()) {
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  auto* form = new TfrmPhysicalUnitsDisplay(host);
  form->move(1, 1);
  Form = form;
  form->SortByAddress();
}

// Connects the buttons once. A second pass would connect them again and run each command twice per
// click, so Bound is set before anything else.
void TddPhysicalUnitsDisplay::BindControls() {
  if (Bound) return;
  Bound = true;
  TddFoundationObject::BindControls();
  TfrmPhysicalUnitsDisplay* form = Display();
  // SelectionChanged decides about this button once a unit is selected.
  form->btnUnravel->setEnabled(false);
  // Commands go through RunOnNetwork, so none starts when the network has gone. The context as
  // receiver ends the connection when it is destroyed.
  auto bind = [this, form](QAction* item, std::function<void()> command) {
    QObject::connect(item, &QAction::triggered, Context(),
                     Reporting([this, command] { RunOnNetwork(command); }));
    (void)form;
  };
  bind(form->btnRescanNetwork, [this] { ScanNetwork(); });
  bind(form->btnScanForNew, [this] { ScanForNewUnits(); });
  bind(form->btnPing, [this] { PingUnits(); });
  bind(form->btnIdentify, [this] { IdentifyUnit(); });
  bind(form->btnUpdateWirelessGatewayCache, [this] { UpdateWirelessGatewayCache(); });
  bind(form->btnEditUnit, [this] { EditUnit(); });
  bind(form->btnVolts, [this] { ShowVoltages(); });
  bind(form->btnUnravel, [this] { Unravel(); });
  Commands.SelectedUnits = [this] { return SelectedUnits(); };
  Commands.OnRefreshUnitList = [this] { RefreshUnitList(); };
  // The commands object knows rows only by their position; -1 stands for no selection.
  Commands.SelectedRowIndex = [form] {
    const QList<QTreeWidgetItem*> selected = form->lsvUnits->selectedItems();
    return selected.isEmpty() ? -1 : form->lsvUnits->indexOfTopLevelItem(selected.front());
  };
  // An index past the end is ignored, as the list may have become shorter after a command.
  Commands.OnSelectRowIndex = [form](int index) {
    if (index >= form->lsvUnits->topLevelItemCount()) return;
    form->lsvUnits->clearSelection();
    form->lsvUnits->topLevelItem(index)->setSelected(true);
  };
  bind(form->btnAddUnitToDatabase, [this] { Commands.AddUnitsToDatabase(); });
  bind(form->btnReaddressToMatchDatabase, [this] { Commands.SetAddressToDatabase(); });
  bind(form->btnMatchSerials, [this] { Commands.MatchSerials(); });
  bind(form->btnReaddress, [this] { Commands.SetAddress(); });
  // The commands object keeps the outcome of the transfer, so it is copied after the command has
  // returned. The snapshot below does the same.
  bind(form->btnTransferProgramming, [this] {
    Commands.AllUnitsToDatabase();
    LastTransferDone = Commands.LastTransferDone;
  });
  bind(form->btnSingleUnitProgrammingToDatabase, [this] { Commands.UnitToDatabase(); });
  bind(form->btnMakeNetwork, [this] { Commands.MakeNetwork(); });
  bind(form->btnCreateDB, [this] {
    Commands.Snapshot();
    LastTransferDone = Commands.LastTransferDone;
  });
  QObject::connect(form->lsvUnits, &QTreeWidget::itemDoubleClicked, Context(),
                   Reporting([this] { RunOnNetwork([this] { EditUnit(); }); }));
  form->OnKeyDown = [this](int& key, Qt::KeyboardModifiers shift) { KeyDown(key, shift); };
  form->SelectionHook = [this] { SelectionChanged(); };
  // The form watches this flag by its address, so holding it here also keeps the form from marking
  // the hook as due.
  form->SelectionHookHeld = &SelectingRows;
  form->btnReaddress->setText("Readdress");
  if (!NetworkOnlyMode()) {
    // Outside network-only mode this is the last step; everything below adapts the panel to
    // network-only mode.
    form->lsvUnits->setColumnWidth(6, 105);
    return;
  }
  for (QAction* item :
       {form->btnUnravel, form->btnScanForNew, form->btnPing, form->btnAddUnitToDatabase,
        form->btnReaddressToMatchDatabase, form->btnMatchSerials, form->btnTransferProgramming,
        form->btnSingleUnitProgrammingToDatabase, form->btnMakeNetwork,
        form->btnUpdateWirelessGatewayCache})
    item->setVisible(false);
  form->btnCreateDB->setVisible(true);
  form->btnRescanNetwork->setText("Scan Zarn");
  form->btnRescanNetwork->setShortcut(QKeySequence(Qt::Key_F2));
  // A width of 0 hides "Exists in Database", just as the buttons that work with the database are
  // hidden above.
  form->lsvUnits->setColumnWidth(6, 0);
}

// Builds the physical units from the cached tree. A caller that passes refusals tells them itself,
// together with others; without them they are told at once.
void TddPhysicalUnitsDisplay::LoadFromCachedTree(zarn_agent::TRefusals* refusals) {
  if (!Network) return;
  TOwned<TZarnNetworkQaldoAgent> agent(New<TZarnNetworkQaldoAgent>());
  agent->Target = Network;
  if (refusals)
    refusals->Take([&] { LoadPhysicalUnitsFromTree(agent.get()); });
  else
    TellRefusals([&] { LoadPhysicalUnitsFromTree(agent.get()); });
}

// Rebuilds the rows from the network's physical units. The selection is kept by position and not
// by unit, so after a change of order or number another unit may be selected.
void TddPhysicalUnitsDisplay::RefreshUnitList() {
  TfrmPhysicalUnitsDisplay* form = Display();
  if (!form || !Network) return;
  CheckRebuild("The physical units list");
  QTreeWidget* list = form->lsvUnits;
  const QList<QTreeWidgetItem*> selected = list->selectedItems();
  const int index = selected.isEmpty() ? -1 : list->indexOfTopLevelItem(selected.front());
  {
    list->setUpdatesEnabled(false);
    // Painting is switched on again on every way out, including an exception while a row is built.
    TScopeEnd paint([list] { list->setUpdatesEnabled(true); });
    // The columns have to be there first: BuildUnitRow takes the number of group cells from the
    // column count.
    UpdateGroupColumns();
    // This also drops the subscriptions, which is why the units and the network are followed
    // afresh below.
    ClearList();
    for (int i = 0; i < Network->PhysicalUnits->GetCount(); ++i)
      BuildUnitRow(Network->PhysicalUnits->UnitAt(i), new TListRow(list), false);
    // What the database holds (a unit another program deleted let go) is each row's "Exists in
    // Database": a change of the network shows again in every row.
    // A network the model let go (another program deleted it) leaves the panel with its rows:
    // nothing it shows or does reaches the freed network or its units.
    Follow(Network, [this](bool destroyed) {
      if (!Network) return;
      if (destroyed) {
        // Runs inside the subscriber's own handler, so ClearList retires that subscriber and does
        // not free it under its own call.
        ClearList();
        SetNetwork(nullptr);
        return;
      }
      for (int i = 0; i < Network->PhysicalUnits->GetCount(); ++i)
        UnitStateChanged(Network->PhysicalUnits->UnitAt(i), false);
    });
    UpdateHeading();
    form->SortByAddress();
  }
  // Done after sorting and outside the held flag, so the hook runs and the browser's list follows.
  // A list that became shorter than the old position gets no selection.
  if (index >= 0 && index < list->topLevelItemCount()) list->topLevelItem(index)->setSelected(true);
  form->btnUpdateWirelessGatewayCache->setVisible(Network->HasWirelessUnit());
}

// Widens the table for a network whose units have more than 12 groups; it does not narrow it
// again. With 16 groups the 21 columns become 7 + 16 + 2 = 25, and BuildUnitRow gets 25 - 9 = 16
// group cells.
void TddPhysicalUnitsDisplay::UpdateGroupColumns() {
  TfrmPhysicalUnitsDisplay* form = Display();
  const int groups = Network->UnitGroupColumnCount();
  QTreeWidget* list = form->lsvUnits;
  if (groups <= 12 || list->columnCount() >= groups + 7) return;
  QTreeWidgetItem* header = list->headerItem();
  QStringList captions;
  for (int column = 0; column < 7; ++column) captions << header->text(column);
  for (int group = 1; group <= groups; ++group) captions << QString("Group %1").arg(group);
  captions << "Firmware"
           << "Network Specific";
  // The widths are noted before the captions change. The first 19 columns get theirs back, and the
  // added groups start at 80.
  std::vector<int> widths;
  for (int column = 0; column < list->columnCount(); ++column)
    widths.push_back(list->columnWidth(column));
  list->setHeaderLabels(captions);
  for (int column = 0; column < 7 + 12; ++column) list->setColumnWidth(column, widths[column]);
  for (int column = 7 + 12; column < 7 + groups; ++column) list->setColumnWidth(column, 80);
}

// Counts the network's physical units and not the rows. The network must be set here, as it is not
// asked about.
void TddPhysicalUnitsDisplay::UpdateHeading() {
  if (TfrmPhysicalUnitsDisplay* form = Display())
    form->lblHeading->setText(QString::fromStdString(
        "Units on Network (" + std::to_string(Network->PhysicalUnits->GetCount()) + ")"));
}

// Fills a row from its unit. With update false the row is new and already in the list: it is
// dropped if the unit has a row, otherwise the unit is followed from now on. With update true an
// existing row is filled again.
void TddPhysicalUnitsDisplay::BuildUnitRow(TZarnUnit* unit, QTreeWidgetItem* row, bool update) {
  CheckRebuild("A physical unit's row");
  TfrmPhysicalUnitsDisplay* form = Display();
  QTreeWidget* list = form->lsvUnits;
  if (!update) {
    // Skips the new row itself. Deleting a tree item also takes it out of the list, so the caller
    // must not use the row after this call.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      if (list->topLevelItem(i) != row && UnitOfRow(list->topLevelItem(i)) == unit) {
        delete row;
        return;
      }
  }
  // Emptying the cells first keeps nothing of the earlier content when fewer cells are written
  // below.
  for (int column = 0; column < list->columnCount(); ++column) SetListCell(row, column, "");
  // With the gateway's own duplicate check in use, the conflict mark is ignored and the row looks
  // normal.
  const bool conflict = unit->HasAddressConflict() && !Legacy();
  // Where the database holds a unit at this address, its catalogue number is preferred for looking
  // up the description.
  std::string catalogNumber = unit->CatalogNumber->GetAsString();
  if (unit->IsDatabaseUnitPresent())
    if (TZarnUnit* twin = Network->Units->FindByAddress(unit->GetAddress()))
      catalogNumber = twin->CatalogNumber->GetAsString();
  TZarnInstallation* installation = InstallationOf(Network);
  TQaldoUnitCatalog* catalog = installation ? installation->GetUnitCatalog() : nullptr;
  const std::string type = unit->GetUnitType();
  const std::string description =
      catalog ? catalog->GetUnitTypeDescription(type, catalogNumber) : std::string();
  // The type cell, in order of urgency: an address conflict, then type and description, then a
  // failed scan in red, and at last the bare type if the catalogue has no description.
  std::vector<TListCell> cells;
  if (conflict)
    cells.push_back("Unit Address Conflict - Unravel Required " + description);
  else if (!description.empty())
    cells.push_back(type + " - " + description);
  else if (type == "ERROR")
    cells.push_back({ColourHtmlText("Error - Failed to scan unit", clRed), true});
  else
    cells.push_back(type);
  cells.push_back(FormatUnitSerialNumber(unit));
  const std::string decimal = unit->Address->GetDecimalText();
  // An undefined address stands alone; a defined one is shown as decimal with the hexadecimal form
  // in brackets.
  cells.push_back(decimal == "Undefined" ? decimal
                                         : decimal + " (" + unit->Address->GetHexText() + ")");
  cells.push_back(unit->GetUnitName());
  for (const std::string& name : {unit->GetApplicationName(), unit->GetApplication2Name()})
    cells.push_back(name == UnusedText ? Silver("Unused") : TListCell(name));
  // 0 is a full match, 3 a match by address and 2 one by serial number; other results show a red
  // "No".
  switch (MatchUnitInList(Network->Units, unit)) {
    case 0: cells.push_back("Yes"); break;
    case 3: cells.push_back("Address Only"); break;
    case 2: cells.push_back("Serial Number Only"); break;
    default: cells.push_back({ColourHtmlText("No", clRed), true}); break;
  }
  // Nine columns are not groups: the seven in front and the two at the end.
  const int groupColumns = list->columnCount() - 9;
  for (int slot = 0; slot < groupColumns; ++slot) {
    // A slot beyond the unit's own groups has no group and shows as "Unused", so units with few
    // groups fit the same table.
    TZarnGroup* group = slot < unit->Groups->GetCount() ? unit->Groups->GroupAt(slot) : nullptr;
    if (group && unit->IsGroupSlotUsed(slot) && !IsUnusedObject(group)) {
      // By number: a group the project lacks is held apart from its application's own.
      const bool secondary = unit->GetApplication2() && group->GetApplication() &&
                             group->GetApplication()->GetNumber() ==
                                 unit->GetApplication2()->GetNumber();
      cells.push_back((secondary ? "(S) " : "") + group->GetTagName());
    } else {
      cells.push_back(Silver("Unused"));
    }
  }
  cells.push_back(unit->GetFirmwareVersion());
  // Shown only for a network without wireless units, and only when a voltage was read, 0 meaning
  // none.
  cells.push_back(!Network->HasWirelessUnit() && unit->Voltage != 0
                      ? "Voltage=" + UnitVoltageText(unit->Voltage)
                      : std::string());
  for (size_t column = 0; column < cells.size() && static_cast<int>(column) < list->columnCount();
       ++column) {
    TListCell cell = cells[column];
    // Newly found units and conflicts are bold. The cell is turned into HTML first, so that plain
    // text with special characters survives the markup; the red of a conflict is laid around the
    // bold text.
    if (unit->NewlyFound || conflict) cell = {Bold(CellHtml(cell)), true};
    if (conflict) cell.Text = ColourHtmlText(cell.Text, clRed);
    SetListCell(row, static_cast<int>(column), cell);
  }
  // The address column sorts by number: its text begins with three digits.
  row->setData(0, Qt::UserRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(unit)));
  list->scrollToItem(row);
  // A rebuilt row has its subscription already; a second one would report each change twice.
  if (update) return;
  Follow(unit, [this, unit](bool destroyed) { UnitStateChanged(unit, destroyed); });
}

// Subscribes to an object's state and calls back with true when the message is its destruction.
// The subscriptions last until ClearList, which must therefore run before the rows are built anew.
void TddPhysicalUnitsDisplay::Follow(TKeshElement* object,
                                     std::function<void(bool destroyed)> changed) {
  auto* subscriber = New<TKeshElementStateSubscriber>(
      object,
      [this, changed = std::move(changed)](TSubscriber*, TObject*, TMessageResult*,
                                           TClass messageClass) {
        // While the depth is above 0 ClearList frees no subscriber. The local object lowers it
        // again even if the callback throws; otherwise retired subscribers would pile up.
        ++HandlerDepth;
        struct TEnd {
          int& Depth;
          ~TEnd() { --Depth; }
        } end{HandlerDepth};
        changed(messageClass && messageClass->InheritsFrom(TObjectDestroyedMessage::StaticClass()));
      },
      true);
  Subscriptions.push_back(subscriber);
}

// Empties the list together with everything that refers to its units: the selection, the
// subscriptions and the rows waiting to be rebuilt. May be called from within a state handler.
void TddPhysicalUnitsDisplay::ClearList() {
  TfrmPhysicalUnitsDisplay* form = Display();
  if (!form || !form->lsvUnits) return;
  // Clearing the selection is not the installer's doing, so it must not reach the browser's list.
  SelectingRows = true;
  form->lsvUnits->clearSelection();
  SelectingRows = false;
  // A subscriber whose own handler is running is freed once no handler runs.
  if (HandlerDepth == 0) {
    for (TObject* subscriber : Retired) FreeObject(subscriber);
    Retired.clear();
  }
  for (TObject* subscriber : Subscriptions) {
    // Deactivated first, so a retired subscriber that is still allocated reports nothing more.
    static_cast<TSubscriber*>(subscriber)->Deactivate();
    if (HandlerDepth == 0)
      FreeObject(subscriber);
    else
      Retired.push_back(subscriber);
  }
  Subscriptions.clear();
  // These units may be about to go; a rebuild already scheduled then finds nothing to do.
  ChangedUnits.clear();
  form->lsvUnits->clear();
}

// A destroyed physical unit empties the list at once, all rows included, while an ordinary change
// only marks the unit for a later rebuild.
void TddPhysicalUnitsDisplay::UnitStateChanged(TZarnUnit* unit, bool destroyed) {
  if (Destroying || !Display()) return;
  // A row must not outlive its unit: it goes at once, whatever runs.
  if (destroyed) {
    if (unit->Physical) ClearList();
    return;
  }
  // A unit changes in the middle of work (a scan reading its groups, a gateway wait of a dialog
  // over the panel): its row, the list's scroll and the selection it drives are rebuilt once
  // the work is over, never under it.
  if (std::find(ChangedUnits.begin(), ChangedUnits.end(), unit) != ChangedUnits.end()) return;
  ChangedUnits.push_back(unit);
  // Only the first changed unit schedules the rebuild. Those that follow before it runs join the
  // same list, so 50 changes in one piece of work lead to one pass.
  if (ChangedUnits.size() == 1) AfterWork(Context(), [this] { RebuildChangedRows(); });
}

void TddPhysicalUnitsDisplay::RebuildChangedRows() {
  std::vector<TZarnUnit*> changed;
  // Taken out before the work, so a change reported during the rebuild starts a new round and does
  // not alter the list being walked through.
  changed.swap(ChangedUnits);
  TfrmPhysicalUnitsDisplay* form = Display();
  if (Destroying || !form) return;
  // Only units that still have a row: the list was emptied of any unit that went meanwhile.
  QTreeWidget* list = form->lsvUnits;
  for (TZarnUnit* unit : changed)
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      if (UnitOfRow(list->topLevelItem(i)) == unit) BuildUnitRow(unit, list->topLevelItem(i), true);
}

// The first of the selected rows if there are several, null if there is none.
TZarnUnit* TddPhysicalUnitsDisplay::SelectedUnit() {
  TfrmPhysicalUnitsDisplay* form = Display();
  if (!form) return nullptr;
  const QList<QTreeWidgetItem*> selected = form->lsvUnits->selectedItems();
  return selected.isEmpty() ? nullptr : UnitOfRow(selected.front());
}

// Carries the panel's selection over to the browser's units list. It looks for the matching
// database unit, selects its row there, and colours it normally for the same unit or red for a
// partial match.
void TddPhysicalUnitsDisplay::SelectionChanged() {
  if (SelectingRows) return;
  TfrmPhysicalUnitsDisplay* form = Display();
  SetListSelectionColours(form->lsvUnits, false);
  TZarnUnit* unit = SelectedUnit();
  TnmUnits* node = ShownUnitsNode(Browser);
  // Only when the browser shows the units of this very network; another list must not be touched.
  if (node && node->Network() == Network && unit) {
    node->DeselectUnitRow();
    TZarnUnitManager* units = Network->Units;
    TZarnUnit* twin = nullptr;
    bool red = true;
    // The order runs from the surest match down: the same unit, then one found by serial number,
    // then one of the same model at the same address. Only the first is not red.
    if (units->ContainsSameUnit(unit)) {
      twin = units->FindByAddress(unit->GetAddress());
      red = false;
    } else if (units->IsDuplicate(unit, false)) {
      twin = units->FindBySerial(FormatUnitSerialNumber(unit));
    } else if (TZarnUnit* atAddress = units->FindByAddress(unit->GetAddress());
               atAddress && atAddress->IsSameModelAs(unit)) {
      twin = atAddress;
    }
    if (twin) {
      node->SelectUnitRows(twin);
      if (Browser->ListView) SetListSelectionColours(Browser->ListView, red);
    } else if (Browser->ListViewActive) {
      BrowserClearToolbarItems(Browser, false);
      BrowserSetListViewActive(Browser, false);
    }
  }
  // With the gateway's check no selection is needed, since the command finds the duplicates
  // itself. Otherwise the selected unit must have a conflict.
  form->btnUnravel->setEnabled(Legacy() || (unit && unit->HasAddressConflict()));
}

// The opposite direction of SelectionChanged. The flag is held throughout, as the two lists would
// otherwise keep selecting each other's rows.
void TddPhysicalUnitsDisplay::SelectUnitRow(TZarnUnit* unit, bool red) {
  TfrmPhysicalUnitsDisplay* form = Display();
  if (!form) return;
  SelectingRows = true;
  QTreeWidget* list = form->lsvUnits;
  list->clearSelection();
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (UnitOfRow(list->topLevelItem(i)) == unit) {
      list->topLevelItem(i)->setSelected(true);
      list->scrollToItem(list->topLevelItem(i));
    }
  SetListSelectionColours(list, red);
  SelectingRows = false;
}

void TddPhysicalUnitsDisplay::ClearSelection() {
  TfrmPhysicalUnitsDisplay* form = Display();
  if (!form) return;
  SelectingRows = true;
  form->lsvUnits->clearSelection();
  SelectingRows = false;
}

// F6 readdresses the unit selected in the browser's list and Shift+F6 the one in this panel. The
// key is set to 0 before the command runs, which marks it as taken.
void TddPhysicalUnitsDisplay::KeyDown(int& key, Qt::KeyboardModifiers shift) {
  if (key == Qt::Key_F6 && !(shift & Qt::ShiftModifier)) {
    key = 0;
    RunOnNetwork([this] { ReaddressDatabaseUnit(); });
  } else if (key == Qt::Key_A && (shift & Qt::ControlModifier)) {
    key = 0;
    Display()->lsvUnits->selectAll();
  } else if (key == Qt::Key_F6) {
    key = 0;
    RunOnNetwork([this] { Commands.SetAddress(); });
  }
}

void TddPhysicalUnitsDisplay::RunOnNetwork(const std::function<void()>& action) {
  // Asked once the gateway lost meanwhile was tried: what that found may have let the network go.
  RunGatewayAction([this, &action] {
    if (Network) action();
  });
}

// In the order of the rows from top to bottom, whatever the order in which they were selected.
std::vector<TZarnUnit*> TddPhysicalUnitsDisplay::SelectedUnits() {
  std::vector<TZarnUnit*> units;
  TfrmPhysicalUnitsDisplay* form = Display();
  if (!form) return units;
  for (int i = 0; i < form->lsvUnits->topLevelItemCount(); ++i)
    if (QTreeWidgetItem* row = form->lsvUnits->topLevelItem(i); row->isSelected())
      if (TZarnUnit* unit = UnitOfRow(row)) units.push_back(unit);
  return units;
}

// Works on the browser's list and not on this panel, and does nothing unless the first selected
// item there is a unit node.
void TddPhysicalUnitsDisplay::ReaddressDatabaseUnit() {
  if (!Browser || !Browser->ListView) return;
  const QList<QTreeWidgetItem*> selected = Browser->ListView->selectedItems();
  if (selected.isEmpty()) return;
  if (auto* manager = dynamic_cast<TnmZarnUnit*>(NodeManagerOf(selected.front())))
    manager->Readdress();
}

bool TddPhysicalUnitsDisplay::IsNetworkUnitEdited() { return Commands.IsNetworkUnitEdited(); }

void TddPhysicalUnitsDisplay::RefreshBrowserRows() { Commands.RefreshBrowserRows(); }

void TddPhysicalUnitsDisplay::RefreshUnitsNode() { Commands.RefreshUnitsNode(); }

// Opens the selected unit's editor. Both lists are disabled meanwhile, so a second double click
// cannot open another one while the unit is being read.
void TddPhysicalUnitsDisplay::EditUnit() {
  TfrmPhysicalUnitsDisplay* form = Display();
  if (!form) return;
  struct TEnable {
    TddPhysicalUnitsDisplay* Self;
    // Runs on every way out, early returns and exceptions included, and asks for the form again
    // because it may have gone in the meantime.
    ~TEnable() {
      if (TfrmPhysicalUnitsDisplay* f = Self->Display()) {
        f->btnEditUnit->setEnabled(true);
        f->lsvUnits->setEnabled(true);
      }
      if (Self->Browser && Self->Browser->ListView) Self->Browser->ListView->setEnabled(true);
    }
  } enable{this};
  form->btnEditUnit->setEnabled(false);
  form->lsvUnits->setEnabled(false);
  if (Browser && Browser->ListView) Browser->ListView->setEnabled(false);
  TZarnUnit* unit = SelectedUnit();
  if (!unit) return;
  // Its open dialog holds what the installer typed in the unit: it only comes forward, and
  // nothing is read into the unit under it.
  if (TApplicationManager* manager = CurrentApplicationManager();
      manager && manager->IsObjectEdited(unit)) {
    manager->BringDirectorToFront(unit);
    return;
  }
  // A conflicting address does not say which unit would answer, so the installer gets a message
  // and no editor.
  if (unit->HasAddressConflict() && !Legacy()) {
    ShowNumberedMessage(26001);
    return;
  }
  // An empty part name is taken as a sign that the unit was not read yet. Refused values are told,
  // but the editor still opens.
  if (unit->GetUnitName().empty()) {
    TellRefusals([this, unit] { RefreshPhysicalUnit(unit); });
    TUpdateBracket update(unit);
    unit->LoadWith({"Partname"});
  }
  if (!TZarnUnitGUIAgent::OpenUnitEditor(unit)) return;
  if (TApplicationManager* manager = CurrentApplicationManager())
    if (auto* editor = dynamic_cast<TddZarnUnit*>(manager->FindDirector(unit)))
      editor->Browser = Browser;
}

// --- the scan

void TddPhysicalUnitsDisplay::EnterBusyState() {
  // The counterpart is LeaveBusyState. A cancel left over from an earlier wait is cleared, as it
  // would otherwise stop the new scan at its first unit.
  Busy = true;
  BeginWait();
  if (TApplicationManager* manager = CurrentApplicationManager()) manager->ResetWaitCancel();
  BrowserDisableHost(Browser);
  SetChildControlsEnabled(Display(), false);
}

void TddPhysicalUnitsDisplay::LeaveBusyState() {
  // Closing can run twice, once on an early return and again if that throws, so a second call has
  // to do nothing: EndWait must run once per BeginWait.
  if (!Busy) return;
  Busy = false;
  HideWait();
  EndWait();
  BrowserEnableHost(Browser);
  SetChildControlsEnabled(Display(), true);
}

// Ends a scan on its various ways out: saves the project, enables host and panel, and then offers
// to resolve the address conflicts found. The question comes after the busy state has ended, so
// the unravel dialog opens over enabled controls; answering Yes may lead to another scan.
void TddPhysicalUnitsDisplay::Closing() {
  {
    // A project save the gateway refuses must not leave host and panel disabled.
    TScopeEnd leave([this] { LeaveBusyState(); });
    if (TProject* project = Network->GetProject()) project->SaveWith({"ProjectSave"});
  }
  if (!Legacy() && !Network->AddressConflicts.empty() && ShowNumberedMessage(7092) == 1)
    UnravelConflicts();
}

// Runs a whole scan: flush, open the network, check for duplicates where the gateway does it,
// synchronise, then close. Nothing starts while a unit of the network is being edited, since the
// scan discards the units found before.
void TddPhysicalUnitsDisplay::ScanNetwork() {
  if (!Network || IsNetworkUnitEdited()) return;
  ExpectFoundUnitsFree(Network);
  // Closing asks about these conflicts, so those of an earlier scan must be gone.
  Network->AddressConflicts.clear();
  TNetworkInterface* link = Network->GetInterface();
  const std::string port = link ? link->InterfaceAddress->GetAsString() : std::string();
  if (NetworkOnlyMode()) {
    if (TBooleanPreference* item = TobrinPreferences().AutoInvokeMacroFunctionDialog)
      item->Value = true;
    // Neither of these failures stops the scan: an operation in progress is passed over and a
    // timeout is only told.
    try {
      Network->LoadWith({"NetworkClose"});
    } catch (const EQaldoNetFailedToCloseOperationInProgress&) {
    } catch (const EQaldoCommandTimeOut&) {
      ShowNumberedMessage(23120);
    }
    PrepareReducedModeNetwork();
  }
  // Before the physical units are cleared below, as the rows and subscriptions point at them.
  ClearList();
  try {
    // A failure here returns without Closing, because the busy state has not been entered yet.
    Network->SaveWith({"NetworkNoSync"});
    Network->LoadWith({"NetFlush"});
  } catch (const EQaldoObjectException&) {
    ShowNumberedMessage(22920);
    return;
  } catch (const std::exception& e) {
    if (!TellGatewayAnswer(52123, e)) throw;
    return;
  }
  // The state of an earlier scan is reset before the first report can arrive; a leftover
  // ScanAbandoned would make ScanProgress ignore the new reports.
  CancelRequested = false;
  ScanAbandoned = false;
  ScanUnitCount = 0;
  ScanRetrievedCount = 0;
  ScanRefusals = {};
  EnterBusyState();
  // From here every way out runs the closing steps; a failure outside the tables passes on
  // after them.
  try {
    Network->PhysicalUnits->Clear();
    ShowWait("Attempting to open Network");
    try {
      Network->LoadWith({"NetworkOpen"});
    } catch (const std::exception& e) {
      // Taken while the exception is being handled, since the current exception is gone after the
      // clause.
      const int message = OpenFailureMessage(std::current_exception(), link);
      // Silence, and a refusal the table does not name, are the network failing to open.
      if (message != 0 && message != 3051)
        ShowNumberedMessage(message, {port});
      else if (!TellGatewayAnswer(3051, e))
        throw;
      Closing();
      return;
    }
    // The check comes before the scan, so that units sharing an address can be separated first and
    // then be found one by one.
    if (Legacy()) {
      ShowWait("Checking for duplicate units");
      std::string duplicates;
      try {
        duplicates = CheckDuplicates(ScanRefusals);
      } catch (const ECheckUnravelFailed&) {
        ShowNumberedMessage(3051);
        Closing();
        return;
      }
      if (!Trim(duplicates).empty() && ShowNumberedMessage(7092) == 1) {
        // The wait of the busy state is lifted for the dialog and begun again afterwards, even if
        // the dialog throws, so that LeaveBusyState finds a wait to end.
        EndWait();
        TScopeEnd waitAgain([] { BeginWait(); });
        ShowUnravel(duplicates);
      }
      // The gateway needs a moment after the check before the scan.
      plat::Sleep(200);
    }
    // Made on the first scan and then kept by the network for later ones.
    auto* synchroniser =
        dynamic_cast<TZarnNetworkSynchroniser*>(Network->Synchroniser->GetObject());
    if (!synchroniser) {
      synchroniser =
          New<TZarnNetworkSynchroniser>(Network, Network->TCustomKeshObject::GetWorkSpace());
      Network->Synchroniser->SetObject(synchroniser);
    }
    synchroniser->OnSyncMessage = [this](TZarnNetworkSynchroniser* sender,
                                         TZarnNetworkSynchroniserMessage report) {
      ScanProgress(sender, report);
    };
    // The callback holds a pointer to this object, while the synchroniser stays with the network,
    // so it must not keep the callback beyond the scan.
    struct TDetach {
      TZarnNetworkSynchroniser* Synchroniser;
      ~TDetach() { Synchroniser->OnSyncMessage = nullptr; }
    } detach{synchroniser};
    ShowWait("Scanning Network");
    try {
      // ScanProgress is called from inside this call, once per report.
      Network->Synchronise();
    } catch (const ENetSyncAlreadyInProgress&) {
      ShowNumberedMessage(22920);
      Closing();
      return;
    } catch (const EQaldoNetworkSyncFailed&) {
      // Unlike the failures beside it this one does not return: the units found so far stay, their
      // refusals are told and the status is loaded.
      ShowNumberedMessage(52123);
      if (Display()) Display()->repaint();
    } catch (const ENbxNotAccessible&) {
      ShowNumberedMessage(22947, {port});
      Closing();
      return;
    }
    TellRefusals([this] { ScanRefusals.RaiseAny(); });
    Network->LoadWith({"LoadStatus"});
  } catch (...) {
    Closing();
    throw;
  }
  // A cancelled scan gets no completion report, whose refresh would count the units kept.
  if (ScanAbandoned) UpdateHeading();
  Closing();
  ScanRequested = 0;
}

// Handles the synchroniser's reports: the count sets the total, each unit found gets an object and
// a row, and the finish reads the details and rebuilds the list.
void TddPhysicalUnitsDisplay::ScanProgress(TZarnNetworkSynchroniser* synchroniser,
                                           const TZarnNetworkSynchroniserMessage& report) {
  // A cancel noticed at one report takes effect at the next. From then on ScanAbandoned drops the
  // remaining reports, the finish included, so groups are not read for a cancelled scan.
  if (CancelRequested) {
    Network->SynchroniseCancel();
    CancelRequested = false;
    ScanAbandoned = true;
    return;
  }
  if (report.Kind == smDatabaseUnitFailed || ScanAbandoned) return;
  TZarnNetworkSynchroniserStatus* status = synchroniser->GetStatus();
  TApplicationManager* manager = CurrentApplicationManager();
  switch (report.Kind) {
    case smUnitCount:
      ClearList();
      ScanUnitCount = status->UnitCount;
      ShowWait("Unit Count : " + std::to_string(ScanUnitCount) + " - starting unit scan");
      break;
    case smUnitFound: {
      ++ScanRetrievedCount;
      ShowWait("Retrieving unit " + std::to_string(ScanRetrievedCount) + " of " +
               std::to_string(ScanUnitCount));
      // A unit at an address no unit can have makes no row; it is told after the scan.
      int32_t address = 0;
      if (ScanRefusals.Take(
              [&] { address = zarn_agent::FoundUnitAddress(Trim(status->Address)); })) {
        TZarnUnit* unit = UnitTypeFactory()->CreateUnitIn(
            Network->TCustomKeshObject::GetWorkSpace(), status->UnitType, status->FirmwareVersion);
        // The unit joins the network before it gets its type, addresses and row, so it belongs to
        // the list that RefreshUnitList and the heading use.
        Network->PhysicalUnits->Add(unit);
        unit->SetPhysical(true);
        unit->SetUnitType(UpperCase(status->UnitType));
        unit->SetUnitAddress(address);
        unit->SetAddress(address);
        unit->SetFirmwareVersion(status->FirmwareVersion);
        unit->SerialNumber->SetAsString(status->SerialNumber);
        if (TfrmPhysicalUnitsDisplay* form = Display()) {
          BuildUnitRow(unit, new TListRow(form->lsvUnits), false);
          // Painted at once, since the scan holds the thread and the row might otherwise show only
          // after it.
          form->lsvUnits->repaint();
        }
      }
      if (manager && manager->WaitForm && manager->WaitFormCancelled()) {
        manager->ResetWaitCancel();
        CancelRequested = true;
        // The wait form goes at once; host and panel stay disabled until the scan returns,
        // so that nothing starts inside it.
        HideWait();
      }
      break;
    }
    case smFinished:
      // Groups and part names are read first and the list is rebuilt last, so the rows show the
      // complete units.
      RetrieveGroups();
      RefreshBrowserRows();
      {
        TUpdateBracket networkUpdate(Network);
        for (int i = 0; i < Network->PhysicalUnits->GetCount(); ++i) {
          TZarnUnit* unit = Network->PhysicalUnits->UnitAt(i);
          TUpdateBracket unitUpdate(unit);
          unit->LoadWith({"Partname"});
        }
      }
      RefreshUnitList();
      break;
    default: break;
  }
}

// Returns the addresses with more than one unit as comma text, blank if there are none. A timeout
// and a failed MMI both become ECheckUnravelFailed, so callers handle one type; other failures
// pass through.
std::string TddPhysicalUnitsDisplay::CheckDuplicates(zarn_agent::TRefusals& refusals) {
  auto command = MakeCommand<TqdcNetCheckUnravel>(Network->GetCommunicator());
  command->Network = Network->GetObjectPath();
  command->SetTimeOut(CheckUnravelTimeOut);
  const TIntegerPreference* mmi = TobrinPreferences().MMICount;
  // 12 is used when the preference is absent.
  command->SetMmiCount(mmi ? mmi->Value : 12);
  command->SetProgressCallback([this](const std::string& line) { DuplicateCheckProgress(line); });
  try {
    command->Execute();
  } catch (const EQaldoCommandTimeOut&) {
    throw ECheckUnravelFailed("Duplicate unit check failed");
  } catch (const EMMIFailed&) {
    throw ECheckUnravelFailed("Duplicate unit check failed");
  }
  // Each address is a found unit's: one no unit can have is refused by name, never unravelled.
  TStringArray addresses;
  // Each address is taken separately, so a refused one goes into the refusals and the good ones
  // are still returned.
  for (const std::string& item : CommaTextToList(command->ErrorUnits))
    refusals.Take(
        [&] { addresses.push_back(std::to_string(zarn_agent::FoundUnitAddress(Trim(item)))); });
  return ListToCommaText(addresses);
}

void TddPhysicalUnitsDisplay::DuplicateCheckProgress(const std::string& line) {
  const std::string text = DuplicateCheckText(line);
  if (!text.empty()) ShowWait(text);
}

// Resolves duplicate addresses, either those the gateway reports for the whole network or the one
// of the selected unit. A new scan is offered only if the dialog really ran an unravel, because
// the list is out of date then.
void TddPhysicalUnitsDisplay::Unravel() {
  if (!Network || IsNetworkUnitEdited()) return;
  bool ran = false;
  if (Legacy()) {
    std::string duplicates;
    zarn_agent::TRefusals refusals;
    try {
      ShowWait("Checking for duplicate units");
      // Ends with the try block, so the wait form is gone before the messages below, also when the
      // check fails.
      TScopeEnd hide([] { HideWait(); });
      duplicates = CheckDuplicates(refusals);
    } catch (const ECheckUnravelFailed&) {
      ShowNumberedMessage(3082);
      return;
    }
    const bool refused = !TellRefusals([&refusals] { refusals.RaiseAny(); });
    if (Trim(duplicates).empty()) {
      // If an address was refused, the installer has just been told of it; "not required" would
      // contradict that.
      if (!refused) ShowNumberedMessage(3076);
      return;
    }
    ran = ShowUnravel(duplicates);
  } else {
    TZarnUnit* unit = SelectedUnit();
    if (!unit) return;
    ran = ShowUnravel(std::to_string(unit->GetAddress()));
  }
  if (ran && ShowNumberedMessage(4033) == 1) ScanNetwork();
}

void TddPhysicalUnitsDisplay::UnravelConflicts() {
  TStringArray addresses(Network->AddressConflicts.begin(), Network->AddressConflicts.end());
  if (ShowUnravel(ListToCommaText(addresses)) && ShowNumberedMessage(4033) == 1) ScanNetwork();
}

// Shows the unravel dialog for comma-separated addresses and returns whether it ran an unravel,
// not merely whether it was closed. The wait form goes first, as it would stand over the dialog.
bool TddPhysicalUnitsDisplay::ShowUnravel(const std::string& addresses) {
  HideWait();
  TfrmUnravel form;
  form.SetNetwork(Network);
  form.SetAddresses(addresses);
  ExecModal(form);
  return form.UnravelRan;
}

// Reads applications, groups and voltage of each physical unit in turn. Cancelling stops before
// the next unit: those already read keep their values, and the refusals met so far are still told.
void TddPhysicalUnitsDisplay::RetrieveGroups() {
  TApplicationManager* manager = CurrentApplicationManager();
  BeginWait();
  struct TEnd {
    ~TEnd() {
      EndWait();
      HideWait();
    }
  } end;
  const std::string heading = "Retrieving Groups from Unit (ESC to Cancel): ";
  ShowWait(heading);
  // A unit reporting a value beyond the bus does not stop the units after it; the refusals are
  // told once they are read.
  zarn_agent::TRefusals refusals;
  {
    // Brackets the whole loop, so the network counts as one update and not as one per unit.
    TUpdateBracket networkUpdate(Network);
    for (int i = 0; i < Network->PhysicalUnits->GetCount(); ++i) {
      TZarnUnit* unit = Network->PhysicalUnits->UnitAt(i);
      ShowWait(heading + unit->GetUnitType() + " at address " + unit->UnitAddress->GetAsString());
      if (manager && manager->WaitForm && manager->WaitFormCancelled()) break;
      refusals.Take([this, unit] { RefreshPhysicalUnit(unit); });
    }
  }
  TellRefusals([&refusals] { refusals.RaiseAny(); });
}

// Reads one unit's present values from the network. Refusals are held back until everything was
// tried and then raised together, so the caller gets the voltage read even when the application or
// groups were refused.
void TddPhysicalUnitsDisplay::RefreshPhysicalUnit(TZarnUnit* unit) {
  TUpdateBracket update(unit);
  // Comes first, ahead of the reads of application, groups and voltage that follow it.
  unit->LoadWith({"ResyncUnitQuick"});
  // A value the unit holds beyond the bus stops none of its other values.
  zarn_agent::TRefusals refusals;
  refusals.Take([unit] { unit->LoadWith({"PhysicalApplication"}); });
  // Bridges, gateways and computer interfaces are left out of the group reading.
  if (!unit->IsBridgeOrGateway() && !unit->IsComputerInterface())
    refusals.Take([unit] { unit->LoadWith({"PhysicalGroups"}); });
  unit->LoadWith({"NetVoltage"});
  refusals.RaiseAny();
}

// Looks for units that have joined since the last scan and reads only those. The rows already
// known are kept and lose their bold mark.
void TddPhysicalUnitsDisplay::ScanForNewUnits() {
  if (!Network) return;
  {
    ShowWait("Scanning for new units");
    TScopeEnd hide([] { HideWait(); });
    // The marks of an earlier search are removed first, since both the reading below and the count
    // in the message go by this flag.
    for (int i = 0; i < Network->PhysicalUnits->GetCount(); ++i)
      Network->PhysicalUnits->UnitAt(i)->SetNewlyFound(false);
    try {
      TellRefusals([this] { Network->LoadWith({"SyncNetworkForNewUnits"}); });
    } catch (const EQaldoCommandError&) {
      HideWait();
      ShowNumberedMessage(22945);
      return;
    }
    // A unit found now shows its applications and groups as the gateway reports them, as a
    // unit of a whole scan does, not only after the next one.
    zarn_agent::TRefusals refusals;
    for (int i = 0; i < Network->PhysicalUnits->GetCount(); ++i)
      if (TZarnUnit* unit = Network->PhysicalUnits->UnitAt(i); unit->NewlyFound)
        refusals.Take([this, unit] { RefreshPhysicalUnit(unit); });
    // The list is rebuilt before the refusals are told, so the new units are already visible
    // behind the message.
    RefreshUnitList();
    TellRefusals([&refusals] { refusals.RaiseAny(); });
  }
  ShowNumberedMessage(41919, {std::to_string(CountNewlyFoundUnits(Network->PhysicalUnits))});
  RefreshBrowserRows();
}

void TddPhysicalUnitsDisplay::UpdateWirelessGatewayCache() {
  TZarnUnit* gateway = nullptr;
  // The loop does not stop at the first gateway, so with several the last one is used. Without a
  // network it does not run and the installer is told that no gateway was found.
  for (int i = 0; Network && i < Network->PhysicalUnits->GetCount(); ++i)
    if (dynamic_cast<TZarnWirelessGatewayUnit*>(Network->PhysicalUnits->UnitAt(i)))
      gateway = Network->PhysicalUnits->UnitAt(i);
  if (!gateway) {
    ShowNumberedMessage(3079);
    return;
  }
  // One message covers whatever fails from the question on, so no failure of the update passes on
  // to the caller.
  try {
    if (ShowNumberedMessage(3081) != 1) return;
    ResetUnitWirelessStatistics(gateway);
    ShowNumberedMessage(3078);
  } catch (const std::exception&) {
    ShowNumberedMessage(3080);
  }
}

// Prepares network-only mode: the interface is set to the serial port from the preferences, or
// COM1 without one, and saved before the network is loaded and its data is deleted and read
// afresh. ScanNetwork closes the network beforehand, as its port may change here.
void TddPhysicalUnitsDisplay::PrepareReducedModeNetwork() {
  TNetworkInterface* link = Network->GetInterface();
  if (link)
    SaveInterfaceChange(link, [link] {
      link->SetInterfaceType(nitSerial);
      const TStringPreference* port = TobrinPreferences().DefaultComPort;
      link->InterfaceAddress->SetAsString(port ? port->Value() : std::string("COM1"));
    });
  if (TProject* project = Network->GetProject()) project->SaveWith({"ProjectSave"});
  Network->LoadWith({"NETLOADDB"});
  Network->SaveWith({"NetworkNoSync"});
  TOwned<TZarnNetworkQaldoAgent> agent(New<TZarnNetworkQaldoAgent>());
  agent->Target = Network;
  agent->DeleteNetwork();
  agent->LoadNetworkDatabase();
}

// --- ping, voltages, identification

void TddPhysicalUnitsDisplay::PingUnits() {
  TfrmPingUnits form;
  form.SetNetwork(Network);
  ExecModal(form);
}

void TddPhysicalUnitsDisplay::ShowVoltages() {
  TfrmVolts form;
  form.SetNetwork(Network);
  ExecModal(form);
}

// Opens the dialog that identifies the selected unit, but only for a type the catalogue knows;
// otherwise, or without a catalogue, message 2064 is shown.
void TddPhysicalUnitsDisplay::IdentifyUnit() {
  TZarnUnit* unit = SelectedUnit();
  if (!unit) return;
  TZarnInstallation* installation = InstallationOf(Network);
  TQaldoUnitCatalog* catalog = installation ? installation->GetUnitCatalog() : nullptr;
  if (!catalog || !catalog->HasUnitCode(unit->GetUnitType())) {
    ShowNumberedMessage(2064);
    return;
  }
  TfrmIdentifyUnit form;
  form.Unit = unit;
  ExecModal(form);
}

void TddPhysicalUnitsDisplay::BeforeDestruction() {
  // Set first, so changes reported while the list is being emptied are ignored and a rebuild still
  // scheduled returns at once.
  Destroying = true;
  ClearList();
  // Freed whatever the handler depth, because no later ClearList will come to do it.
  for (TObject* subscriber : Retired) FreeObject(subscriber);
  Retired.clear();
  TddFoundationObject::BeforeDestruction();
}

// Registers the texts behind the numbers used above; it has to run before the first of them is
// shown. %1 takes the argument passed with the number, such as the port for 3050. The code
// compares the answer with 1 for the first button, so "Yes" must stay in front of "No".
void InitialisePhysicalUnitsMessages() {
  RegisterDialogMessageTable({
      {3050,
       dtError,
       "The port defined for the Network, %1, does not exist, cannot scan the Network",
       {},
       {"Change the COM Port that is defined for the Network"}},
      {3051, dtError, "Network failed to open", {}, {}},
      {52123, dtError, "Scan failed, please check interface setup", {}, {}},
      {22920, dtError, "A Network Sync is already in progress", {}, {}},
      {22921,
       dtError,
       "Attempt to open a network via a Bridge, but the proposed unit is not a Bridge, cannot open",
       {},
       {}},
      {41921, dtError, "Attempt to open a Network failed, MMI was unsuccessful", {}, {}},
      {3085,
       dtError,
       "Cannot scan Network. Path to this bridged Network may not be valid.",
       {},
       {}},
      {3086, dtError, "Failed to open Network", {}, {}},
      {7092,
       dtError,
       "Units with duplicate Unit Addresses were found. Do you want to resolve this conflict?",
       {"Yes", "No"},
       {}},
      {4033,
       dtConfirmation,
       "The network has been unravelled, do you want to Scan the Network now?",
       {"Yes", "No"},
       {}},
      {3076, dtInformation, "An unravel is not required", {}, {}},
      {3082, dtError, "Unravel failed", {}, {}},
      {41919,
       dtInformation,
       "The Network has been scanned for new units, %1 new units were found",
       {},
       {}},
      {3078,
       dtInformation,
       "Wireless Gateway Cache was updated. Please rescan the network in approximately 50 seconds.",
       {},
       {}},
      {3079, dtError, "Wireless Gateway unit not found. Please scan the network first.", {}, {}},
      {3080,
       dtInformation,
       "Cannot access Wireless Gateway to update the list of cached units",
       {},
       {}},
      {3081,
       dtConfirmation,
       "Update cache of the Wireless Gateway? This will enable reliable rescanning of wireless "
       "network.",
       {"Yes", "No"},
       {}},
      {22919, dtError, "Failed to check for duplicate units, network isnt communicating", {}, {}},
      {3053,
       dtConfirmation,
       "Serial Number not found in Database, Readdress by selecting from compatible units",
       {"Yes", "No"},
       {}},
      {3054,
       dtConfirmation,
       "OK to re-address unit based on Database Unit Match by Serial Number",
       {"Yes", "No"},
       {}},
      {3058, dtConfirmation, "Scan Complete but Unravel required, Unravel now", {"Yes", "No"}, {}},
      {3062,
       dtConfirmation,
       "Unit was readdressed, Transfer programming from the Database to the Network?",
       {"Yes", "No"},
       {}},
      {33061,
       dtConfirmation,
       "Add all units found on the Network to the Database",
       {"Yes", "No"},
       {}},
      {2039, dtError, "Selected Unit is not in the Database, add it now?", {"Yes", "No"}, {}},
      {4034,
       dtConfirmation,
       "Do you want to retrieve Groups from all Units, this will enable the software to work "
       "\"live\" with Groups",
       {"Yes", "No"},
       {}},
  });
}

void FinalisePhysicalUnitsMessages() {}
