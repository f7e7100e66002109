/*
 * Sets up the label explorer for a single group or a single level and saves what was edited.
 * SetGroup or SetLevel must come before CreateForm, which reads the mode to find the network,
 * decide whether saving to it is offered, and fill the rows. The rows themselves and the saving
 * belong to the base class.
 */
#include "installation/gui/Kel_TddGroupLbxExplorer.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>

#include "installation/gui/Kel_TfrmLanguageTagLbxExplorer.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnUnit.h"
#include "qaldo/TGroupLanguage.h"
#include "qaldo/TQaldoUnitCatalog.h"
#include "installation/gui/TGatewayWatch.h"
#include "keshgui/ReportingApplication.h"

void TddGroupLbxExplorer::SetGroup(TZarnGroup* group) {
  Group = group;
  Mode = gmGroup;
}

void TddGroupLbxExplorer::SetLevel(TLevel* level) {
  Level = level;
  Mode = gmLevel;
}

// A level reaches its network through its group. Null comes back when nothing is set or a link is
// absent, and Project and CreateForm allow for that.
TZarnNetwork* TddGroupLbxExplorer::Network() {
  TZarnGroup* group = Mode == gmLevel ? (Level ? Level->GetGroup() : nullptr) : Group;
  return group ? group->GetNetwork() : nullptr;
}

TProject* TddGroupLbxExplorer::Project() {
  TZarnNetwork* network = Network();
  return network ? network->GetProject() : nullptr;
}

void TddGroupLbxExplorer::SetNetworkReady(bool value) {
  inherited::SetNetworkReady(value);
  if (TfrmLanguageTagLbxExplorer* form = ExplorerForm()) {
    form->chkFooterSaveNetwork->setEnabled(value);
    form->chkFooterSaveNetwork->setChecked(value);
  }
}

void TddGroupLbxExplorer::CreateForm() {
  inherited::CreateForm();
  TfrmLanguageTagLbxExplorer* form = ExplorerForm();
  form->lblDescription->setText("Modify the labels for each Language.");
  form->lblContainerHeader->setText("Languages");
  form->pnlContextMain->hide();
  form->Splitter1->handle(1)->hide();
  form->grpFooterSave->show();
  form->chkFooterSaveDatabase->setChecked(true);
  // The inherited form's OK closes the dialog at once. That connection has to go, or the dialog
  // would get its result without waiting for SaveClick.
  QObject::disconnect(form->btnOK, &QPushButton::clicked, nullptr, nullptr);
  QObject::connect(form->btnOK, &QPushButton::clicked, Context(),
                   GatewayActionSlot([this] { SaveClick(); }));
  form->btnCancel->show();
  // One unit of an LBX key type is enough, so the loop stops at the first. Without a network the
  // footer box stays off.
  bool ready = false;
  if (TZarnNetwork* network = Network())
    for (int i = 0; i < network->PhysicalUnits->GetCount() && !ready; ++i)
      ready = TQaldoUnitCatalog::IsLbxKeyUnitType(network->PhysicalUnits->UnitAt(i)->GetUnitType());
  SetNetworkReady(ready);
  if (Mode == gmGroup)
    FillGroupPanels();
  else
    FillLevelPanels();
  ShowProgress = true;
  form->resize(510, form->height());
}

// A null collection still clears the old rows, and a language without a type gets an empty
// caption.
void TddGroupLbxExplorer::FillPanels(TGroupLanguageCollection* languages, const char* showText) {
  ExplorerForm()->lblShowLbxGroups->setText(showText);
  ClearPanels();
  if (!languages) return;
  for (int i = 0; i < languages->GetCount(); ++i) {
    TGroupLanguage* language = languages->GetItem(i);
    TLanguageType* type = language->GetLanguageType();
    for (int f = 0; f < language->Flavours->GetCount(); ++f)
      AddLabelPanel(type ? type->GetDescription() : std::string(), {}, language,
                    language->Flavours->GetItem(f)->GetLanguageTag());
  }
  ExplorerForm()->pnlContainer->update();
}

void TddGroupLbxExplorer::FillGroupPanels() {
  FillPanels(Group ? Group->Languages : nullptr, "Only show Groups used in LBX Units");
}

void TddGroupLbxExplorer::FillLevelPanels() {
  FillPanels(Level ? Level->Languages : nullptr, "Only show Levels used in LBX Units");
}

// A save that throws skips the modal result, so the dialog stays open.
void TddGroupLbxExplorer::SaveClick() {
  TfrmLanguageTagLbxExplorer* form = ExplorerForm();
  SaveLabelsTo(form->chkFooterSaveDatabase->isChecked(), form->chkFooterSaveNetwork->isChecked());
  SetModalResult(mrOk);
}
