// The label explorer of a whole network: the network's languages as a tree with the
// applications under each, and for the chosen language and application a row for every
// label flavour of its groups (of its levels for the trigger-control application). The
// installer also picks the network's default language here.
#pragma once

#include <vector>

#include "installation/gui/Kel_TddLanguageTagLbxExplorer.h"

class QTreeWidgetItem;
class TLanguageType;
class TZarnApplication;
class TZarnNetwork;

class TddNetworkLbxExplorer : public TddLanguageTagLbxExplorer {
  KEL_CLASS(TddNetworkLbxExplorer, TddLanguageTagLbxExplorer)
 public:
  void BeforeDestruction() override;
  void SetNetwork(TZarnNetwork* network);
  TProject* Project() override;
  bool ShowAllItems() override;
  void RefreshPanels() override { RefreshRows(); }
  void AddVariant(TGroupLanguageFlavour* flavour) override;
  void CreateForm() override;

  void FillTree();
  void FillLanguageTree();
  void UpdateLanguageIcons();
  void SelectDefault();
  void NodeSelected(QTreeWidgetItem* node);
  void SetDefaultClick();
  void EditLanguagesClick();
  void SaveClick();
  void SaveLabels();
  void OkClick();
  void RefreshRows();
  void UpdateSetDefaultButton();

  TLanguageType* Language() const { return FLanguage; }
  TZarnApplication* Application() const { return FApplication; }

 private:
  TZarnNetwork* Network = nullptr;
  TLanguageType* FLanguage = nullptr;
  TZarnApplication* FApplication = nullptr;
  // The flavours the rows show, in order; a flavour added as a variant joins at the end.
  std::vector<TGroupLanguageFlavour*> Flavours;
  bool FillingTree = false;
};

class TLanguageTypeReferenceCollection;

// The network's label languages chosen by the user: at most eight, at least one, English
// always among them. True on OK, with the collection updated; Cancel leaves it as it was.
bool SelectLanguages(TLanguageTypeReferenceCollection* languages);

// The language or application a tree node of the network explorer holds; none otherwise.
TLanguageType* NodeLanguage(const QTreeWidgetItem* node);
TZarnApplication* NodeApplication(const QTreeWidgetItem* node);
