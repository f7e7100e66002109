// The units really found on one bus network, listed below the database units of the
// browser's units node, with the network tools as toolbar commands: the scan and its
// companions (duplicate check, unravel, new units, wireless cache), ping, voltages,
// identification and editing a found unit.
#pragma once

#include <QPointer>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "installation/entity/ZarnAgentSupport.h"
#include "installation/gui/Kel_TfrmHint.h"
#include "installation/gui/TPhysicalUnitsCommands.h"
#include "kel_common/Kel_Exception.h"
#include "keshgui/QtMessagePump.h"
#include "shell/Kel_TDialogDirector.h"

class QAction;
class QFrame;
class QLabel;
class QObject;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TBrowserContext;
class TKeshElement;
class TObject;
class TZarnNetwork;
class TZarnNetworkSynchroniser;
class TZarnUnit;
struct TZarnNetworkSynchroniserMessage;

// Units reported by the running scan.
extern int32_t ScanRetrievedCount;

// Runs a read of what the gateway reports of units and groups; the values it refused because
// the model cannot hold them are told to the installer, each refusal naming the value, as the
// read error the unit dialog shows. False when it was refused.
bool TellRefusals(const std::function<void()>& read);
// Reads the unit's applications and groups again, which the gateway may hold mended by now;
// a value refused that the last read of either refused too was told and passes on no more,
// while every value refused that neither last read met passes on, each once.
void ReadGroupsAgain(TZarnUnit* unit);
// A read made to draw rows inside other work (a scan's end, a listing, an add, a readdress)
// that could not be made is the installer's to know, not a failure of that work: he is told
// of it as the gateway's (TellingGatewayFailure) once the work is over, one at a time however
// many rows met it. Nothing once the context has gone.
void PassOnAfterWork(QObject* context, std::exception_ptr failure);
// The end of reads of many objects drawn inside other work: what they refused by name is told
// as TellRefusals tells it, and the first read that could not be made is passed on after the
// work.
void TellRefusalsPassingOn(QObject* context, const zarn_agent::TRefusals& refusals);
// The unit's applications and groups read again for its row, which draws from the unit as it
// stands: a value refused is told as TellRefusals tells it, a read that could not be made is
// passed on after the work.
void ReadGroupsForRow(QObject* context, TZarnUnit* unit);

class TfrmPhysicalUnitsDisplay : public TfrmHint {
  Q_OBJECT
 public:
  explicit TfrmPhysicalUnitsDisplay(QWidget* parent = nullptr);

  QFrame* pnlHeading;
  QLabel* lblHeading;
  QFrame* pnlHeadingRight;
  QToolBar* tbMain;
  QAction* btnRescanNetwork;
  QAction* btnScanForNew;
  QAction* btnPing;
  QAction* btnIdentify;
  QAction* btnUpdateWirelessGatewayCache;
  QAction* btnAddUnitToDatabase;
  QAction* btnReaddressToMatchDatabase;
  QAction* btnMatchSerials;
  QAction* btnEditUnit;
  QAction* btnVolts;
  QAction* btnUnravel;
  QAction* btnReaddress;
  QAction* btnTransferProgramming;
  QAction* btnSingleUnitProgrammingToDatabase;
  QAction* btnMakeNetwork;
  QAction* btnCreateDB;
  QTreeWidget* lsvUnits;
  QFrame* pnlUnravel;

  // Called by lsvUnitsChange when a row is selected.
  std::function<void()> SelectionHook;
  // True while the program selects rows itself (a database row's twin): that selection runs no
  // hook, read as the signal comes, even when the step runs after work.
  const bool* SelectionHookHeld = nullptr;
  // Column widths are kept in Columns.ini until a write fails.
  bool ColumnSizeSaving = true;
  // Sets the key to 0 when it handled it: the key is then consumed.
  std::function<void(int& key, Qt::KeyboardModifiers shift)> OnKeyDown;

  void lsvUnitsChange();
  void lsvUnitsColumnSized();
  // The column whose caption is the text, without regard to case; -1 when none.
  int ColumnByCaption(const std::string& caption) const;
  void SortByAddress();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void LoadColumnWidths();
  // The list's selection changes inside a scan's waits too: its step runs outside them. It sets
  // the buttons and the twin rows from the model alone.
  TViewStep SelectionChange{this, [this] { lsvUnitsChange(); }, TStepNeeds::View};
  // A selection the hook was not held for came since the last step.
  bool SelectionHookDue = false;
};

class TddPhysicalUnitsDisplay : public TddFoundationObject {
  KEL_CLASS(TddPhysicalUnitsDisplay, TddFoundationObject)
 public:
  TZarnNetwork* Network = nullptr;
  TBrowserContext* Browser = nullptr;
  int32_t ScanUnitCount = 0;
  bool ScanAbandoned = false;
  // The found units the scan left out, by what of them was refused.
  zarn_agent::TRefusals ScanRefusals;
  bool CancelRequested = false;
  bool SelectingRows = false;
  uint8_t ScanRequested = 0;
  // The object's changes reach changed (destroyed: it goes), until the list is cleared.
  void Follow(TKeshElement* object, std::function<void(bool destroyed)> changed);
  std::vector<TObject*> Subscriptions;  // owned
  bool Destroying = false;
  bool LastTransferDone = false;

  TfrmPhysicalUnitsDisplay* Display() const;

  // The commands that bring the found units and the database together.
  TPhysicalUnitsCommands Commands;

  void SetNetwork(TZarnNetwork* network) { Network = Commands.Network = network; }
  void SetBrowser(TBrowserContext* browser) { Browser = Commands.Browser = browser; }
  void SetScanRequested(uint8_t value) { ScanRequested = value; }

  void CreateForm() override;
  void BindControls() override;
  // The refusals of the tree are told, or gathered into refusals where one is given.
  void LoadFromCachedTree(zarn_agent::TRefusals* refusals = nullptr);
  void RefreshUnitList();
  void UpdateGroupColumns();
  void UpdateHeading();
  void BuildUnitRow(TZarnUnit* unit, QTreeWidgetItem* row, bool update);
  void ClearList();
  void UnitStateChanged(TZarnUnit* unit, bool destroyed);
  void SelectionChanged();
  void SelectUnitRow(TZarnUnit* unit, bool red);
  void ClearSelection();
  // F6, Shift+F6 and Ctrl+A; a handled key becomes 0.
  void KeyDown(int& key, Qt::KeyboardModifiers shift);
  // The one road of the installer's actions on the panel (its buttons, keys and double click):
  // an action runs only on the network the panel holds. A network the model let go (another
  // program deleted it on the gateway) leaves the panel without one, and nothing runs.
  void RunOnNetwork(const std::function<void()>& action);
  void EditUnit();
  bool IsNetworkUnitEdited();
  void RefreshBrowserRows();
  void RefreshUnitsNode();
  // The unit of the only or first selected row; none without a selection.
  TZarnUnit* SelectedUnit();

  // The scan and its companions.
  void ScanNetwork();
  void ScanProgress(TZarnNetworkSynchroniser* synchroniser,
                    const TZarnNetworkSynchroniserMessage& report);
  // The addresses the duplicate check reports, as comma text; one no unit can have is left out
  // and refused in refusals.
  std::string CheckDuplicates(zarn_agent::TRefusals& refusals);
  void DuplicateCheckProgress(const std::string& line);
  void Unravel();
  void UnravelConflicts();
  bool ShowUnravel(const std::string& addresses);
  void RetrieveGroups();
  void RefreshPhysicalUnit(TZarnUnit* unit);
  void ScanForNewUnits();
  void UpdateWirelessGatewayCache();
  void PrepareReducedModeNetwork();

  void PingUnits();
  void ShowVoltages();
  void IdentifyUnit();
  void ReaddressDatabaseUnit();
  // The selected rows' units in list order.
  std::vector<TZarnUnit*> SelectedUnits();

  void BeforeDestruction() override;

 private:
  void Closing();
  void EnterBusyState();
  // Once per busy state, whichever of the scan's ways out comes first.
  void LeaveBusyState();
  bool Legacy() const;
  // Rows rebuilt once no work runs: the units whose state changed meanwhile, in the order told.
  void RebuildChangedRows();
  bool Bound = false;
  bool Busy = false;
  int HandlerDepth = 0;
  std::vector<TZarnUnit*> ChangedUnits;  // not owned; each has a row
  std::vector<TObject*> Retired;  // owned; deactivated subscribers still inside their handler
};

// Red background with white text, or the system's highlight colours.
void SetListSelectionColours(QTreeWidget* list, bool red);

// The wait-form text of a duplicate-check progress line; empty when the line is not shown.
std::string DuplicateCheckText(const std::string& line);

void InitialisePhysicalUnitsMessages();
void FinalisePhysicalUnitsMessages();
