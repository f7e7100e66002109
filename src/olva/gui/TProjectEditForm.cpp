/*
 * Builds a page of three group boxes for the country, the bus project with its network, and the
 * project's details. The constructor first makes the links, then binds most controls to them, so
 * an edit goes through a link to the unit or project behind it. The country box is the exception:
 * FormCreate gives it and its link to a handler. Changing the project first runs an upgrade check,
 * then refills the network list, which depends on the current project.
 */
#include "olva/gui/TProjectEditForm.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "olva/gui/PageControls.h"
#include "olva/gui/TCountryCodeComboBoxHandler.h"
#include "olva/gui/TEditorPageRegistry.h"
#include "keshgui/Kel_TKeshComboBox.h"
#include "keshgui/Kel_TKeshEdit.h"
#include "keshxml/Kel_TKeshExpressionLink.h"
#include "keshxml/Kel_TKeshObjectLink.h"
#include "keshgui/ReportingApplication.h"
#include "keshgui/ViewStepSlot.h"

TProjectEditForm::TProjectEditForm(const TOlvaPageLinks& links, QWidget* parent)
    : TOlvaPage(links, parent) {
  setObjectName("ProjectEditForm");
  SetHelpContext(6);
  // The country code is reached in two steps: ModemSettings from the unit, then CountryCode from
  // ModemSettingsLink. The first link must therefore exist before it is passed on to the second.
  ModemSettingsLink =
      Parts.MakeExpressionLink("ModemSettingsLink", links.FirmwareUnitLink, "ModemSettings");
  CountryCodeLink = Parts.MakeExpressionLink("CountryCodeLink", ModemSettingsLink, "CountryCode");
  ProjectDetailsLink =
      Parts.MakeExpressionLink("ProjectDetailsLink", links.FirmwareUnitLink, "ProjectDetails");

  RegionalGroupBox = MakeGroupBox(this, "RegionalGroupBox", "Regional");
  CountyComboBox = new QComboBox(RegionalGroupBox);
  CountyComboBox->setObjectName("CountyComboBox");
  auto* regional = new QGridLayout(RegionalGroupBox);
  AddLabeledRow(regional, 0, "Country", CountyComboBox);
  regional->setColumnStretch(1, 1);

  ZarnGroupBox = MakeGroupBox(this, "ZarnGroupBox", "Zarn");
  ZarnProjectComboBox =
      MakeBoundComboBox(ZarnGroupBox, "ZarnProjectComboBox", links.CurrentProjectLink, "", "");
  // The box has two bindings: its choice belongs to the current project link, while the items it
  // offers are the installation's projects.
  BindController(ZarnProjectComboBox->GetKeshListController(), links.InstallationLink, "Projects");
  ZarnProjectComboBox->OnBeforeChange = [this](TKeshComboBox*) {
    ZarnProjectComboBoxBeforeChange();
  };
  connect(
      ZarnProjectComboBox, &TKeshComboBox::changed, this,
      Reporting(ViewStepSlot(this, TStepNeeds::Gateway, [this] { ZarnProjectComboBoxChange(); })));
  CurrentNetworkCB = MakeBoundComboBox(ZarnGroupBox, "CurrentNetworkCB", links.FirmwareUnitLink,
                                       "CurrentNetwork", "");
  // The choice is kept in the unit's CurrentNetwork, but the networks on offer come from the
  // current project. A change of project therefore makes this list stale, and
  // ZarnProjectComboBoxChange has to fill it again.
  BindController(CurrentNetworkCB->GetKeshListController(), links.CurrentProjectLink, "Networks");
  // The devices follow the network chosen, into applications and groups it may lack: the
  // choice only shows them so; what is missing is the installer's to have made, when asked.
  CurrentNetworkCB->ChoiceLook = "the Installed Network changed";
  connect(CurrentNetworkCB, &TKeshComboBox::changed, this,
          Reporting(ViewStepSlot(this, TStepNeeds::Gateway,
                                 [this] { OfferToMakeMissingGroups(GetFirmwareUnit()); })));
  auto* zarn = new QGridLayout(ZarnGroupBox);
  AddLabeledRow(zarn, 0, "Zarn Project", ZarnProjectComboBox);
  AddLabeledRow(zarn, 1, "Installed Network", CurrentNetworkCB);
  zarn->setColumnStretch(1, 1);

  ProjectDetailsGroupBox = MakeGroupBox(this, "ProjectDetailsGroupBox", "Project Details");
  QWidget* box = ProjectDetailsGroupBox;
  ReferenceEdit = MakeBoundEdit(box, "ReferenceEdit", ProjectDetailsLink, "Reference");
  ConsultantEdit = MakeBoundEdit(box, "ConsultantEdit", ProjectDetailsLink, "Consultant");
  ArchitectEdit = MakeBoundEdit(box, "ArchitectEdit", ProjectDetailsLink, "Architect");
  OwnerEdit = MakeBoundEdit(box, "OwnerEdit", ProjectDetailsLink, "Owner");
  LocationEdit = MakeBoundEdit(box, "LocationEdit", ProjectDetailsLink, "Location");
  // The memo is named and bound by hand through its own controller, while the edits above get both
  // from MakeBoundEdit.
  NotesMemo = new TKeshMemo(box);
  NotesMemo->setObjectName("NotesMemo");
  BindController(NotesMemo->GetKeshController(), ProjectDetailsLink, "Notes");
  auto* details = new QGridLayout(box);
  AddLabeledRow(details, 0, "Reference", ReferenceEdit);
  AddLabeledRow(details, 1, "Consultant", ConsultantEdit);
  AddLabeledRow(details, 2, "Architect", ArchitectEdit);
  AddLabeledRow(details, 3, "Owner", OwnerEdit);
  AddLabeledRow(details, 4, "Location", LocationEdit);
  AddLabeledRow(details, 5, "Notes", NotesMemo);
  details->setColumnStretch(1, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(RegionalGroupBox);
  layout->addWidget(ZarnGroupBox);
  // Only the details box has a stretch factor, so it takes the spare height when the page grows.
  layout->addWidget(ProjectDetailsGroupBox, 1);
}

// The destructor is defined here because the header only forward-declares the handler, and
// unique_ptr needs the complete type to delete it. The handler goes before the base destructors
// delete the combo box it was given.
TProjectEditForm::~TProjectEditForm() { CountryHandler.reset(); }

// Needs the combo box and the country link, so it must not run before the constructor has made
// both. A second call would build a new handler before destroying the old one.
void TProjectEditForm::FormCreate() {
  CountryHandler = std::make_unique<TCountryCodeComboBoxHandler>(CountyComboBox, CountryCodeLink);
}

void TProjectEditForm::ZarnProjectComboBoxBeforeChange() {
  RefuseProjectNeedingUpgrade(ZarnProjectComboBox, GetLinks().ProjectNeedsUpgrade);
}

// The networks offered are those of the project now current.
void TProjectEditForm::ZarnProjectComboBoxChange() {
  // The order matters: the controller is bound again first, so that FillItems lists the new
  // project's networks and not the former ones. The offer comes last, as it does after a change of
  // network, because the groups may be missing in the new project too.
  CurrentNetworkCB->GetKeshListController()->Rebind();
  CurrentNetworkCB->FillItems();
  OfferToMakeMissingGroups(GetFirmwareUnit());
}

// Registers the page's type only; no page can be built here, since its constructor needs links
// that are not at hand.
void InitialiseProjectEditForm() { RegisterEditorPage<TProjectEditForm>(); }
