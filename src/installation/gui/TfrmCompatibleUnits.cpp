#include "installation/gui/TfrmCompatibleUnits.h"

#include <QAction>
#include <QPushButton>
#include <QTreeWidget>

#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/gui/CurrentApplicationManager.h"
#include "installation/gui/TNodeManager.h"
#include "installation/gui/Kel_FormParts.h"
#include "installation/gui/Kel_PictureHelpers.h"
#include "installation/gui/Kel_TfrmHint.h"
#include "shell/Kel_DialogMessages.h"
#include "keshgui/ReportingApplication.h"

namespace {

constexpr int UnitRole = Qt::UserRole + 1;

}  // namespace

TfrmCompatibleUnits::TfrmCompatibleUnits(QWidget* parent) : QDialog(parent) {
  setObjectName("frmCompatibleUnits");
  setWindowTitle("Compatible Units");
  setFixedSize(460, 336);
  const TWhiteTop top = MakeWhiteTop(
      this, 460, 60, "lblHeading", "Select compatible Unit", "lblText",
      "Select the Database unit below then press OK. The Network Unit will be readdressed to match "
      "the selected Unit");
  lblHeading = top.Heading;
  lblText = top.Text;
  imgGraphic = top.Image;
  lsvUnits = MakeControl<QTreeWidget>("lsvUnits", this, {8, 68, 444, 220});
  lsvUnits->setRootIsDecorated(false);
  lsvUnits->setHeaderLabels({"Unit Type", "TagName", "Address", "Application"});
  lsvUnits->setColumnWidth(0, 100);
  lsvUnits->setColumnWidth(1, 170);
  lsvUnits->setColumnWidth(3, 120);
  btnHelp = MakeButton("btnHelp", "&Help", this, {8, 300, 75, 27});
  btnOK = MakeButton("btnOK", "&OK", this, {296, 300, 75, 27});
  btnOK->setDefault(true);
  btnCancel = MakeButton("btnCancel", "Cancel", this, {377, 300, 75, 27});
  actOK = new QAction("&OK", this);
  actOK->setObjectName("actOK");
  connect(actOK, &QAction::triggered, this, Reporting([this] { actOKExecute(); }));
  connect(btnOK, &QPushButton::clicked, actOK, &QAction::trigger);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(lsvUnits, &QTreeWidget::itemDoubleClicked, actOK, &QAction::trigger);
  LoadFormPicture(this, "FormIcons", "INSTDEF");
}

void TfrmCompatibleUnits::AddUnit(TZarnUnit* unit) {
  auto* row = new QTreeWidgetItem(lsvUnits);
  TZarnApplication* application = unit->GetApplication();
  const std::string texts[] = {unit->GetUnitType(), unit->GetTagName(),
                               std::to_string(unit->GetUnitAddress()),
                               application ? application->GetTagName() : std::string()};
  for (int i = 0; i < 4; ++i) row->setText(i, QString::fromStdString(texts[i]));
  row->setData(0, UnitRole, QVariant::fromValue(reinterpret_cast<quintptr>(unit)));
}

int TfrmCompatibleUnits::RowCount() const { return lsvUnits->topLevelItemCount(); }

TZarnUnit* TfrmCompatibleUnits::SelectedUnit() const {
  const QList<QTreeWidgetItem*> rows = lsvUnits->selectedItems();
  return rows.isEmpty()
             ? nullptr
             : reinterpret_cast<TZarnUnit*>(rows.front()->data(0, UnitRole).value<quintptr>());
}

void TfrmCompatibleUnits::showEvent(QShowEvent* event) {
  RunReporting([&] {
    if (RowCount() == 1) lsvUnits->topLevelItem(0)->setSelected(true);
    QDialog::showEvent(event);
  });
}

void TfrmCompatibleUnits::actOKExecute() {
  if (SelectedUnit())
    accept();
  else
    ShowNumberedMessage(3750);
}

void InitialiseCompatibleUnitsMessages() {
  RegisterDialogMessageTable({{3750, dtError, "No unit selected", {}, {}}});
}

void FinaliseCompatibleUnitsMessages() {}
