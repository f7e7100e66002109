#include "installation/gui/TfrmConfirmProject.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/gui/CurrentApplicationManager.h"
#include "installation/gui/TNodeManager.h"
#include "installation/gui/Kel_FormParts.h"
#include "installation/gui/Kel_TfrmHint.h"
#include "kel_common/Kel_Strings.h"
#include "keshgui/ReportingApplication.h"

namespace {

TProjectManager* ProjectsOf(TZarnNetwork* network) {
  TZarnInstallation* installation = network ? InstallationOf(network) : nullptr;
  return installation ? installation->Projects : nullptr;
}

}  // namespace

TfrmConfirmProject::TfrmConfirmProject(QWidget* parent) : QDialog(parent) {
  setObjectName("frmConfirmProject");
  setWindowTitle("Project Name");
  setFixedSize(360, 220);
  const TWhiteTop top =
      MakeWhiteTop(this, 360, 56, "lblHeading", "Enter a Project Name", "lblText",
                   "Enter a name under which this site can be referred to and reviewed later");
  lblHeading = top.Heading;
  lblText = top.Text;
  rdbExisting = MakeControl<QRadioButton>("rdbExisting", this, {12, 70, 20, 22});
  rdbExisting->setChecked(true);
  lblExisting = MakeLabel("lblExisting", "Overwrite an existing Project", this, {34, 70, 180, 22});
  cmbExisting = MakeControl<QComboBox>("cmbExisting", this, {220, 70, 128, 24});
  cmbExisting->setEditable(false);
  rdbNew = MakeControl<QRadioButton>("rdbNew", this, {12, 110, 20, 22});
  lblNew = MakeLabel("lblNew", "Create a New Project", this, {34, 110, 180, 22});
  edtProject = MakeControl<QLineEdit>("edtProject", this, {220, 110, 128, 24});
  edtProject->setMaxLength(8);
  btnHelp = MakeButton("btnHelp", "&Help", this, {8, 182, 75, 27});
  btnOK = MakeButton("btnOK", "&OK", this, {196, 182, 75, 27});
  btnOK->setDefault(true);
  btnCancel = MakeButton("btnCancel", "Cancel", this, {277, 182, 75, 27});
  connect(btnOK, &QPushButton::clicked, this, Reporting([this] { btnOKClick(); }));
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(rdbExisting, &QRadioButton::clicked, this, Reporting([this] { ChoiceChanged(); }));
  connect(rdbNew, &QRadioButton::clicked, this, Reporting([this] { ChoiceChanged(); }));
  ChoiceChanged();
}

void TfrmConfirmProject::ChoiceChanged() {
  const bool existing = rdbExisting->isChecked();
  cmbExisting->setEnabled(existing);
  lblExisting->setEnabled(existing);
  edtProject->setEnabled(!existing);
  lblNew->setEnabled(!existing);
}

void TfrmConfirmProject::showEvent(QShowEvent* event) {
  RunReporting([&] {
    edtProject->setText(QString::fromStdString(ProposedName));
    cmbExisting->clear();
    if (TProjectManager* projects = ProjectsOf(Network))
      for (int i = 0; i < projects->GetCount(); ++i)
        cmbExisting->addItem(
            QString::fromStdString(UpperCase(projects->ProjectAt(i)->GetTagName())));
    QDialog::showEvent(event);
  });
}

void TfrmConfirmProject::btnOKClick() {
  if (rdbNew->isChecked()) {
    const std::string name = Trim(edtProject->text().toStdString());
    bool exists = false;
    if (TProjectManager* projects = ProjectsOf(Network))
      for (int i = 0; i < projects->GetCount() && !exists; ++i)
        exists = UpperCase(projects->ProjectAt(i)->GetTagName()) == UpperCase(name);
    if (exists && ShowNumberedMessage(24000) == 2) return;
    if (name.empty()) return;
    ChosenName = edtProject->text().toStdString();
    accept();
    return;
  }
  TProjectManager* projects = ProjectsOf(Network);
  const int index = cmbExisting->currentIndex();
  if (!projects || index < 0 || index >= projects->GetCount()) return;
  ChosenName = projects->ProjectAt(index)->GetTagName();
  accept();
}
