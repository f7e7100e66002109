/*
 * Lays out a small dialog with a tree, a function list and two buttons that only end it with a
 * result code. The tree and the list are left empty here, so a caller has to fill them before
 * showing the form.
 */
#include "installation/gui/Kel_TfrmChooseInput.h"

#include <QComboBox>
#include <QPushButton>
#include <QTreeWidget>

#include "shell/Kel_TDialogDirector.h"
#include "keshgui/ReportingApplication.h"

TfrmChooseInput::TfrmChooseInput(QWidget* parent) : TfrmHint(parent) {
  setWindowTitle("Input Selection");
  trvInputs = MakeControl<QTreeWidget>("trvInputs", this, {8, 8, 300, 220});
  trvInputs->setHeaderHidden(true);
  lblFunction = MakeLabel("lblFunction", "Function", this, {8, 240, 60, 18});
  cmbFunction = MakeControl<QComboBox>("cmbFunction", this, {72, 237, 236, 22});
  btnOK = MakeControl<QPushButton>("btnOK", this, {152, 272, 75, 25});
  btnOK->setText("OK");
  btnOK->setDefault(true);
  // done() hides the dialog and makes the modal call return this code; the selection is not read
  // here.
  connect(btnOK, &QPushButton::clicked, this, Reporting([this] { done(mrOk); }));
  btnCancel = MakeControl<QPushButton>("btnCancel", this, {233, 272, 75, 25});
  btnCancel->setText("Cancel");
  connect(btnCancel, &QPushButton::clicked, this, Reporting([this] { done(mrCancel); }));
  setFixedSize(316, 305);
  FormCreated();
}
