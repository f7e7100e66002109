// What the forms that work through the units of a network one by one share: a list of units
// with a check box per row and a status column (coloured through the HTML cells' marks), rows
// checked by hand only when the form allows it, "Check All" and "Uncheck All", a status that
// rebuilds its row and keeps the row in view, and buttons that mirror their actions.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "installation/entity/ZarnAgentSupport.h"
#include "installation/gui/CurrentApplicationManager.h"
#include "installation/gui/Kel_TfrmHint.h"
#include "keshgui/QtMessagePump.h"

class QAction;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TEachObject;
class TZarnNetwork;
class TZarnUnit;

struct TRunColumn {
  const char* Caption;
  int Width;  // 0: the default width
};

class TfrmUnitsRun : public TfrmHint {
  Q_OBJECT
 public:
  QLabel* lblHeading = nullptr;
  QLabel* lblText = nullptr;
  QLabel* imgGraphic = nullptr;
  QTreeWidget* lsvUnits = nullptr;
  QPushButton* btnHelp = nullptr;
  QPushButton* btnClose = nullptr;
  QPushButton* btnCheckAll = nullptr;
  QPushButton* btnUncheckAll = nullptr;
  QAction* actClose = nullptr;
  QAction* actCheckAll = nullptr;
  QAction* actUncheckAll = nullptr;

  TZarnNetwork* Network = nullptr;  // not owned
  bool Running = false;
  bool AnyFailed = false;
  // The last run was cut short by a lost connection: what it touched is not read again over
  // the dead link once the form closes (the gateway's watch reads it when the link stands).
  bool CutShort = false;

  void SetNetwork(TZarnNetwork* network) { Network = network; }

  // The rows in list order; their units.
  int RowCount() const;
  QTreeWidgetItem* Row(int index) const;
  static TZarnUnit* RowUnit(const QTreeWidgetItem* row);
  // The row carries another unit (the one a run made in its unit's place): no check of the
  // installer's to judge.
  void SetRowUnit(QTreeWidgetItem* row, TZarnUnit* unit);
  static bool IsChecked(const QTreeWidgetItem* row);
  // As a click on the check box would: the form may refuse it.
  void SetCheckedByHand(QTreeWidgetItem* row, bool checked);
  std::string RowStatus(const QTreeWidgetItem* row) const;
  void UpdateActions();
  // The cancel key and the close box leave a running form open, as its "Close" is then off.
  void reject() override;

 protected:
  // The form of the width and height with a heading above the list.
  TfrmUnitsRun(const char* name, const char* caption, int width, int height, const char* heading,
               const std::vector<TRunColumn>& columns, std::string completedStatus,
               QWidget* parent);

  // The action runs when its button is pressed; the button follows its enabled state.
  QAction* MakeAction(const char* name, QPushButton* button, std::function<void()> handler);
  void ClearRows();
  QTreeWidgetItem* AddRow(TZarnUnit* unit, const std::vector<std::string>& texts,
                          const std::string& status, bool checked);
  // The row shows the status, selected and in view alone; a completed row is unchecked.
  void SetRowStatus(QTreeWidgetItem* row, const std::string& status);
  void SetChecked(QTreeWidgetItem* row, bool checked);
  bool AnyChecked() const;
  void SetRunning(bool running);

  // One run, for its scope: the wait cursor, the list disabled, and the form the run's own:
  // its buttons ("Stop") are taken while the run waits on the gateway, every other window's
  // input is refused.
  class TRun {
   public:
    explicit TRun(TfrmUnitsRun* form);
    ~TRun();
    TRun(const TRun&) = delete;
    TRun& operator=(const TRun&) = delete;

   private:
    TWaitCursor Wait;
    TfrmUnitsRun* Form;
    TWorkForm Work;
  };

  // The rows of a run go as one run over several objects (RunOverEachObject): rows does each
  // row it takes through DoRow; the project is saved once, after the last. A row's refusal is
  // told in its status; what the statuses cannot tell (what failed after a unit's save, a lost
  // connection and the rows it left, the project's save) is told once, at the end, done naming
  // what happened to the units done ("transferred"), and counts as a failure of the run; a
  // lost connection marks the run CutShort.
  void RunOverRows(const std::string& done, const std::function<void()>& rows);
  // One row's unit, named in the installer's words, as an object of the run: step shows its
  // outcome in the row's status and raises its failure, or answers false for a unit it left
  // as it was, having told why. After a lost connection no step runs. Whether the unit was
  // done.
  bool DoRow(const std::string& words, const std::function<bool()>& step);
  // The values of the run's units that the model cannot hold: each stops its unit alone and
  // all are told once, as the read error, when the run ends.
  zarn_agent::TRefusals Refused;
  void TellRefused();

  // A hand-checked row stays checked only when this answers true (it shows why not).
  virtual bool AcceptCheck(QTreeWidgetItem* row) = 0;
  // "Check All" checks exactly the rows this answers true for.
  virtual bool CheckAllTakes(QTreeWidgetItem* row) = 0;
  // The form's own run action's state.
  virtual void UpdateRunAction() {}

  void CheckAll();
  void UncheckAll();

 private:
  void ItemChanged(QTreeWidgetItem* row, int column);

  std::string CompletedText;
  int StatusColumn = 0;
  // The run over the rows under way, while RunOverRows runs.
  TEachObject* RowRun = nullptr;
  bool Updating = false;
};

// A red status text of the list (the HTML cells' mark).
std::string RedStatus(const std::string& text);
// A text from elsewhere (a gateway's or a failure's message) put beside marked status text:
// its own "<" and "&" stay characters.
std::string EscapedStatusText(const std::string& text);
// The installation's unit catalogue knows the unit's type code.
bool CatalogKnowsUnit(TZarnUnit* unit);
