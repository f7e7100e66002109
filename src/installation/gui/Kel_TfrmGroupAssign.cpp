/*
 * Lays out the dialog for a group's address and name, with buttons to set the group on or off. A
 * second set of controls, for the group's inputs and outputs, is created disabled and placed below
 * the window's fixed height. The on and off buttons get no handler here; the two add buttons lead
 * to the input selection form.
 */
#include "installation/gui/Kel_TfrmGroupAssign.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "installation/gui/Kel_AssignDialogParts.h"
#include "installation/gui/Kel_PictureHelpers.h"
#include "installation/gui/Kel_TfrmChooseInput.h"
#include "keshgui/ModalSeam.h"
#include "keshgui/ReportingApplication.h"

namespace {

// Hidden by its position, not by hide(): the caller passes a top below the client area, and the
// list is disabled as well, so that it cannot take the keyboard focus.
QTreeWidget* MakeHiddenList(const char* name, QWidget* parent, int top,
                            const QStringList& columns) {
  auto* list = MakeControl<QTreeWidget>(name, parent, {8, top, 300, 80});
  list->setHeaderLabels(columns);
  list->setRootIsDecorated(false);
  list->setEnabled(false);
  return list;
}

QPushButton* MakeHiddenButton(const char* name, const char* text, QWidget* parent, int left,
                              int top) {
  auto* button = MakeControl<QPushButton>(name, parent, {left, top, 75, 25});
  button->setText(text);
  button->setEnabled(false);
  return button;
}

}  // namespace

TfrmGroupAssign::TfrmGroupAssign(QWidget* parent) : TfrmHint(parent) {
  setWindowTitle("Group Assign");
  constexpr int width = 400;
  MakeDialogBand(this, width, "lblHeading1", "Add a new Group", "lblHeading2",
                 "Add a new Group to the currently selected Application", lblHeading1, lblHeading2,
                 imgGraphic);
  lblAddress = MakeLabel("lblAddress", "Group Address", this, {16, 78, 130, 18});
  cmbGroupAddress = MakeControl<QComboBox>("cmbGroupAddress", this, {150, 75, 90, 22});
  // Takes the same rectangle as the address list, so only one of the two should be visible at a
  // time; the list is the one shown at first.
  edtGroupAddress = MakeControl<QLineEdit>("edtGroupAddress", this, {150, 75, 90, 22});
  edtGroupAddress->setReadOnly(true);
  edtGroupAddress->hide();
  lblDescription = MakeLabel("lblDescription", "Group Name", this, {16, 110, 130, 18});
  edtGroupName = MakeControl<QLineEdit>("edtGroupName", this, {150, 107, 234, 22});
  edtGroupName->setMaxLength(32);
  btnGroupOn = MakeControl<QPushButton>("btnGroupOn", this, {150, 139, 75, 25});
  btnGroupOn->setText("Set ON");
  // In a dialog, push buttons are auto-default unless told otherwise, and Enter would then press
  // this one when it has the focus.
  btnGroupOn->setAutoDefault(false);
  btnGroupOff = MakeControl<QPushButton>("btnGroupOff", this, {231, 139, 75, 25});
  btnGroupOff->setText("Set OFF");
  btnGroupOff->setAutoDefault(false);
  MakeDialogButtons(this, 182, width - 16, btnOK, btnCancel, btnHelp);
  // The fixed height of 220 keeps the controls placed from 240 downwards out of sight; a height
  // above 240 would begin to uncover them.
  setFixedSize(width, 220);

  // Below the visible client area.
  constexpr int off = 240;
  lblInputs = MakeLabel("lblInputs", "Group Inputs", this, {8, off, 200, 18});
  lsvInputs = MakeHiddenList("lsvInputs", this, off + 20, {"Unit", "Button", "Type"});
  btnAddInput = MakeHiddenButton("btnAddInput", "Add Unit", this, 316, off + 20);
  btnRemoveInput = MakeHiddenButton("btnRemoveInput", "Remove Unit", this, 316, off + 50);
  lblOutputs = MakeLabel("lblOutputs", "Group Outputs", this, {8, off + 110, 200, 18});
  lsvOutputs = MakeHiddenList("lsvOutputs", this, off + 130, {"Unit", "Terminal"});
  btnAddOutput = MakeHiddenButton("btnAddOutput", "Add Unit", this, 316, off + 130);
  btnRemoveOutput = MakeHiddenButton("btnRemoveOutput", "Remove Unit", this, 316, off + 160);
  connect(btnAddInput, &QPushButton::clicked, this, Reporting([this] { ChooseInput(); }));
  connect(btnAddOutput, &QPushButton::clicked, this, Reporting([this] { ChooseInput(); }));

  LoadFormPicture(this, "FormIcons", "INSTDEF");
  FormCreated();
}

// The form lives on the stack although it has a parent: it is destroyed on return and takes itself
// off the parent's child list, so it is not deleted twice.
void TfrmGroupAssign::ChooseInput() {
  TfrmChooseInput choose(this);
  ExecModal(choose);
}
