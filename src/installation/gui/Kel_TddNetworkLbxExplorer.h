// The label explorer of a whole network: the network's languages as a tree with the
// applications under each, and for the chosen language and application a row for every
// label flavour of its groups (of its levels for the trigger-control application). The
// installer also picks the network's default language here. Optionally only the labels that the
// network's labelling key units show, read partially from the database and from the network.
#pragma once

#include "installation/gui/Kel_TddLanguageTagLbxExplorer.h"
#include "installation/units/input/TZarnDynamicLabelInputUnit.h"

class QTreeWidgetItem;
class TKeshElementStateSubscriber;
class TLanguageType;
class TZarnApplication;
class TZarnNetwork;
class TZarnUnit;

class TddNetworkLbxExplorer : public TddLanguageTagLbxExplorer {
  KEL_CLASS(TddNetworkLbxExplorer, TddLanguageTagLbxExplorer)
 public:
  void Init() override;
  void BeforeDestruction() override;
  void SetNetwork(TZarnNetwork* network);
  TProject* Project() override;
  bool ShowAllItems() override;
  void RefreshPanels() override { RefreshRows(); }
  void AddVariant(TGroupLanguageFlavour* flavour) override;
  // Without a labelling unit on the bus the labels go to the database only: "Network" is
  // cleared and disabled, and the description says how to get the units ready.
  void SetNetworkReady(bool value) override;
  void CreateForm() override;

  void FillTree();
  void FillLanguageTree();
  void UpdateLanguageIcons();
  void SelectDefault();
  // Another node shows its rows once modified rows are saved or dropped; cancelled, or the save
  // failed, the rows' node is made current again with its rows.
  void NodeSelected(QTreeWidgetItem* node);
  // Asks about modified rows and saves them on Yes; false when the installer cancelled.
  bool SaveModifiedLabelsOrStay();
  void SetDefaultClick();
  void EditLanguagesClick();
  void SaveClick();
  void SaveLabels();
  void OkClick();
  void RefreshRows();
  void UpdateSetDefaultButton();
  void ShowUsedOnlyClick();

  // The flavours the labelling units show in the chosen language, one sachet each.
  void ReadLabelUnits();
  // Labels missing afterwards are simply not shown: a unit that cannot be read fails nothing.
  void ReadUnitPartially(TZarnUnit* unit);
  // The current unit's own percent as a position over all labelling units, a unit read from
  // the network weighing double.
  void UnitLoadProgress(int percent);
  // A negative position hides the progress form.
  void ShowUnitProgress(int position);
  void ShowGatherProgress(int position);

  TLanguageType* Language() const { return FLanguage; }
  TZarnApplication* Application() const { return FApplication; }
  TGroupLanguageFlavourSachetCollection* Sachets() const { return FSachets.get(); }

 private:
  // Every flavour of the application's groups (levels) in the chosen language joins the sachets.
  void GatherAllFlavours(bool levels);
  // The node whose rows are shown.
  bool IsRowsNode(const QTreeWidgetItem* node) const;
  // The tree makes the rows' node current (none when the tree holds no such node).
  void ShowRowsNode();
  // Saves the network's languages: true when the gateway took them. Where it did not, the tree
  // shows the languages it holds; its refusal or silence is then told in its words
  // (LanguagesNotSavedMessage), and any other failure passes on. defaultChosen: Set Default's
  // save, whose default stands over the gateway's.
  bool SaveLanguages(bool defaultChosen = false);
  // The tree of the network's languages afresh, the default marked.
  void ShowLanguages();

  TZarnNetwork* Network = nullptr;
  // The tick follows the network's default wherever it changes: a choice that failed, a value
  // the gateway gave back late once it answered again, another program's default read in.
  TKeshElementStateSubscriber* DefaultWatch = nullptr;  // owned
  TLanguageType* FLanguage = nullptr;
  TZarnApplication* FApplication = nullptr;
  // The flavours to show, each with the labelling unit and key that show it when known.
  TOwned<TGroupLanguageFlavourSachetCollection> FSachets;
  bool FillingTree = false;
  bool UnitsRead = false;
  TLanguageType* UnitsLanguage = nullptr;
  bool RereadUnits = false;
  int32_t DatabaseUnitsRead = 0;
  int32_t NetworkUnitsRead = 0;
  int32_t DatabaseLabelUnits = 0;
  int32_t NetworkLabelUnits = 0;
};

class TLanguageTypeReferenceCollection;

// The network's label languages chosen by the user: at most eight, at least one, English
// always among them. True on OK, with the collection updated; Cancel leaves it as it was.
bool SelectLanguages(TLanguageTypeReferenceCollection* languages);

// The progress position, 0 to 100, at the percent of the current labelling unit: every unit
// read from the database weighs one share, every one read from the network two, the database
// units coming first. Without labelling units the position is 0.
int UnitProgressPosition(int32_t databaseUnitsRead, int32_t networkUnitsRead,
                         int32_t databaseLabelUnits, int32_t networkLabelUnits, int percent);

// The language or application a tree node of the network explorer holds; none otherwise.
TLanguageType* NodeLanguage(const QTreeWidgetItem* node);
TZarnApplication* NodeApplication(const QTreeWidgetItem* node);
