// The controls the application's pages are made of: bound edits, combo boxes and check boxes
// on an expression, grid controllers with read-only columns, the read-only memos that show a
// phrase with their "..." buttons, and labelled rows.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include <QWidget>

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class TAdvStringGrid;
class TFormParts;
class TKeshCheckBox;
class TKeshComboBox;
class TKeshEdit;
class TKeshExpressionController;
class TKeshLink;
class TKeshTMSGridController;
class TdornFirmwareWordRefCollection;

struct TGridColumn {
  const char* ColumnName;
  // Empty: the row object's display text.
  const char* Expression;
};

// A controller of the form's parts that fills the grid with one row per item of the list the
// link publishes, the columns read-only.
TKeshTMSGridController* MakeGridController(TFormParts& parts, const std::string& name,
                                           TAdvStringGrid* grid, TKeshLink* listLink,
                                           std::initializer_list<TGridColumn> columns);

TKeshEdit* MakeBoundEdit(QWidget* parent, const std::string& name, TKeshLink* root,
                         const std::string& expression);
// The value on one expression, the list to choose from on another.
TKeshComboBox* MakeBoundComboBox(QWidget* parent, const std::string& name, TKeshLink* root,
                                 const std::string& expression, const std::string& listExpression);
TKeshCheckBox* MakeBoundCheckBox(QWidget* parent, const std::string& name,
                                 const std::string& caption, TKeshLink* root,
                                 const std::string& expression);

// A read-only memo that shows a phrase's text and the small "..." button beside it; the
// button and a double click on the memo edit the phrase.
class TPhraseBox : public QWidget {
 public:
  TPhraseBox(QWidget* parent, const std::string& memoName, const std::string& buttonName,
             const std::string& hint);

  QPlainTextEdit* Memo;
  QPushButton* Button;
  std::function<void()> OnEdit;

  // The phrase's text; empty for none.
  void ShowPhrase(TdornFirmwareWordRefCollection* phrase);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Runs the action after the controller's own value handler, so that a page's rule about a
// control has the last word over what the control does with its value.
void FollowValueChange(TKeshExpressionController* controller, std::function<void()> action);

// A page that only says where to go: one panel filling it, holding the text.
void MakeNotePanel(QWidget* page, const char* text);

QGroupBox* MakeGroupBox(QWidget* parent, const std::string& name, const std::string& caption);

// The layout of a page that lists items: the grid taking the height left, a row of buttons
// under it, and the selected item's details at the bottom.
void LayOutListPage(QWidget* page, QWidget* grid, std::initializer_list<QPushButton*> buttons,
                    QWidget* details);

// Before the bus project chosen in the box becomes current: one that must be upgraded first
// is refused with its message (16501), and the box is left without a selection.
void RefuseProjectNeedingUpgrade(TKeshComboBox* combo,
                                 const std::function<bool(const std::string&)>& needsUpgrade);

// A label in the column, the control in the next one (as high as the rows given) and an
// extra control after it.
void AddLabeledRow(QGridLayout* layout, int row, const std::string& caption, QWidget* control,
                   int column = 0, QWidget* extra = nullptr, int rows = 1);

class TdornFirmwareUnit;

// The unit's bus references (devices and door bell) whose application or group the Zarn
// project lacks, listed in one question; Yes makes them in the project, No leaves both the
// project and the references as they are. Asks nothing when nothing is missing.
void OfferToMakeMissingGroups(TdornFirmwareUnit* unit);
