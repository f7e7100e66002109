/*
 * Lets the user pick one project from a list and hands the chosen object back through a free
 * function. The constructor builds the page, points the list at the projects of the data module's
 * installation and loads it. The OK button stores the selection and closes the form, after which
 * ExecuteSelectZarnProjectDialog reads it. That function is registered as a hook at module start
 * and withdrawn at module end.
 */
#include "olva/gui/TfrmSelectZarnProject.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "kel_common/Kel_Exception.h"
#include "keshgui/Kel_TKeshListBox.h"
#include "keshgui/ModalSeam.h"
#include "keshxml/Kel_TKeshObject.h"
#include "keshxml/Kel_TKeshObjectLink.h"
#include "olva/project/TdmResources.h"
#include "keshgui/ReportingApplication.h"

// These flags leave a title bar without a close button, so the form is left through its buttons or
// Escape.
TfrmSelectZarnProject::TfrmSelectZarnProject(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("frmSelectZarnProject");
  setWindowTitle("Select Zarn Project");

  KWizard1 = new QWidget(this);
  KWizard1->setObjectName("KWizard1");
  HeaderTitle = new QLabel("Select the Zarn Project", KWizard1);
  HeaderTitle->setObjectName("HeaderTitle");
  QFont bold = HeaderTitle->font();
  bold.setBold(true);
  HeaderTitle->setFont(bold);
  HeaderSubtitle = new QLabel(
      "Select from the list below the Zarn Project to use for tag names within this Olva "
      "Project.",
      KWizard1);
  HeaderSubtitle->setObjectName("HeaderSubtitle");
  HeaderSubtitle->setWordWrap(true);
  lbProjects = new TKeshListBox(KWizard1);
  lbProjects->setObjectName("lbProjects");
  FinishButton = new QPushButton("&OK", KWizard1);
  FinishButton->setObjectName("FinishButton");
  FinishButton->setDefault(true);
  CancelButton = new QPushButton("Cancel", KWizard1);
  CancelButton->setObjectName("CancelButton");

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(FinishButton);
  buttons->addWidget(CancelButton);
  auto* page = new QVBoxLayout(KWizard1);
  page->addWidget(HeaderTitle);
  page->addWidget(HeaderSubtitle);
  page->addWidget(lbProjects, 1);
  page->addLayout(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(KWizard1);
  resize(420, 320);

  connect(FinishButton, &QPushButton::clicked, this,
          Reporting([this] { KWizard1FinishButtonClick(); }));
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

  TdmResources* dataModule = dmResources();
  // The list takes its root from the data module, which must therefore exist before this form is
  // made.
  KEL_ASSERT(dataModule, "The data module must exist");
  TKeshElementController* list = lbProjects->GetKeshListController();
  // The source is set before LoadKeshControls runs, so that the load finds it in place.
  list->SetRootLink(dataModule->InstallationLink);
  list->SetExpression("Projects");
  LoadKeshControls(this);
  FormCreate();
}

void TfrmSelectZarnProject::FormCreate() { Project = nullptr; }

void TfrmSelectZarnProject::KWizard1FinishButtonClick() {
  // Without a selected row, or when the element is not a TKeshObject, the project is null. The
  // form still closes as accepted, so a null result does not tell a caller whether the user
  // cancelled.
  Project = lbProjects->GetSelectedRow() < 0
                ? nullptr
                : dynamic_cast<TKeshObject*>(
                      lbProjects->GetKeshListController()->GetHandle()->GetElement());
  accept();
}

TKeshObject* ExecuteSelectZarnProjectDialog() {
  TfrmSelectZarnProject form;
  return ExecModal(form) == QDialog::Accepted ? form.GetProject() : nullptr;
}

void InitialiseSelectZarnProjectDialog() {
  SetSelectZarnProjectHook(ExecuteSelectZarnProjectDialog);
}

void FinaliseSelectZarnProjectDialog() { SetSelectZarnProjectHook(nullptr); }
