#include "installation/gui/Kel_TddNetworkLbxExplorer.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>

#include "installation/gui/Kel_TImageFactory.h"
#include "installation/gui/Kel_TfrmKeshObjectListSelect.h"
#include "keshgui/Kel_TKeshListBox.h"
#include "keshxml/Kel_TKeshCollectionVariable.h"
#include "kel_common/Kel_Dialogs.h"
#include "installation/gui/Kel_TfrmLanguageTagLbxExplorer.h"
#include "installation/gui/TBrowserContext.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnNetwork.h"
#include "qaldo/TGroupLanguage.h"
#include "shell/Kel_Screen.h"

namespace {

// Beyond the roles the browser's tree nodes use for their manager and image.
constexpr int LanguageRole = Qt::UserRole + 20;
constexpr int ApplicationRole = Qt::UserRole + 21;

const char* const SelectText =
    "Select a Language and then an Application.  You can then modify the Group labels for "
    "that Language.";

void SetNodeImage(QTreeWidgetItem* node, const char* key) {
  if (ImageFactory()) SetTreeNodeImage(node, ImageFactory()->ImageIndex("TreeNodes", key));
}

}  // namespace

TLanguageType* NodeLanguage(const QTreeWidgetItem* node) {
  return node ? reinterpret_cast<TLanguageType*>(node->data(0, LanguageRole).value<quintptr>())
              : nullptr;
}

TZarnApplication* NodeApplication(const QTreeWidgetItem* node) {
  return node
             ? reinterpret_cast<TZarnApplication*>(node->data(0, ApplicationRole).value<quintptr>())
             : nullptr;
}

void TddNetworkLbxExplorer::BeforeDestruction() {
  // The form outlives the director a little; a show it posted must not reach the director.
  if (TfrmLanguageTagLbxExplorer* form = ExplorerForm()) form->OnAfterShow = nullptr;
  inherited::BeforeDestruction();
}

void TddNetworkLbxExplorer::SetNetwork(TZarnNetwork* network) {
  Network = network;
  FLanguage = nullptr;
  FApplication = nullptr;
}

TProject* TddNetworkLbxExplorer::Project() { return Network ? Network->GetProject() : nullptr; }

bool TddNetworkLbxExplorer::ShowAllItems() {
  return ExplorerForm() && !ExplorerForm()->chkShowLbxGroups->isChecked();
}

void TddNetworkLbxExplorer::CreateForm() {
  inherited::CreateForm();
  TfrmLanguageTagLbxExplorer* form = ExplorerForm();
  form->OnAfterShow = [this](TfrmHint*) { FillTree(); };
  form->resize(670, form->height());
  form->lblDescription->setText(SelectText);
  form->lblContextHeader->setText("Languages and Applications");
  form->pnlContextFooter->show();
  QObject::connect(form->btnContext1, &QPushButton::clicked, Context(),
                   [this] { EditLanguagesClick(); });
  QObject::connect(form->btnContext2, &QPushButton::clicked, Context(),
                   [this] { SetDefaultClick(); });
  form->pnlContainerFooter->show();
  form->chkContainerDatabase->setChecked(true);
  QObject::connect(form->btnContainerSave, &QPushButton::clicked, Context(),
                   [this] { SaveClick(); });
  QObject::connect(form->trvContext, &QTreeWidget::currentItemChanged, Context(),
                   [this](QTreeWidgetItem* node) { NodeSelected(node); });
  // Labels of units are gathered from the units themselves, which this build cannot read
  // yet: every group's labels are shown.
  form->lblShowLbxGroups->show();
  form->chkShowLbxGroups->show();
  form->chkShowLbxGroups->setChecked(false);
  form->chkShowLbxGroups->setEnabled(false);
  QObject::disconnect(form->btnOK, &QPushButton::clicked, nullptr, nullptr);
  QObject::connect(form->btnOK, &QPushButton::clicked, Context(), [this] { OkClick(); });
  // Closed another way than by OK, modified labels are not dropped without asking.
  QObject::connect(form, &QDialog::rejected, Context(), [this] {
    if (AskSaveModifiedLabels() == 1) SaveLabels();
  });
  UpdateSetDefaultButton();
}

void TddNetworkLbxExplorer::UpdateSetDefaultButton() {
  if (TfrmLanguageTagLbxExplorer* form = ExplorerForm())
    form->btnContext2->setEnabled(form->trvContext->currentItem() != nullptr);
}

void TddNetworkLbxExplorer::FillTree() {
  // The default node is the lighting application's: made before the tree, so that it is there
  // to be chosen.
  if (Network) Network->GetLightingApplication();
  FillLanguageTree();
  UpdateLanguageIcons();
  SelectDefault();
}

void TddNetworkLbxExplorer::FillLanguageTree() {
  QTreeWidget* tree = ExplorerForm()->trvContext;
  FillingTree = true;
  tree->clear();
  FillingTree = false;
  if (!Network) return;
  for (int i = 0; i < Network->LanguageTypes->GetCount(); ++i) {
    TLanguageType* language = Network->LanguageTypes->GetItem(i);
    auto* root =
        new QTreeWidgetItem(tree, QStringList{QString::fromStdString(language->GetDescription())});
    root->setData(0, LanguageRole, QVariant::fromValue(reinterpret_cast<quintptr>(language)));
    for (int a = 0; a < Network->Applications->GetCount(); ++a) {
      TZarnApplication* application = Network->Applications->ApplicationAt(a);
      if (application->GetNumber() == 255) continue;
      auto* node = new QTreeWidgetItem(
          root, QStringList{QString::fromStdString(application->GetDisplayText())});
      node->setData(0, ApplicationRole,
                    QVariant::fromValue(reinterpret_cast<quintptr>(application)));
      SetNodeImage(node, "network_folder16");
    }
  }
}

void TddNetworkLbxExplorer::UpdateLanguageIcons() {
  QTreeWidget* tree = ExplorerForm()->trvContext;
  TLanguageType* preferred = Network ? Network->GetDefaultLanguageType() : nullptr;
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    if (TLanguageType* language = NodeLanguage(tree->topLevelItem(i)))
      SetNodeImage(tree->topLevelItem(i), language == preferred ? "tick16" : "rename16");
}

void TddNetworkLbxExplorer::SelectDefault() {
  QTreeWidget* tree = ExplorerForm()->trvContext;
  TLanguageType* preferred = Network ? Network->GetDefaultLanguageType() : nullptr;
  FillingTree = true;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* root = tree->topLevelItem(i);
    if (!preferred || NodeLanguage(root) != preferred) continue;
    TZarnApplication* lighting = Network->GetLightingApplication();
    QTreeWidgetItem* chosen = root->childCount() == 0 ? root : nullptr;
    for (int c = 0; c < root->childCount() && !chosen; ++c)
      if (NodeApplication(root->child(c)) == lighting) chosen = root->child(c);
    if (chosen) tree->setCurrentItem(chosen);
    break;
  }
  FillingTree = false;
  if (QTreeWidgetItem* current = tree->currentItem()) NodeSelected(current);
  UpdateSetDefaultButton();
}

void TddNetworkLbxExplorer::NodeSelected(QTreeWidgetItem* node) {
  if (FillingTree) return;
  if (AskSaveModifiedLabels() == 1) SaveLabels();
  FApplication = NodeApplication(node);
  FLanguage =
      node ? (NodeLanguage(node->parent()) ? NodeLanguage(node->parent()) : NodeLanguage(node))
           : nullptr;
  Flavours.clear();
  RefreshRows();
}

void TddNetworkLbxExplorer::RefreshRows() {
  TfrmLanguageTagLbxExplorer* form = ExplorerForm();
  BeginPanelUpdate();
  try {
    ClearPanels();
    if (FApplication && FLanguage) {
      const bool levels = FApplication->IsTriggerControl();
      form->lblContainerHeader->setText(levels ? "Action Selectors" : "Groups");
      form->lblShowLbxGroups->setText("Only show Labels used in LBX Units");
      if (Flavours.empty()) {
        for (int g = 0; g < FApplication->Groups->GetCount(); ++g) {
          TZarnGroup* group = FApplication->Groups->GroupAt(g);
          if (group->GetAddress() == 255) continue;
          std::vector<TGroupLanguageCollection*> owners;
          if (levels) {
            for (int l = 0; l < group->Levels->GetCount(); ++l) {
              TLevel* level = group->Levels->LevelAt(l);
              level->LoadLanguagesFromTags(true);
              owners.push_back(level->Languages);
            }
          } else {
            group->LoadLanguagesFromTags(true);
            owners.push_back(group->Languages);
          }
          for (TGroupLanguageCollection* languages : owners)
            if (TGroupLanguage* language = languages->FindByLanguageType(FLanguage))
              for (int f = 0; f < language->Flavours->GetCount(); ++f)
                Flavours.push_back(language->Flavours->GetItem(f));
        }
      }
      for (TGroupLanguageFlavour* flavour : Flavours) {
        TGroupLanguage* language = flavour->GetGroupLanguage();
        TQaldoObject* owner = language->GetOwnerGroupOrLevel();
        if (auto* group = dynamic_cast<TZarnGroup*>(owner))
          AddLabelPanel(group->GetDisplayText(), {}, language, flavour->GetLanguageTag());
        else if (auto* level = dynamic_cast<TLevel*>(owner))
          AddLabelPanel(level->GetGroup()->GetDisplayText(), level->GetDisplayText(), language,
                        flavour->GetLanguageTag());
      }
    }
  } catch (...) {
    EndPanelUpdate();
    throw;
  }
  EndPanelUpdate();
  UpdateSetDefaultButton();
}

void TddNetworkLbxExplorer::AddVariant(TGroupLanguageFlavour* flavour) {
  TGroupLanguage* language = flavour->GetGroupLanguage();
  for (int32_t number = 1; number <= 4; ++number) {
    if (language->Flavours->FindByFlavour(number)) continue;
    TGroupLanguageFlavour* added = language->Flavours->AddFlavour();
    added->SetFlavour(number);
    added->GetLanguageTag()->SetTagTypeText(flavour->GetLanguageTag()->GetTagTypeText());
    added->GetLanguageTag()->SetTagValue(flavour->GetLanguageTag()->GetTagValue());
    Flavours.push_back(added);
    break;
  }
  RefreshPanels();
}

void TddNetworkLbxExplorer::SetDefaultClick() {
  QTreeWidgetItem* node = ExplorerForm()->trvContext->currentItem();
  if (!node || !Network) return;
  SetScreenCursor(crHourGlass);
  try {
    Network->SetDefaultLanguageType(NodeLanguage(node->parent()) ? NodeLanguage(node->parent())
                                                                 : NodeLanguage(node));
    if (Network->GetDefaultLanguageType()) Network->SaveWith({"SetNetworkLanguage"});
    Network->SaveLanguageTypes();
    UpdateLanguageIcons();
  } catch (...) {
    SetScreenCursor(crDefault);
    throw;
  }
  SetScreenCursor(crDefault);
}

void TddNetworkLbxExplorer::SaveLabels() {
  if (!FApplication || !FLanguage) return;
  TfrmLanguageTagLbxExplorer* form = ExplorerForm();
  SaveLabelsTo(form->chkContainerDatabase->isChecked(), form->chkContainerNetwork->isChecked());
}

void TddNetworkLbxExplorer::SaveClick() { SaveLabels(); }

void TddNetworkLbxExplorer::OkClick() {
  if (AskSaveModifiedLabels() == 1) SaveLabels();
  SetModalResult(mrOk);
}

void TddNetworkLbxExplorer::EditLanguagesClick() {
  if (!Network || !SelectLanguages(Network->LanguageTypes)) return;
  Network->SaveLanguageTypes();
  FillLanguageTree();
  UpdateLanguageIcons();
  UpdateSetDefaultButton();
}

bool SelectLanguages(TLanguageTypeReferenceCollection* languages) {
  TfrmKeshObjectListSelect form;
  TLanguageTypeFactory* table = LanguageTypeFactory();
  for (int i = 0; table && i < table->GetCount(); ++i) {
    TLanguageType* type = table->GetItem(i);
    bool chosen = false;
    for (int c = 0; c < languages->GetCount() && !chosen; ++c)
      chosen = languages->GetItem(c) == type;
    if (type->GetIdentifier() != NoLanguageIdentifier && !chosen) form.Available->Add(type);
  }
  for (int c = 0; c < languages->GetCount(); ++c) form.Selected->Add(languages->GetItem(c));
  form.MaxSelected = 8;
  form.MinSelected = 1;
  form.ItemNoun = "Language";
  form.DetailText = "Select up to eight languages for the Network.";
  form.ShowAddRemoveAll(false);
  form.OnSelectLimit = [](TfrmKeshObjectListSelect*) { ErrorManager()->Show(2265); };
  form.OnUnselectLimit = [](TfrmKeshObjectListSelect*) { ErrorManager()->Show(2266); };
  form.OnCanUnselect = [](TfrmKeshObjectListSelect*, TKeshObject* object, bool& allow) {
    auto* type = dynamic_cast<TLanguageType*>(object);
    allow = !type || type->GetIdentifier() != 1;
  };
  if (!form.Execute()) return false;
  languages->Clear();
  for (int i = 0; i < form.Selected->GetCount(); ++i) languages->Add(form.Selected->GetItem(i));
  return true;
}
