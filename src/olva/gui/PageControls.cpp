/*
 * Makes the pieces that editor pages are put together from, so that a page names a link and an
 * expression and gets a control that is already wired to the model. The makers create a widget
 * under its parent, name it and hand its controllers to BindController; the layout helpers then
 * place such widgets. User actions go out through callbacks that the page sets. Two further
 * functions question or correct the installer: one turns down a project that needs an upgrade, the
 * other gathers a unit's unresolved bus references, asks once and makes them.
 */
#include "olva/gui/PageControls.h"

#include <QEvent>
#include <QFrame>
#include <QVBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextOption>
#include <cstdint>
#include <string>
#include <vector>

#include "olva/gui/TFormParts.h"
#include "keshgui/Kel_TAdvStringGrid.h"
#include "keshgui/Kel_TKeshCheckBox.h"
#include "keshgui/Kel_TKeshComboBox.h"
#include "keshgui/Kel_TKeshEdit.h"
#include "keshgui/Kel_TKeshTMSGridController.h"
#include "kel_common/Kel_Look.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Exception.h"
#include "olva/gui/MessageDlg.h"
#include "olva/model/TdornFirmwareUnit.h"
#include "olva/model/TdornFirmwareWord.h"
#include "tagfacade/TZarnGroupReferenceAttribute.h"
#include "tagfacade/TagKeshFacade.h"
#include "tagfacade/TagOid.h"
#include "olva/project/OlvaExceptions.h"
#include "keshgui/ReportingApplication.h"

// The list controller gets no expression: the link itself is taken as the list. The columns are
// added before the grid is attached, in the order given, and a page's pair such as {"Description",
// "Word"} gives one column with that heading showing that expression of the row's object.
TKeshTMSGridController* MakeGridController(TFormParts& parts, const std::string& name,
                                           TAdvStringGrid* grid, TKeshLink* listLink,
                                           std::initializer_list<TGridColumn> columns) {
  auto* controller = parts.MakeComponent<TKeshTMSGridController>(name);
  controller->GetKeshListController()->SetRootLink(listLink);
  controller->GetKeshListController()->SetRootLinkAsList(true);
  for (const TGridColumn& c : columns) {
    TKeshGridColumnItem* column = controller->GetColumns()->Add();
    column->SetColumnName(c.ColumnName);
    column->SetExpression(c.Expression);
    column->SetReadOnly(true);
  }
  controller->SetGrid(grid);
  return controller;
}

TKeshEdit* MakeBoundEdit(QWidget* parent, const std::string& name, TKeshLink* root,
                         const std::string& expression) {
  auto* edit = new TKeshEdit(parent);
  edit->setObjectName(QString::fromStdString(name));
  BindController(edit->GetKeshController(), root, expression);
  return edit;
}

// Both controllers start from the same root, so the two expressions are written relative to the
// same object, for example "Group1Mode" for the value and "Group1Mode->EnumValues" for the
// choices. A box whose list comes from elsewhere gets its list controller bound again by the
// caller.
TKeshComboBox* MakeBoundComboBox(QWidget* parent, const std::string& name, TKeshLink* root,
                                 const std::string& expression, const std::string& listExpression) {
  auto* combo = new TKeshComboBox(parent);
  combo->setObjectName(QString::fromStdString(name));
  BindController(combo->GetKeshController(), root, expression);
  BindController(combo->GetKeshListController(), root, listExpression);
  return combo;
}

TKeshCheckBox* MakeBoundCheckBox(QWidget* parent, const std::string& name,
                                 const std::string& caption, TKeshLink* root,
                                 const std::string& expression) {
  auto* box = new TKeshCheckBox(parent);
  box->setObjectName(QString::fromStdString(name));
  box->setText(QString::fromStdString(caption));
  BindController(box->GetKeshController(), root, expression);
  return box;
}

TPhraseBox::TPhraseBox(QWidget* parent, const std::string& memoName, const std::string& buttonName,
                       const std::string& hint)
    : QWidget(parent) {
  Memo = new QPlainTextEdit(this);
  Memo->setObjectName(QString::fromStdString(memoName));
  Memo->setReadOnly(true);
  Memo->setMaximumHeight(60);
  // A word too long for the line runs past its end: a word cut in two reads as two.
  Memo->setWordWrapMode(QTextOption::WordWrap);
  // The memo is a scroll area, and Qt delivers its mouse events to the viewport, so a filter on
  // the memo itself would miss the double click.
  Memo->viewport()->installEventFilter(this);
  Button = new QPushButton("...", this);
  Button->setObjectName(QString::fromStdString(buttonName));
  Button->setToolTip(QString::fromStdString(hint));
  Button->setFixedWidth(28);
  // In a dialog a button with auto default could be pressed by the Enter key; this one opens an
  // editor only when it is chosen itself.
  Button->setAutoDefault(false);
  // OnEdit is looked up at the click, so the page may set it after the box is built; while it is
  // empty the button does nothing.
  QObject::connect(Button, &QPushButton::clicked, this, Reporting([this] {
                     if (OnEdit) OnEdit();
                   }));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Memo, 1);
  layout->addWidget(Button, 0, Qt::AlignTop);
}

// The memo takes the text as it is now and does not follow the phrase: the page calls this again
// after each edit or change of selection.
void TPhraseBox::ShowPhrase(TdornFirmwareWordRefCollection* phrase) {
  Memo->setPlainText(phrase ? QString::fromStdString(phrase->GetPhraseText()) : QString());
}

// Answering true swallows the double click, so the memo does not select a word under the mouse as
// well. Other events go on to the base class.
bool TPhraseBox::eventFilter(QObject* watched, QEvent* event) {
  return DeliverReportingExceptions([&]() -> bool {
    if (watched == Memo->viewport() && event->type() == QEvent::MouseButtonDblClick) {
      if (OnEdit) OnEdit();
      return true;
    }
    return QWidget::eventFilter(watched, event);
  });
}

// The handler in place at this call is copied and wrapped, so call this after the control is
// bound: a later plain assignment to OnValueChange would drop both handler and action. Calls add
// up: with action A and then action B, a change runs the old handler, A, B. If the old handler
// throws, the action does not run.
void FollowValueChange(TKeshExpressionController* controller, std::function<void()> action) {
  TExpressionValueChangeEvent inner = controller->OnValueChange;
  controller->OnValueChange = [inner, action = std::move(action)](
                                  TObject* sender, TKeshElement* element, const std::string& text) {
    if (inner) inner(sender, element, text);
    action();
  };
}

void MakeNotePanel(QWidget* page, const char* text) {
  auto* panel = new QFrame(page);
  panel->setObjectName("Panel1");
  auto* label = new QLabel(text, panel);
  label->setAlignment(Qt::AlignCenter);
  (new QVBoxLayout(panel))->addWidget(label);
  (new QVBoxLayout(page))->addWidget(panel);
}

QGroupBox* MakeGroupBox(QWidget* parent, const std::string& name, const std::string& caption) {
  auto* box = new QGroupBox(QString::fromStdString(caption), parent);
  box->setObjectName(QString::fromStdString(name));
  return box;
}

// The page must not have a layout yet, since Qt refuses a second one. Only the grid has a stretch
// factor, so it takes the spare height, and the stretch after the buttons keeps them to the left.
void LayOutListPage(QWidget* page, QWidget* grid, std::initializer_list<QPushButton*> buttons,
                    QWidget* details) {
  auto* row = new QHBoxLayout;
  for (QPushButton* button : buttons) row->addWidget(button);
  row->addStretch(1);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(grid, 1);
  layout->addLayout(row);
  layout->addWidget(details);
}

// The control must already have its parent, because the label is made under the same one. With
// column 3 the label lands in column 3, the control in 4 and the extra in 5; only the control
// spans the given rows.
void AddLabeledRow(QGridLayout* layout, int row, const std::string& caption, QWidget* control,
                   int column, QWidget* extra, int rows) {
  auto* label = new QLabel(QString::fromStdString(caption), control->parentWidget());
  label->setBuddy(control);
  layout->addWidget(label, row, column);
  layout->addWidget(control, row, column + 1, rows, 1);
  if (extra) layout->addWidget(extra, row, column + 2, Qt::AlignTop);
}

void RefuseProjectNeedingUpgrade(TKeshComboBox* combo,
                                 const std::function<bool(const std::string&)>& needsUpgrade) {
  const int row = combo->currentIndex();
  if (row < 0) return;
  const std::string text = combo->itemText(row).toStdString();
  if (!needsUpgrade || !needsUpgrade(text)) return;
  ErrorManager()->ShowError(OldZarnProjectChosenMessage, {text});
  // Clearing the selection sends the box's change signal again; a call that comes from it stops at
  // the test for a row below zero, so the message is not shown twice.
  combo->setCurrentIndex(-1);
}

namespace {

// The list in the question stays on the screen however many references a file holds.
constexpr size_t MissingGroupLinesShown = 20;

// Gives "owner: network / application / group". The network is left out when the reference has
// none, and the group when the missing path holds no group number, as when the application itself
// is all that is named.
std::string MissingGroupLine(const std::string& owner, TZarnGroupReferenceAttribute* reference) {
  std::string line = owner + ": ";
  if (TTagZarnNetwork* network = reference->GetNetwork()) line += network->GetTagName() + " / ";
  line += reference->GetApplicationReference()->GetAsString();
  int32_t group = 0;
  if (GroupNumberFromPath(reference->GetMissingPath(), group))
    line += " / " + reference->GetGroupReference()->GetAsString();
  return line;
}

}  // namespace

void OfferToMakeMissingGroups(TdornFirmwareUnit* unit) {
  if (!unit) return;
  std::vector<TZarnGroupReferenceAttribute*> missing;
  std::vector<std::string> lines;
  for (TZarnGroupReferenceAttribute* reference : unit->GroupReferences()) {
    // An empty missing path marks a reference that needs nothing made.
    if (reference->GetMissingPath().empty()) continue;
    missing.push_back(reference);
    TKeshObject* device = reference->GetKeshObject();
    const std::string owner =
        reference == unit->DoorBellGroup || !device ? "Door Bell" : device->GetDisplayText();
    lines.push_back(MissingGroupLine(owner, reference));
  }
  if (missing.empty()) return;
  std::string text =
      "The Zarn project has none of the applications or groups that these references name:\n\n";
  // With 25 missing references the question shows 20 lines and "... and 5 more"; with exactly 20
  // it shows them all and no such line. The limit shortens only the text: Yes makes all 25.
  for (size_t i = 0; i < lines.size() && i < MissingGroupLinesShown; ++i) text += lines[i] + "\n";
  if (lines.size() > MissingGroupLinesShown)
    text += "... and " + std::to_string(lines.size() - MissingGroupLinesShown) + " more\n";
  text +=
      "\nCreate them in the Zarn project now? Choose No to leave the Zarn project as it is; "
      "the references are kept, shown as missing, and the devices can be bound to other "
      "groups.";
  if (MessageDlg(text, dtConfirmation, mbYesNo) != mrYes) return;
  // A gateway that refuses or drops the link leaves the rest as read: what was made is bound,
  // the others stay missing, and the installer reads why.
  try {
    // Asked and answered: the making is the installer's, whatever look led to the question.
    TInstallerWrites asked;
    // The guard object lives to the end of the try block, so it covers each of these calls and is
    // gone before a handler below shows its message.
    for (TZarnGroupReferenceAttribute* reference : missing) reference->MakeMissing();
  } catch (const EAbort&) {
    // An abort goes on to the caller without a message. This handler must stand before the one for
    // Exception, because handlers are tried in order.
    throw;
  } catch (const Exception& e) {
    ErrorManager()->ShowError(MissingGroupsNotMadeMessage, {e.what()});
  }
}
