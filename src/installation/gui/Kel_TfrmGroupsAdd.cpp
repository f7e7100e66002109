/*
 * Builds the dialog for entering several groups in one table and watches that table for Enter. The
 * constructor lays the controls out at fixed positions and takes the form's hints last. From then
 * on key presses on the table pass through the event filter, which offers Enter to OnGridKeyDown
 * before the table acts on it. What the key does is left to that handler; without one the table
 * keeps its usual behaviour.
 */
#include "installation/gui/Kel_TfrmGroupsAdd.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

#include "installation/gui/Kel_AssignDialogParts.h"
#include "installation/gui/Kel_PictureHelpers.h"
#include "keshgui/Kel_TAdvStringGrid.h"
#include "keshgui/ReportingApplication.h"

TfrmGroupsAdd::TfrmGroupsAdd(QWidget* parent) : TfrmHint(parent) {
  setWindowTitle("Add Groups");
  constexpr int width = 480;
  MakeDialogBand(this, width, "lblHeading1", "Add new Groups", "lblHeading2",
                 "Add new Groups to the currently selected Application", lblHeading1, lblHeading2,
                 imgGraphic);
  grdGroups = MakeControl<TAdvStringGrid>("grdGroups", this, {16, 74, 466, 220});
  grdGroups->SetColCount(2);
  // Row 0 holds the headings, so the table opens with one empty row to type in.
  grdGroups->SetRowCount(2);
  grdGroups->SetCell(0, 0, "Group Address");
  grdGroups->SetCell(1, 0, "Group Name");
  grdGroups->setColumnWidth(0, 114);
  grdGroups->setColumnWidth(1, 330);
  grdGroups->SetEditing(true);
  grdGroups->MaxEditLength = 32;
  // Replaces the width given above: 480 - 32 = 448, which leaves 16 on either side and holds the
  // two columns, 114 + 330 = 444.
  grdGroups->resize(width - 32, 220);
  grdGroups->installEventFilter(this);
  btnAddGroup = MakeControl<QPushButton>("btnAddGroup", this, {16, 302, 90, 25});
  btnAddGroup->setText("Add Group");
  // A push button in a QDialog is otherwise an auto-default one, and Enter could press it while
  // the user is filling the table.
  btnAddGroup->setAutoDefault(false);
  btnRemoveGroup = MakeControl<QPushButton>("btnRemoveGroup", this, {112, 302, 100, 25});
  btnRemoveGroup->setText("Remove Group");
  btnRemoveGroup->setAutoDefault(false);
  lblGroupCount = MakeLabel("lblGroupCount", "", this, {width - 136, 306, 120, 18});
  lblGroupCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblPasteInstructions =
      MakeLabel("lblPasteInstructions",
                "You can also paste in group data, from Microsoft Excel.  Just create two columns, "
                "the first containing group addresses, and the second containing group names.  "
                "Then, simply select those two columns in Excel, copy them, and paste them into "
                "the table above.",
                this, {16, 334, width - 32, 66});
  lblPasteInstructions->setWordWrap(true);
  MakeDialogButtons(this, 410, width - 16, btnOK, btnCancel, btnHelp);
  setFixedSize(width, 448);
  LoadFormPicture(this, "FormIcons", "INSTDEF");
  // Comes last because the hints go to controls that already exist.
  FormCreated();
}

// An open cell editor takes Enter itself, to close; the table then sees the next one.
bool TfrmGroupsAdd::eventFilter(QObject* watched, QEvent* event) {
  return DeliverReportingExceptions([&]() -> bool {
    if (event->type() == QEvent::KeyPress && OnGridKeyDown) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        bool handled = false;
        OnGridKeyDown(this, key->key(), handled);
        // True stops the event here, so the table never sees the key; an unhandled Enter goes on
        // to the base class like other events.
        if (handled) return true;
      }
    }
    return TfrmHint::eventFilter(watched, event);
  });
}
