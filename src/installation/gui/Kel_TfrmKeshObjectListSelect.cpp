/*
 * Lets the user move objects between a list of available items and a list of selected ones, within
 * optional limits. Two collection variables hold the objects, and the list boxes show them once
 * Execute has linked the two. Buttons and double clicks run the same actions, which check the
 * limit first, then ask the caller's event about the object, and only then move it from one
 * collection to the other. The buttons are brought up to date after each move and each change of
 * selection. The caller reads the outcome from the collections after Execute returns.
 */
#include "installation/gui/Kel_TfrmKeshObjectListSelect.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "installation/gui/Kel_PictureHelpers.h"
#include "installation/gui/Kel_TfrmHint.h"
#include "platform/CaseFold.h"
#include "keshgui/Kel_TKeshBoundControl.h"
#include "keshgui/Kel_TKeshListBox.h"
#include "keshgui/ModalSeam.h"
#include "keshxml/Kel_TKeshCollectionVariable.h"
#include "keshxml/Kel_TKeshExpressionController.h"
#include "keshgui/ReportingApplication.h"
#include "keshgui/ViewStepSlot.h"

namespace {

QPushButton* Button(const char* name, const char* text, QWidget* parent, const QRect& geometry) {
  QPushButton* button = MakeControl<QPushButton>(name, parent, geometry);
  button->setText(text);
  return button;
}

}  // namespace

TfrmKeshObjectListSelect::TfrmKeshObjectListSelect(QWidget* parent) : QDialog(parent) {
  setObjectName("TfrmKeshObjectListSelect");
  setWindowTitle("Select Items");
  resize(420, 330);
  auto* top = MakeControl<QWidget>("pnlTop", this, {0, 0, 420, 60});
  // A child widget paints its own background only with this set; the white palette below would not
  // show without it.
  top->setAutoFillBackground(true);
  QPalette white = top->palette();
  white.setColor(QPalette::Window, Qt::white);
  top->setPalette(white);
  lblHeader = MakeLabel("lblHeader", "Select Items", top, {10, 8, 330, 16});
  QFont bold = lblHeader->font();
  bold.setBold(true);
  lblHeader->setFont(bold);
  lblDetail =
      MakeLabel("lblDetail", "Select from the list of available items", top, {18, 28, 330, 16});
  imgGraphic = MakeControl<QLabel>("imgGraphic", top, {366, 6, 48, 48});
  imgGraphic->setScaledContents(true);

  lblAvailable = MakeLabel("lblAvailable", "Available Items", this, {10, 68, 160, 16});
  lstAvailable = MakeControl<TKeshListBox>("lstAvailable", this, {10, 86, 160, 200});
  lblSelectedItems = MakeLabel("lblSelectedItems", "Selected Items", this, {250, 68, 160, 16});
  lstSelected = MakeControl<TKeshListBox>("lstSelected", this, {250, 86, 160, 200});
  btnAdd = Button("btnAdd", ">", this, {185, 110, 50, 25});
  btnAddAll = Button("btnAddAll", ">>", this, {185, 140, 50, 25});
  btnRemove = Button("btnRemove", "<", this, {185, 185, 50, 25});
  btnRemoveAll = Button("btnRemoveAll", "<<", this, {185, 215, 50, 25});
  btnOK = Button("btnOK", "OK", this, {254, 296, 75, 25});
  btnOK->setDefault(true);
  btnCancel = Button("btnCancel", "Cancel", this, {335, 296, 75, 25});

  Available = New<TKeshCollectionVariable>(this);
  Available->SetName("Available");
  Selected = New<TKeshCollectionVariable>(this);
  Selected->SetName("Selected");

  connect(btnAdd, &QPushButton::clicked, this,
          Reporting(this, &TfrmKeshObjectListSelect::AddAction));
  connect(btnAddAll, &QPushButton::clicked, this,
          Reporting(this, &TfrmKeshObjectListSelect::AddAllAction));
  connect(btnRemove, &QPushButton::clicked, this,
          Reporting(this, &TfrmKeshObjectListSelect::RemoveAction));
  connect(btnRemoveAll, &QPushButton::clicked, this,
          Reporting(this, &TfrmKeshObjectListSelect::RemoveAllAction));
  // A double click goes through the same limit and veto checks as the button.
  connect(lstAvailable, &QListWidget::itemDoubleClicked, this,
          Reporting(this, &TfrmKeshObjectListSelect::AddAction));
  connect(lstSelected, &QListWidget::itemDoubleClicked, this,
          Reporting(this, &TfrmKeshObjectListSelect::RemoveAction));
  // After the click or key has moved the selection: the item it selected decides.
  const auto updateButtons = ViewStepSlot(this, TStepNeeds::View, [this] { UpdateButtons(); });
  for (TKeshListBox* list : {lstAvailable, lstSelected})
    connect(list, &QListWidget::itemSelectionChanged, this, Reporting(updateButtons));
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  // Cancel only closes the dialog. Moves are made in the collections at once and are not undone
  // here, so a caller must look at the result of Execute before using Selected.
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmKeshObjectListSelect::~TfrmKeshObjectListSelect() {
  // Set before anything is deleted: a selection change raised during the teardown would otherwise
  // make UpdateButtons read a list that is already gone.
  Destroying = true;
  // The lists follow the variables: they go first.
  delete lstAvailable;
  delete lstSelected;
  FreeObject(Selected);
  FreeObject(Available);
}

// Fills in the texts, links the lists and runs the dialog; true means OK. The plural is made by
// adding an "s", so an ItemNoun of "Group" gives the caption "Select Groups". DetailText, when
// set, replaces the standard detail line whole.
bool TfrmKeshObjectListSelect::Execute() {
  const std::string caption = "Select " + ItemNoun + "s";
  setWindowTitle(QString::fromStdString(caption));
  lblHeader->setText(QString::fromStdString(caption));
  lblDetail->setText(QString::fromStdString(
      DetailText.empty() ? "Select from the list of available " + plat::FoldCase(ItemNoun) + "s"
                         : DetailText));
  lstAvailable->GetKeshListController()->SetRootLink(Available);
  lstAvailable->GetKeshListController()->SetRootLinkAsList(true);
  lstSelected->GetKeshListController()->SetRootLink(Selected);
  lstSelected->GetKeshListController()->SetRootLinkAsList(true);
  Available->Loaded();
  Selected->Loaded();
  LoadKeshControls(this);
  LoadFormPicture(this, "FormIcons", "INSTDEF");
  // The buttons must reflect the limits and the events before the user's first click.
  UpdateButtons();
  return ExecModal(*this) == QDialog::Accepted;
}

void TfrmKeshObjectListSelect::ShowAddRemoveAll(bool visible) {
  btnAddAll->setVisible(visible);
  btnRemoveAll->setVisible(visible);
}

// Gives null for a row outside the collection, including a negative one for no selection: with
// three items only rows 0 to 2 give an object.
TKeshObject* TfrmKeshObjectListSelect::ObjectAt(TKeshCollectionVariable* variable, int row) {
  return row >= 0 && row < variable->GetCount() ? variable->GetItem(row) : nullptr;
}

// Without a handler the move is allowed; a handler refuses by setting the flag to false.
bool TfrmKeshObjectListSelect::Allowed(const TListSelectAllowEvent& event, TKeshObject* object) {
  bool allow = true;
  if (event) event(this, object, allow);
  return allow;
}

// Returns false when nothing moved, either for want of an object at the row or through a veto.
// AddAllAction relies on this to step past the row. The upper limit is not checked here, so
// callers test it first.
bool TfrmKeshObjectListSelect::MoveIn(int row) {
  TKeshObject* object = ObjectAt(Available, row);
  if (!object || !Allowed(OnCanSelect, object)) return false;
  Available->Remove(object);
  Selected->Add(object);
  UpdateButtons();
  return true;
}

bool TfrmKeshObjectListSelect::MoveOut(int row) {
  TKeshObject* object = ObjectAt(Selected, row);
  if (!object || !Allowed(OnCanUnselect, object)) return false;
  Selected->Remove(object);
  Available->Add(object);
  UpdateButtons();
  return true;
}

// A MaxSelected of zero or less means no limit. With 3, a third item can still be added at a count
// of 2, and none at 3.
bool TfrmKeshObjectListSelect::AtUpperLimit() const {
  return MaxSelected > 0 && Selected->GetCount() >= MaxSelected;
}

// Tells whether one more item may go: with MinSelected 1, a count of 2 allows it and a count of 1
// does not. With MinSelected 0 an empty list also gives false.
bool TfrmKeshObjectListSelect::AboveLowerLimit() const {
  return MinSelected < Selected->GetCount();
}

// A handler replaces the standard message, so it has to tell the user itself.
void TfrmKeshObjectListSelect::SelectLimit() {
  if (OnSelectLimit)
    OnSelectLimit(this);
  else
    ShowPlainMessage("Cannot select any more items.");
}

void TfrmKeshObjectListSelect::UnselectLimit() {
  if (OnUnselectLimit)
    OnUnselectLimit(this);
  else
    ShowPlainMessage("Cannot unselect any more items.");
}

// The limit is tested before the row, so a full selection is reported even when no available item
// is selected.
void TfrmKeshObjectListSelect::AddAction() {
  if (AtUpperLimit())
    SelectLimit();
  else
    MoveIn(lstAvailable->GetSelectedRow());
}

// The row stays put after a move, because the remaining items close up. With A, B and C where B is
// vetoed, A moves from row 0, B is refused there, and C then moves from row 1. The limit is
// reported only if unvisited items remain when it is reached.
void TfrmKeshObjectListSelect::AddAllAction() {
  int row = 0;
  while (row < Available->GetCount()) {
    if (AtUpperLimit()) {
      SelectLimit();
      return;
    }
    // A vetoed item stays where it is, and the next one moves up behind it.
    if (!MoveIn(row)) ++row;
  }
}

void TfrmKeshObjectListSelect::RemoveAction() {
  if (AboveLowerLimit())
    MoveOut(lstSelected->GetSelectedRow());
  else
    UnselectLimit();
}

// Works like AddAllAction in the other direction. With three items and MinSelected 1, two go back
// and the limit is then reported; with MinSelected 0 the loop ends on the empty list without a
// message.
void TfrmKeshObjectListSelect::RemoveAllAction() {
  int row = 0;
  while (row < Selected->GetCount()) {
    if (!AboveLowerLimit()) {
      UnselectLimit();
      return;
    }
    if (!MoveOut(row)) ++row;
  }
}

void TfrmKeshObjectListSelect::UpdateButtons() {
  if (Destroying) return;
  const bool canAdd = !AtUpperLimit();
  bool add = canAdd;
  // The handler gets a null object when no row is selected, unlike in MoveIn, and must cope with
  // it. It also runs on each selection change, so it should only answer and not ask the user
  // anything. Its answer affects the single-item button alone; the button for all items follows
  // the limit.
  if (OnCanSelect) OnCanSelect(this, ObjectAt(Available, lstAvailable->GetSelectedRow()), add);
  EnableControlTree(btnAddAll, canAdd);
  EnableControlTree(btnAdd, add);
  const bool canRemove = AboveLowerLimit();
  bool remove = canRemove;
  if (OnCanUnselect) OnCanUnselect(this, ObjectAt(Selected, lstSelected->GetSelectedRow()), remove);
  EnableControlTree(btnRemoveAll, canRemove);
  EnableControlTree(btnRemove, remove);
}
